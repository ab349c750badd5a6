#pragma once
// The game object and the object list. An environment links its objects through the objects' own link words, so an object is in at most one
// object list. Lists never own their objects: an object leaves an environment by release() to its
// prototype's pool. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/math/Vector3.h"
#include "base/strings/CCountedString.h"
#include "base/strings/CStr.h"
#include "world/body/BodySettings.h"
#include "world/objects/ObjectSounds.h"

class bounds_c;
class CAudioDevice;
class CNetCommandFront;
class CScriptParameters;
class geom_object_c;
class renderer_c;
class rts_behaviour_c;
class rts_bounding_volume_c;
class rts_exact_reader_c;
class rts_exact_writer_c;
class rts_layout_c;
class rts_object_c;
class rts_object_class_c;
class rts_physical_object_c;
class rts_environment_c;
class rts_object_list_c;
class rts_species_c;

// Class flags (set by the object class keyword of the same name).
enum object_class_flags_e : uint32_t {
    OBJECT_MANEUVERABLE = 0x1,
    OBJECT_UPRIGHT = 0x2,
    OBJECT_MILITARY = 0x4,
    OBJECT_HEALER = 0x8,
    OBJECT_KAMIKAZE = 0x10,
    OBJECT_STATIONARY = 0x20,
    OBJECT_GUARD = 0x40,
    OBJECT_MIRROR = 0x80,
    OBJECT_STEALTH = 0x100,
    OBJECT_STEALTH_DETECTOR = 0x200,
    OBJECT_MISSILE = 0x400,
    OBJECT_HOMING = 0x800,
    OBJECT_LASER = 0x1000,
    OBJECT_SELLABLE = 0x2000,
    OBJECT_REPAIRABLE = 0x4000,
    OBJECT_BUILDER = 0x8000,
    OBJECT_FACTORY = 0x10000,
    OBJECT_DEPOT = 0x20000,
    OBJECT_HARVESTER = 0x40000,
    OBJECT_PARASITIC = 0x80000,
    OBJECT_RECLAIMER = 0x100000,
    OBJECT_PORTAL = 0x200000,
    OBJECT_TRANSPORTER = 0x400000,
    OBJECT_DEMOLISHER = 0x800000,
    OBJECT_ESCORT = 0x1000000,
    OBJECT_SINGLE = 0x2000000,
    OBJECT_VOLATILE = 0x4000000,
    OBJECT_EXPLOSIVE = 0x8000000,
};

// The state word.
enum object_state_flags_e : uint32_t {
    OBJECT_STATE_ACTIVE = 0x1,
    OBJECT_STATE_HIT = 0x2,
    OBJECT_STATE_SELECTED = 0x4,
    OBJECT_STATE_POINTED = 0x8,
    OBJECT_STATE_MARKED = 0x10,
    OBJECT_STATE_REPAIRING = 0x20,
    OBJECT_STATE_RALLY_POINT = 0x40,
    OBJECT_STATE_TOOK_ABOARD = 0x80,
    OBJECT_STATE_LAUNCHED = 0x100,
    OBJECT_STATE_PLACED = 0x200,
    OBJECT_STATE_UNLOADING = 0x400,
    OBJECT_STATE_LAUNCH_WAITING = 0x800,
    OBJECT_STATE_HARVEST_SEARCH = 0x1000,
    OBJECT_STATE_ANNIHILATORS = 0x2000,
    OBJECT_STATE_OBLITERATORS = 0x4000,
    OBJECT_STATE_INDESTRUCTIBLE = 0x8000,
    OBJECT_STATE_HIDDEN = 0x10000,
    OBJECT_STATE_FROM_CARRIER = 0x20000,
    // The same bit set by the mission script: the unit has left the player's command (not selectable).
    OBJECT_STATE_DESERTED = 0x20000,
    OBJECT_STATE_SELLING = 0x40000,
    OBJECT_STATE_DESTROYED = 0x80000,
};
// Dropped at once by selling and destroying.
constexpr uint32_t OBJECT_STATE_FINISH_CLEARS = 0x13fb0;
// Not written by save_state.
constexpr uint32_t OBJECT_STATE_NOT_SAVED = 0xd039b;
// Cleared at the end of every tick.
constexpr uint32_t OBJECT_STATE_PER_TICK = 0x10 | 0x80 | 0x100 | 0x200;

// Resource kinds.
enum object_resource_e : int32_t {
    RESOURCE_NONE = 0,
    RESOURCE_HYDROGENIUM = 1,
    RESOURCE_FERRUM = 2,
    RESOURCE_URANIUM = 3
};

// A place of an object (docking, launching, building): a point and a direction in its frame.
struct rts_object_place_t {
    CVector3 position{};
    CVector3 direction{0.0f, 0.0f, 1.0f};
};

// The saved part of an object (the savegame record).
struct rts_object_state_t {
    CVector3 position, rotation, orientation, direction, linear_velocity, angular_velocity;
    float drift_radius = 0.0f;
    float energy = 0.0f, charged = 0.0f, filled = 0.0f;
    std::vector<rts_object_c*> cargo;
    CVector3 rally_point;
    std::vector<rts_object_c*> product_templates;
    std::vector<rts_object_c*> queue_prototypes;
    std::vector<uint32_t> queue_ids;
    std::vector<CStr> queue_names;
    std::vector<double> queue_spent;
    uint32_t tactics = 0, team = 0, states = 0;
};

// rts_object_c::skips_target of one object for many others: what depends on that object alone (whether
// it is finished, armed or a healer, where it stands, its sensor range) is read once. Valid while the
// object stays as it was.
class rts_target_skip_c {
public:
    explicit rts_target_skip_c(const rts_object_c& object);
    bool skips(const rts_object_c& other) const;

private:
    enum class rule_t : uint8_t { every, none, sensed, sensed_and_hurt };
    rule_t rule_ = rule_t::none;
    CVector3 position_;
    float range_ = 0.0f;
};

// rts_object_c: every unit, building, resource deposit, missile and portal. A prototype is read from an
// OBJECT file and is its own prototype; an instance is cloned from a prototype and goes back to its
// free pool when it leaves the game (release), from which the next clone is taken.
//
// The tick and the pool operations are virtual only so that tests can watch them.
class rts_object_c {
public:
    // A prototype: defaults, a new body and behaviour template, the next id. Every handle may be null.
    explicit rts_object_c(const char* name, rts_layout_c* level = nullptr, rts_species_c* species = nullptr,
                          rts_object_class_c* object_class = nullptr, renderer_c* resources = nullptr,
                          CAudioDevice* audio = nullptr, CNetCommandFront* hook = nullptr);
    virtual ~rts_object_c();
    rts_object_c(const rts_object_c&) = delete;
    rts_object_c& operator=(const rts_object_c&) = delete;

    // ---- prototype and pool
    // A ready instance of this object's prototype: the last pool entry (id = next | 0x20000000) or a
    // fresh copy (id = next).
    rts_object_c* clone();
    // An instance as clone() makes it that bears the given id: no id is drawn for it.
    rts_object_c* clone_with_id(uint32_t id);
    // An instance goes back to its prototype's pool (reset); a prototype is deleted. Releasing an active
    // object is fatal "Could not release active object!".
    virtual void release();
    bool is_prototype() const { return prototype == this; }
    rts_object_c* get_prototype() const { return prototype; }
    uint32_t get_pool_count() const { return static_cast<uint32_t>(pool_.size()); }
    uint32_t get_pool_capacity() const { return pool_capacity_; }
    // The instances waiting in the pool, the next clone() last.
    const std::vector<rts_object_c*>& get_pool() const { return pool_; }
    // Instances of this prototype out of the pool (in the game, in cargo, or held by a gun).
    uint32_t get_instances_out() const { return instances_out_; }

    // ---- files (OBJECT commands)
    bool load_script(const char* file_name);
    void load_block(const char* file_name);
    // The OBJECT handler: false for a command it does not know.
    bool execute(const CScriptParameters& command);
    // A console line: split into a command and run; false for an unknown command or an empty line.
    bool execute_command(const char* line);

    // ---- savegame
    void save_state(rts_object_state_t& record) const;
    // The running state beyond the record: the timers of launching, building, composing, selling,
    // shock wave and explosion, the state word but active and pointed-at, the body, the behaviour
    // and its guns (ExactState.h). read_exact answers false when the words do not fit this object.
    void write_exact(rts_exact_writer_c& out) const;
    bool read_exact(rts_exact_reader_c& in);
    // A prototype's pool word for word: its count and what each waiting instance keeps from its last
    // life, which a recycled object carries into its next one until its first tick replaces it (its
    // name, the radius, the kinematic snapshot, the rally point, the surface and the blast quotas).
    // read_pool makes the pool that many instances and gives each its words; read_pool_radii reads an
    // older text's pool, which held the radius alone.
    void write_pool(rts_exact_writer_c& out) const;
    void read_pool(rts_exact_reader_c& in);
    // What an instance keeps from its last life (the pool's words of one instance).
    void write_leftovers(rts_exact_writer_c& out) const;
    void read_leftovers(rts_exact_reader_c& in);
    // The leftovers of the shot instances the guns hold to clone from: a held instance goes back to its
    // pool with them when the gun goes, and may come out again as a shot. read_held_shots answers
    // false when the words do not fit the guns.
    void write_held_shots(rts_exact_writer_c& out) const;
    bool read_held_shots(rts_exact_reader_c& in);
    // The product a held factory or builder keeps waiting (made once, from its kind's pool): the id of the
    // queue entry it was made for, then what it keeps from its last life as a pool's waiting instance
    // does; nothing written, and false, without one. read_waiting_product makes it again for that entry
    // (a load does so before it reads the pools back, which thus stay as saved); false when the words do
    // not fit (no such entry).
    bool write_waiting_product(rts_exact_writer_c& out) const;
    // The product a held factory or builder keeps waiting; null without one.
    rts_object_c* get_waiting_product() const { return waiting_product_; }
    bool read_waiting_product(rts_exact_reader_c& in);
    // Whether the words are what read_exact, read_held_shots and read_waiting_product take whole from an
    // object cloned from this prototype (its body, its behaviour with as many guns, its guns' held shots;
    // a waiting product for a queue of these ids and prototypes): every word of its kind, none missing and
    // none left over. They are read into scratch and no object or count of the world changes, so that a
    // savegame is checked whole before the level is emptied.
    bool exact_fits(const std::vector<std::string>& words) const;
    bool held_shots_fit(const std::vector<std::string>& words) const;
    static bool waiting_product_fits(const std::vector<std::string>& words, const std::vector<uint32_t>& queue_ids,
                                     const std::vector<rts_object_c*>& queue_prototypes);
    void read_pool_radii(rts_exact_reader_c& in);
    // How many prototypes' pools the words hold (write_pool's words, one after another), whatever guns
    // their instances held; none when they do not read whole.
    static std::optional<std::size_t> count_pools(const std::vector<std::string>& words);
    // The pools the words give these prototypes, one after another, as read_pool (with `radii`:
    // read_pool_radii) reads them: the count of each, read into scratch so that a savegame is checked
    // before the level is emptied. None when they do not fit: a count past the bound, held shots that do
    // not fit a prototype's guns, a word missing, or with `whole` a word left over.
    static std::optional<std::vector<uint32_t>> pool_counts(const std::vector<rts_object_c*>& prototypes,
                                                            const std::vector<std::string>& words, bool radii,
                                                            bool whole);
    // The prototypes this prototype clones its parts from: its guns' shots and its blast's templates.
    void list_part_prototypes(std::vector<rts_object_c*>& out) const;
    // Fatal "Could not restore active object!" on an active object.
    void restore_state(const rts_object_state_t& record);

    // ---- environment
    virtual void activate(rts_environment_c* environment);
    virtual void deactivate(rts_environment_c* environment);
    // One tick (tick time, 0.05 s); false: the object leaves the environment and goes back to its
    // prototype's pool.
    virtual bool update(rts_environment_c* environment, float time, float dt);

    // ---- commands (run here / send through the hook)
    void destroy(bool issued_locally);
    // Sell and repair do nothing while the side's switch for them is off.
    void sell(bool issued_locally);
    void repair(bool issued_locally);
    void disrepair(bool issued_locally);
    void blast(bool issued_locally);
    void set_rally_point(const CVector3& point, bool issued_locally);
    void unload(bool issued_locally);
    // Queues the prototype (named `name`, or after the prototype) and answers whether the order was taken:
    // an object without a side, one that neither builds nor produces, or one without the prototype among
    // its options refuses it, and nothing is queued or sent.
    bool build_object(rts_object_c* prototype_to_build, const char* name, uint32_t queued_id, bool issued_locally);
    void cancel_build(rts_object_c* prototype_to_build, bool issued_locally);
    void set_tactics(uint32_t value, bool issued_locally);

    // ---- contact and damage
    // The environment's contact step: this object touches `other` with the strength (the contact step's
    // length). Answers whether the contact counts (a shot or ram meeting its target, or a side's object
    // meeting a side-less one while moving or volatile); a counting contact with a positive strength
    // does the impact damage (an explosive that targets `other` destroys itself instead), perturbs a
    // moving body for the other's PerturbationDuration and marks this object hit.
    bool apply_impact(rts_object_c* other, float strength);
    // The damage that `force` does to this object from `attacker` (may be null): force / defence, 0 for a
    // volatile object. With a defence at or below 0 a force of 0 does nothing, a positive force takes
    // the energy to 0 and a negative one (a healing wave) to 1: answered as +/- the largest float.
    float get_damage(float force, const rts_object_c* attacker) const;
    // Energy -= damage(force, attacker) x scale, through set_energy (nothing without damage).
    void take_damage(float force, const rts_object_c* attacker, float scale);
    float get_defence(const rts_object_c* attacker) const;
    // Armour: Armor, times SensibilityFactor while engaged.
    float get_armour() const;
    float get_impact_force(const rts_object_c* hit) const;
    float get_shock_force(const rts_object_c* hit) const;
    float get_parasite_force(const rts_object_c* hit) const;
    // The body has not arrived.
    bool is_moving() const { return !has_arrived(); }

    // ---- energy and economy
    void set_energy(float value);
    float get_energy() const { return energy; }
    void set_filled(float amount);
    float get_filled() const { return fill_fraction; }
    bool is_damageable() const;
    float get_completion() const;
    float get_filled_amount() const { return capacity * fill_fraction * get_completion(); }
    float get_capacity() const { return is_destroyed() ? 0.0f : capacity; }
    float get_scale() const;
    float get_mass() const;
    float get_cost() const { return cost; }

    // ---- places in the world
    // A direction, and a point, of the object's frame turned by its rotation (and moved to its position).
    CVector3 to_world_direction(const CVector3& local) const;
    CVector3 to_world_point(const CVector3& local) const { return position + to_world_direction(local); }
    CVector3 get_docking_place() const { return to_world_point(docking_place.position); }
    CVector3 get_docking_direction() const { return to_world_direction(docking_place.direction); }
    // A harvester's HarvestPlace in the world; any other object's Position.
    CVector3 get_work_point() const;
    // The unit direction from which the object is approached: a harvester's work direction, any other
    // object's rear.
    CVector3 get_approach_point() const;
    // Filled x completion: exactly 1.0 when an object that is not finished is full.
    float get_fill_fraction() const { return fill_fraction * get_completion(); }
    // A depot or transporter takes the object aboard (out of the environment into the cargo); a depot
    // credits a harvester's load and launches it again at once.
    void take_aboard(rts_environment_c* environment, rts_object_c* object);
    // A factory, depot, portal or transporter launches a produced or carried object at its LaunchPlace,
    // hands on its rally point and sends it out. Nothing comes out onto anybody (launch_spot_free):
    // - an object that moves comes out at the launch point when no other object that moves stands there
    //   and a free place is found for it (find_unit_place), and goes on there. Buildings are passed at
    //   the launch point: they never clear the way, and the levels set turrets and works beside factories
    //   within reach of their launch points, which would shut those factories for good; the unit steers
    //   off past them.
    // - one that cannot move (`Stationary`, a turret) is set down at the first free place of the launch's
    //   search (find_launch_place) within kLaunchRingsFar rings and stays there.
    // Otherwise nothing changes but that the units of the object's own side on the launch point that are
    // free to go are sent off it (send_off_launch_point); the answer is false and the launcher keeps the
    // object (and tries again).
    bool launch_product(rts_environment_c* environment, rts_object_c* object);
    // The launch itself: `object` enters the environment at `place` facing the launch direction, takes
    // the rally point and is sent (exactly) to `goal`. A portal also sets down a traveller its taken exit
    // held too long at a place of find_unit_place, place and goal alike.
    void put_out(rts_environment_c* environment, rts_object_c* object, const CVector3& place, const CVector3& goal);
    // Every unit of `product`'s side that stands on the launch point (within both radii of it), can move
    // and is idle and not busy, or busy with nothing but aiming from where it stands at enemies beyond its
    // guns (defends_out_of_reach), is sent (exactly, not issued locally) to the first free place of the
    // launch's search for it within kLaunchRingsFar rings, its way from the launch point left unasked:
    // such units gather there together, and each would bar the way out of every other. A unit of another
    // side, or one at other work, is left where it is: the launcher waits.
    void send_off_launch_point(rts_environment_c* environment, const rts_object_c& product);
    // How far from the launch point a unit that moves must be sent so that it comes to rest clear of the
    // launch point for whatever comes out next: its reach plus the largest reach of what this launcher
    // lets out (its products that move, its cargo, the object itself) plus the distance within which a
    // body counts as arrived.
    float launch_clearance(const rts_object_c& product) const;
    // How far ahead of the launch point a product is sent: twice this launcher's radius, and for an
    // object that moves at least its launch_clearance.
    float launch_distance(const rts_object_c& product) const;
    // Whether launch_product would launch `product` now.
    bool can_launch(rts_environment_c* environment, const rts_object_c& product) const;
    // Whether `product` may stand at `spot`: no object of the environment but this launcher and the
    // product lies within both radii of it (shots and beams pass, and with `pass_buildings` the
    // `Stationary` ones), and with `goals` (the product is to be sent there) no object that moves stands
    // or is bound within both radii and the world's goal margin of it, nor does any goal the world
    // reserved lie within that margin. Without an environment every spot is free.
    bool launch_spot_free(rts_environment_c* environment, const rts_object_c& product, const CVector3& spot, bool goals,
                          bool pass_buildings) const;
    // Whether the straight way of `product` from `from` to `to` passes no object that moves (within both
    // radii of it).
    bool launch_way_clear(rts_environment_c* environment, const rts_object_c& product, const CVector3& from,
                          const CVector3& to) const;
    // The launch's search for a place of `product`: the launch's destination (the launch point plus
    // launch_distance along the launch direction), then rings about it, the k-th at k times (a hair over)
    // the product's diameter with 6k places, each ring from straight ahead on round clockwise seen from above;
    // never a place on the lane out, the strip from the launch point up to the destination, this
    // launcher's radius plus the product's to either side of it (the destination itself ends the lane
    // and may be taken). The first free place (launch_spot_free) within `rings` rings, or false;
    // with `goals` (the product is sent there) also one that lies at least the product's launch_clearance
    // from the launch point and, with `clear_way`, whose straight way from the launch point is clear.
    // A product that cannot move is set down in the rings only where it stands by no enemy (off the
    // enemy's base, launch_place_by_enemy); the destination itself is taken wherever it lies.
    bool find_launch_place(rts_environment_c* environment, const rts_object_c& product, bool goals, CVector3& place,
                           bool clear_way = true, int rings = kLaunchRings) const;
    // Where a launched unit that moves is sent: the first place of the launch's search (with `goals`) with
    // a clear way from the launch point, else the first within kLaunchRingsFar rings with the way unasked;
    // false when there is none.
    bool find_unit_place(rts_environment_c* environment, const rts_object_c& product, CVector3& place) const;
    // A place beside this object for `unit`, alone or leading units that `reach` (at least its radius)
    // holds round it: outside this object by the reach and the world's goal margin, clear of its launch
    // reach (the lane from the launch point to the launch's destination for `unit`, by the reach, the
    // unit's launch_clearance and the margin) and of the launch reach of every other factory, depot,
    // portal and transporter of the environment, where no object but this one and the `movers` stands or
    // is bound within the reach, its own radius and the margin. Tried from straight behind the launch
    // direction round both ways in twelfths of a turn, kBesideRings rings outward (each by twice the reach
    // and the margin). With none free the answer is false and `place` lies straight behind, clear of the
    // object and its launch reach.
    bool find_place_beside(rts_environment_c* environment, const rts_object_c& unit, float reach,
                           const std::vector<rts_object_c*>& movers, CVector3& place) const;
    static constexpr int kBesideRings = 4;
    static constexpr int kBesideDirections = 12;
    static constexpr int kLaunchRings = 8;
    static constexpr int kLaunchRingsFar = 24;
    // The body at the point with the angles (heading, pitch, roll), the speed of the linear velocity and
    // the angular velocity; the snapshot follows. Nothing enters an environment.
    void place_body(const CVector3& point, const CVector3& angles, const CVector3& linear_velocity,
                    const CVector3& angular_velocity);
    // place_body, then into the environment (and so into its world).
    void launch(rts_environment_c* environment, const CVector3& point, const CVector3& angles,
                const CVector3& linear_velocity, const CVector3& angular_velocity);
    // Drifting on an ellipse of semi-axes radius x 0.1 and radius about the world origin.
    void start_drifting(float drift);

    // ---- production and cargo queries
    // Entries of the production queue whose prototype is the given object's prototype.
    uint32_t count_queued(const rts_object_c* object) const;
    // Entries of the cargo and of the production queue of that name.
    uint32_t get_cargo_fraction(const char* object_name) const;
    // The larger of TeleportingInterval and LaunchInterval.
    float get_clamped_range() const
    {
        return teleporting_interval > launch_interval ? teleporting_interval : launch_interval;
    }
    // The nearest depot of this object's side in the environment, or null.
    rts_object_c* find_nearest_depot(rts_environment_c* environment) const;
    // A builder or factory offers, in list order, each listed prototype of its side with a positive Cost.
    void rebuild_product_templates(const std::vector<rts_object_c*>& prototypes);
    // side's SensorRange x power factor x SensorEfficiency x radius; 0 without a side or when finished.
    float get_sensor_range() const;
    // This object would not go on attacking the other: it is itself finished or unarmed (no gun and no
    // Kamikaze: false), the other is destroyed or beyond its sensors, or it heals and the other has at
    // least half its energy.
    bool skips_target(const rts_object_c& other) const;
    // Not hidden and within this object's sensor range of `observer`.
    bool is_visible_to(const rts_object_c& observer) const;
    // Not hidden, and within `range` of `point` (a sensor range seen from there).
    bool is_visible_from(const CVector3& point, float range) const;
    void reset_tactics(bool issued_locally) { set_tactics(0, issued_locally); }
    // 1 for an escort, 2 for any other military object.
    void set_class_tactics(bool issued_locally) { set_tactics(has_class(OBJECT_ESCORT) ? 1 : 2, issued_locally); }
    // Retail ratio x Energy x Cost (0 without a side): what selling pays over the decomposition.
    float get_retail_value() const;
    // What a sale still owes: the retail value times what is left of the decomposition (0 when not
    // selling or destroyed).
    double get_sale_value_owed() const;

    // ---- activity
    // Marks the object for this tick (engaged until the tick's end clears the mark).
    void set_marked() { state_flags |= OBJECT_STATE_MARKED; }
    // Holds a target, attacks or fired, or launched, placed or was marked this tick.
    bool is_engaged() const;
    // Moving, in a running activity (group, harvest, teleport, docking), engaged, launching, building,
    // composing or decomposing.
    bool is_busy() const;
    bool is_launching() const { return effect_running(last_launch, launch_interval); }
    bool is_building() const { return effect_running(last_build, build_interval); }

    // The highlight marker of this frame: its uniform scale, and its value (0 hides it, 1 is solid).
    void update_indicator(float scale, float value);

    // ---- queries
    bool is_projectile() const { return (class_flags & (OBJECT_MISSILE | OBJECT_LASER)) != 0; }
    bool is_destroyed() const { return (state_flags & OBJECT_STATE_DESTROYED) != 0; }
    bool is_selling() const { return (state_flags & OBJECT_STATE_SELLING) != 0; }
    // Destroyed or being sold (finished).
    bool is_gone() const { return (state_flags & (OBJECT_STATE_DESTROYED | OBJECT_STATE_SELLING)) != 0; }
    bool is_finished() const { return is_gone(); }
    bool is_active() const { return (state_flags & OBJECT_STATE_ACTIVE) != 0; }
    bool has_class(uint32_t flags) const { return (class_flags & flags) != 0; }
    // A `Stationary` object (a building, a turret) never moves off the place it stands on.
    bool cannot_move() const { return has_class(OBJECT_STATIONARY); }
    // The other is no projectile, both have a side and the sides are equal.
    bool is_same_side(const rts_object_c& other) const
    {
        return !other.is_projectile() && side != nullptr && other.side != nullptr && side == other.side;
    }
    bool is_selectable() const;
    // Keeps its side in a battle: any object but a shot or a finished one (destroyed or being sold), so
    // harvesters, power stations, laboratories and depots count as well as what builds or fights.
    bool is_standing() const;
    // A sell command would start the sale: a `Sellable` object of a side that allows selling, not
    // finished, with a positive sale value.
    bool can_be_sold() const;
    // A repair command would repair or is repairing: an object of a side that allows repairing, not
    // finished, `Repairable` with a positive repair price and energy below 1, or already repairing.
    bool can_repair() const;
    bool is_pickable() const { return is_selectable() || (state_flags & OBJECT_STATE_HIDDEN) == 0; }
    bool is_composing() const { return effect_running(composition_start, composition_duration); }
    bool is_decomposing() const { return effect_running(decomposition_start, composition_duration); }
    bool is_explosion_running() const { return effect_running(explosion_start, explosion_duration); }
    bool is_shock_wave_running() const { return effect_running(shock_wave_start, shock_wave_duration); }
    float get_explosion_progress() const;
    // The camera's quake sway: (1 - explosion progress)^16 while the explosion runs.
    float get_shake() const;
    // The body has reached its goal (true without a body). One that cannot move is where it stands,
    // whatever goal an order gave it.
    bool has_arrived() const;
    // The body's motion limits: 0 speed limit, 1 acceleration, 2 deceleration (turn rate), 3 turning
    // acceleration.
    float get_motion_limit(int index) const;
    bool has_collision_volume() const { return volume_ != nullptr; }
    uint32_t get_gun_count() const;
    bool can_attack() const { return get_gun_count() > 0 || has_class(OBJECT_KAMIKAZE); }
    // The other object's surface lies within the longest range of this object's guns (false without guns).
    bool within_guns(const rts_object_c& other) const;
    // The same for an object of `other_radius` standing at `point`.
    bool guns_reach(const CVector3& point, float other_radius) const;
    bool is_teleporting() const;
    // The stretch along the object's own Z axis (a laser beam's length; 1 for every other object); a
    // negative value counts as 0. The shape is drawn, measured and collided stretched.
    void set_length_scale(float value) { length_scale_ = value > 0.0f ? value : 0.0f; }
    float get_length_scale() const { return length_scale_; }
    // A portal takes another portal of the same prototype, standing in `environment`, as its
    // destination (kept in its behaviour state); nothing for any other pair.
    void portal_link(rts_environment_c* environment, rts_object_c* other);
    // The side's and class's names, or "(None)".
    const char* get_species_name() const;
    const char* get_class_name() const;
    float get_priority() const;
    float get_distance_attack_weight() const;
    float get_priority_attack_weight() const;
    float is_hydrogenium() const { return resource_kind == RESOURCE_HYDROGENIUM ? 1.0f : 0.0f; }
    float is_ferrum() const { return resource_kind == RESOURCE_FERRUM ? 1.0f : 0.0f; }
    float is_uranium() const { return resource_kind == RESOURCE_URANIUM ? 1.0f : 0.0f; }

    // ---- parts
    uint32_t get_id() const { return id; }
    const CCountedString& get_name() const { return name; }
    rts_species_c* get_species() const { return side; }
    rts_object_class_c* get_object_class() const { return object_class_; }
    rts_layout_c* get_level() const { return level_; }
    CVector3 get_position() const { return position; }
    rts_physical_object_c* get_body() const { return body_.get(); }
    rts_behaviour_c* get_behaviour() const { return behaviour_.get(); }
    rts_object_sounds_c& get_sounds() { return sounds_; }
    rts_animation_ranges_c& get_animation_ranges() { return ranges_; }
    geom_object_c* get_current_shape() const { return current_shape_; }
    geom_object_c* get_mid_detail_shape() const { return mid_shape_.get(); }
    geom_object_c* get_low_detail_shape() const { return low_shape_.get(); }
    geom_object_c* get_icon() const { return icon_.get(); }
    geom_object_c* get_explosion_node() const { return explosion_node_.get(); }
    geom_object_c* get_shock_wave_node() const { return shock_wave_node_.get(); }
    geom_object_c* get_composition_node() const { return composition_node_.get(); }
    const std::vector<std::unique_ptr<geom_object_c>>& get_engine_fires() const { return engine_fires_; }
    const bounds_c* get_bounding_box() const { return bounding_box_.get(); }
    // The collision volume, built from the bounding box (null without a box).
    rts_bounding_volume_c* get_volume() const { return volume_.get(); }
    // Takes a measured box (the shape's bounds tree, in the shape's own space) as the bounding box and
    // builds a new collision volume from it; the radius starts again from 0.
    void set_bounding_box(const bounds_c& box);
    // The radius (world units) of the sphere about the origin that holds the bounding box at the current
    // scale; the presentation step keeps it up to date each tick, and the environment measures it as the
    // object enters, so that its first steps (sensor range, searches) already see with it. Without a
    // box nothing changes.
    void measure_radius();
    // The radius measure_radius would give (the current radius without a box).
    float box_radius() const;
    // Moves the collision volume to where the object stands now: the bounding box placed by the
    // object's position, rotation and scale (the previous boxes become the ones of the last refresh).
    void refresh_volume();
    rts_object_c* get_annihilator() const { return annihilator_; }
    rts_object_c* get_obliterator() const { return obliterator_; }
    // The template of the annihilators (obliterators) a blast releases and how many: the object takes
    // the template and releases the one it held.
    void set_annihilator(rts_object_c* template_object, uint32_t quota);
    void set_obliterator(rts_object_c* template_object, uint32_t quota);
    const std::vector<rts_object_c*>& get_cargo() const { return cargo_; }
    std::vector<rts_object_c*>& product_templates() { return product_templates_; }
    const std::vector<rts_object_c*>& product_templates() const { return product_templates_; }
    const std::vector<rts_object_c*>& get_queue_prototypes() const { return queue_prototypes_; }
    const std::vector<uint32_t>& get_queue_ids() const { return queue_ids_; }
    const std::vector<double>& get_queue_spent() const { return queue_spent_; }
    const std::vector<CStr>& get_queue_names() const { return queue_names_; }
    CNetCommandFront* get_hook() const { return hook_; }
    const rts_body_settings_t& get_body_settings() const { return body_settings_; }

    rts_object_c* get_previous() const { return previous_; }
    rts_object_c* get_next() const { return next_; }

    // ---- fields (read and written by the behaviours, the world simulation, the savegame)
    CCountedString name;
    uint32_t id = 0;
    uint32_t class_flags = 0;
    uint32_t state_flags = 0;
    rts_species_c* side = nullptr; // null for an object of no side
    rts_object_c* prototype = nullptr;

private:
    // Beside the fields every tick reads: a target choice reads the class, the steps the body and the
    // behaviour of thousands of objects a tick, one cache line fewer each.
    rts_object_class_c* object_class_;
    std::unique_ptr<rts_physical_object_c> body_;
    std::unique_ptr<rts_behaviour_c> behaviour_;

public:
    CStr nickname;
    CStr formation;
    float mid_detail_distance = 3.402823466e+38f;
    float low_detail_distance = 3.402823466e+38f;
    float scale_min = 1.0f;
    float scale_max = 1.0f;
    float height_factor = 1.0f;
    uint32_t surface = 0;
    float radius = 0.0f; // bounding radius, world units
    // The kinematic snapshot, taken from the body every tick.
    CVector3 position{};
    CVector3 rotation{};
    CVector3 orientation{0.0f, 0.0f, 1.0f};
    CVector3 direction{0.0f, 0.0f, 1.0f};
    CVector3 linear_velocity{};
    CVector3 angular_velocity{};
    float drift_radius = 0.0f;
    float cost = 0.0f;
    float sensor_efficiency = 1.0f;
    float power = 0.0f; // supply positive, consumption negative
    float armor = 0.0f;
    float shield_quality = 1.0f;
    float sensibility_factor = 1.0f;
    float impact_force_factor = 1.0f;
    float perturbation_duration = 0.0f;
    float energy = 1.0f;
    float drain = 0.0f;
    float regeneration_efficiency = 0.0f;
    float charged = 0.0f;
    float charge_efficiency = 0.0f;
    float fill_fraction = 0.0f; // Filled: 1.0 exactly when full
    float capacity = 0.0f;
    float parasite_force_factor = 1.0f;
    CVector3 harvest_place{};
    CVector3 rally_point{};
    float portal_radius = 0.0f; // the largest radius that fits through
    float teleporting_duration = 0.0f;
    float teleporting_interval = 0.0f;
    float dock_radius = 0.0f; // the largest radius that docks here
    rts_object_place_t docking_place;
    rts_object_place_t launch_place;
    float launch_interval = 0.0f;
    float last_launch = 3.402823466e+38f;
    rts_object_place_t build_place;
    float build_interval = 0.0f;
    float last_build = 3.402823466e+38f;
    float composition_duration = 0.0f;
    float composition_start = 3.402823466e+38f;
    float decomposition_start = 3.402823466e+38f;
    float shock_wave_efficiency = 1.0f;
    float shock_wave_force_factor = 1.0f;
    float shock_wave_duration = 0.0f;
    float shock_wave_start = 3.402823466e+38f;
    uint32_t annihilator_quota = 0;
    uint32_t obliterator_quota = 0;
    float explosion_duration = 0.0f;
    float explosion_start = 3.402823466e+38f;
    int32_t resource_kind = RESOURCE_NONE;
    uint32_t tactics = 0;
    uint32_t target_id = 0;
    float time = 0.0f;
    uint32_t team = 0;
    // The entry of the environment's spatial index that holds this object (rebuilt, never saved; the
    // environment checks that the entry is this object's before it trusts the number).
    uint32_t spatial_slot = 0xFFFFFFFFu;
    // The full-detail shape. It is owned, though held raw (the environment's pick and the tests compare
    // nodes with it): only exchange_shape changes which node it holds.
    geom_object_c* shape = nullptr;

private:
    friend class rts_object_list_c;
    friend struct rts_object_file_c; // the OBJECT file's command handlers
    // An instance copy of `p`.
    explicit rts_object_c(rts_object_c& p);
    void reset_from_prototype();
    // The behaviour and engine fires copied from `p`, and its time, team, class and state: the last steps
    // of both a copy and a pooled object's next life.
    void copy_behaviour_and_state(const rts_object_c& p);
    bool effect_running(float start, float duration) const { return start <= time && time <= start + duration; }
    static float effect_progress(float start, float duration, float t);
    void credit(double amount) const;
    bool pay(double amount) const;
    void start_explosion(float t);
    void measure_shape(const char* file_name);
    void refresh_box();
    // The tick's two halves, in their order. The synced step decides the world: the time, the body's
    // motion, the effects' clocks, income, the shock wave, drain and the behaviours, then the kinematic
    // snapshot. The presentation step draws and plays it: the animation clip, the shapes and the level of
    // detail by the camera's distance, the markers, fires and effect nodes, the sounds and their hearing;
    // it also measures the synced radius, from the shape as its walk leaves it.
    void synced_step(rts_environment_c* environment, float t, float dt);
    void presentation_step(rts_environment_c* environment);
    void move(rts_environment_c* environment, float dt);
    void behaviour_steps(rts_environment_c* environment, float dt);
    // The steps of the behaviours (one each).
    void produce(rts_environment_c* environment, float dt);
    // The waiting product for queue entry i (made when there is none for it; another entry's goes back).
    rts_object_c* waiting_product(std::size_t i);
    void drop_waiting_product();
    // Places a produced building at the build place; false when the place is taken.
    bool place_building(rts_environment_c* environment, rts_object_c* building);
    void repair_step(float dt);
    void regeneration_step(float dt);
    void charging_step(float dt);
    void shock_wave_step(rts_environment_c* environment, float dt);
    void release_annihilators(rts_environment_c* environment);
    void release_obliterators(rts_environment_c* environment);
    void update_fill_from_cargo();
    void unload_step(rts_environment_c* environment);
    void harvest_load_step(float dt);
    bool is_harvestable_by(const rts_object_c& harvester) const;
    void harvest_search(rts_environment_c* environment);
    void return_to_depot(rts_environment_c* environment);
    // With `that_takes_it`, only a depot this object sees and fits (radius below its DockRadius).
    rts_object_c* nearest_depot(rts_environment_c* environment, bool that_takes_it) const;
    void stealth_step(rts_environment_c* environment);
    // With `in_reach_only` the search orders an attack only when it finds an enemy within the guns, and
    // lists those first (the ones aiming at this object foremost), the targets of the running attack that
    // it still sees last.
    void guard_search(rts_environment_c* environment, bool in_reach_only);
    // Busy with nothing but an attack that does not move it (its own guard search's without the attack
    // flag, or any attack of an object that cannot move), whose targets all lie beyond its guns: the guard
    // search may look again.
    bool defends_out_of_reach(rts_environment_c* environment) const;
    // Whether `product` (of this launcher's making, a turret) standing at `spot` would stand by an enemy of
    // its side: within the guns of an armed one, or nearer (surface to surface) one that cannot move, a
    // building or a turret, than this launcher. Looks only at the enemies that
    // gather_launch_enemies kept.
    bool launch_place_by_enemy(const rts_object_c& product, const CVector3& spot) const;
    // Keeps in launch_enemies_ the enemies of `product`'s side in the environment (not finished) that
    // could stand by some place within `reach` of `centre` as launch_place_by_enemy asks: the armed ones
    // whose guns reach that far, and those that cannot move and could lie nearer such a place than this
    // launcher. Answers whether it kept any.
    bool gather_launch_enemies(rts_environment_c* environment, const rts_object_c& product, const CVector3& centre,
                               float reach) const;
    void remove_queue_entry(std::size_t i);
    rts_object_c* make_template(const char* name, const char* file_name);
    void set_place(rts_object_place_t& place, const CScriptParameters& p);
    // Puts `fresh` (may be null) in `slot`, and the old node goes. While the object is active the fresh
    // node takes the old one's place in the scene first, hung on the shape when `on_shape` is set; the old
    // node's scene links are cleared before it is freed, so nothing in the scene points at it.
    void replace_node(std::unique_ptr<geom_object_c>& slot, std::unique_ptr<geom_object_c> fresh, bool on_shape);
    // The same for the full-detail shape (the nodes hung on it are not hung again).
    void replace_shape(std::unique_ptr<geom_object_c> fresh);
    // The scene's part of a replacement: the old node out of the scene, the fresh one in its place.
    void relink_node(geom_object_c* old, geom_object_c* fresh, bool on_shape);
    // The one place that changes which node `shape` holds: it takes `fresh` and hands back the node it
    // held, to be freed.
    std::unique_ptr<geom_object_c> exchange_shape(std::unique_ptr<geom_object_c> fresh);
    // Hangs the engine fires, the markers and the effect nodes on the current shape (while active).
    void hang_children_on_shape();
    // Ends a prototype once both its holder has released it and no instance of it is out any more,
    // whichever comes last (the holder's release or the last instance's return); its pool goes with it.
    static void end_if_let_go(rts_object_c* prototype);
    // The most instances a pool read from a savegame may hold.
    static constexpr uint32_t kLargestPool = 100000;
    // The pool's count made `count` (fresh instances wait as released ones do); false past the bound.
    bool resize_pool(uint32_t count);

    rts_animation_ranges_c ranges_;
    rts_object_sounds_c sounds_;
    rts_layout_c* level_;
    std::vector<rts_object_c*> pool_;
    uint32_t pool_capacity_ = 0;
    uint32_t instances_out_ = 0;
    // A prototype released while instances of it are out (a shot or carried template replaced or removed
    // under living objects): it stays until the last instance comes back, which ends it (end_if_let_go).
    bool released_ = false;
    bool operation_sounding_ = false; // the operation sound was started with the operation phase
    renderer_c* resources_;
    CAudioDevice* audio_;
    CNetCommandFront* hook_;
    geom_object_c* current_shape_ = nullptr;
    std::unique_ptr<geom_object_c> mid_shape_;
    std::unique_ptr<geom_object_c> low_shape_;
    rts_body_settings_t body_settings_;
    std::unique_ptr<bounds_c> bounding_box_;
    std::unique_ptr<rts_bounding_volume_c> volume_;
    std::unique_ptr<bounds_c> volume_measurement_; // scratch of refresh_volume
    float length_scale_ = 1.0f;
    std::vector<rts_object_c*> cargo_;
    std::vector<rts_object_c*> product_templates_;
    std::vector<rts_object_c*> queue_prototypes_;
    std::vector<uint32_t> queue_ids_;
    std::vector<CStr> queue_names_;
    std::vector<double> queue_spent_;
    // The first queue entry's object, made once, while its launch or building place is taken (it bears
    // the entry's id; not in the environment).
    rts_object_c* waiting_product_ = nullptr;
    // Obliterators of the blasts so far that have not come out yet (their launch point was taken).
    uint32_t obliterators_left_ = 0;
    std::unique_ptr<geom_object_c> composition_node_;
    std::unique_ptr<geom_object_c> shock_wave_node_;
    rts_object_c* annihilator_ = nullptr;
    rts_object_c* obliterator_ = nullptr;
    std::unique_ptr<geom_object_c> explosion_node_;
    // A missile that has moved since its launch (one that comes to rest after that is spent).
    bool under_way_ = false;
    std::vector<std::unique_ptr<geom_object_c>> engine_fires_;
    std::unique_ptr<geom_object_c> icon_;
    std::unique_ptr<geom_object_c> selection_marker_;
    std::unique_ptr<geom_object_c> highlight_marker_;
    rts_environment_c* scene_owner_ = nullptr;  // the environment whose scene holds the shapes
    std::vector<rts_object_c*> search_scratch_; // reused by the searches of the tick
    // The enemies a turret's launch search keeps its places away from (gather_launch_enemies), reused.
    mutable std::vector<const rts_object_c*> launch_enemies_;

    rts_object_c* previous_ = nullptr;
    rts_object_c* next_ = nullptr;
    rts_object_list_c* list_ = nullptr;
};

// A prototype still has instances in the game (in environments, in cargo, held by guns) or stands in
// a product template or production queue of an object of the level's environments.
bool rts_object_prototype_in_use(const rts_layout_c* level, const rts_object_c* prototype);

// rts_object_list_c: the list base {head, tail, count} through which the level holds its prototypes and
// an environment its objects, linked through the objects' own link words. Never owns the objects.
class rts_object_list_c {
public:
    rts_object_list_c() = default;
    virtual ~rts_object_list_c() = default;
    rts_object_list_c(const rts_object_list_c&) = delete;
    rts_object_list_c& operator=(const rts_object_list_c&) = delete;

    // Base operations: append at the tail, unlink.
    virtual void add_object(rts_object_c* object) { link_tail(object); }
    virtual void remove_object(rts_object_c* object) { unlink(object); }

    // The first object of that name (any letter case); none is fatal "Could not find object!" (module
    // "RTS", the name as location).
    rts_object_c* find_object(const char* name) const;
    // The first object whose prototype is the given object's prototype, or null.
    rts_object_c* find_object_of_type(const rts_object_c* object) const;
    // By id; none is fatal "Could not find object!".
    rts_object_c* find_object_by_id(uint32_t id) const;

    rts_object_c* get_head() const { return head_; }
    rts_object_c* get_tail() const { return tail_; }
    uint32_t get_object_count() const { return count_; }
    // A number that changes with every link and unlink and that no other list's change ever takes: a
    // walker may keep its place in the list while the stamp is the one it saw.
    uint64_t get_change_stamp() const { return stamp_; }

protected:
    void link_head(rts_object_c* object);
    void link_tail(rts_object_c* object);
    void unlink(rts_object_c* object);

private:
    // Links an unlinked object between two neighbours (null: the list's end on that side).
    void link_between(rts_object_c* object, rts_object_c* previous, rts_object_c* next);

    rts_object_c* head_ = nullptr;
    rts_object_c* tail_ = nullptr;
    uint32_t count_ = 0;
    uint64_t stamp_ = 0;
};
