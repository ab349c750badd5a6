#pragma once
// rectangle_c: the four corners of a flat rectangle (a sprite's extent) at one depth, the same corners
// after the last transform, and the clip code of the last view-volume test. Corner i takes x from the
// maximum when bit 0 of i is set and y when bit 1 is set.

#include <cstdint>

#include "base/math/Matrix34.h"
#include "base/math/Vector3.h"
#include "engine/render/ClipCode.h"

class rectangle_c {
public:
    // Empty: minimum FLT_MAX, maximum -FLT_MAX.
    rectangle_c();

    void set_empty();
    // Corners (min x, min y, z), (max x, min y, z), (min x, max y, z), (max x, max y, z), z = min z.
    void set(const CVector3& minimum, float max_x, float max_y);
    void set(float min_x, float min_y, float z, float max_x, float max_y);
    bool is_empty() const;

    void transform(const CMatrix34& matrix);
    CVector3 get_min_corner() const;
    CVector3 get_max_corner() const;
    void get_depth_range(float& nearest, float& farthest) const;

    uint32_t classify(uint32_t known_inside, float near_depth, float far_depth);
    void reset_clip_code(uint32_t code) { clip_code = clip_reset(code); }
    bool needs_clipping() const { return clip_needs_clipping(clip_code); }

    uint32_t clip_code = 0;
    CVector3 corners[4];     // object space
    CVector3 transformed[4]; // after the last transform
};
