// Camera control: the sphere the key moves stay in, the floor over the ground they stay above, the pitch
// limits, bookmarks turning the short way, Control stopping key steering, the wheel left to the pointer
// element, and the steering lock.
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

// A camera element whose pointer points at a given object (the wheel moves the camera only then).
class PointingCamera : public rts_camera_control_c {
public:
    using rts_camera_control_c::rts_camera_control_c;
    rts_object_c* target = nullptr;

protected:
    rts_object_c* pointed() const override { return target; }
};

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

// The ground is what the environment's scene holds, seen by rays, when the element is made; the camera's
// floor lies kGroundFloor over it. A key or wheel move, or an orbit, that would take the camera below
// the floor is ignored whole, as one past the sphere is, however little it would sink below it (the
// camera held a unit above the ground saw one flat polygon); where no ground lies under the camera
// nothing holds it; a camera that a jump left below the floor moves level and climbs but does not sink,
// and one below the ground itself climbs out.
TEST_F(CameraControlTest, AMoveBelowTheFloorOverTheGroundIsIgnoredWhole)
{
    constexpr float kFloor = rts_camera_control_c::kGroundFloor;
    constexpr float kGround = -45.0f;
    mesh_c* ground = brktest::make_square("Ground", &renderer, 70.0f); // 140 across
    ground->rotation = CVector3(0.0f, 90.0f * kDeg, 0.0f);
    ground->position = CVector3(0.0f, kGround, 0.0f);
    environment->get_scene()->insert_object(ground);
    place({0, 0, 0}, 0.0f, 60.0f * kDeg); // drawn looking down at it, which places it
    environment->get_scene()->render(0.0f);
    rts_camera_control_c::settings_t settings;
    settings.movement_speed = 1.0f;
    settings.rotation_speed = 1.0f;
    PointingCamera grounded("Grounded", &level, environment.get(), nullptr, settings);
    grounded.activate();

    const float above = kGround + kFloor; // the floor's height
    place({0, above + 1.5f, 0});
    grounded.move(0, -1.0f, 0, 0); // half a unit over the floor: taken
    EXPECT_FLOAT_EQ(position().y, above + 0.5f);
    grounded.move(0, -1.0f, 0, 0); // half a unit under it: ignored whole
    EXPECT_FLOAT_EQ(position().y, above + 0.5f);
    grounded.move(0, 0, 10.0f, 0); // along the ground
    EXPECT_FLOAT_EQ(position().z, 10.0f);
    // Forward along a view pitched down: the camera stops over the floor, not a unit over the ground.
    place({0, above + 20.0f, -40.0f}, 0.0f, 30.0f * kDeg);
    for (int i = 0; i < 100; ++i)
        grounded.move(0, 0, 1.0f, 0);
    EXPECT_GE(position().y, above);
    EXPECT_LT(position().y, above + 1.0f);
    // An orbit about a point on the ground that would carry the camera under the floor is ignored whole.
    place({0, above + 5.0f, -30.0f}, 0.0f, 0.0f);
    const CVector3 before = position();
    grounded.orbit(CVector3(0, kGround, 0), 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(vec(position()), vec(before));
    grounded.orbit(CVector3(0, kGround, 0), 0.0f, -0.2f, 0.0f); // upward: taken
    EXPECT_GT(position().y, before.y);
    // The wheel towards a pointed object moves the camera as the forward key does, down to the floor.
    rts_object_c pointed_object("Pointed");
    grounded.target = &pointed_object;
    place({0, above + 3.0f, 0}, 0.0f, 90.0f * kDeg);
    EXPECT_FALSE(grounded.mouse_wheel(2.0f));
    EXPECT_FLOAT_EQ(position().y, above + 1.0f);
    EXPECT_FALSE(grounded.mouse_wheel(2.0f));
    EXPECT_FLOAT_EQ(position().y, above + 1.0f);

    place({75, above - 30.0f, 0}); // beyond the ground's edge nothing holds it
    grounded.move(0, -10.0f, 0, 0);
    EXPECT_FLOAT_EQ(position().y, above - 40.0f);

    place({0, above - 20.0f, 0}); // a jump left it under the floor
    grounded.move(0, 0, 5.0f, 0); // level: taken
    EXPECT_FLOAT_EQ(position().z, 5.0f);
    // Turning about a point on the ground keeps the height (within what the sines leave), and is taken.
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
        place({0.37f * static_cast<float>(i % 13), above - 20.0f + 0.013f * static_cast<float>(i % 97),
               5.0f + 0.1f * static_cast<float>(i % 7)},
              0.0f, 0.3f);
        const CVector3 from = position();
        grounded.orbit(CVector3(1.1f, kGround, 30.0f), 0.0003f + 0.001f * static_cast<float>(i % 17), 0.0f, 0.0f);
        refused += vec(position()) == vec(from);
        EXPECT_NEAR(position().y, from.y, 1e-3f);
    }
    EXPECT_EQ(refused, 0);
    place({0, above - 20.0f, 5.0f});
    grounded.move(0, -1.0f, 0, 0); // sinking: ignored
    EXPECT_FLOAT_EQ(position().y, above - 20.0f);
    grounded.move(0, 1.0f, 0, 0); // climbing: taken
    EXPECT_FLOAT_EQ(position().y, above - 19.0f);

    place({0, kGround - 10.0f, 0}); // under the ground itself
    grounded.move(0, 1.0f, 0, 0);
    EXPECT_FLOAT_EQ(position().y, kGround - 9.0f);
    grounded.move(0, 0, 5.0f, 0); // not out yet: a level move stays refused
    EXPECT_FLOAT_EQ(position().z, 0.0f);
    grounded.move(0, -1.0f, 0, 0);
    EXPECT_FLOAT_EQ(position().y, kGround - 9.0f);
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
