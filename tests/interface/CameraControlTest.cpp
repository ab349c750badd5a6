// Camera control: the sphere the key moves stay in, the ground they stay above, the pitch limits, bookmarks turning the short way,
// Control stopping key steering, the wheel left to the pointer element, and the steering lock.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "interface/CameraControl.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/interface/SquareMesh.h"
#include "tests/world/WorldTestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"

using namespace brktest;

namespace {

constexpr uint32_t kShift = 16;
constexpr uint32_t kControl = 17;
constexpr uint32_t kUp = 38;
constexpr uint32_t kF9 = 120;
constexpr float kDeg = 0.017453292519943295f;

const uint8_t* camera_keys()
{
    static uint8_t keys[rts_layout_c::kHotkeyTableSize] = {};
    keys[36 * 3] = kUp;
    keys[46 * 3] = kF9;
    return keys;
}

class CameraControlTest : public ::testing::Test {
protected:
    CameraControlTest()
    {
        environment = std::make_unique<rts_environment_c>("E", &level, &renderer, nullptr, nullptr);
        auto* scene = new scene_c("S", &renderer);
        scene->far_clip_plane = 200.0f; // the camera stays within 100 of the origin
        scene->add_camera(new camera_c("C"));
        environment->set_scene(scene);
        rts_camera_control_c::settings_t settings;
        settings.movement_speed = 1.0f;
        settings.rotation_speed = 1.0f;
        camera = std::make_unique<rts_camera_control_c>("Camera", &level, environment.get(), nullptr, settings);
        camera->activate();
    }
    ~CameraControlTest() override
    {
        camera.reset();
        environment.reset();
    }

    void place(CVector3 at, float heading = 0.0f, float pitch = 0.0f)
    {
        environment->update_camera(at, CVector3(heading, pitch, 0.0f), 0.0f);
    }
    CVector3 position() const { return environment->get_camera_position(); }
    CVector3 angles() const { return environment->get_camera_rotation(); }

    RecordingWorldScope worlds;
    RecordingRenderer renderer;
    rts_layout_c level{"L", &renderer, nullptr, nullptr, nullptr, camera_keys(), ""};
    std::unique_ptr<rts_environment_c> environment;
    std::unique_ptr<rts_camera_control_c> camera;
};

} // namespace

TEST_F(CameraControlTest, AKeyMovePastHalfTheFarClipIsIgnoredWhole)
{
    place({0, 0, 95});
    ASSERT_FLOAT_EQ(position().z, 95.0f);
    camera->move(0, 0, 10, 0);
    EXPECT_FLOAT_EQ(position().z, 95.0f);
    camera->move(0, 0, 4, 0);
    EXPECT_FLOAT_EQ(position().z, 99.0f);
    // Held forward key: movement speed setting (1 without settings) x dt per update.
    place({0, 0, 0});
    camera->key_down(kUp);
    camera->update(0.0f, 2.0f);
    EXPECT_FLOAT_EQ(position().z, 2.0f);
    // With Control held the keys do not move the camera.
    EXPECT_TRUE(camera->key_down(kControl));
    camera->update(0.0f, 2.0f);
    EXPECT_FLOAT_EQ(position().z, 2.0f);
}

// The ground is what the environment's scene holds, seen by rays, when the element is made: a key move
// that would take the camera below it (less than a unit above it) is ignored whole, as one past the
// sphere is; where no ground lies under the camera nothing holds it; and a camera that a jump left below
// the ground may climb, but not sink further.
TEST_F(CameraControlTest, AKeyMoveBelowTheGroundIsIgnoredWholeAndOneThatRisesIsTaken)
{
    mesh_c* ground = brktest::make_square("Ground", &renderer, 50.0f); // 100 across, at y = -10
    ground->rotation = CVector3(0.0f, 90.0f * kDeg, 0.0f);
    ground->position = CVector3(0.0f, -10.0f, 0.0f);
    environment->get_scene()->insert_object(ground);
    environment->get_scene()->render(0.0f);
    rts_camera_control_c::settings_t settings;
    settings.movement_speed = 1.0f;
    rts_camera_control_c grounded("Grounded", &level, environment.get(), nullptr, settings);
    grounded.activate();

    place({0, 0, 0});
    grounded.move(0, -8.5f, 0, 0);
    EXPECT_FLOAT_EQ(position().y, -8.5f);
    grounded.move(0, -1.0f, 0, 0); // to 0.5 above the ground
    EXPECT_FLOAT_EQ(position().y, -8.5f);
    grounded.move(0, 0, 10.0f, 0); // along the ground
    EXPECT_FLOAT_EQ(position().z, 10.0f);
    place({60, 0, 0}); // beyond the ground's edge
    grounded.move(0, -15.0f, 0, 0);
    EXPECT_FLOAT_EQ(position().y, -15.0f);
    place({0, -20, 0}); // below it
    grounded.move(0, 1.0f, 0, 0);
    EXPECT_FLOAT_EQ(position().y, -19.0f);
    grounded.move(0, -1.0f, 0, 0);
    EXPECT_FLOAT_EQ(position().y, -19.0f);
}

TEST_F(CameraControlTest, PitchLimits)
{
    place({0, 0, 0});
    camera->turn(0.0f, 3.0f, 0.0f);
    EXPECT_FLOAT_EQ(angles().y, rts_camera_control_c::kTurnPitchLimit);
    camera->turn(0.0f, -6.0f, 0.0f);
    EXPECT_FLOAT_EQ(angles().y, -rts_camera_control_c::kTurnPitchLimit);
    // Orbiting about a point ahead keeps the offset's pitch within 72 degrees and its length.
    place({0, 0, -10});
    camera->orbit(CVector3(0, 0, 0), 0.0f, 3.0f, 0.0f);
    const CVector3 p = position();
    EXPECT_NEAR(p.Length(), 10.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(std::asin(p.y / 10.0f)), rts_camera_control_c::kOrbitPitchLimit, 1e-3f);
    // The camera looks at the centre.
    EXPECT_NEAR(std::fabs(angles().y), rts_camera_control_c::kOrbitPitchLimit, 1e-3f);
}

TEST_F(CameraControlTest, ABookmarkIsRecalledTurningTheShortWay)
{
    place({1, 2, 3}, 350.0f * kDeg);
    camera->key_down(kShift);
    EXPECT_FALSE(camera->key_hit(kF9));
    camera->key_up(kShift);
    place({0, 0, 0}, 10.0f * kDeg);
    EXPECT_FALSE(camera->key_hit(kF9));
    EXPECT_EQ(vec(position()), "(1 2 3)");
    EXPECT_NEAR(angles().x, -10.0f * kDeg, 1e-5f); // 20 degrees away, not 340
}

TEST_F(CameraControlTest, TheWheelWithNothingPointedIsLeftToThePointer)
{
    place({0, 0, 0});
    EXPECT_TRUE(camera->mouse_wheel(1.0f));
    EXPECT_FLOAT_EQ(position().z, 0.0f);
}

TEST_F(CameraControlTest, MouseTurnsAndTheLockPassesEventsOn)
{
    place({0, 0, 0});
    EXPECT_TRUE(camera->mouse_move(0.5f, 0.5f, 10.0f, 0.0f));
    EXPECT_NEAR(angles().x, 10.0f * kDeg, 1e-5f);
    // Without a camera the steering is locked: events pass, the middle click is still consumed.
    environment->set_camera(nullptr);
    EXPECT_TRUE(camera->mouse_move(0.5f, 0.5f, 10.0f, 0.0f));
    EXPECT_TRUE(camera->key_hit(kF9));
    EXPECT_TRUE(camera->mouse_wheel(1.0f));
    EXPECT_FALSE(camera->middle_button_click());
}

TEST_F(CameraControlTest, TheFirstUpdateWithoutMotionPutsThePointerInTheSceneAndLaterOnesLeaveItToTheHud)
{
    ASSERT_FALSE(environment->is_pointer_in_scene());
    camera->update(0.0f, 0.05f);
    EXPECT_TRUE(environment->is_pointer_in_scene());
    // A HUD element holding the pointer clears the flag; no motion changed, so the next update keeps that.
    environment->set_pointer_in_scene(false);
    camera->update(0.05f, 0.05f);
    EXPECT_FALSE(environment->is_pointer_in_scene());
}
