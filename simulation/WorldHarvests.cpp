// The world's harvest records: built from an order's harvesters, a repeated order dropped, harvesters
// withdrawn and stopped, a record removed; and the harvest phase of the world step.

#include "simulation/World.h"
#include "simulation/WorldWalks.h"
#include "world/objects/Object.h"

using simulation::for_each_in_snapshot;
using simulation::unlink_nodes;

namespace {

bool harvester(const rts_object_c& o)
{
    return o.has_class(OBJECT_HARVESTER) && o.formation.IsEmpty() && o.get_gun_count() == 0;
}

} // namespace

// Builds at most one record from the whole list: every object that passes harvester goes into the
// same record, in list order. `finished` becomes the record's dissolved flag, so records built for
// the stop order start out dissolved. When no object qualifies, the record is deleted at once and
// `out` is left unchanged.
void rts_simulation_world_c::build_harvest_record(const rts_object_list_t& objects, rts_harvest_list_t& out,
                                                  rts_environment_c* environment, bool finished) const
{
    auto* record = new rts_harvest_operation_c(environment);
    record->dissolved = finished;
    for (const rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next)
        if (harvester(*node->element))
            record->members.AddElement(node->element);
    if (record->members.IsEmpty())
        delete record;
    else
        out.AddElement(R<rts_harvest_operation_c>::Own(record));
}

// Each record's member list is copied into a list of its own, so the set holds one list per record
// and does not change when the record's members later do.
void rts_simulation_world_c::collect_harvester_lists(const rts_harvest_list_t& records, rts_object_set_t& set)
{
    for (const harvest_node_t* node = records.GetHeadNode(); node != records.GetSentinel(); node = node->next)
        set.AddElement(R<rts_object_list_t>::Own(new rts_object_list_t(node->element->members)));
}

// A new record is dropped when some running record has the same members and harvests the same
// targets. A record with the same members but other targets does not match, so it replaces the
// running one through the later withdraw.
void rts_simulation_world_c::drop_duplicate_harvest_records(rts_harvest_list_t& records,
                                                            const rts_object_list_t& targets)
{
    for (harvest_node_t* node = records.GetHeadNode(); node != records.GetSentinel();) {
        // The next node is saved first because RemoveElement unlinks `node`, and the walk cannot
        // follow it afterwards.
        harvest_node_t* next = node->next;
        for (const harvest_node_t* e = harvests_.GetHeadNode(); e != harvests_.GetSentinel(); e = e->next)
            if (e->element->members == node->element->members && e->element->sources.members == targets) {
                // The dropped record is flagged dissolved as it leaves, the same flag
                // build_harvest_record sets for the stop order.
                node->element->dissolved = true;
                records.RemoveElement(node);
                break;
            }
        node = next;
    }
}

// Only nodes whose records lose every member are collected here; the caller unlinks them once this
// walk over harvests_ has ended, since unlinking during it would break the walk. A record that
// loses only some members keeps running with the rest.
void rts_simulation_world_c::withdraw_from_harvesting(const rts_object_set_t& set, std::vector<harvest_node_t*>& nodes)
{
    for (harvest_node_t* node = harvests_.GetHeadNode(); node != harvests_.GetSentinel(); node = node->next) {
        R<rts_harvest_operation_c> r = node->element;
        rts_object_list_t ordered;
        ordered_members(r->members, set, ordered);
        if (ordered.IsEmpty())
            continue;
        // For example, a record of three harvesters with all three in the set is queued for
        // unlinking; with two in the set, those two are removed and the third goes on harvesting.
        if (ordered.GetCount() == r->members.GetCount())
            nodes.push_back(node);
        else
            r->remove_objects(ordered);
    }
}

void rts_simulation_world_c::unlink_harvest_nodes(std::vector<harvest_node_t*>& nodes)
{
    unlink_nodes(harvests_, nodes);
}

void rts_simulation_world_c::withdraw_all_harvesting(const rts_object_set_t& set)
{
    std::vector<harvest_node_t*> nodes;
    withdraw_from_harvesting(set, nodes);
    unlink_harvest_nodes(nodes);
}

// Handed-back objects are taken out of the new records one at a time. When a record is left empty,
// it is removed and the inner walk ends there, because the removed node can no longer be followed.
void rts_simulation_world_c::drop_handed_back_from_harvest_records(rts_harvest_list_t& records,
                                                                   const rts_object_list_t& handed_back)
{
    for (const rts_object_node_t* h = handed_back.GetHeadNode(); h != handed_back.GetSentinel(); h = h->next) {
        const rts_object_list_t one = rts_make_object_list(h->element);
        for (harvest_node_t* node = records.GetHeadNode(); node != records.GetSentinel(); node = node->next) {
            node->element->remove_objects(one);
            if (node->element->is_empty()) {
                records.RemoveElement(node);
                break;
            }
        }
    }
}

// Each new record is set up with the targets and environment before it joins harvests_, so the
// harvest phase only ever meets records that have been set up.
void rts_simulation_world_c::start_harvest_records(rts_harvest_list_t& records, const rts_object_list_t& targets,
                                                   rts_environment_c* environment)
{
    for (harvest_node_t* node = records.GetHeadNode(); node != records.GetSentinel(); node = node->next) {
        node->element->set_up(targets, environment);
        harvests_.AddElement(node->element);
    }
}

void rts_simulation_world_c::stop_harvesting(const rts_object_set_t& set, rts_environment_c*)
{
    // A halted record lets its harvesters go (they stop where they come to rest); one left without
    // harvesters has nothing more to do and leaves the list.
    rts_harvest_list_t made;
    std::vector<harvest_node_t*> emptied;
    for (harvest_node_t* node = harvests_.GetHeadNode(); node != harvests_.GetSentinel(); node = node->next) {
        R<rts_harvest_operation_c> r = node->element;
        rts_object_list_t stopped;
        ordered_members(r->members, set, stopped);
        if (stopped.IsEmpty())
            continue;
        // Every member is stopped: the record halts in place, and it is unlinked only if halting
        // leaves it empty.
        if (stopped.GetCount() == r->members.GetCount()) {
            r->halt();
            if (r->is_empty())
                emptied.push_back(node);
            continue;
        }
        // Only some members are stopped: they leave the running record, and a split record built
        // from it and the stopped members is halted in their place.
        r->remove_objects(stopped);
        auto* split = new rts_harvest_operation_c(r, stopped);
        // The handle owns the split from here on, so a split left empty by halting is released at
        // the end of this pass instead of being kept.
        R<rts_harvest_operation_c> handle = R<rts_harvest_operation_c>::Own(split);
        split->halt();
        if (!split->is_empty())
            made.AddElement(handle);
    }
    // Emptied nodes are unlinked and splits are added only after the walk, so the walk neither
    // loses its next node nor visits the new records.
    unlink_nodes(harvests_, emptied);
    for (harvest_node_t* node = made.GetHeadNode(); node != made.GetSentinel(); node = node->next)
        harvests_.AddElement(node->element);
}

// The caller holds a share of the record (its walk's copy), so it outlives the node's.
void rts_simulation_world_c::remove_harvest_record(const R<rts_harvest_operation_c>& record)
{
    if (harvest_node_t* node = harvests_.FindNode(record.Get()))
        harvests_.RemoveElement(node);
}

// ---- the harvest phase

void rts_simulation_world_c::update_harvesting(float time, float dt)
{
    // Every record releases its moved sources before any record advances, so no record's step sees
    // another's sources still held.
    for (harvest_node_t* node = harvests_.GetHeadNode(); node != harvests_.GetSentinel(); node = node->next)
        node->element->release_moved_sources();
    // The snapshot walk gives each record a handle of its own, which remove_harvest_record's
    // callers rely on when a record leaves harvests_ during its step.
    for_each_in_snapshot(harvests_, [&](const R<rts_harvest_operation_c>& r) {
        r->advance(time, dt);
        r->end_step();
    });
}
