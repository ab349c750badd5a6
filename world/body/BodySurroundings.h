#pragma once
// What a body's steering asks of the world around its object: the object's own point and size, its
// group's share of the spacing, the other objects to keep clear of, and the world's reservation of a new
// goal. The environment answers it for the object whose body it advances (the game object's tick passes
// it to rts_physical_object_c::advance); tests answer it with a double. Main thread only.
//
// The calls are made during the tick, between the world's phases: they may read the environment's
// object list and reserve a goal in the world's goal list, but must not add or remove objects.

#include <cstddef>

#include "base/math/Vector3.h"

// What a steered object's way search asks about its neighbours (rts_way_scope in BodySteering.h makes it):
// where the object stands, its radius, the goal it heads for, the spacing it keeps, and the unit
// direction to the goal with the distance to it.
struct rts_way_scope_t {
    CVector3 position;
    float radius = 0.0f;
    CVector3 goal;
    float spacing = 0.0f;
    CVector3 straight;
    float distance = 0.0f;
    bool bounded = false; // the straight direction is of unit length (a zero one is left as it was)
};

// One other object as the steering sees it.
struct rts_body_neighbour_t {
    CVector3 position;       // its stored point (the bounding centre)
    float radius = 0.0f;     // its bounding radius
    bool same_group = false; // it moves in the same formation group as the steered object
};

class rts_body_surroundings_i {
public:
    virtual ~rts_body_surroundings_i() = default;

    // The steered object's stored point (every distance is measured from it) and bounding radius.
    virtual CVector3 get_object_position() const = 0;
    virtual float get_object_radius() const = 0;
    // What the object's group adds to its spacing distance: the group's speed value minus the leader's
    // radius; 0 when the object is in no group.
    virtual float get_group_spacing() const = 0;
    // Called before the neighbours are read with the scope of the object's way search: the answer may then
    // leave out objects that surely add nothing to it (rts_way_may_block answers false: beyond the
    // spacing, clear of every candidate's ray, or where the goal lies), keeping the others in their
    // order. The default keeps every object.
    virtual void narrow_neighbours(const rts_way_scope_t& scope) { (void)scope; }
    // Whether the way search of `scope` surely finds no free way and its straight way blocked (some of the
    // neighbours that count already shut every candidate: rts_way_surely_shut); then the steering has
    // nothing to change. False when not known; the default does not look.
    virtual bool is_way_surely_shut(const rts_way_scope_t& /*scope*/, bool /*skip_own_group*/) { return false; }
    // The other objects of the environment (never the steered object itself), by index 0 .. count - 1.
    virtual std::size_t get_neighbour_count() const = 0;
    virtual rts_body_neighbour_t get_neighbour(std::size_t index) const = 0;
    // Neighbour `index`'s position and radius only (same_group left false): the way search reads its
    // group only when its sphere blocks a ray.
    virtual rts_body_neighbour_t get_neighbour_place(std::size_t index) const { return get_neighbour(index); }
    // Gives the object `destination` as its new individual goal through the world's goal reservation and
    // answers the position reserved: beside the destination when that spot is taken, unless `exact`.
    virtual CVector3 command_goal(const CVector3& destination, bool exact) = 0;
};
