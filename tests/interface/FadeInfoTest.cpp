// The FADE and INFO windows, made through the start-up registrations as a level file makes them.
#include <gtest/gtest.h>

#include <regex>

#include "app/startup/Startup.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "interface/Fade.h"
#include "interface/Info.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/CutScene.h"
#include "world/level/Layout.h"

using namespace brktest;

namespace {

constexpr uint32_t kEscape = 27;

class InterfaceTest : public ::testing::Test {
protected:
    InterfaceTest()
    {
        startup::register_all();
        // The start-up registrations bring the real level manager; these tests watch the logging one.
        world_hooks::register_level_manager_maker(&LoggingLevelManager::make);
    }

    // The hot keys with Escape on the skip row.
    static const uint8_t* skip_keys()
    {
        static uint8_t keys[rts_layout_c::kHotkeyTableSize] = {};
        keys[rts_fade_c::kSkipRow * 3] = kEscape;
        return keys;
    }

    rts_fade_c* add_fade(float in_time, float out_time)
    {
        const std::string line = "AddWindow Fader FADE IN_TIME=" + num(in_time) + " OUT_TIME=" + num(out_time);
        EXPECT_TRUE(level.execute_command(line.c_str()));
        return dynamic_cast<rts_fade_c*>(level.find_window("Fader"));
    }

    LevelManagerScope managers;
    RecordingRenderer renderer;
    rts_layout_c level{"L", &renderer, nullptr, nullptr, nullptr, skip_keys(), ""};
};

} // namespace

TEST_F(InterfaceTest, FadeInOverInTime)
{
    rts_fade_c* fade = add_fade(2.0f, 1.0f);
    ASSERT_NE(fade, nullptr);
    struct case_t {
        float time, factor;
    } cases[] = {{0.0f, 1.0f}, {1.0f, 0.5f}, {2.0f, 0.0f}, {3.0f, 0.0f}};
    for (const case_t& c : cases) {
        EXPECT_TRUE(fade->update(c.time, 0.1f));
        EXPECT_FLOAT_EQ(level.get_second_factor(), c.factor) << c.time;
    }
}

TEST_F(InterfaceTest, AnInTimeOfZeroShowsThePictureAtOnce)
{
    rts_fade_c* fade = add_fade(0.0f, 1.0f);
    level.set_second_factor(0.7f);
    fade->update(0.0f, 0.0f);
    EXPECT_EQ(level.get_second_factor(), 0.0f);
}

TEST_F(InterfaceTest, AnEndedLevelFadesOutAfterItsCutSceneAndThenEnds)
{
    rts_fade_c* fade = add_fade(1.0f, 2.0f);
    ASSERT_TRUE(level.execute_command("AddCutScene Intro intro.sss"));
    level.set_active_cut_scene(level.find_cut_scene("Intro"));
    level.set_outcome(1);
    EXPECT_TRUE(fade->update(5.0f, 0.1f));
    EXPECT_EQ(fade->get_fade_out_start(), FLT_MAX); // waits for the cut scene
    level.set_active_cut_scene(nullptr);
    EXPECT_TRUE(fade->update(6.0f, 0.1f));
    EXPECT_EQ(fade->get_fade_out_start(), 6.0f);
    EXPECT_TRUE(fade->update(7.0f, 0.1f));
    EXPECT_FLOAT_EQ(level.get_second_factor(), 0.5f);
    EXPECT_TRUE(fade->update(8.0f, 0.1f));
    EXPECT_FALSE(fade->update(8.1f, 0.1f));

    // Through the level: its render notes the answer, its next update ends it.
    level.render(8.2f, 0.1f, 0.0f);
    EXPECT_FALSE(level.update(8.3f, 0.1f));
}

TEST_F(InterfaceTest, EscapeSkipsFadesAndStopsCutScenes)
{
    rts_fade_c* fade = add_fade(2.0f, 2.0f);
    fade->update(0.5f, 0.1f);
    EXPECT_TRUE(fade->key_hit('A'));
    EXPECT_FALSE(fade->key_hit(kEscape)); // fade-in over at once
    fade->update(0.6f, 0.1f);
    EXPECT_EQ(level.get_second_factor(), 0.0f);

    // In between: passes on without a cut scene, stops one and is consumed with it.
    EXPECT_TRUE(fade->key_hit(kEscape));
    ASSERT_TRUE(level.execute_command("AddCutScene Intro intro.sss"));
    level.set_active_cut_scene(level.find_cut_scene("Intro"));
    EXPECT_FALSE(fade->key_hit(kEscape));
    EXPECT_EQ(level.get_active_cut_scene(), nullptr);

    // During the fade-out: the level ends at the next update.
    level.set_outcome(2);
    fade->update(1.0f, 0.1f);
    fade->update(1.5f, 0.1f);
    EXPECT_FALSE(fade->key_hit(kEscape));
    EXPECT_FALSE(fade->update(1.6f, 0.1f));
}

TEST_F(InterfaceTest, InfoShowsItsFiguresInItsFormat)
{
    ASSERT_TRUE(level.execute_command("AddWindow Stats INFO FONT_NAME=Sans FONT_SIZE=0.03 FONT_BOLD=0 "
                                      "POSITION_X=0.01 POSITION_Y=0.02 COLOR={1 1 1} TRANSPARENCY=0.25 "
                                      "UPDATE_FREQUENCY=2"));
    auto* info = dynamic_cast<rts_info_c*>(level.find_window("stats"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->build_text(), ""); // no active environment

    auto* environment = new rts_environment_c("E", &level, &renderer, nullptr, nullptr);
    level.add_environment(environment);
    auto* scene = new scene_c("S", &renderer);
    scene->far_clip_plane = 1000.0f;
    scene->add_camera(new camera_c("C"));
    environment->set_scene(scene);
    environment->update_camera(CVector3(1, 2, 3), CVector3(0.5f, 0, 0), 0.0f);
    level.activate();
    level.set_active_environment(environment);

    // Frames of dt 0 add nothing; the shown rate is the mean of 1/dt since the last renewal.
    EXPECT_TRUE(info->update(0.0f, 0.0f));
    info->update(0.1f, 0.1f);
    info->update(0.3f, 0.2f);
    EXPECT_EQ(info->get_frames_per_second(), 0.0f); // no renewal yet
    info->update(0.5f, 0.2f);
    EXPECT_FLOAT_EQ(info->get_frames_per_second(), (10.0f + 5.0f + 5.0f) / 3.0f);

    const std::regex format("6.66667 fps\n(\\d+) of (\\d+) KB in use\n0 of 0 objects here\n"
                            "position 1.0 2.0 3.0\nrotation 28.6 0.0 0.0\n0 of 0 faces visible");
    std::smatch m;
    const std::string text = info->build_text();
    ASSERT_TRUE(std::regex_match(text, m, format)) << text;
    EXPECT_GT(std::stoll(m[2]), 0);
    EXPECT_LE(std::stoll(m[1]), std::stoll(m[2]));

    level.status_text() = "saving";
    EXPECT_EQ(info->build_text().substr(info->build_text().size() - 8), "\n\nsaving");

    // Hidden until Backspace, which it consumes.
    renderer.log.clear();
    info->render(1.0f, 0.1f, 0.0f);
    EXPECT_TRUE(renderer.log.calls().empty());
    EXPECT_FALSE(level.key_hit(rts_info_c::kToggleKey));
    EXPECT_TRUE(info->is_shown());
    info->render(1.0f, 0.1f, 1.0f);
    EXPECT_GT(renderer.log.calls().size(), 0u);
}
