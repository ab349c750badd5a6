// The objects entering and leaving the environment (its lists, the index, the world's records and the
// order queue), and their selection.

#include "world/environment/Environment.h"

#include <algorithm>

#include "world/environment/WorldSimulation.h"

// ---- objects

void rts_environment_c::add_object(rts_object_c* object)
{
    if (object == nullptr)
        return;
    // The radius is measured before index_add reads it to widen the largest indexed radius, which
    // sets the reach of the neighbour searches.
    object->measure_radius();
    // Projectiles join the list's tail and everything else its head; index_add picks its rank key
    // by the same test, so the two must stay in step.
    if (object->is_projectile())
        link_tail(object);
    else
        link_head(object);
    // Only a non-projectile with a side is a unit; the index entry keeps this flag so a units-only
    // query can skip the rest.
    const bool unit = !object->is_projectile() && object->side != nullptr;
    if (unit)
        units_.push_back(object);
    index_add(object, unit);
    if (!object->is_projectile() && !object->has_class(OBJECT_VOLATILE) && !object->is_teleporting())
        solid_objects_.push_back(object);
    if (active_)
        object->activate(this);
}

void rts_environment_c::remove_object(rts_object_c* object)
{
    if (object == nullptr)
        return;
    // The object is unhooked from the world and the order queue before it leaves the list and the
    // index, and the queue is purged through a one-element scratch array.
    object->deactivate(this);
    world_->remove_object(object);
    scratch_.assign(1, object);
    orders_.purge_objects(scratch_);
    unlink(object);
    auto it = std::find(neighbours_.begin(), neighbours_.end(), object);
    if (it != neighbours_.end()) {
        // Erasing shifts every later neighbour one place left, so a steered index or update cursor
        // past it drops by one to stay on its object: removing index 2 with the cursor at 5 leaves
        // the cursor at 4, on the same object.
        const auto index = static_cast<std::size_t>(it - neighbours_.begin());
        neighbours_.erase(it);
        if (index < steered_index_)
            --steered_index_;
        if (updating_objects_ && index < update_cursor_)
            --update_cursor_;
    }
    remove_from(units_, object);
    remove_from(solid_objects_, object);
    index_remove(object);
    // Clearing the hovered pointer keeps the HUD from reading a removed object until the next
    // pick.
    if (hovered_ == object)
        hovered_ = nullptr;
}

void rts_environment_c::remove_from(rts_object_array_t& array, rts_object_c* object)
{
    // Every copy of the pointer is dropped; an absent object leaves the array unchanged.
    array.erase(std::remove(array.begin(), array.end(), object), array.end());
}

uint32_t rts_environment_c::count_selected() const
{
    uint32_t n = 0;
    for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
        if ((o->state_flags & OBJECT_STATE_SELECTED) != 0)
            ++n;
    return n;
}

void rts_environment_c::unselect_all()
{
    for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
        o->state_flags &= ~OBJECT_STATE_SELECTED;
}
