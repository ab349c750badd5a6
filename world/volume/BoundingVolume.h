#pragma once
// rts_bounding_volume_c: the collision volume of one game object: a tree of nodes that follows the
// hierarchy of the object's shape measurement (a bounds_c tree: a box [minimum, maximum] in the part's
// own space, the matrix that places the part in world space, the part's children). Each node keeps the
// part's oriented box where it was at the update before (`previous`) and where it is now (`current`),
// so that two volumes can be tested over the span between two updates (the swept test of `touches`).
//
// The tree is built once from a measurement and later updated from measurements of the same shape
// (same form). Owned by its object; the owner pointer is not owned. No allocation after construction;
// main thread only.

#include <vector>

#include "world/volume/OrientedBox.h"

class bounds_c;
class rts_object_c;

class rts_volume_node_c {
public:
    // Both boxes are the untransformed measurement; one child per child measurement, in order.
    explicit rts_volume_node_c(const bounds_c& measurement);

    // previous = current; current = the measurement's box through its matrix; centres and displacement
    // from the two boxes; then the children, pairwise in order. `first` (a node never updated) makes
    // previous equal to the new current, so a fresh volume does not sweep in from where it was measured.
    void update(const bounds_c& measurement, bool first);
    // `sweep` = `previous` moved by `displacement` x fraction.
    void make_sweep(float fraction);
    bool is_leaf() const { return children.empty(); }

    rts_oriented_box_c previous;
    rts_oriented_box_c current;
    CVector3 previous_centre;
    CVector3 current_centre;
    rts_oriented_box_c sweep; // scratch of the swept test
    CVector3 displacement;    // current_centre - previous_centre
    std::vector<rts_volume_node_c> children;
};

class rts_bounding_volume_c {
public:
    // Relative motion below this (squared length per span) is no motion: only the two ends are tested.
    static constexpr float kStillMotion = 0.001f;

    rts_bounding_volume_c(const bounds_c& measurement, rts_object_c* owner);

    // Updates the tree from a measurement of the same shape as the one it was built from.
    void update(const bounds_c& measurement);
    // Whether the two volumes meet within [start, end]; `time` receives the moment (start when the
    // previous boxes already meet, end when only the current ones do, else the interpolated moment of
    // closest approach of the two parts' centres).
    bool touches(rts_bounding_volume_c& other, float start, float end, float& time);

    // Whether two nodes (not their children) meet within [start, end], and when.
    static bool touches_nodes(rts_volume_node_c& a, rts_volume_node_c& b, float start, float end, float& time);

    rts_object_c* get_owner() const { return owner; }
    const rts_volume_node_c& get_root() const { return root; }
    bool was_updated() const { return updated_; }

    rts_object_c* owner;
    rts_volume_node_c root;

private:
    static bool touches_trees(rts_volume_node_c& a, rts_volume_node_c& b, float start, float end, float& time);

    bool updated_ = false;
};
