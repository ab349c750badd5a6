/*
 * Implements the harvest record's life cycle and per-tick work, and the shot record's steering. A
 * harvest record keeps harvesters in `members` and their targets in a second operation, `sources`,
 * whose environment follows the record's own. advance runs each harvester's step over the sources,
 * end_step idles finished harvesters, and release_moved_sources frees harvesters from moving
 * sources. Teardown is finish then clear, through stop or the destructor.
 */
#include "simulation/Records.h"

#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/objects/Object.h"

// ---- harvest records

rts_harvest_operation_c::rts_harvest_operation_c(rts_environment_c* record_environment)
{
    environment = record_environment;
    // The record and its sources share the environment; the harvest target stays null until start.
    sources.environment = record_environment;
}

rts_harvest_operation_c::rts_harvest_operation_c(R<rts_harvest_operation_c> source, const rts_object_list_t& harvesters)
{
    members = harvesters;
    // The sources are copied through the base assignment, and the old target environment is not
    // carried over. The source handle is released only after its fields are read.
    environment = source->environment;
    sources = source->sources;
    source.Release();
}

rts_harvest_operation_c::~rts_harvest_operation_c()
{
    if (!dissolved) {
        // finish needs the harvesters still listed, so it runs before clear empties members. A
        // dissolved record skips both and only drops its lists.
        finish();
        clear();
    }
    members.RemoveAllElements();
    sources.members.RemoveAllElements();
}

bool rts_harvest_operation_c::remove_object(R<rts_object_c> object)
{
    if (rts_object_node_t* node = members.FindNode(object.Get())) {
        object->get_behaviour()->set_harvest_engaged(false);
        // A harvester leaves at its first occurrence and the call returns, so its object is never
        // looked for among the sources.
        members.RemoveElement(node);
        return false;
    }
    for (rts_object_node_t* n = members.GetHeadNode(); n != members.GetSentinel(); n = n->next) {
        rts_behaviour_c& b = *n->element->get_behaviour();
        if (b.is_harvest_engaged() && b.get_harvest_source().Get() == object.Get())
            b.set_harvest_engaged(false);
    }
    // Every occurrence of a source is removed, unlike harvesters, which leave one occurrence per
    // call.
    while (rts_object_node_t* node = sources.members.FindNode(object.Get()))
        sources.members.RemoveElement(node);
    return false;
}

void rts_harvest_operation_c::clear()
{
    for (rts_object_node_t* n = members.GetHeadNode(); n != members.GetSentinel(); n = n->next)
        n->element->get_behaviour()->set_harvest_engaged(false);
    members.RemoveAllElements();
}

bool rts_harvest_operation_c::remove_objects(const rts_object_list_t& objects)
{
    for (const rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next)
        if (rts_object_node_t* member = members.FindNode(node->element.Get())) {
            rts_behaviour_c& b = *member->element->get_behaviour();
            b.release_motion_flag();
            b.release_upright();
            b.set_mode(rts_behaviour_c::kIdle);
            b.set_harvest_engaged(false);
            // Each listed object drops only its first occurrence among the harvesters, after its
            // behaviour is released, idled and disengaged.
            members.RemoveElement(member);
        }
    return false;
}

void rts_harvest_operation_c::start(const rts_object_list_t& harvesters, rts_environment_c* target)
{
    // set_up passes `members` itself, which must not be emptied before use. Any other list is
    // copied first and then replaces the harvesters.
    if (&harvesters != &members) {
        const rts_object_list_t copy(harvesters);
        members.RemoveAllElements();
        members = copy;
    }
    target_environment = target;
    for (rts_object_node_t* n = members.GetHeadNode(); n != members.GetSentinel(); n = n->next) {
        rts_behaviour_c& b = *n->element->get_behaviour();
        b.set_mode(rts_behaviour_c::kHarvesting);
        b.set_harvest_state(0);
        b.set_loading(false);
    }
    set_ready_all(false);
}

void rts_harvest_operation_c::restart(const rts_object_list_t& harvesters, rts_environment_c* target)
{
    // The copy is taken before clear empties `members`, so restart(members, t) still restarts the
    // same harvesters.
    const rts_object_list_t copy(harvesters);
    clear();
    start(copy, target);
}

void rts_harvest_operation_c::finish()
{
    // Motion flags and steering are released before step sends each member to its rest point, and
    // modes go idle last. The harvesters stay listed.
    release_motion_flags();
    release_steering();
    step();
    clear_modes();
}

void rts_harvest_operation_c::stop()
{
    finish();
    clear();
}

void rts_harvest_operation_c::set_up(const rts_object_list_t& targets, rts_environment_c* record_environment)
{
    sources.members = targets;
    sources.environment = record_environment;
    environment = record_environment;
    start(members, record_environment);
}

void rts_harvest_operation_c::advance(float t1, float t2)
{
    // The walk runs over a copy, so changes to `members` during a harvest step do not disturb it.
    const rts_object_list_t harvesters(members);
    for (const rts_object_node_t* n = harvesters.GetHeadNode(); n != harvesters.GetSentinel(); n = n->next)
        n->element->get_behaviour()->harvest_step(sources.members, t1, t2, target_environment);
}

void rts_harvest_operation_c::end_step()
{
    for (rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next)
        if (node->element->get_behaviour()->get_harvest_state() == 5)
            node->element->get_behaviour()->set_mode(rts_behaviour_c::kIdle);
}

void rts_harvest_operation_c::release_moved_sources()
{
    const rts_object_list_t& list = sources.members;
    for (const rts_object_node_t* s = list.GetHeadNode(); s != list.GetSentinel(); s = s->next) {
        const rts_physical_object_c* body = s->element->get_body();
        if (body == nullptr || !body->is_moving())
            continue;
        for (rts_object_node_t* n = members.GetHeadNode(); n != members.GetSentinel(); n = n->next) {
            rts_behaviour_c& b = *n->element->get_behaviour();
            if (!b.is_harvest_engaged())
                continue;
            // Every harvester bound to the moved source lets go this tick: its reservation must be gone
            // before the record's steps run.
            if (b.get_harvest_source().Get() == s->element.Get()) {
                b.set_harvest_engaged(false);
                b.set_harvest_state(0);
            }
        }
    }
}

// ---- shot records

rts_shot_record_c::rts_shot_record_c(R<rts_object_c> shot, R<rts_object_c> target)
    : shot_(std::move(shot)), target_(std::move(target))
{}

void rts_shot_record_c::update()
{
    // A missing shot or target, or a destroyed shot, makes the call do nothing. Otherwise each
    // update renews the goal point with the target's current position.
    if (!shot_ || !target_ || shot_->is_destroyed())
        return;
    shot_->get_body()->free_turning();
    shot_->get_body()->set_goal_point(target_->position);
}
