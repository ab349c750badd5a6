// The six order operations through which every order enters the world, with the tests that pick the
// objects each one applies to.

#include "world/environment/Environment.h"

#include <algorithm>

#include "world/environment/WorldSimulation.h"
#include "world/hooks/NetCommandFront.h"
#include "world/objects/Species.h"

namespace {

// ---- the order tests

bool can_attack(const rts_object_c& o) { return o.can_attack(); }

bool may_dock_at(const rts_object_c& o, const rts_object_c& target)
{
    if (o.has_class(OBJECT_SINGLE) || o.is_gone() || target.is_gone() || !o.is_same_side(target))
        return false;
    const bool kind_fits =
        (target.has_class(OBJECT_DEPOT) && o.has_class(OBJECT_HARVESTER)) || target.has_class(OBJECT_TRANSPORTER);
    return kind_fits && o.radius <= target.dock_radius;
}

bool fits_portal(const rts_object_c& o, const rts_object_c& portal)
{
    return !o.has_class(OBJECT_SINGLE) && !o.is_gone() && !portal.is_gone() && portal.has_class(OBJECT_PORTAL) &&
           o.radius <= portal.portal_radius;
}

bool may_harvest(const rts_object_c& h, const rts_object_c& target)
{
    if (target.is_destroyed() || !target.has_arrived())
        return false;
    if (h.is_gone() || !h.has_class(OBJECT_HARVESTER) || h.fill_fraction == 1.0f || h.side == nullptr)
        return false;
    if (target.side != nullptr && !h.side->is_enemy(target.side))
        return false;
    if (target.resource_kind == 0) {
        if (!h.has_class(OBJECT_PARASITIC))
            return false;
    } else if (!(h.side->get_resource_quality(&target) > 0.0f)) {
        return false;
    }
    for (int i = 0; i < 4; ++i)
        if (!(h.get_motion_limit(i) >= 1.5f * target.get_motion_limit(i)))
            return false;
    return true;
}

void push_unique(rts_object_array_t& array, rts_object_c* o)
{
    if (std::find(array.begin(), array.end(), o) == array.end())
        array.push_back(o);
}

} // namespace

// ---- the six order operations

CVector3 rts_environment_c::clamp_to_radius(const CVector3& point) const
{
    const float length = point.Length();
    if (length > radius_ && length > 0.0f)
        return point * (radius_ / length);
    return point;
}

void rts_environment_c::move_group(const rts_object_array_t& objects, const CVector3& destination, bool move_only,
                                   bool issued_locally, bool exact)
{
    // An object that cannot move takes no part: it keeps its place and whatever it does there (a turret
    // among the units sent off goes on guarding), where a move would hold it on its way for good.
    scratch_.clear();
    for (rts_object_c* o : objects)
        if (!o->cannot_move())
            scratch_.push_back(o);
    const rts_object_array_t& movers = scratch_;
    if (!movers.empty()) {
        const CVector3 clamped = clamp_to_radius(destination);
        hook_carry_out(
            hook_, issued_locally, [&] { world_->move_group(movers, clamped, this, exact ? 1 : 0, move_only); },
            [&](CNetCommandFront& hook) { hook.event__Move(movers, clamped); });
    }
    orders_.add_move(objects, destination, move_only, issued_locally, exact);
}

void rts_environment_c::dock_object(rts_object_c* target, const rts_object_array_t& objects, bool issued_locally)
{
    scratch_.clear();
    if (target != nullptr && target->has_class(OBJECT_DEPOT | OBJECT_TRANSPORTER))
        for (rts_object_c* o : objects)
            if (may_dock_at(*o, *target))
                scratch_.push_back(o);
    // Like this operation, the hook takes the target first; the world takes the docking object first.
    const rts_object_array_t& docking = scratch_;
    const hook_route_t route(hook_, issued_locally);
    for (rts_object_c* object : docking)
        route.carry_out([&] { world_->dock_object(object, target, this); },
                        [&](CNetCommandFront& hook) { hook.event__Dock(target, object); });
    orders_.add_dock(target, objects, issued_locally);
}

void rts_environment_c::attack_group_to_group(const rts_object_array_t& targets, const rts_object_array_t& attackers,
                                              bool attack_only, bool issued_locally)
{
    scratch_.clear();
    for (rts_object_c* o : attackers)
        if (can_attack(*o))
            scratch_.push_back(o);
    // This operation takes the targets first; the world and the hook take the attackers first.
    const rts_object_array_t& able_attackers = scratch_;
    if (!able_attackers.empty() && !targets.empty())
        hook_carry_out(
            hook_, issued_locally, [&] { world_->attack_group_to_group(able_attackers, targets, this, attack_only); },
            [&](CNetCommandFront& hook) { hook.event__Attack(able_attackers, targets, attack_only); });
    orders_.add_attack(targets, attackers, attack_only, issued_locally);
}

void rts_environment_c::harvest(const rts_object_array_t& targets, const rts_object_array_t& harvesters,
                                bool issued_locally)
{
    scratch_.clear();
    scratch_targets_.clear();
    for (rts_object_c* h : harvesters)
        for (rts_object_c* t : targets)
            if (may_harvest(*h, *t)) {
                push_unique(scratch_, h);
                push_unique(scratch_targets_, t);
            }
    // This operation takes the targets first; the world and the hook take the harvesters first.
    const rts_object_array_t& able_harvesters = scratch_;
    const rts_object_array_t& harvested = scratch_targets_;
    if (!able_harvesters.empty() && !harvested.empty())
        hook_carry_out(
            hook_, issued_locally, [&] { world_->harvest(able_harvesters, harvested, this); },
            [&](CNetCommandFront& hook) { hook.event__Harvest(able_harvesters, harvested); });
    orders_.add_harvest(targets, harvesters, issued_locally);
}

void rts_environment_c::teleport_objects(rts_object_c* portal, const rts_object_array_t& objects, bool issued_locally)
{
    scratch_.clear();
    if (portal != nullptr && portal->has_class(OBJECT_PORTAL))
        for (rts_object_c* o : objects)
            if (fits_portal(*o, *portal))
                scratch_.push_back(o);
    // This operation takes the portal first; the world and the hook take the travelling objects first.
    const rts_object_array_t& travelling = scratch_;
    if (!travelling.empty())
        hook_carry_out(
            hook_, issued_locally, [&] { world_->teleport_objects(travelling, portal, this); },
            [&](CNetCommandFront& hook) { hook.event__Teleport(travelling, portal); });
    orders_.add_teleport(portal, objects, issued_locally);
}

void rts_environment_c::stop(const rts_object_array_t& objects, bool issued_locally)
{
    if (!objects.empty())
        hook_carry_out(
            hook_, issued_locally, [&] { world_->stop_command(objects, this); },
            [&](CNetCommandFront& hook) { hook.event__Stop(objects); });
    orders_.add_stop(objects, issued_locally);
}
