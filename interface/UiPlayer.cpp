/*
 * Replays a recorded UI session. The whole file is parsed into commands_ on construction, and each
 * command's stamp is read from the first parameter. Each render first re-applies the last recorded
 * camera pose, then calls execute_next while it returns true, advancing next_ after each command.
 * execute_next hands a due command to perform, which forwards it to the level's window handlers.
 * Camera lines only store the pose, and apply_camera pushes it to the active environment unless
 * the camera is already there.
 */
#include "interface/UiPlayer.h"

#include <cmath>
#include <cstdlib>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/DiskFileProvider.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFile.h"
#include "base/strings/StrUtil.h"
#include "script/loader/ScriptLoader.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr float kPlayerPoseEpsilon = 1.1920929e-7f;

// The order must match command_e, because parse turns a name's index in this table straight into
// its kind.
const char* const kNames[rts_ui_player_c::COMMAND_COUNT] = {
    "Camera",
    "MouseMove",
    "MouseWheel",
    "LeftMouseButtonDown",
    "LeftMouseButtonUp",
    "LeftMouseButtonClick",
    "LeftMouseButtonDoubleClick",
    "RightMouseButtonDown",
    "RightMouseButtonUp",
    "RightMouseButtonClick",
    "RightMouseButtonDoubleClick",
    "MiddleMouseButtonDown",
    "MiddleMouseButtonUp",
    "MiddleMouseButtonClick",
    "MiddleMouseButtonDoubleClick",
    "KeyDown",
    "KeyUp",
    "KeyHit",
    "KeyChar",
};

using button_fn = bool (rts_window_c::*)();
// Covers the twelve button commands from LEFT_DOWN on, in enum order. perform indexes it with kind
// - LEFT_DOWN.
const button_fn kButtons[] = {
    &rts_window_c::left_button_down,    &rts_window_c::left_button_up,
    &rts_window_c::left_button_click,   &rts_window_c::left_button_double_click,
    &rts_window_c::right_button_down,   &rts_window_c::right_button_up,
    &rts_window_c::right_button_click,  &rts_window_c::right_button_double_click,
    &rts_window_c::middle_button_down,  &rts_window_c::middle_button_up,
    &rts_window_c::middle_button_click, &rts_window_c::middle_button_double_click,
};

float named_float(const CScriptParameters& line, const char* key)
{
    return static_cast<float>(line.GetNamedParameterFloat(key));
}

// Three degrees written {a b c}, turned into radians in double and narrowed once (the reader's vector
// would narrow the degrees first, and 9 digits give back a 32-bit angle only through one narrowing).
void read_degrees(const char* text, float* out)
{
    // The separators {, comma, space and tab are skipped before each number. After a missing
    // number p does not move, so "{10 20}" gives 10 and 20 degrees in radians, then 0.
    const char* p = text;
    for (int i = 0; i < 3; ++i) {
        while (*p == ' ' || *p == '\t' || *p == '{' || *p == ',')
            ++p;
        char* end = nullptr;
        const double degrees = std::strtod(p, &end);
        if (end == p) {
            out[i] = 0.0f; // the vector reader's default for a missing component
            continue;
        }
        out[i] = static_cast<float>(degrees * kRadiansPerDegree);
        p = end;
    }
}

bool same_pose(const CVector3& a, const CVector3& b)
{
    // Uses an absolute per-component tolerance of about 1.2e-7, so the poses must match almost
    // exactly.
    return std::fabs(a.x - b.x) < kPlayerPoseEpsilon && std::fabs(a.y - b.y) < kPlayerPoseEpsilon &&
           std::fabs(a.z - b.z) < kPlayerPoseEpsilon;
}

} // namespace

// Any value at or past COMMAND_COUNT yields an empty name.
const char* rts_ui_player_c::command_name(command_e kind) { return kind < COMMAND_COUNT ? kNames[kind] : ""; }

rts_ui_player_c::rts_ui_player_c(const char* name, rts_layout_c* level, const char* file_name)
    : rts_window_c(name), level_(level)
{
    read_file(file_name);
}

rts_ui_player_c::~rts_ui_player_c() = default;

void rts_ui_player_c::read_file(const char* file_name)
{
    // The archives first; a name they do not hold comes from the disk below them, which reports a file
    // that is nowhere. A line's missing or bad parameter is reported with the recording's name.
    const ErrorLog::ReadingFileScope reading(file_name);
    if (FileShell::FileExists(file_name)) {
        CScriptLoader reader(file_name);
        while (reader.NextCommand() != nullptr)
            parse(reader, file_name);
        return;
    }
    const CMemoryFile file(file_name, CDiskFileProvider::Instance());
    CScriptLoader reader(file);
    while (reader.NextCommand() != nullptr)
        parse(reader, file_name);
}

void rts_ui_player_c::parse(const CScriptParameters& line, const char* file_name)
{
    const char* name = line.GetCommandName();
    // The recorder's header line is skipped and adds no command.
    if (StrCmpNoCase(name, "UI_REGISTER") == 0)
        return;
    int kind = 0;
    // A case-insensitive linear search. If nothing matches, kind ends at COMMAND_COUNT.
    while (kind < COMMAND_COUNT && StrCmpNoCase(name, kNames[kind]) != 0)
        ++kind;
    if (kind == COMMAND_COUNT) {
        // The file, not the command: a file that is no recording at all would otherwise be named by
        // whatever bytes it starts with.
        ErrorLog::Fatal("RTS", file_name, "Unknown command!");
        return;
    }
    // Parameter 1 is the stamp. Button commands carry nothing else, and fields a kind does not use
    // stay zero.
    command_t c{static_cast<command_e>(kind), 0, static_cast<float>(line.GetParameterFloat(1)), {}};
    switch (c.kind) {
    case CAMERA: {
        const CVector3 position = line.GetNamedParameterVector("POSITION");
        c.values[0] = position.x;
        c.values[1] = position.y;
        c.values[2] = position.z;
        read_degrees(line.GetNamedParameter("ROTATION"), c.values + 3);
        break;
    }
    case MOUSE_MOVE:
        c.values[0] = named_float(line, "X");
        c.values[1] = named_float(line, "Y");
        c.values[2] = named_float(line, "DELTA_X");
        c.values[3] = named_float(line, "DELTA_Y");
        break;
    case MOUSE_WHEEL: c.values[0] = named_float(line, "DELTA"); break;
    case KEY_DOWN:
    case KEY_UP:
    case KEY_HIT:
    case KEY_CHAR: c.code = static_cast<uint32_t>(line.GetNamedParameterInt("CODE")); break;
    default: break;
    }
    commands_.push_back(c);
}

void rts_ui_player_c::render(float time, float dt, float curtain)
{
    apply_camera();
    // next_ advances only here, once per command that execute_next ran.
    while (execute_next(time, dt))
        ++next_;
}

bool rts_ui_player_c::execute_next(float time, float dt)
{
    if (next_ >= commands_.size())
        return false;
    const command_t& command = commands_[next_];
    // The sum is taken in float. At time 1.0 with dt 0.016 the limit is 1.016: a stamp of 1.016
    // runs now and a stamp of 1.02 waits.
    const float due = time + dt;
    if (due < command.stamp)
        return false;
    perform(command);
    return true;
}

void rts_ui_player_c::perform(const command_t& c)
{
    rts_window_c& level = *level_;
    switch (c.kind) {
    case CAMERA:
        camera_position_ = CVector3(c.values[0], c.values[1], c.values[2]);
        camera_rotation_ = CVector3(c.values[3], c.values[4], c.values[5]);
        camera_read_ = true;
        apply_camera();
        break;
    case MOUSE_MOVE: level.mouse_move(c.values[0], c.values[1], c.values[2], c.values[3]); break;
    case MOUSE_WHEEL: level.mouse_wheel(c.values[0]); break;
    case KEY_DOWN: level.key_down(c.code); break;
    case KEY_UP: level.key_up(c.code); break;
    case KEY_HIT: level.key_hit(c.code); break;
    case KEY_CHAR: level.key_char(c.code); break;
    // Only button kinds reach this branch. For example, RIGHT_CLICK (9) gives index 6, which is
    // right_button_click.
    default: (level.*kButtons[c.kind - LEFT_DOWN])(); break;
    }
}

void rts_ui_player_c::apply_camera()
{
    // Nothing is forced until the first Camera line has run.
    if (!camera_read_)
        return;
    rts_environment_c* environment = level_->get_active_environment();
    if (environment == nullptr)
        return;
    // A camera already at the pose within tolerance is left alone, so update_camera is not called
    // on every frame.
    if (same_pose(environment->get_camera_position(), camera_position_) &&
        same_pose(environment->get_camera_rotation(), camera_rotation_))
        return;
    environment->update_camera(camera_position_, camera_rotation_, 0.0f);
}
