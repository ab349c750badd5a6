#pragma once
// The setup dialog's own window: a small window centred on the desktop with an OpenGL context, which
// the dialog layer's desktop is presented on, which feeds that desktop with its input, and whose
// context serves as the dialog's OpenGL probe. One at a time. Main thread only.

#include <cstdint>
#include <deque>
#include <memory>

#include "app/setup/SetupDialog.h"
#include "platform/ui/EventSource.h"
#include "platform/window/Window.h"
#include "platform/window/WindowMessages.h"

// Turns the window's messages into the dialog layer's input events.
class SetupWindowEvents final : public plat::ui::EventSource {
public:
    explicit SetupWindowEvents(plat::WindowHandle window) : window_(window) {}
    bool Poll(plat::ui::InputEvent& event) override;
    void Wait(std::uint64_t milliseconds) override;
    std::uint64_t Now() override;

    // What the window procedure hands on.
    void Queue(const plat::ui::InputEvent& event) { waiting_.push_back(event); }

private:
    plat::WindowHandle window_;
    std::deque<plat::ui::InputEvent> waiting_;
};

class SetupWindow final : public SetupGlProbe {
public:
    // Makes the window and its context; a failure is kept for the probe to report.
    SetupWindow(const char* title, int width, int height);
    ~SetupWindow() override;
    SetupWindow(const SetupWindow&) = delete;
    SetupWindow& operator=(const SetupWindow&) = delete;

    SetupProbeResult Probe() override;
    plat::GlContext* Context() const { return context_.get(); }
    SetupWindowEvents& Events() { return *events_; }
    plat::WindowHandle Handle() const { return window_; }
    void Show();

private:
    static plat::LRESULT Procedure(plat::WindowHandle window, std::uint32_t message, plat::WPARAM wParam,
                                   plat::LPARAM lParam);
    plat::WindowHandle window_ = nullptr;
    std::unique_ptr<plat::GlContext> context_;
    std::unique_ptr<SetupWindowEvents> events_;
    SetupProbeResult::Failure failure_ = SetupProbeResult::Failure::None;
};
