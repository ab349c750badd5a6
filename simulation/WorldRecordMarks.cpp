// The record marks: every object handed to the world to be recorded (the orders' objects and targets,
// appended records, shot records, a loaded game's records) is marked on its behaviour, so that removing
// an object that was never marked (a shot, most often) skips the walks over the records that could not
// hold it. In the spatial index's checked mode every removal of an unmarked object also searches the
// records, and finding it there is fatal.
#include "base/errors/ErrorLog.h"
#include "simulation/World.h"
#include "world/behaviour/Behaviour.h"
#include "world/objects/Object.h"
#include "world/volume/SpatialGrid.h"

void rts_simulation_world_c::mark_recorded(const rts_object_c* object)
{
    if (object != nullptr)
        object->get_behaviour()->mark_recorded();
}

void rts_simulation_world_c::mark_recorded(const rts_object_list_t& objects)
{
    for (const rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next)
        mark_recorded(node->element.Get());
}

// Every object a record holds, once per place that holds it (null handles included), until `visit`
// answers true; answers whether it did. The one list of what the records hold, for marking and checking.
template <typename Visit>
bool rts_simulation_world_c::any_held(Visit&& visit) const
{
    const auto any_in = [&visit](const rts_object_list_t& list) {
        for (const rts_object_node_t* node = list.GetHeadNode(); node != list.GetSentinel(); node = node->next)
            if (visit(node->element.Get()))
                return true;
        return false;
    };
    for (const group_node_t* node = groups_.GetHeadNode(); node != groups_.GetSentinel(); node = node->next) {
        const rts_group_c& g = *node->element;
        if (visit(g.leader.Get()) || any_in(g.members) || any_in(g.targets.members))
            return true;
        for (const rts_object_node_t* m = g.members.GetHeadNode(); m != g.members.GetSentinel(); m = m->next)
            for (const R<rts_object_c>& own : m->element->get_behaviour()->own_targets())
                if (visit(own.Get()))
                    return true;
    }
    for (const harvest_node_t* node = harvests_.GetHeadNode(); node != harvests_.GetSentinel(); node = node->next)
        if (any_in(node->element->members) || any_in(node->element->sources.members))
            return true;
    for (const teleport_node_t* node = teleports_.GetHeadNode(); node != teleports_.GetSentinel();
         node = node->next)
        if (visit(node->element->portal.Get()) || any_in(node->element->members))
            return true;
    if (any_in(objects_) || any_in(docking_))
        return true;
    for (const CListNode<rts_object_pair_c>* node = attachments_.GetHeadNode(); node != attachments_.GetSentinel();
         node = node->next)
        if (visit(node->element->first.Get()) || visit(node->element->second.Get()))
            return true;
    for (const CListNode<rts_shot_record_c>* node = shots_.GetHeadNode(); node != shots_.GetSentinel();
         node = node->next)
        if (visit(node->element->get_shot().Get()) || visit(node->element->get_target().Get()))
            return true;
    return false;
}

void rts_simulation_world_c::mark_all_recorded()
{
    any_held([](const rts_object_c* o) {
        mark_recorded(o);
        return false;
    });
}

bool rts_simulation_world_c::holds(const rts_object_c* object) const
{
    return any_held([object](const rts_object_c* o) { return o == object; });
}

bool rts_simulation_world_c::may_hold(const rts_object_c* object) const
{
    if (object->get_behaviour()->may_be_recorded())
        return true;
    if (rts_spatial_index_mode() == kSpatialIndexChecked && holds(object))
        ErrorLog::FatalNoReturn("RTS", object->name.c_str(), "A record holds an object never marked as recorded!");
    return false;
}
