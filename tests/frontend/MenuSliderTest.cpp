// The menu slider: value to thumb offset and back, steps, presses and drags with their notifications.

#include <string>
#include <vector>

#include "frontend/MenuSlider.h"
#include "tests/frontend/FrontendTestSupport.h"

namespace {

using namespace plat::ui;
using brktest::MakeBitmap;
using brktest::SolidBitmap;
using Source = ManualEventSource;

constexpr int kSliderId = 1165;

// A slider whose thumb mask is white but for its first column (along the slider), which is black.
void InitSlider(CMenuSlider& slider, int track, int thumb, bool horizontal = true)
{
    const int across = 10;
    const int tw = horizontal ? track : across, th = horizontal ? across : track;
    const int mw = horizontal ? thumb : across, mh = horizontal ? across : thumb;
    auto mask = MakeBitmap(mw, mh, [=](int x, int y) { return (horizontal ? x : y) == 0 ? kBlack : kWhite; });
    slider.Init(SolidBitmap(tw, th, Rgb(40, 40, 40)), SolidBitmap(mw, mh, Rgb(200, 200, 0)),
                SolidBitmap(mw, mh, Rgb(0, 200, 200)), mask, mask, horizontal);
}

TEST(MenuSliderValues, ValueToOffsetAndBackTruncated)
{
    struct Case {
        int track, thumb, minimum, maximum, value;
        int offset, back;
    };
    const Case cases[] = {
        {100, 20, 0, 100, 50, 40, 50},   {100, 20, 0, 100, 33, 26, 32}, // 26.4 -> 26, then 32.5 -> 32
        {100, 20, 0, 100, 150, 80, 100},                                // clamped to the maximum
        {100, 20, 0, 100, -5, 0, 0},     {107, 7, -50, 50, 0, 50, 0},
        {107, 7, -50, 50, -49, 1, -49},  {60, 20, 10, 20, 17, 28, 17},
        {30, 20, 0, 100, 99, 9, 90},     {100, 20, 5, 5, 5, 0, 5},   // minimum = maximum: the thumb stays at 0
        {100, 20, 5, 5, 9, 0, 5},        {20, 20, 0, 100, 50, 0, 0}, // thumb as long as the track: no range
        {10, 20, 0, 100, 70, 0, 0},                                  // longer
    };
    for (const Case& c : cases) {
        for (bool horizontal : {true, false}) {
            CMenuSlider slider;
            InitSlider(slider, c.track, c.thumb, horizontal);
            slider.SetRange(c.minimum, c.maximum);
            slider.SetValue(c.value);
            const std::string name = std::to_string(c.track) + "/" + std::to_string(c.thumb) + " value " +
                                     std::to_string(c.value) + (horizontal ? " h" : " v");
            EXPECT_EQ(slider.GetThumbOffset(), c.offset) << name;
            EXPECT_EQ(slider.ValueFromOffset(), c.back) << name;
            const int expectedPos =
                slider.Range() > 0 ? std::clamp(c.value, c.minimum, std::max(c.minimum, c.maximum)) : c.minimum;
            EXPECT_EQ(slider.GetValue(), expectedPos) << name;
            const Rect thumb = slider.ThumbRect();
            EXPECT_EQ(horizontal ? thumb.left : thumb.top, c.offset) << name;
        }
    }
}

TEST(MenuSliderValues, StepsAreATenthOfTheRangeAndAtLeastOnePixel)
{
    struct Case {
        int track, thumb, up;
    };
    const Case cases[] = {{100, 20, 8}, {28, 20, 1}, {29, 20, 1}, {30, 20, 1}, {41, 20, 2}, {20, 20, 0}, {10, 20, 0}};
    for (const Case& c : cases) {
        CMenuSlider slider;
        InitSlider(slider, c.track, c.thumb);
        slider.SetRange(0, 1000);
        slider.StepUp();
        EXPECT_EQ(slider.GetThumbOffset(), c.up) << c.track;
        slider.StepUp();
        slider.StepDown();
        EXPECT_EQ(slider.GetThumbOffset(), std::min(c.up, std::max(slider.Range(), 0))) << c.track;
        slider.StepDown();
        slider.StepDown();
        EXPECT_EQ(slider.GetThumbOffset(), 0) << c.track;
        EXPECT_EQ(slider.GetValue(), 0);
    }
}

// A slider of track 100 x 10 and thumb 20 x 10 at (10, 100) on the backdrop.
class MenuSliderTest : public brktest::MenuControlTest {
protected:
    void SetUp() override
    {
        MenuControlTest::SetUp();
        ASSERT_TRUE(slider.Create(&backdrop, kSliderId, {0, 0, 1, 1}));
        InitSlider(slider, 100, 20);
        slider.SetRange(0, 100);
        slider.SetPosition(10, 100);
        slider.SetCallback([](CMenuSlider& s, Window* parent) {
            static_cast<brktest::Backdrop*>(parent)->notes.push_back({0, -1, s.GetValue(), &s});
        });
        slider.Invalidate();
        desktop.PaintNow();
        backdrop.notes.clear();
    }
    CMenuSlider slider;
};

TEST_F(MenuSliderTest, FirstPaintSizesItAndDrawsTheThumbOverTheTrack)
{
    EXPECT_EQ(slider.GetWindowRect(), Rect::FromSize(10, 100, 100, 10));
    EXPECT_EQ(Screen().ColourAt(15, 105), Rgb(200, 200, 0)); // thumb at offset 0
    // Its black mask column keeps the track, and the image (not black there) is ORed over it.
    EXPECT_EQ(Screen().ColourAt(10, 105), Rgb(40, 40, 40) | Rgb(200, 200, 0));
    EXPECT_EQ(Screen().ColourAt(60, 105), Rgb(40, 40, 40)); // track
}

TEST_F(MenuSliderTest, APressOutsideTheThumbCentresItWithoutANotification)
{
    Feed(Source::Down(10 + 70, 105));
    EXPECT_EQ(slider.GetThumbOffset(), 60);
    EXPECT_TRUE(backdrop.notes.empty());
    EXPECT_FALSE(slider.IsDragging());
    Feed(Source::Down(10 + 99, 105)); // near the end: clamped
    EXPECT_EQ(slider.GetThumbOffset(), 80);
    EXPECT_TRUE(backdrop.notes.empty());
}

TEST_F(MenuSliderTest, ADragNotifiesThenCallsBackWithinTheCursorClip)
{
    Feed(Source::Down(10 + 5, 105));
    ASSERT_TRUE(slider.IsDragging());
    ASSERT_NE(desktop.GetClipCursor(), nullptr);
    EXPECT_EQ(*desktop.GetClipCursor(), Rect::FromSize(10, 100, 100, 10));
    Feed(Source::Move(10 + 25, 105));
    EXPECT_EQ(slider.GetThumbOffset(), 20);
    ASSERT_EQ(backdrop.notes.size(), 2u);
    EXPECT_EQ(backdrop.notes[0].message, WM_HSCROLL);
    EXPECT_EQ(backdrop.notes[0].id, static_cast<int>(SB_THUMBPOSITION));
    EXPECT_EQ(backdrop.notes[0].control, &slider);
    EXPECT_EQ(backdrop.notes[1].message, 0u); // the callback, after the message
    EXPECT_EQ(backdrop.notes[1].code, 25);
    EXPECT_EQ(slider.GetValue(), 25);
    // Far outside: the pointer is held inside the slider, the thumb stops at the end.
    Feed(Source::Move(290, 190));
    EXPECT_EQ(desktop.GetCursorPos(), (Point{109, 109}));
    EXPECT_EQ(slider.GetThumbOffset(), 80);
    EXPECT_EQ(slider.GetValue(), 100);
    // The dragging pair is drawn while dragging.
    EXPECT_EQ(Screen().ColourAt(10 + 85, 105), Rgb(0, 200, 200));
    Feed(Source::Up(109, 109));
    EXPECT_FALSE(slider.IsDragging());
    EXPECT_EQ(desktop.GetClipCursor(), nullptr);
    EXPECT_EQ(desktop.GetCapture(), nullptr);
    EXPECT_EQ(Screen().ColourAt(10 + 85, 105), Rgb(200, 200, 0));
    // Moves after the release do nothing.
    const auto count = backdrop.notes.size();
    Feed(Source::Move(20, 105));
    EXPECT_EQ(backdrop.notes.size(), count);
}

// A release whose press was elsewhere (the click on a button that opened the screen) and a click on the
// thumb that does not move it leave a value whose offset truncates lower (97 stands at 77 of 80 pixels,
// which reads 96) as it was: the value is the player's, never the thumb's rounding.
TEST_F(MenuSliderTest, AReleaseWithoutAPressOrAStillClickOnTheThumbKeepsTheValue)
{
    slider.SetValue(97);
    ASSERT_EQ(slider.GetThumbOffset(), 77);
    ASSERT_EQ(slider.ValueFromOffset(), 96);
    backdrop.notes.clear();
    struct Case {
        const char* what;
        std::vector<InputEvent> events;
        std::size_t notes;
    };
    const Case cases[] = {
        {"a release on the thumb", {Source::Up(10 + 80, 105)}, 0},
        {"a release on the track", {Source::Up(10 + 20, 105)}, 0},
        {"a press and release on the thumb", {Source::Down(10 + 80, 105), Source::Up(10 + 80, 105)}, 2},
        {"a drag away and back", {Source::Down(10 + 80, 105), Source::Move(10 + 60, 105), Source::Up(10 + 80, 105)}, 4},
    };
    for (const Case& c : cases) {
        backdrop.notes.clear();
        for (const InputEvent& e : c.events)
            Feed(e);
        EXPECT_EQ(slider.GetValue(), 97) << c.what;
        EXPECT_EQ(slider.GetThumbOffset(), 77) << c.what;
        EXPECT_EQ(backdrop.notes.size(), c.notes) << c.what;
        EXPECT_EQ(desktop.GetCapture(), nullptr) << c.what;
    }
    // A press on the track moves the thumb, and its release sets the value the thumb stands for.
    Feed(Source::Down(10 + 30, 105));
    Feed(Source::Up(10 + 30, 105));
    EXPECT_EQ(slider.GetThumbOffset(), 20);
    EXPECT_EQ(slider.GetValue(), 25);
}

TEST_F(MenuSliderTest, NoDragFromABlackThumbMaskPixelAndNotesGoToTheTarget)
{
    Feed(Source::Down(10, 105)); // the thumb's black mask column
    EXPECT_FALSE(slider.IsDragging());
    EXPECT_EQ(desktop.GetCapture(), &slider);
    Feed(Source::Move(40, 105));
    EXPECT_EQ(slider.GetThumbOffset(), 0);
    EXPECT_TRUE(backdrop.notes.empty());
    Feed(Source::Up(40, 105));

    brktest::Backdrop other;
    ASSERT_TRUE(other.CreateWindowOn(desktop, nullptr, 0, {0, 0, 1, 1}, "", false));
    EXPECT_EQ(slider.SetTarget(&other), nullptr);
    backdrop.notes.clear();
    slider.SetValue(10);
    ASSERT_EQ(other.notes.size(), 1u);
    EXPECT_EQ(other.notes[0].message, WM_HSCROLL);
    ASSERT_EQ(backdrop.notes.size(), 1u); // the callback still gets the parent
    EXPECT_EQ(slider.SetTarget(nullptr), &other);
}

} // namespace
