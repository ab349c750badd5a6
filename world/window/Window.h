#pragma once
// rts_window_c: the event interface of the in-game world and the base of everything the main window
// drives: every window of a level, every HUD element of an environment, the window lists and the level
// itself. The main window calls only these operations on the level; the level and the window lists
// hand them on to their members. A class overrides only the operations it needs; every other one keeps
// the default here: input passes on (true), update answers true, render and the face counts do nothing.
//
// Every input operation answers true to let the next receiver see the event and false to consume it.
// Times are seconds (frame time); mouse positions and movements are fractions of the client area (0 at
// the left or top edge, 1 at the right or bottom one).
//
// A window belongs to at most one rts_window_list_c, which links it through its own previous/next
// fields and owns it. Main thread only.

#include <cstdint>

#include "base/strings/CCountedString.h"

class rts_exact_reader_c;
class rts_exact_writer_c;
class rts_window_list_c;

class rts_window_c {
public:
    explicit rts_window_c(const char* name);
    // Clears the active flag without calling an override of deactivate (an override never runs from
    // here), then frees the name.
    virtual ~rts_window_c();
    rts_window_c(const rts_window_c&) = delete;
    rts_window_c& operator=(const rts_window_c&) = delete;

    virtual void activate() { active_ = true; }
    virtual void deactivate() { active_ = false; }
    // Once per frame; answering false ends the level (for the level: the shell deletes it).
    virtual bool update(float time, float dt) { return true; }
    // `curtain` is a transparency the caller imposes on everything drawn (0 draws as designed).
    virtual void render(float time, float dt, float curtain) {}
    // Once per frame after every window of the level has rendered: what a HUD element draws on top of
    // the level's own plates and texts (the tooltips, the pointer). Same arguments as render.
    virtual void render_over(float time, float dt, float curtain) {}
    virtual bool mouse_move(float x, float y, float dx, float dy) { return true; }
    // Notches.
    virtual bool mouse_wheel(float delta) { return true; }
    virtual bool left_button_down() { return true; }
    virtual bool left_button_up() { return true; }
    virtual bool left_button_click() { return true; }
    virtual bool left_button_double_click() { return true; }
    virtual bool right_button_down() { return true; }
    virtual bool right_button_up() { return true; }
    virtual bool right_button_click() { return true; }
    virtual bool right_button_double_click() { return true; }
    virtual bool middle_button_down() { return true; }
    virtual bool middle_button_up() { return true; }
    virtual bool middle_button_click() { return true; }
    virtual bool middle_button_double_click() { return true; }
    // Windows virtual-key codes; key_hit follows key_up of the last key pressed.
    virtual bool key_down(uint32_t code) { return true; }
    virtual bool key_up(uint32_t code) { return true; }
    virtual bool key_hit(uint32_t code) { return true; }
    // The translated character.
    virtual bool key_char(uint32_t code) { return true; }
    // The player leaves the level (the leave confirmed, or the program asked to end while the level runs):
    // called once before the level's ended flag is set, while the game still stands as the player left it.
    // A window carries out now what the player asked of it that the end would drop (a quick save). A level
    // ended by its outcome does not call it.
    virtual void leaving() {}
    // Statistics: the faces the window's scene objects hold, and those visible in the last frame.
    virtual uint32_t count_faces() { return 0; }
    virtual uint32_t count_visible_faces() { return 0; }

    // What a savegame keeps of the window: its memory of the game (bookmarks, what it has announced), so
    // that a load gives back the window as it was. Most windows keep nothing. write_memory appends the
    // words and answers whether the window keeps any (no line is written otherwise); check_memory answers
    // whether saved words fit this window, every value in range (the savegame checks them before it
    // touches the level); read_memory takes checked words back.
    virtual bool write_memory(rts_exact_writer_c& out) const { return false; }
    virtual bool check_memory(rts_exact_reader_c& in) const { return false; }
    virtual void read_memory(rts_exact_reader_c& in) {}

    // A value not above 0 (NaN included) stores 0, a value of 1 or more stores 1.
    void set_first_factor(float value) { first_factor_ = clamp_factor(value); }
    void set_second_factor(float value) { second_factor_ = clamp_factor(value); }
    // On the level: the curtain factor and the fade factor, both in [0, 1].
    float get_first_factor() const { return first_factor_; }
    float get_second_factor() const { return second_factor_; }

    const CCountedString& get_name() const { return name_; }
    bool is_active() const { return active_; }

    rts_window_c* get_previous() const { return previous_; }
    rts_window_c* get_next() const { return next_; }

private:
    friend class rts_window_list_c;

    static float clamp_factor(float value)
    {
        if (!(value > 0.0f))
            return 0.0f;
        return value >= 1.0f ? 1.0f : value;
    }

    rts_window_c* previous_ = nullptr; // links of the holding list, set by the list
    rts_window_c* next_ = nullptr;
    CCountedString name_;
    float first_factor_ = 0.0f;
    float second_factor_ = 0.0f;

protected:
    bool active_ = false;
};
