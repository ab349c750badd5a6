// The view: eased transitions, retargeting, the epsilon, scripted motions and the listener.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/view/CameraMotion.h"
#include "world/view/View.h"

using namespace brktest;

namespace {

// Attaching the camera in the constructor makes the view write its pose into `camera`, so tests
// can read the result both from the view's getters and from `camera.position`.
class ViewTest : public ::testing::Test {
protected:
    ViewTest() { view.set_camera(&camera); }

    RecordingRenderer renderer;
    RecordingAudioDevice audio;
    camera_c camera{"Cam"};
    rts_view_c view{&renderer, &audio};
};

// A scene whose first camera stands at `position` for `duration` seconds.
scene_c* motion_scene(renderer_c* renderer, const CVector3& position, float duration)
{
    // The scene and its camera are made with new and returned raw; the test hands the scene
    // straight to a camera motion.
    auto* scene = new scene_c("Motion", renderer);
    scene->start_time = 0.0f;
    // The span from start_time to end_time is the motion's length: with duration 1.0 the motion
    // test finds it still running at time 1.0 and over at 1.05.
    scene->end_time = duration;
    auto* camera = new camera_c("Flight");
    camera->position = position;
    scene->add_camera(camera);
    return scene;
}

} // namespace

TEST_F(ViewTest, ATransitionEasesWithSineSquared)
{
    view.update_camera(CVector3(10, 0, 0), CVector3(0, 1, 0), 2.0f);
    EXPECT_TRUE(view.is_animating());
    EXPECT_FLOAT_EQ(view.get_transition_start(), 0.0f);
    EXPECT_FLOAT_EQ(view.get_transition_end(), 2.0f);

    struct case_t {
        float time, x;
    } cases[] = {{0.5f, 10 * 0.14644661f}, {1.0f, 5.0f}, {1.5f, 10 * 0.85355339f}, {2.0f, 10.0f}};
    for (const case_t& c : cases) {
        view.update_view(c.time, nullptr, 0.0f);
        EXPECT_NEAR(view.get_camera_position().x, c.x, 1e-4) << c.time;
        EXPECT_NEAR(view.get_camera_velocity().x, 5.0f, 1e-5) << c.time;
    }
    // By the end the rotation has reached its target as well, and the camera object carries the
    // final position.
    EXPECT_NEAR(view.get_camera_rotation().y, 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(camera.position.x, 10.0f);

    // Past the end it settles and becomes idle.
    view.update_view(2.05f, nullptr, 0.0f);
    EXPECT_FLOAT_EQ(view.get_camera_position().x, 10.0f);
    EXPECT_FLOAT_EQ(view.get_camera_velocity().x, 0.0f);
    EXPECT_FALSE(view.is_animating());
}

// A request made while a transition runs keeps the start and sets the end to the later of the old
// end and now plus the new duration, where now is the last update_view time of 1.0: 1.0 + 0.5 =
// 1.5 stays at 2, while 1.0 + 3.0 = 4 moves the end to 4.
TEST_F(ViewTest, ASecondRequestRetargetsAndOnlyExtendsTheEnd)
{
    view.update_camera(CVector3(10, 0, 0), CVector3(), 2.0f);
    view.update_view(1.0f, nullptr, 0.0f);
    view.update_camera(CVector3(20, 0, 0), CVector3(), 0.5f); // would end at 1.5: kept at 2
    EXPECT_FLOAT_EQ(view.get_transition_start(), 0.0f);
    EXPECT_FLOAT_EQ(view.get_transition_end(), 2.0f);
    view.update_camera(CVector3(20, 0, 0), CVector3(), 3.0f);
    EXPECT_FLOAT_EQ(view.get_transition_end(), 4.0f);
    view.update_view(4.0f, nullptr, 0.0f);
    EXPECT_FLOAT_EQ(view.get_camera_position().x, 20.0f);
}

// A change of 1e-8 in position and rotation is below the epsilon and starts no transition; a zero
// duration puts the view and the camera at the target at once.
TEST_F(ViewTest, ChangesBelowTheEpsilonStartNothingAndZeroDurationMovesAtOnce)
{
    view.update_camera(CVector3(1e-8f, 0, 0), CVector3(0, 0, 1e-8f), 1.0f);
    EXPECT_FALSE(view.is_animating());
    view.update_camera(CVector3(3, 4, 5), CVector3(), 0.0f);
    EXPECT_FALSE(view.is_animating());
    EXPECT_EQ(view.get_camera_position(), CVector3(3, 4, 5));
    EXPECT_EQ(camera.position, CVector3(3, 4, 5));
}

// The listener is fed only while the view is active: activation sends position, velocity and
// orientation in that order, and after deactivation camera updates reach the audio device no more.
TEST_F(ViewTest, TheListenerFollowsTheActiveViewOnly)
{
    view.update_camera(CVector3(1, 2, 3), CVector3(), 0.0f);
    EXPECT_EQ(audio.log.count("SetListener"), 0);
    view.activate_view();
    EXPECT_EQ(audio.log.lines_with("SetListener"),
              (std::vector<std::string>{"SetListenerPosition((1 2 3))", "SetListenerVelocity((0 0 0))",
                                        "SetListenerOrientation()"}));
    view.deactivate_view();
    audio.log.clear();
    view.update_camera(CVector3(4, 2, 3), CVector3(), 0.0f);
    EXPECT_EQ(audio.log.count("SetListener"), 0);
}

// With the pointer in the scene a negative focus distance still reads back as 0; the focus point
// is the direction through the cursor times the distance, so (0.5, 0.5) at 10 gives z ≈ 10.
// Leaving the scene zeroes both distance and point.
TEST_F(ViewTest, FocusDistanceAndDirection)
{
    view.set_focus_distance(-5.0f);
    view.set_pointer_in_scene(true);
    EXPECT_EQ(view.get_focus_distance(), 0.0f);
    view.set_focus_distance(10.0f);
    view.cursor_moved(0.5f, 0.5f);
    const CVector3 d = view.get_view_direction();
    EXPECT_NEAR(d.z, 1.0f, 1e-3); // through the middle of the screen: straight ahead (fast normalising)
    EXPECT_NEAR(view.get_focus_point().z, 10.0f, 1e-2);
    view.set_pointer_in_scene(false);
    EXPECT_EQ(view.get_focus_distance(), 0.0f);
    EXPECT_EQ(view.get_focus_point(), CVector3());

    // A view made with no audio device still answers the default direction (0, 0, 1).
    rts_view_c detached(&renderer, nullptr);
    EXPECT_EQ(detached.get_view_direction(), CVector3(0, 0, 1));
}

TEST(CameraMotionTest, AMotionDrivesTheCameraAndThePoseReturnsAfterIt)
{
    RecordingRenderer renderer;
    rts_layout_c level("L", &renderer, nullptr, nullptr, nullptr, nullptr, "");
    rts_environment_c environment("E", &level, &renderer, nullptr, nullptr);
    auto* scene = new scene_c("S", &renderer);
    scene->far_clip_plane = 1000.0f;
    scene->add_camera(new camera_c("Main"));
    environment.set_scene(scene);
    environment.update_camera(CVector3(1, 2, 3), CVector3(), 0.0f);

    environment.add_motion(new rts_camera_motion_c("Fly", motion_scene(&renderer, CVector3(50, 60, 70), 1.0f)));
    // The lookup finds "Fly" by the name "fly", so motion names are matched without regard to
    // case.
    environment.set_motion(environment.find_motion("fly"));
    // The first update after set_motion puts the camera at the motion camera's position; a far
    // clip plane of 1000 leaves (50, 60, 70) within reach.
    environment.update(0.0f, 0.05f);
    EXPECT_EQ(environment.get_camera_position(), CVector3(50, 60, 70));
    EXPECT_TRUE(environment.is_animating());
    environment.update_camera(CVector3(9, 9, 9), CVector3(), 0.0f); // ignored while the motion runs
    environment.update(1.0f, 0.05f);
    EXPECT_EQ(environment.get_camera_position(), CVector3(50, 60, 70));

    // At 1.05, past the 1.0 length, the motion is cleared and the pose requested before it, (1, 2,
    // 3), comes back.
    environment.update(1.05f, 0.05f); // past its duration: over, the pose before it returns
    EXPECT_EQ(environment.get_motion(), nullptr);
    EXPECT_EQ(environment.get_camera_position(), CVector3(1, 2, 3));
    EXPECT_FALSE(environment.is_animating());
}

TEST(CameraMotionTest, TheEnvironmentClampsCameraRequestsToItsRadius)
{
    RecordingRenderer renderer;
    rts_layout_c level("L", &renderer, nullptr, nullptr, nullptr, nullptr, "");
    rts_environment_c environment("E", &level, &renderer, nullptr, nullptr);
    auto* scene = new scene_c("S", &renderer);
    scene->far_clip_plane = 100.0f;
    scene->add_camera(new camera_c("Main"));
    environment.set_scene(scene);
    // With a far clip plane of 100 the request at z = 200 ends at z = 50.
    environment.update_camera(CVector3(0, 0, 200), CVector3(), 0.0f);
    EXPECT_EQ(environment.get_camera_position(), CVector3(0, 0, 50));
}

TEST_F(ViewTest, TheCameraDirectionFollowsItsHeading)
{
    EXPECT_EQ(view.get_camera_direction(), CVector3(0, 0, 1));
    // A heading of π/2 about x turns the default (0, 0, 1) onto the x axis; the test checks only
    // the magnitude, not the sign.
    view.update_camera(CVector3(), CVector3(static_cast<float>(M_PI) / 2, 0, 0), 0.0f);
    const CVector3 d = view.get_camera_direction();
    EXPECT_NEAR(std::fabs(d.x), 1.0f, 1e-5);
    EXPECT_NEAR(d.z, 0.0f, 1e-5);
    // A negative focus gives a zoom of 0.
    view.set_focus(-1.0f);
    EXPECT_EQ(view.get_zoom(), 0.0f);
}
