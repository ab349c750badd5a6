#pragma once
// The formation layouts of a group, the steps of ArrangeFormation: arranging picks a leader among the
// members, gives every other member a formation offset from the leader (x to the side, y up, z forward,
// in the leader's frame) and sets the group's formation radius. Six formations: "Single", "Claw", "X",
// "Delta", "Wall" and "Sphere", matched in that order without regard to letter case; any other name
// leaves the group as it was. ArrangeFormation itself is declared beside the group (Group.h), which
// arranges itself through it: the layouts build on the group, not the group on them. Main thread only.

#include "simulation/ObjectLists.h"

class rts_group_c;

namespace formation {

// The leader of a shaped layout: the member ranked first toward the reference point.
R<rts_object_c> choose_leader(rts_group_c& group, bool use_targets, const CVector3& destination,
                              const rts_object_list_t& targets);
// The largest bounding radius among the members other than the leader (0 for a lone leader).
float get_max_member_radius(const rts_group_c& group);

void place_single(rts_group_c& group);
void place_claw(rts_group_c& group, bool use_targets, const CVector3& destination, const rts_object_list_t& targets);
void place_x(rts_group_c& group, bool use_targets, const CVector3& destination, const rts_object_list_t& targets);
void place_delta(rts_group_c& group, bool use_targets, const CVector3& destination, const rts_object_list_t& targets);
void place_wall(rts_group_c& group, bool use_targets, const CVector3& destination, const rts_object_list_t& targets);
void place_sphere(rts_group_c& group);

} // namespace formation
