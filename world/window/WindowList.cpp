/*
 * Implements the holding window as an intrusive doubly linked list from head_ to tail_ with a
 * count, whose members it owns and deletes on destruction. Only add and remove change membership,
 * and they keep head_, tail_, count_ and each member's links consistent. Activation, update and
 * rendering walk head to tail; input goes tail to head through offer, and rendering through draw,
 * both only while the list is active.
 */
#include "world/window/WindowList.h"

#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"

rts_window_list_c::rts_window_list_c(const char* name) : rts_window_c(name) {}

rts_window_list_c::~rts_window_list_c()
{
    // Members are deactivated while the links still stand; during destruction a virtual call would
    // resolve to this class's version anyway.
    rts_window_list_c::deactivate();
    // Each remove moves tail_ to the previous member, so the loop ends with the list empty and
    // count_ at 0.
    while (tail_ != nullptr) {
        rts_window_c* w = tail_;
        remove(w);
        delete w;
    }
}

void rts_window_list_c::add(rts_window_c* window)
{
    if (window == nullptr)
        return;
    // An empty list (tail_ null) makes the window head and tail at once.
    window->previous_ = tail_;
    window->next_ = nullptr;
    if (tail_ != nullptr)
        tail_->next_ = window;
    else
        head_ = window;
    tail_ = window;
    ++count_;
}

void rts_window_list_c::remove(rts_window_c* window)
{
    if (window == nullptr)
        return;
    // A window without a previous member belongs here only as the head; otherwise nothing changes.
    if (window->previous_ != nullptr)
        window->previous_->next_ = window->next_;
    else if (head_ == window)
        head_ = window->next_;
    else
        return; // not a member
    if (window->next_ != nullptr)
        window->next_->previous_ = window->previous_;
    else
        tail_ = window->previous_;
    // Cleared links make a later remove of the same window return at the membership test.
    window->previous_ = window->next_ = nullptr;
    --count_;
}

rts_window_c* rts_window_list_c::find_or_null(const char* name) const
{
    // The walk goes head to tail, so the earliest added of several same-named members wins.
    for (rts_window_c* w = head_; w != nullptr; w = w->next_)
        if (StrCmpNoCase(w->get_name().c_str(), name) == 0)
            return w;
    return nullptr;
}

rts_window_c* rts_window_list_c::find(const char* name) const
{
    rts_window_c* w = find_or_null(name);
    if (w == nullptr)
        ErrorLog::Fatal("RTS", name, "Could not find window!");
    return w;
}

void rts_window_list_c::activate()
{
    // A second activate does nothing, so members are not activated twice; the list's flag is set
    // before its members.
    if (is_active())
        return;
    active_ = true;
    for (rts_window_c* w = head_; w != nullptr; w = w->next_)
        w->activate();
}

void rts_window_list_c::deactivate()
{
    if (!is_active())
        return;
    // Members go first, the list's own flag last.
    for (rts_window_c* w = head_; w != nullptr; w = w->next_)
        w->deactivate();
    active_ = false;
}

bool rts_window_list_c::update(float time, float dt)
{
    // Every member updates even after one answers false: true, false, true gives false.
    bool all = true;
    for (rts_window_c* w = head_; w != nullptr; w = w->next_)
        if (!w->update(time, dt))
            all = false;
    return all;
}

void rts_window_list_c::leaving()
{
    for (rts_window_c* w = head_; w != nullptr; w = w->next_)
        w->leaving();
}

void rts_window_list_c::render(float time, float dt, float curtain)
{
    draw([&](rts_window_c* w) { w->render(time, dt, curtain); });
}

void rts_window_list_c::render_over(float time, float dt, float curtain)
{
    draw([&](rts_window_c* w) { w->render_over(time, dt, curtain); });
}

bool rts_window_list_c::mouse_move(float x, float y, float dx, float dy)
{
    if (!is_active())
        return true;
    bool all = true;
    // Unlike offer, a false does not stop the walk; every member sees the move.
    for (rts_window_c* w = tail_; w != nullptr; w = w->previous_)
        if (!w->mouse_move(x, y, dx, dy))
            all = false;
    return all;
}

bool rts_window_list_c::mouse_wheel(float delta)
{
    return offer([&](rts_window_c* w) { return w->mouse_wheel(delta); });
}

// Expands to the twelve button handlers, each offering its argument-free event from tail to head.
#define BRK_LIST_BUTTON(op)                                                                                            \
    bool rts_window_list_c::op()                                                                                       \
    {                                                                                                                  \
        return offer([](rts_window_c* w) { return w->op(); });                                                         \
    }
BRK_LIST_BUTTON(left_button_down)
BRK_LIST_BUTTON(left_button_up)
BRK_LIST_BUTTON(left_button_click)
BRK_LIST_BUTTON(left_button_double_click)
BRK_LIST_BUTTON(right_button_down)
BRK_LIST_BUTTON(right_button_up)
BRK_LIST_BUTTON(right_button_click)
BRK_LIST_BUTTON(right_button_double_click)
BRK_LIST_BUTTON(middle_button_down)
BRK_LIST_BUTTON(middle_button_up)
BRK_LIST_BUTTON(middle_button_click)
BRK_LIST_BUTTON(middle_button_double_click)
#undef BRK_LIST_BUTTON

bool rts_window_list_c::key_down(uint32_t code)
{
    return offer([code](rts_window_c* w) { return w->key_down(code); });
}

bool rts_window_list_c::key_up(uint32_t code)
{
    return offer([code](rts_window_c* w) { return w->key_up(code); });
}

bool rts_window_list_c::key_hit(uint32_t code)
{
    return offer([code](rts_window_c* w) { return w->key_hit(code); });
}

bool rts_window_list_c::key_char(uint32_t code)
{
    return offer([code](rts_window_c* w) { return w->key_char(code); });
}

uint32_t rts_window_list_c::count_faces()
{
    uint32_t sum = 0;
    for (rts_window_c* w = head_; w != nullptr; w = w->next_)
        sum += w->count_faces();
    return sum;
}

uint32_t rts_window_list_c::count_visible_faces()
{
    // Unlike count_faces, an inactive list counts no visible faces.
    if (!is_active())
        return 0;
    uint32_t sum = 0;
    for (rts_window_c* w = head_; w != nullptr; w = w->next_)
        sum += w->count_visible_faces();
    return sum;
}
