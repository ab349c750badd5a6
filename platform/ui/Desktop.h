#pragma once
// The desktop of the dialog layer: the screen surface that every window paints into, the top-level
// windows in Z order, and the state the desktop system keeps for a program: mouse capture, keyboard
// focus, the cursor position (the last pointer position, clamped to the cursor clip), the cursor
// shape, timers, posted messages, the stack of modal loops and a pending close request.
//
// The loop (PumpMessage) takes, in this order: a posted message, an input event of the event source,
// a paint pass when something is invalid (windows painted in Z order, then the presenter), due timers
// (every window's, whatever modal loop runs), and otherwise sleeps until the next event or timer.
// Input goes to the windows of the topmost modal dialog only (or, with none, to every top-level
// window). A close request ends every modal loop with kEndCodeCloseRequest and stays pending until
// the shell takes it.
//
// One desktop is current at a time (the last made, until it goes): windows made without a parent and
// dialogs find it there. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/ui/EventSource.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/Surface.h"

namespace plat::ui {

class Window;
class Dialog;

// The end code of a modal loop ended by a close request from the desktop.
constexpr int kEndCodeCloseRequest = -2;
// A second press of the same button on the same window (one whose class asks for them) within this
// time and inside a square of this side centred on the first press is a double click.
constexpr std::uint64_t kDoubleClickMilliseconds = 500;
constexpr int kDoubleClickPixels = 4;

class Desktop {
public:
    // A screen of width x height pixels; `presenter` may be null (nothing is shown).
    Desktop(int width, int height, EventSource& events, Presenter* presenter = nullptr);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The desktop that windows without a parent join (null when none).
    static Desktop* Current();

    int GetScreenWidth() const { return screen_.Width(); }
    int GetScreenHeight() const { return screen_.Height(); }
    Surface& Screen() { return screen_; }
    EventSource& Events() { return events_; }
    void SetPresenter(Presenter* presenter) { presenter_ = presenter; }
    std::uint64_t Now() { return events_.Now(); }

    const std::vector<Window*>& TopLevelWindows() const { return topLevel_; }
    // The deepest visible window under a screen point, among the windows that may take input now.
    Window* WindowFromPoint(Point p) const;

    Window* GetCapture() const { return capture_; }
    Window* SetCapture(Window* window);
    void ReleaseCapture();
    Window* GetFocus() const { return focus_; }
    Window* SetFocus(Window* window);
    Point GetCursorPos() const { return cursor_; }
    // Moves the pointer as the program sees it (clamped to the clip); no message is sent.
    void SetCursorPos(Point p);
    // Confines the positions delivered to a screen rectangle; null frees it.
    void ClipCursor(const Rect* rect);
    const Rect* GetClipCursor() const { return clipped_ ? &clip_ : nullptr; }
    // The cursor shape: a resource id, 0 for none (hidden). Answers the previous one.
    int SetCursor(int cursor);
    int GetCursor() const { return cursorShape_; }

    bool SetTimer(Window* window, std::uintptr_t id, std::uint32_t milliseconds);
    bool KillTimer(Window* window, std::uintptr_t id);
    void PostMessage(Window* window, std::uint32_t message, WPARAM wParam, LPARAM lParam);

    // Paints every invalid window (and whatever lies above a repainted one) in Z order, then presents
    // the changed part. Answers whether anything was painted.
    bool PaintNow();

    // One unit of work of the loop (see above); sleeps when there is nothing to do.
    void PumpMessage();
    // Runs a modal loop for `dialog` until it ends or a close request comes; answers its end code.
    int RunModalLoop(Dialog& dialog);
    // The modal dialogs running, innermost last.
    const std::vector<Dialog*>& ModalStack() const { return modal_; }

    // The close request: set by the event source, ends every modal loop, kept until taken.
    bool IsCloseRequested() const { return closeRequested_; }
    bool TakeCloseRequest();

    // Feeds one input event as if it came from the source (the loop's own path).
    void DispatchInput(const InputEvent& event);

private:
    friend class Window;
    struct Timer {
        Window* window;
        std::uintptr_t id;
        std::uint32_t interval;
        std::uint64_t due;
    };
    struct Posted {
        Window* window;
        std::uint32_t message;
        WPARAM wParam;
        LPARAM lParam;
    };

    void AddTopLevel(Window* window);
    void WindowGone(Window* window);
    void Restack(Window* window);
    // The window that input may reach now: the innermost modal dialog, or null for all.
    Window* InputRoot() const;
    bool MayTakeInput(const Window* window) const;
    void MouseEvent(const InputEvent& event);
    void KeyEvent(const InputEvent& event);
    bool FireDueTimers();
    void PaintTree(Window* window, const Rect& parentClip, std::vector<Rect>& damage, Rect& changed);

    Surface screen_;
    EventSource& events_;
    Presenter* presenter_;
    Desktop* previous_;

    std::vector<Window*> topLevel_; // lowest first
    std::vector<Timer> timers_;
    std::vector<Posted> posted_;
    std::vector<Dialog*> modal_;
    Window* capture_ = nullptr;
    Window* focus_ = nullptr;
    Point cursor_;
    Rect clip_;
    bool clipped_ = false;
    int cursorShape_ = 0;
    bool closeRequested_ = false;
    bool anyInvalid_ = false;

    // The last press, for double clicks.
    Window* lastPressWindow_ = nullptr;
    MouseButton lastPressButton_ = MouseButton::Left;
    std::uint64_t lastPressTime_ = 0;
    Point lastPressPoint_;
    bool lastPressArmed_ = false;
};

} // namespace plat::ui
