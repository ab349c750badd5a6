#pragma once
// What box_c and rectangle_c do alike with their corners: carry them through a matrix and bound the
// carried points.

#include <algorithm>
#include <cstddef>

#include "base/math/Matrix34.h"
#include "base/math/Vector3.h"

// Every corner through the matrix into `out`.
template <std::size_t N>
void transform_corners(CVector3 (&out)[N], const CVector3 (&corners)[N], const CMatrix34& matrix)
{
    for (std::size_t i = 0; i < N; ++i)
        CMatrix34::TransformPoint(out[i], corners[i], matrix);
}

// The per-component minimum of the points.
template <std::size_t N> CVector3 min_corner(const CVector3 (&points)[N])
{
    CVector3 m = points[0];
    for (const CVector3& t : points)
        m = CVector3(std::min(m.x, t.x), std::min(m.y, t.y), std::min(m.z, t.z));
    return m;
}

// The per-component maximum of the points.
template <std::size_t N> CVector3 max_corner(const CVector3 (&points)[N])
{
    CVector3 m = points[0];
    for (const CVector3& t : points)
        m = CVector3(std::max(m.x, t.x), std::max(m.y, t.y), std::max(m.z, t.z));
    return m;
}

// The smallest and largest z of the points.
template <std::size_t N> void depth_range(const CVector3 (&points)[N], float& nearest, float& farthest)
{
    nearest = farthest = points[0].z;
    for (const CVector3& t : points) {
        nearest = std::min(nearest, t.z);
        farthest = std::max(farthest, t.z);
    }
}
