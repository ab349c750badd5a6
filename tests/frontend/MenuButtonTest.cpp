// The bitmap buttons: transparent painting, the command on the press, hover highlight and sound,
// toggles, disabled images.

#include "tests/frontend/FrontendTestSupport.h"

namespace {

using namespace plat::ui;
using brktest::BackdropColour;
using brktest::MakeBitmap;
using brktest::SolidBitmap;
using Source = ManualEventSource;

constexpr int kId = 1148;
constexpr std::uint32_t kRed = Rgb(200, 0, 0);
constexpr std::uint32_t kGreen = Rgb(0, 200, 0);
constexpr std::uint32_t kBlue = Rgb(0, 0, 200);
constexpr std::uint32_t kYellow = Rgb(200, 200, 0);

// A 20 x 10 button at (50, 40) whose shape is its left half: images coloured there and black in the
// right half, the mask white there.
class MenuButtonTest : public brktest::MenuControlTest {
protected:
    template <class Button> void Build(Button& button, bool masks, const std::uint8_t* enabled = nullptr)
    {
        auto shaped = [](std::uint32_t c) {
            return MakeBitmap(20, 10, [c](int x, int) { return x < 10 ? c : kBlack; });
        };
        auto mask = MakeBitmap(20, 10, [](int x, int) { return x < 10 ? kWhite : kBlack; });
        ASSERT_TRUE(button.Create(&backdrop, kId, {0, 0, 1, 1}));
        button.SetBitmaps(shaped(kRed), shaped(kGreen), masks ? mask : nullptr, masks, shaped(kBlue), true);
        button.SetPosition(50, 40);
        button.SetSounds(&click, nullptr, enabled);
        desktop.PaintNow();
    }
    brktest::CountingSound click;
};

TEST_F(MenuButtonTest, TransparentPaintingShowsTheParentOutsideTheMask)
{
    CMenuButton button;
    Build(button, true);
    EXPECT_EQ(button.GetWindowRect(), Rect::FromSize(50, 40, 20, 10));
    EXPECT_TRUE(button.IsTransparent());
    EXPECT_EQ(Screen().ColourAt(52, 45), kRed);
    EXPECT_EQ(Screen().ColourAt(65, 45), BackdropColour(65, 45));
    // Repainting keeps the captured background, not its own earlier pixels.
    button.Invalidate();
    desktop.PaintNow();
    EXPECT_EQ(Screen().ColourAt(65, 45), BackdropColour(65, 45));
    // Without masks the whole image is copied.
    CMenuButton opaque;
    Build(opaque, false);
    EXPECT_FALSE(opaque.IsTransparent());
    EXPECT_EQ(Screen().ColourAt(65, 45), kBlack);
}

TEST_F(MenuButtonTest, TheCommandComesOnThePressOnlyOnSolidPixels)
{
    struct Case {
        const char* name;
        bool masks;
        Point at;
        int commands;
    };
    const Case cases[] = {
        {"solid pixel", true, {52, 45}, 1},
        {"black mask pixel", true, {65, 45}, 0},
        {"no masks, left half", false, {52, 45}, 1},
        {"no masks, right half", false, {65, 45}, 1},
    };
    for (const Case& c : cases) {
        CMenuButton button;
        Build(button, c.masks);
        backdrop.notes.clear();
        Feed(Source::Down(c.at.x, c.at.y));
        EXPECT_EQ(backdrop.Count(WM_COMMAND), c.commands) << c.name;
        if (c.commands == 1) {
            EXPECT_EQ(backdrop.notes.back().id, kId);
            EXPECT_EQ(backdrop.notes.back().control, &button);
            EXPECT_EQ(desktop.GetCapture(), &button) << c.name;
            EXPECT_TRUE(button.IsHighlighted());
        }
        Feed(Source::Up(c.at.x, c.at.y));
        EXPECT_EQ(backdrop.Count(WM_COMMAND), c.commands) << c.name << ": nothing on the release";
        EXPECT_EQ(desktop.GetCapture(), nullptr);
        source.Advance(1000);
        button.DestroyWindow();
    }
}

TEST_F(MenuButtonTest, AQuickSecondPressSendsNoSecondCommand)
{
    CMenuButton button;
    Build(button, true);
    Feed(Source::Down(52, 45));
    Feed(Source::Up(52, 45));
    source.Advance(200);
    Feed(Source::Down(52, 45)); // a double click
    EXPECT_EQ(backdrop.Count(WM_COMMAND), 1);
    EXPECT_EQ(desktop.GetCapture(), &button);
    EXPECT_TRUE(button.IsHighlighted());
    Feed(Source::Up(52, 45));
    source.Advance(600);
    Feed(Source::Down(52, 45)); // slow enough to be a press again
    EXPECT_EQ(backdrop.Count(WM_COMMAND), 2);
}

TEST_F(MenuButtonTest, HoverHighlightsAndItsTimerFollowsThePointer)
{
    std::uint8_t enabled = 1;
    CMenuButton button;
    Build(button, true, &enabled);
    Feed(Source::Move(52, 45));
    EXPECT_TRUE(button.IsHighlighted());
    EXPECT_TRUE(button.IsHoverTimerRunning());
    EXPECT_EQ(click.plays, 1);
    EXPECT_EQ(Screen().ColourAt(52, 45), kGreen);
    // Off the shape (a black mask pixel): the next 10 ms tick clears the highlight.
    Feed(Source::Move(65, 45));
    EXPECT_TRUE(button.IsHighlighted());
    RunUntil(source.Now() + 10);
    EXPECT_FALSE(button.IsHighlighted());
    EXPECT_EQ(Screen().ColourAt(52, 45), kRed);
    // Back on it: the mouse move does nothing while the timer runs; the tick highlights and sounds.
    Feed(Source::Move(53, 45));
    EXPECT_FALSE(button.IsHighlighted());
    RunUntil(source.Now() + 10);
    EXPECT_TRUE(button.IsHighlighted());
    EXPECT_EQ(click.plays, 2);
    // While a sub-screen runs the screen's byte is 0: no hover sound.
    enabled = 0;
    Feed(Source::Move(150, 150));
    RunUntil(source.Now() + 10);
    Feed(Source::Move(52, 45));
    RunUntil(source.Now() + 10);
    EXPECT_TRUE(button.IsHighlighted());
    EXPECT_EQ(click.plays, 2);
    button.KillHoverTimer(kId);
    EXPECT_FALSE(button.IsHoverTimerRunning());
    Feed(Source::Move(150, 150));
    RunUntil(source.Now() + 50);
    EXPECT_TRUE(button.IsHighlighted()); // no timer: nothing clears it
}

TEST_F(MenuButtonTest, WithoutAnEnabledByteTheHoverAlwaysSounds)
{
    CMenuButton button;
    Build(button, true, nullptr);
    Feed(Source::Move(52, 45));
    EXPECT_EQ(click.plays, 1);
}

TEST_F(MenuButtonTest, ToggleClicksAlwaysAndPaintsItsCheckedState)
{
    const std::uint8_t silenced = 0;
    CMenuToggleButton toggle;
    Build(toggle, true, &silenced);
    Feed(Source::Move(52, 45)); // moves do nothing on a toggle
    EXPECT_FALSE(toggle.IsHighlighted());
    EXPECT_EQ(click.plays, 0);
    Feed(Source::Down(52, 45));
    EXPECT_EQ(click.plays, 1); // whatever the byte says
    EXPECT_EQ(backdrop.Count(WM_COMMAND), 1);
    Feed(Source::Up(52, 45));
    EXPECT_EQ(Screen().ColourAt(52, 45), kRed);
    EXPECT_EQ(toggle.SetCheck(1), 0);
    EXPECT_EQ(toggle.GetCheck(), 1);
    desktop.PaintNow();
    EXPECT_EQ(Screen().ColourAt(52, 45), kGreen);
    EXPECT_EQ(toggle.SetCheck(0), 1);
    desktop.PaintNow();
    EXPECT_EQ(Screen().ColourAt(52, 45), kRed);
    source.Advance(1000);
    Feed(Source::Down(65, 45)); // off the shape
    EXPECT_EQ(backdrop.Count(WM_COMMAND), 1);
    EXPECT_EQ(click.plays, 1);
}

TEST_F(MenuButtonTest, ADisabledToggleStillShowsThatItIsChecked)
{
    CMenuToggleButton toggle;
    Build(toggle, true);
    toggle.EnableWindow(false);
    desktop.PaintNow();
    EXPECT_EQ(Screen().ColourAt(52, 45), kBlue); // off: the disabled look
    toggle.SetCheck(1);
    desktop.PaintNow();
    EXPECT_EQ(Screen().ColourAt(52, 45), kGreen); // on: the checked look, as another player's side shows
    Feed(Source::Down(52, 45));
    EXPECT_EQ(backdrop.Count(WM_COMMAND), 0); // and still takes no press
}

TEST_F(MenuButtonTest, DisabledButtonsUseTheDisabledImageOrItsOverrides)
{
    CMenuButton button;
    Build(button, true);
    button.EnableWindow(false);
    desktop.PaintNow();
    EXPECT_EQ(Screen().ColourAt(52, 45), kBlue);
    EXPECT_EQ(Screen().ColourAt(65, 45), BackdropColour(65, 45));
    Feed(Source::Down(52, 45)); // a disabled window takes no press
    EXPECT_EQ(backdrop.Count(WM_COMMAND), 0);
    button.SetDisabledImage(MakeBitmap(20, 10, [](int x, int) { return x < 10 ? kYellow : kBlack; }));
    desktop.PaintNow();
    EXPECT_EQ(Screen().ColourAt(52, 45), kYellow);
    EXPECT_EQ(Screen().ColourAt(65, 45), BackdropColour(65, 45));
    // An image that is not black outside its shape is ORed into the background there.
    button.SetDisabledImage(SolidBitmap(20, 10, kYellow));
    desktop.PaintNow();
    EXPECT_EQ(Screen().ColourAt(65, 45), BackdropColour(65, 45) | kYellow);
    button.SetDisabledMask(SolidBitmap(20, 10, kWhite));
    desktop.PaintNow();
    EXPECT_EQ(Screen().ColourAt(65, 45), kYellow);
    // InitFromBitmaps clears the overrides.
    EXPECT_TRUE(button.InitFromBitmaps());
    button.Invalidate();
    desktop.PaintNow();
    EXPECT_EQ(Screen().ColourAt(52, 45), kBlue);
    button.EnableWindow(true);
    desktop.PaintNow();
    EXPECT_EQ(Screen().ColourAt(52, 45), kRed);
}

TEST_F(MenuButtonTest, MissingBitmapsLeaveTheControlInvalidAndUndrawn)
{
    CMenuButton button;
    ASSERT_TRUE(button.Create(&backdrop, kId, Rect::FromSize(50, 40, 20, 10)));
    EXPECT_FALSE(button.InitFromBitmaps());
    button.SetBitmaps(SolidBitmap(20, 10, kRed), nullptr, nullptr, false, nullptr, false);
    EXPECT_FALSE(button.IsValid());
    desktop.PaintNow();
    EXPECT_EQ(Screen().ColourAt(52, 45), BackdropColour(52, 45));
    // A mask without the has-disabled flag leaves it unusable too.
    button.SetBitmaps(SolidBitmap(20, 10, kRed), SolidBitmap(20, 10, kGreen), SolidBitmap(20, 10, kWhite), true,
                      nullptr, false);
    EXPECT_FALSE(button.IsValid());
}

} // namespace
