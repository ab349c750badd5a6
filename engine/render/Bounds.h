#pragma once
// bounds_c: the bounds tree that objects report (geom_object_c's add_bounds and add_world_bounds):
// an axis-aligned box, the matrix it was taken under and the records of the object's children.
// Copying a record copies its whole subtree.

#include <cstdint>
#include <vector>

#include "base/math/Matrix34.h"
#include "base/math/Vector3.h"

class bounds_c {
public:
    // Minimum FLT_MAX, maximum -FLT_MAX, the identity matrix, no children.
    bounds_c();

    // Appends a new (empty) child record and answers it. The capacity doubles when full, starting
    // from 1; references to earlier children are invalid after an append.
    bounds_c& add_child();
    void clear_children() { children_.clear(); }
    int32_t get_child_count() const { return static_cast<int32_t>(children_.size()); }
    bounds_c& get_child(int32_t i) { return children_[static_cast<std::size_t>(i)]; }
    const bounds_c& get_child(int32_t i) const { return children_[static_cast<std::size_t>(i)]; }
    int32_t get_child_capacity() const { return static_cast<int32_t>(children_.capacity()); }

    // Without children the product of the three extents, else the sum of the children's volumes.
    float volume() const;

    CVector3 minimum;
    CVector3 maximum;
    CMatrix34 matrix;

private:
    std::vector<bounds_c> children_;
};
