// The radar's two buttons in each of the game's four worlds, pressed as a player presses them (the
// pointer moved there, a frame, the button held for two frames of 0.05 s, released): the camera stays
// where it was, and the radius moves the right way by at least a step of the read-out, which shows the
// radius while the pointer is off the field. A press on the map just above the buttons still sends the
// camera to the map point under the pointer. A button held five seconds sweeps the radius to its end of
// the range (the least radius to the view range).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/objects/GeomObject.h"
#include "engine/scene/Scene.h"
#include "interface/Radar.h"
#include "tests/interface/PlayedLevel.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"

namespace {

// The worlds' DISTANCE_STEP (the read-out rounds the radius to it) and RADAR_RADIUS_MIN.
constexpr int32_t kReadoutStep = 10;
constexpr float kRadiusMin = 20.0f;

struct Point {
    float x, y;
};

// Where a button of the radar's button scene lies on the screen: the scene's camera frames 8 x 6 units
// of its plane z = 0 over the whole screen, y upwards.
Point ScreenPoint(const geom_object_c* button)
{
    return {0.5f + button->position.x / 8.0f, 0.5f - button->position.y / 6.0f};
}

void ExpectSameCamera(const rts_environment_c& environment, const CVector3& position, const CVector3& rotation)
{
    const CVector3 p = environment.get_camera_position(), r = environment.get_camera_rotation();
    EXPECT_EQ(p.x, position.x);
    EXPECT_EQ(p.y, position.y);
    EXPECT_EQ(p.z, position.z);
    EXPECT_EQ(r.x, rotation.x);
    EXPECT_EQ(r.y, rotation.y);
}

TEST(RadarButtonsInEveryWorld, APressZoomsByAReadoutStepAndLeavesTheCameraWhileTheMapAboveStillMovesIt)
{
    brktest::ForEachWorld([](brktest::PlayedLevel& game, rts_environment_c& environment) {
        rts_layout_c& level = game.level();
        // The pointer over the field first, as a player's hand comes from there.
        level.mouse_move(0.5f, 0.4f, 0.0f, 0.0f);
        game.Frames(2);
        auto* radar = dynamic_cast<rts_radar_c*>(environment.hud().find_or_null("Radar"));
        ASSERT_NE(radar, nullptr);
        ASSERT_NE(radar->get_buttons(), nullptr);
        const geom_object_c* widen = radar->get_buttons()->objects().head();
        ASSERT_NE(widen, nullptr);
        const geom_object_c* narrow = widen->next;
        ASSERT_NE(narrow, nullptr);

        for (const geom_object_c* button : {widen, narrow, widen}) {
            const bool widens = button == widen;
            SCOPED_TRACE(widens ? "ZOOM OUT" : "ZOOM IN");
            const Point at = ScreenPoint(button);
            level.mouse_move(at.x, at.y, 0.0f, 0.0f);
            game.Frames(1);
            const CVector3 position = environment.get_camera_position();
            const CVector3 rotation = environment.get_camera_rotation();
            const float before = radar->get_radius();
            level.left_button_down();
            game.Frames(2);
            level.left_button_up();
            level.left_button_click();
            game.Frames(1);
            ExpectSameCamera(environment, position, rotation);
            const float after = radar->get_radius();
            EXPECT_EQ(environment.get_zoom(), 0.0f) << "the read-out shows the radius";
            const int64_t shown =
                rts_radar_c::round_distance(after, kReadoutStep) - rts_radar_c::round_distance(before, kReadoutStep);
            EXPECT_GE(widens ? shown : -shown, kReadoutStep) << "radius " << before << " -> " << after;
        }

        for (const geom_object_c* button : {widen, narrow}) {
            const Point at = ScreenPoint(button);
            level.mouse_move(at.x, at.y, 0.0f, 0.0f);
            game.Frames(1);
            level.left_button_down();
            game.Frames(100);
            level.left_button_up();
            game.Frames(1);
            EXPECT_EQ(radar->get_radius(), button == widen ? environment.get_radius() : kRadiusMin)
                << "a hold of five seconds";
        }

        // The map just above each button still moves the camera to the point under the pointer.
        for (const geom_object_c* button : {widen, narrow}) {
            const Point below = ScreenPoint(button);
            const Point at{below.x, below.y - 0.03f};
            level.mouse_move(at.x, at.y, 0.0f, 0.0f);
            game.Frames(1);
            const CVector3 target = radar->map_point(at.x, at.y);
            const CVector3 from = environment.get_camera_position();
            ASSERT_GT(std::fabs(target.x - from.x) + std::fabs(target.z - from.z), 1.0f);
            level.left_button_down();
            level.left_button_up();
            level.left_button_click();
            game.Frames(1);
            const CVector3 to = environment.get_camera_position();
            EXPECT_NEAR(to.x, target.x, 1e-3f);
            EXPECT_NEAR(to.z, target.z, 1e-3f);
        }
    });
}

} // namespace
