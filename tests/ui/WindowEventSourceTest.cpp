// The program's event source of the dialog layer: the game window's messages, made from synthetic SDL
// events on the offscreen driver, reach the dialogs as input events; other messages still reach the
// window's procedure; a close or quit ends the modal loops and the quit stays for the program.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WindowEventSource.h"
#include "platform/window/Window.h"
#include "platform/window/WindowMessages.h"

namespace {

using plat::ui::InputEvent;
using Kind = plat::ui::InputEvent::Kind;

// Every message the window procedure receives, in arrival order; SetUp clears it after the
// creation messages are drained, so each test starts from an empty list and an empty list at the
// end means nothing went to the procedure.
std::vector<std::uint32_t> g_received;

// Records the message and then hands it to DefWindowProc, so default handling still runs for
// everything the tests post or trigger.
plat::LRESULT Procedure(plat::WindowHandle window, std::uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    g_received.push_back(message);
    return plat::DefWindowProc(window, message, wParam, lParam);
}

// SDL_PushEvent answers 1 when the event was queued; a failed ASSERT here fails the test but
// returns only from this helper, so the caller carries on.
void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

// Builds a mouse button event at window pixel (x, y), marked as a single click, with the left
// button unless told otherwise.
SDL_Event Button(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Only the scancode is filled in (the key symbol stays zero), so the key codes the tests expect
// come from the scancode alone.
SDL_Event Key(SDL_Scancode scancode, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    return e;
}

class WindowEventSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drain throws away the messages that window creation queued before g_received is cleared,
        // so they count neither as input nor as procedure calls.
        window_ = plat::CreateMessageWindow("menus", 320, 240, false, Procedure);
        ASSERT_NE(window_, nullptr) << plat::LastVideoError();
        Drain();
        g_received.clear();
    }
    void TearDown() override
    {
        // The window goes first; then any SDL events a test pushed but never polled, and any
        // platform messages still queued, including whatever the destruction queued, are dropped
        // so nothing leaks into the next test.
        plat::DestroyMessageWindow(window_);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Drain();
    }
    static void Drain()
    {
        plat::WindowMessage m;
        // PeekMessage removes one message per call and answers false once the queue is empty.
        while (plat::PeekMessage(m)) {
        }
    }
    std::vector<InputEvent> PollAll()
    {
        std::vector<InputEvent> events;
        InputEvent e;
        // Collects every event in the order Poll hands them out, stopping at the first false.
        while (source_.Poll(e))
            events.push_back(e);
        return events;
    }

    plat::WindowHandle window_ = nullptr;
    plat::ui::WindowEventSource source_;
};

TEST_F(WindowEventSourceTest, PointerKeysAndTextBecomeInputEvents)
{
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 30;
    motion.motion.y = 40;
    Push(motion);
    Push(Button(true, 31, 41));
    Push(Button(false, 32, 42, SDL_BUTTON_RIGHT));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    Push(wheel);
    Push(Key(SDL_SCANCODE_ESCAPE, true));
    Push(Key(SDL_SCANCODE_ESCAPE, false));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "b", sizeof text.text.text);
    Push(text);

    // Seven SDL events were pushed and seven input events come back in the same order: the source
    // neither merges the key down and up nor drops the text event.
    const std::vector<InputEvent> events = PollAll();
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].kind, Kind::MouseMove);
    EXPECT_EQ(events[0].x, 30);
    EXPECT_EQ(events[0].y, 40);
    EXPECT_EQ(events[1].kind, Kind::ButtonDown);
    EXPECT_EQ(events[1].button, plat::ui::MouseButton::Left);
    EXPECT_EQ(events[1].x, 31);
    EXPECT_EQ(events[2].kind, Kind::ButtonUp);
    EXPECT_EQ(events[2].button, plat::ui::MouseButton::Right);
    EXPECT_EQ(events[2].y, 42);
    EXPECT_EQ(events[3].kind, Kind::Wheel);
    // One wheel notch down (y = -1) arrives as -120: the notch count is scaled by 120 and keeps
    // its sign.
    EXPECT_EQ(events[3].wheel, -120);
    EXPECT_EQ(events[4].kind, Kind::KeyDown);
    EXPECT_EQ(events[4].code, plat::ui::VK_ESCAPE);
    EXPECT_EQ(events[5].kind, Kind::KeyUp);
    EXPECT_EQ(events[6].kind, Kind::Char);
    EXPECT_EQ(events[6].code, static_cast<std::uint32_t>('b'));
    EXPECT_TRUE(g_received.empty()) << "input is the dialogs', not the window procedure's";
}

TEST_F(WindowEventSourceTest, OtherMessagesReachTheWindowAndCloseAndQuitEndTheMenus)
{
    // A user message posted to the window; it must go to the procedure, not become an input event.
    plat::PostMessage(window_, plat::WM_USER + 7, 0, 0);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // The close event names this window through its SDL window id, taken from the native handle.
    close.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(plat::NativeWindow(window_)));
    Push(close);
    const std::vector<InputEvent> events = PollAll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::Close);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0], plat::WM_USER + 7);
    EXPECT_TRUE(plat::IsMessageWindow(window_)) << "the close request does not destroy the window";

    // A quit ends the menus and is still there for the program's loop afterwards.
    plat::PostQuitMessage(3);
    InputEvent e;
    ASSERT_TRUE(source_.Poll(e));
    EXPECT_EQ(e.kind, Kind::Close);
    plat::WindowMessage m;
    ASSERT_TRUE(plat::PeekMessage(m));
    EXPECT_EQ(m.message, plat::WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(WindowEventSourceTest, WaitReturnsWithAnEventLeftForPollAndTheClockGoesOn)
{
    const std::uint64_t before = source_.Now();
    Push(Key(SDL_SCANCODE_RETURN, true));
    // Returns because an event is queued, but does not consume it: the following Poll still gets
    // the key.
    source_.Wait(plat::ui::EventSource::kForever);
    InputEvent e;
    ASSERT_TRUE(source_.Poll(e));
    EXPECT_EQ(e.kind, Kind::KeyDown);
    EXPECT_EQ(e.code, plat::ui::VK_RETURN);
    // A bounded wait on an empty queue returns; the clock is only required not to run backwards.
    source_.Wait(1);
    EXPECT_GE(source_.Now(), before);
}

TEST_F(WindowEventSourceTest, ADialogOnTheWindowTakesARealClick)
{
    // A desktop the size of the window, reading its input from source_.
    plat::ui::Desktop desktop(320, 240, source_);
    static const plat::ui::DialogTemplate tmpl{
        "t", 0, 0, 80, 60, nullptr, 8, {{plat::ui::ItemKind::PushButton, 1, "OK", 0, 0, 20, 10}}};
    plat::ui::Dialog dialog(&tmpl);
    // Press and release at (5, 5), both queued before DoModal starts, so the modal loop reads them
    // through source_ and ends with IDOK.
    Push(Button(true, 5, 5));
    Push(Button(false, 5, 5));
    EXPECT_EQ(dialog.DoModal(), plat::ui::IDOK);
}

} // namespace
