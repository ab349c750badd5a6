// The world simulation's order entry points: each order takes the ordered objects out of whatever
// running records hold them (the withdraw table below) and starts its own records; the stop order halts
// them where they are. The sets of objects that an order collects and withdraws.

#include <span>

#include "simulation/World.h"
#include "world/behaviour/Behaviour.h"
#include "world/objects/Object.h"

namespace {

using enum rts_record_kind_e;

// Each order's withdraw sequence: the records it takes its objects out of, in the order it does.
constexpr rts_record_kind_e kMoveGroupsWithdrawal[] = {kGroups, kTeleports, kDocking};
// A lone mover can also be a harvester, so this row takes the movers out of harvesting as well.
// The group and attack rows leave harvesting and lone moves untouched.
constexpr rts_record_kind_e kMoveAloneWithdrawal[] = {kIndividualMoves, kHarvesting, kTeleports, kDocking};
constexpr rts_record_kind_e kAttackWithdrawal[] = {kGroups, kTeleports, kDocking};
constexpr rts_record_kind_e kHarvestWithdrawal[] = {kHarvesting, kIndividualMoves, kTeleports, kDocking};
constexpr rts_record_kind_e kTeleportWithdrawal[] = {kTeleports, kIndividualMoves, kGroups, kHarvesting, kDocking};
// The teleport and dock rows take their objects out of all five kinds of record, starting with
// their own kind.
constexpr rts_record_kind_e kDockWithdrawal[] = {kDocking, kIndividualMoves, kGroups, kHarvesting, kTeleports};

} // namespace

std::span<const rts_record_kind_e> rts_simulation_world_c::withdrawal_row(rts_withdrawal_e withdrawal)
{
    switch (withdrawal) {
    case rts_withdrawal_e::kMoveGroups: return kMoveGroupsWithdrawal;
    case rts_withdrawal_e::kMoveAlone: return kMoveAloneWithdrawal;
    case rts_withdrawal_e::kAttack: return kAttackWithdrawal;
    case rts_withdrawal_e::kHarvest: return kHarvestWithdrawal;
    case rts_withdrawal_e::kTeleport: return kTeleportWithdrawal;
    case rts_withdrawal_e::kDock: return kDockWithdrawal;
    }
    // Only reached for a value outside the cases above; the empty row makes withdraw do nothing.
    return {};
}

// ---- the order entry points

void rts_simulation_world_c::move_group(const rts_object_list_t& ordered, const CVector3& destination,
                                        rts_environment_c* environment, int exact, bool move_only)
{
    // Marking comes before anything is recorded, so may_hold treats these objects as possibly held
    // when they are later removed.
    mark_recorded(ordered);
    // The order works on a copy because complete_sphere_groups edits its list in place, and
    // `ordered` stays const.
    rts_object_list_t objects(ordered);
    complete_sphere_groups(objects);                                         // 1.
    rts_group_list_t new_groups;                                             //
    form_groups(objects, new_groups, environment, false);                    // 2.
    rts_object_set_t a;                                                      //
    collect_group_members(new_groups, a);                                    // 3.
    rts_object_list_t handed_back;                                           //
    // Only the teleport withdrawal fills handed_back, with travellers that stay in a running
    // transfer. Step 7 then drops them from the new groups.
    withdraw(a, withdrawal_row(rts_withdrawal_e::kMoveGroups), handed_back); // 4.-6.
    drop_handed_back_from_groups(new_groups, handed_back);                   // 7.
    start_group_moves(new_groups, destination, exact, move_only);            // 8.
    rts_object_list_t movers;
    // Lone movers are chosen from the same completed list as the groups.
    collect_individual_movers(objects, movers); // 9.
    rts_object_set_t b;
    collect_objects(movers, b);
    // handed_back still holds what the first withdraw returned, so step 11 also drops those
    // objects from the movers.
    withdraw(b, withdrawal_row(rts_withdrawal_e::kMoveAlone), handed_back); // 10.
    drop_handed_back_from_objects(movers, handed_back);                     // 11.
    start_individual_moves(movers, destination, exact, move_only);          // 12.
}

void rts_simulation_world_c::attack_group_to_group(const rts_object_list_t& ordered_attackers,
                                                   const rts_object_list_t& targets, rts_environment_c* environment,
                                                   bool attack_only)
{
    mark_recorded(ordered_attackers);
    mark_recorded(targets);
    rts_object_list_t attackers(ordered_attackers);
    bool escort_flag = false;
    bool leader_flag = false;
    R<rts_object_c> escort;
    // find_lone_sphere_group reports through the two flags and the escort handle, which are passed
    // on to start_group_attacks.
    find_lone_sphere_group(attackers, attack_only, escort_flag, leader_flag, escort); // 1.
    complete_sphere_groups(attackers);                                                // 2.
    rts_group_list_t new_groups;
    form_groups(attackers, new_groups, environment, false);         // 3.
    drop_duplicate_attack_groups(new_groups, targets, attack_only); // 4.
    rts_object_set_t a;
    collect_group_members(new_groups, a); // 5.
    rts_object_list_t handed_back;
    withdraw(a, withdrawal_row(rts_withdrawal_e::kAttack), handed_back); // 6.-8.
    drop_handed_back_from_groups(new_groups, handed_back);               // 9.
    // An escort's own attack (not attack-only) is carried out by its whole group under the leader: the
    // group's targets, the leader's steering and every member firing. Handing the targets to the escort
    // alone would leave them where the "Sphere" weapon step never looks, and the group frozen.
    if (escort_flag) {
        // Only the escort is cleared; leader_flag still reaches start_group_attacks unchanged.
        escort_flag = false;
        escort = R<rts_object_c>();
    }
    start_group_attacks(new_groups, targets, attack_only, escort_flag, leader_flag, escort); // 10.
}

void rts_simulation_world_c::harvest(const rts_object_list_t& harvesters, const rts_object_list_t& targets,
                                     rts_environment_c* environment)
{
    mark_recorded(harvesters);
    mark_recorded(targets);
    rts_harvest_list_t records;
    // Harvesters that fail the harvester test are ignored. When step 2 drops the only record, the
    // set stays empty, and steps 4 to 6 withdraw and start nothing.
    build_harvest_record(harvesters, records, environment, false); // 1.
    drop_duplicate_harvest_records(records, targets);              // 2.
    rts_object_set_t a;
    collect_harvester_lists(records, a); // 3.
    rts_object_list_t handed_back;
    // Harvesters leave their old harvest records first, then lone moves, teleports and docking.
    withdraw(a, withdrawal_row(rts_withdrawal_e::kHarvest), handed_back); // 4.
    drop_handed_back_from_harvest_records(records, handed_back);          // 5.
    start_harvest_records(records, targets, environment);                 // 6.
}

void rts_simulation_world_c::teleport_objects(const rts_object_list_t& objects, R<rts_object_c> portal,
                                              rts_environment_c* environment)
{
    mark_recorded(objects);
    mark_recorded(portal.Get());
    rts_teleport_list_t records;
    // The travellers are not filtered; every object in the list goes into the record.
    build_teleport_record(objects, records, environment, false);   // 1.
    drop_duplicate_teleport_records(records, portal, environment); // 2.
    rts_object_set_t a;
    collect_teleport_lists(records, a); // 3.
    rts_object_list_t handed_back;
    withdraw(a, withdrawal_row(rts_withdrawal_e::kTeleport), handed_back); // 4.
    start_teleport_records(records, portal);                               // 5.
}

void rts_simulation_world_c::dock_object(R<rts_object_c> object, R<rts_object_c> target, rts_environment_c*)
{
    mark_recorded(object.Get());
    mark_recorded(target.Get());
    // Docking always works on a list of one object.
    rts_object_list_t d = rts_make_object_list(object); // 1.
    remove_objects_docking_at(d, target.Get());         // 2.
    rts_object_set_t a;
    collect_objects(d, a);
    rts_object_list_t handed_back;
    withdraw(a, withdrawal_row(rts_withdrawal_e::kDock), handed_back); // 3.
    drop_handed_back_from_objects(d, handed_back);                     // 4.
    start_docking(d, target);                                          // 5.
}

void rts_simulation_world_c::stop_command(const rts_object_list_t& ordered, rts_environment_c* environment)
{
    // Unlike the other orders, stop marks nothing. Each step builds selection records only to find
    // which running records hold the ordered objects, and those are what get stopped.
    rts_object_list_t objects(ordered);
    {
        // 1. Groups (the groups built here only select the objects; they are dropped dissolved).
        complete_sphere_groups(objects);
        rts_group_list_t groups;
        // The true argument builds the groups dissolved; they are dropped at the end of the block.
        form_groups(objects, groups, environment, true);
        rts_object_set_t set;
        collect_group_members(groups, set);
        stop_groups(set, environment);
    }
    {
        // 2. Objects that move alone.
        rts_object_list_t movers;
        collect_individual_movers(objects, movers);
        rts_object_set_t set;
        collect_objects(movers, set);
        stop_individual_moves(set, environment);
    }
    {
        // 3. Harvesting.
        rts_harvest_list_t records;
        // Built finished, so the record is dissolved and is never started.
        build_harvest_record(objects, records, environment, true);
        rts_object_set_t set;
        collect_harvester_lists(records, set);
        stop_harvesting(set, environment);
    }
    {
        // 4. Teleports.
        rts_teleport_list_t records;
        build_teleport_record(objects, records, environment, true);
        rts_object_set_t set;
        collect_teleport_lists(records, set);
        stop_teleports(set, environment);
    }
    {
        // 5. Docking.
        rts_object_set_t set;
        collect_objects(objects, set);
        stop_docking(set, environment);
    }
}

// ---- withdrawing

void rts_simulation_world_c::withdraw(const rts_object_set_t& set, std::span<const rts_record_kind_e> kinds,
                                      rts_object_list_t& handed_back)
{
    // Kinds run in row order. Only kTeleports adds to handed_back, and a kind that has no case
    // does nothing.
    for (const rts_record_kind_e kind : kinds)
        switch (kind) {
        case kGroups: withdraw_all_groups(set); break;
        case kHarvesting: withdraw_all_harvesting(set); break;
        case kTeleports: withdraw_all_teleports(set, handed_back); break;
        case kIndividualMoves: withdraw_from_individual_moves(set); break;
        case kDocking: withdraw_from_docking(set); break;
        }
}

void rts_simulation_world_c::drop_handed_back_from_objects(rts_object_list_t& objects,
                                                           const rts_object_list_t& handed_back)
{
    // Each handed-back object is subtracted from the list with the list's `-=` operator.
    for (const rts_object_node_t* h = handed_back.GetHeadNode(); h != handed_back.GetSentinel(); h = h->next)
        objects -= h->element;
}

// ---- the sets of ordered objects

void rts_simulation_world_c::collect_objects(const rts_object_list_t& objects, rts_object_set_t& set)
{
    // An empty list is never added, so the set never holds an empty list. An empty input leaves
    // the set empty, and in_set then answers false for every object.
    if (!objects.IsEmpty())
        set.AddElement(R<rts_object_list_t>::Own(new rts_object_list_t(objects)));
}

bool rts_simulation_world_c::in_set(const rts_object_set_t& set, const rts_object_c* object)
{
    // Linear search through every list of the set, so a call costs the sum of their lengths.
    // ordered_members repeats this search for each member it checks.
    for (const CListNode<rts_object_list_t>* node = set.GetHeadNode(); node != set.GetSentinel(); node = node->next)
        if (node->element->FindNode(object) != nullptr)
            return true;
    return false;
}

void rts_simulation_world_c::ordered_members(const rts_object_list_t& members, const rts_object_set_t& set,
                                             rts_object_list_t& out)
{
    // Keeps the members' own order and adds only those the set holds. `out` is appended to, not
    // cleared.
    for (const rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next)
        if (in_set(set, node->element.Get()))
            out.AddElement(node->element);
}
