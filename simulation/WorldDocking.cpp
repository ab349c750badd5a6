// The objects that dock: started toward their dock, withdrawn and stopped (their docking aborted), and
// let go when their dock leaves the world; and the docking phase of the world step.

#include "simulation/World.h"
#include "simulation/WorldWalks.h"
#include "world/behaviour/Behaviour.h"
#include "world/objects/Object.h"

using simulation::for_each_in_snapshot;
using simulation::unlink_nodes;

// Takes out of `objects` each object that is docking at `dock`, looked up by pointer; a docking
// object that `objects` does not hold is passed over.
void rts_simulation_world_c::remove_objects_docking_at(rts_object_list_t& objects, const rts_object_c* dock) const
{
    for (const rts_object_node_t* node = docking_.GetHeadNode(); node != docking_.GetSentinel(); node = node->next)
        if (node->element->get_behaviour()->get_dock().Get() == dock)
            if (rts_object_node_t* found = objects.FindNode(node->element.Get()))
                objects.RemoveElement(found);
}

void rts_simulation_world_c::withdraw_from_docking(const rts_object_set_t& set)
{
    for (rts_object_node_t* node = docking_.GetHeadNode(); node != docking_.GetSentinel();) {
        // Saved before the node is removed, because RemoveElement unlinks `node` and its `next`
        // could no longer be followed.
        rts_object_node_t* next = node->next;
        if (in_set(set, node->element.Get())) {
            rts_behaviour_c& b = *node->element->get_behaviour();
            // Unlike stop_docking, the object is not stopped in place here; only its docking is
            // aborted and its mode set to idle.
            b.abort_docking();
            b.set_mode(rts_behaviour_c::kIdle);
            docking_.RemoveElement(node);
        }
        node = next;
    }
}

void rts_simulation_world_c::start_docking(const rts_object_list_t& objects, const R<rts_object_c>& target)
{
    for (const rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next) {
        node->element->get_behaviour()->begin_docking(target);
        docking_.AddElement(node->element);
    }
}

void rts_simulation_world_c::stop_docking(const rts_object_set_t& set, rts_environment_c* environment)
{
    // Matching nodes are collected and unlinked only after the walk, so the walk can keep
    // following `node->next`.
    std::vector<rts_object_node_t*> nodes;
    for (rts_object_node_t* node = docking_.GetHeadNode(); node != docking_.GetSentinel(); node = node->next)
        if (in_set(set, node->element.Get())) {
            stop_in_place(node->element.Get());
            abort_docking(node->element, environment);
            nodes.push_back(node);
        }
    unlink_nodes(docking_, nodes);
}

// Leaves `docking_` untouched; each caller unlinks the object's node itself.
void rts_simulation_world_c::abort_docking(R<rts_object_c> object, rts_environment_c*)
{
    rts_behaviour_c& b = *object->get_behaviour();
    b.abort_docking();
    b.set_mode(rts_behaviour_c::kIdle);
    stop_in_place(object.Get());
}

void rts_simulation_world_c::remove_from_docking(const rts_object_c* object, rts_environment_c* environment)
{
    // Every object whose dock is `object` is aborted and unlinked, so that none keeps docking at
    // an object that is leaving the world.
    std::vector<rts_object_node_t*> nodes;
    for (rts_object_node_t* node = docking_.GetHeadNode(); node != docking_.GetSentinel(); node = node->next)
        if (node->element->get_behaviour()->get_dock().Get() == object) {
            abort_docking(node->element, environment);
            nodes.push_back(node);
        }
    unlink_nodes(docking_, nodes);
}

// ---- the docking phase

void rts_simulation_world_c::update_docking(rts_environment_c* environment)
{
    // An object may leave the list (taken aboard) during its own step.
    for_each_in_snapshot(docking_, [&](const R<rts_object_c>& o) {
        // Skips an object that an earlier object's step in this same pass took out of `docking_`
        // after the snapshot was made.
        if (docking_.FindNode(o.Get()) != nullptr)
            o->get_behaviour()->step_sequence(environment);
    });
}
