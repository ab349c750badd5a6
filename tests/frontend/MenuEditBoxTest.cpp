// The menu edit box: which characters it takes, a full box, EN_CHANGE, its two colours, and the
// messages it swallows.

#include <string>

#include "frontend/MenuEditBox.h"
#include "tests/frontend/FrontendTestSupport.h"

namespace {

using namespace plat::ui;
using Source = ManualEventSource;

constexpr int kId = 1011;
constexpr std::uint8_t kOne[3] = {10, 20, 30};    // disabled text
constexpr std::uint8_t kTwo[3] = {250, 240, 230}; // normal text
constexpr std::uint32_t kBoxGrey = Rgb(90, 90, 90);

class MenuEditBoxTest : public brktest::MenuControlTest {
protected:
    void SetUp() override
    {
        MenuControlTest::SetUp();
        ASSERT_TRUE(box.Create(&backdrop, kId, {0, 0, 1, 1}));
        box.SetRect(20, 20, 100, 20);
        box.SetBackground(brktest::SolidBitmap(100, 20, kBoxGrey));
        box.SetFontInfo("DejaVu Sans", -14, 700);
        box.SetColours(kOne, kTwo);
        box.CreateEditFont();
        ASSERT_NE(box.GetEditFont(), nullptr);
        Feed(Source::Down(30, 30)); // the press gives it the keyboard
        ASSERT_EQ(desktop.GetFocus(), &box);
    }
    void Type(const std::string& text)
    {
        for (unsigned char c : text)
            Feed(Source::Char(c));
    }
    int Changes() const
    {
        int n = 0;
        for (const auto& note : backdrop.notes)
            n += note.message == WM_COMMAND && note.code == static_cast<int>(EN_CHANGE) && note.id == kId;
        return n;
    }
    // Pixels of the box in exactly this colour.
    int PixelsOf(std::uint32_t colour)
    {
        int n = 0;
        for (int y = 20; y < 40; ++y)
            for (int x = 20; x < 120; ++x)
                n += Screen().ColourAt(x, y) == colour;
        return n;
    }

    CMenuEditBox box;
};

TEST_F(MenuEditBoxTest, AcceptsOnlyItsCharactersAndSendsENChangeForEachChange)
{
    EXPECT_EQ(box.GetWindowRect(), Rect::FromSize(20, 20, 100, 20));
    Type("a1!Z ._");
    EXPECT_EQ(box.GetWindowText(), "a1Z");
    EXPECT_EQ(Changes(), 3);
    Feed(Source::Key(VK_BACK));
    EXPECT_EQ(box.GetWindowText(), "a1");
    EXPECT_EQ(Changes(), 4);
    Type(std::string(1, static_cast<char>(0xBF))); // a Polish letter: not in the list
    EXPECT_EQ(box.GetWindowText(), "a1");
    // Another list.
    box.SetAcceptedChars("1234567890.");
    EXPECT_TRUE(box.IsAccepted('.'));
    EXPECT_FALSE(box.IsAccepted('a'));
    EXPECT_FALSE(box.IsAccepted('\0'));
    Type("x9.");
    EXPECT_EQ(box.GetWindowText(), "a19.");
    // Setting the text is a change too.
    box.SetWindowText("abc");
    EXPECT_EQ(Changes(), 7);
}

TEST_F(MenuEditBoxTest, BackspaceOnAnEmptyBoxDoesNothing)
{
    Feed(Source::Key(VK_BACK));
    Feed(Source::Char(8));
    EXPECT_EQ(box.GetWindowText(), "");
    EXPECT_EQ(Changes(), 0);
}

TEST_F(MenuEditBoxTest, AFullBoxStaysUnchanged)
{
    UiFont* font = box.GetEditFont();
    std::string typed;
    for (int i = 0; i < 40; ++i) {
        const int before = Changes();
        Feed(Source::Char('W'));
        if (Changes() == before)
            break;
        typed += 'W';
    }
    ASSERT_FALSE(typed.empty());
    EXPECT_EQ(box.GetWindowText(), typed);
    // The text stays under the client width less 10; one more character would reach it.
    EXPECT_LT(font->GetTextExtent(typed.c_str()).cx, 90);
    EXPECT_GE(font->GetTextExtent((typed + "W").c_str()).cx, 90);
    const int changes = Changes();
    Type("WW");
    EXPECT_EQ(box.GetWindowText(), typed);
    EXPECT_EQ(Changes(), changes);
    // Backspace still works on a full box.
    Feed(Source::Key(VK_BACK));
    EXPECT_EQ(box.GetWindowText(), typed.substr(1));
}

TEST_F(MenuEditBoxTest, TextIsColourTwoWhileEnabledAndColourOneWhileDisabled)
{
    box.SetWindowText("MMMM");
    desktop.PaintNow();
    const std::uint32_t two = Rgb(kTwo[0], kTwo[1], kTwo[2]);
    const std::uint32_t one = Rgb(kOne[0], kOne[1], kOne[2]);
    EXPECT_GT(PixelsOf(kBoxGrey), 500); // the background bitmap
    EXPECT_GT(PixelsOf(two), 20);
    EXPECT_EQ(PixelsOf(one), 0);
    box.EnableWindow(false);
    desktop.PaintNow();
    EXPECT_EQ(PixelsOf(two), 0);
    EXPECT_GT(PixelsOf(one), 20);
}

TEST_F(MenuEditBoxTest, OnlyTheListedMessagesReachTheEditHandling)
{
    EXPECT_EQ(box.SendMessage(WM_GETDLGCODE), DLGC_WANTCHARS);
    box.SendMessage(WM_CLOSE); // swallowed: the box stays
    EXPECT_TRUE(box.IsCreated());
    box.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("12"));
    EXPECT_EQ(box.GetWindowTextLength(), 2);
    // Esc typed into the box goes to the dialog: the box does not want it.
    EXPECT_EQ(box.SendMessage(WM_GETDLGCODE) & DLGC_WANTALLKEYS, 0);
}

} // namespace
