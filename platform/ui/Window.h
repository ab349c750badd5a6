#pragma once
// A window of the dialog layer: a rectangle in its parent's client area (or on the screen, for a
// top-level window), an id, a text, a font, visible and enabled states, and its children in Z order
// (the first child lowest). Behaviour lives in WindowProc, which receives the desktop's message
// numbers; DefWindowProc is the default handling that every override hands the rest to.
//
// Windows are C++ objects owned by whoever declared them (a dialog's controls are its members); the
// tree only points at them. Destroying a window destroys its children's windows first (their objects
// stay, no longer created) and tells the desktop, which drops capture, focus and timers held by it.
// There is no frame: the client area is the whole window.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Messages.h"
#include "platform/ui/Surface.h"

namespace plat::ui {

class Desktop;
class UiFont;

// What an owner-drawn control hands to its painting (the desktop's DRAWITEMSTRUCT, in short).
struct DrawItemInfo {
    int controlId = 0;
    class Window* item = nullptr;
    Canvas* dc = nullptr; // the control's client coordinates
    Rect rect;            // the control's client rectangle
    bool selected = false;
    bool disabled = false;
};

class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Makes the window: a child of `parent` at `rect` in the parent's client coordinates, or (parent
    // null) a top-level window of `desktop` at `rect` in screen coordinates, above the others. Sends
    // WM_CREATE. False when already created.
    bool CreateWindowOn(Desktop& desktop, Window* parent, int id, const Rect& rect, const char* text,
                        bool visible = true);
    // A child of `parent` on the parent's desktop.
    bool Create(Window* parent, int id, const Rect& rect, const char* text = "", bool visible = true);
    // Sends WM_DESTROY, destroys the children, leaves the tree. Nothing when not created.
    void DestroyWindow();
    bool IsCreated() const { return desktop_ != nullptr; }

    // The window's message handling. Overrides handle what they want and pass the rest on.
    virtual LRESULT WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam);
    LRESULT DefWindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam);
    LRESULT SendMessage(std::uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return WindowProc(message, wParam, lParam);
    }
    // Queues the message for the loop.
    void PostMessage(std::uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Geometry. GetWindowRect is in screen coordinates; GetClientRect is (0, 0, width, height).
    Rect GetWindowRect() const;
    Rect GetClientRect() const { return {0, 0, rect_.Width(), rect_.Height()}; }
    // The rectangle in the parent's client coordinates (screen for a top-level window).
    const Rect& GetRectInParent() const { return rect_; }
    // Moves and sizes (parent coordinates); sends WM_WINDOWPOSCHANGED, WM_MOVE and WM_SIZE as they
    // apply; invalidates the old and the new place when `repaint`.
    void MoveWindow(int x, int y, int width, int height, bool repaint = true);
    void MoveWindow(const Rect& rect, bool repaint = true)
    {
        MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), repaint);
    }
    Point ClientToScreen(Point p) const;
    Point ScreenToClient(Point p) const;

    // States. IsWindowVisible and IsWindowEnabled include the ancestors.
    void ShowWindow(bool show);
    bool IsWindowVisible() const;
    bool IsVisibleFlag() const { return visible_; }
    // Answers whether the window was disabled before; sends WM_ENABLE on a change.
    bool EnableWindow(bool enable);
    bool IsWindowEnabled() const;

    // Text through WM_SETTEXT / WM_GETTEXT.
    void SetWindowText(const char* text);
    std::string GetWindowText() const;
    int GetWindowTextLength() const;
    // The text as stored by the default handling (no message).
    const std::string& Text() const { return text_; }

    int GetDlgCtrlID() const { return id_; }
    void SetDlgCtrlID(int id) { id_ = id; }
    Window* GetDlgItem(int id) const;
    Window* GetParent() const { return parent_; }
    Desktop* GetDesktop() const { return desktop_; }
    const std::vector<Window*>& Children() const { return children_; }
    // The top-level window this one belongs to.
    Window* GetTopLevel();

    // Z order among the siblings (or the top-level windows).
    void BringWindowToTop();
    // A topmost top-level window stays above the others.
    void SetTopmost(bool topmost);
    bool IsTopmost() const { return topmost_; }

    // Painting: marks the window for painting (and erasing first when `erase`); UpdateWindow paints
    // what is marked at once, without a loop, and presents it.
    void Invalidate(bool erase = true);
    void UpdateWindow();
    bool IsInvalid() const { return invalid_; }
    // A canvas on the screen surface in this window's client coordinates, clipped to the window and
    // its ancestors. During WM_PAINT and WM_ERASEBKGND this is what they draw on.
    Canvas GetDC() const;
    // The canvas of the current paint (GetDC outside one); the paint validates the window.
    Canvas BeginPaint();

    // Font (not owned; WM_SETFONT / WM_GETFONT).
    void SetFont(UiFont* font, bool redraw = true);
    UiFont* GetFont() const { return font_; }

    // Mouse and keyboard state kept by the desktop.
    Window* SetCapture();
    // Frees the mouse from whichever window holds it, as the desktop's call does.
    void ReleaseCapture();
    Window* SetFocus();
    bool HasFocus() const;
    // Timers: WM_TIMER(id) every `milliseconds`; answers the id (nonzero) or 0 when refused.
    std::uintptr_t SetTimer(std::uintptr_t id, std::uint32_t milliseconds);
    bool KillTimer(std::uintptr_t id);

    // Class traits.
    bool WantsDoubleClicks() const { return doubleClicks_; }
    bool IsTabStop() const { return tabStop_; }

protected:
    // The parts of the window class: whether a second quick press becomes a double click, and
    // whether the dialog gives it the focus.
    bool doubleClicks_ = false;
    bool tabStop_ = false;
    // Filled on the erase that the default handling does (none: leave the pixels).
    bool hasBackground_ = false;
    std::uint32_t background_ = kBlack;

private:
    friend class Desktop;
    void Unlink();
    // Repaints what this window covers: the parent, or for a top-level window the other top-level
    // windows it overlaps.
    void InvalidateUnder();

    Desktop* desktop_ = nullptr;
    Window* parent_ = nullptr;
    std::vector<Window*> children_;
    Rect rect_;
    int id_ = 0;
    std::string text_;
    UiFont* font_ = nullptr;
    bool visible_ = false;
    bool enabled_ = true;
    bool topmost_ = false;
    bool invalid_ = false;
    bool erase_ = false;
    Canvas* paint_ = nullptr; // the canvas of the paint in progress
};

} // namespace plat::ui
