#pragma once
// Helpers shared by the files that hold rts_object_c's member functions; nothing else includes this.

#include <memory>

#include "base/math/ExactMath.h"
#include "engine/objects/GeomObject.h"

namespace rts_object_internals {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

inline float sin_squared(float x)
{
    const float s = exactmath::Sin(x);
    return s * s;
}

// A copy of a scene node, or none.
inline std::unique_ptr<geom_object_c> clone_node(const geom_object_c* node)
{
    return std::unique_ptr<geom_object_c>(node ? node->clone() : nullptr);
}

} // namespace rts_object_internals
