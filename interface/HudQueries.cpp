/*
 * Answers the HUD's questions about objects by reading their behaviour, their side and their
 * fields. Only is_attacking and attack_target accept a null object. The side-based values give 0
 * when the side is missing.
 */
#include "interface/HudQueries.h"

#include <algorithm>

#include "world/behaviour/Behaviour.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace hud_queries {

bool is_attacking(const rts_object_c* object)
{
    return object != nullptr && object->get_behaviour() != nullptr && object->get_behaviour()->is_attacking();
}

rts_object_c* attack_target(const rts_object_c* object)
{
    const rts_behaviour_c* b = object != nullptr ? object->get_behaviour() : nullptr;
    if (b == nullptr)
        return nullptr;
    // A projectile answers its behaviour's target whether or not the behaviour is attacking.
    if (object->is_projectile())
        return b->get_target().Get();
    return b->is_attacking() ? b->get_aim_target().Get() : nullptr;
}

// A cost of -5 gives 0; a cost of 7 gives 7.
float positive_value(const rts_object_c* object) { return std::max(object->cost, 0.0f); }

float uranium_amount(const rts_object_c* object)
{
    return object->resource_kind == RESOURCE_URANIUM ? object->capacity * object->fill_fraction : 0.0f;
}

float sensor_range(const rts_object_c* object)
{
    if (object->side == nullptr || object->is_gone())
        return 0.0f;
    // Radius 2, side range 3 and efficiency 0.5 give 2 x 3 x 0.5 = 3.
    return object->radius * object->side->get_sensor_range() * object->sensor_efficiency;
}

float shock_wave_range(const rts_object_c* object)
{
    if (object->side == nullptr)
        return 0.0f;
    return object->side->shock_wave_range * object->radius * object->shock_wave_efficiency;
}

float charge_rate(const rts_object_c* object)
{
    return object->side != nullptr ? object->charge_efficiency * object->side->get_power_factor() : 0.0f;
}

bool is_selectable_or_visible(const rts_object_c* object)
{
    // Only the hidden bit of state_flags counts here; the other state bits do not.
    return object->is_selectable() || (object->state_flags & OBJECT_STATE_HIDDEN) == 0;
}

bool has_selectable_object(const rts_environment_c* environment)
{
    // Walks the environment's linked list from its head and stops at the first selectable object;
    // an empty list answers false.
    for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (o->is_selectable())
            return true;
    return false;
}

} // namespace hud_queries
