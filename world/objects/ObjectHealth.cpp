// An object's energy and economy: completion and scale, the explosion, selling and repairing, regeneration
// and charging, and the side's fund it pays from and is credited to.

#include "world/objects/Object.h"

#include <algorithm>
#include <cfloat>

#include "engine/render/Bounds.h"
#include "world/behaviour/Behaviour.h"
#include "world/objects/ObjectInternals.h"
#include "world/objects/Species.h"

using rts_object_internals::kHalfPi;
using rts_object_internals::sin_squared;

// Maps time t inside the window [start, start + duration] to a fraction from 0 to 1 and gives 0
// outside it. A start of FLT_MAX, as reset_from_prototype sets, keeps t below start, so an effect
// that has not started reads 0. A zero duration inside the window gives 1. For example, start 2,
// duration 4 and t 3 give 0.25.
float rts_object_c::effect_progress(float start, float duration, float t)
{
    if (!(start <= t && t <= start + duration))
        return 0.0f;
    return duration > 0.0f ? (t - start) / duration : 1.0f;
}

float rts_object_c::get_explosion_progress() const
{
    return effect_progress(explosion_start, explosion_duration, time);
}

float rts_object_c::get_shake() const
{
    if (!is_explosion_running())
        return 0.0f;
    // Raising to the 16th power makes the shake fall off fast: it is 1 when the explosion starts
    // and about 1.5e-5 at progress 0.5.
    return exactmath::Pow(1.0f - get_explosion_progress(), 16.0f);
}

// An object without a side credits nothing.
void rts_object_c::credit(double amount) const
{
    if (side != nullptr)
        side->set_fund(side->get_fund() + amount);
}

// The object pays only if the fund covers the whole amount; otherwise the fund is left as it was
// and the call returns false.
bool rts_object_c::pay(double amount) const
{
    if (side == nullptr || side->get_fund() < amount)
        return false;
    side->set_fund(side->get_fund() - amount);
    return true;
}

void rts_object_c::start_explosion(float t)
{
    // Only a finite, positive duration starts an explosion, and a running one is not restarted, so
    // explosion_start keeps its first value.
    if (!(explosion_duration > 0.0f && explosion_duration < FLT_MAX) || is_explosion_running())
        return;
    if (is_active())
        sounds_.play_explosion();
    if (has_class(OBJECT_DEMOLISHER))
        shock_wave_start = t;
    if (explosion_node_ != nullptr)
        explosion_node_->start_animation(t, false);
    explosion_start = t;
}

bool rts_object_c::is_damageable() const
{
    // A laser, a portal whose behaviour names a user, or an object flagged indestructible cannot
    // lose energy.
    const bool portal_in_use = has_class(OBJECT_PORTAL) && behaviour_ && !behaviour_->get_portal_user().IsEmpty();
    return !has_class(OBJECT_LASER) && !portal_in_use && (state_flags & OBJECT_STATE_INDESTRUCTIBLE) == 0;
}

void rts_object_c::set_energy(float value)
{
    if (is_destroyed())
        return;
    // An undamageable object can still gain energy. The value is clamped to [0, 1], so
    // set_energy(1.4) stores 1.
    if (is_damageable() || value > energy)
        energy = std::clamp(value, 0.0f, 1.0f);
    // For a resource deposit, the fill fraction follows energy, so damage drains the deposit as
    // well.
    if (resource_kind != RESOURCE_NONE)
        fill_fraction = energy;
    // Reaching zero destroys the object. The early return above stops a destroyed object from
    // coming through here again.
    if (energy == 0.0f)
        destroy(true);
}

// The amount is in absolute units: a capacity of 200 and an amount of 50 give a fill fraction of
// 0.25. A deposit then passes that fraction to set_energy as its energy.
void rts_object_c::set_filled(float amount)
{
    if (capacity > 0.0f)
        fill_fraction = std::clamp(amount / capacity, 0.0f, 1.0f);
    if (resource_kind != RESOURCE_NONE)
        set_energy(fill_fraction);
}

float rts_object_c::get_completion() const
{
    if (!is_finished())
        return 1.0f;
    float factor = 0.0f;
    // Computes 1.1 × cos²(p·π/2), capped at 1. The value holds at 1 early on and then falls to 0
    // at p = 1; at p = 0.5 it is 1.1 × 0.5 = 0.55.
    const float decomposition = std::min(
        1.0f, 1.1f * (1.0f - sin_squared(effect_progress(decomposition_start, composition_duration, time) * kHalfPi)));
    const float explosion = std::min(1.0f, 1.1f * (1.0f - sin_squared(get_explosion_progress() * kHalfPi)));
    // A destroyed object shrinks with its running explosion, and also with its decomposition when
    // it is being sold. Once no explosion is running, it reads 0.
    if (is_destroyed()) {
        if (is_explosion_running())
            factor = explosion * (is_selling() && is_decomposing() ? decomposition : 1.0f);
    } else if (is_decomposing()) {
        factor = decomposition;
    }
    return factor;
}

// With min 0.5, max 1.5, completion 1 and fill 0.5, the scale is 1.0.
float rts_object_c::get_scale() const { return scale_min + (scale_max - scale_min) * get_completion() * fill_fraction; }

float rts_object_c::get_mass() const
{
    // A side's mass_density comes first. An object without a side takes a density by resource
    // kind, or 2600 otherwise. The mass is zero when there is no bounding box.
    float density = 2600.0f;
    if (side != nullptr)
        density = side->mass_density;
    else if (resource_kind == RESOURCE_HYDROGENIUM)
        density = 917.0f;
    else if (resource_kind == RESOURCE_FERRUM)
        density = 7874.0f;
    else if (resource_kind == RESOURCE_URANIUM)
        density = 19070.0f;
    return density * (bounding_box_ ? bounding_box_->volume() : 0.0f);
}

bool rts_object_c::can_be_sold() const
{
    return side != nullptr && side->sell_allowed && !is_finished() && has_class(OBJECT_SELLABLE) &&
           side->retail_ratio * energy * cost > 0.0f;
}

bool rts_object_c::can_repair() const
{
    if (side == nullptr || !side->repair_allowed || is_finished())
        return false;
    // An object already repairing stays repairable, even at full energy, until repair_step clears
    // the flag.
    if ((state_flags & OBJECT_STATE_REPAIRING) != 0)
        return true;
    return has_class(OBJECT_REPAIRABLE) && side->repair_ratio * cost > 0.0f && energy < 1.0f;
}

float rts_object_c::get_retail_value() const { return side != nullptr ? side->retail_ratio * energy * cost : 0.0f; }

double rts_object_c::get_sale_value_owed() const
{
    if (!is_selling() || is_destroyed() || !is_decomposing())
        return 0.0;
    const float progress = effect_progress(decomposition_start, composition_duration, time);
    return static_cast<double>(get_retail_value()) * (1.0f - progress);
}

void rts_object_c::repair_step(float dt)
{
    if ((state_flags & OBJECT_STATE_REPAIRING) == 0 || side == nullptr || is_finished())
        return;
    // Take repair_ratio 0.5 and cost 400: the price is 200. At energy 0.75, 50 remains. With
    // efficiency 20 and dt 0.5, the step pays 10 and raises energy by 10/200 to 0.8.
    const double price = static_cast<double>(side->repair_ratio) * cost;
    const double remaining = price * (1.0 - energy);
    if (remaining > 0.0) {
        const double amount = std::min(remaining, static_cast<double>(side->get_repair_efficiency()) * dt);
        // If the fund falls short, nothing happens this step. The flag stays set, so the repair is
        // tried again next step.
        if (side->get_fund() >= amount) {
            side->set_fund(side->get_fund() - amount);
            set_energy(static_cast<float>(energy + amount / price));
        }
    }
    // The flag is cleared once energy is full.
    if (energy >= 1.0f)
        state_flags &= ~OBJECT_STATE_REPAIRING;
}

void rts_object_c::regeneration_step(float dt)
{
    const float rate = side != nullptr ? side->get_power_factor() * regeneration_efficiency : 0.0f;
    const float price = side != nullptr ? side->repair_ratio * cost : 0.0f;
    // Regeneration draws on no fund. It gains energy at the repair price's rate, scaled by the
    // side's power factor.
    if (rate > 0.0f && energy < 1.0f && price > 0.0f)
        set_energy(energy + rate * dt / price);
}

void rts_object_c::charging_step(float dt)
{
    const float rate = side != nullptr ? side->get_power_factor() * charge_efficiency : 0.0f;
    if (rate > 0.0f)
        charged = std::min(1.0f, charged + rate * dt);
}
