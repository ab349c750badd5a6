#pragma once
// rts_ui_player_c (window kind "UI_PLAYER"): replays a "UI_REGISTER" recording (UiRecorder.h) into the
// level as if its events came from the main window, each when its stamp is due; the Camera lines steer
// the active environment's camera. The only source of double-click events in the program.
//
// The whole recording is read into a command list when the window is made, and the reader let go, so a
// damaged file stops the program before the level runs: a command that is not one of the format's is
// fatal "Unknown command!" (module "RTS", the command as location); a missing stamp or value is the
// reader's own report ("Invalid number of parameters!", "Parameter not found!"). The file is looked for
// in the archives first; a name they do not hold is read from the disk below them ("File does not
// exist!" when it is nowhere). Command names compare without regard to letter case; CR LF line ends
// read as LF.
//
// The player acts in its render slot, after the environments picked the hovered object and moved the
// camera, which is where events between two frames meet the world in a live run: once the first Camera
// line has run, it first puts the camera back on the last recorded pose (so the mouse cannot steer it
// away), then runs every command whose stamp is at most time + dt (32-bit), in file order, each Camera
// line where it stands. A camera already at the recorded pose is left alone, so that a running
// transition is not retargeted. The level's answers to the events are ignored; live input still
// reaches the level (every input slot passes).
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "base/math/Vector3.h"
#include "world/window/Window.h"

class CScriptParameters;
class rts_layout_c;

class rts_ui_player_c : public rts_window_c {
public:
    // The commands of the format, in the order of their names' table.
    enum command_e : uint8_t {
        CAMERA,
        MOUSE_MOVE,
        MOUSE_WHEEL,
        LEFT_DOWN,
        LEFT_UP,
        LEFT_CLICK,
        LEFT_DOUBLE_CLICK,
        RIGHT_DOWN,
        RIGHT_UP,
        RIGHT_CLICK,
        RIGHT_DOUBLE_CLICK,
        MIDDLE_DOWN,
        MIDDLE_UP,
        MIDDLE_CLICK,
        MIDDLE_DOUBLE_CLICK,
        KEY_DOWN,
        KEY_UP,
        KEY_HIT,
        KEY_CHAR,
        COMMAND_COUNT
    };

    // One parsed line. Values: Camera position then rotation (radians); MouseMove X, Y, DELTA_X,
    // DELTA_Y; MouseWheel DELTA; the key events' CODE in `code`.
    struct command_t {
        command_e kind;
        uint32_t code;
        float stamp; // seconds of frame time
        float values[6];
    };

    rts_ui_player_c(const char* name, rts_layout_c* level, const char* file_name);
    ~rts_ui_player_c() override;

    // Forces the last camera, then runs the due commands (see above).
    void render(float time, float dt, float curtain) override;
    // Runs the next command when its stamp is at most time + dt: true = run (the list moved on), false
    // = not due yet or none left.
    bool execute_next(float time, float dt);

    const std::vector<command_t>& commands() const { return commands_; }
    std::size_t get_next_index() const { return next_; }
    bool is_camera_read() const { return camera_read_; }
    const CVector3& get_camera_position() const { return camera_position_; }
    const CVector3& get_camera_rotation() const { return camera_rotation_; }

    // The command's name as the recorder writes it.
    static const char* command_name(command_e kind);

private:
    void read_file(const char* file_name);
    // A command the player does not know is fatal, named by the recording's file.
    void parse(const CScriptParameters& line, const char* file_name);
    void perform(const command_t& command);
    void apply_camera();

    rts_layout_c* level_;
    std::vector<command_t> commands_;
    std::size_t next_ = 0;
    CVector3 camera_position_{};
    CVector3 camera_rotation_{}; // radians
    bool camera_read_ = false;
};
