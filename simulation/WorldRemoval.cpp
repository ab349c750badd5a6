// An object that leaves the world: taken out of every record that holds it (a "Sphere" group that loses
// a member falls apart into groups of one), its portal link, its reservation and the objects docking at
// it; and what other objects and records hold of it.

#include "simulation/World.h"
#include "simulation/WorldWalks.h"
#include "world/behaviour/Behaviour.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"

using simulation::for_each_in_snapshot;
using simulation::for_each_node;

void rts_simulation_world_c::remove_object(R<rts_object_c> object, rts_environment_c* environment)
{
    if (!object)
        return;
    remove_from_records(object, environment);
    release_goal(object.Get());
    remove_from_docking(object.Get(), environment);
}

void rts_simulation_world_c::remove_from_records(const R<rts_object_c>& object, rts_environment_c* environment)
{
    rts_object_c* o = object.Get();
    // Only an object marked as recorded can be held by the groups, the lone moves, docking, attachments
    // and shot records: the removal of any other (a shot, most often) skips their walks.
    const bool held = may_hold(o);
    // 1. Groups: a "Sphere" group that loses a member falls apart into groups of one. An object no group
    // holds only sweeps out the empty groups (unless it is a projectile).
    rts_group_list_t reformed;
    if (held)
        for_each_in_snapshot(groups_, [&](const R<rts_group_c>& g) {
            const bool member = g->members.FindNode(o) != nullptr;
            g->remove_object(object);
            if (member && g->is_sphere() && !g->is_empty())
                reform_group(g, reformed);
            if (g->is_empty() && !o->is_projectile())
                remove_group(g);
        });
    else if (!o->is_projectile())
        for_each_in_snapshot(groups_, [&](const R<rts_group_c>& g) {
            if (g->is_empty())
                remove_group(g);
        });
    adopt_pieces(reformed);
    // 2. Harvest records.
    for_each_in_snapshot(harvests_, [&](const R<rts_harvest_operation_c>& r) {
        r->remove_object(object);
        if (r->is_empty() || r->is_done())
            remove_harvest_record(r);
    });
    // 3. The portal link.
    unlink_portal(o);
    // 4. Teleport records.
    for_each_in_snapshot(teleports_, [&](const R<rts_teleport_operation_c>& r) {
        r->remove_object(object);
        if (r->is_empty())
            remove_teleport_record(r);
    });
    // 5. Its own docking, the attachments that name it and its own move alone.
    if (held) {
        if (rts_object_node_t* node = docking_.FindNode(o)) {
            abort_docking(node->element, environment);
            docking_.RemoveElement(node);
        }
        for (CListNode<rts_object_pair_c>* node = attachments_.GetHeadNode(); node != attachments_.GetSentinel();) {
            CListNode<rts_object_pair_c>* next = node->next;
            if (node->element->first.Get() == o || node->element->second.Get() == o)
                attachments_.RemoveElement(node);
            node = next;
        }
        while (rts_object_node_t* node = objects_.FindNode(o))
            objects_.RemoveElement(node);
    }
    // 6. What other objects hold of it: targets of objects and shots, and the groups' target lists.
    // (No object's target handle names it: no walk can find one.)
    if (environment != nullptr && rts_behaviour_c::is_anyones_target(o))
        for (rts_object_c* other = environment->get_head(); other != nullptr; other = other->get_next())
            if (other != o && other->get_behaviour()->get_target().Get() == o)
                other->get_behaviour()->clear_target();
    if (!held) // no shot record and no group names it
        return;
    for (CListNode<rts_shot_record_c>* node = shots_.GetHeadNode(); node != shots_.GetSentinel();) {
        CListNode<rts_shot_record_c>* next = node->next;
        if (node->element->get_shot().Get() == o)
            shots_.RemoveElement(node);
        else if (node->element->get_target().Get() == o)
            node->element->clear_target();
        node = next;
    }
    for (group_node_t* node = groups_.GetHeadNode(); node != groups_.GetSentinel(); node = node->next) {
        rts_group_c& g = *node->element;
        while (rts_object_node_t* t = g.targets.members.FindNode(o))
            g.targets.members.RemoveElement(t);
        for_each_node(g.members, [&](rts_object_node_t* m) {
            auto& own = m->element->get_behaviour()->own_targets();
            for (std::size_t i = 0; i < own.size();)
                if (own[i].Get() == o)
                    own.erase(own.begin() + static_cast<std::ptrdiff_t>(i));
                else
                    ++i;
        });
    }
}
