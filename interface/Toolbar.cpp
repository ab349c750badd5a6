/*
 * Runs the toolbar, a window whose scene children are command buttons acting on the player's
 * selected units. The constructor takes the scene, tooltip and speech cues out of the config, and
 * each scene child becomes a button whose index is its button_e value. Each frame, render picks
 * the hovered button, update sets every button's dissolve and animation from that pick and from
 * is_available, and render_over draws the hovered button's tooltip. Clicks and hot keys go through
 * run or run_right, which act only on qualifying selected units and report toolbar use to the
 * level only when something was done.
 */
#include "interface/Toolbar.h"

#include <cfloat>

#include "engine/objects/GeomObject.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "interface/FadingBox.h"
#include "interface/PointerHandOver.h"
#include "interface/PointerRay.h"
#include "interface/Selection.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"
#include "world/sound/Speech.h"

using namespace hud_selection;

namespace {

constexpr uint32_t kToolbarAlt = 18;

} // namespace

rts_toolbar_c::rts_toolbar_c(const char* name, rts_layout_c* level, rts_environment_c* environment, config_t config)
    : rts_window_c(name), level_(level), environment_(environment), config_(std::move(config)), scene_(config_.scene),
      tooltip_(config_.tooltip), sell_speech_(config_.sell_speech), repair_speech_(config_.repair_speech),
      cancel_speech_(config_.cancel_speech)
{
    // The owned pointers now live in the unique_ptrs, so they are cleared here and config_ is left
    // holding no second owner of them.
    config_.scene = nullptr;
    config_.tooltip = nullptr;
    config_.sell_speech = config_.repair_speech = config_.cancel_speech = nullptr;
    // Without a scene there are no buttons, and rendering and face counts do nothing.
    if (scene_)
        for (geom_object_c* o = scene_->objects().head(); o != nullptr; o = o->next)
            buttons_.push_back({o, o->end_time});
}

rts_toolbar_c::~rts_toolbar_c() = default;

void rts_toolbar_c::activate()
{
    // A repeated activate or deactivate is ignored; each real one clears alt_, so a key_up missed
    // while inactive cannot leave the key stuck.
    if (active_)
        return;
    rts_window_c::activate();
    alt_ = false;
}

void rts_toolbar_c::deactivate()
{
    if (!active_)
        return;
    alt_ = false;
    rts_window_c::deactivate();
}

rts_object_c* rts_toolbar_c::find_blast_candidate(const rts_environment_c* environment)
{
    rts_object_c* best = nullptr;
    float top = -FLT_MAX;
    for (rts_object_c* o : environment->units()) {
        // Writing !(cost > 0) also skips a NaN cost. A unit qualifies only with an annihilator or
        // an obliterator.
        if (!o->is_selectable() || !(o->get_cost() > 0.0f) ||
            (o->get_annihilator() == nullptr && o->get_obliterator() == nullptr))
            continue;
        // The comparison is strict, so the first unit wins ties. With priorities 3, 5, 5, the
        // first unit of priority 5 is kept.
        if (best == nullptr || o->get_priority() > top) {
            best = o;
            top = o->get_priority();
        }
    }
    return best;
}

bool rts_toolbar_c::is_available(int button) const
{
    // Blast is checked before the range test. It needs no selection, only a candidate whose charge
    // is exactly 1.
    if (button == BUTTON_BLAST) {
        const rts_object_c* candidate = find_blast_candidate(environment_);
        return candidate != nullptr && candidate->charged == 1.0f;
    }
    if (button < 0 || button >= BUTTON_COUNT)
        return false;
    // A button is available as soon as one selected unit qualifies. Destroy qualifies on any
    // selected unit at all.
    for (const rts_object_c* o : environment_->units()) {
        if (!is_selected(o))
            continue;
        switch (button) {
        case BUTTON_EVASIVE:
        case BUTTON_AGGRESSIVE:
            if (o->has_class(OBJECT_MILITARY))
                return true;
            break;
        case BUTTON_DESTROY: return true;
        case BUTTON_SELL:
            if (o->can_be_sold())
                return true;
            break;
        case BUTTON_REPAIR:
            if (o->can_repair())
                return true;
            break;
        default: break;
        }
    }
    return false;
}

void rts_toolbar_c::play(rts_speech_c* cue)
{
    if (cue != nullptr)
        environment_->play_speech(cue);
}

bool rts_toolbar_c::set_tactics(bool aggressive)
{
    rts_object_c* speaker = nullptr;
    float top = -FLT_MAX;
    for (rts_object_c* o : environment_->units()) {
        if (!is_selected(o) || !o->has_class(OBJECT_MILITARY))
            continue;
        // Evasive is tactics 0; aggressive is the class's own: 1 for an escort, 2 for any other unit.
        o->set_tactics(aggressive ? (o->has_class(OBJECT_ESCORT) ? 1u : 2u) : 0u, true);
        if (speaker == nullptr || o->get_priority() > top) {
            speaker = o;
            top = o->get_priority();
        }
    }
    if (speaker != nullptr)
        play_acknowledge_speech(environment_, speaker);
    return speaker != nullptr;
}

void rts_toolbar_c::run(int button)
{
    if (button == BUTTON_BLAST) {
        // Charge is tested again here, because key_hit calls run without going through
        // is_available.
        if (rts_object_c* candidate = find_blast_candidate(environment_); candidate && candidate->charged == 1.0f) {
            candidate->blast(true);
            play_acknowledge_speech(environment_, candidate);
            level_->note_interface_use(rts_layout_c::INTERFACE_USE_TOOLBAR);
        }
        return;
    }
    bool any = false;
    switch (button) {
    case BUTTON_EVASIVE: any = set_tactics(false); break;
    case BUTTON_AGGRESSIVE: any = set_tactics(true); break;
    case BUTTON_DESTROY:
        // Destroying leaves the selection, so the units are walked on a copy of the array.
        for (rts_object_c* o : rts_object_array_t(environment_->units()))
            if (is_selected(o)) {
                o->destroy(true);
                any = true;
            }
        break;
    case BUTTON_SELL:
        for (rts_object_c* o : rts_object_array_t(environment_->units()))
            if (is_selected(o) && o->can_be_sold()) {
                o->sell(true);
                any = true;
            }
        if (any)
            play(sell_speech_.get());
        break;
    case BUTTON_REPAIR:
        for (rts_object_c* o : environment_->units())
            if (is_selected(o) && o->can_repair()) {
                o->repair(true);
                any = true;
            }
        if (any)
            play(repair_speech_.get());
        break;
    default: break;
    }
    // Blast returns early and notes use itself. Every other button reports use only when at least
    // one unit was affected.
    if (any)
        level_->note_interface_use(rts_layout_c::INTERFACE_USE_TOOLBAR);
}

void rts_toolbar_c::run_right(int button)
{
    if (button != BUTTON_REPAIR)
        return;
    bool any = false;
    for (rts_object_c* o : environment_->units())
        if (is_selected(o) && o->can_repair()) {
            // Right-click stops a repair on the same units that a left-click would repair.
            o->disrepair(true);
            any = true;
        }
    if (any) {
        play(cancel_speech_.get());
        level_->note_interface_use(rts_layout_c::INTERFACE_USE_TOOLBAR);
    }
}

bool rts_toolbar_c::update(float time, float dt)
{
    now_ = time;
    const float inactive = config_.dissolve_inactive, active = config_.dissolve_active;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        geom_object_c* b = buttons_[i].object;
        // Every button's animation is frozen at its start, and only the hovered, available button
        // gets its loaded end time back.
        b->end_time = b->start_time;
        if (!inside_) {
            b->dissolve = inactive;
        } else if (!is_available(static_cast<int>(i))) {
            // An unavailable button sits midway between the two dissolve levels, e.g. inactive 0.2
            // and active 0.8 give 0.5. Loop index i is the button_e value, so a seventh child
            // counts as unavailable.
            b->dissolve = 0.5f * (inactive + active);
        } else if (b == hovered_) {
            b->end_time = buttons_[i].end; // the hovered button animates
            b->dissolve = config_.dissolve_selected;
        } else {
            b->dissolve = active;
        }
    }
    return true;
}

geom_object_c* rts_toolbar_c::pick() const
{
    CVector3 origin, direction;
    // If no ray passes through the pointer, nothing is hovered.
    if (!pointer_ray(scene_.get(), pointer_x_, pointer_y_, origin, direction))
        return nullptr;
    return scene_->pick(origin, direction);
}

int rts_toolbar_c::hovered_button() const
{
    if (hovered_ == nullptr)
        return -1;
    // Returns the hovered button's index in buttons_, or -1 when the pick hit nothing or hit an
    // object that is not a button.
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].object == hovered_)
            return static_cast<int>(i);
    return -1;
}

void rts_toolbar_c::render(float time, float dt, float curtain)
{
    if (!scene_)
        return;
    scene_->set_transparency(curtain);
    scene_->render(time);
    // The pick runs after the scene is drawn and only while the pointer is inside, so the next
    // update sees this frame's hover and the dimmed state outside.
    hovered_ = inside_ ? pick() : nullptr;
}

void rts_toolbar_c::render_over(float time, float dt, float curtain)
{
    const rts_species_c* side = level_->get_active_species();
    const int button = hovered_button();
    // The tooltip appears only for an available button, while a species is active.
    if (!tooltip_ || side == nullptr || button < 0 || button >= BUTTON_COUNT || !is_available(button))
        return;
    const float colour[3] = {side->color.x, side->color.y, side->color.z};
    tooltip_->render(time, last_activity_, pointer_x_, pointer_y_, config_.tooltips[button].c_str(), colour, curtain);
}

bool rts_toolbar_c::mouse_move(float x, float y, float dx, float dy)
{
    // last_activity_ moves only when the pointer actually moved, so a repeated identical event
    // does not restart the tooltip timing.
    if (dx != 0.0f || dy != 0.0f || x != pointer_x_ || y != pointer_y_) {
        last_activity_ = now_;
        pointer_x_ = x;
        pointer_y_ = y;
    }
    // The hit test is inclusive on all four edges of the configured rectangle.
    const bool over =
        config_.x <= x && x <= config_.x + config_.width && config_.y <= y && y <= config_.y + config_.height;
    return hand_over_pointer(*environment_, over, inside_);
}

bool rts_toolbar_c::activity()
{
    last_activity_ = now_;
    // Returns false, consuming the event, while the pointer is over the toolbar; otherwise it
    // passes the event on.
    return !inside_;
}

bool rts_toolbar_c::release()
{
    last_activity_ = now_;
    return true;
}

bool rts_toolbar_c::click(bool right)
{
    last_activity_ = now_;
    // A click outside passes through. A click inside is consumed even when it hits no available
    // button.
    if (!inside_)
        return true;
    const int button = hovered_button();
    if (button >= 0 && is_available(button)) {
        if (right)
            run_right(button);
        else
            run(button);
    }
    return false;
}

bool rts_toolbar_c::key_down(uint32_t code)
{
    // Only kToolbarAlt is tracked, and key events always pass on.
    if (code == kToolbarAlt)
        alt_ = true;
    return true;
}

bool rts_toolbar_c::key_up(uint32_t code)
{
    if (code == kToolbarAlt)
        alt_ = false;
    return true;
}

bool rts_toolbar_c::key_hit(uint32_t code)
{
    // The first matching action wins. Every action except destroy consumes the key.
    if (level_->is_hotkey(code, kEvasiveAction)) {
        run(BUTTON_EVASIVE);
        return false;
    }
    if (level_->is_hotkey(code, kAggressiveAction)) {
        run(BUTTON_AGGRESSIVE);
        return false;
    }
    if (level_->is_hotkey(code, kSellAction)) {
        run(BUTTON_SELL);
        return false;
    }
    if (level_->is_hotkey(code, kRepairAction)) {
        if (alt_)
            run_right(BUTTON_REPAIR);
        else
            run(BUTTON_REPAIR);
        return false;
    }
    if (level_->is_hotkey(code, kBlastAction)) {
        run(BUTTON_BLAST);
        return false;
    }
    if (level_->is_hotkey(code, kDestroyAction))
        run(BUTTON_DESTROY); // and the key goes on to the next window
    return true;
}

// Both face counts are 0 when there is no scene.
uint32_t rts_toolbar_c::count_faces() { return scene_ ? static_cast<uint32_t>(scene_->get_primitive_count(0)) : 0; }

uint32_t rts_toolbar_c::count_visible_faces()
{
    return scene_ ? static_cast<uint32_t>(scene_->get_visible_primitive_count(0)) : 0;
}
