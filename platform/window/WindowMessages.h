#pragma once
// The message side of the game's windows: a window procedure receives the system's window messages,
// made here from SDL's events, with the semantics the game was written for.
//
// - SendMessage calls the window's procedure at once and answers its answer, so messages sent from
//   inside a procedure nest (a frame that ends a level and starts the next one).
// - PeekMessage takes posted messages first, then input made from SDL's events in their order, then
//   WM_QUIT once PostQuitMessage was called and nothing else is waiting.
// - Keys arrive as virtual keys (VirtualKeys.h) in wParam; typed text as WM_CHAR with the character's
//   code in the current code page (platform/codepage); TranslateMessage adds the WM_CHAR of Backspace,
//   Tab, Enter and Escape. The pointer arrives in pixels of the client area with the button and
//   modifier mask (MK_*) in wParam; the wheel in units of WHEEL_DELTA per notch. Double clicks are
//   never made.
// - A window counts as active (WM_ACTIVATEAPP with 1) once it is shown; afterwards the desktop's focus
//   changes report activation, each change once. Where no desktop reports focus (the offscreen
//   driver, a display without a window manager) the window simply stays active.
// - The cursor position is the last one the pointer's messages reported, or the one SetCursorPos put;
//   SetCursorPos produces the WM_MOUSEMOVE that a real warp produces, on every driver.
//
// Main thread only.

#include <cstdint>

#include "platform/messagebox/MessageBox.h"

namespace plat {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// Message numbers, as the system numbers them.
constexpr std::uint32_t WM_CREATE = 0x0001;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_SIZE = 0x0005; // wParam SIZE_*, lParam width | height << 16
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUIT = 0x0012;        // wParam the exit code
constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C; // wParam 1 activated, 0 deactivated
constexpr std::uint32_t WM_SETCURSOR = 0x0020;
constexpr std::uint32_t WM_DISPLAYCHANGE = 0x007E;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;
constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
constexpr std::uint32_t WM_SYSCHAR = 0x0106;
constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A; // wParam: signed delta << 16 | MK_* mask
constexpr std::uint32_t WM_ENTERMENULOOP = 0x0211;
constexpr std::uint32_t WM_EXITMENULOOP = 0x0212;
constexpr std::uint32_t WM_USER = 0x0400;

// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;

// The pointer messages' mask of held buttons and modifiers.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// Wheel units of one notch.
constexpr int WHEEL_DELTA = 120;

// Key message lParam bits (besides the repeat count 1 in bits 0-15 and the scancode in 16-23).
constexpr LPARAM kKeyAltHeld = LPARAM{1} << 29;
constexpr LPARAM kKeyWasDown = LPARAM{1} << 30;
constexpr LPARAM kKeyReleased = LPARAM{1} << 31;

constexpr LPARAM MakeLParam(int low, int high)
{
    return static_cast<LPARAM>((static_cast<std::uint32_t>(low) & 0xFFFFu) |
                               (static_cast<std::uint32_t>(high) & 0xFFFFu) << 16);
}
constexpr unsigned LowWord(std::uintptr_t value) { return static_cast<unsigned>(value & 0xFFFFu); }
constexpr unsigned HighWord(std::uintptr_t value) { return static_cast<unsigned>((value >> 16) & 0xFFFFu); }
// The high word as a signed 16-bit number (the wheel's delta).
constexpr int SignedHighWord(std::uintptr_t value) { return static_cast<std::int16_t>(HighWord(value)); }

struct WindowMessage {
    WindowHandle window = nullptr; // null for WM_QUIT
    std::uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

using WindowProcedure = LRESULT (*)(WindowHandle window, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// Makes a game window (CreateGameWindow) with a procedure, then sends it WM_CREATE and, unless that
// answered -1, WM_SIZE with the client size. Null when the window cannot be made or WM_CREATE refused
// (the window is then gone again, without WM_DESTROY). The window is not shown.
WindowHandle CreateMessageWindow(const char* title, int width, int height, bool fullscreen, WindowProcedure procedure);
// Sends WM_DESTROY, then destroys the window; messages still queued for it are dropped. False for a
// window that is not a living message window or is being destroyed already.
bool DestroyMessageWindow(WindowHandle window);
bool IsMessageWindow(WindowHandle window);
// Shows the window; the first showing activates it (WM_ACTIVATEAPP 1, sent at once).
void ShowMessageWindow(WindowHandle window);
// Whether the window is active: shown, and not since deactivated by the desktop.
bool IsWindowActive(WindowHandle window);

LRESULT SendMessage(WindowHandle window, std::uint32_t message, WPARAM wParam, LPARAM lParam);
// False for a window that is not a living message window.
bool PostMessage(WindowHandle window, std::uint32_t message, WPARAM wParam, LPARAM lParam);
// Marks the end: WM_QUIT with the code comes when no other message waits.
void PostQuitMessage(int exitCode);
// Takes the next message; false when none is waiting.
bool PeekMessage(WindowMessage& message);
// Posts the WM_CHAR that a key message makes without typed text (Backspace 8, Tab 9, Enter 13,
// Escape 27); answers whether it did.
bool TranslateMessage(const WindowMessage& message);
// Hands the message to its window's procedure; 0 for a window that is gone.
LRESULT DispatchMessage(const WindowMessage& message);
// Blocks until a message is waiting, or at most kStopPollMilliseconds (the loops read the stop flag).
inline constexpr int kStopPollMilliseconds = 100;
void WaitMessage();
// What a procedure answers for a message it does not handle: WM_CLOSE destroys the window; 0.
LRESULT DefWindowProc(WindowHandle window, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// Whether a key is held, by virtual key, as the key messages so far reported.
bool IsKeyDown(std::uint8_t virtualKey);

// The pointer's position in client pixels; false while none is known.
bool GetCursorPos(int& x, int& y);
// Moves the pointer (within the first living message window, which also receives the events that name no window); a WM_MOUSEMOVE at the new position
// follows.
bool SetCursorPos(int x, int y);

// Mouse cursors. The game cursor is an arrow; SetCursor with null hides the pointer.
struct CursorImage;
using CursorHandle = CursorImage*;
CursorHandle LoadGameCursor();
void DestroyCursor(CursorHandle cursor);
void SetCursor(CursorHandle cursor);
bool IsCursorShown();

} // namespace plat
