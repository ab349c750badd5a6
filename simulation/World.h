#pragma once
// rts_simulation_world_c: the world simulation state of one environment, the environment's
// rts_world_c. It holds the running operations that the orders start (formation groups, harvest and
// teleport records, objects that move alone, objects that dock, attachments, shots), the destinations
// reserved for them (the goal list) and the time of the current tick; it turns the six orders into
// running operations after taking the ordered objects out of what they did, steps the operations once
// per tick in five phases, and takes an object that leaves the world out of everything.
//
// Every list holds handles: object handles never own their objects; groups and records are held
// through owning handles and die with their last one. Walks that may change the list they walk work on
// a copy or collect the nodes and unlink them afterwards. Main thread only.
//
// The code is divided by concern: World.cpp (making, the environment's interface, the step's phase
// order), WorldOrders.cpp (the order entry points and their withdraw table), WorldForming.cpp,
// WorldGoals.cpp (every goal reservation), one file per record kind with its phase (WorldGroups.cpp and
// WorldGroupPhases.cpp, WorldHarvests.cpp, WorldTeleports.cpp, WorldIndividualMoves.cpp,
// WorldDocking.cpp, WorldAttachments.cpp), WorldRemoval.cpp, WorldRecordMarks.cpp and WorldExact.cpp.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/math/Matrix3.h"
#include "simulation/Group.h"
#include "simulation/Records.h"
#include "simulation/GoalGrid.h"
#include "world/environment/WorldSimulation.h"

using rts_goal_list_t = CList<R<rts_goal_c>>;
using rts_group_list_t = CList<R<rts_group_c>>;
using rts_harvest_list_t = CList<R<rts_harvest_operation_c>>;
using rts_teleport_list_t = CList<R<rts_teleport_operation_c>>;
using rts_attachment_list_t = CList<R<rts_object_pair_c>>;
using rts_shot_list_t = CList<R<rts_shot_record_c>>;
// A list of object lists: an object is in the set when it stands in any inner list.
using rts_object_set_t = CList<R<rts_object_list_t>>;

// The kinds of running record an order takes its objects out of before it starts its own.
enum class rts_record_kind_e : std::uint8_t { kGroups, kHarvesting, kTeleports, kIndividualMoves, kDocking };
// The withdrawals of the orders: a move withdraws its groups' members and then its lone movers.
enum class rts_withdrawal_e : std::uint8_t { kMoveGroups, kMoveAlone, kAttack, kHarvest, kTeleport, kDock };

class rts_simulation_world_c final : public rts_world_c {
public:
    // The margin kept between two reserved destinations.
    static constexpr float kGoalMargin = 10.0f;
    static constexpr int kGoalRings = 30;
    static constexpr int kGoalDirections = 14;

    // An order's row of the withdraw table: the records it takes its objects out of, in the order it does.
    static std::span<const rts_record_kind_e> withdrawal_row(rts_withdrawal_e withdrawal);

    explicit rts_simulation_world_c(rts_environment_c* environment);
    ~rts_simulation_world_c() override;

    // ---- the environment's interface (arrays of objects that are not owned)
    void move_group(const rts_object_array_t& objects, const CVector3& destination, rts_environment_c* environment,
                    int flag, bool move_only) override;
    void dock_object(rts_object_c* object, rts_object_c* target, rts_environment_c* environment) override;
    void attack_group_to_group(const rts_object_array_t& attackers, const rts_object_array_t& targets,
                               rts_environment_c* environment, bool attack_only) override;
    void harvest(const rts_object_array_t& harvesters, const rts_object_array_t& targets,
                 rts_environment_c* environment) override;
    void teleport_objects(const rts_object_array_t& objects, rts_object_c* portal,
                          rts_environment_c* environment) override;
    void stop_command(const rts_object_array_t& objects, rts_environment_c* environment) override;
    void remove_object(rts_object_c* object) override;
    void update(rts_environment_c* environment, float time, float dt) override;
    void list_groups(std::vector<rts_world_group_t>& out) const override;
    void set_group_leader(rts_object_c* object) override;
    float get_group_spacing(const rts_object_c* object) const override;
    bool defends_out_of_reach(const rts_object_c* object) const override;
    void append_attack_targets(const rts_object_c* object, rts_object_array_t& out) const override;
    float get_goal_margin() const override { return kGoalMargin; }
    bool is_goal_taken(const CVector3& point, float radius) const override
    {
        return is_destination_taken(point, radius, nullptr, false);
    }
    CVector3 command_object(rts_object_c* object, const CVector3& destination, const CMatrix3& orientation,
                            bool exact) override;
    // WorldExact.cpp.
    bool has_exact_state() const override { return true; }
    void write_exact(rts_exact_writer_c& out) const override;
    bool read_exact(rts_exact_reader_c& in) override;
    bool fits_exact(rts_exact_reader_c& in, const std::function<bool(uint32_t)>& foreign) const override;

    // ---- the order entry points on handle lists (WorldOrders.cpp); the attackers come first, the targets
    // second
    void move_group(const rts_object_list_t& objects, const CVector3& destination, rts_environment_c* environment,
                    int exact, bool move_only);
    void attack_group_to_group(const rts_object_list_t& ordered_attackers, const rts_object_list_t& targets,
                               rts_environment_c* environment, bool attack_only);
    void harvest(const rts_object_list_t& harvesters, const rts_object_list_t& targets, rts_environment_c* environment);
    void teleport_objects(const rts_object_list_t& objects, R<rts_object_c> portal, rts_environment_c* environment);
    void dock_object(R<rts_object_c> object, R<rts_object_c> target, rts_environment_c* environment);
    void stop_command(const rts_object_list_t& objects, rts_environment_c* environment);
    void remove_object(R<rts_object_c> object, rts_environment_c* environment);

    // ---- forming groups
    void complete_sphere_groups(rts_object_list_t& objects) const;
    void form_groups(const rts_object_list_t& objects, rts_group_list_t& out, rts_environment_c* environment,
                     bool dissolved) const;
    void form_sphere_groups(const rts_object_list_t& leaders, const rts_object_list_t& escorts,
                            rts_environment_c* environment, bool dissolved, rts_group_list_t& out) const;
    // Moves the n best-ranked candidates for the leader from `candidates` into `out`.
    static void pick_escorts(rts_object_list_t& candidates, int n, const rts_object_c& leader, rts_object_list_t& out);
    void find_lone_sphere_group(rts_object_list_t& attackers, bool attack_only, bool& escort_flag, bool& leader_flag,
                                R<rts_object_c>& escort) const;

    // ---- goals
    // Gives the object a new goal and answers the position reserved (the destination itself when the
    // object takes no commands).
    CVector3 command_object(R<rts_object_c> object, const CVector3& destination, const CMatrix3& orientation,
                            bool exact);
    CVector3 command_object_in_group(R<rts_group_c> group, const CVector3& destination, const CMatrix3& orientation,
                                     bool exact);
    // The destination, or the first free candidate of the rings about it: a place is taken by a goal, or
    // by a unit that stands at rest (not `mover`, nor a member of `group`, which are the ones being sent).
    CVector3 find_free_destination(const CVector3& destination, float radius, const CMatrix3& orientation,
                                   const rts_object_c* mover = nullptr, const rts_group_c* group = nullptr) const;
    bool is_destination_taken(const CVector3& point, float radius, float* clearance, bool want_clearance) const;
    void release_goal(rts_object_c* object);
    void release_group_goal(rts_group_c& group);

    // ---- the phases of the world step
    void update_docking(rts_environment_c* environment);
    void update_teleports(float time);
    void update_harvesting(float time, float dt);
    void update_groups(rts_environment_c* environment, float time, float dt);
    void move_groups(float time, rts_environment_c* environment);
    // Takes the groups whose order is over (neither moving nor attacking) out of the list: their members
    // are free again and no goal of theirs stays reserved.
    void end_finished_groups();
    // The lone movers that have arrived go idle (the end of the move phase).
    void settle_individual_moves();
    void update_attachments();
    // Every homing shot heads for its target (the end of the attack phase).
    void update_shots();

    // ---- record upkeep
    void remove_group(R<rts_group_c> group);
    void remove_harvest_record(const R<rts_harvest_operation_c>& record);
    void remove_teleport_record(const R<rts_teleport_operation_c>& record);
    void append_attachments(const rts_attachment_list_t& records);
    void append_teleport_records(const rts_teleport_list_t& records);
    void add_shot_records(const rts_shot_list_t& records);
    // Every teleport record of this world forgets the portal.
    void remove_portal_from_teleports(R<rts_object_c> portal);

    // ---- state
    rts_environment_c* get_environment() const { return environment_; }
    float get_time() const { return time_; }
    const rts_goal_list_t& goals() const { return goals_; }
    const rts_object_list_t& objects() const { return objects_; }
    const rts_group_list_t& groups() const { return groups_; }
    const rts_harvest_list_t& harvests() const { return harvests_; }
    const rts_teleport_list_t& teleports() const { return teleports_; }
    const rts_attachment_list_t& attachments() const { return attachments_; }
    const rts_object_list_t& docking() const { return docking_; }
    const rts_shot_list_t& shots() const { return shots_; }
    // Whether any record holds the object: a group (as leader, member, target or a member's own
    // target), a harvest or teleport record (the portal too), the lone moves, docking, an attachment or
    // a shot record (as the shot or its target). A walk over them all (WorldRecordMarks.cpp).
    bool holds(const rts_object_c* object) const;

private:
    using group_node_t = CListNode<rts_group_c>;
    using harvest_node_t = CListNode<rts_harvest_operation_c>;
    using teleport_node_t = CListNode<rts_teleport_operation_c>;

    // Builders.
    static void collect_individual_movers(const rts_object_list_t& objects, rts_object_list_t& out);
    void build_harvest_record(const rts_object_list_t& objects, rts_harvest_list_t& out, rts_environment_c* environment,
                              bool finished) const;
    void build_teleport_record(const rts_object_list_t& objects, rts_teleport_list_t& out,
                               rts_environment_c* environment, bool finished) const;
    static void collect_group_members(const rts_group_list_t& groups, rts_object_set_t& set);
    static void collect_harvester_lists(const rts_harvest_list_t& records, rts_object_set_t& set);
    static void collect_teleport_lists(const rts_teleport_list_t& records, rts_object_set_t& set);
    static void collect_objects(const rts_object_list_t& objects, rts_object_set_t& set);
    static bool in_set(const rts_object_set_t& set, const rts_object_c* object);
    // The record's members that stand in the set, in member order.
    static void ordered_members(const rts_object_list_t& members, const rts_object_set_t& set, rts_object_list_t& out);

    // Duplicate checks.
    void drop_duplicate_attack_groups(rts_group_list_t& groups, const rts_object_list_t& targets, bool attack_only);
    void drop_duplicate_harvest_records(rts_harvest_list_t& records, const rts_object_list_t& targets);
    void drop_duplicate_teleport_records(rts_teleport_list_t& records, const R<rts_object_c>& portal,
                                         rts_environment_c* environment);

    // Takes the set's objects out of the records of each kind in turn (an order's row of the withdraw
    // table); a traveller inside a running transfer goes on and is appended to `handed_back`.
    void withdraw(const rts_object_set_t& set, std::span<const rts_record_kind_e> kinds,
                  rts_object_list_t& handed_back);

    // Withdrawals and unlinkers.
    void withdraw_from_groups(const rts_object_set_t& set, std::vector<group_node_t*>& nodes);
    void withdraw_from_harvesting(const rts_object_set_t& set, std::vector<harvest_node_t*>& nodes);
    void withdraw_from_teleports(const rts_object_set_t& set, std::vector<teleport_node_t*>& nodes,
                                 rts_object_list_t& handed_back);
    void withdraw_from_individual_moves(const rts_object_set_t& set);
    void withdraw_from_docking(const rts_object_set_t& set);
    void unlink_group_nodes(std::vector<group_node_t*>& nodes);
    void unlink_harvest_nodes(std::vector<harvest_node_t*>& nodes);
    void unlink_teleport_nodes(std::vector<teleport_node_t*>& nodes);
    void remove_objects_docking_at(rts_object_list_t& objects, const rts_object_c* dock) const;
    void withdraw_all_groups(const rts_object_set_t& set);
    void withdraw_all_harvesting(const rts_object_set_t& set);
    void withdraw_all_teleports(const rts_object_set_t& set, rts_object_list_t& handed_back);

    // Hand-back removals.
    static void drop_handed_back_from_groups(rts_group_list_t& groups, const rts_object_list_t& handed_back);
    static void drop_handed_back_from_objects(rts_object_list_t& objects, const rts_object_list_t& handed_back);
    static void drop_handed_back_from_harvest_records(rts_harvest_list_t& records,
                                                      const rts_object_list_t& handed_back);

    // Starters.
    void start_group_moves(rts_group_list_t& groups, const CVector3& destination, int exact, bool move_only);
    void start_group_attacks(rts_group_list_t& groups, const rts_object_list_t& targets, bool attack_only,
                             bool escort_flag, bool leader_flag, const R<rts_object_c>& escort);
    void start_individual_moves(const rts_object_list_t& objects, const CVector3& destination, int exact,
                                bool move_only);
    void start_harvest_records(rts_harvest_list_t& records, const rts_object_list_t& targets,
                               rts_environment_c* environment);
    void start_teleport_records(rts_teleport_list_t& records, const R<rts_object_c>& portal);
    void start_docking(const rts_object_list_t& objects, const R<rts_object_c>& target);

    // Stop workers.
    void stop_groups(const rts_object_set_t& set, rts_environment_c* environment);
    void stop_individual_moves(const rts_object_set_t& set, rts_environment_c* environment);
    void stop_harvesting(const rts_object_set_t& set, rts_environment_c* environment);
    void stop_teleports(const rts_object_set_t& set, rts_environment_c* environment);
    void stop_docking(const rts_object_set_t& set, rts_environment_c* environment);
    void abort_docking(R<rts_object_c> object, rts_environment_c* environment);
    void stop_in_place(rts_object_c* object);

    // Removal.
    void remove_from_records(const R<rts_object_c>& object, rts_environment_c* environment);
    void reform_group(const R<rts_group_c>& group, rts_group_list_t& out);
    // A non-empty group left without a leader is re-formed into `out` (see reform_group); answers whether
    // it was (it is then empty and its node is for the caller to unlink).
    bool reform_if_leaderless(const R<rts_group_c>& group, rts_group_list_t& out);
    // Reserves each piece's goal at its leader's goal point and appends it to the group list; empties
    // `pieces`.
    void adopt_pieces(rts_group_list_t& pieces);
    void unlink_portal(rts_object_c* object);
    void remove_from_docking(const rts_object_c* object, rts_environment_c* environment);
    void unlink_goal(CListNode<rts_goal_c>* node);
    // A new reservation at the list's end, and in the grid.
    CListNode<rts_goal_c>* add_goal(const CVector3& position, float radius);
    void clear_goals();
    // Places in the grid every goal of the list not yet there (the goals an exchange read).
    void index_goals();
    // Whether `goal` takes a destination at `point` for an object of `radius`: then taken is set and the
    // clearance raised to what the goal asks.
    static void meet_goal(const CVector3& point, float radius, const rts_goal_c& goal, bool& taken, float& clearance);
    // Fills resting_ with the places of the environment's units that stand at rest and can move, but for
    // `mover` and the members of `group`.
    void collect_resting_units(const rts_object_c* mover, const rts_group_c* group) const;
    // The record marks (WorldRecordMarks.cpp): whatever is handed to the world to be recorded is marked
    // on its behaviour (rts_behaviour_c::mark_recorded); after a load, everything the records hold.
    static void mark_recorded(const rts_object_c* object);
    static void mark_recorded(const rts_object_list_t& objects);
    void mark_all_recorded();
    template <typename Visit> bool any_held(Visit&& visit) const;
    // The one list of the fields a savegame keeps, written (World = const rts_simulation_world_c) or read
    // back by the same calls (WorldExact.cpp).
    template <class World, class Io> static void exchange_exact(World& world, Io& io);
    // Empties the lists of records a trial reading made, without the records' removal steps (they never
    // ran), and the goals with them.
    void drop_unrun_records();
    // Empties the lists of records and of lone and docking movers, goals aside.
    void empty_record_lists();
    // Whether a record may hold the object: its mark. In the spatial index's checked mode a record that
    // holds an unmarked object is a fatal error.
    bool may_hold(const rts_object_c* object) const;

    rts_environment_c* environment_;
    rts_goal_list_t goals_;
    rts_goal_grid_c goal_grid_; // the goals_ by where they lie
    rts_object_list_t objects_;
    rts_group_list_t groups_;
    rts_harvest_list_t harvests_;
    rts_teleport_list_t teleports_;
    rts_attachment_list_t attachments_;
    float time_ = 0.0f;
    rts_object_list_t docking_;
    rts_shot_list_t shots_;
    // The finished groups of a tick (empty between calls; kept to reuse its block).
    std::vector<group_node_t*> finished_groups_;
    // Groups re-formed by a withdrawal, waiting for the withdrawn groups' goals to go (empty between calls).
    rts_group_list_t pieces_;
    // The units at rest of the current free-destination search, as goal records (kept to reuse its block).
    mutable std::vector<rts_goal_c> resting_;
};

// The simulation world of the environment (null without an environment or another world).
rts_simulation_world_c* rts_simulation_world_of(rts_environment_c* environment);

namespace simulation {

// Registers the simulation world as the maker of every environment's world (one call at start-up).
void register_world_maker();

} // namespace simulation
