/*
 * Records UI input to a text file that the player can read back. Each input handler writes one
 * line holding the command name, the stamp taken in update (time + dt, the same sum the player
 * tests against) and its values. render samples the active camera at fixed steps and writes a
 * Camera line only when the pose has moved, then flushes the file. If the file cannot be opened, a
 * warning is logged and every later write does nothing.
 */
#include "interface/UiRecorder.h"

#include <cmath>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/DiskFile.h"
#include "base/filesystem/FileShell.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr float kPoseEpsilon = 1.1920929e-7f;

bool moved(const CVector3& a, const CVector3& b)
{
    // Returns true when any component differs by at least the tolerance, the opposite of the
    // player's same_pose test.
    return std::fabs(a.x - b.x) >= kPoseEpsilon || std::fabs(a.y - b.y) >= kPoseEpsilon ||
           std::fabs(a.z - b.z) >= kPoseEpsilon;
}

} // namespace

rts_ui_recorder_c::rts_ui_recorder_c(const char* name, rts_layout_c* level, const char* file_name)
    : rts_window_c(name), level_(level)
{
    CCountedString resolved;
    // A path that resolves to one character or fewer is treated as unwritable. The disk path is
    // built from the resolved path past its first character.
    if (file_name != nullptr && FileShell::TryResolvePath(file_name, resolved) && resolved.GetLength() > 1) {
        const CCountedString path = FileShell::DiskPath(resolved.c_str() + 1, true);
        output_ = std::fopen(path.c_str(), "wb");
    }
    if (output_ == nullptr) {
        ErrorLog::Warn("RTS", file_name != nullptr ? file_name : "", "Could not create file!");
        return;
    }
    // The player skips this header line.
    std::fputs("UI_REGISTER\n\n", output_);
    std::fflush(output_);
}

rts_ui_recorder_c::~rts_ui_recorder_c()
{
    if (output_ != nullptr)
        std::fclose(output_);
}

bool rts_ui_recorder_c::update(float time, float dt)
{
    // Handlers called after this update stamp their lines with this frame's time + dt.
    stamp_ = time + dt;
    return true;
}

void rts_ui_recorder_c::render(float time, float dt, float curtain)
{
    sample_camera(time);
    // Flushing every frame keeps the file on disk current up to the last frame.
    if (output_ != nullptr)
        std::fflush(output_);
}

void rts_ui_recorder_c::sample_camera(double time)
{
    rts_environment_c* environment = level_->get_active_environment();
    if (environment == nullptr)
        return;
    // The camera cannot move within one call: at most one line, whatever the number of steps.
    bool due = false;
    // Catches up by whole kSampleStep steps. After a long frame several steps are consumed, but at
    // most one line is written.
    while (sample_time_ + kSampleStep <= time) {
        sample_time_ += kSampleStep;
        due = true;
    }
    if (!due)
        return;
    const CVector3& position = environment->get_camera_position();
    const CVector3& rotation = environment->get_camera_rotation();
    // Without motion beyond the tolerance, nothing is written, and the last pose stays the
    // reference for the next sample.
    if (!moved(position, last_position_) && !moved(rotation, last_rotation_))
        return;
    last_position_ = position;
    last_rotation_ = rotation;
    char values[256];
    // Rotation is written in degrees, multiplied in double. Nine significant digits let each float
    // come back exactly after the player converts it back to radians.
    std::snprintf(values, sizeof values, " POSITION={%.9g %.9g %.9g} ROTATION={%.9g %.9g %.9g}",
                  static_cast<double>(position.x), static_cast<double>(position.y), static_cast<double>(position.z),
                  rotation.x * kDegreesPerRadian, rotation.y * kDegreesPerRadian, rotation.z * kDegreesPerRadian);
    write_line("Camera", values);
}

void rts_ui_recorder_c::write_line(const char* name, const char* values)
{
    if (output_ == nullptr)
        return;
    // Writes lines such as "KeyHit 1.25 CODE=32". Button lines have empty values and end right
    // after the stamp.
    std::fprintf(output_, "%s %.9g%s\n", name, static_cast<double>(stamp_), values);
}

void rts_ui_recorder_c::write_code(const char* name, uint32_t code)
{
    char values[32];
    std::snprintf(values, sizeof values, " CODE=%u", code);
    write_line(name, values);
}

bool rts_ui_recorder_c::mouse_move(float x, float y, float dx, float dy)
{
    char values[160];
    std::snprintf(values, sizeof values, " X=%.9g Y=%.9g DELTA_X=%.9g DELTA_Y=%.9g", static_cast<double>(x),
                  static_cast<double>(y), static_cast<double>(dx), static_cast<double>(dy));
    write_line("MouseMove", values);
    return true;
}

bool rts_ui_recorder_c::mouse_wheel(float delta)
{
    char values[48];
    std::snprintf(values, sizeof values, " DELTA=%.9g", static_cast<double>(delta));
    write_line("MouseWheel", values);
    return true;
}

// Every button handler only writes its name line and returns true, like every input handler here,
// so the event still goes on to the other windows.
#define BRK_RECORD_BUTTON(op, command)                                                                                 \
    bool rts_ui_recorder_c::op()                                                                                       \
    {                                                                                                                  \
        write_line(command, "");                                                                                       \
        return true;                                                                                                   \
    }
BRK_RECORD_BUTTON(left_button_down, "LeftMouseButtonDown")
BRK_RECORD_BUTTON(left_button_up, "LeftMouseButtonUp")
BRK_RECORD_BUTTON(left_button_click, "LeftMouseButtonClick")
BRK_RECORD_BUTTON(left_button_double_click, "LeftMouseButtonDoubleClick")
BRK_RECORD_BUTTON(right_button_down, "RightMouseButtonDown")
BRK_RECORD_BUTTON(right_button_up, "RightMouseButtonUp")
BRK_RECORD_BUTTON(right_button_click, "RightMouseButtonClick")
BRK_RECORD_BUTTON(right_button_double_click, "RightMouseButtonDoubleClick")
BRK_RECORD_BUTTON(middle_button_down, "MiddleMouseButtonDown")
BRK_RECORD_BUTTON(middle_button_up, "MiddleMouseButtonUp")
BRK_RECORD_BUTTON(middle_button_click, "MiddleMouseButtonClick")
BRK_RECORD_BUTTON(middle_button_double_click, "MiddleMouseButtonDoubleClick")
#undef BRK_RECORD_BUTTON

bool rts_ui_recorder_c::key_down(uint32_t code)
{
    write_code("KeyDown", code);
    return true;
}

bool rts_ui_recorder_c::key_up(uint32_t code)
{
    write_code("KeyUp", code);
    return true;
}

bool rts_ui_recorder_c::key_hit(uint32_t code)
{
    write_code("KeyHit", code);
    return true;
}

bool rts_ui_recorder_c::key_char(uint32_t code)
{
    write_code("KeyChar", code);
    return true;
}
