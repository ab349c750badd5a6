// The level: its clocks, ticks and frames, pause, input routing, speech queue, cut scenes and the
// frame's end.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameSetup.h"
#include "world/level/CutScene.h"
#include "world/level/Layout.h"
#include "world/sound/Speech.h"

using namespace brktest;

namespace {

class LevelTest : public ::testing::Test {
protected:
    // Runs frames of `dt` (the first of dt 0 when the level has drawn none) until the level clock passes
    // `until`.
    void run_until(double until, float dt = 1.0f / 60.0f)
    {
        do {
            const float step = first_ ? 0.0f : dt;
            first_ = false;
            time_ += step;
            if (level.update(time_, step))
                level.render(time_, step, 0.0f);
        } while (level.get_level_clock() <= until);
    }

    rts_environment_c* add_environment(const char* name)
    {
        auto* e = new rts_environment_c(name, &level, &renderer, nullptr, nullptr);
        level.add_environment(e);
        return e;
    }

    // Declared before level, so it is destroyed after it.
    event_log_t log;        // outlives the level's windows
    TickObject object{"o"}; // outlives the level's environments
    LevelManagerScope managers;
    RecordingRenderer renderer;
    RecordingAudioDevice audio;
    // Declared last, so it is destroyed first.
    rts_layout_c level{"Test", &renderer, nullptr, nullptr, nullptr, nullptr, "text\\charset.txt"};
    float time_ = 0.0f;
    bool first_ = true;
};

std::vector<std::string> idle_lines(const std::string& script)
{
    std::vector<std::string> out;
    for (const std::string& l : LoggingLevelManager::log())
        if (l.rfind(script + ".Idle", 0) == 0)
            out.push_back(l);
    return out;
}

} // namespace

TEST_F(LevelTest, TicksFallEvery50msFromTimeZeroAndTheScriptEvery200ms)
{
    add_environment("E")->add_object(&object);
    ASSERT_TRUE(level.execute_command("LevelManager mission.sss"));
    run_until(1.01);

    // Ticks fall every 0.05 from 0 up to 1.0, which makes 21; the six script steps at 0, 0.2 to
    // 1.0 each advance the level time by 0.2, giving 1.2.
    ASSERT_EQ(object.ticks.size(), 21u);
    for (std::size_t i = 0; i < object.ticks.size(); ++i)
        EXPECT_NEAR(object.ticks[i], 0.05 * i, 1e-5) << i;
    EXPECT_EQ(idle_lines("mission.sss"),
              (std::vector<std::string>{"mission.sss.Idle(0)", "mission.sss.Idle(0.2)", "mission.sss.Idle(0.4)",
                                        "mission.sss.Idle(0.6)", "mission.sss.Idle(0.8)", "mission.sss.Idle(1)"}));
    EXPECT_NEAR(level.get_level_time(), 1.2, 1e-9);
    EXPECT_EQ(level.get_id(), 1u);
}

TEST_F(LevelTest, AFrameStepCountsFromTheNextFrameAndLateTicksWait)
{
    add_environment("E")->add_object(&object);
    level.update(0.0f, 0.0f); // the first frame: dt 0, the tick at 0
    ASSERT_EQ(object.ticks.size(), 1u);
    // The step of this frame only takes effect on the next update, so no new tick falls yet.
    level.update(0.12f, 0.12f); // the step counts from the next frame
    EXPECT_EQ(object.ticks.size(), 1u);
    // The clock reaches 0.12, so the ticks at 0.05 and 0.10 fall and the one at 0.15 waits for a
    // later frame.
    level.update(0.24f, 0.12f); // level clock 0.12: ticks at 0.05 and 0.10
    ASSERT_EQ(object.ticks.size(), 3u);
    EXPECT_NEAR(object.ticks[2], 0.10f, 1e-6);
}

TEST_F(LevelTest, PauseStopsTicksWhileWindowsKeepUpdating)
{
    level.add(new LoggingWindow("W", &log));
    add_environment("E")->add_object(&object);
    level.activate();
    run_until(0.2);
    const std::size_t ticks = object.ticks.size();
    level.set_paused(true);
    log.clear();
    for (int i = 0; i < 10; ++i) {
        time_ += 0.1f;
        ASSERT_TRUE(level.update(time_, 0.1f));
        level.render(time_, 0.1f, 0.0f);
    }
    // The step of the frame before the pause still counts, then the clock stands.
    EXPECT_LE(object.ticks.size(), ticks + 1);
    const std::size_t paused = object.ticks.size();
    // While paused each of the 10 frames still updates the window.
    EXPECT_EQ(std::count(log.begin(), log.end(), "W.update"), 10);
    level.set_paused(false);
    for (int i = 0; i < 3; ++i) {
        time_ += 0.1f;
        level.update(time_, 0.1f);
    }
    EXPECT_GT(object.ticks.size(), paused);
}

TEST_F(LevelTest, AWindowAnsweringFalseFinishesTheLevelAtTheNextUpdate)
{
    auto* w = new LoggingWindow("W", &log);
    level.add(w);
    // The update on which the window answers false still returns true; the level answers false
    // only at the update after it.
    w->update_answer = false;
    EXPECT_TRUE(level.update(0, 0));
    level.render(0, 0, 0);
    EXPECT_FALSE(level.update(0.1f, 0.1f));
}

TEST_F(LevelTest, ClicksAndKeysTravelThroughWindowsThenEnvironmentsFromTheLast)
{
    level.add(new LoggingWindow("A", &log));
    auto* b = new LoggingWindow("B", &log);
    level.add(b);
    rts_environment_c* e1 = add_environment("E1");
    rts_environment_c* e2 = add_environment("E2");
    e1->hud().add(new LoggingWindow("H1", &log));
    e2->hud().add(new LoggingWindow("H2", &log));
    level.activate();
    level.set_active_environment(e2);
    log.clear();

    // Key down: windows last to first, then the environments last to first (only E2's HUD is active).
    EXPECT_TRUE(level.key_down(65));
    EXPECT_EQ(log, (event_log_t{"B.key_down", "A.key_down", "H2.key_down"}));

    // A click consumed by the last window never reaches the environments.
    log.clear();
    // The third argument makes this window consume clicks, so left_button_click answers false and
    // no one below it sees the click.
    auto* top = new LoggingWindow("Top", &log, true);
    level.add(top);
    EXPECT_FALSE(level.left_button_click());
    EXPECT_EQ(log, (event_log_t{"Top.left_button_click"}));

    // A mouse move reaches every window and the HUD, and answers the AND.
    log.clear();
    EXPECT_FALSE(level.mouse_move(0.25f, 0.75f, 0, 0));
    EXPECT_EQ(log, (event_log_t{"Top.mouse_move", "B.mouse_move", "A.mouse_move", "H2.mouse_move"}));
    EXPECT_FLOAT_EQ(e2->get_cursor_x(), 0.25f);
    (void)b;
}

TEST_F(LevelTest, SwitchingEnvironmentsDeactivatesTheOldOne)
{
    rts_environment_c* e1 = add_environment("E1");
    rts_environment_c* e2 = add_environment("E2");
    level.set_active_environment(e1);
    EXPECT_TRUE(e1->is_active());
    level.set_active_environment(e2);
    EXPECT_FALSE(e1->is_active());
    EXPECT_TRUE(e2->is_active());
    // Environment names are matched without regard to case.
    EXPECT_EQ(level.find_environment("e1"), e1);
    EXPECT_FATAL(level.find_environment("E3"), "RTS", "Could not find environment!");
    // Removing the active environment leaves none active.
    EXPECT_TRUE(level.execute_command("RemoveEnvironment E2"));
    EXPECT_EQ(level.get_active_environment(), nullptr);
    EXPECT_EQ(level.environments().size(), 1u);
}

TEST_F(LevelTest, AnOddFrameCountAtDeactivationPresentsOneClearedFrame)
{
    level.activate();
    // One drawn frame leaves the counter odd; deactivation then presents one cleared frame,
    // bringing it to 2, while an even counter presents nothing.
    level.render(0, 0, 0);
    renderer.log.clear();
    level.deactivate();
    EXPECT_EQ(renderer.log.names(), (std::vector<std::string>{"clear", "swap_buffers"}));
    EXPECT_EQ(level.get_frame_counter(), 2u);

    level.activate();
    renderer.log.clear();
    level.deactivate();
    EXPECT_TRUE(renderer.log.names().empty());
}

TEST_F(LevelTest, TheFadeFactorDarkensTheFinishedPicture)
{
    level.set_second_factor(0.25f);
    level.render(0, 0, 0);
    // A second factor of 0.25 multiplies the picture by 1 - 0.25 = 0.75 in each channel, once
    // before the swap.
    EXPECT_EQ(renderer.log.lines("multiply_screen"), (std::vector<std::string>{"multiply_screen((0.75 0.75 0.75))"}));
    EXPECT_EQ(renderer.log.count("swap_buffers"), 1);
}

TEST_F(LevelTest, AnnouncementsPlayOneAfterAnother)
{
    rts_speech_c first("first", &level, nullptr, "one", nullptr, 2.0f, false);
    rts_speech_c second("second", &level, nullptr, "two", nullptr, 1.0f, false);
    level.add_announcement(nullptr, &first);
    level.add_announcement(nullptr, &second);
    ASSERT_EQ(level.announcements().size(), 2u);
    // The second announcement is scheduled to start when the first one's 2 second length is over.
    EXPECT_FLOAT_EQ(level.announcements()[1].start, 2.0f);

    run_until(0.0);
    ASSERT_NE(level.get_current_announcement(), nullptr);
    EXPECT_EQ(level.get_current_announcement()->speech, &first);
    run_until(2.05);
    ASSERT_NE(level.get_current_announcement(), nullptr);
    EXPECT_EQ(level.get_current_announcement()->speech, &second);
    // After the second one's 1 second, at 3, the queue is empty.
    run_until(3.1);
    EXPECT_EQ(level.get_current_announcement(), nullptr);
    EXPECT_TRUE(level.announcements().empty());
}

TEST_F(LevelTest, ACutSceneHoldsTheLevelTimeAndEndsWhenItsScriptDoes)
{
    ASSERT_TRUE(level.execute_command("LevelManager mission.sss"));
    ASSERT_TRUE(level.execute_command("AddCutScene Intro intro.sss"));
    rts_cut_scene_c* intro = level.find_cut_scene("INTRO");
    EXPECT_FATAL(level.find_cut_scene("Outro"), "RTS", "Could not find cut scene!");

    intro->stop(); // not running: nothing
    level.set_active_cut_scene(intro);
    // Starting a running scene again does not run its Init a second time.
    intro->start(); // twice: Init once
    EXPECT_EQ(std::count(LoggingLevelManager::log().begin(), LoggingLevelManager::log().end(), "intro.sss.Init"), 1);
    EXPECT_EQ(std::count(LoggingLevelManager::log().begin(), LoggingLevelManager::log().end(), "intro.sss.Done"), 0);

    // The scene's script runs on the level steps while the level script and the level time stand still;
    // its third step ends it, and the level's own step follows in the same step.
    LoggingLevelManager::answers() = {0, 0, 1};
    run_until(0.81);
    EXPECT_EQ(idle_lines("intro.sss"),
              (std::vector<std::string>{"intro.sss.Idle(0)", "intro.sss.Idle(0.2)", "intro.sss.Idle(0.4)"}));
    EXPECT_EQ(level.get_active_cut_scene(), nullptr);
    EXPECT_FALSE(intro->is_running());
    EXPECT_EQ(idle_lines("mission.sss"),
              (std::vector<std::string>{"mission.sss.Idle(0)", "mission.sss.Idle(0.2)", "mission.sss.Idle(0.4)"}));
    // Three level script steps of 0.2 each leave the level time at 0.6.
    EXPECT_NEAR(level.get_level_time(), 0.6, 1e-9);

    EXPECT_TRUE(level.execute_command("RemoveCutScene intro"));
    EXPECT_TRUE(level.cut_scenes().empty());
}

TEST_F(LevelTest, ACutSceneEndingOnItsFirstStepIsCurrentForOneStep)
{
    ASSERT_TRUE(level.execute_command("AddCutScene Short short.sss"));
    level.set_active_cut_scene(level.find_cut_scene("Short"));
    // The scene's first step answers 1, so it ends at once and the level's own step runs in the
    // same frame.
    LoggingLevelManager::answers() = {1};
    run_until(0.0);
    EXPECT_EQ(level.get_active_cut_scene(), nullptr);
    EXPECT_EQ(idle_lines("short.sss"), (std::vector<std::string>{"short.sss.Idle(0)"}));
    EXPECT_NEAR(level.get_level_time(), 0.2, 1e-9); // the level's step follows once the scene is over
    run_until(0.2);
    // A finished scene is not stepped again.
    EXPECT_EQ(idle_lines("short.sss").size(), 1u);
}

TEST_F(LevelTest, OutcomeObjectivesKeysAndTimes)
{
    level.set_outcome(0);
    EXPECT_FALSE(level.has_ended());
    // An outcome of 0 means the level goes on; any other value tested here, -1, ends it.
    level.set_outcome(-1);
    EXPECT_TRUE(level.has_ended());
    EXPECT_EQ(level.get_outcome(), -1);

    level.set_objectives({"first", "second"});
    EXPECT_EQ(level.get_current_objective(), "first");
    // A negative index counts from the end (-1 is the last), and an index out of range either way
    // gives an empty string.
    EXPECT_EQ(level.get_string_at(-1), "second");
    EXPECT_EQ(level.get_string_at(2), "");
    EXPECT_EQ(level.get_string_at(-3), "");

    uint8_t keys[rts_layout_c::kHotkeyTableSize] = {};
    // Three bytes per row: row 51's second byte set to 27 makes key 27 a hotkey for 51.
    keys[51 * 3 + 1] = 27;
    rts_layout_c keyed("K", &renderer, nullptr, nullptr, nullptr, keys, "");
    EXPECT_TRUE(keyed.is_hotkey(27, 51));
    EXPECT_FALSE(keyed.is_hotkey(0, 0)); // 0 never matches, though the row holds zeros
    EXPECT_FALSE(keyed.is_hotkey(27, 50));

    // A negative level time is clamped to 0.
    level.set_level_time(-3);
    EXPECT_EQ(level.get_level_time(), 0.0);
    EXPECT_TRUE(level.execute_command("ParTime 90"));
    // With ParTime set, the playing time reported is the par time.
    EXPECT_EQ(level.get_playing_time(), 90.0);
}

TEST_F(LevelTest, OptionsComeFromTheGameSetupRecord)
{
    EXPECT_EQ(level.get_movement_speed(), 1.0f);
    EXPECT_EQ(level.get_sfx_volume(), -100.0f);

    CSavegameCatalogue setup;
    setup.options.mouse_sensitivity = 0.75f;
    setup.options.movement_speed = 0.25f;
    setup.options.invert_wheel = 1;
    setup.options.highlight = 1;
    setup.options.sfx_volume = 0.5f;
    rts_layout_c configured("C", &renderer, nullptr, nullptr, &setup, nullptr, "");
    ASSERT_TRUE(configured.execute_command("SfxVolume -6"));
    ASSERT_TRUE(configured.execute_command("MusicVolume -3 ACTION=-9"));
    EXPECT_FLOAT_EQ(configured.get_movement_speed(), 0.75f);
    EXPECT_FLOAT_EQ(configured.get_mouse_sensitivity(), 0.75f);
    EXPECT_FLOAT_EQ(configured.get_wheel_sensitivity(), 1.0f);
    EXPECT_TRUE(configured.get_invert_wheel());
    EXPECT_FALSE(configured.get_invert_mouse());
    EXPECT_TRUE(configured.get_highlight());
    // The record's sfx volume of 0.5 adds 20 * log10(0.5), about -6.02 dB, giving about -12.02;
    // the music and action volumes both come out 10 below what the commands set.
    EXPECT_NEAR(configured.get_sfx_volume(), -6.0f + 20.0f * std::log10(0.5f), 1e-4);
    EXPECT_NEAR(configured.get_music_volume(), -13.0f, 1e-4);
    EXPECT_NEAR(configured.get_action_music_volume(), -19.0f, 1e-4);
}

TEST(LevelWithoutScriptsTest, ALevelRunsWithoutARegisteredLevelManager)
{
    // With no maker, LevelManager only warns and leaves the manager null; a cut scene then has
    // nothing to play and ends at its first step, after which the level still takes its 0.2 step.
    world_hooks::register_level_manager_maker(nullptr);
    ErrorCapture warnings;
    RecordingRenderer renderer;
    rts_layout_c level("L", &renderer, nullptr, nullptr, nullptr, nullptr, "");
    ASSERT_TRUE(level.execute_command("LevelManager mission.sss"));
    EXPECT_EQ(level.get_level_manager(), nullptr);
    EXPECT_NE(warnings.Text().find("No level manager registered!"), std::string::npos);
    ASSERT_TRUE(level.execute_command("AddCutScene Intro intro.sss"));
    level.set_active_cut_scene(level.find_cut_scene("Intro"));
    level.update(0.0f, 0.0f);
    EXPECT_EQ(level.get_active_cut_scene(), nullptr); // nothing to play: over at its first step
    EXPECT_NEAR(level.get_level_time(), 0.2, 1e-9);
}
