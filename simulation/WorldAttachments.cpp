// The attachments (an object held on another's position) and the homing shots (a shot kept on its
// target): appended as they are made, and stepped at the end of the attack phase.

#include "simulation/World.h"
#include "world/body/PhysicalBody.h"
#include "world/objects/Object.h"

void rts_simulation_world_c::append_attachments(const rts_attachment_list_t& records)
{
    for (const CListNode<rts_object_pair_c>* node = records.GetHeadNode(); node != records.GetSentinel();
         node = node->next) {
        mark_recorded(node->element->first.Get());
        mark_recorded(node->element->second.Get());
        attachments_.AddElement(node->element);
    }
}

void rts_simulation_world_c::add_shot_records(const rts_shot_list_t& records)
{
    for (const CListNode<rts_shot_record_c>* node = records.GetHeadNode(); node != records.GetSentinel();
         node = node->next) {
        mark_recorded(node->element->get_shot().Get());
        mark_recorded(node->element->get_target().Get());
        shots_.AddElement(node->element);
    }
}

void rts_simulation_world_c::update_attachments()
{
    for (CListNode<rts_object_pair_c>* node = attachments_.GetHeadNode(); node != attachments_.GetSentinel();
         node = node->next) {
        rts_object_pair_c& pair = *node->element;
        if (!pair.second || !pair.first || pair.first->is_destroyed())
            continue;
        pair.first->get_body()->free_turning();
        pair.first->get_body()->set_goal_point(pair.second->position);
    }
}

void rts_simulation_world_c::update_shots()
{
    for (CListNode<rts_shot_record_c>* node = shots_.GetHeadNode(); node != shots_.GetSentinel(); node = node->next)
        node->element->update();
}
