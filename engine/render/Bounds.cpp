/*
 * Builds and measures the bounds tree: add_child grows the child list, and volume sums the leaf
 * boxes recursively.
 */
#include "engine/render/Bounds.h"

#include <cfloat>

bounds_c::bounds_c() : minimum(FLT_MAX, FLT_MAX, FLT_MAX), maximum(-FLT_MAX, -FLT_MAX, -FLT_MAX) {}

bounds_c& bounds_c::add_child()
{
    if (children_.size() == children_.capacity())
        children_.reserve(children_.empty() ? 1 : children_.capacity() * 2);
    children_.emplace_back();
    return children_.back();
}

float bounds_c::volume() const
{
    if (children_.empty()) {
        const CVector3 extent = maximum - minimum;
        // A leaf still at its constructed bounds overflows to -infinity extents, so its volume is
        // -infinity.
        return extent.x * extent.y * extent.z;
    }
    float sum = 0.0f;
    for (const bounds_c& child : children_)
        sum += child.volume();
    return sum;
}
