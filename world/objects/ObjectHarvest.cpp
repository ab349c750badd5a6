// Harvesting: a harvester's load from its source, its search for a source and its way back to a depot.

#include "world/objects/Object.h"

#include <algorithm>
#include <cfloat>

#include "world/behaviour/Behaviour.h"
#include "world/environment/Environment.h"
#include "world/objects/Species.h"

void rts_object_c::harvest_load_step(float dt)
{
    if (!behaviour_->is_collecting())
        return;
    R<rts_object_c> source = behaviour_->get_harvest_source();
    if (!source)
        return;
    rts_object_c& t = *source;
    const float rate = side->get_harvest_efficiency() * dt;
    float amount = 0.0f;
    if (t.resource_kind != RESOURCE_NONE) {
        amount = std::min(rate, t.get_filled_amount());
        t.set_filled(t.get_filled_amount() - amount);
    } else if (has_class(OBJECT_PARASITIC)) {
        t.take_damage(get_parasite_force(&t), nullptr, dt);
        amount = rate;
    }
    const float gained = side->get_resource_quality(&t) * amount;
    if (capacity > 0.0f)
        set_filled(get_filled_amount() + gained);
    else
        credit(gained);
}

bool rts_object_c::is_harvestable_by(const rts_object_c& h) const
{
    if (is_moving() || is_finished())
        return false;
    if (!(h.get_completion() * h.fill_fraction < 1.0f) || h.side == nullptr)
        return false;
    if (side != nullptr && !h.side->is_enemy(side))
        return false;
    const float quality = h.side->get_resource_quality(this);
    if (!(quality > 0.0f && quality >= 0.5f))
        return false;
    if (resource_kind == RESOURCE_NONE && !h.has_class(OBJECT_PARASITIC))
        return false;
    // The harvester keeps up with what it harvests, as the harvest order asks.
    for (int i = 0; i < 4; ++i)
        if (!(h.get_motion_limit(i) >= 1.5f * get_motion_limit(i)))
            return false;
    return true;
}

void rts_object_c::harvest_search(rts_environment_c* environment)
{
    state_flags &= ~OBJECT_STATE_HARVEST_SEARCH;
    if (environment == nullptr)
        return;
    rts_object_array_t found;
    const float range = get_sensor_range();
    const auto gather = [&](const CVector3& from, bool deposits_only) {
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (o != this && (!deposits_only || o->resource_kind != RESOURCE_NONE) && !o->is_destroyed() &&
                o->is_visible_from(from, range) && o->is_harvestable_by(*this))
                found.push_back(o);
    };
    gather(position, false);
    // A harvester that has worked a field and sees no source where its launch left it (a depot may
    // launch it away from the field, farther than its sensors reach) goes back to the field it knows:
    // the deposits within its sensor range of the place where its last source stood (deposits stay
    // where they are; what a parasitic harvester drained may have gone anywhere). Without them it
    // would stand there, empty, for good.
    if (found.empty() && behaviour_->is_harvest_bound())
        gather(behaviour_->get_harvest_point(), true);
    if (!found.empty()) {
        rts_object_array_t me(1, this);
        environment->harvest(found, me, false);
    }
}

rts_object_c* rts_object_c::find_nearest_depot(rts_environment_c* environment) const
{
    return nearest_depot(environment, false);
}

rts_object_c* rts_object_c::nearest_depot(rts_environment_c* environment, bool that_takes_it) const
{
    rts_object_c* nearest = nullptr;
    float best = FLT_MAX;
    if (environment == nullptr)
        return nullptr;
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
        if (o == this || !o->has_class(OBJECT_DEPOT) || o->side != side || o->is_finished())
            continue;
        if (that_takes_it && (!(radius < o->dock_radius) || !o->is_visible_to(*this)))
            continue;
        const float d = (o->position - position).Length();
        if (d < best) {
            best = d;
            nearest = o;
        }
    }
    return nearest;
}

void rts_object_c::return_to_depot(rts_environment_c* environment)
{
    if (!(capacity > 0.0f) || !behaviour_->get_loading() || side == nullptr)
        return;
    if (rts_object_c* depot = nearest_depot(environment, true)) {
        rts_object_array_t me(1, this);
        environment->dock_object(depot, me, false);
    }
}
