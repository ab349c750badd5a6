#pragma once
// box_c: the eight corners of an axis-aligned box in an object's own space, the same corners after the
// last transform into the camera's clip space, and the clip code of the last view-volume test.
// Corner i takes x from the maximum when bit 0 of i is set, y for bit 1, z for bit 2, else from the
// minimum: corner 0 is the minimum, corner 7 the maximum.

#include <cstdint>
#include <iosfwd>

#include "base/math/Matrix34.h"
#include "base/math/Vector3.h"
#include "engine/render/ClipCode.h"

class box_c {
public:
    // Empty: minimum FLT_MAX, maximum -FLT_MAX, zero transformed corners.
    box_c();

    void set_empty();
    void set(const CVector3& minimum, const CVector3& maximum);
    // Non-empty when the minimum is not greater than the maximum on every axis (a point is non-empty).
    bool is_empty() const;

    // Every corner through the matrix into the transformed corners; the clip code becomes 0.
    void transform(const CMatrix34& matrix);
    // Per component over the transformed corners.
    CVector3 get_min_corner() const;
    CVector3 get_max_corner() const;
    // Smallest and largest z of the transformed corners.
    void get_depth_range(float& nearest, float& farthest) const;

    // The view-volume test of the transformed corners (ClipCode.h); stores and answers the code.
    uint32_t classify(uint32_t known_inside, float near_depth, float far_depth);
    void reset_clip_code(uint32_t code) { clip_code = clip_reset(code); }
    bool needs_clipping() const { return clip_needs_clipping(clip_code); }

    // Distance along the ray (object space), in lengths of `direction`, to the nearest face hit; FLT_MAX for
    // none.
    float ray_distance(const CVector3& origin, const CVector3& direction) const;

    // "Minimum Corner: ", "Maximum Corner: ", "Extent: ", "Center: " and "Radius: " lines.
    void describe(std::ostream& out) const;

    const CVector3& minimum() const { return corners[0]; }
    const CVector3& maximum() const { return corners[7]; }

    uint32_t clip_code = 0;
    CVector3 corners[8];     // object space
    CVector3 transformed[8]; // after the last transform
};
