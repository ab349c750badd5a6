// Damage and contact: the forces objects exert on each other and what a contact does.

#include <cfloat>
#include <cmath>

#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace {

// Full turn in radians: dividing it by a perturbation duration gives the angular rate of the
// burst.
constexpr float kTwoPi = 6.2831855f;

// Projectiles and kamikaze rams count a contact only with their own target.
bool is_projectile_or_ram(const rts_object_c& o) { return o.is_projectile() || o.has_class(OBJECT_KAMIKAZE); }

bool targets(const rts_object_c& o, const rts_object_c* other)
{
    // An object without a behaviour targets nothing, so this is false for it.
    return o.get_behaviour() != nullptr && o.get_behaviour()->get_target().Get() == other;
}

} // namespace

// While engaged, armour is scaled by sensibility_factor: armour 10 with a factor of 0.5 gives 5.
float rts_object_c::get_armour() const { return is_engaged() ? armor * sensibility_factor : armor; }

float rts_object_c::get_defence(const rts_object_c* attacker) const
{
    const float factor = side != nullptr && attacker != nullptr ? side->get_damage_factor(this, attacker) : 1.0f;
    // Defence is completion times armour times shield quality times the side's factor (1 without a
    // side or attacker): completion 0.5, armour 10 and shield 2 give 10.
    return get_completion() * get_armour() * shield_quality * factor;
}

float rts_object_c::get_damage(float force, const rts_object_c* attacker) const
{
    // Volatile objects take no damage from any force.
    if (has_class(OBJECT_VOLATILE))
        return 0.0f;
    const float defence = get_defence(attacker);
    // Without a defence there is no quotient: any push destroys, any healing wave heals fully.
    if (!(defence > 0.0f)) {
        if (force > 0.0f)
            return FLT_MAX;
        return force < 0.0f ? -FLT_MAX : 0.0f;
    }
    // Damage is force over defence: a force of 30 against a defence of 10 gives 3 energy units,
    // before scaling.
    return force / defence;
}

void rts_object_c::take_damage(float force, const rts_object_c* attacker, float scale)
{
    // A scale that is zero, negative or NaN ignores the hit.
    if (!(scale > 0.0f))
        return;
    const float damage = get_damage(force, attacker);
    // The FLT_MAX markers from get_damage become an outright kill or a full heal; otherwise energy
    // drops by damage times scale, so energy 0.8, damage 0.2 and scale 0.5 give 0.7, and negative
    // damage heals.
    if (damage == FLT_MAX)
        set_energy(0.0f);
    else if (damage == -FLT_MAX)
        set_energy(1.0f);
    else if (damage != 0.0f)
        set_energy(energy - damage * scale);
}

float rts_object_c::get_impact_force(const rts_object_c* hit) const
{
    const float factor = side != nullptr ? side->get_impact_force_factor(hit, this) : 1.0f;
    return get_completion() * get_armour() * impact_force_factor * factor;
}

float rts_object_c::get_shock_force(const rts_object_c* hit) const
{
    const float factor = side != nullptr ? side->get_impact_force_factor(hit, this) : 1.0f;
    // Unlike impact and parasite force, the shock force is not scaled by completion.
    return get_armour() * shock_wave_force_factor * factor;
}

float rts_object_c::get_parasite_force(const rts_object_c* hit) const
{
    const float factor = side != nullptr ? side->get_impact_force_factor(hit, this) : 1.0f;
    return get_completion() * get_armour() * parasite_force_factor * factor;
}

bool rts_object_c::apply_impact(rts_object_c* other, float strength)
{
    if (other == nullptr || other == this)
        return false;
    rts_object_c& o = *other;
    const bool neither_projectile = !is_projectile() && !o.is_projectile();
    // A contact counts when a projectile or ram meets its own target in either direction, or, with
    // neither being a projectile, when a sided object meets an unsided one and the sided one is
    // moving or the unsided one is volatile.
    const bool counts =
        (is_projectile_or_ram(*this) && targets(*this, &o)) || (is_projectile_or_ram(o) && targets(o, this)) ||
        (neither_projectile && side != nullptr && o.side == nullptr && (is_moving() || o.has_class(OBJECT_VOLATILE))) ||
        (neither_projectile && side == nullptr && o.side != nullptr && (is_moving() || has_class(OBJECT_VOLATILE)));
    if (!counts)
        return false;
    // Only the object on which this is called suffers; a contact that counts with zero strength
    // still returns true but does no harm.
    if (strength > 0.0f) {
        // An explosive that reaches its own target destroys itself instead of taking the impact
        // force.
        if (has_class(OBJECT_EXPLOSIVE) && targets(*this, &o))
            destroy(true);
        else
            take_damage(o.get_impact_force(this), &o, strength);
        // A surviving, moving object wobbles for the other's perturbation duration, at 2π over
        // that duration: a duration of 2 gives π radians per second.
        if (!is_destroyed() && is_moving() && o.perturbation_duration > 0.0f)
            body_->begin_burst(kTwoPi / o.perturbation_duration, o.perturbation_duration);
        state_flags |= OBJECT_STATE_HIT;
    }
    return true;
}
