// The message loop: frames while the queue is empty, waiting instead of spinning after a frame that
// answers nonzero, the quit code, a stop signal closing the window as its close request does; and the
// fatal teardown's exit code.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <signal.h>

#include <chrono>
#include <thread>
#include <vector>

#include "app/MessageLoop.h"
#include "base/errors/ErrorLog.h"
#include "platform/process/StopSignal.h"

namespace {

using namespace plat;

std::vector<std::uint32_t> g_seen;
int g_frames = 0;

void PushKey(SDL_Scancode scancode, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

// Frames answer 1 (inactive) from the third on; a key press, which arrives from another thread while
// the loop waits, ends the run with code 5.
LRESULT LoopProcedure(WindowHandle window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_USER || g_seen.empty() || g_seen.back() != WM_USER)
        g_seen.push_back(message);
    if (message == WM_USER)
        return ++g_frames >= 3 ? 1 : 0;
    if (message == WM_KEYDOWN)
        DestroyMessageWindow(window);
    if (message == WM_DESTROY)
        PostQuitMessage(5);
    return DefWindowProc(window, message, wParam, lParam);
}

TEST(MessageLoop, FramesWhileIdleAndWaitingWhileInactive)
{
    g_seen.clear();
    g_frames = 0;
    WindowHandle window = CreateMessageWindow("loop", 64, 48, false, LoopProcedure);
    ASSERT_NE(window, nullptr);
    PostMessage(window, WM_USER + 7, 0, 0);
    std::thread input([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PushKey(SDL_SCANCODE_Q, true);
    });
    const auto start = std::chrono::steady_clock::now();
    const int code = RunMessageLoop(window);
    const auto waited = std::chrono::steady_clock::now() - start;
    input.join();
    EXPECT_EQ(code, 5);
    // Had the loop not waited after the third frame, it would have sent frames all the while (thousands
    // before the key arrives). A wait ends after at most kStopPollMilliseconds so that the loop reads the
    // stop flag, and each such end asks one more frame: a busy machine that delays the key past a poll
    // sees one more frame per poll.
    const auto polls = std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() / kStopPollMilliseconds;
    EXPECT_GE(g_frames, 3);
    EXPECT_LE(g_frames, 3 + polls);
    const std::vector<std::uint32_t> expected = {WM_CREATE, WM_SIZE, WM_USER + 7, WM_USER, WM_KEYDOWN, WM_DESTROY};
    EXPECT_EQ(g_seen, expected);
    PushKey(SDL_SCANCODE_Q, false);
    WindowMessage message;
    while (PeekMessage(message)) {
    }
}

std::vector<std::uint32_t> g_ending;

LRESULT NoteTheEnd(WindowHandle window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE || message == WM_DESTROY)
        g_ending.push_back(message);
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(window, message, wParam, lParam);
}

// The stop signal reaches the window as its close request (whose default destroys it), so that the main
// window does on a signal what it does on a close before it goes: the running level is left as the player
// leaves it (a quick save still fading in is written).
TEST(MessageLoop, AStopSignalClosesTheWindowAsItsCloseRequestDoes)
{
    g_ending.clear();
    WindowHandle window = CreateMessageWindow("stop", 64, 48, false, NoteTheEnd);
    ASSERT_NE(window, nullptr);
    RequestStopForTest(SIGTERM);
    const int code = RunMessageLoop(window);
    ClearStopForTest();
    EXPECT_EQ(code, 0);
    const std::vector<std::uint32_t> expected = {WM_CLOSE, WM_DESTROY};
    EXPECT_EQ(g_ending, expected);
    EXPECT_FALSE(IsMessageWindow(window));
}

LRESULT QuitOnDestroy(WindowHandle window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        // A second fatal teardown from inside the destruction does nothing.
        EXPECT_FALSE(DestroyMessageWindow(window));
        PostQuitMessage(0);
    }
    return DefWindowProc(window, message, wParam, lParam);
}

TEST(MessageLoop, FatalTeardownEndsWithANonZeroCode)
{
    WindowHandle window = CreateMessageWindow("fatal", 64, 48, false, QuitOnDestroy);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(FatalWindowTeardown(window), 1);
    EXPECT_FALSE(IsMessageWindow(window));
    ErrorLog::SetFatalWindowTeardown(FatalWindowTeardown); // the signature the error facility takes
    ErrorLog::SetFatalWindowTeardown(nullptr);
}

} // namespace
