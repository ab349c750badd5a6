#include "engine/render/ClipCode.h"

#include "base/math/Vector3.h"

uint32_t clip_classify(const CVector3* corners, int count, uint32_t known_inside, float near_depth, float far_depth)
{
    if (known_inside == CLIP_INSIDE)
        return CLIP_INSIDE;

    // Corners inside each plane, in bit order: near, left, right, top, bottom, far. Every comparison
    // includes equality; a far of 0 means no far plane.
    int inside[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        const CVector3& c = corners[i];
        inside[0] += c.z >= near_depth;
        inside[1] += c.x >= -c.z;
        inside[2] += c.x <= c.z;
        inside[3] += c.y <= c.z;
        inside[4] += c.y >= -c.z;
        inside[5] += far_depth == 0.0f || c.z <= far_depth;
    }
    uint32_t code = CLIP_VISIBLE;
    for (int plane = 0; plane < 6; ++plane) {
        const uint32_t bit = 1u << plane;
        const int n = (known_inside & bit) ? count : inside[plane];
        if (n == 0)
            return CLIP_OUTSIDE;
        if (n == count)
            code |= bit;
    }
    return code;
}
