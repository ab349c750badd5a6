#include "world/volume/OrientedBox.h"

#include <cmath>

namespace {

// The corners each face is built from: normal = (p1 - p0) x (p2 - p1), distance = -(normal . p0).
constexpr int kFaces[6][3] = {
    {0, 1, 2}, // -Z
    {0, 4, 1}, // +Y
    {2, 5, 6}, // +X
    {3, 2, 7}, // -Y
    {3, 7, 4}, // -X
    {4, 6, 5}, // +Z
};

// The twelve edges, in the order they are tested.
constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                               {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

} // namespace

rts_oriented_box_c::rts_oriented_box_c() { set_min_max(CVector3(-1.0f, -1.0f, -1.0f), CVector3(1.0f, 1.0f, 1.0f)); }

rts_oriented_box_c& rts_oriented_box_c::operator=(const rts_oriented_box_c& other)
{
    if (this != &other) {
        for (int i = 0; i < 8; ++i)
            corners[i] = other.corners[i];
        for (int i = 0; i < 6; ++i) {
            normals[i] = other.normals[i];
            distances[i] = other.distances[i];
        }
    }
    return *this;
}

void rts_oriented_box_c::set_min_max(const CVector3& min, const CVector3& max)
{
    corners[0] = CVector3(min.x, max.y, min.z);
    corners[1] = CVector3(max.x, max.y, min.z);
    corners[2] = CVector3(max.x, min.y, min.z);
    corners[3] = CVector3(min.x, min.y, min.z);
    corners[4] = CVector3(min.x, max.y, max.z);
    corners[5] = CVector3(max.x, max.y, max.z);
    corners[6] = CVector3(max.x, min.y, max.z);
    corners[7] = CVector3(min.x, min.y, max.z);
    rebuild_planes();
}

void rts_oriented_box_c::rebuild_planes()
{
    for (int i = 0; i < 6; ++i) {
        const CVector3& p0 = corners[kFaces[i][0]];
        const CVector3& p1 = corners[kFaces[i][1]];
        const CVector3& p2 = corners[kFaces[i][2]];
        normals[i] = (p1 - p0).Cross(p2 - p1);
        distances[i] = -normals[i].Dot(p0);
    }
}

CVector3 rts_oriented_box_c::get_centre() const
{
    CVector3 sum;
    for (const CVector3& c : corners)
        sum += c;
    return sum * 0.125f;
}

void rts_oriented_box_c::translate(const CVector3& offset)
{
    for (CVector3& c : corners)
        c += offset;
    rebuild_planes();
}

bool rts_oriented_box_c::contains(const CVector3& point) const
{
    for (int i = 0; i < 6; ++i)
        if (normals[i].Dot(point) + distances[i] > kTolerance)
            return false;
    return true;
}

bool rts_oriented_box_c::intersects(const rts_oriented_box_c& other) const
{
    // 1. A corner of either box inside the other.
    for (int i = 0; i < 8; ++i)
        if (contains(other.corners[i]) || other.contains(corners[i]))
            return true;
    // 2. An edge of either box through a face of the other.
    return other.edges_cross(*this) || edges_cross(other);
}

bool rts_oriented_box_c::edges_cross(const rts_oriented_box_c& other) const
{
    for (const auto& edge : kEdges) {
        const CVector3& p = corners[edge[0]];
        const CVector3 dir = corners[edge[1]] - p;
        for (int f = 0; f < 6; ++f) {
            const CVector3& n = other.normals[f];
            const float side = n.Dot(p) + other.distances[f];
            const float den = n.Dot(dir);
            CVector3 at;
            if (std::fabs(den) >= kTolerance) {
                const float t = -side / den;
                if (t < -kTolerance || t > 1.0f + kTolerance)
                    continue;
                at = p + dir * t;
            } else {
                // Parallel to the face: it crosses (at its start) only when it lies in the plane.
                if (!(std::fabs(side) < kTolerance))
                    continue;
                at = p;
            }
            if (other.contains(at))
                return true;
        }
    }
    return false;
}
