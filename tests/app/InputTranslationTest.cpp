// The translation of pointer and key messages into the level's input operations: the click test, a
// right press cancelling a left click, the key-hit rule, the wheel step, relative and absolute moves,
// and nothing at all without a level.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CursorWarp.h"
#include "app/InputTranslation.h"
#include "platform/window/WindowMessages.h"

namespace {

using namespace plat;

// A level that logs the operations it gets.
struct RecordingLevel {
    std::vector<std::string> log;
    bool moveAnswer = true;
    float x = 0, y = 0, dx = 0, dy = 0, wheel = 0;

    bool mouse_move(float px, float py, float pdx, float pdy)
    {
        x = px;
        y = py;
        dx = pdx;
        dy = pdy;
        log.push_back("move");
        return moveAnswer;
    }
    bool mouse_wheel(float delta)
    {
        wheel = delta;
        log.push_back("wheel");
        return true;
    }
    bool left_button_down() { return Add("ldown"); }
    bool left_button_up() { return Add("lup"); }
    bool left_button_click() { return Add("lclick"); }
    bool right_button_down() { return Add("rdown"); }
    bool right_button_up() { return Add("rup"); }
    bool right_button_click() { return Add("rclick"); }
    bool middle_button_down() { return Add("mdown"); }
    bool middle_button_up() { return Add("mup"); }
    bool middle_button_click() { return Add("mclick"); }
    bool key_down(std::uint32_t key) { return Add("down " + std::to_string(key)); }
    bool key_up(std::uint32_t key) { return Add("up " + std::to_string(key)); }
    bool key_hit(std::uint32_t key) { return Add("hit " + std::to_string(key)); }
    bool key_char(std::uint32_t code) { return Add("char " + std::to_string(code)); }

    bool Add(std::string entry)
    {
        log.push_back(std::move(entry));
        return false; // consumed: answers other than mouse_move's must not matter
    }
    std::string Text() const
    {
        std::string text;
        for (const std::string& entry : log)
            text += entry + ";";
        return text;
    }
};

class InputTranslation : public testing::Test {
protected:
    void SetUp() override
    {
        input.Resize(641, 481); // scales 1/640 and 1/480, centre (320, 240)
        WarpCursorDeferred(-1, -1);
    }
    void Send(std::uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        EXPECT_TRUE(input.Deliver(&level, message, wParam, lParam));
    }
    void Move(int x, int y, WPARAM flags = 0) { Send(WM_MOUSEMOVE, flags, MakeLParam(x, y)); }

    InputTranslator input;
    RecordingLevel level;
};

TEST_F(InputTranslation, ClickOnlyWithinEightPixelsOfThePress)
{
    struct Case {
        int dx, dy;
        bool click;
    };
    const Case cases[] = {
        {0, 0, true},  {8, 0, true},  {-8, 0, true}, {0, 8, true},   {5, 6, true}, // 61
        {9, 0, false}, {6, 6, false}, {4, 7, false}, {0, -9, false},               // 81, 72, 65, 81
    };
    for (const Case& c : cases) {
        level.log.clear();
        Send(WM_LBUTTONDOWN);
        Move(320 + c.dx, 240 + c.dy); // relative: the travel counts from the centre
        Send(WM_LBUTTONUP);
        EXPECT_EQ(level.Text(), c.click ? "ldown;move;lup;lclick;" : "ldown;move;lup;") << c.dx << "," << c.dy;
    }
    // The travel adds up over moves; a move and its way back still click.
    level.log.clear();
    Send(WM_RBUTTONDOWN);
    Move(320 + 20, 240);
    Move(320 - 20, 240);
    Send(WM_RBUTTONUP);
    EXPECT_EQ(level.Text(), "rdown;move;move;rup;rclick;");
    level.log.clear();
    Send(WM_MBUTTONDOWN);
    Send(WM_MBUTTONUP);
    EXPECT_EQ(level.Text(), "mdown;mup;mclick;");
}

TEST_F(InputTranslation, APressOrWheelInBetweenCancelsTheClick)
{
    Send(WM_LBUTTONDOWN);
    Send(WM_RBUTTONDOWN);
    Send(WM_LBUTTONUP);
    Send(WM_RBUTTONUP); // the left release cleared the pressed button
    EXPECT_EQ(level.Text(), "ldown;rdown;lup;rup;");

    level.log.clear();
    Send(WM_LBUTTONDOWN);
    Send(WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16);
    Send(WM_LBUTTONUP);
    EXPECT_EQ(level.Text(), "ldown;wheel;lup;");

    level.log.clear();
    Send(WM_LBUTTONDOWN);
    Send(WM_KEYDOWN, 'A');
    Send(WM_KEYUP, 'A');
    Send(WM_LBUTTONUP);
    EXPECT_EQ(level.Text(), "ldown;down 65;up 65;hit 65;lup;");
}

TEST_F(InputTranslation, KeyHitOnlyForTheLastKeyWithNothingInBetween)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, WPARAM>> messages;
        const char* expected;
    };
    const Case cases[] = {
        {"plain", {{WM_KEYDOWN, 'K'}, {WM_KEYUP, 'K'}}, "down 75;up 75;hit 75;"},
        {"system keys", {{WM_SYSKEYDOWN, 0x73}, {WM_SYSKEYUP, 0x73}}, "down 115;up 115;hit 115;"},
        {"repeated", {{WM_KEYDOWN, 'K'}, {WM_KEYDOWN, 'K'}, {WM_KEYUP, 'K'}}, "down 75;down 75;up 75;hit 75;"},
        {"button between", {{WM_KEYDOWN, 'K'}, {WM_LBUTTONDOWN, 0}, {WM_KEYUP, 'K'}}, "down 75;ldown;up 75;"},
        {"wheel between",
         {{WM_KEYDOWN, 'K'}, {WM_MOUSEWHEEL, WPARAM{120} << 16}, {WM_KEYUP, 'K'}},
         "down 75;wheel;up 75;"},
        {"other key pressed",
         {{WM_KEYDOWN, 'K'}, {WM_KEYDOWN, 'J'}, {WM_KEYUP, 'K'}, {WM_KEYUP, 'J'}},
         "down 75;down 74;up 75;up 74;"},
        {"other key released",
         {{WM_KEYDOWN, 'A'}, {WM_KEYDOWN, 'B'}, {WM_KEYUP, 'B'}, {WM_KEYUP, 'A'}},
         "down 65;down 66;up 66;hit 66;up 65;"},
        {"characters pass",
         {{WM_KEYDOWN, 'K'}, {WM_CHAR, 'k'}, {WM_SYSCHAR, 0xB9}, {WM_KEYUP, 'K'}},
         "down 75;char 107;char 185;up 75;hit 75;"},
    };
    for (const Case& c : cases) {
        InputTranslator fresh;
        RecordingLevel log;
        for (const auto& [message, wParam] : c.messages)
            fresh.Deliver(&log, message, wParam, 0);
        EXPECT_EQ(log.Text(), c.expected) << c.name;
    }
}

TEST_F(InputTranslation, OneWheelNotchIsAboutOne)
{
    Send(WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16);
    EXPECT_FLOAT_EQ(level.wheel, 120 * 0.008333334f);
    Send(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<std::uint16_t>(-120)) << 16 | MK_LBUTTON);
    EXPECT_FLOAT_EQ(level.wheel, -120 * 0.008333334f);
}

TEST_F(InputTranslation, RelativeMovesReportTheCentreAndWarpBackToIt)
{
    CursorHandle cursor = LoadGameCursor();
    input.SetGameCursor(cursor);
    EXPECT_TRUE(input.RelativeMode());
    Move(400, 300);
    EXPECT_FLOAT_EQ(level.x, 320.0f / 640.0f);
    EXPECT_FLOAT_EQ(level.y, 240.0f / 480.0f);
    EXPECT_FLOAT_EQ(level.dx, 80.0f / 640.0f);
    EXPECT_FLOAT_EQ(level.dy, 60.0f / 480.0f);
    EXPECT_TRUE(IsCursorWarpPending());
    EXPECT_FALSE(IsCursorShown());

    // Ctrl, or both buttons, make absolute moves without changing the mode.
    WarpCursorDeferred(-1, -1);
    for (WPARAM flags : {MK_CONTROL, MK_LBUTTON | MK_RBUTTON}) {
        Move(100, 50, flags);
        EXPECT_FLOAT_EQ(level.x, 100.0f / 640.0f);
        EXPECT_FLOAT_EQ(level.y, 50.0f / 480.0f);
        EXPECT_FLOAT_EQ(level.dx, 0.0f);
        EXPECT_FLOAT_EQ(level.dy, 0.0f);
        EXPECT_TRUE(input.RelativeMode());
    }
    EXPECT_FALSE(IsCursorWarpPending());
    // The next relative move measures from where the absolute one left the pointer.
    Move(110, 50, MK_LBUTTON);
    EXPECT_FLOAT_EQ(level.dx, 10.0f / 640.0f);

    // The level answering false switches to absolute moves with the cursor shown.
    level.moveAnswer = false;
    Move(320, 240);
    EXPECT_FALSE(input.RelativeMode());
    EXPECT_TRUE(IsCursorShown());
    Move(330, 250);
    EXPECT_FLOAT_EQ(level.x, 330.0f / 640.0f);
    EXPECT_FLOAT_EQ(level.dx, 0.0f);

    // WM_SETCURSOR follows the mode while active and outside menu loops.
    EXPECT_TRUE(input.SetCursor(true, false));
    EXPECT_TRUE(IsCursorShown());
    EXPECT_FALSE(input.SetCursor(false, false));
    EXPECT_FALSE(input.SetCursor(true, true));
    WarpCursorDeferred(-1, -1);
    plat::SetCursor(nullptr);
    DestroyCursor(cursor);
}

TEST_F(InputTranslation, NothingWithoutALevelAndMinimisedSizesIgnored)
{
    RecordingLevel* none = nullptr;
    EXPECT_TRUE(input.Deliver(none, WM_MOUSEMOVE, 0, MakeLParam(10, 10)));
    EXPECT_TRUE(input.Deliver(none, WM_KEYDOWN, 'A', 0));
    EXPECT_TRUE(input.Deliver(none, WM_LBUTTONDOWN, 0, 0));
    EXPECT_FALSE(input.Deliver(none, WM_SIZE, 0, 0));
    EXPECT_FALSE(input.Deliver(&level, WM_SETCURSOR, 0, 0));
    EXPECT_FALSE(input.Deliver(&level, WM_USER, 0, 0));
    EXPECT_TRUE(input.RelativeMode());
    EXPECT_EQ(input.LastKey(), 0u);
    EXPECT_EQ(input.PressedButton(), 0);
    EXPECT_FALSE(IsCursorWarpPending());

    input.Resize(1, 480);
    input.Resize(640, 0);
    EXPECT_FLOAT_EQ(input.ScaleX(), 1.0f / 640.0f);
    EXPECT_FLOAT_EQ(input.ScaleY(), 1.0f / 480.0f);
    EXPECT_EQ(input.CentreX(), 320);
    input.Resize(1024, 768);
    EXPECT_EQ(input.CentreX(), 512);
    EXPECT_EQ(input.CentreY(), 384);
    EXPECT_FLOAT_EQ(input.ScaleX(), 1.0f / 1023.0f);
}

// The deferred warp against the real message layer: one warp for many records, none where the pointer
// already stands.
TEST(CursorWarp, AppliesTheLastRecordOnceAndOnlyWhenThePointerIsElsewhere)
{
    static std::vector<WindowMessage> moves;
    moves.clear();
    auto procedure = [](WindowHandle window, std::uint32_t message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_MOUSEMOVE)
            moves.push_back({window, message, wParam, lParam});
        return DefWindowProc(window, message, wParam, lParam);
    };
    WindowHandle window = CreateMessageWindow("warp", 64, 48, false, procedure);
    ASSERT_NE(window, nullptr);
    auto run = [] {
        WindowMessage message;
        while (PeekMessage(message))
            DispatchMessage(message);
    };
    WarpCursorDeferred(10, 10);
    WarpCursorDeferred(20, 30);
    run();
    EXPECT_TRUE(moves.empty()); // recorded only
    WarpCursorDeferred(-1, -1);
    WarpCursorDeferred(-1, -1);
    run();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(LowWord(moves[0].lParam), 20u);
    EXPECT_EQ(HighWord(moves[0].lParam), 30u);
    EXPECT_FALSE(IsCursorWarpPending());

    WarpCursorDeferred(20, 30); // where it already stands
    WarpCursorDeferred(-1, -1);
    run();
    EXPECT_EQ(moves.size(), 1u);
    EXPECT_FALSE(IsCursorWarpPending());
    DestroyMessageWindow(window);
}

} // namespace
