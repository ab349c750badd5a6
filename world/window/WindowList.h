#pragma once
// rts_window_list_c: a window that holds other windows and passes every operation of the window event
// interface on to them. The level is one (its own windows) and every environment holds one as its HUD.
//
// Orders: update runs over every member from head to tail whatever the list's state and answers the
// AND; render (head to tail) and input (tail to head) pass only while the list itself is active, whether
// or not each member is. Input stops at the first member that consumes it (answers false), so a window
// added later, drawn on top, sees a click first; a mouse move reaches every member and answers the AND.
// An inactive list answers true to every input event.
//
// The list owns its members (intrusive links in rts_window_c). Main thread only.

#include "world/window/Window.h"

class rts_window_list_c : public rts_window_c {
public:
    explicit rts_window_list_c(const char* name);
    // Deactivates, then unlinks and deletes every member from the tail to the head.
    ~rts_window_list_c() override;

    // Appends at the tail and takes ownership; null is ignored.
    void add(rts_window_c* window);
    // Unlinks without deleting; null is ignored. The caller owns the window afterwards.
    void remove(rts_window_c* window);
    // The first member of that name (any letter case); none is fatal "Could not find window!"
    // (module "RTS", the name as location).
    rts_window_c* find(const char* name) const;
    // The same, null when none.
    rts_window_c* find_or_null(const char* name) const;

    rts_window_c* get_head() const { return head_; }
    rts_window_c* get_tail() const { return tail_; }
    uint32_t get_count() const { return count_; }

    void activate() override;
    void deactivate() override;
    bool update(float time, float dt) override;
    // Every member from head to tail, whatever the list's state.
    void leaving() override;
    void render(float time, float dt, float curtain) override;
    void render_over(float time, float dt, float curtain) override;
    bool mouse_move(float x, float y, float dx, float dy) override;
    bool mouse_wheel(float delta) override;
    bool left_button_down() override;
    bool left_button_up() override;
    bool left_button_click() override;
    bool left_button_double_click() override;
    bool right_button_down() override;
    bool right_button_up() override;
    bool right_button_click() override;
    bool right_button_double_click() override;
    bool middle_button_down() override;
    bool middle_button_up() override;
    bool middle_button_click() override;
    bool middle_button_double_click() override;
    bool key_down(uint32_t code) override;
    bool key_up(uint32_t code) override;
    bool key_hit(uint32_t code) override;
    bool key_char(uint32_t code) override;
    uint32_t count_faces() override;
    uint32_t count_visible_faces() override;

private:
    // Offers an input event from the tail to the head while active; the first false is the answer.
    template <class F> bool offer(F&& f)
    {
        if (!is_active())
            return true;
        for (rts_window_c* w = tail_; w != nullptr; w = w->get_previous())
            if (!f(w))
                return false;
        return true;
    }

    // Draws from the head to the tail while active, taking the next member before each call: a window
    // may add windows while it renders (the input player replays console lines), which then wait for
    // the next frame.
    template <class F> void draw(F&& f)
    {
        if (!is_active())
            return;
        for (rts_window_c* w = head_; w != nullptr;) {
            rts_window_c* next = w->get_next();
            f(w);
            w = next;
        }
    }

    rts_window_c* head_ = nullptr;
    rts_window_c* tail_ = nullptr;
    uint32_t count_ = 0;
};
