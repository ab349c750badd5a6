#pragma once
// rts_object_c: a game object (unit, building, shot or beam) as far as the level and its environments
// use it so far: its list links, identity, class and state words, side, size and the values the
// environment's order tests read. The object model proper (classes, behaviours, bodies, sounds, the
// free pool of its prototype) builds on this class.
//
// An environment links its objects through the objects' own link words, so an object is in at most one
// object list. Lists never own their objects: an object leaves an environment by release() to its
// prototype's pool. Main thread only.

#include <cstdint>

#include "base/math/Vector3.h"
#include "base/strings/CCountedString.h"

class geom_object_c;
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

// State bits used by the world model so far.
enum object_state_flags_e : uint32_t {
    OBJECT_STATE_ACTIVE = 0x1,
    OBJECT_STATE_SELECTED = 0x4,
    OBJECT_STATE_POINTED = 0x8,
    OBJECT_STATE_SELLING = 0x40000,
    OBJECT_STATE_DESTROYED = 0x80000,
};

class rts_object_c {
public:
    explicit rts_object_c(const char* name);
    virtual ~rts_object_c();
    rts_object_c(const rts_object_c&) = delete;
    rts_object_c& operator=(const rts_object_c&) = delete;

    // One tick (tick time, 0.05 s); false: the object leaves the environment and goes back to its
    // prototype's pool.
    virtual bool update(rts_environment_c* environment, float time, float dt) { return true; }
    // Entering and leaving the active environment (sounds, markers).
    virtual void activate_in(rts_environment_c* environment) { state_flags |= OBJECT_STATE_ACTIVE; }
    virtual void deactivate_in(rts_environment_c* environment) { state_flags &= ~OBJECT_STATE_ACTIVE; }
    // Back to the prototype's free pool; the object must be out of every environment.
    virtual void release() {}

    bool is_projectile() const { return (class_flags & (OBJECT_MISSILE | OBJECT_LASER)) != 0; }
    bool is_destroyed() const { return (state_flags & OBJECT_STATE_DESTROYED) != 0; }
    // Destroyed or being sold.
    bool is_gone() const { return (state_flags & (OBJECT_STATE_DESTROYED | OBJECT_STATE_SELLING)) != 0; }
    bool has_class(uint32_t flags) const { return (class_flags & flags) != 0; }
    // The other is no projectile, both have a side and the sides are equal.
    bool is_same_side(const rts_object_c& other) const
    {
        return !other.is_projectile() && side != nullptr && other.side != nullptr && side == other.side;
    }

    rts_object_c* get_previous() const { return previous_; }
    rts_object_c* get_next() const { return next_; }

    // ---- saved
    CCountedString name;
    uint32_t id = 0;
    uint32_t class_flags = 0;
    uint32_t state_flags = 0;
    rts_species_c* side = nullptr; // null for an object of no side
    rts_object_c* prototype = nullptr;
    CVector3 position{};
    float fill_fraction = 0.0f; // 1.0 exactly when full
    int32_t resource_kind = 0;  // 0 none, 1 to 3 (3 uranium)

    // ---- from the class and the body
    float radius = 0.0f;          // bounding radius, world units
    float dock_radius = 0.0f;     // the largest radius that docks here
    float portal_radius = 0.0f;   // the largest radius that fits through
    uint32_t gun_count = 0;       // guns of the behaviour state
    bool teleporting = false;     // body in teleport mode
    bool arrived = true;          // the body is not on its way
    float motion_limits[4] = {0}; // speed limit, acceleration, deceleration, turning acceleration
    bool has_collision_volume = false;
    float shake = 0.0f;             // camera shake of its explosion
    bool exploding = false;         // its explosion is in progress
    bool pickable = true;           // the pointer may hover it
    geom_object_c* shape = nullptr; // its scene node (owned by the scene), null for none

private:
    friend class rts_object_list_c;
    rts_object_c* previous_ = nullptr;
    rts_object_c* next_ = nullptr;
    rts_object_list_c* list_ = nullptr;
};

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

protected:
    void link_head(rts_object_c* object);
    void link_tail(rts_object_c* object);
    void unlink(rts_object_c* object);

private:
    rts_object_c* head_ = nullptr;
    rts_object_c* tail_ = nullptr;
    uint32_t count_ = 0;
};
