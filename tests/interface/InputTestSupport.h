#pragma once
// What the recorder, player and console tests share: a window that logs every input event with its
// values, and a level with one environment whose scene has a camera.

#include <cstdio>
#include <string>
#include <vector>

#include "app/startup/Startup.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/window/Window.h"

namespace brktest {

// Floats as %.9g, so that two logs agree only when the values agree to the bit.
inline std::string exact(float v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
    return b;
}

// Logs "event values" lines of every input event it receives and passes them on.
class EventWindow : public rts_window_c {
public:
    EventWindow(const char* name, std::vector<std::string>* log) : rts_window_c(name), log_(log) {}
    bool mouse_move(float x, float y, float dx, float dy) override
    {
        return note("mouse_move " + exact(x) + " " + exact(y) + " " + exact(dx) + " " + exact(dy));
    }
    bool mouse_wheel(float d) override { return note("mouse_wheel " + exact(d)); }
    bool left_button_down() override { return note("left_button_down"); }
    bool left_button_up() override { return note("left_button_up"); }
    bool left_button_click() override { return note("left_button_click"); }
    bool left_button_double_click() override { return note("left_button_double_click"); }
    bool right_button_down() override { return note("right_button_down"); }
    bool right_button_up() override { return note("right_button_up"); }
    bool right_button_click() override { return note("right_button_click"); }
    bool right_button_double_click() override { return note("right_button_double_click"); }
    bool middle_button_down() override { return note("middle_button_down"); }
    bool middle_button_up() override { return note("middle_button_up"); }
    bool middle_button_click() override { return note("middle_button_click"); }
    bool middle_button_double_click() override { return note("middle_button_double_click"); }
    bool key_down(uint32_t c) override { return note("key_down " + std::to_string(c)); }
    bool key_up(uint32_t c) override { return note("key_up " + std::to_string(c)); }
    bool key_hit(uint32_t c) override { return note("key_hit " + std::to_string(c)); }
    bool key_char(uint32_t c) override { return note("key_char " + std::to_string(c)); }
    void render(float time, float dt, float curtain) override
    {
        if (log_renders)
            log_->push_back("render " + std::string(get_name()));
    }

    bool log_renders = false;

private:
    bool note(const std::string& line)
    {
        log_->push_back(line);
        return true;
    }
    std::vector<std::string>* log_;
};

// A level "L" with the start-up registrations, tiny data files in memory (the archives' stand-in) and
// one environment "Sea" whose scene has a camera; the level is active with the environment current.
class InputTest : public ::testing::Test {
protected:
    InputTest()
    {
        startup::register_all();
        FileShell::SetCurrentDirectory("\\");
        environment = new rts_environment_c("Sea", &level, &renderer, nullptr, nullptr);
        level.add_environment(environment);
        auto* scene = new scene_c("S", &renderer);
        scene->far_clip_plane = 10000.0f;
        scene->add_camera(new camera_c("C"));
        environment->set_scene(scene);
        level.activate();
        level.set_active_environment(environment);
    }
    ~InputTest() override { FileShell::SetCurrentDirectory("\\"); }

    // Runs one frame of the level as the shell does: update, then render.
    void frame(float time, float dt)
    {
        level.update(time, dt);
        level.render(time, dt, 0.0f);
    }

    CMemoryFileProvider files;
    LevelManagerScope managers;
    RecordingRenderer renderer;
    rts_layout_c level{"L", &renderer, nullptr, nullptr, nullptr, nullptr, ""};
    rts_environment_c* environment = nullptr;
};

} // namespace brktest
