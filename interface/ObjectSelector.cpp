/*
 * Turns left clicks on the hovered object and the selection hot keys into changes of the
 * environment's selection, and keeps each object's team number. key_down and key_up record which
 * of Shift, Control, Alt, Up and Down are held, and the handlers read those flags to choose
 * between toggling, replacing, adding or assigning. Handlers return true to let an event pass on
 * and false to consume it.
 */
#include "interface/ObjectSelector.h"

#include "interface/Selection.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/sound/SoundEmitter.h"

using namespace hud_selection;

namespace {

constexpr uint32_t kShift = 16;
constexpr uint32_t kControl = 17;
constexpr uint32_t kAlt = 18;
constexpr uint32_t kUp = 38;
constexpr uint32_t kDown = 40;
// Team 0 means no team, so team numbers run from 1 to kTeams.
constexpr uint32_t kTeams = 9;

} // namespace

rts_object_selector_c::rts_object_selector_c(const char* name, rts_layout_c* level, rts_environment_c* environment,
                                             rts_sound_emitter_c* unselect_sound)
    : rts_window_c(name), level_(level), environment_(environment), unselect_(unselect_sound)
{}

rts_object_selector_c::~rts_object_selector_c() = default;

rts_object_c* rts_object_selector_c::pointed() const { return environment_->get_hovered_object(); }

void rts_object_selector_c::clear_keys() { shift_ = control_ = alt_ = up_ = down_ = false; }

void rts_object_selector_c::activate()
{
    if (active_)
        return;
    rts_window_c::activate();
    clear_keys();
}

void rts_object_selector_c::deactivate()
{
    if (!active_)
        return;
    clear_keys();
    rts_window_c::deactivate();
}

void rts_object_selector_c::set_key(uint32_t code, bool held)
{
    switch (code) {
    case kShift: shift_ = held; break;
    case kControl: control_ = held; break;
    case kAlt: alt_ = held; break;
    case kUp: up_ = held; break;
    case kDown: down_ = held; break;
    default: break;
    }
}

bool rts_object_selector_c::key_down(uint32_t code)
{
    set_key(code, true);
    // Presses always pass on, so other elements still see the keys.
    return true;
}

bool rts_object_selector_c::key_up(uint32_t code)
{
    set_key(code, false);
    return true;
}

bool rts_object_selector_c::left_button_click()
{
    rts_object_c* h = pointed();
    // No pointed object, an unselectable one, or Alt held lets the click pass on.
    if (h == nullptr || !h->is_selectable() || alt_)
        return true;
    // Shift toggles the clicked object alone, and only a newly added object speaks.
    if (shift_) {
        if (is_selected(h)) {
            unselect(h);
        } else {
            select(h);
            play_request_speech(environment_, h);
        }
        return false;
    }
    // Otherwise an unselected object becomes the sole selection. Clicking a selected object widens
    // the selection to its whole team (a selected team-3 object selects all of team 3), or to
    // every object of its prototype when it has no team.
    if (!is_selected(h)) {
        environment_->unselect_all();
        select(h);
    } else if (h->team == 0) {
        environment_->unselect_all();
        for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
            if (o->get_prototype() == h->get_prototype())
                select(o);
    } else {
        const uint32_t team = h->team;
        environment_->unselect_all();
        for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
            if (o->team == team)
                select(o);
    }
    play_request_speech(environment_, h);
    return false;
}

bool rts_object_selector_c::right_button_click()
{
    // An arrow key held, or an empty selection, lets the click pass on.
    if (up_ || down_ || environment_->count_selected() == 0)
        return true;
    environment_->unselect_all();
    if (unselect_)
        unselect_->play();
    return false;
}

bool rts_object_selector_c::selection_is_team(uint32_t team) const
{
    // Each object must be selected exactly when it carries the team, so an empty team with an
    // empty selection also matches.
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if ((o->team == team) != is_selected(o))
            return false;
    return true;
}

void rts_object_selector_c::select_team(uint32_t team)
{
    if (!shift_)
        environment_->unselect_all();
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if (o->team == team)
            select(o);
    play_selection_speech(environment_);
}

bool rts_object_selector_c::step(bool forward)
{
    bool any = false;
    // Without a selectable object the search below would not end, so the key passes on.
    for (rts_object_c* o = environment_->get_head(); o != nullptr && !any; o = o->get_next())
        any = o->is_selectable();
    if (!any)
        return true;
    // From the first selected object (previous) or the last one (next); with none, from the list's end.
    rts_object_c* from = nullptr;
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if (is_selected(o)) {
            from = o;
            if (!forward)
                break;
        }
    environment_->unselect_all();
    rts_object_c* o = from;
    // Walks the list with wrap-around (forward from the tail goes to the head) until a selectable
    // object turns up; the check above ensures one exists.
    do {
        if (forward)
            o = (o == nullptr || o->get_next() == nullptr) ? environment_->get_head() : o->get_next();
        else
            o = (o == nullptr || o->get_previous() == nullptr) ? environment_->get_tail() : o->get_previous();
    } while (!o->is_selectable());
    select(o);
    play_request_speech(environment_, o);
    return true;
}

bool rts_object_selector_c::key_hit(uint32_t code)
{
    // Team n's hot key is row kFirstTeamRow + n - 1.
    for (uint32_t n = 1; n <= kTeams; ++n) {
        if (!level_->is_hotkey(code, kFirstTeamRow + static_cast<int>(n) - 1))
            continue;
        // Members of team n first lose it, then each selected object takes n, so a selected member
        // keeps it and one from another team moves over.
        if (control_) {
            for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next()) {
                if (o->team == n)
                    o->team = 0;
                if (is_selected(o))
                    o->team = n;
            }
            return false;
        }
        // A second press passes on, so that a later element can act on it (the camera frames the team).
        const bool already = selection_is_team(n);
        select_team(n);
        return alt_ || already;
    }
    if (level_->is_hotkey(code, kNextTeamRow)) {
        // Starts after the highest team in the selection, or at 0 when nothing is selected.
        uint32_t start = 0;
        for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
            if (is_selected(o) && o->team > start)
                start = o->team;
        if (!shift_)
            environment_->unselect_all();
        uint32_t team = start;
        for (uint32_t tries = 0; tries < kTeams; ++tries) {
            // Cycles through 1 to 9: from 9 the next is 9 % 9 + 1 = 1. From 3 the tries run 4 to
            // 9, then 1, 2, 3, so the start team is tried last and the first team with a member is
            // selected.
            team = team % kTeams + 1;
            bool carried = false;
            for (rts_object_c* o = environment_->get_head(); o != nullptr && !carried; o = o->get_next())
                carried = o->team == team;
            if (carried) {
                for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
                    if (o->team == team)
                        select(o);
                play_selection_speech(environment_);
                break;
            }
        }
        return true;
    }
    if (level_->is_hotkey(code, kAllRow)) {
        for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
            if (!is_selected(o))
                select(o);
        play_selection_speech(environment_);
        return false;
    }
    if (level_->is_hotkey(code, kMilitaryRow)) {
        environment_->unselect_all();
        for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
            if (o->has_class(OBJECT_MILITARY))
                select(o);
        play_selection_speech(environment_);
        return false;
    }
    if (level_->is_hotkey(code, kSameTypeRow)) {
        // The selection is copied first, so objects selected in the loop add no prototypes. Every
        // object sharing a prototype with an originally selected one is added.
        rts_object_array_t selected;
        collect_selected(environment_, selected);
        for (rts_object_c* s : selected)
            for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
                if (!is_selected(o) && o->get_prototype() == s->get_prototype())
                    select(o);
        play_selection_speech(environment_);
        return false;
    }
    if (level_->is_hotkey(code, kPreviousRow))
        return step(false);
    if (level_->is_hotkey(code, kNextRow))
        return step(true);
    // Any other key passes on.
    return true;
}
