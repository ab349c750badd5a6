// The message side of the game window, driven by synthetic SDL events on the offscreen driver: keys as
// virtual keys, text as code-page characters, the pointer in pixels with its mask, the wheel in units
// of 120, the order and nesting of sent, posted and quit messages, activation, closing and the warp.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <functional>
#include <vector>

#include "platform/codepage/CodePage.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/Window.h"
#include "platform/window/WindowMessages.h"

namespace {

using namespace plat;

// Every message that reaches RecordingProcedure, in arrival order, including nested sends and the
// ones the handler answers; tests clear it just before the part they check.
std::vector<WindowMessage> g_log;
// When set, decides the answer of a message before the default handling.
std::function<bool(WindowHandle, std::uint32_t, WPARAM, LPARAM, LRESULT&)> g_handler;

// Logs each message before anything answers it, so a message sent from inside a handler is logged
// after the one that sent it, as SentMessagesNestAndAnswer expects; a handler returning false lets
// the message fall through to DefWindowProc.
LRESULT RecordingProcedure(WindowHandle window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    g_log.push_back({window, message, wParam, lParam});
    LRESULT answer = 0;
    // The handler writes its answer into `answer` and returns true to claim the message, e.g. -1
    // for WM_CREATE to refuse the creation.
    if (g_handler && g_handler(window, message, wParam, lParam, answer))
        return answer;
    return DefWindowProc(window, message, wParam, lParam);
}

// Dispatches every waiting message as the game's loop does; answers the quit code when WM_QUIT came.
int RunQueue()
{
    WindowMessage message;
    while (PeekMessage(message)) {
        if (message.message == WM_QUIT)
            return static_cast<int>(message.wParam);
        // Translation runs before dispatch, as in the game's loop; the typed-text test expects a
        // backspace's WM_CHAR of 8 right after its WM_KEYDOWN.
        TranslateMessage(message);
        DispatchMessage(message);
    }
    return -1;
}

// Zero-initialises the event, so fields it does not set, such as the window id, are 0. A failed
// ASSERT here returns only from this helper, not from the calling test.
void PushKey(SDL_Scancode scancode, bool down, Uint16 mod = KMOD_NONE, bool repeat = false)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // The repeat flag is what RepeatsModifiersAndNumLockChanges expects to come back as
    // kKeyWasDown on a second WM_KEYDOWN.
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Sets only the position; the pushed event carries no button state, yet the tests expect
// WM_MOUSEMOVE masks such as MK_LBUTTON | MK_RBUTTON, which come from earlier button and key
// events.
void PushMotion(int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// A clicks value of 2 marks the second press of a double click; the pointer test expects it as a
// plain WM_LBUTTONDOWN.
void PushButton(Uint8 button, bool down, int x, int y, Uint8 clicks = 1)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// Worked values from WheelInUnitsOf120: y 1 gives 120, y -1 gives -120, y 1 flipped gives -120,
// preciseY 0.5 with y 0 gives 60, and x alone gives no message.
void PushWheel(int y, float preciseY = 0.0f, Uint32 direction = SDL_MOUSEWHEEL_NORMAL, int x = 0)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = y;
    event.wheel.x = x;
    event.wheel.preciseY = preciseY;
    event.wheel.direction = direction;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void PushWindowEvent(Uint8 kind, int data1 = 0, int data2 = 0)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    // For SDL_WINDOWEVENT_SIZE_CHANGED these two carry the new width and height, e.g. 800 and 600.
    event.window.data1 = data1;
    event.window.data2 = data2;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void PushText(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // SDL_strlcpy cuts the text to the event's fixed buffer and always terminates it, so only
    // short strings arrive whole.
    SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

class WindowMessages : public testing::Test {
protected:
    void SetUp() override
    {
        // Both globals outlive a test, so each test starts with an empty log and no handler.
        g_log.clear();
        g_handler = nullptr;
        window_ = CreateMessageWindow("messages", 64, 48, false, RecordingProcedure);
        ASSERT_NE(window_, nullptr) << LastVideoError();
        // Drops whatever SDL queued while creating the window, then drains the message queue and
        // clears the log, so creation's WM_CREATE and WM_SIZE are not seen by the test.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        RunQueue();
        g_log.clear();
    }
    void TearDown() override
    {
        // The handler goes first so a test's handler, e.g. one that posts a quit on WM_DESTROY,
        // does not answer the destruction below.
        g_handler = nullptr;
        // A test may already have destroyed the window; a second destruction then just returns
        // false, as CreationSendsCreateThenTheClientSize shows.
        DestroyMessageWindow(window_);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        RunQueue();
    }

    // The messages of the log with these numbers, in order.
    static std::vector<WindowMessage> Only(std::initializer_list<std::uint32_t> numbers)
    {
        std::vector<WindowMessage> picked;
        // The log is the outer loop, so the result keeps arrival order whatever order the numbers
        // are given in.
        for (const WindowMessage& m : g_log)
            for (std::uint32_t n : numbers)
                if (m.message == n)
                    picked.push_back(m);
        return picked;
    }

    WindowHandle window_ = nullptr;
};

TEST_F(WindowMessages, CreationSendsCreateThenTheClientSize)
{
    WindowHandle window = CreateMessageWindow("second", 320, 200, false, RecordingProcedure);
    ASSERT_NE(window, nullptr);
    // Exactly two entries because creation sends its messages at once, before any loop runs.
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[0].message, WM_CREATE);
    EXPECT_EQ(g_log[1].message, WM_SIZE);
    // The client size is packed into lParam, width in the low word and height in the high word:
    // 320 and 200 here.
    EXPECT_EQ(LowWord(g_log[1].lParam), 320u);
    EXPECT_EQ(HighWord(g_log[1].lParam), 200u);
    EXPECT_FALSE(IsWindowActive(window));
    EXPECT_TRUE(DestroyMessageWindow(window));
    EXPECT_EQ(g_log.back().message, WM_DESTROY);
    EXPECT_FALSE(IsMessageWindow(window));
    // After the first destruction the handle is no longer a window, so destroying it again fails.
    EXPECT_FALSE(DestroyMessageWindow(window));

    // A refused creation leaves no window and sends no WM_DESTROY.
    g_log.clear();
    g_handler = [](WindowHandle, std::uint32_t message, WPARAM, LPARAM, LRESULT& answer) {
        answer = -1;
        return message == WM_CREATE;
    };
    EXPECT_EQ(CreateMessageWindow("refused", 32, 32, false, RecordingProcedure), nullptr);
    // Only WM_CREATE is logged: a refused window gets neither WM_SIZE nor WM_DESTROY.
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0].message, WM_CREATE);
}

TEST_F(WindowMessages, KeysArriveAsVirtualKeysAtTheirUsPositions)
{
    // `key` is the expected virtual key and `down` the expected press message; the release is
    // checked as `down + 1`, the Windows numbering where WM_KEYUP follows WM_KEYDOWN and
    // WM_SYSKEYUP follows WM_SYSKEYDOWN.
    struct Case {
        SDL_Scancode scancode;
        Uint16 mod;
        unsigned key;
        std::uint32_t down;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, KMOD_NONE, 'A', WM_KEYDOWN},
        {SDL_SCANCODE_Z, KMOD_NONE, 'Z', WM_KEYDOWN},
        {SDL_SCANCODE_1, KMOD_NONE, '1', WM_KEYDOWN},
        {SDL_SCANCODE_0, KMOD_NONE, '0', WM_KEYDOWN},
        {SDL_SCANCODE_F1, KMOD_NONE, 0x70, WM_KEYDOWN},
        {SDL_SCANCODE_F10, KMOD_NONE, 0x79, WM_SYSKEYDOWN}, // F10 is a system key
        {SDL_SCANCODE_F12, KMOD_NONE, 0x7B, WM_KEYDOWN},
        {SDL_SCANCODE_SEMICOLON, KMOD_NONE, 186, WM_KEYDOWN},
        {SDL_SCANCODE_EQUALS, KMOD_NONE, 187, WM_KEYDOWN},
        {SDL_SCANCODE_COMMA, KMOD_NONE, 188, WM_KEYDOWN},
        {SDL_SCANCODE_MINUS, KMOD_NONE, 189, WM_KEYDOWN},
        {SDL_SCANCODE_PERIOD, KMOD_NONE, 190, WM_KEYDOWN},
        {SDL_SCANCODE_SLASH, KMOD_NONE, 191, WM_KEYDOWN},
        {SDL_SCANCODE_GRAVE, KMOD_NONE, 192, WM_KEYDOWN},
        {SDL_SCANCODE_LEFTBRACKET, KMOD_NONE, 219, WM_KEYDOWN},
        {SDL_SCANCODE_BACKSLASH, KMOD_NONE, 220, WM_KEYDOWN},
        {SDL_SCANCODE_RIGHTBRACKET, KMOD_NONE, 221, WM_KEYDOWN},
        {SDL_SCANCODE_APOSTROPHE, KMOD_NONE, 222, WM_KEYDOWN},
        {SDL_SCANCODE_LSHIFT, KMOD_NONE, 16, WM_KEYDOWN},
        {SDL_SCANCODE_RSHIFT, KMOD_NONE, 16, WM_KEYDOWN},
        {SDL_SCANCODE_LCTRL, KMOD_NONE, 17, WM_KEYDOWN},
        {SDL_SCANCODE_RCTRL, KMOD_NONE, 17, WM_KEYDOWN},
        {SDL_SCANCODE_LALT, KMOD_NONE, 18, WM_SYSKEYDOWN},
        {SDL_SCANCODE_RALT, KMOD_NONE, 18, WM_SYSKEYDOWN},
        {SDL_SCANCODE_MODE, KMOD_NONE, 18, WM_SYSKEYDOWN}, // AltGr as its own key
        {SDL_SCANCODE_KP_7, KMOD_NUM, 0x67, WM_KEYDOWN},
        {SDL_SCANCODE_KP_7, KMOD_NONE, 0x24, WM_KEYDOWN}, // Home
        {SDL_SCANCODE_KP_5, KMOD_NUM, 0x65, WM_KEYDOWN},
        {SDL_SCANCODE_KP_5, KMOD_NONE, 0x0C, WM_KEYDOWN}, // Clear
        {SDL_SCANCODE_KP_0, KMOD_NONE, 0x2D, WM_KEYDOWN}, // Insert
        {SDL_SCANCODE_KP_PERIOD, KMOD_NUM, 0x6E, WM_KEYDOWN},
        {SDL_SCANCODE_KP_PERIOD, KMOD_NONE, 0x2E, WM_KEYDOWN}, // Delete
        {SDL_SCANCODE_KP_MINUS, KMOD_NONE, 0x6D, WM_KEYDOWN},
        {SDL_SCANCODE_KP_PLUS, KMOD_NUM, 0x6B, WM_KEYDOWN},
        {SDL_SCANCODE_KP_ENTER, KMOD_NONE, 0x0D, WM_KEYDOWN},
        {SDL_SCANCODE_PAUSE, KMOD_NONE, 0x13, WM_KEYDOWN},
        {SDL_SCANCODE_PAGEUP, KMOD_NONE, 0x21, WM_KEYDOWN},
        {SDL_SCANCODE_ESCAPE, KMOD_NONE, 0x1B, WM_KEYDOWN},
        {SDL_SCANCODE_SPACE, KMOD_NONE, 0x20, WM_KEYDOWN},
    };
    for (const Case& c : cases) {
        g_log.clear();
        PushKey(c.scancode, true, c.mod);
        PushKey(c.scancode, false, c.mod);
        RunQueue();
        // The filter leaves out any other message the pair produces, so only the press and the
        // release are counted.
        auto keys = Only({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP});
        ASSERT_EQ(keys.size(), 2u) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(keys[0].message, c.down) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(keys[0].wParam, c.key) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(keys[1].message, c.down + 1) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(keys[1].wParam, c.key) << SDL_GetScancodeName(c.scancode);
        // A press has neither flag set and a release has both, the previous-state and transition
        // bits.
        EXPECT_EQ(keys[0].lParam & (kKeyWasDown | kKeyReleased), 0);
        EXPECT_EQ(keys[1].lParam & (kKeyWasDown | kKeyReleased), kKeyWasDown | kKeyReleased);
        // After the release the key no longer reads as down; the cast is needed because IsKeyDown
        // takes a byte.
        EXPECT_FALSE(IsKeyDown(static_cast<std::uint8_t>(c.key)));
    }
}

TEST_F(WindowMessages, RepeatsModifiersAndNumLockChanges)
{
    // An auto-repeated key comes down again, marked as already down.
    PushKey(SDL_SCANCODE_W, true);
    PushKey(SDL_SCANCODE_W, true, KMOD_NONE, true);
    RunQueue();
    // Two messages and no WM_CHAR: a letter key makes no character by itself, since letters'
    // characters come from SDL text events.
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[1].message, WM_KEYDOWN);
    EXPECT_EQ(g_log[1].lParam & kKeyWasDown, kKeyWasDown);
    EXPECT_TRUE(IsKeyDown('W'));
    // W's release is pushed but not run here, so after the clear below it shows up as keys[0].
    PushKey(SDL_SCANCODE_W, false);

    // Alt makes system keys; Ctrl with Alt (AltGr) does not.
    PushKey(SDL_SCANCODE_LALT, true);
    PushKey(SDL_SCANCODE_F4, true);
    PushKey(SDL_SCANCODE_F4, false);
    PushKey(SDL_SCANCODE_LCTRL, true);
    PushKey(SDL_SCANCODE_Q, true);
    PushKey(SDL_SCANCODE_Q, false);
    PushKey(SDL_SCANCODE_LCTRL, false);
    PushKey(SDL_SCANCODE_LALT, false);
    g_log.clear();
    RunQueue();
    auto keys = Only({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP});
    // Nine key messages: W up, Alt down, F4 down and up, Ctrl down, Q down and up, Ctrl up, Alt
    // up; keys[4] is Ctrl's press.
    ASSERT_EQ(keys.size(), 9u);
    EXPECT_EQ(keys[0].message, WM_KEYUP); // W
    EXPECT_EQ(keys[1].message, WM_SYSKEYDOWN);
    EXPECT_EQ(keys[2].message, WM_SYSKEYDOWN);
    // F4 held with Alt comes as a system key with the Alt bit set in lParam.
    EXPECT_EQ(keys[2].wParam, 0x73u);
    EXPECT_EQ(keys[2].lParam & kKeyAltHeld, kKeyAltHeld);
    EXPECT_EQ(keys[3].message, WM_SYSKEYUP);
    EXPECT_EQ(keys[5].message, WM_KEYDOWN); // Ctrl+Alt+Q
    EXPECT_EQ(keys[5].wParam, static_cast<WPARAM>('Q'));
    EXPECT_EQ(keys[8].message, WM_SYSKEYUP); // Alt's own release
    EXPECT_FALSE(IsKeyDown(VK_MENU));

    // A pad key goes up as the key it went down as, though NumLock changed in between.
    g_log.clear();
    PushKey(SDL_SCANCODE_KP_8, true, KMOD_NUM);
    // The press came with NumLock (0x68) and the release without it, yet both carry 0x68: the
    // release uses the key its press produced.
    PushKey(SDL_SCANCODE_KP_8, false, KMOD_NONE);
    RunQueue();
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[0].wParam, 0x68u);
    EXPECT_EQ(g_log[1].wParam, 0x68u);
}

TEST_F(WindowMessages, TypedTextBecomesCodePageCharacters)
{
    codepage::ScopedMode mode(codepage::Mode::SingleByte1250);
    PushText("a\xC4\x85\xE2\x82\xAC\xE4\xB8\x80Z"); // a, a-ogonek, euro, an ideograph, Z
    RunQueue();
    auto chars = Only({WM_CHAR});
    // Five code points give four characters: the ideograph has no character in code page 1250, so
    // it makes no WM_CHAR.
    ASSERT_EQ(chars.size(), 4u);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('a'));
    EXPECT_EQ(chars[1].wParam, 0xB9u);
    EXPECT_EQ(chars[2].wParam, 0x80u);
    EXPECT_EQ(chars[3].wParam, static_cast<WPARAM>('Z'));

    // Keys that type no text still give their characters, after their key message.
    g_log.clear();
    PushKey(SDL_SCANCODE_BACKSPACE, true);
    PushKey(SDL_SCANCODE_BACKSPACE, false);
    PushKey(SDL_SCANCODE_B, true);
    PushKey(SDL_SCANCODE_B, false);
    RunQueue();
    // Five entries: backspace down, its WM_CHAR of 8, backspace up, then B down and up with no
    // character of its own.
    ASSERT_EQ(g_log.size(), 5u);
    EXPECT_EQ(g_log[0].message, WM_KEYDOWN);
    EXPECT_EQ(g_log[1].message, WM_CHAR);
    EXPECT_EQ(g_log[1].wParam, 8u);
    EXPECT_EQ(g_log[2].message, WM_KEYUP);
}

TEST_F(WindowMessages, PointerInPixelsWithTheButtonMaskAndNoDoubleClicks)
{
    PushMotion(10, 20);
    PushButton(SDL_BUTTON_LEFT, true, 10, 20);
    PushButton(SDL_BUTTON_LEFT, false, 10, 20);
    // The second press of a double click still comes as WM_LBUTTONDOWN, never as a double-click
    // message.
    PushButton(SDL_BUTTON_LEFT, true, 10, 20, 2); // the second press of a double click
    PushMotion(12, 23);
    PushButton(SDL_BUTTON_RIGHT, true, 12, 23);
    // Shift is held only around the next move, so MK_SHIFT shows on that WM_MOUSEMOVE alone.
    PushKey(SDL_SCANCODE_LSHIFT, true);
    PushMotion(13, 23);
    PushKey(SDL_SCANCODE_LSHIFT, false);
    // The X1 press is outside the filter, and the masks expected after it do not include it.
    PushButton(SDL_BUTTON_X1, true, 13, 23);
    PushButton(SDL_BUTTON_RIGHT, false, 13, 23);
    PushButton(SDL_BUTTON_LEFT, false, 13, 23);
    PushButton(SDL_BUTTON_MIDDLE, true, 13, 23);
    PushButton(SDL_BUTTON_MIDDLE, false, 13, 23);
    RunQueue();
    auto pointer =
        Only({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP});
    const struct {
        std::uint32_t message;
        WPARAM mask;
        int x, y;
    } expected[] = {
        {WM_MOUSEMOVE, 0, 10, 20},
        {WM_LBUTTONDOWN, MK_LBUTTON, 10, 20},
        {WM_LBUTTONUP, 0, 10, 20},
        {WM_LBUTTONDOWN, MK_LBUTTON, 10, 20},
        {WM_MOUSEMOVE, MK_LBUTTON, 12, 23},
        {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 12, 23},
        {WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON | MK_SHIFT, 13, 23},
        {WM_RBUTTONUP, MK_LBUTTON, 13, 23},
        {WM_LBUTTONUP, 0, 13, 23},
        {WM_MBUTTONDOWN, MK_MBUTTON, 13, 23},
        {WM_MBUTTONUP, 0, 13, 23},
    };
    ASSERT_EQ(pointer.size(), std::size(expected));
    for (std::size_t i = 0; i < pointer.size(); ++i) {
        EXPECT_EQ(pointer[i].message, expected[i].message) << i;
        EXPECT_EQ(pointer[i].wParam, expected[i].mask) << i;
        EXPECT_EQ(LowWord(pointer[i].lParam), static_cast<unsigned>(expected[i].x)) << i;
        EXPECT_EQ(HighWord(pointer[i].lParam), static_cast<unsigned>(expected[i].y)) << i;
    }
    int x = 0, y = 0;
    // The cursor position is the last one an event gave, 13 and 23.
    ASSERT_TRUE(GetCursorPos(x, y));
    EXPECT_EQ(x, 13);
    EXPECT_EQ(y, 23);
}

TEST_F(WindowMessages, WheelInUnitsOf120)
{
    PushMotion(5, 6);
    PushWheel(1);
    PushWheel(-1);
    PushWheel(1, 0.0f, SDL_MOUSEWHEEL_FLIPPED);
    PushWheel(0, 0.5f);                           // half a notch of a fine wheel
    PushWheel(0, 0.0f, SDL_MOUSEWHEEL_NORMAL, 1); // sideways only: nothing
    RunQueue();
    auto wheel = Only({WM_MOUSEWHEEL});
    ASSERT_EQ(wheel.size(), 4u);
    const int deltas[] = {120, -120, -120, 60};
    for (std::size_t i = 0; i < wheel.size(); ++i) {
        // The delta is signed in the high word of wParam, so it is read with SignedHighWord to get
        // -120.
        EXPECT_EQ(SignedHighWord(wheel[i].wParam), deltas[i]) << i;
        EXPECT_EQ(LowWord(wheel[i].wParam), 0u);
        // Wheel events carry no position here; lParam holds the pointer's last position, 5 and 6
        // from the move pushed first.
        EXPECT_EQ(LowWord(wheel[i].lParam), 5u);
        EXPECT_EQ(HighWord(wheel[i].lParam), 6u);
    }
}

TEST_F(WindowMessages, PostedMessagesComeFirstAndQuitLast)
{
    // The key goes into SDL's queue before either post, yet the posted WM_USER + 5 comes out first
    // and WM_QUIT, posted earliest, comes out last.
    PushKey(SDL_SCANCODE_K, true);
    PostQuitMessage(3);
    EXPECT_TRUE(PostMessage(window_, WM_USER + 5, 7, 8));
    // Posting to no window fails and queues nothing.
    EXPECT_FALSE(PostMessage(nullptr, WM_USER, 0, 0));
    WindowMessage message;
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_EQ(message.message, WM_USER + 5);
    EXPECT_EQ(message.wParam, 7u);
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_EQ(message.window, nullptr);
    EXPECT_FALSE(PeekMessage(message));
    // Releases K so it is not left down for later tests.
    PushKey(SDL_SCANCODE_K, false);
    RunQueue();
}

TEST_F(WindowMessages, SentMessagesNestAndAnswer)
{
    // A frame that ends its level: it sends the end message and then the start message, whose wParam
    // depends on the end message's answer.
    g_handler = [](WindowHandle window, std::uint32_t message, WPARAM, LPARAM, LRESULT& answer) {
        if (message == WM_USER) {
            const LRESULT r = SendMessage(window, WM_USER + 2, 0, 0);
            SendMessage(window, WM_USER + 1, r == 0 ? 1 : 0, 0);
            answer = 0;
            return true;
        }
        if (message == WM_USER + 2) {
            answer = 1;
            return true;
        }
        if (message == WM_USER + 1) {
            answer = -1;
            return true;
        }
        return false;
    };
    // A direct send returns the handler's answer, -1, before the nesting check below.
    EXPECT_EQ(SendMessage(window_, WM_USER + 1, 1, 0), -1);
    g_log.clear();
    // The end message WM_USER + 2 answers 1, so the nested start message WM_USER + 1 gets wParam
    // 0; the outer send still answers 0.
    EXPECT_EQ(SendMessage(window_, WM_USER, 0, 0), 0);
    ASSERT_EQ(g_log.size(), 3u);
    EXPECT_EQ(g_log[0].message, WM_USER);
    EXPECT_EQ(g_log[1].message, WM_USER + 2);
    EXPECT_EQ(g_log[2].message, WM_USER + 1);
    EXPECT_EQ(g_log[2].wParam, 0u);
    // A send to no window answers 0.
    EXPECT_EQ(SendMessage(nullptr, WM_USER, 0, 0), 0);
}

TEST_F(WindowMessages, ActiveOnceShownThenByFocusChanges)
{
    EXPECT_FALSE(IsWindowActive(window_));
    ShowMessageWindow(window_);
    // The first showing sends WM_ACTIVATEAPP with wParam 1 straight away.
    ASSERT_EQ(g_log.size(), 1u); // sent at once, no loop needed
    EXPECT_EQ(g_log[0].message, WM_ACTIVATEAPP);
    EXPECT_EQ(g_log[0].wParam, 1u);
    EXPECT_TRUE(IsWindowActive(window_));
    ShowMessageWindow(window_);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    RunQueue();
    // Showing again and gaining focus while already active add nothing to the log.
    EXPECT_EQ(g_log.size(), 1u);

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    RunQueue();
    auto activation = Only({WM_ACTIVATEAPP});
    // Two losses in a row give one deactivation, so three in all: the showing's 1, one 0, then 1
    // for the regain.
    ASSERT_EQ(activation.size(), 3u);
    EXPECT_EQ(activation[1].wParam, 0u);
    EXPECT_EQ(activation[2].wParam, 1u);
    EXPECT_TRUE(IsWindowActive(window_));
}

TEST_F(WindowMessages, SizeChangesAndMinimising)
{
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    RunQueue();
    auto sizes = Only({WM_SIZE});
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
    EXPECT_EQ(LowWord(sizes[0].lParam), 800u);
    EXPECT_EQ(HighWord(sizes[0].lParam), 600u);
    EXPECT_EQ(sizes[1].wParam, SIZE_MINIMIZED);
    // A minimised window reports SIZE_MINIMIZED with no size in lParam.
    EXPECT_EQ(sizes[1].lParam, 0);
}

TEST_F(WindowMessages, ADisplayEventBecomesADisplayChangeWithTheDesktopSize)
{
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
    SDL_Event event{};
    event.type = SDL_DISPLAYEVENT;
    event.display.event = SDL_DISPLAYEVENT_ORIENTATION;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    RunQueue();
    auto changes = Only({WM_DISPLAYCHANGE});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].window, window_);
    EXPECT_EQ(static_cast<int>(LowWord(changes[0].lParam)), desktop.w);
    EXPECT_EQ(static_cast<int>(HighWord(changes[0].lParam)), desktop.h);
    // The change goes to the window with the desktop's width and height in lParam and its bits per
    // pixel in wParam.
    EXPECT_EQ(changes[0].wParam, SDL_BITSPERPIXEL(desktop.format));
}

TEST_F(WindowMessages, CloseRequestDestroysTheWindowAndQuits)
{
    // WM_CLOSE is left to the default handling, which the test expects to destroy the window;
    // WM_DESTROY then posts the quit that ends RunQueue.
    g_handler = [](WindowHandle, std::uint32_t message, WPARAM, LPARAM, LRESULT& answer) {
        if (message != WM_DESTROY)
            return false;
        PostQuitMessage(0);
        answer = 0;
        return true;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    PushKey(SDL_SCANCODE_J, true); // after the close: no window is left to get it
    // RunQueue returns the quit code 0, and J's press, queued after the close, reaches no window
    // so no WM_KEYDOWN is logged.
    EXPECT_EQ(RunQueue(), 0);
    auto seen = Only({WM_CLOSE, WM_DESTROY, WM_KEYDOWN});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, WM_CLOSE);
    EXPECT_EQ(seen[1].message, WM_DESTROY);
    EXPECT_FALSE(IsMessageWindow(window_));
    PushKey(SDL_SCANCODE_J, false);
    RunQueue();
}

TEST_F(WindowMessages, CursorWarpMovesThePointerWithAMouseMove)
{
    // Before the window has its SDL window, the move is made here.
    ASSERT_TRUE(SetCursorPos(30, 40));
    int x = 0, y = 0;
    ASSERT_TRUE(GetCursorPos(x, y));
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    RunQueue();
    auto moves = Only({WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(LowWord(moves[0].lParam), 30u);

    // With one, SDL's own warp brings it.
    auto context = SdlVideoSystem().CreateContext(window_, PixelFormat{});
    ASSERT_NE(context, nullptr) << LastVideoError();
    // Drops what creating the context queued and clears the log, so the single move counted below
    // comes from the warp.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    g_log.clear();
    ASSERT_TRUE(SetCursorPos(31, 41));
    RunQueue();
    moves = Only({WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(LowWord(moves[0].lParam), 31u);
    EXPECT_EQ(HighWord(moves[0].lParam), 41u);
    // The context is released inside the test, before TearDown destroys the window it was made
    // for.
    context.reset();
}

TEST_F(WindowMessages, WaitMessageReturnsForAWaitingEventOrMessage)
{
    PushKey(SDL_SCANCODE_L, true);
    WaitMessage(); // would block without the event
    WindowMessage message;
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    // A posted message wakes WaitMessage as an SDL event does.
    PostMessage(window_, WM_USER, 0, 0);
    WaitMessage();
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_EQ(message.message, WM_USER);
    PushKey(SDL_SCANCODE_L, false);
    RunQueue();
}

TEST(WindowCursor, HiddenWithoutACursorShownWithTheGameCursor)
{
    CursorHandle cursor = LoadGameCursor();
    ASSERT_NE(cursor, nullptr);
    // With no cursor set the cursor is hidden; setting the game cursor shows it again.
    SetCursor(nullptr);
    EXPECT_FALSE(IsCursorShown());
    SetCursor(cursor);
    EXPECT_TRUE(IsCursorShown());
    DestroyCursor(cursor);
}

TEST(VirtualKeys, UnknownScancodesHaveNoKey)
{
    EXPECT_EQ(VirtualKeyFromScancode(SDL_SCANCODE_UNKNOWN, false), 0);
    // Out-of-range scancodes, -1 below and SDL_NUM_SCANCODES one past the end, map to 0 just as
    // unknown or unmapped ones do.
    EXPECT_EQ(VirtualKeyFromScancode(-1, false), 0);
    EXPECT_EQ(VirtualKeyFromScancode(SDL_NUM_SCANCODES, true), 0);
    EXPECT_EQ(VirtualKeyFromScancode(SDL_SCANCODE_AUDIOPLAY, true), 0);
}

} // namespace
