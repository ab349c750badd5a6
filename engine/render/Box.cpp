/*
 * Keeps an axis-aligned box as eight object-space corners, transforms them and tests them against
 * the view volume, and measures ray hits on the object-space faces. The order is set, transform,
 * then classify: transform clears the clip code, and the min/max corner and depth queries read
 * only the transformed corners.
 */
#include "engine/render/Box.h"

#include <cfloat>
#include <cmath>
#include <ostream>

#include "engine/render/Corners.h"

box_c::box_c() { set_empty(); }

void box_c::set_empty()
{
    set(CVector3(FLT_MAX, FLT_MAX, FLT_MAX), CVector3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    for (CVector3& t : transformed)
        t = CVector3();
    clip_code = 0;
}

void box_c::set(const CVector3& lo, const CVector3& hi)
{
    for (int i = 0; i < 8; ++i)
        corners[i] = CVector3((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
}

bool box_c::is_empty() const
{
    const CVector3& lo = corners[0];
    const CVector3& hi = corners[7];
    // Negated so that a NaN bound also reads as empty.
    return !(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z);
}

void box_c::transform(const CMatrix34& matrix)
{
    transform_corners(transformed, corners, matrix);
    // 0 (outside) until classify runs, so a code from an earlier transform is never kept.
    clip_code = 0;
}

CVector3 box_c::get_min_corner() const { return min_corner(transformed); }

CVector3 box_c::get_max_corner() const { return max_corner(transformed); }

void box_c::get_depth_range(float& nearest, float& farthest) const { depth_range(transformed, nearest, farthest); }

uint32_t box_c::classify(uint32_t known_inside, float near_depth, float far_depth)
{
    clip_code = clip_classify(transformed, 8, known_inside, near_depth, far_depth);
    return clip_code;
}

float box_c::ray_distance(const CVector3& origin, const CVector3& direction) const
{
    const float lo[3] = {corners[0].x, corners[0].y, corners[0].z};
    const float hi[3] = {corners[7].x, corners[7].y, corners[7].z};
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    float best = FLT_MAX;
    // Each face is an axis-aligned rectangle at the minimum or the maximum of one axis.
    for (int axis = 0; axis < 3; ++axis) {
        if (d[axis] == 0.0f)
            continue; // parallel to both faces of this axis
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        for (const float face : {lo[axis], hi[axis]}) {
            // Example: box 0..1, origin (-2, 0.5, 0.5), direction (1, 0, 0): the x = 0 face gives
            // t = 2 with (0.5, 0.5) inside its rectangle, so best = 2; the x = 1 face gives 3,
            // skipped as not nearer.
            const float t = (face - o[axis]) / d[axis];
            // Negative or NaN distances lie behind the origin, so an origin inside the box gets
            // its exit face.
            if (!(t >= 0.0f) || t >= best)
                continue;
            const float pu = o[u] + d[u] * t;
            const float pv = o[v] + d[v] * t;
            if (pu >= lo[u] && pu <= hi[u] && pv >= lo[v] && pv <= hi[v])
                best = t;
        }
    }
    return best;
}

void box_c::describe(std::ostream& out) const
{
    const CVector3& lo = corners[0];
    const CVector3& hi = corners[7];
    const CVector3 extent = hi - lo;
    const CVector3 centre = (lo + hi) * 0.5f;
    out << "Minimum Corner: " << lo.x << ", " << lo.y << ", " << lo.z << "\nMaximum Corner: " << hi.x << ", " << hi.y
        << ", " << hi.z << "\nExtent: " << extent.x << "x" << extent.y << "x" << extent.z << "\nCenter: " << centre.x
        << ", " << centre.y << ", " << centre.z << "\nRadius: " << extent.Length() * 0.5f << "\n";
}
