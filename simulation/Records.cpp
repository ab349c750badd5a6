#include "simulation/Records.h"

#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/objects/Object.h"

namespace {

void set_modes(rts_object_list_t& list, int32_t mode)
{
    for (rts_object_node_t* node = list.GetHeadNode(); node != list.GetSentinel(); node = node->next)
        node->element->get_behaviour()->set_mode(mode);
}

} // namespace

// ---- harvest records

rts_harvest_operation_c::rts_harvest_operation_c(rts_environment_c* record_environment)
{
    environment = record_environment;
}

rts_harvest_operation_c::rts_harvest_operation_c(R<rts_harvest_operation_c> source, const rts_object_list_t& harvesters)
{
    members = harvesters;
    environment = source->environment;
    work_objects = source->work_objects;
    source.Release();
}

rts_harvest_operation_c::~rts_harvest_operation_c()
{
    if (!finished)
        set_modes(members, rts_behaviour_c::kIdle);
}

bool rts_harvest_operation_c::remove_object(R<rts_object_c> object)
{
    bool found = false;
    if (rts_object_node_t* node = members.FindNode(object.Get())) {
        object->get_behaviour()->set_mode(rts_behaviour_c::kIdle);
        members.RemoveElement(node);
        found = true;
    }
    while (rts_object_node_t* node = work_objects.FindNode(object.Get())) {
        work_objects.RemoveElement(node);
        found = true;
    }
    return found;
}

bool rts_harvest_operation_c::remove_objects(const rts_object_list_t& objects)
{
    for (const rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next)
        if (rts_object_node_t* member = members.FindNode(node->element.Get())) {
            member->element->get_behaviour()->set_mode(rts_behaviour_c::kIdle);
            members.RemoveElement(member);
        }
    return false;
}

void rts_harvest_operation_c::set_up(const rts_object_list_t& targets, rts_environment_c* record_environment)
{
    work_objects = targets;
    environment = record_environment;
    set_modes(members, rts_behaviour_c::kHarvesting);
}

void rts_harvest_operation_c::halt() { step(); }

void rts_harvest_operation_c::advance(float, float) {}

void rts_harvest_operation_c::end_step()
{
    for (rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next)
        if (node->element->get_behaviour()->get_harvest_state() == 5)
            node->element->get_behaviour()->set_mode(rts_behaviour_c::kIdle);
}

// ---- shot records

rts_shot_record_c::rts_shot_record_c(R<rts_object_c> shot, R<rts_object_c> target)
    : shot_(std::move(shot)), target_(std::move(target))
{}

void rts_shot_record_c::update()
{
    if (!shot_ || !target_ || shot_->is_destroyed())
        return;
    shot_->get_body()->free_turning();
    shot_->get_body()->set_goal_point(target_->position);
}
