/*
 * Implements the desktop's state and its message loop: the top-level Z order, capture, focus, the
 * cursor clip, timers, posted messages and the modal stack. PumpMessage drives everything. It
 * delivers a posted message first, then an input event routed through DispatchInput to MouseEvent
 * or KeyEvent, then runs PaintNow, which walks each top-level tree with PaintTree and presents the
 * union of what was painted, then FireDueTimers, and otherwise waits. Windows report their arrival
 * and departure through AddTopLevel and WindowGone, which drops the desktop's references to a
 * dying window. RunModalLoop pushes a dialog onto modal_, and InputRoot and MayTakeInput then
 * narrow input to that dialog's tree.
 */
#include "platform/ui/Desktop.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/Dialog.h"
#include "platform/ui/Window.h"

namespace plat::ui {
namespace {

// The current desktop. Each constructor puts itself here and keeps the one before in previous_, so
// desktops nest like a stack.
Desktop* g_current = nullptr;

// Paint passes of one PaintNow at most.
constexpr int kPaintPasses = 4;

// Maps the button of this event to its MK_ flag for the down message's wParam; other buttons held
// at the same time are not reported.
WPARAM KeyState(MouseButton held)
{
    switch (held) {
    case MouseButton::Left: return MK_LBUTTON;
    case MouseButton::Right: return MK_RBUTTON;
    case MouseButton::Middle: return MK_MBUTTON;
    }
    return 0;
}

// The down message of a button. The up message is this plus one and the double-click message this
// plus two, which MouseEvent relies on.
std::uint32_t DownMessage(MouseButton b)
{
    return b == MouseButton::Left ? WM_LBUTTONDOWN : b == MouseButton::Right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
}

} // namespace

// Becomes current at once; the destructor restores the previous desktop only if this one is still
// current.
Desktop::Desktop(int width, int height, EventSource& events, Presenter* presenter)
    : screen_(width, height), events_(events), presenter_(presenter), previous_(g_current)
{
    g_current = this;
}

Desktop::~Desktop()
{
    // The loop ends only when each DestroyWindow takes its window out of topLevel_.
    while (!topLevel_.empty())
        topLevel_.back()->DestroyWindow();
    if (g_current == this)
        g_current = previous_;
}

Desktop* Desktop::Current() { return g_current; }

void Desktop::AddTopLevel(Window* window)
{
    topLevel_.push_back(window);
    // The new window is already last; Restack moves it below the topmost band unless it is topmost
    // itself.
    Restack(window);
}

// Example: with topLevel_ = [A, B, T] and only T topmost, restacking A gives [B, A, T], while a
// topmost window goes to the very end. The invalidation repaints the window over whatever now lies
// beneath it.
void Desktop::Restack(Window* window)
{
    // Brought to the top of its band: topmost windows above the others.
    topLevel_.erase(std::remove(topLevel_.begin(), topLevel_.end(), window), topLevel_.end());
    auto where = topLevel_.end();
    if (!window->topmost_)
        where = std::find_if(topLevel_.begin(), topLevel_.end(), [](Window* w) { return w->topmost_; });
    topLevel_.insert(where, window);
    window->Invalidate(true);
}

// Clears every desktop reference to a dying window, so no later capture notice, focus change,
// double click, timer or posted message reaches it. A capturing window still receives its own
// WM_CAPTURECHANGED here.
void Desktop::WindowGone(Window* window)
{
    if (capture_ == window)
        ReleaseCapture();
    if (focus_ == window)
        focus_ = nullptr;
    if (lastPressWindow_ == window)
        lastPressWindow_ = nullptr;
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.window == window; }),
                  timers_.end());
    posted_.erase(std::remove_if(posted_.begin(), posted_.end(), [&](const Posted& p) { return p.window == window; }),
                  posted_.end());
}

// Only the innermost modal dialog limits input, so outer dialogs lose input while an inner one
// runs.
Window* Desktop::InputRoot() const { return modal_.empty() ? nullptr : modal_.back(); }

// Walks parent_ upward: true when the modal root is the window itself or one of its ancestors, or
// when no modal loop runs.
bool Desktop::MayTakeInput(const Window* window) const
{
    const Window* root = InputRoot();
    if (root == nullptr)
        return true;
    for (const Window* w = window; w != nullptr; w = w->parent_)
        if (w == root)
            return true;
    return false;
}

// Children are tested last to first, so the later of two overlapping siblings wins. A window's
// children are searched only once the point falls inside that window.
Window* Desktop::WindowFromPoint(Point p) const
{
    const Window* root = InputRoot();
    // The deepest visible child under the point, topmost first.
    auto descend = [&](Window* w) {
        for (;;) {
            Window* hit = nullptr;
            for (auto it = w->children_.rbegin(); it != w->children_.rend(); ++it) {
                if ((*it)->visible_ && (*it)->GetWindowRect().Contains(p)) {
                    hit = *it;
                    break;
                }
            }
            // No child holds the point, so w is the answer even if it is disabled; MouseEvent
            // checks enabling.
            if (hit == nullptr)
                return w;
            w = hit;
        }
    };
    // Under a modal dialog only the dialog's tree is searched; a point outside it hits nothing,
    // even over another window.
    if (root != nullptr) {
        auto* r = const_cast<Window*>(root);
        return r->visible_ && r->GetWindowRect().Contains(p) ? descend(r) : nullptr;
    }
    for (auto it = topLevel_.rbegin(); it != topLevel_.rend(); ++it)
        if ((*it)->visible_ && (*it)->GetWindowRect().Contains(p))
            return descend(*it);
    return nullptr;
}

// Answers the previous capture. That window is told with WM_CAPTURECHANGED carrying the new one,
// unless it is the same window, so setting capture twice sends nothing.
Window* Desktop::SetCapture(Window* window)
{
    Window* previous = capture_;
    capture_ = window;
    if (previous != nullptr && previous != window)
        previous->SendMessage(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return previous;
}

void Desktop::ReleaseCapture()
{
    Window* previous = capture_;
    capture_ = nullptr;
    if (previous != nullptr)
        previous->SendMessage(WM_CAPTURECHANGED, 0, 0);
}

Window* Desktop::SetFocus(Window* window)
{
    Window* previous = focus_;
    if (previous == window)
        return previous;
    // focus_ changes before any message, so handlers of both messages already see the new focus.
    focus_ = window;
    if (previous != nullptr)
        previous->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(window));
    // If the WM_KILLFOCUS handler moved the focus elsewhere, focus_ no longer equals window and
    // WM_SETFOCUS is skipped.
    if (window != nullptr && focus_ == window)
        window->SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(previous));
    return previous;
}

void Desktop::SetCursorPos(Point p)
{
    // The clip includes left and top but excludes right and bottom. With clip {10, 10, 20, 20},
    // the point (25, 5) becomes (19, 10).
    if (clipped_) {
        p.x = std::clamp(p.x, clip_.left, clip_.right - 1);
        p.y = std::clamp(p.y, clip_.top, clip_.bottom - 1);
    }
    cursor_ = p;
}

void Desktop::ClipCursor(const Rect* rect)
{
    // An empty rectangle frees the clip just as null does; a new clip pulls the current cursor
    // inside at once.
    clipped_ = rect != nullptr && !rect->IsEmpty();
    if (clipped_) {
        clip_ = *rect;
        SetCursorPos(cursor_);
    }
}

int Desktop::SetCursor(int cursor)
{
    const int previous = cursorShape_;
    cursorShape_ = cursor;
    return previous;
}

// Setting an existing (window, id) pair restarts it with the new interval instead of adding a
// second timer. Example: SetTimer(w, 1, 0) at Now() 1000 gets interval 10 and is due at 1010.
bool Desktop::SetTimer(Window* window, std::uintptr_t id, std::uint32_t milliseconds)
{
    if (window == nullptr || !window->IsCreated())
        return false;
    // The desktop's least interval.
    const std::uint32_t interval = std::max<std::uint32_t>(milliseconds, 10);
    const std::uint64_t due = events_.Now() + interval;
    for (Timer& t : timers_) {
        if (t.window == window && t.id == id) {
            t.interval = interval;
            t.due = due;
            return true;
        }
    }
    timers_.push_back({window, id, interval, due});
    return true;
}

// Answers whether a timer was removed; an unknown pair changes nothing and answers false.
bool Desktop::KillTimer(Window* window, std::uintptr_t id)
{
    const auto before = timers_.size();
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [&](const Timer& t) { return t.window == window && t.id == id; }),
                  timers_.end());
    return timers_.size() != before;
}

void Desktop::PostMessage(Window* window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // Messages to null or destroyed windows are dropped. The queue is first in, first out, and
    // PumpMessage delivers one message per call.
    if (window != nullptr && window->IsCreated())
        posted_.push_back({window, message, wParam, lParam});
}

bool Desktop::TakeCloseRequest()
{
    // Reads and clears the request, so the shell sees it once; RunModalLoop only reads
    // closeRequested_.
    const bool was = closeRequested_;
    closeRequested_ = false;
    return was;
}

// ---- painting ------------------------------------------------------------------------------------

void Desktop::PaintTree(Window* window, const Rect& parentClip, std::vector<Rect>& damage, Rect& changed)
{
    // A hidden window skips its whole subtree.
    if (!window->visible_)
        return;
    const Rect area = window->GetWindowRect().Intersect(parentClip);
    // area is the window clipped by every ancestor. A fully clipped window drops its pending
    // invalidation, and its children, which would be clipped to nothing, are not visited.
    if (area.IsEmpty()) {
        window->invalid_ = window->erase_ = false;
        return;
    }
    // A window repaints when it is invalid itself or when it overlaps an area already painted in
    // this pass. Since damage grows in Z order, everything above a repainted window repaints too;
    // after a dialog's background is painted, each child inside it repaints even if it was valid.
    bool paint = window->invalid_;
    if (!paint)
        paint = std::any_of(damage.begin(), damage.end(), [&](const Rect& r) { return r.Intersects(area); });
    if (paint) {
        // The canvas draws in window coordinates clipped to the visible area. paint_ points at it
        // only during this paint, since the canvas lives in this stack frame.
        Canvas canvas = Canvas::Of(screen_);
        const Rect r = window->GetWindowRect();
        canvas.originX = r.left;
        canvas.originY = r.top;
        canvas.clip = area;
        window->paint_ = &canvas;
        window->invalid_ = false;
        // An overlap from below always erases: the pixels there belong to another window now.
        window->erase_ = false;
        window->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&canvas));
        // An erase handler may destroy the window; nothing more is painted then, and its area is
        // not recorded.
        if (!window->IsCreated())
            return;
        // What the handlers invalidate while they paint waits for the next pass.
        if (window->IsCreated()) {
            window->SendMessage(WM_PAINT);
            window->paint_ = nullptr;
        }
        // The whole visible area counts as damage for the windows painted later and as change for
        // the presenter.
        damage.push_back(area);
        changed = changed.Union(area);
    }
    if (!window->IsCreated())
        return;
    // Children may be destroyed while painting: walk a copy.
    const std::vector<Window*> children = window->children_;
    // A child moved to another parent while painting is skipped as well.
    for (Window* child : children)
        if (child->IsCreated() && child->parent_ == window)
            PaintTree(child, area, damage, changed);
}

bool Desktop::PaintNow()
{
    // A paint may invalidate again (a control that sizes itself on its first paint): a few passes run,
    // then what changed is presented once.
    Rect changed;
    // anyInvalid_ is cleared before each pass, so another pass runs only if something sets it
    // again meanwhile. After kPaintPasses passes, the rest waits for the next PaintNow.
    for (int pass = 0; pass < kPaintPasses && anyInvalid_; ++pass) {
        anyInvalid_ = false;
        // damage restarts each pass, so a pass repaints above only what it painted itself.
        std::vector<Rect> damage;
        const Rect screen{0, 0, screen_.Width(), screen_.Height()};
        // A copy is walked because painting may change topLevel_; only windows without a parent
        // serve as roots.
        const std::vector<Window*> windows = topLevel_;
        for (Window* w : windows)
            if (w->IsCreated() && w->parent_ == nullptr)
                PaintTree(w, screen, damage, changed);
    }
    if (changed.IsEmpty())
        return false;
    if (presenter_ != nullptr)
        presenter_->Present(screen_, changed);
    return true;
}

// ---- input ---------------------------------------------------------------------------------------

void Desktop::MouseEvent(const InputEvent& event)
{
    // The event position is clamped to the clip first, so hit testing and client coordinates both
    // use the clamped point.
    SetCursorPos({event.x, event.y});
    const Point p = cursor_;
    // With capture, mouse messages go to the capturing window wherever the pointer is, even if it
    // is disabled. Without capture, the window under the point must be enabled. Either way, a
    // window outside the modal tree gets nothing.
    Window* target = capture_ != nullptr ? capture_ : WindowFromPoint(p);
    if (target == nullptr || !MayTakeInput(target) || (capture_ == nullptr && !target->IsWindowEnabled()))
        return;
    const Point local = target->ScreenToClient(p);
    const LPARAM at = MakeLParam(local.x, local.y);
    switch (event.kind) {
    case InputEvent::Kind::MouseMove:
        // WM_SETCURSOR, with hit code 1 low and the mouse message high, lets the window choose a
        // shape first. It is skipped under capture, and a window it destroys gets no mouse
        // message.
        if (capture_ == nullptr)
            target->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MakeLParam(1, WM_MOUSEMOVE));
        if (target->IsCreated())
            target->SendMessage(WM_MOUSEMOVE, 0, at);
        break;
    case InputEvent::Kind::ButtonDown: {
        std::uint32_t message = DownMessage(event.button);
        const std::uint64_t now = events_.Now();
        // Example: a left press at (100, 100) and another at (102, 98) on the same window 300 ms
        // later make a double click, since both offsets are at most 2; a second press at (103,
        // 100) does not.
        const bool twice = lastPressArmed_ && target == lastPressWindow_ && event.button == lastPressButton_ &&
                           now - lastPressTime_ <= kDoubleClickMilliseconds &&
                           std::abs(p.x - lastPressPoint_.x) <= kDoubleClickPixels / 2 &&
                           std::abs(p.y - lastPressPoint_.y) <= kDoubleClickPixels / 2;
        // A window that does not ask for double clicks gets a plain second press, which re-arms
        // detection. After a double click detection is disarmed, so a third quick press starts
        // over.
        if (twice && target->WantsDoubleClicks()) {
            message += 2; // the double-click message follows the up message
            lastPressArmed_ = false;
        } else {
            lastPressArmed_ = true;
            lastPressWindow_ = target;
            lastPressButton_ = event.button;
            lastPressTime_ = now;
            lastPressPoint_ = p;
        }
        if (capture_ == nullptr)
            target->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MakeLParam(1, message));
        if (target->IsCreated())
            target->SendMessage(message, KeyState(event.button), at);
        break;
    }
    // Releases leave the double-click state alone.
    case InputEvent::Kind::ButtonUp: target->SendMessage(DownMessage(event.button) + 1, 0, at); break;
    default: break;
    }
}

void Desktop::KeyEvent(const InputEvent& event)
{
    Window* root = InputRoot();
    if (root == nullptr && !topLevel_.empty()) {
        // Without a modal dialog the keys go to the focus, or to the top window that is enabled.
        for (auto it = topLevel_.rbegin(); it != topLevel_.rend() && root == nullptr; ++it)
            if ((*it)->visible_ && (*it)->enabled_)
                root = *it;
    }
    // The focus gets keys only while it lies in the modal tree and is enabled; otherwise they go
    // to the root.
    Window* target = focus_ != nullptr && MayTakeInput(focus_) && focus_->IsWindowEnabled() ? focus_ : root;
    if (target == nullptr)
        return;
    switch (event.kind) {
    case InputEvent::Kind::KeyDown:
        // Escape and Return leave a focused control for its dialog only when that dialog is the
        // root; Dialog turns them into IDCANCEL and IDOK.
        if ((event.code == VK_ESCAPE || event.code == VK_RETURN) && target != root && root != nullptr &&
            root == focus_->GetTopLevel()) {
            // The dialog's keys, unless the focused control asks for every key.
            if ((target->SendMessage(WM_GETDLGCODE, event.code) & DLGC_WANTALLKEYS) == 0)
                target = root;
        }
        target->SendMessage(WM_KEYDOWN, event.code);
        // Backspace is followed by WM_CHAR 8, unless the key-down handler destroyed the target.
        if (event.code == VK_BACK && target->IsCreated())
            target->SendMessage(WM_CHAR, 8);
        break;
    case InputEvent::Kind::KeyUp: target->SendMessage(WM_KEYUP, event.code); break;
    case InputEvent::Kind::Char: target->SendMessage(WM_CHAR, event.code); break;
    case InputEvent::Kind::Wheel:
        // The wheel goes to the keyboard target, not the window under the pointer. The delta rides
        // in the high word of wParam, and the cursor's screen position in lParam.
        target->SendMessage(WM_MOUSEWHEEL, MakeWParam(0, event.wheel), MakeLParam(cursor_.x, cursor_.y));
        break;
    default: break;
    }
}

void Desktop::DispatchInput(const InputEvent& event)
{
    switch (event.kind) {
    case InputEvent::Kind::MouseMove:
    case InputEvent::Kind::ButtonDown:
    case InputEvent::Kind::ButtonUp: MouseEvent(event); break;
    case InputEvent::Kind::Wheel:
        // Wheel events move the cursor, clamped to the clip, but are routed like keys.
        SetCursorPos({event.x, event.y});
        KeyEvent(event);
        break;
    case InputEvent::Kind::KeyDown:
    case InputEvent::Kind::KeyUp:
    case InputEvent::Kind::Char: KeyEvent(event); break;
    // Only records the request; the running modal loops see it at their next check.
    case InputEvent::Kind::Close: closeRequested_ = true; break;
    }
}

// ---- the loop ------------------------------------------------------------------------------------

bool Desktop::FireDueTimers()
{
    const std::uint64_t now = events_.Now();
    // Timers may be set and killed by the handlers: collect the due ones first.
    std::vector<std::pair<Window*, std::uintptr_t>> due;
    for (Timer& t : timers_) {
        if (t.due <= now) {
            due.emplace_back(t.window, t.id);
            // A late timer fires once, as the desktop's coalesced WM_TIMER does.
            t.due = t.due + t.interval > now ? t.due + t.interval : now + t.interval;
        }
    }
    for (auto& [window, id] : due) {
        // A timer killed by an earlier WM_TIMER handler in this round is skipped; one killed and
        // set again still fires.
        const bool alive = std::any_of(timers_.begin(), timers_.end(),
                                       [w = window, i = id](const Timer& t) { return t.window == w && t.id == i; });
        if (alive)
            window->SendMessage(WM_TIMER, id);
    }
    // True when any timer was due, even if each one was killed before firing, so PumpMessage
    // returns without waiting.
    return !due.empty();
}

void Desktop::PumpMessage()
{
    // One posted message per call, oldest first and ahead of input; WindowGone has already removed
    // those of destroyed windows.
    if (!posted_.empty()) {
        const Posted p = posted_.front();
        posted_.erase(posted_.begin());
        p.window->SendMessage(p.message, p.wParam, p.lParam);
        return;
    }
    InputEvent event;
    if (events_.Poll(event)) {
        DispatchInput(event);
        return;
    }
    // Painting runs only when no posted message or input waits, so a burst of input is handled
    // before the screen is redrawn.
    if (PaintNow())
        return;
    if (FireDueTimers())
        return;
    // Waits until the nearest timer is due: zero when one already is, kForever with no timers.
    std::uint64_t wait = EventSource::kForever;
    const std::uint64_t now = events_.Now();
    for (const Timer& t : timers_)
        wait = std::min(wait, t.due > now ? t.due - now : 0);
    events_.Wait(wait);
}

int Desktop::RunModalLoop(Dialog& dialog)
{
    // Nested calls stack up, and the innermost dialog takes the input.
    modal_.push_back(&dialog);
    // The dialog's own windows take the input from now on.
    if (capture_ != nullptr && !MayTakeInput(capture_))
        ReleaseCapture();
    // The loop also ends when the dialog window is destroyed without EndDialog; that case, like a
    // close request, answers kEndCodeCloseRequest.
    while (!dialog.HasEnded() && !closeRequested_ && dialog.IsCreated())
        PumpMessage();
    // Removed by value rather than popped from the back.
    modal_.erase(std::remove(modal_.begin(), modal_.end(), &dialog), modal_.end());
    if (!dialog.HasEnded())
        return kEndCodeCloseRequest;
    return dialog.EndCode();
}

} // namespace plat::ui
