// The menu list box: its scroll range, which item lies under a point, its colours and its texts.

#include <cstring>
#include <string>

#include "frontend/MenuListBox.h"
#include "frontend/MenuSlider.h"
#include "tests/frontend/FrontendTestSupport.h"

namespace {

using namespace plat::ui;
using brktest::MakeBitmap;
using brktest::SolidBitmap;
using Source = ManualEventSource;

// Ids of the list and its thumb; Selections counts only notifications whose id is kListId.
constexpr int kListId = 1159;
constexpr int kThumbId = 1163;
// In the tests below, kListOne colours the unselected items and every item while disabled, and
// kListTwo colours only the selected item while the list is enabled.
constexpr std::uint8_t kListOne[3] = {60, 60, 60};
constexpr std::uint8_t kListTwo[3] = {255, 255, 255};

// A list of 100 x 50 at (20, 20), its vertical thumb beside it.
class MenuListBoxTest : public brktest::MenuControlTest {
protected:
    void SetUp() override
    {
        MenuControlTest::SetUp();
        ASSERT_TRUE(thumb.Create(&backdrop, kThumbId, {0, 0, 1, 1}));
        // The thumb is a 10 x 50 track placed at (130, 20), to the right of the 100-pixel-wide
        // list, so presses on the list never land on it.
        thumb.Init(SolidBitmap(10, 50, Rgb(30, 30, 30)), SolidBitmap(10, 10, Rgb(99, 0, 0)), nullptr,
                   SolidBitmap(10, 10, kWhite), nullptr, false);
        thumb.SetPosition(130, 20);
        // The list is created with a 1 x 1 placeholder rect, then SetRect moves it to 100 x 50 at
        // (20, 20), which the scrolling test checks.
        ASSERT_TRUE(list.Create(&backdrop, kListId, {0, 0, 1, 1}));
        list.SetRect(20, 20, 100, 50);
        list.SetColours(kListOne, kListTwo);
        list.SetFont("DejaVu Sans", -12, 700, false);
        list.SetItemSpacing(2);
        list.SetThumb(&thumb);
        ASSERT_NE(list.GetListFont(), nullptr);
        // Each row is the font height plus the spacing of 2 set above, so a 14-pixel font gives
        // 16-pixel rows. Every expected scroll range and press position below is built from this
        // sum.
        itemHeight = list.GetListFont()->GetHeight() + 2;
    }
    void Fill(int count)
    {
        for (int i = 0; i < count; ++i)
            list.AddString(("item " + std::to_string(i)).c_str());
        // Paints once after filling so the colour tests read a drawn list.
        desktop.PaintNow();
    }
    // Counts matching pixels in the rows [top, bottom) clipped to the list's rows 20..69, across
    // its columns 20..119.
    int PixelsOf(std::uint32_t colour, int top, int bottom)
    {
        int n = 0;
        for (int y = std::max(top, 20); y < std::min(bottom, 70); ++y)
            for (int x = 20; x < 120; ++x)
                n += Screen().ColourAt(x, y) == colour;
        return n;
    }
    // Counts the LBN_SELCHANGE notes the backdrop recorded from the list.
    int Selections() const
    {
        int n = 0;
        for (const auto& note : backdrop.notes)
            n += note.message == WM_COMMAND && note.id == kListId && note.code == static_cast<int>(LBN_SELCHANGE);
        return n;
    }

    CMenuSlider thumb;
    CMenuListBox list;
    int itemHeight = 0;
};

// Two rows fit inside the 50-pixel client height, so the thumb's range collapses to 0..0 and
// stepping cannot move the list.
TEST_F(MenuListBoxTest, FewerItemsThanFitCannotScroll)
{
    Fill(2);
    EXPECT_EQ(list.GetWindowRect(), Rect::FromSize(20, 20, 100, 50));
    EXPECT_EQ(thumb.GetRangeMin(), 0);
    EXPECT_EQ(thumb.GetRangeMax(), 0);
    EXPECT_EQ(thumb.GetValue(), 0);
    thumb.StepUp();
    EXPECT_EQ(list.ScrollPosition(), 0);
}

// The range ends at the total height less the 50-pixel client height, so at the end the last row's
// bottom meets the client bottom. ItemFromY adds the scroll position to a client y. At scroll 3 *
// itemHeight, y = 1 gives row 3, and the press at screen y 20 + itemHeight + 1 is client y
// itemHeight + 1, which gives row 4.
TEST_F(MenuListBoxTest, MoreItemsScrollByTheirHeightBeyondTheClientArea)
{
    Fill(20);
    EXPECT_EQ(list.TotalHeight(), 20 * itemHeight);
    EXPECT_EQ(thumb.GetRangeMax(), 20 * itemHeight - 50);
    EXPECT_EQ(thumb.GetValue(), 0);
    // The item under a point takes the scroll position into account.
    EXPECT_EQ(list.ItemFromY(0), 0);
    EXPECT_EQ(list.ItemFromY(itemHeight + 1), 1);
    thumb.SetValue(3 * itemHeight);
    EXPECT_EQ(list.ScrollPosition(), 3 * itemHeight);
    EXPECT_EQ(list.ItemFromY(1), 3);
    Feed(Source::Down(30, 20 + itemHeight + 1));
    EXPECT_EQ(list.GetCurSel(), 4);
    EXPECT_EQ(list.SendMessage(LB_GETCURSEL), 4);
    EXPECT_EQ(Selections(), 1);
    EXPECT_EQ(list.GetItemText(4), CStr("item 4"));
}

// The position 2990 * itemHeight has to map back to row 2990, so the range and position must keep
// their full value without being cut to 16 bits.
TEST_F(MenuListBoxTest, ALongListScrollsPastSixteenBits)
{
    Fill(3000);
    EXPECT_EQ(thumb.GetRangeMax(), 3000 * itemHeight - 50);
    thumb.SetValue(2990 * itemHeight);
    EXPECT_EQ(list.ItemFromY(1), 2990);
}

// A press at client y 1 selects row 0 and sends one notification. A press in the empty band below
// row 1 changes nothing and sends none, and asking for text past the last item gives an empty
// string.
TEST_F(MenuListBoxTest, APressBelowTheLastItemKeepsTheSelection)
{
    Fill(2);
    Feed(Source::Down(30, 21));
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_EQ(Selections(), 1);
    Feed(Source::Down(30, 20 + 2 * itemHeight + 1)); // no third item
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_EQ(Selections(), 1);
    EXPECT_EQ(list.GetItemText(2), CStr(""));
}

TEST_F(MenuListBoxTest, TheSelectedItemHasColourTwoOnlyWhileEnabled)
{
    Fill(3);
    const std::uint32_t one = Rgb(kListOne[0], kListOne[1], kListOne[2]);
    const std::uint32_t two = Rgb(kListTwo[0], kListTwo[1], kListTwo[2]);
    list.SetCurSel(1);
    desktop.PaintNow();
    // With no scrolling, row 1 occupies screen rows 20 + itemHeight up to 20 + 2 * itemHeight.
    const int top = 20 + itemHeight, bottom = 20 + 2 * itemHeight;
    EXPECT_GT(PixelsOf(two, top, bottom), 10);
    EXPECT_EQ(PixelsOf(two, 20, top), 0);
    EXPECT_GT(PixelsOf(one, 20, top), 10);
    list.EnableWindow(false);
    desktop.PaintNow();
    EXPECT_EQ(PixelsOf(two, 20, 70), 0);
    EXPECT_GT(PixelsOf(one, top, bottom), 10);
    // Outside the items the parent's pixels show through.
    EXPECT_EQ(Screen().ColourAt(118, 68), brktest::BackdropColour(118, 68));
}

TEST_F(MenuListBoxTest, TextsComeFromTheItemList)
{
    Fill(3);
    char buffer[32] = {};
    // The item index goes in wparam, and "item 2" is 6 characters long. Index 3, one past the
    // last, and index -1 both give LB_ERR. The caller owns the 32-byte buffer.
    EXPECT_EQ(list.SendMessage(LB_GETTEXTLEN, 2), 6);
    EXPECT_EQ(list.SendMessage(LB_GETTEXT, 2, reinterpret_cast<LPARAM>(buffer)), 6);
    EXPECT_STREQ(buffer, "item 2");
    EXPECT_EQ(list.SendMessage(LB_GETTEXT, 3, reinterpret_cast<LPARAM>(buffer)), LB_ERR);
    EXPECT_EQ(list.SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(-1)), LB_ERR);
    // A new thumb resets the list.
    list.SetThumb(&thumb);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.SendMessage(LB_GETCOUNT), 0);
    EXPECT_EQ(list.GetCurSel(), -1);
}

} // namespace
