// The world's teleport records: built from an order's travellers, a traveller already on its way kept
// in its place, travellers withdrawn and stopped (one inside a running transfer completes it), records
// appended and removed, a portal that leaves unlinked from its partner; and the teleport phase of the
// world step.

#include "simulation/World.h"
#include "simulation/WorldWalks.h"
#include "world/behaviour/Behaviour.h"
#include "world/objects/Object.h"

using simulation::for_each_in_snapshot;
using simulation::unlink_nodes;

void rts_simulation_world_c::build_teleport_record(const rts_object_list_t& objects, rts_teleport_list_t& out,
                                                   rts_environment_c* environment, bool finished) const
{
    auto* record = new rts_teleport_operation_c(environment);
    record->finished = finished;
    record->members = objects;
    if (record->members.IsEmpty())
        delete record;
    else
        out.AddElement(R<rts_teleport_operation_c>::Own(record));
}

void rts_simulation_world_c::collect_teleport_lists(const rts_teleport_list_t& records, rts_object_set_t& set)
{
    for (const teleport_node_t* node = records.GetHeadNode(); node != records.GetSentinel(); node = node->next)
        set.AddElement(R<rts_object_list_t>::Own(new rts_object_list_t(node->element->members)));
}

namespace {

// The two lists hold the same objects, in any order (neither holds one twice).
bool same_objects(const rts_object_list_t& a, const rts_object_list_t& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (const rts_object_node_t* n = a.GetHeadNode(); n != a.GetSentinel(); n = n->next)
        if (b.FindNode(n->element.Get()) == nullptr)
            return false;
    return true;
}

// A traveller past its approach: waiting for the portal, entering it or inside its window.
bool keeps_place(const rts_object_c& o)
{
    const int32_t state = o.get_behaviour()->get_teleport_state();
    return o.get_behaviour()->get_mode() == rts_behaviour_c::kTeleporting && state >= 1 && state <= 3;
}

} // namespace

void rts_simulation_world_c::drop_duplicate_teleport_records(rts_teleport_list_t& records,
                                                             const R<rts_object_c>& portal,
                                                             rts_environment_c* environment)
{
    // A traveller already on its way through this portal keeps its place (approach, queue or window):
    // a repeated order would put it back to the start of its approach, and orders repeated faster than
    // a queue drains would let nobody through. A record left with nobody new is dropped.
    for (teleport_node_t* node = records.GetHeadNode(); node != records.GetSentinel();) {
        teleport_node_t* next = node->next;
        rts_object_list_t& members = node->element->members;
        // The same travellers through the same portal, in whatever order: the running record goes on
        // untouched, every traveller keeping its state and its goal.
        for (const teleport_node_t* e = teleports_.GetHeadNode(); e != teleports_.GetSentinel(); e = e->next)
            if (e->element->gate && e->element->environment == environment &&
                e->element->portal.Get() == portal.Get() && same_objects(e->element->members, members)) {
                members.RemoveAllElements();
                break;
            }
        for (rts_object_node_t* m = members.GetHeadNode(); m != members.GetSentinel();) {
            rts_object_node_t* following = m->next;
            for (const teleport_node_t* e = teleports_.GetHeadNode(); e != teleports_.GetSentinel(); e = e->next)
                if (e->element->gate && e->element->environment == environment &&
                    e->element->portal.Get() == portal.Get() && e->element->members.FindNode(m->element.Get()) &&
                    keeps_place(*m->element)) {
                    members.RemoveElement(m);
                    break;
                }
            m = following;
        }
        if (members.IsEmpty()) {
            node->element->finished = true;
            records.RemoveElement(node);
        }
        node = next;
    }
}

void rts_simulation_world_c::withdraw_from_teleports(const rts_object_set_t& set, std::vector<teleport_node_t*>& nodes,
                                                     rts_object_list_t& handed_back)
{
    for (teleport_node_t* node = teleports_.GetHeadNode(); node != teleports_.GetSentinel(); node = node->next) {
        R<rts_teleport_operation_c> r = node->element;
        rts_object_list_t ordered;
        ordered_members(r->members, set, ordered);
        if (ordered.IsEmpty())
            continue;
        if (ordered.GetCount() == r->members.GetCount()) {
            // The traveller inside a running transfer completes it (the record's end hands it over).
            if (r->transfer_in_progress(r->portal, time_)) {
                R<rts_object_c> user = r->portal->get_behaviour()->get_portal_user();
                if (user)
                    handed_back.AddElement(user);
            }
            nodes.push_back(node);
        } else {
            // The record goes on: a traveller inside a running transfer stays in it.
            const auto before = ordered.GetCount();
            r->keep_transfer(ordered);
            if (ordered.GetCount() != before)
                handed_back.AddElement(r->portal->get_behaviour()->get_portal_user());
            r->release_members(ordered, true);
        }
    }
}

void rts_simulation_world_c::unlink_teleport_nodes(std::vector<teleport_node_t*>& nodes)
{
    unlink_nodes(teleports_, nodes);
}

void rts_simulation_world_c::withdraw_all_teleports(const rts_object_set_t& set, rts_object_list_t& handed_back)
{
    std::vector<teleport_node_t*> nodes;
    withdraw_from_teleports(set, nodes, handed_back);
    unlink_teleport_nodes(nodes);
}

void rts_simulation_world_c::start_teleport_records(rts_teleport_list_t& records, const R<rts_object_c>& portal)
{
    for (teleport_node_t* node = records.GetHeadNode(); node != records.GetSentinel(); node = node->next) {
        const rts_object_list_t travellers(node->element->members);
        node->element->start(node->element->environment, portal, travellers);
        teleports_.AddElement(node->element);
    }
}

void rts_simulation_world_c::stop_teleports(const rts_object_set_t& set, rts_environment_c*)
{
    rts_teleport_list_t made;
    for_each_in_snapshot(teleports_, [&](const R<rts_teleport_operation_c>& r) {
        rts_object_list_t stopped;
        ordered_members(r->members, set, stopped);
        if (stopped.IsEmpty())
            return;
        if (stopped.GetCount() == r->members.GetCount()) {
            r->stop();
            return;
        }
        // The record goes on without the stopped travellers, but keeps one inside a running transfer.
        r->keep_transfer(stopped);
        rts_object_list_t handed_back;
        r->hand_back(stopped, handed_back);
        r->release_members(stopped, true);
        if (!handed_back.IsEmpty()) {
            auto* split = new rts_teleport_operation_c(r, handed_back);
            R<rts_teleport_operation_c> handle = R<rts_teleport_operation_c>::Own(split);
            split->stop();
            made.AddElement(handle);
        }
    });
    append_teleport_records(made);
}

// The caller holds a share of the record (its walk's copy), so it outlives the node's.
void rts_simulation_world_c::remove_teleport_record(const R<rts_teleport_operation_c>& record)
{
    if (teleport_node_t* node = teleports_.FindNode(record.Get()))
        teleports_.RemoveElement(node);
}

void rts_simulation_world_c::append_teleport_records(const rts_teleport_list_t& records)
{
    for (const teleport_node_t* node = records.GetHeadNode(); node != records.GetSentinel(); node = node->next) {
        mark_recorded(node->element->members);
        mark_recorded(node->element->portal.Get());
        teleports_.AddElement(node->element);
    }
}

void rts_simulation_world_c::remove_portal_from_teleports(R<rts_object_c> portal)
{
    for_each_in_snapshot(teleports_, [&](const R<rts_teleport_operation_c>& r) { r->remove_object(portal); });
}

void rts_simulation_world_c::unlink_portal(rts_object_c* object)
{
    if (!object->has_class(OBJECT_PORTAL))
        return;
    rts_behaviour_c& b = *object->get_behaviour();
    rts_object_c* partner = b.get_portal_link();
    if (partner != nullptr) {
        rts_environment_c* partner_environment = b.get_portal_link_environment();
        if (rts_simulation_world_c* world = rts_simulation_world_of(partner_environment))
            world->remove_portal_from_teleports(R<rts_object_c>(object));
        rts_behaviour_c& other = *partner->get_behaviour();
        other.set_portal_link(nullptr, nullptr);
        if (other.get_portal_partner().Get() == object)
            other.set_portal_partner(R<rts_object_c>());
    }
    b.set_portal_link(nullptr, nullptr);
    b.set_portal_partner(R<rts_object_c>());
}

// ---- the teleport phase

void rts_simulation_world_c::update_teleports(float time)
{
    for_each_in_snapshot(teleports_, [&](const R<rts_teleport_operation_c>& r) {
        if (r->gate)
            r->advance(time);
    });
}
