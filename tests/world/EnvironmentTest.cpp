// The environment's frame: the hovered object under the pointer and its distance; the level's soundtrack
// across focus changes.
#include <gtest/gtest.h>

#include "audio/SoundStream.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/Scene.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"

using namespace brktest;

TEST(EnvironmentTest, TheNearestObjectUnderThePointerIsHoveredTheLaterOfEqualOnes)
{
    RecordingRenderer renderer;
    renderer.set_screen_size(800, 600);
    // Instances of prototypes that outlive the level (the environment returns them to their pools).
    rts_object_c first_kind("first"), second_kind("second"), aside_kind("aside");
    rts_object_c& first = *first_kind.clone();
    rts_object_c& second = *second_kind.clone();
    rts_object_c& aside = *aside_kind.clone();
    first.position = second.position = CVector3(0, 0, 20);
    aside.position = CVector3(15, 0, 20);
    rts_layout_c level("L", &renderer, nullptr, nullptr, nullptr, nullptr, "");
    auto* environment = new rts_environment_c("E", &level, &renderer, nullptr, nullptr);
    level.add_environment(environment);
    auto* scene = new scene_c("S", &renderer);
    scene->far_clip_plane = 1000.0f;
    scene->add_camera(new camera_c("C"));
    environment->set_scene(scene);
    environment->add_object(&first);
    environment->add_object(&second); // at the head: `first` is later in the list
    environment->add_object(&aside);
    level.set_active_environment(environment);

    environment->render(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(environment->get_hovered_object(), nullptr); // the pointer is not in the scene

    environment->set_pointer_in_scene(true);
    environment->set_focus_distance(50.0f);
    // Found beside the ray (none of them has a shape it could hit), the object is as far away as its
    // position, the depth that resting on it takes; with nothing hovered the distance is 0.
    const struct {
        float x;
        rts_object_c* hovered;
        float distance;
    } rows[] = {{0.5f, &first, 20.0f}, {0.51f, &first, 20.0f}, {0.6f, nullptr, 0.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.x);
        environment->mouse_move(row.x, 0.5f, 0.0f, 0.0f);
        environment->render(0.0f, 0.0f, 0.0f);
        EXPECT_EQ(environment->get_hovered_object(), row.hovered);
        EXPECT_FLOAT_EQ(environment->get_hovered_distance(), row.distance);
    }
    environment->mouse_move(0.5f, 0.5f, 0.0f, 0.0f);
    environment->render(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(environment->get_hovered_object(), &first);

    level.set_active_environment(nullptr);
    environment->render(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(environment->get_hovered_object(), &first); // inactive: no pick, nothing drawn
}

TEST(EnvironmentTest, TheSoundtrackStopsOnFocusLossAndComesBackWithTheFocus)
{
    RecordingRenderer renderer;
    RecordingAudioDevice audio;
    rts_layout_c level("L", &renderer, &audio, nullptr, nullptr, nullptr, "");
    ASSERT_TRUE(level.execute_command("MusicVolume -3 ACTION=-3"));
    ASSERT_TRUE(level.execute_command("Soundtrack main.ogg ACTION=action.ogg"));
    ASSERT_NE(level.get_soundtrack(), nullptr);
    level.get_soundtrack()->Play(); // the jukebox plays the main stream only
    audio.log.clear();

    level.pause_soundtrack(false);
    EXPECT_EQ(audio.log.lines(), (std::vector<std::string>{"main.ogg.Stop()"}));
    level.pause_soundtrack(true);
    EXPECT_EQ(audio.log.lines(), (std::vector<std::string>{"main.ogg.Stop()", "main.ogg.Play()"}));
    level.pause_soundtrack(true); // nothing more to restart
    EXPECT_EQ(audio.log.lines().size(), 2u);

    // The frame keeps a playing stream filled.
    level.update(0.0f, 0.0f);
    EXPECT_EQ(audio.log.count("main.ogg.Update"), 1);
    EXPECT_EQ(audio.log.count("action.ogg.Update"), 0);

    // With the music off no stream is made.
    ASSERT_TRUE(level.execute_command("MusicVolume -100"));
    ASSERT_TRUE(level.execute_command("Soundtrack other.ogg"));
    EXPECT_EQ(level.get_soundtrack(), nullptr);
}

TEST(EnvironmentTest, TheListenerIsCommittedEveryHalfSecondOfFrameTime)
{
    RecordingRenderer renderer;
    RecordingAudioDevice audio;
    rts_layout_c level("L", &renderer, &audio, nullptr, nullptr, nullptr, "");
    for (float t : {0.0f, 0.3f, 0.5f, 1.2f})
        level.update(t, 0.1f);
    EXPECT_EQ(audio.log.count("CommitListener"), 3); // at 0, 0.5 and 1.0
}

TEST(EnvironmentTest, ShiningLightsAreWarnedAboutAndTheBrightestIsTheSun)
{
    CMemoryFileProvider files;
    files.Add("lit.scene", "SCENE\nFarClipPlane 100\nAddLight Lamp POINT\nLightIntensity Lamp 2\n"
                           "AddLight Sky DISTANT\nLightIntensity Sky 1\nAddLight Off DISTANT\nLightIntensity Off 0\n");
    ErrorCapture warnings;
    RecordingRenderer renderer;
    rts_layout_c level("L", &renderer, nullptr, nullptr, nullptr, nullptr, "");
    rts_environment_c environment("E", &level, &renderer, nullptr, nullptr);
    ASSERT_TRUE(environment.execute_command("Video lit.scene"));
    ASSERT_NE(environment.get_sun(), nullptr);
    EXPECT_STREQ(environment.get_sun()->get_name(), "Lamp");
    EXPECT_NE(warnings.Text().find("Non-distant shining light!"), std::string::npos);
    EXPECT_NE(warnings.Text().find("2 shining lights!"), std::string::npos);
    EXPECT_EQ(environment.get_camera(), nullptr); // a scene without a camera
    EXPECT_FLOAT_EQ(environment.get_near_clip(), 0.5f);
}
