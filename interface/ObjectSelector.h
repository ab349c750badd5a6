#pragma once
// rts_object_selector_c (HUD element "OBJECT_SELECTOR"): turns left clicks on the pointed object and the
// selection hot keys into changes of the environment's selection, and keeps the team numbers 1 to 9.
// A right click drops the whole selection (sounding "Unselect") unless an arrow key is held. It draws
// nothing.
//
// Hot-key rows: 7..15 teams 1..9 (Control: assign), 16 next team, 17 all, 18 military, 19 same types,
// 20 previous object, 21 next object. Main thread only.

#include <memory>

#include "world/window/Window.h"

class rts_environment_c;
class rts_layout_c;
class rts_object_c;
class rts_sound_emitter_c;

class rts_object_selector_c : public rts_window_c {
public:
    static constexpr int kFirstTeamRow = 7;
    static constexpr int kNextTeamRow = 16;
    static constexpr int kAllRow = 17;
    static constexpr int kMilitaryRow = 18;
    static constexpr int kSameTypeRow = 19;
    static constexpr int kPreviousRow = 20;
    static constexpr int kNextRow = 21;

    // Takes the emitter (may be null).
    rts_object_selector_c(const char* name, rts_layout_c* level, rts_environment_c* environment,
                          rts_sound_emitter_c* unselect_sound);
    ~rts_object_selector_c() override;

    void activate() override;
    void deactivate() override;
    bool left_button_click() override;
    bool right_button_click() override;
    bool key_down(uint32_t code) override;
    bool key_up(uint32_t code) override;
    bool key_hit(uint32_t code) override;

protected:
    // The object under the pointer (the environment's pointed object).
    virtual rts_object_c* pointed() const;

private:
    void clear_keys();
    void set_key(uint32_t code, bool held);
    // Unless Shift is held the selection is dropped; then every object of team n is selected.
    void select_team(uint32_t team);
    // Whether the selection is exactly team n.
    bool selection_is_team(uint32_t team) const;
    bool step(bool forward);

    rts_layout_c* level_;
    rts_environment_c* environment_;
    std::unique_ptr<rts_sound_emitter_c> unselect_;
    bool shift_ = false, control_ = false, alt_ = false, up_ = false, down_ = false;
};
