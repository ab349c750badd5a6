/*
 * Supplies the setup dialog's own native window, its input and its OpenGL probe. The static
 * Procedure turns the window's messages into InputEvents and queues them on the current
 * SetupWindowEvents, reached through g_events. Poll hands those events to the dialog layer one at
 * a time, dispatching messages only when the queue is empty. g_events is set by the SetupWindow
 * constructor and cleared by its destructor; while it is null, Procedure falls back to default
 * handling. The constructor also creates the OpenGL context that Probe later makes current to read
 * the renderer name and the extension list.
 */
#include "app/setup/SetupWindow.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

using plat::ui::InputEvent;
using plat::ui::MouseButton;

// The window whose procedure runs now (one setup window at a time).
SetupWindowEvents* g_events = nullptr;

// The 16-bit casts keep the sign, so positions left of or above the client area come out negative.
InputEvent PointerEvent(InputEvent::Kind kind, plat::LPARAM lParam, MouseButton button = MouseButton::Left)
{
    InputEvent e;
    e.kind = kind;
    e.x = static_cast<std::int16_t>(plat::LowWord(static_cast<std::uintptr_t>(lParam)));
    e.y = static_cast<std::int16_t>(plat::HighWord(static_cast<std::uintptr_t>(lParam)));
    e.button = button;
    return e;
}

} // namespace

bool SetupWindowEvents::Poll(InputEvent& event)
{
    plat::WindowMessage message;
    // Dispatching calls Procedure, which fills waiting_. The loop stops as soon as one event is
    // queued or no message is left.
    while (waiting_.empty() && plat::PeekMessage(message)) {
        if (message.message == plat::WM_QUIT) {
            // Not the dialog's to take: the program's loop ends on it later.
            plat::PostQuitMessage(static_cast<int>(message.wParam));
            // Breaks even with an empty queue, so Poll returns false once the quit has been
            // reposted.
            break;
        }
        plat::DispatchMessage(message);
    }
    if (waiting_.empty())
        return false;
    event = waiting_.front();
    waiting_.pop_front();
    return true;
}

void SetupWindowEvents::Wait(std::uint64_t milliseconds)
{
    // A queued event means there is no need to block.
    if (!waiting_.empty())
        return;
    if (milliseconds == kForever) {
        plat::WaitMessage();
        return;
    }
    // The message layer has no timed wait: nap in short steps, the loop looks again after each.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint64_t>(milliseconds, 10)));
}

std::uint64_t SetupWindowEvents::Now()
{
    // Steady-clock milliseconds from an arbitrary epoch; only differences between calls mean
    // anything.
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

SetupWindow::SetupWindow(const char* title, int width, int height)
{
    window_ = plat::CreateMessageWindow(title, width, height, false, &SetupWindow::Procedure);
    if (window_ == nullptr) {
        failure_ = SetupProbeResult::Failure::PixelFormat;
        return;
    }
    // Events are wired up before the context is created, so messages sent during that step are
    // queued rather than passed to default handling.
    events_ = std::make_unique<SetupWindowEvents>(window_);
    g_events = events_.get();
    // The first context fixes the window's pixel format: drawing to a window with OpenGL, every bit
    // count left to the system.
    context_ = plat::SdlVideoSystem().CreateContext(window_, plat::PixelFormat{});
    if (context_ == nullptr)
        failure_ = plat::NativeWindow(window_) == nullptr ? SetupProbeResult::Failure::PixelFormat
                                                          : SetupProbeResult::Failure::Context;
}

SetupWindow::~SetupWindow()
{
    // The context is released before its window is destroyed.
    context_.reset();
    if (window_ != nullptr)
        plat::DestroyMessageWindow(window_);
    g_events = nullptr;
}

SetupProbeResult SetupWindow::Probe()
{
    SetupProbeResult result;
    result.failure = failure_;
    if (failure_ != SetupProbeResult::Failure::None)
        return result;
    // glGetString needs a current context, so a failed MakeCurrent is reported as a context
    // failure.
    if (!context_->MakeCurrent()) {
        result.failure = SetupProbeResult::Failure::Context;
        return result;
    }
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    result.renderer = renderer != nullptr ? renderer : "";
    // Null strings give an empty name and no compression. The test is a substring search, so a
    // longer extension name that starts with this text also matches.
    result.compression = extensions != nullptr && std::strstr(extensions, "GL_ARB_texture_compression") != nullptr;
    return result;
}

void SetupWindow::Show()
{
    if (window_ != nullptr)
        plat::ShowMessageWindow(window_);
}

plat::LRESULT SetupWindow::Procedure(plat::WindowHandle window, std::uint32_t message, plat::WPARAM wParam,
                                     plat::LPARAM lParam)
{
    if (g_events == nullptr)
        return plat::DefWindowProc(window, message, wParam, lParam);
    InputEvent e;
    switch (message) {
    case plat::WM_MOUSEMOVE: g_events->Queue(PointerEvent(InputEvent::Kind::MouseMove, lParam)); return 0;
    case plat::WM_LBUTTONDOWN:
    case plat::WM_RBUTTONDOWN:
    case plat::WM_MBUTTONDOWN:
    case plat::WM_LBUTTONUP:
    case plat::WM_RBUTTONUP:
    case plat::WM_MBUTTONUP: {
        const bool down =
            message == plat::WM_LBUTTONDOWN || message == plat::WM_RBUTTONDOWN || message == plat::WM_MBUTTONDOWN;
        // The comparison assumes the left pair's message ids lie below the right pair's, and the
        // right pair's below the middle pair's, each down before its up.
        const MouseButton button = message <= plat::WM_LBUTTONUP   ? MouseButton::Left
                                   : message <= plat::WM_RBUTTONUP ? MouseButton::Right
                                                                   : MouseButton::Middle;
        g_events->Queue(PointerEvent(down ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp, lParam, button));
        return 0;
    }
    case plat::WM_MOUSEWHEEL:
        e = PointerEvent(InputEvent::Kind::Wheel, lParam);
        // The wheel delta is the signed high word of wParam.
        e.wheel = plat::SignedHighWord(wParam);
        g_events->Queue(e);
        return 0;
    case plat::WM_KEYDOWN:
    case plat::WM_KEYUP:
    case plat::WM_SYSKEYDOWN:
    case plat::WM_SYSKEYUP:
        e.kind = message == plat::WM_KEYDOWN || message == plat::WM_SYSKEYDOWN ? InputEvent::Kind::KeyDown
                                                                               : InputEvent::Kind::KeyUp;
        e.code = static_cast<std::uint32_t>(wParam);
        g_events->Queue(e);
        return 0;
    case plat::WM_CHAR:
        // Printable characters only: the dialog layer makes Backspace's itself.
        if (wParam >= 32 && wParam != 127) {
            e.kind = InputEvent::Kind::Char;
            e.code = static_cast<std::uint32_t>(wParam);
            g_events->Queue(e);
        }
        return 0;
    case plat::WM_CLOSE:
        // Closing becomes an ordinary Close event for the dialog to handle; the window is not
        // destroyed here.
        e.kind = InputEvent::Kind::Close;
        g_events->Queue(e);
        return 0; // the dialog ends; the window goes with it
    default: return plat::DefWindowProc(window, message, wParam, lParam);
    }
}
