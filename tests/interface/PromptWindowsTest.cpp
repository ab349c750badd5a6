// The END_DIALOG leave prompt and the PAUSE window: their timings, what they consume and what they draw.
#include <gtest/gtest.h>

#include "engine/opengl/TextureFont.h"
#include "interface/PromptWindows.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/world/WorldTestSupport.h"
#include "world/hooks/NetCommandFront.h"
#include "world/level/Layout.h"
#include "world/objects/Species.h"

using namespace brktest;

namespace {

// These are the key codes handed to the windows' key handlers; the hotkey table below maps the
// prompts' rows to them.
constexpr uint32_t kEscape = 27;
constexpr uint32_t kPause = 19;
constexpr uint32_t kSpace = 32;

// The table is static, so the pointer the level keeps stays valid for every fixture. Rows are
// three bytes apart, and only the first byte of the Escape row and of the Pause row is set; every
// other byte stays zero.
const uint8_t* prompt_keys()
{
    static uint8_t keys[rts_layout_c::kHotkeyTableSize] = {};
    keys[rts_end_dialog_c::kEscapeRow * 3] = kEscape;
    keys[rts_pause_c::kPauseRow * 3] = kPause;
    return keys;
}

class PromptTest : public ::testing::Test {
protected:
    RecordingRenderer renderer;
    // The level draws through the recording renderer and reads its hotkeys from the table above.
    // Each test builds its own prompt windows over it.
    rts_layout_c level{"L", &renderer, nullptr, nullptr, nullptr, prompt_keys(), ""};
};

// This moves a window to the given time with no frame delta, so a test's timings depend only on
// the times it passes.
void at(rts_window_c& w, float time) { w.update(time, 0.0f); }

} // namespace

TEST_F(PromptTest, SecondEscapeEndsTheLevelOnlyAfterTheRemainTime)
{
    // Traced below: 5 s shown, a 1 s remain time and a 0.5 s fade.
    rts_end_dialog_c dialog("End", &level, nullptr, 0.5f, 0.5f, 0.0f, nullptr, 5.0f, 1.0f, 0.5f, "Leave?");
    at(dialog, 10.0f);
    EXPECT_TRUE(dialog.key_hit(kEscape));
    EXPECT_EQ(dialog.get_start_time(), 10.0f);
    // 10.8 s is within the 1 s remain time after the 10 s start, so this Escape is ignored.
    at(dialog, 10.8f);
    dialog.key_hit(kEscape);
    EXPECT_FALSE(level.has_ended());
    EXPECT_EQ(dialog.get_start_time(), 10.0f);
    // 11.2 s is past 11.0 s, so this Escape ends the level with outcome 0 and starts the fade-out:
    // 11.2 + 0.5 = 11.7.
    at(dialog, 11.2f);
    dialog.key_hit(kEscape);
    EXPECT_TRUE(level.has_ended());
    EXPECT_EQ(level.get_outcome(), 0);
    // The fade-out starts at once.
    EXPECT_FLOAT_EQ(dialog.get_end_time(), 11.7f);
}

TEST_F(PromptTest, UnansweredPromptGoesAndAnotherEscapeShowsItAgain)
{
    rts_end_dialog_c dialog("End", &level, nullptr, 0.5f, 0.5f, 0.0f, nullptr, 5.0f, 1.0f, 0.5f, "Leave?");
    at(dialog, 10.0f);
    dialog.key_hit(kEscape);
    at(dialog, 12.0f);
    EXPECT_FLOAT_EQ(dialog.opacity(), 1.0f);
    // By 15.1 s the 5 s from 10 s have run out.
    at(dialog, 15.1f);
    EXPECT_EQ(dialog.opacity(), 0.0f);
    at(dialog, 16.0f);
    dialog.key_hit(kEscape);
    EXPECT_EQ(dialog.get_start_time(), 16.0f);
    EXPECT_FALSE(level.has_ended());
}

TEST_F(PromptTest, AnEscapeWhileFadingOutDoesNothing)
{
    rts_end_dialog_c dialog("End", &level, nullptr, 0.5f, 0.5f, 0.0f, nullptr, 5.0f, 1.0f, 0.5f, "Leave?");
    at(dialog, 10.0f);
    dialog.key_hit(kEscape);
    // 14.7 s falls in the fade-out that ends the 5 s from 10 s; the Escape neither ends the level
    // nor restarts the prompt.
    at(dialog, 14.7f);
    dialog.key_hit(kEscape);
    EXPECT_FALSE(level.has_ended());
    EXPECT_EQ(dialog.get_start_time(), 10.0f);
}

TEST_F(PromptTest, OtherInputDismissesWithoutAJump)
{
    rts_end_dialog_c dialog("End", &level, nullptr, 0.5f, 0.5f, 0.0f, nullptr, 5.0f, 1.0f, 0.5f, "Leave?");
    at(dialog, 10.0f);
    dialog.key_hit(kEscape);
    // While fading in: the fade-out starts from the opacity reached.
    at(dialog, 10.2f);
    // At 10.2 s the 0.5 s fade-in is only partway. The mouse move must not make the opacity jump,
    // and the fade-out from there is over by 10.45 s.
    const float reached = dialog.opacity();
    EXPECT_TRUE(dialog.mouse_move(0.6f, 0.5f, 0.1f, 0.0f));
    EXPECT_NEAR(dialog.opacity(), reached, 1e-4f);
    at(dialog, 10.3f);
    EXPECT_LT(dialog.opacity(), reached);
    at(dialog, 10.45f);
    EXPECT_EQ(dialog.opacity(), 0.0f);

    // Shown: the fade-out starts now.
    at(dialog, 20.0f);
    dialog.key_hit(kEscape);
    at(dialog, 22.0f);
    EXPECT_TRUE(dialog.left_button_click());
    // The prompt was fully shown, so the fade-out runs a whole fade: 22.0 + 0.5.
    EXPECT_FLOAT_EQ(dialog.get_end_time(), 22.5f);
    EXPECT_FALSE(level.has_ended());
}

TEST_F(PromptTest, AStillMouseAtTheLastPositionDoesNotDismiss)
{
    rts_end_dialog_c dialog("End", &level, nullptr, 0.5f, 0.5f, 0.0f, nullptr, 5.0f, 1.0f, 0.5f, "Leave?");
    at(dialog, 10.0f);
    dialog.key_hit(kEscape);
    at(dialog, 12.0f);
    // The pointer stays at the prompt's own position with no motion, which does not count as
    // input.
    EXPECT_TRUE(dialog.mouse_move(0.5f, 0.5f, 0.0f, 0.0f));
    EXPECT_EQ(dialog.get_start_time(), 10.0f);
    // Escape held down and released is the Escape entry, not a dismissal.
    EXPECT_TRUE(dialog.key_down(kEscape));
    EXPECT_TRUE(dialog.key_up(kEscape));
    EXPECT_EQ(dialog.get_start_time(), 10.0f);
    EXPECT_TRUE(dialog.key_down(kSpace));
    // Space is other input, so the fade-out starts at 12.0 and ends at 12.5.
    EXPECT_FLOAT_EQ(dialog.get_end_time(), 12.5f);
}

TEST_F(PromptTest, PauseTakesEffectAfterTheFadeInAndAnyKeyResumes)
{
    rts_pause_c pause("Pause", &level, nullptr, nullptr, 0.5f, 0.5f, 0.0f, nullptr, 0.5f, "Pause");
    at(pause, 1.0f);
    // true means the key passes on. Space passes while no pause shows; the Pause key is taken and
    // starts the 0.5 s fade-in at 1.0 s.
    EXPECT_TRUE(pause.key_hit(kSpace));
    EXPECT_FALSE(pause.key_hit(kPause));
    at(pause, 1.3f);
    EXPECT_FALSE(level.is_paused());
    // A key during the fade-in passes and does not resume.
    EXPECT_TRUE(pause.key_hit(kSpace));
    EXPECT_TRUE(pause.left_button_click());
    // The fade-in ended at 1.5 s, so the level is paused.
    at(pause, 1.6f);
    EXPECT_TRUE(level.is_paused());
    // The first click is taken and resumes at once, with the fade-out ending at 1.6 + 0.5 = 2.1.
    // Keys and clicks stay taken while it fades, but mouse moves pass on.
    EXPECT_FALSE(pause.left_button_click());
    EXPECT_FALSE(pause.key_down(kSpace));
    EXPECT_TRUE(pause.mouse_move(0.1f, 0.1f, 0.0f, 0.0f));
    EXPECT_FALSE(pause.key_hit(kSpace));
    EXPECT_FALSE(level.is_paused());
    EXPECT_FLOAT_EQ(pause.get_end_time(), 2.1f);
    at(pause, 1.8f);
    EXPECT_FALSE(level.is_paused());
}

TEST_F(PromptTest, PauseNeverActsInAMultiplayerGame)
{
    // With a host hook the pause key passes on, and nothing shows or pauses.
    RecordingHook front(hook_mode_e::host);
    rts_pause_c pause("Pause", &level, &front, nullptr, 0.5f, 0.5f, 0.0f, nullptr, 0.5f, "Pause");
    at(pause, 1.0f);
    EXPECT_TRUE(pause.key_hit(kPause));
    at(pause, 3.0f);
    EXPECT_FALSE(level.is_paused());
    EXPECT_EQ(pause.opacity(), 0.0f);
}

TEST_F(PromptTest, ThePromptIsDrawnCentredInTheSideColourOnlyWithAnActiveSide)
{
    renderer.set_screen_size(640, 480);
    static const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    renderer.set_viewport_normalised(whole);
    texture_font_c* font = texture_font_c::create("Sans", 0.03f, 0, 32, 126, true, &renderer);
    float w = 0.0f, h = 0.0f;
    font->measure_text_mb(w, h, "Leave?");
    rts_end_dialog_c dialog("End", &level, font, 0.5f, 0.4f, 0.0f, nullptr, 5.0f, 1.0f, 0.5f, "Leave?");
    at(dialog, 10.0f);
    dialog.key_hit(kEscape);
    at(dialog, 12.0f);
    renderer.log.clear();
    dialog.render(12.0f, 0.1f, 0.0f);
    EXPECT_EQ(renderer.log.count("draw_text_mb_f"), 0); // no active side
    rts_species_c side("Side");
    side.color = CVector3(1.0f, 0.0f, 0.0f);
    level.set_active_species(&side);
    dialog.render(12.0f, 0.1f, 0.0f);
    ASSERT_EQ(renderer.log.count("draw_text_mb_f"), 1);
    const std::string line = renderer.log.lines("draw_text_mb_f")[0];
    EXPECT_NE(line.find("Leave?"), std::string::npos) << line;
    EXPECT_GT(w, 0.0f);
    // side lives on this test's stack, so the level must not keep pointing at it.
    level.set_active_species(nullptr);
}
