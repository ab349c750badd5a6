/*
 * Turns the game window's message queue into dialog-layer input events. Poll drains messages one
 * at a time: WM_QUIT and WM_CLOSE end as Close, printable WM_CHAR becomes Char, and ToInput maps
 * pointer and key messages, which are then rescaled from window pixels to desktop pixels. Every
 * other message is dispatched to its window and the loop goes on, so one Poll can pass many
 * messages through before it answers. Wait and Now sit on SDL's event wait and tick clock.
 */
#include "platform/ui/WindowEventSource.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/ui/Messages.h"
#include "platform/window/WindowMessages.h"

namespace plat::ui {
namespace {

InputEvent Pointer(InputEvent::Kind kind, LPARAM lParam, MouseButton button = MouseButton::Left)
{
    InputEvent e;
    e.kind = kind;
    // Pointer positions come straight from the message's lParam as window pixels.
    e.x = XFromLParam(lParam);
    e.y = YFromLParam(lParam);
    e.button = button;
    return e;
}

// The input event of a window message; false for a message that is not input.
bool ToInput(const plat::WindowMessage& m, InputEvent& e)
{
    using K = InputEvent::Kind;
    switch (m.message) {
    case plat::WM_MOUSEMOVE: e = Pointer(K::MouseMove, m.lParam); return true;
    case plat::WM_LBUTTONDOWN: e = Pointer(K::ButtonDown, m.lParam, MouseButton::Left); return true;
    case plat::WM_LBUTTONUP: e = Pointer(K::ButtonUp, m.lParam, MouseButton::Left); return true;
    case plat::WM_RBUTTONDOWN: e = Pointer(K::ButtonDown, m.lParam, MouseButton::Right); return true;
    case plat::WM_RBUTTONUP: e = Pointer(K::ButtonUp, m.lParam, MouseButton::Right); return true;
    case plat::WM_MBUTTONDOWN: e = Pointer(K::ButtonDown, m.lParam, MouseButton::Middle); return true;
    case plat::WM_MBUTTONUP: e = Pointer(K::ButtonUp, m.lParam, MouseButton::Middle); return true;
    case plat::WM_MOUSEWHEEL: {
        e = Pointer(K::Wheel, m.lParam);
        int x = 0, y = 0;
        // A wheel event takes the cursor position when one can be read, and keeps the lParam
        // position otherwise.
        if (plat::GetCursorPos(x, y)) {
            e.x = x;
            e.y = y;
        }
        // The wheel amount is the signed high word of wParam, so scrolling one way gives negative
        // values.
        e.wheel = plat::SignedHighWord(m.wParam);
        return true;
    }
    case plat::WM_KEYDOWN:
    // The system-key variants map to the same KeyDown and KeyUp events, so Alt-combined keys reach
    // the layer like plain ones.
    case plat::WM_SYSKEYDOWN:
        e = InputEvent{};
        e.kind = K::KeyDown;
        e.code = static_cast<std::uint32_t>(m.wParam);
        return true;
    case plat::WM_KEYUP:
    case plat::WM_SYSKEYUP:
        e = InputEvent{};
        e.kind = K::KeyUp;
        e.code = static_cast<std::uint32_t>(m.wParam);
        return true;
    case plat::WM_CLOSE:
        e = InputEvent{};
        e.kind = K::Close;
        return true;
    default: return false;
    }
}

} // namespace

bool WindowEventSource::Poll(InputEvent& event)
{
    plat::WindowMessage m;
    while (plat::PeekMessage(m)) {
        if (m.message == plat::WM_QUIT) {
            // WM_QUIT is taken off the queue to be seen, so it is posted again with the same exit
            // code.
            plat::PostQuitMessage(static_cast<int>(m.wParam));
            event = InputEvent{};
            event.kind = InputEvent::Kind::Close;
            return true;
        }
        if (m.message == plat::WM_CHAR) {
            // Typed text only: the layer makes Backspace's character itself.
            if (m.wParam < 32 || m.wParam == 127)
                continue;
            event = InputEvent{};
            event.kind = InputEvent::Kind::Char;
            event.code = static_cast<std::uint32_t>(m.wParam);
            return true;
        }
        // Only converted input is scaled; Close from WM_CLOSE passes through Scale untouched
        // because it is not a pointer kind.
        if (ToInput(m, event)) {
            Scale(event);
            return true;
        }
        // Messages that are not input go to their window's procedure here, and the loop keeps
        // looking for input.
        plat::DispatchMessage(m);
    }
    return false;
}

void WindowEventSource::Wait(std::uint64_t milliseconds)
{
    // The event stays queued; the next Poll takes it through the window messages.
    const int timeout =
        milliseconds == kForever ? -1 : static_cast<int>(std::min<std::uint64_t>(milliseconds, 0x7FFFFFFF));
    // Never longer than the stop flag's poll: the dialog's loop reads it through the next Poll.
    SDL_WaitEventTimeout(nullptr,
                         timeout < 0 ? plat::kStopPollMilliseconds : std::min(timeout, plat::kStopPollMilliseconds));
}

// Milliseconds since SDL started, as a 64-bit count that does not wrap.
std::uint64_t WindowEventSource::Now() { return SDL_GetTicks64(); }

void WindowEventSource::SetPointerScale(int windowWidth, int windowHeight, int desktopWidth, int desktopHeight)
{
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
    desktopWidth_ = desktopWidth;
    desktopHeight_ = desktopHeight;
}

void WindowEventSource::Scale(InputEvent& event) const
{
    using K = InputEvent::Kind;
    // Any size below 1 leaves positions unscaled, which is the state before SetPointerScale is
    // called.
    if (windowWidth_ < 1 || windowHeight_ < 1 || desktopWidth_ < 1 || desktopHeight_ < 1)
        return;
    if (event.kind != K::MouseMove && event.kind != K::ButtonDown && event.kind != K::ButtonUp &&
        event.kind != K::Wheel)
        return;
    // The product is taken in long long so that large coordinates cannot overflow int before the
    // division. Example: a window 1280 wide over a desktop 640 wide maps x = 1001 to 500.
    event.x = static_cast<int>(static_cast<long long>(event.x) * desktopWidth_ / windowWidth_);
    event.y = static_cast<int>(static_cast<long long>(event.y) * desktopHeight_ / windowHeight_);
}

} // namespace plat::ui
