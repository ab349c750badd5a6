/*
 * Keeps a tree of windows: creation links a window into its parent's child list or the desktop's
 * top-level list, and destruction unlinks it after its children. Most state changes are routed
 * through SendMessage so that WindowProc overrides see them, while DefWindowProc does the default
 * work on the stored text, font and background. Painting is deferred: Invalidate only sets flags
 * here and the desktop's anyInvalid_, and the desktop's paint pass later visits marked windows.
 * Capture, focus and timers live in the Desktop and are reached through it.
 */
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/Desktop.h"
#include "platform/ui/UiFont.h"

namespace plat::ui {

Window::Window() = default;

Window::~Window() { DestroyWindow(); }

bool Window::CreateWindowOn(Desktop& desktop, Window* parent, int id, const Rect& rect, const char* text, bool visible)
{
    // IsCreated only tests desktop_, so an object whose window was destroyed can be created again.
    if (IsCreated())
        return false;
    desktop_ = &desktop;
    parent_ = parent;
    id_ = id;
    rect_ = rect;
    text_ = text ? text : "";
    visible_ = visible;
    invalid_ = erase_ = true;
    if (parent_ != nullptr) {
        parent_->children_.push_back(this);
        // The parent's font pointer is copied once, at creation; a font set before creation wins,
        // and later changes to the parent's font do not reach the child.
        if (font_ == nullptr)
            font_ = parent_->font_;
    } else {
        desktop.AddTopLevel(this);
    }
    desktop.anyInvalid_ = true;
    // WM_CREATE comes after the linking, so its handler already sees its parent and desktop and
    // can create children of its own.
    SendMessage(WM_CREATE);
    return true;
}

bool Window::Create(Window* parent, int id, const Rect& rect, const char* text, bool visible)
{
    if (parent == nullptr || !parent->IsCreated())
        return false;
    return CreateWindowOn(*parent->desktop_, parent, id, rect, text, visible);
}

void Window::DestroyWindow()
{
    if (!IsCreated())
        return;
    SendMessage(WM_DESTROY);
    // Each child's DestroyWindow unlinks it from children_, shrinking the vector, so the loop
    // always takes the current last child (the topmost) rather than iterating.
    while (!children_.empty())
        children_.back()->DestroyWindow();
    // What lay under the window shows again.
    if (visible_)
        for (Window* w : desktop_->topLevel_)
            if (w != this && w->GetWindowRect().Intersects(GetWindowRect()))
                w->Invalidate(true);
    // Before this, a visible window also repaints every other top-level window whose screen
    // rectangle meets its own. WindowGone must come before desktop_ is cleared, and Unlink must
    // come before parent_ is cleared, because Unlink picks its list by parent_.
    if (parent_ != nullptr && visible_)
        parent_->Invalidate(true);
    desktop_->WindowGone(this);
    Unlink();
    desktop_ = nullptr;
    parent_ = nullptr;
    paint_ = nullptr;
}

void Window::Unlink()
{
    std::vector<Window*>& list = parent_ ? parent_->children_ : desktop_->topLevel_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

LRESULT Window::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(message, wParam, lParam);
}

LRESULT Window::DefWindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        // The string is copied into text_; a null lParam stores empty text.
        text_ = lParam ? reinterpret_cast<const char*>(lParam) : "";
        Invalidate(true);
        return 1;
    case WM_GETTEXT: {
        if (wParam == 0 || lParam == 0)
            return 0;
        // wParam is the buffer size including the terminator. Example: for the text "Hello" with
        // wParam 4, "Hel" is copied, terminated, and 3 is answered.
        const std::size_t n = std::min<std::size_t>(text_.size(), wParam - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), text_.data(), n);
        reinterpret_cast<char*>(lParam)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(text_.size());
    case WM_SETFONT:
        // Only the pointer is stored; a nonzero lParam asks for a redraw.
        font_ = reinterpret_cast<UiFont*>(wParam);
        if (lParam)
            Invalidate(true);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_ERASEBKGND:
        // The erase fills only when the window has a background and a canvas came in wParam; 0
        // tells the caller nothing was erased.
        if (!hasBackground_ || wParam == 0)
            return 0;
        FillRect(*reinterpret_cast<Canvas*>(wParam), GetClientRect(), background_);
        return 1;
    case WM_PAINT: BeginPaint(); return 0;
    case WM_SETCURSOR:
        // The parent decides first; with no decision the arrow (shape 1) is shown.
        if (parent_ != nullptr && parent_->SendMessage(WM_SETCURSOR, wParam, lParam) != 0)
            return 1;
        // wParam is the window under the cursor. An ancestor asked on the way up sees a different
        // window there, so it sets nothing by default, and only the window under the cursor shows
        // the arrow.
        if (desktop_ != nullptr && reinterpret_cast<Window*>(wParam) == this)
            desktop_->SetCursor(1);
        return 0;
    case WM_DRAWITEM:
        // Owner drawing is reflected to the control that asked, which paints itself.
        if (lParam != 0)
            if (Window* item = reinterpret_cast<DrawItemInfo*>(lParam)->item)
                return item->SendMessage(WM_REFLECT_BASE + WM_DRAWITEM, wParam, lParam);
        return 0;
    case WM_CLOSE: DestroyWindow(); return 0;
    default: return 0;
    }
}

void Window::PostMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (desktop_ != nullptr)
        desktop_->PostMessage(this, message, wParam, lParam);
}

Rect Window::GetWindowRect() const
{
    // Screen offsets add up through the ancestors. Example: a top-level window at (100, 50) with a
    // child whose rect starts at (10, 20) puts the child at (110, 70).
    if (parent_ == nullptr)
        return rect_;
    const Rect p = parent_->GetWindowRect();
    return rect_.Offset(p.left, p.top);
}

void Window::MoveWindow(int x, int y, int width, int height, bool repaint)
{
    // Negative sizes become 0. An unchanged rectangle returns before any message or invalidation.
    const Rect fresh = Rect::FromSize(x, y, std::max(width, 0), std::max(height, 0));
    if (fresh == rect_)
        return;
    const bool moved = fresh.left != rect_.left || fresh.top != rect_.top;
    const bool sized = fresh.Width() != rect_.Width() || fresh.Height() != rect_.Height();
    // The old place is invalidated before rect_ changes, since InvalidateUnder measures the
    // current rectangle. A window that is not created only stores the new rectangle.
    if (IsCreated() && repaint && visible_)
        InvalidateUnder(); // whatever lay under the old place paints again
    rect_ = fresh;
    if (!IsCreated())
        return;
    // The order is WM_WINDOWPOSCHANGED, then WM_MOVE with the parent-coordinate position, then
    // WM_SIZE with the new width and height.
    SendMessage(WM_WINDOWPOSCHANGED);
    if (moved)
        SendMessage(WM_MOVE, 0, MakeLParam(fresh.left, fresh.top));
    if (sized)
        SendMessage(WM_SIZE, 0, MakeLParam(fresh.Width(), fresh.Height()));
    if (repaint)
        Invalidate(true);
}

Point Window::ClientToScreen(Point p) const
{
    const Rect r = GetWindowRect();
    return {p.x + r.left, p.y + r.top};
}

Point Window::ScreenToClient(Point p) const
{
    const Rect r = GetWindowRect();
    return {p.x - r.left, p.y - r.top};
}

void Window::InvalidateUnder()
{
    if (parent_ != nullptr)
        parent_->Invalidate(true);
    else
        for (Window* w : desktop_->topLevel_)
            if (w != this && w->GetWindowRect().Intersects(GetWindowRect()))
                w->Invalidate(true);
}

void Window::ShowWindow(bool show)
{
    if (visible_ == show)
        return;
    // Hiding repaints what lay beneath while the window still counts as shown at its place.
    if (IsCreated() && !show)
        InvalidateUnder();
    visible_ = show;
    if (!IsCreated())
        return;
    SendMessage(WM_SHOWWINDOW, show ? 1 : 0);
    if (show)
        Invalidate(true);
}

bool Window::IsWindowVisible() const
{
    for (const Window* w = this; w != nullptr; w = w->parent_)
        if (!w->visible_)
            return false;
    // Even with every visible flag set, a window that is not created is not visible.
    return IsCreated();
}

bool Window::EnableWindow(bool enable)
{
    // The answer is the state before the call, even when nothing changes.
    const bool wasDisabled = !enabled_;
    if (enabled_ != enable) {
        enabled_ = enable;
        if (IsCreated()) {
            // A window being disabled loses the mouse capture if it held it.
            if (!enable && desktop_->capture_ == this)
                desktop_->ReleaseCapture();
            SendMessage(WM_ENABLE, enable ? 1 : 0);
            Invalidate(true);
        }
    }
    return wasDisabled;
}

bool Window::IsWindowEnabled() const
{
    for (const Window* w = this; w != nullptr; w = w->parent_)
        if (!w->enabled_)
            return false;
    return true;
}

void Window::SetWindowText(const char* text) { SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")); }

std::string Window::GetWindowText() const
{
    auto* self = const_cast<Window*>(this);
    // Both calls go through WindowProc, so an override that supplies its own text is honoured;
    // const_cast is needed because SendMessage is not const.
    const int length = static_cast<int>(self->SendMessage(WM_GETTEXTLENGTH));
    std::string out(static_cast<std::size_t>(length) + 1, '\0');
    const LRESULT got = self->SendMessage(WM_GETTEXT, out.size(), reinterpret_cast<LPARAM>(out.data()));
    // The buffer has room for the terminator; the result is cut to the count answered, and a
    // negative count gives an empty string.
    out.resize(static_cast<std::size_t>(std::max<LRESULT>(got, 0)));
    return out;
}

int Window::GetWindowTextLength() const
{
    return static_cast<int>(const_cast<Window*>(this)->SendMessage(WM_GETTEXTLENGTH));
}

Window* Window::GetDlgItem(int id) const
{
    // Only direct children are searched, and the first one with the id wins.
    for (Window* child : children_)
        if (child->id_ == id)
            return child;
    return nullptr;
}

Window* Window::GetTopLevel()
{
    Window* w = this;
    while (w->parent_ != nullptr)
        w = w->parent_;
    return w;
}

void Window::BringWindowToTop()
{
    if (!IsCreated())
        return;
    if (parent_ != nullptr) {
        auto& list = parent_->children_;
        // children_ runs bottom to top, so moving the window to the end puts it above its
        // siblings.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        list.push_back(this);
    } else {
        desktop_->Restack(this);
    }
    Invalidate(true);
}

void Window::SetTopmost(bool topmost)
{
    topmost_ = topmost;
    // The flag is kept even before creation, but only a created top-level window is restacked at
    // once.
    if (IsCreated() && parent_ == nullptr)
        desktop_->Restack(this);
}

void Window::Invalidate(bool erase)
{
    invalid_ = true;
    // An erase request stays set while later invalidations ask for none.
    erase_ = erase_ || erase;
    if (desktop_ != nullptr)
        desktop_->anyInvalid_ = true;
}

void Window::UpdateWindow()
{
    // Nothing happens unless this window is marked; the desktop's paint then handles every marked
    // window.
    if (desktop_ != nullptr && invalid_)
        desktop_->PaintNow();
}

Canvas Window::GetDC() const
{
    if (desktop_ == nullptr)
        return {};
    // The clip is narrowed by each ancestor's screen rectangle, so a child cannot draw outside its
    // parents, and the origin is the window's screen corner so that drawing uses client
    // coordinates.
    Canvas c = Canvas::Of(desktop_->screen_);
    Rect clip = c.clip;
    for (const Window* w = this; w != nullptr; w = w->parent_)
        clip = clip.Intersect(w->GetWindowRect());
    const Rect r = GetWindowRect();
    c.originX = r.left;
    c.originY = r.top;
    c.clip = clip;
    return c;
}

Canvas Window::BeginPaint()
{
    // Within a paint pass the window was validated before its erase.
    if (paint_ != nullptr)
        return *paint_;
    // Outside a paint pass, BeginPaint validates the window and hands out a fresh canvas.
    invalid_ = false;
    return GetDC();
}

void Window::SetFont(UiFont* font, bool redraw)
{
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? 1 : 0);
}

Window* Window::SetCapture() { return desktop_ ? desktop_->SetCapture(this) : nullptr; }

void Window::ReleaseCapture()
{
    if (desktop_ != nullptr)
        desktop_->ReleaseCapture();
}

Window* Window::SetFocus() { return desktop_ ? desktop_->SetFocus(this) : nullptr; }

bool Window::HasFocus() const { return desktop_ != nullptr && desktop_->focus_ == this; }

std::uintptr_t Window::SetTimer(std::uintptr_t id, std::uint32_t milliseconds)
{
    // The caller's id is answered on success, so an id of 0 cannot be told apart from a refusal.
    if (desktop_ == nullptr || !desktop_->SetTimer(this, id, milliseconds))
        return 0;
    return id;
}

bool Window::KillTimer(std::uintptr_t id) { return desktop_ != nullptr && desktop_->KillTimer(this, id); }

} // namespace plat::ui
