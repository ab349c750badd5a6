// The behaviours of an object's tick that have no file of their own: activity, places, shock waves,
// annihilators and obliterators, portals, sensors, stealth, healing and guarding. Rates are per second of
// game time.

#include <algorithm>
#include <cfloat>

#include "world/behaviour/Behaviour.h"
#include "world/body/BodyMath.h"
#include "world/environment/Environment.h"
#include "world/environment/WorldSimulation.h"
#include "world/objects/ObjectInternals.h"
#include "world/objects/Species.h"

using rts_object_internals::kPi;
using rts_object_internals::sin_squared;

namespace {

// The object takes part in a running group action (a group move or attack).
bool in_group_action(const rts_object_c& o)
{
    const rts_behaviour_c* b = o.get_behaviour();
    return b != nullptr && b->in_group() && b->get_mode() != rts_behaviour_c::kIdle;
}

bool is_enemy_of(const rts_object_c& self, const rts_object_c& other)
{
    return self.side != nullptr && other.side != nullptr && self.side->is_enemy(other.side);
}

} // namespace

// ---- activity

bool rts_object_c::is_engaged() const
{
    if ((state_flags & (OBJECT_STATE_LAUNCHED | OBJECT_STATE_PLACED | OBJECT_STATE_MARKED)) != 0)
        return true;
    const rts_behaviour_c* b = behaviour_.get();
    return b != nullptr && (b->holds_target() || b->is_attacking() || b->has_fired());
}

bool rts_object_c::is_busy() const
{
    return !has_arrived() || (behaviour_ && behaviour_->get_mode() != rts_behaviour_c::kIdle) || is_engaged() ||
           is_launching() || is_building() || is_composing() || is_decomposing();
}

// ---- places

CVector3 rts_object_c::to_world_direction(const CVector3& local) const
{
    return matrix_from_angles(rotation).RotateVector(local);
}

CVector3 rts_object_c::get_work_point() const
{
    return has_class(OBJECT_HARVESTER) ? to_world_point(harvest_place) : position;
}

CVector3 rts_object_c::get_approach_point() const
{
    if (has_class(OBJECT_HARVESTER))
        return rts_math_unit(to_world_direction(harvest_place));
    return rts_math_unit(-direction);
}

// ---- shock wave

void rts_object_c::shock_wave_step(rts_environment_c* environment, float dt)
{
    if (!is_shock_wave_running()) {
        if (shock_wave_node_ != nullptr)
            shock_wave_node_->stop_animation();
        return;
    }
    const float p = effect_progress(shock_wave_start, shock_wave_duration, time);
    const float range = side != nullptr ? side->shock_wave_range * radius * shock_wave_efficiency : 0.0f;
    const float r = range * sin_squared(p * kPi * 0.5f);
    const float k = sin_squared(p * kPi);
    if (r <= 0.0f || k <= 0.0f || environment == nullptr)
        return;
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
        if ((o->position - position).Length() - o->radius > r)
            continue;
        const float f = get_shock_force(o) * k;
        if (f < 0.0f) {
            // A healing wave helps only its own side.
            if (side != nullptr && o->side == side)
                o->take_damage(f, nullptr, dt);
            continue;
        }
        if (o->side != nullptr && !(side != nullptr && side->is_enemy(o->side)))
            continue; // allies and the own side are spared
        if (has_class(OBJECT_RECLAIMER) && side != nullptr && o->resource_kind != RESOURCE_NONE) {
            const float damage = o->get_damage(f, nullptr);
            const float available = o->get_filled_amount();
            const float amount = damage == FLT_MAX ? available : std::min(available, damage * o->capacity * dt);
            if (amount > 0.0f) {
                o->set_filled(available - amount);
                credit(static_cast<double>(side->get_resource_quality(o)) * amount);
            }
        } else {
            o->take_damage(f, nullptr, dt);
        }
    }
}

// ---- annihilators and obliterators

void rts_object_c::set_annihilator(rts_object_c* template_object, uint32_t quota)
{
    if (annihilator_ != nullptr && annihilator_ != template_object)
        annihilator_->release();
    annihilator_ = template_object;
    annihilator_quota = quota;
}

void rts_object_c::set_obliterator(rts_object_c* template_object, uint32_t quota)
{
    if (obliterator_ != nullptr && obliterator_ != template_object)
        obliterator_->release();
    obliterator_ = template_object;
    obliterator_quota = quota;
}

void rts_object_c::release_annihilators(rts_environment_c* environment)
{
    if ((state_flags & OBJECT_STATE_ANNIHILATORS) == 0 || is_finished())
        return;
    rts_object_array_t candidates;
    if (environment != nullptr)
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if ((o->state_flags & OBJECT_STATE_HIDDEN) == 0 && !o->is_destroyed() && !o->is_moving() &&
                is_enemy_of(*this, *o))
                candidates.push_back(o);
    if (!candidates.empty() && annihilator_ != nullptr)
        for (uint32_t n = 0; n < annihilator_quota; ++n) {
            rts_object_c* a = annihilator_->clone();
            rts_object_c* target = candidates[n % candidates.size()];
            const CVector3 angles(rts_random_range(0.0f, kRtsTwoPi), rts_random_range(0.0f, kRtsPi), 0.0f);
            a->time = time;
            a->get_behaviour()->set_target(R<rts_object_c>(target));
            a->launch(environment, position, angles, CVector3(), CVector3());
            rts_keep_on_target(environment, a, target);
        }
    state_flags &= ~OBJECT_STATE_ANNIHILATORS;
}

void rts_object_c::release_obliterators(rts_environment_c* environment)
{
    if ((state_flags & OBJECT_STATE_OBLITERATORS) == 0 || is_finished() || is_busy())
        return;
    // A blast's obliterators come out through the launch point as long as it is free; while it is taken
    // they wait on board. (A savegame without the count releases one quota.)
    if (obliterators_left_ == 0)
        obliterators_left_ = obliterator_quota;
    while (obliterator_ != nullptr && obliterators_left_ > 0 && can_launch(environment, *obliterator_)) {
        rts_object_c* o = obliterator_->clone();
        o->set_tactics(2, false);
        o->state_flags |= OBJECT_STATE_FROM_CARRIER;
        if (!launch_product(environment, o)) {
            o->release();
            break;
        }
        --obliterators_left_;
    }
    if (obliterator_ == nullptr || obliterators_left_ == 0)
        state_flags &= ~OBJECT_STATE_OBLITERATORS;
}

// ---- portals

void rts_object_c::portal_link(rts_environment_c* environment, rts_object_c* other)
{
    if (other == nullptr || !has_class(OBJECT_PORTAL) || other->get_prototype() != get_prototype())
        return;
    behaviour_->set_portal_link(other, environment);
}

// ---- sensors, stealth, healing and guarding

float rts_object_c::get_sensor_range() const
{
    if (side == nullptr || is_finished())
        return 0.0f;
    return side->get_sensor_range() * sensor_efficiency * radius;
}

bool rts_object_c::skips_target(const rts_object_c& other) const { return rts_target_skip_c(*this).skips(other); }

rts_target_skip_c::rts_target_skip_c(const rts_object_c& object) : position_(object.position)
{
    if (object.is_finished())
        rule_ = rule_t::every;
    else if (!object.can_attack())
        rule_ = rule_t::none;
    else
        rule_ = object.has_class(OBJECT_HEALER) ? rule_t::sensed_and_hurt : rule_t::sensed;
    if (rule_ == rule_t::sensed || rule_ == rule_t::sensed_and_hurt)
        range_ = object.get_sensor_range();
}

bool rts_target_skip_c::skips(const rts_object_c& other) const
{
    switch (rule_) {
    case rule_t::every: return true;
    case rule_t::none: return false;
    default: break;
    }
    if (other.is_destroyed() || (other.position - position_).Length() > range_)
        return true;
    return rule_ == rule_t::sensed_and_hurt && other.get_energy() >= 0.5f;
}

bool rts_object_c::is_visible_to(const rts_object_c& observer) const
{
    return is_visible_from(observer.position, observer.get_sensor_range());
}

bool rts_object_c::is_visible_from(const CVector3& point, float range) const
{
    return (state_flags & OBJECT_STATE_HIDDEN) == 0 && range >= (position - point).Length();
}

void rts_object_c::stealth_step(rts_environment_c* environment)
{
    state_flags &= ~OBJECT_STATE_HIDDEN;
    if (is_engaged() || (state_flags & OBJECT_STATE_HIT) != 0 || is_finished())
        return;
    if (environment != nullptr)
        for (const rts_object_c* d = environment->get_head(); d != nullptr; d = d->get_next())
            if (d != this && d->has_class(OBJECT_STEALTH_DETECTOR) && is_visible_to(*d))
                return;
    state_flags |= OBJECT_STATE_HIDDEN;
}

bool rts_object_c::within_guns(const rts_object_c& other) const { return guns_reach(other.position, other.radius); }

bool rts_object_c::guns_reach(const CVector3& point, float other_radius) const
{
    if (behaviour_ == nullptr || behaviour_->get_gun_count() == 0)
        return false;
    const CVector3 d = point - position;
    return !(d.Length() - other_radius - radius - 0.001f > behaviour_->get_gun_range());
}

bool rts_object_c::defends_out_of_reach(rts_environment_c* environment) const
{
    if (environment == nullptr || environment->get_world() == nullptr || behaviour_ == nullptr)
        return false;
    // Nothing but the attack keeps it busy.
    if (!has_arrived() || is_launching() || is_building() || is_composing() || is_decomposing() ||
        (state_flags & (OBJECT_STATE_LAUNCHED | OBJECT_STATE_PLACED | OBJECT_STATE_MARKED)) != 0 ||
        behaviour_->holds_target() || behaviour_->get_mode() != rts_behaviour_c::kAttacking)
        return false;
    return environment->get_world()->defends_out_of_reach(this);
}

void rts_object_c::guard_search(rts_environment_c* environment, bool in_reach_only)
{
    if (environment == nullptr || !has_class(OBJECT_HEALER | OBJECT_MILITARY | OBJECT_GUARD))
        return;
    // One sensor range for the whole walk; the distance comes before the tests of role and side. Healers
    // and soldiers look only at the units of sides (no projectiles): the environment keeps them in one
    // array; a guard looks at the whole object list for missiles.
    const float range = get_sensor_range();
    const float range_squared = range * range;
    rts_object_array_t& found = search_scratch_;
    found.clear();
    auto consider = [&](rts_object_c* o) {
        if (o == this || o->is_destroyed() || (o->state_flags & OBJECT_STATE_HIDDEN) != 0)
            return;
        const CVector3 d = o->position - position;
        if (d.Dot(d) > range_squared)
            return;
        bool take = false;
        if (has_class(OBJECT_HEALER) && !o->is_projectile() && is_same_side(*o) && o->energy < 0.5f)
            take = true;
        if (!take && has_class(OBJECT_MILITARY) && !o->is_projectile() && is_enemy_of(*this, *o))
            take = tactics == 1 || tactics == 2 || o->is_engaged() || in_group_action(*o);
        if (!take && has_class(OBJECT_GUARD) && o->has_class(OBJECT_MISSILE) && is_enemy_of(*this, *o))
            take = true;
        if (take)
            found.push_back(o);
    };
    // The environment's index gives the objects that may lie within the range, in the walk's order.
    const auto order =
        has_class(OBJECT_GUARD) ? rts_environment_c::near_order_t::list : rts_environment_c::near_order_t::units;
    for (rts_object_c* o : environment->objects_near(position, range, order))
        consider(o);
    if (in_reach_only) {
        // A unit that stands aiming at enemies out of its reach answers one within it: the attack is made
        // again from what it sees now, the enemies within its guns first, those aiming at it foremost.
        // With none within its guns its attack stays as it is.
        auto rank = [this](const rts_object_c* o) {
            if (!within_guns(*o))
                return 2;
            const rts_behaviour_c* b = o->get_behaviour();
            return b != nullptr && b->get_aim_target().Get() == this ? 0 : 1;
        };
        // Most ticks find none within the guns: leave before the sort (which takes a buffer).
        if (std::none_of(found.begin(), found.end(), [&rank](const rts_object_c* o) { return rank(o) != 2; }))
            return;
        // The targets it was aimed at stay in the attack while it sees them (the one the player or a
        // script named need not be one its search would take), after those it found.
        const std::size_t searched = found.size();
        if (const rts_world_c* world = environment->get_world())
            world->append_attack_targets(this, found);
        const auto first_appended = found.begin() + static_cast<std::ptrdiff_t>(searched);
        found.erase(std::remove_if(first_appended, found.end(),
                                   [&](rts_object_c* t) {
                                       const CVector3 d = t->position - position;
                                       return t == this || t->is_destroyed() ||
                                              (t->state_flags & OBJECT_STATE_HIDDEN) != 0 || d.Dot(d) > range_squared ||
                                              std::find(found.begin(), first_appended, t) != first_appended;
                                   }),
                    found.end());
        std::stable_sort(found.begin(), found.end(),
                         [&rank](const rts_object_c* a, const rts_object_c* b) { return rank(a) < rank(b); });
    }
    if (!found.empty()) {
        rts_object_array_t me(1, this);
        environment->attack_group_to_group(found, me, tactics == 2, false);
    }
}
