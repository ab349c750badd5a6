#pragma once
// The tutorial's synthetic player: a recording (UI_REGISTER) of keys, clicks at the points where the
// world's objects appear under cameras the recording places, and clicks where the build menu draws its
// tab and slot, that goes through every stage of the lesson "vav_00" in order to its end. Replayed by
// the game program (--replay) or in this process, at frames of kFrame seconds.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"

namespace tutorial_lesson {

// The frame step of the lesson's runs: the lesson waits minutes for its research, so the runs step five
// ticks a frame and render once; every action of the recording spans whole frames.
constexpr double kFrame = 0.25;

struct Vec {
    float x, y, z;
};

// Key codes of the default hot keys.
constexpr int kTab = 9, kShift = 16, kControl = 17, kAlt = 18, kPause = 19, kEscape = 27, kLeft = 37, kOne = 49,
              kEvasive = 78, kStop = 83, kF1 = 112, kMinus = 189;

class Recording {
public:
    Recording() { text_ = "UI_REGISTER\n\n"; }

    void Key(double t, int code)
    {
        Line(t, "KeyDown", "CODE=" + std::to_string(code));
        Line(t + kFrame, "KeyUp", "CODE=" + std::to_string(code));
        Line(t + kFrame, "KeyHit", "CODE=" + std::to_string(code));
    }
    void Down(double t, int code) { Line(t, "KeyDown", "CODE=" + std::to_string(code)); }
    void Up(double t, int code) { Line(t, "KeyUp", "CODE=" + std::to_string(code)); }

    // Places the camera level with `target`, `distance` in front of it looking along +z (no turn): the
    // target's projection is then the middle of the screen.
    void LookAt(double t, const Vec& target, float distance)
    {
        eye_ = {target.x, target.y, target.z - distance};
        Line(t, "Camera", "POSITION={" + F(eye_.x) + " " + F(eye_.y) + " " + F(eye_.z) + "} ROTATION={0 0 0}");
    }
    // The screen point of a world point under the last LookAt camera, taking a view of 90 degrees across
    // the width and 4:3 (only the middle is exact whatever the lens; other points need only miss things).
    void Point(double t, const Vec& world)
    {
        const float depth = world.z - eye_.z;
        const float u = 0.5f + 0.5f * (world.x - eye_.x) / depth;
        const float v = 0.5f - 0.5f * (world.y - eye_.y) / depth * (4.0f / 3.0f);
        Screen(t, u, v);
    }
    void Screen(double t, float u, float v)
    {
        Line(t, "MouseMove", "X=" + F(u) + " Y=" + F(v) + " DELTA_X=0 DELTA_Y=0");
    }
    // A left click where the pointer is, a frame after `t` (the frame at `t` sees the pointer arrive).
    void Click(double t)
    {
        Line(t + kFrame, "LeftMouseButtonDown", "");
        Line(t + 2 * kFrame, "LeftMouseButtonUp", "");
        Line(t + 2 * kFrame, "LeftMouseButtonClick", "");
    }
    // A frame dragged across the screen from corner to corner (the pointer's moves carry no motion of the
    // mouse, which would turn the camera).
    void Frame(double t) { Drag(t, 0.02f, 0.02f, 0.98f, 0.98f); }
    // A frame dragged from screen point (u0, v0) to (u1, v1): the pointer comes to the first at `t`, the
    // button goes down a frame later, six moves carry the pointer to the second and the button is released
    // at t + 8 frames.
    void Drag(double t, float u0, float v0, float u1, float v1)
    {
        Screen(t, u0, v0);
        Line(t + kFrame, "LeftMouseButtonDown", "");
        for (int i = 1; i <= 6; ++i) {
            const float f = static_cast<float>(i) / 6.0f;
            Screen(t + kFrame * (1 + i), u0 + (u1 - u0) * f, v0 + (v1 - v0) * f);
        }
        Line(t + kFrame * 8, "LeftMouseButtonUp", "");
    }
    void Write(const std::string& path) const
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text_.c_str(), f);
        std::fclose(f);
    }

private:
    static std::string F(double v)
    {
        char b[32];
        std::snprintf(b, sizeof b, "%.4f", v);
        return b;
    }
    void Line(double t, const char* name, const std::string& values)
    {
        text_ += std::string(name) + " " + F(t) + (values.empty() ? "" : " " + values) + "\n";
    }

    std::string text_;
    Vec eye_{0, 0, -1};
};

// Where the tutorial's mission places things.
inline const Vec kShip1{-8, 5, 70};
inline const Vec kHarvester{-36, 3, 14};
inline const Vec kCrystal{0, -20, 55};
inline const Vec kTransporter{10, 5, 30};
inline const Vec kHeadquarters{-12, 0, 0};

// Where the build menu draws an object of its scenes: the position an "ObjectPosition NAME {x y z}" line
// of the scene file gives, in the HUD's field of 8 by 6 units seen from (0, 0, -3) at zoom 1.
struct Spot {
    float u, v;
};
inline Spot HudSpot(const std::string& scene, const std::string& name)
{
    const std::string text =
        brktest::ReadWholeFile(std::string(BRK_SOURCE_DIR) + "/data/brandelkorum/interface/" + scene).value_or("");
    const std::string key = "ObjectPosition " + name + " {";
    const std::size_t at = text.find(key);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << name << " in " << scene;
        return {0.5f, 0.5f};
    }
    std::istringstream position(text.substr(at + key.size()));
    float x = 0, y = 0;
    position >> x >> y;
    return {0.5f + x / 8.0f, 0.5f - y / 6.0f};
}

// When the synthetic player sets the rally point: in its stage, which begins once the harvester has
// unloaded (at 62.6 s of the lesson played at kFrame); each later stage begins as soon as the one before
// it is done, so each action follows the one before by a second or two.
constexpr double kRallyAt = 66.0;

// The lesson's first two stages, camera and click: at 4.5 s the lasso stage has begun, with the first
// fighter selected.
inline void CameraAndClick(Recording& r)
{
    // Camera: a second of the left arrow key flies the camera sixty units aside.
    r.Down(1.0, kLeft);
    r.Up(2.0, kLeft);
    // Click: the first fighter in the middle of the screen.
    r.LookAt(3.0, kShip1, 20);
    r.Point(3.0, kShip1);
    r.Click(3.0);
}

// The lesson's first stages, camera to Tab, each action after its stage has begun: at 9.5 s the move
// stage has begun, with the three ships selected.
inline void FirstStages(Recording& r)
{
    CameraAndClick(r);
    // Frame: all three ships in view, a frame across the screen.
    r.LookAt(4.5, {0, 5, 71}, 40);
    r.Frame(4.5);
    // Group one: Control and 1.
    r.Down(7.0, kControl);
    r.Key(7.25, kOne);
    r.Up(7.75, kControl);
    // Tab calls the group back after the instructor has cleared the selection.
    r.Key(9.0, kTab);
}

// A move order for the selected ships: a click on open ground a little below and left of the first
// fighter (a short flight).
inline void ShortMove(Recording& r, double t)
{
    r.LookAt(t, kShip1, 20);
    r.Screen(t, 0.3f, 0.8f);
    r.Click(t);
}

// The stages of the interface that wait for the player's action, with their objectives.
struct InterfaceStage {
    const char* action;
    int objective;
};
inline constexpr InterfaceStage kInterfaceStages[] = {{"rally", 11},  {"toolbar", 13}, {"radar", 14},
                                                      {"places", 15}, {"leave", 16},   {"pause", 17}};
// When the last of those actions is done.
constexpr double kLastActionAt = 83.0;

// A player going through the whole lesson, each action after its stage has begun; `leave_out` names an
// action of kInterfaceStages the player does not do (none: every one).
inline void WriteLesson(const std::string& path, const std::string& leave_out = "")
{
    Recording r;
    FirstStages(r);
    // Move: a click on open ground below the first fighter; then stop.
    ShortMove(r, 10.5);
    r.Key(11.75, kStop);
    // Attack: the fighters still selected, a click on the Stone transporter.
    r.LookAt(13.0, kTransporter, 30);
    r.Point(13.0, kTransporter);
    r.Click(13.0);
    // Research, started early (the laboratory works while the lesson goes on): the research tab, where
    // the build menu draws its first tab, then the one invention the lesson offers, Sell, in the slot of
    // its class (the sixth).
    const Spot slot = HudSpot("build_grid.scene", "Slot0");
    const Spot sell = HudSpot("build_grid.scene", "Slot5");
    const Spot research = HudSpot("build_tabs.scene", "Tab0");
    const Spot ships = HudSpot("build_tabs.scene", "Tab1");
    r.Screen(16.0, research.u, research.v);
    r.Click(16.0);
    r.Screen(17.0, sell.u, sell.v);
    r.Click(17.0);
    // Harvest: the harvester selected, a click on the crystal outcrop.
    r.LookAt(19.0, kHarvester, 20);
    r.Point(19.0, kHarvester);
    r.Click(19.0);
    r.LookAt(20.0, kCrystal, 30);
    r.Point(20.0, kCrystal);
    r.Click(20.0);
    // Dock: Control, Alt and a click on the harvester, at the outcrop where it works (Control frees the
    // pointer from turning the view).
    r.LookAt(31.0, kCrystal, 30);
    r.Point(31.0, kCrystal);
    r.Down(31.0, kControl);
    r.Down(31.0, kAlt);
    r.Click(31.0);
    r.Up(31.75, kAlt);
    r.Up(31.75, kControl);
    // Rally point: the headquarters selected with a click, then Control, Alt and a click beside it.
    const double rally = kRallyAt;
    r.LookAt(rally, kHeadquarters, 30);
    r.Point(rally, kHeadquarters);
    r.Click(rally);
    if (leave_out != "rally") {
        r.Down(rally + 1.5, kControl);
        r.Down(rally + 1.5, kAlt);
        r.Screen(rally + 1.5, 0.93f, 0.6f);
        r.Click(rally + 1.5);
        r.Up(rally + 2.25, kAlt);
        r.Up(rally + 2.25, kControl);
    }
    // Build: the headquarters' tab, then its first ship.
    const double build = rally + 3.5;
    r.Screen(build, ships.u, ships.v);
    r.Click(build);
    r.Screen(build + 1.0, slot.u, slot.v);
    r.Click(build + 1.0);
    // Toolbar: group one (the three ships) selected with 1, then N makes them evasive.
    const double toolbar = build + 3.0;
    r.Key(toolbar, kOne);
    if (leave_out != "toolbar")
        r.Key(toolbar + 0.75, kEvasive);
    // Radar: minus held a second zooms it out.
    const double radar = toolbar + 2.0;
    if (leave_out != "radar") {
        r.Down(radar, kMinus);
        r.Up(radar + 1.0, kMinus);
    }
    // Environment selector: F1.
    const double places = radar + 2.0;
    if (leave_out != "places")
        r.Key(places, kF1);
    // The leave prompt: Escape shows it, another key puts it away, and the lesson goes on.
    const double leave = places + 1.5;
    if (leave_out != "leave")
        r.Key(leave, kEscape);
    r.Key(leave + 1.5, kShift);
    // Pause: the Pause key, then another key goes on.
    const double pause = leave + 3.0;
    if (leave_out != "pause")
        r.Key(pause, kPause);
    r.Key(pause + 1.5, kShift);
    // The research runs its time; the instructor's last word ends the lesson.
    r.Write(path);
}

} // namespace tutorial_lesson
