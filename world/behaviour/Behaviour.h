#pragma once
// rts_behaviour_c: the world simulation's state of one game object: what it does (its mode), its place
// in a formation group, the last steering command, its guns, its attack target, its part in a harvest,
// in a teleport (as traveller and, for a portal, as the gate) and in docking, and its owner. A
// prototype holds a template built empty; every clone copies the template and binds it to itself.
//
// Guarded accessors answer their default (false, 0, an empty handle) while the owner is destroyed.
// Handles release what they hold when replaced or when the state is destroyed. Main thread only.

#include <cstdint>
#include <vector>

#include "base/containers/R.h"
#include "base/math/Matrix3.h"
#include "base/math/Vector3.h"
#include "world/behaviour/Gun.h"

class rts_environment_c;
class rts_exact_reader_c;
class rts_exact_writer_c;
class rts_group_c;
class rts_object_c;

// What the weapon step needs of a group in the ram style: its guns rest, and the object aims at the
// group's current target while the group is close to it.
struct rts_ram_aim_t {
    bool close = false;
    rts_object_c* target = nullptr;
};

class rts_behaviour_c {
public:
    // Modes.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kMoving = 1;
    static constexpr int32_t kAttacking = 2;
    static constexpr int32_t kHarvesting = 3;
    static constexpr int32_t kTeleporting = 4;
    static constexpr int32_t kDocking = 5;
    // The template value of the three portal window floats: the float nearest 0.001, negated.
    static constexpr float kWindowDefault = -0.001f;

    // The template state of a prototype.
    explicit rts_behaviour_c(rts_object_c* owner);
    // A copy of the template for another owner: guns cloned and bound to it, the waypoint cleared.
    rts_behaviour_c(const rts_behaviour_c& template_state, rts_object_c* owner);
    rts_behaviour_c(const rts_behaviour_c&) = delete;
    rts_behaviour_c& operator=(const rts_behaviour_c&) = delete;
    ~rts_behaviour_c();

    rts_object_c* get_owner() const { return owner_; }

    // ---- mode and group
    void set_mode(int32_t value) { mode_ = value; }
    void clear_mode() { mode_ = kIdle; }
    int32_t get_mode() const { return mode_; }
    bool is_attacking() const;
    bool has_fired() const;
    bool in_group() const { return in_group_; }
    rts_group_c* get_group() const { return group_; }
    void set_group(bool flag, rts_group_c* group);
    bool get_command_flag() const { return command_flag_; }
    void set_command_flag(bool flag) { command_flag_ = flag; }
    void get_command_orientation(uint32_t out[9]) const;
    void set_command_orientation(const uint32_t words[9]);
    const CVector3* get_formation_point() const { return &formation_point_; }
    void set_formation_point(const CVector3& point) { formation_point_ = point; }
    void set_ready(bool flag) { ready_ = flag; }
    // Ready and the owner's body not yet arrived and settled.
    bool is_ready() const;
    void set_waypoint(void* record) { waypoint_ = record; }
    void* get_waypoint() const { return waypoint_; }
    bool accepts_commands() const { return accepts_commands_; }
    bool attacks_own_targets() const { return attacks_own_targets_; }
    void set_attacks_own_targets(bool flag) { attacks_own_targets_ = flag; }
    std::vector<R<rts_object_c>>& own_targets() { return own_targets_; }
    const std::vector<R<rts_object_c>>& own_targets() const { return own_targets_; }
    // Whether the object is still on its way with its group: false once destroyed; outside a move
    // (mode other than 1) whether it has any mode at all; moving in a "Sphere" group, as leader without
    // Escort or as follower with Escort, whether its body is not yet arrived and settled; moving in another
    // group whose leader is at rest, whether it is not at rest itself; otherwise true.
    // Defined with the formation groups (simulation/Group.cpp).
    bool sphere_formation_test() const;
    // In a "Sphere" group, not its leader, and attacking targets of its own. Defined with the formation
    // groups (simulation/Group.cpp).
    bool is_sphere_follower() const;
    // The first order of an object launched into the world, toward `point`: without a side a steering
    // command through the environment's world (identity frame, exact); with a side a move order of its
    // own through the environment's order operation (its goal set beside a taken spot, `move_only`, not
    // issued locally) unless it is a missile or a beam, which get nothing.
    void reissue_move(const CVector3& point, rts_environment_c* environment, bool move_only);

    // ---- guns
    const std::vector<R<rts_gun_c>>& get_guns() const { return guns_; }
    uint32_t get_gun_count() const { return static_cast<uint32_t>(guns_.size()); }
    // The longest range: the first gun's, replaced by each later r with r - 0.001 above the value held.
    float get_gun_range() const;
    // Takes ownership of the shot prototype (AddGun's values in the gun constructor's order).
    void add_gun(const char* name, const char* type, float start_time, const CVector3& position,
                 const CVector3& direction, float field_of_fire, float range, float series_period,
                 float series_duration, float fire_period, float fire_duration, rts_object_c* shot_prototype,
                 rts_object_c* owner, float thrust);
    // Removes and destroys the first gun of that name (any letter case); nothing when none.
    void remove_gun(const char* name);
    // One step of the guns inside an attacking group: each gun's mount into world space, its choice of
    // target among the candidates, a shot when its rhythm allows, else a cease-fire; then whether any
    // gun fired and the target the object aims at. In the ram style (`ram` not null) no gun works.
    void weapon_step(rts_environment_c* environment, const rts_target_choice_c& candidates, float t, float dt,
                     const rts_ram_aim_t* ram = nullptr);
    // Every gun ceases fire, and the object aims at nothing: the aim names only what the guns work on.
    void cease_fire_all();
    // Every gun forgets the object (a laser gun whose beam holds it ceases fire), and an aim at it is
    // dropped: an object that has left the targets may leave the game, and its memory may come back as
    // another object.
    void forget_object(const R<rts_object_c>& object);

    // ---- targets
    void set_target(const R<rts_object_c>& target);
    R<rts_object_c> get_target() const;
    // Guarded: a target is held (without copying the handle).
    bool holds_target() const { return static_cast<bool>(target_) && !owner_destroyed(); }
    void clear_target();
    // Whether any behaviour's target handle names `object` (whatever its owner's state): when none does,
    // no walk over the objects can find one to clear. The address alone is compared, never followed.
    static bool is_anyones_target(const rts_object_c* object);
    R<rts_object_c> get_aim_target() const;

    // ---- the world's records
    // Whether the world's records may hold the owner (as a member or a target of a group, a member's
    // own target, in a harvest or teleport record, moving alone, docking, attached, or in a shot
    // record): marked by the world whenever an object is handed to it to record, never unmarked (a copy
    // keeps it). An object never marked is held by none of them, and its removal skips their walks.
    void mark_recorded() { recorded_ = true; }
    bool may_be_recorded() const { return recorded_; }

    // ---- harvest
    bool is_occupied() const { return occupied_; }
    void set_occupied(bool flag) { occupied_ = flag; }
    bool is_harvest_engaged() const;
    // Clearing an engaged harvest frees its source (the source's occupied flag, the handle).
    void set_harvest_engaged(bool flag);
    void set_loading(bool flag) { loading_ = flag; }
    bool get_loading() const;
    int32_t get_harvest_state() const { return harvest_state_; }
    void set_harvest_state(int32_t value) { harvest_state_ = value; }
    R<rts_object_c> get_harvest_source() const;
    void set_harvest_source(const R<rts_object_c>& source) { harvest_source_ = source; }
    bool is_collecting() const;

    // ---- teleport
    void set_portal_link(rts_object_c* portal, rts_environment_c* environment);
    rts_object_c* get_portal_link() const;
    rts_environment_c* get_portal_link_environment() const { return portal_link_environment_; }
    R<rts_object_c> get_portal_user() const { return portal_user_; }
    void set_portal_partner(const R<rts_object_c>& partner) { portal_partner_ = partner; }
    const R<rts_object_c>& get_portal_partner() const { return portal_partner_; }
    void set_teleport_state(int32_t value) { teleport_state_ = value; }
    int32_t get_teleport_state() const { return teleport_state_; }
    bool in_time_window(float t) const;
    bool is_transfer_started() const;
    // The traveller's portal, and the portal's own transfer state (see the portal operations below).
    const R<rts_object_c>& get_teleport_portal() const { return teleport_portal_; }
    void set_teleport_portal(const R<rts_object_c>& portal) { teleport_portal_ = portal; }
    bool is_portal_busy() const { return portal_busy_; }
    bool is_portal_window_set() const { return portal_window_set_; }
    bool get_transfer_lock() const { return transfer_lock_; }
    void set_transfer_lock(bool flag) { transfer_lock_ = flag; }
    void set_transfer_started(bool flag) { transfer_started_ = flag; }
    float get_window_start() const { return window_start_; }
    float get_window_length() const { return window_length_; }
    float get_transfer_delay() const { return transfer_delay_; }
    // On the portal: whether its traveller is held inside by a taken exit, and since when (the tick time
    // of the first tick its transfer was due and the exit was taken). A held traveller comes out beside
    // the taken exit once it has waited long enough (rts_teleport_operation_c::kExitWait).
    bool is_exit_held() const { return exit_held_; }
    float get_exit_held_since() const { return exit_held_since_; }
    void hold_exit(float since)
    {
        exit_held_ = true;
        exit_held_since_ = since;
    }
    void end_exit_hold()
    {
        exit_held_ = false;
        exit_held_since_ = 0.0f;
    }

    // ---- portal operations (on the portal's state; times in seconds of tick time)
    // Neither the portal nor its partner is busy, and `t` lies in neither one's window (bounds included).
    bool is_free(float t) const;
    // On the traveller: the portal (and its partner) become busy with this object as their user; the
    // traveller's portal becomes `portal`.
    void bind(const R<rts_object_c>& portal);
    // On the portal: when it is busy with `object`, it (and its partner) become free again.
    void unbind(const rts_object_c* object);
    // On the portal: opens its transfer window [start, start + length] with its TeleportingDuration as
    // the delay before a transfer; the partner gets the same window with its own duration.
    void open_window(float start, float length);

    // ---- steering
    // Ends the body's manoeuvre, has the environment's world give the owner a steering goal at the point
    // (`flag`: exactly there) and steers the body to the point the world answers.
    void steer_to(rts_environment_c* environment, const CVector3& point, const CMatrix3& frame, bool flag);
    // Unless the body has arrived and settled: a steering goal where it comes to rest.
    void stop_at_rest(rts_environment_c* environment);

    // ---- harvest steps and source choice (the harvester's own state)
    // One step of the harvester's state machine over the record's sources (states 0 to 5).
    void harvest_step(const CList<R<rts_object_c>>& sources, float t1, float t2, rts_environment_c* target_environment);
    // The nearest free, not empty source from the harvester (or from where its last source stood); of
    // two within 0.001 the earlier. `out` is assigned only when one is chosen.
    bool choose_source(const CList<R<rts_object_c>>& sources, R<rts_object_c>& out) const;
    // The same, skipping moving sources instead of empty ones.
    bool choose_parasitic_source(const CList<R<rts_object_c>>& sources, R<rts_object_c>& out) const;
    CVector3 get_source_approach(R<rts_object_c> source) const;
    CVector3 get_parasitic_approach(R<rts_object_c> source) const;
    bool is_harvest_bound() const { return harvest_bound_; }
    const CVector3& get_harvest_point() const { return harvest_point_; }

    // ---- docking
    void set_dock(const R<rts_object_c>& dock) { dock_ = dock; }
    const R<rts_object_c>& get_dock() const { return dock_; }
    // Bound for the dock: mode 5, state 0, not ready.
    void begin_docking(const R<rts_object_c>& dock);
    // One step of the docking sequence: approach, align, enter, aboard.
    void step_sequence(rts_environment_c* environment);
    // Ends the sequence from any state; the dock is given up only when this object holds it.
    void abort_docking();
    int32_t get_docking_state() const { return docking_state_; }
    // On a dock: an empty handle frees the dock.
    void set_occupant(const R<rts_object_c>& occupant);
    const R<rts_object_c>& get_occupant() const { return occupant_; }
    bool has_occupant() const { return docking_flag_; }
    // Guarded.
    bool is_dock_taken() const;
    // On a dock: not busy, not full and not held.
    bool can_accept() const;
    // On a dock: where docking objects line up, beyond the dock's sphere against its docking direction.
    CVector3 get_approach_point() const;

    // ---- body overrides (save and set, restore)
    void hold_upright(bool value);
    void release_upright();
    void hold_motion_flag(bool value);
    void release_motion_flag();

    // The running state but the group binding and the reserved destination (the world's to restore),
    // with every gun's, for a savegame (ExactState.h). False when the gun count differs.
    void write_exact(rts_exact_writer_c& out) const;
    bool read_exact(rts_exact_reader_c& in);
    // Whether the reader holds, from where it stands, a behaviour's running state for that many guns, every
    // word of its kind; read into scratch, nothing of the world changes (rts_object_c::exact_fits).
    static bool exact_fits(rts_exact_reader_c& in, std::size_t guns);

private:
    bool owner_destroyed() const;
    // The running state up to the guns.
    void read_own_exact(rts_exact_reader_c& in);

    bool recorded_ = false;
    bool upright_override_ = false;
    bool in_group_ = false;
    rts_group_c* group_ = nullptr;
    bool command_flag_ = false;
    uint32_t command_orientation_[9] = {};
    CVector3 formation_point_;
    bool motion_flag_override_ = false;
    bool ready_ = false;
    void* waypoint_ = nullptr;
    bool accepts_commands_ = true;
    bool class_switch_2_ = true;
    bool class_switch_3_ = false;
    int32_t mode_ = kIdle;
    std::vector<R<rts_object_c>> own_targets_;
    std::vector<R<rts_gun_c>> guns_;
    R<rts_object_c> target_;
    bool attacks_own_targets_ = false;
    bool attack_flag_2_ = false;
    bool fired_ = false;
    bool aim_valid_ = false;
    R<rts_object_c> aim_target_;
    // The rotation of the owner's angles at its last weapon step, kept while the angles keep their bits:
    // most armed units stand or hold their heading while they fire.
    uint32_t weapon_angle_bits_[3] = {};
    bool weapon_rotation_set_ = false;
    CMatrix3 weapon_rotation_;
    // Counts the rotations worked out, so that a gun can tell whether its mount, turned by the last
    // one it saw, still stands (0: none yet).
    uint64_t weapon_rotation_serial_ = 0;
    bool occupied_ = false;
    bool harvest_engaged_ = false;
    bool harvest_bound_ = false;
    bool loading_ = false;
    CVector3 harvest_point_;
    int32_t harvest_state_ = 0;
    R<rts_object_c> harvest_source_;
    bool portal_busy_ = false;
    bool portal_window_set_ = false;
    bool transfer_lock_ = false;
    bool transfer_started_ = false;
    rts_object_c* portal_link_ = nullptr;
    rts_environment_c* portal_link_environment_ = nullptr;
    R<rts_object_c> portal_user_;
    R<rts_object_c> portal_partner_;
    R<rts_object_c> teleport_portal_;
    int32_t teleport_state_ = 0;
    float window_start_ = kWindowDefault;
    float window_length_ = kWindowDefault;
    float transfer_delay_ = kWindowDefault;
    bool exit_held_ = false;
    float exit_held_since_ = 0.0f;
    bool docking_flag_ = false;
    R<rts_object_c> occupant_;
    R<rts_object_c> dock_;
    int32_t docking_state_ = 0;
    bool docking_extra_flag_ = false;
    R<rts_object_c> docking_extra_1_;
    R<rts_object_c> docking_extra_2_;
    int32_t docking_extra_word_ = 0;
    // The body's flags saved by the overrides (the body keeps no save field of its own).
    uint8_t saved_upright_ = 0;
    uint8_t saved_avoidance_ = 0;
    rts_object_c* owner_;
};
