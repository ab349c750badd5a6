#pragma once
// rts_group_c: a formation group: objects of one environment that carry out one move or attack order
// together. One member leads; every other keeps a formation offset from the leader (Formation.h). The
// world's order workers make groups, bind their members, arrange and start them and keep them in the
// world's group list through owning handles; the last handle's release runs the destructor.
//
// Formation names compare without regard to letter case. Main thread only.

#include <cstdint>

#include "base/math/Matrix3.h"
#include "base/strings/CCountedString.h"
#include "simulation/Operation.h"
#include "world/behaviour/Gun.h"

template <class T> struct CListNode;
class rts_physical_object_c;
struct rts_goal_c;

class rts_group_c : public rts_operation_c {
public:
    explicit rts_group_c(rts_environment_c* environment);
    rts_group_c(const char* formation, const rts_object_list_t& members, rts_environment_c* environment);
    // A new group of `members` that takes over the running order of `source` (its formation, targets,
    // destination, order flags, attack style and states, steering frame, environment and pacing); the
    // members are bound to the new group. The source handle is released at the end.
    rts_group_c(R<rts_group_c> source, const rts_object_list_t& members);
    ~rts_group_c() override;

    // ---- the virtual operations
    // Takes the object out of the members (answers whether it was the leader) or, in an attacking
    // group, out of the targets; the handle is released in every case.
    bool remove_object(R<rts_object_c> object) override;
    // Empties the targets and every member's own targets.
    void clear() override { clear_targets(); }
    void clear_targets();
    // Returns every listed member to itself; answers whether the leader was among them.
    bool remove_objects(const rts_object_list_t& objects) override;
    // The group halts where its leader comes to rest (a leader that cannot move, where it stands).
    void step() override { replan(); }
    void replan();
    // As replan, toward the leader body's current goal point with the given flag.
    void replan_to(bool flag);

    // ---- members
    void set_membership(bool flag);
    void set_member_flag(bool value, R<rts_object_c> object, bool only_object, bool only_leader);
    void release_member(R<rts_object_c> object);
    // A copy of the member handles except the leader's, in member order.
    void get_members(rts_object_list_t& out) const;
    R<rts_object_c> get_leader() const { return leader; }
    void set_leader(const R<rts_object_c>& handle) { leader = handle; }
    // The target list that applies to a member (a copy): its own targets when it is a "Sphere" follower
    // attacking its own (rts_behaviour_c::is_sphere_follower), else the group's.
    rts_object_list_t get_target_list(R<rts_object_c> object) const;
    bool targets_exhausted() const;
    bool is_formation(const char* name) const;
    bool is_sphere() const { return is_formation("Sphere"); }

    // ---- orders
    void move_to(const CVector3& point, bool flag, bool ready);
    void attack(const rts_object_list_t& target_list, bool flag, bool only_object, bool only_leader,
                R<rts_object_c> object);
    void retarget_and_move(const CVector3& point, bool flag, bool ready);
    void start_attack_with(const rts_object_list_t& target_list, bool flag, bool only_object, bool only_leader,
                           R<rts_object_c> object);
    // The stop order on a running group.
    void stop();
    // Ends the running order (the destructor's first step).
    void stop_orders();
    CVector3 get_approach_point() const;
    // The longest gun range among the members (0 without guns).
    float get_longest_range() const;

    // ---- pacing
    // The leader's speed limit for this tick: 0.75 of the slowest speed while a follower lags more than
    // 10 beyond its braking distance, else the slowest speed.
    void pace_leader();
    // How far the followers' places are pushed ahead of the leader: 0 for "Sphere", else the smaller of
    // the leader's braking distance and its distance to its goal point.
    float get_lead() const;
    void update_slowest_speed();
    void release_leader_speed();
    void cease_fire();

    // ---- the steps of the world's group phases
    // The leader heads for the destination at the pace of the slowest member; every follower heads for
    // its formation place in the leader's frame, pushed ahead by the lead.
    virtual void steer_formation(float time, rts_environment_c* environment);
    // The attack manoeuvre of the group's style (or, without manoeuvre, its members turning toward their
    // targets), then every member's weapon step on the group's targets or its own.
    virtual void attack_step(rts_environment_c* environment, float time, float dt);
    void manoeuvre(rts_environment_c* environment);
    // Pass: at a point beyond the best target, a swerve to its side when close, then a new approach.
    void manoeuvre_pass();
    // Stand-off: close to the longest range, then hold there turning toward the target.
    void manoeuvre_stand_off(rts_environment_c* environment);
    // Ram: through the target, avoidance off while close.
    void manoeuvre_ram();
    // Maneuverable members turn toward their best targets; the destination stays.
    void aim_members();
    // Drops the targets that the leader (and the own targets that their member) would skip.
    void purge_targets();

    // ---- the attack distances
    // The gap between the formation's edge and the target's surface.
    float get_gap(const rts_object_c& target) const;
    float get_largest_turn() const;
    float get_reach() const;
    float get_pass_length() const;
    float get_attack_distance(const rts_object_c& target) const;
    CVector3 get_pass_point(const rts_object_c& target) const;
    // Whether the pass may swerve from the target: every armed member has it within its guns' range, or
    // the leader is within the close distance of its surface. The swerve distance (the leader's spacing
    // + 15 from the formation's edge) grows with the formation twice over (the gap is taken from the
    // formation's edge, the spacing adds the formation's size), and would otherwise turn a group of
    // short-ranged fighters away before any of them could fire.
    bool may_swerve_from(const rts_object_c& target) const;
    // The leader's spacing distance (0 without a leader).
    float get_leader_spacing() const;

    // ---- the world's steering command
    void set_step_word(CListNode<rts_goal_c>* node) { step_word = node; }
    CListNode<rts_goal_c>* get_step_word() const { return step_word; }
    void set_step_flag(bool flag) { step_flag = flag; }
    void set_command_orientation(const CMatrix3& m) { command_orientation = m; }
    float get_formation_radius() const { return formation_radius; }
    void set_destination(const CVector3& point) { destination = point; }
    bool is_style_two() const { return attack_style == 2; }
    bool is_style_two_flagged() const { return attack_style == 2 && style_flag; }
    rts_object_c* get_gun_word() const { return gun_word; }

    CCountedString formation;
    R<rts_object_c> leader;
    rts_operation_c targets;
    CVector3 destination{};
    bool moving = false;
    bool started = false;
    bool attacking = false;
    bool attack_flag = false;
    float formation_radius = 0.0f;
    CListNode<rts_goal_c>* step_word = nullptr;
    bool step_flag = false;
    CMatrix3 command_orientation = CMatrix3::Identity();
    bool ready_flag = false;
    bool style_flag = false;
    // The ram style's current target (not counted), which the weapon step aims at.
    rts_object_c* gun_word = nullptr;
    float slowest_speed = 0.0f;
    int32_t attack_style = 0;
    int32_t style_state_0 = 0;
    int32_t style_state_1 = 0;
    int32_t style_state_2 = 0;

private:
    // The attack step's tables of targets as the members' guns compare them: the group's, made once
    // for all the members that share them, and one member's own; emptied after each step.
    rts_target_choice_c shared_choice_;
    rts_target_choice_c own_choice_;

    void reset_state();
    // Lays the group out again after members left (Formation.cpp).
    void rearrange(bool was_leader, bool after_remove_objects);
    // Reserves the group's goal at the point through its world (WorldGoals.cpp).
    CVector3 steer(const CVector3& point, bool flag);
    // Reserves the goal of a leader that cannot move exactly where it stands and answers that point.
    CVector3 hold_fixed_leader();
};

// Lays the group out in its formation (the layouts: Formation.h). `moving` is passed on and read by no
// layout; `use_targets` makes the leader the member nearest the targets' mean point instead of
// `destination` ("Claw", "X", "Delta" and "Wall").
void ArrangeFormation(rts_group_c& group, bool moving, bool use_targets, const CVector3& destination,
                      const rts_object_list_t& targets);

// LinearVelocity^2 / (2 LinearAcceleration) of the body: the distance it needs to stop from full
// speed (0 for a body that cannot brake).
float rts_braking_distance(const rts_physical_object_c& body);
// Sets the body's speed limit and keeps its class speed (the limit's setter overwrites it).
void rts_limit_speed(rts_physical_object_c& body, float limit);

// The object's sensor range: its radius x its side's sensor range x its class's sensor factor (0 without
// a side).
float rts_sensor_range(const rts_object_c& object);

// The steps of the guns that the group code calls.
void rts_cease_fire_all(rts_object_c* object);
void rts_forget_object(rts_object_c* object, const rts_object_c* gone);
