// The world's group records: collecting an order's group members, dropping a repeated attack, taking
// members out of running groups (a leaderless "Sphere" group falls apart into groups of one), starting
// the new groups' moves and attacks, splitting off the stopped members, and removing a group.

#include "simulation/World.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/objects/Object.h"

// Adds a copy of each group's member list to the set, one entry per group.
void rts_simulation_world_c::collect_group_members(const rts_group_list_t& groups, rts_object_set_t& set)
{
    for (const group_node_t* node = groups.GetHeadNode(); node != groups.GetSentinel(); node = node->next)
        set.AddElement(R<rts_object_list_t>::Own(new rts_object_list_t(node->element->members)));
}

// Removes from groups each new group that matches a running attack with the same members, the same
// targets and the same attack_only flag, and marks it dissolved.
void rts_simulation_world_c::drop_duplicate_attack_groups(rts_group_list_t& groups, const rts_object_list_t& targets,
                                                          bool attack_only)
{
    for (group_node_t* node = groups.GetHeadNode(); node != groups.GetSentinel();) {
        // Taken before the node may be removed.
        group_node_t* next = node->next;
        rts_group_c& n = *node->element;
        for (const group_node_t* e = groups_.GetHeadNode(); e != groups_.GetSentinel(); e = e->next) {
            const rts_group_c& existing = *e->element;
            if (existing.attacking && existing.attack_flag == attack_only && existing.members == n.members &&
                existing.targets.members == targets) {
                n.dissolved = true;
                groups.RemoveElement(node);
                break;
            }
        }
        node = next;
    }
}

// A group whose ordered count equals its member count is queued whole for unlinking. Otherwise the
// ordered members leave it, and if that leaves it non-empty without a leader, it is queued too and
// its members go into pieces_ as groups of one.
void rts_simulation_world_c::withdraw_from_groups(const rts_object_set_t& set, std::vector<group_node_t*>& nodes)
{
    for (group_node_t* node = groups_.GetHeadNode(); node != groups_.GetSentinel(); node = node->next) {
        R<rts_group_c> g = node->element;
        rts_object_list_t ordered;
        ordered_members(g->members, set, ordered);
        if (ordered.IsEmpty())
            continue;
        if (ordered.GetCount() == g->members.GetCount()) {
            nodes.push_back(node);
        } else {
            g->remove_objects(ordered);
            if (reform_if_leaderless(g, pieces_))
                nodes.push_back(node);
        }
    }
}

// Each group's step goal is released before its node goes, and the vector is cleared so callers
// can reuse it, as end_finished_groups does.
void rts_simulation_world_c::unlink_group_nodes(std::vector<group_node_t*>& nodes)
{
    for (group_node_t* node : nodes) {
        release_group_goal(*node->element);
        groups_.RemoveElement(node);
    }
    nodes.clear();
}

void rts_simulation_world_c::withdraw_all_groups(const rts_object_set_t& set)
{
    std::vector<group_node_t*> nodes;
    // Adopting first would let the unlinked groups' still-reserved goals push the pieces' new
    // goals aside.
    withdraw_from_groups(set, nodes);
    unlink_group_nodes(nodes);
    adopt_pieces(pieces_); // after the old groups' goals are free
}

// Each handed-back object is taken out of the groups in turn until one is left empty. That group
// is removed, and the search for this object stops, which also keeps the walk off the removed
// node.
void rts_simulation_world_c::drop_handed_back_from_groups(rts_group_list_t& groups,
                                                          const rts_object_list_t& handed_back)
{
    for (const rts_object_node_t* h = handed_back.GetHeadNode(); h != handed_back.GetSentinel(); h = h->next) {
        const rts_object_list_t one = rts_make_object_list(h->element);
        for (group_node_t* node = groups.GetHeadNode(); node != groups.GetSentinel(); node = node->next) {
            node->element->remove_objects(one);
            if (node->element->is_empty()) {
                groups.RemoveElement(node);
                break;
            }
        }
    }
}

// exact counts as true when non-zero. Each group sets its membership, is arranged, is sent toward
// destination, and only then is listed in groups_.
void rts_simulation_world_c::start_group_moves(rts_group_list_t& groups, const CVector3& destination, int exact,
                                               bool move_only)
{
    const rts_object_list_t none;
    for (group_node_t* node = groups.GetHeadNode(); node != groups.GetSentinel(); node = node->next) {
        rts_group_c& g = *node->element;
        g.set_membership(true);
        ArrangeFormation(g, true, false, destination, none);
        g.retarget_and_move(destination, exact != 0, move_only);
        g.update_slowest_speed();
        groups_.AddElement(node->element);
    }
}

// Works like start_group_moves, with the formation arranged around the targets instead of a
// destination.
void rts_simulation_world_c::start_group_attacks(rts_group_list_t& groups, const rts_object_list_t& targets,
                                                 bool attack_only, bool escort_flag, bool leader_flag,
                                                 const R<rts_object_c>& escort)
{
    for (group_node_t* node = groups.GetHeadNode(); node != groups.GetSentinel(); node = node->next) {
        rts_group_c& g = *node->element;
        g.set_membership(true);
        ArrangeFormation(g, false, true, CVector3{}, targets);
        g.start_attack_with(targets, attack_only, escort_flag, leader_flag, escort);
        g.update_slowest_speed();
        groups_.AddElement(node->element);
    }
}

// A fully stopped group stays listed after stop(). A partly stopped one loses its stopped members
// to a new split group, which is arranged from its own fields and then stopped. Splits are
// collected in made and listed after the walk, so the walk never visits them.
void rts_simulation_world_c::stop_groups(const rts_object_set_t& set, rts_environment_c*)
{
    rts_group_list_t made;
    rts_group_list_t pieces;
    std::vector<group_node_t*> ended;
    for (group_node_t* node = groups_.GetHeadNode(); node != groups_.GetSentinel(); node = node->next) {
        R<rts_group_c> g = node->element;
        rts_object_list_t stopped;
        ordered_members(g->members, set, stopped);
        if (stopped.IsEmpty())
            continue;
        if (stopped.GetCount() == g->members.GetCount()) {
            g->stop();
            continue;
        }
        g->remove_objects(stopped);
        // A leaderless remainder is queued for unlinking and broken into pieces, while the stopped
        // members still form their split.
        if (reform_if_leaderless(g, pieces))
            ended.push_back(node);
        auto* split = new rts_group_c(g, stopped);
        R<rts_group_c> handle = R<rts_group_c>::Own(split);
        ArrangeFormation(*split, split->moving, split->attacking, split->destination, split->targets.members);
        split->update_slowest_speed();
        split->stop();
        made.AddElement(handle);
    }
    // Ended groups are unlinked before the pieces are adopted, so the pieces' goals are searched
    // without the old reservations.
    unlink_group_nodes(ended);
    for (group_node_t* node = made.GetHeadNode(); node != made.GetSentinel(); node = node->next)
        groups_.AddElement(node->element);
    adopt_pieces(pieces);
}

// Does nothing for a group that is not listed; otherwise frees its step goal before unlinking it.
void rts_simulation_world_c::remove_group(R<rts_group_c> group)
{
    group_node_t* node = groups_.FindNode(group.Get());
    if (node == nullptr)
        return;
    release_group_goal(*group);
    group.Release();
    groups_.RemoveElement(node);
}

bool rts_simulation_world_c::reform_if_leaderless(const R<rts_group_c>& group, rts_group_list_t& out)
{
    // A "Sphere" group whose leader left keeps its followers bound to nobody: the phases pass over a
    // group without a leader, so they would stay busy for good and its goal stay reserved. It falls
    // apart into groups of one as on a removal, each going on with the old group's order.
    if (group->leader || group->is_empty())
        return false;
    // Returns true only when the group was broken up, with its pieces appended to out.
    reform_group(group, out);
    return true;
}

// Each piece with a leader reserves a free goal around its leader's body goal point and stores
// that result as its destination. The list is then emptied so pieces_ can be reused.
void rts_simulation_world_c::adopt_pieces(rts_group_list_t& pieces)
{
    for (group_node_t* node = pieces.GetHeadNode(); node != pieces.GetSentinel(); node = node->next) {
        rts_group_c& g = *node->element;
        if (g.leader)
            g.destination = command_object_in_group(node->element, g.leader->get_body()->get_goal_point(),
                                                    CMatrix3::Identity(), false);
        groups_.AddElement(node->element);
    }
    pieces.RemoveAllElements();
}

void rts_simulation_world_c::reform_group(const R<rts_group_c>& group, rts_group_list_t& out)
{
    // A copy is walked because remove_objects changes the group's own member list.
    const rts_object_list_t remaining(group->members);
    for (const rts_object_node_t* node = remaining.GetHeadNode(); node != remaining.GetSentinel(); node = node->next) {
        const rts_object_list_t one = rts_make_object_list(node->element);
        group->remove_objects(one);
        // Each piece is built from the old group and a single member.
        auto* g = new rts_group_c(group, one);
        R<rts_group_c> handle = R<rts_group_c>::Own(g);
        // Its member goes on with the old group's order (leaving the old group set it idle).
        if (g->attacking || g->moving)
            node->element->get_behaviour()->set_mode(g->attacking ? rts_behaviour_c::kAttacking
                                                                  : rts_behaviour_c::kMoving);
        // The piece is arranged and its speed set before it goes to out; listing it in groups_ is
        // left to the caller.
        ArrangeFormation(*g, g->moving, g->attacking, g->destination, g->targets.members);
        g->update_slowest_speed();
        out.AddElement(handle);
    }
}
