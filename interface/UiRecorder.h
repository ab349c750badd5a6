#pragma once
// rts_ui_recorder_c (window kind "UI_RECORDER"): writes every input event that reaches it, and the path
// of the active environment's camera, to a "UI_REGISTER" text file on the disk, which the UI_PLAYER
// window replays (UiPlayer.h). It never consumes anything: every event passes on, so the windows and
// environments behind it see the input as if it were not there. Placed last among the level's windows
// it sees every event first, also those the console or the pause window consume.
//
// The file: the line "UI_REGISTER", an empty line, then one line per event, each "Name STAMP VALUES",
// fields separated by single blanks, ended by one line feed:
//   Camera t POSITION={x y z} ROTATION={a b c}     (rotation in degrees)
//   MouseMove t X=x Y=y DELTA_X=dx DELTA_Y=dy      (fractions of the client area)
//   MouseWheel t DELTA=d                           (notches)
//   LeftMouseButtonDown t ... MiddleMouseButtonDoubleClick t   (twelve button events)
//   KeyDown t CODE=n, KeyUp, KeyHit, KeyChar       (virtual-key or character code)
// Floats are written with 9 significant digits (%.9g), so that every 32-bit value reads back exactly;
// degrees are computed in double.
//
// Stamps are frame times: time + dt (32-bit) of the recorder's latest update, 0 before its first. An
// event between two frames carries the stamp of the frame before it, which is when the player, acting
// in its render slot, feeds it again (the frame clock drops inactive time and a fixed step ignores the
// wall clock, so a stopwatch would not match the frames of a replay).
//
// The camera is sampled in the render slot, after the environments rendered and the HUD moved the
// camera: at most once per 0.01 s of frame time, and written only when one of its six values moved by
// at least FLT_EPSILON.
//
// A file that cannot be created is a warning "Could not create file!" (module "RTS", the name as
// location); the window then records nothing. The file is flushed at every frame's end, so a recording
// survives a crash. Writing allocates nothing per event. Main thread only.

#include <cstdio>

#include "base/math/Vector3.h"
#include "world/window/Window.h"

class rts_layout_c;

class rts_ui_recorder_c : public rts_window_c {
public:
    // Seconds of frame time between two camera samples.
    static constexpr double kSampleStep = 0.01;

    // `file_name` is a name of the file system (resolved against its current directory, then taken from
    // the disk, never the archives). The header is written at once.
    rts_ui_recorder_c(const char* name, rts_layout_c* level, const char* file_name);
    ~rts_ui_recorder_c() override;

    // Stores the stamp of the lines until the next frame: time + dt.
    bool update(float time, float dt) override;
    // Samples the camera up to `time`, then flushes the file.
    void render(float time, float dt, float curtain) override;
    bool mouse_move(float x, float y, float dx, float dy) override;
    bool mouse_wheel(float delta) override;
    bool left_button_down() override;
    bool left_button_up() override;
    bool left_button_click() override;
    bool left_button_double_click() override;
    bool right_button_down() override;
    bool right_button_up() override;
    bool right_button_click() override;
    bool right_button_double_click() override;
    bool middle_button_down() override;
    bool middle_button_up() override;
    bool middle_button_click() override;
    bool middle_button_double_click() override;
    bool key_down(uint32_t code) override;
    bool key_up(uint32_t code) override;
    bool key_hit(uint32_t code) override;
    bool key_char(uint32_t code) override;

    // Whether the file is open (false after a failed creation).
    bool is_recording() const { return output_ != nullptr; }
    float get_stamp() const { return stamp_; }

private:
    // Writes "Name STAMP" followed by `values` (which starts with its blank) and a line feed.
    void write_line(const char* name, const char* values);
    void write_code(const char* name, uint32_t code);
    void sample_camera(double time);

    rts_layout_c* level_;
    std::FILE* output_ = nullptr;
    float stamp_ = 0.0f;
    CVector3 last_position_{};
    CVector3 last_rotation_{};
    // Frame time up to which the camera was sampled; one step before 0, so the first sample falls at 0.
    double sample_time_ = -kSampleStep;
};
