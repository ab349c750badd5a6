#pragma once
// The clip code of the view-volume test: 0 means outside the view volume; any other value is
// CLIP_VISIBLE (64) plus one bit for each plane that every corner lies inside of. CLIP_INSIDE (127)
// means wholly inside. The corners are in the camera's clip space, where the visible volume is
// |x| <= z, |y| <= z, near <= z <= far.

#include <cstdint>

struct CVector3;

enum clip_code_e : uint32_t {
    CLIP_OUTSIDE = 0,
    CLIP_NEAR = 1,
    CLIP_LEFT = 2,
    CLIP_RIGHT = 4,
    CLIP_TOP = 8,
    CLIP_BOTTOM = 16,
    CLIP_FAR = 32,
    CLIP_ALL_PLANES = 63,
    CLIP_VISIBLE = 64,
    CLIP_INSIDE = 127,
};

// The view-volume test over `count` transformed corners. Planes whose bit is set in `known_inside`
// count every corner as inside without testing; a far of 0 means no far plane.
uint32_t clip_classify(const CVector3* corners, int count, uint32_t known_inside, float near_depth, float far_depth);

// 127 stays 127, every other code becomes 0.
inline uint32_t clip_reset(uint32_t code) { return code == CLIP_INSIDE ? CLIP_INSIDE : CLIP_OUTSIDE; }

// True when some plane cuts the shape (not every plane bit is set).
inline bool clip_needs_clipping(uint32_t code) { return (code & CLIP_ALL_PLANES) < CLIP_ALL_PLANES; }
