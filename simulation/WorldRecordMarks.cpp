// The record marks: every object handed to the world to be recorded (the orders' objects and targets,
// appended records, shot records, a loaded game's records) is marked on its behaviour, so that removing
// an object that was never marked (a shot, most often) skips the walks over the records that could not
// hold it. In the spatial index's checked mode every removal of an unmarked object also searches the
// records, and finding it there is fatal.
#include <algorithm>

#include "base/errors/ErrorLog.h"
#include "simulation/World.h"
#include "world/behaviour/Behaviour.h"
#include "world/objects/Object.h"
#include "world/volume/SpatialGrid.h"

namespace {

bool record_marks_list_holds(const rts_object_list_t& list, const rts_object_c* object)
{
    return list.FindNode(object) != nullptr;
}

} // namespace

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

void rts_simulation_world_c::mark_all_recorded()
{
    for (const group_node_t* node = groups_.GetHeadNode(); node != groups_.GetSentinel(); node = node->next) {
        const rts_group_c& g = *node->element;
        mark_recorded(g.leader.Get());
        mark_recorded(g.members);
        mark_recorded(g.targets.members);
        for (const rts_object_node_t* m = g.members.GetHeadNode(); m != g.members.GetSentinel(); m = m->next)
            for (const R<rts_object_c>& own : m->element->get_behaviour()->own_targets())
                mark_recorded(own.Get());
    }
    for (const harvest_node_t* node = harvests_.GetHeadNode(); node != harvests_.GetSentinel(); node = node->next) {
        mark_recorded(node->element->members);
        mark_recorded(node->element->sources.members);
    }
    for (const teleport_node_t* node = teleports_.GetHeadNode(); node != teleports_.GetSentinel();
         node = node->next) {
        mark_recorded(node->element->members);
        mark_recorded(node->element->portal.Get());
    }
    mark_recorded(objects_);
    mark_recorded(docking_);
    for (const CListNode<rts_object_pair_c>* node = attachments_.GetHeadNode(); node != attachments_.GetSentinel();
         node = node->next) {
        mark_recorded(node->element->first.Get());
        mark_recorded(node->element->second.Get());
    }
    for (const CListNode<rts_shot_record_c>* node = shots_.GetHeadNode(); node != shots_.GetSentinel();
         node = node->next) {
        mark_recorded(node->element->get_shot().Get());
        mark_recorded(node->element->get_target().Get());
    }
}

bool rts_simulation_world_c::holds(const rts_object_c* o) const
{
    for (const group_node_t* node = groups_.GetHeadNode(); node != groups_.GetSentinel(); node = node->next) {
        const rts_group_c& g = *node->element;
        if (g.leader.Get() == o || record_marks_list_holds(g.members, o) ||
            record_marks_list_holds(g.targets.members, o))
            return true;
        for (const rts_object_node_t* m = g.members.GetHeadNode(); m != g.members.GetSentinel(); m = m->next) {
            const auto& own = m->element->get_behaviour()->own_targets();
            if (std::any_of(own.begin(), own.end(), [o](const R<rts_object_c>& t) { return t.Get() == o; }))
                return true;
        }
    }
    for (const harvest_node_t* node = harvests_.GetHeadNode(); node != harvests_.GetSentinel(); node = node->next)
        if (record_marks_list_holds(node->element->members, o) ||
            record_marks_list_holds(node->element->sources.members, o))
            return true;
    for (const teleport_node_t* node = teleports_.GetHeadNode(); node != teleports_.GetSentinel();
         node = node->next)
        if (node->element->portal.Get() == o || record_marks_list_holds(node->element->members, o))
            return true;
    if (record_marks_list_holds(objects_, o) || record_marks_list_holds(docking_, o))
        return true;
    for (const CListNode<rts_object_pair_c>* node = attachments_.GetHeadNode(); node != attachments_.GetSentinel();
         node = node->next)
        if (node->element->first.Get() == o || node->element->second.Get() == o)
            return true;
    for (const CListNode<rts_shot_record_c>* node = shots_.GetHeadNode(); node != shots_.GetSentinel();
         node = node->next)
        if (node->element->get_shot().Get() == o || node->element->get_target().Get() == o)
            return true;
    return false;
}

bool rts_simulation_world_c::may_hold(const rts_object_c* object) const
{
    if (object->get_behaviour()->may_be_recorded())
        return true;
    if (rts_spatial_index_mode() == kSpatialIndexChecked && holds(object))
        ErrorLog::FatalNoReturn("RTS", object->name.c_str(), "A record holds an object never marked as recorded!");
    return false;
}
