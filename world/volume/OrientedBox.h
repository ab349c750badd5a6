#pragma once
// rts_oriented_box_c: a box of eight corners and six outward face planes, the unit of the collision
// volumes. The corners are stored in a fixed order (min and max of the box before any transform):
//   0 (min x, max y, min z)  1 (max x, max y, min z)  2 (max x, min y, min z)  3 (min x, min y, min z)
//   4 (min x, max y, max z)  5 (max x, max y, max z)  6 (max x, min y, max z)  7 (min x, min y, max z)
// so that after any affine transform the faces can be rebuilt from the same corner triples. A face i
// is the set of points p with normals[i] . p + distances[i] = 0; the normals point out of the box and
// are not normalised (the cross product of two edges of the face), so the tolerances below are in
// those units. No allocation; main thread only.

#include "base/math/Vector3.h"

class rts_oriented_box_c {
public:
    // Points within this of a face plane count as on it (inside tests and edge crossings).
    static constexpr float kTolerance = 0.0001f;

    // The cube of corners +-1 with its faces built.
    rts_oriented_box_c();
    rts_oriented_box_c(const rts_oriented_box_c& other) = default;
    rts_oriented_box_c& operator=(const rts_oriented_box_c& other);

    // Corners from the axis-aligned box [min, max] in the order above; faces rebuilt.
    void set_min_max(const CVector3& min, const CVector3& max);
    // The six faces from the corners.
    void rebuild_planes();
    // The mean of the eight corners.
    CVector3 get_centre() const;
    // Moves every corner by the offset; faces rebuilt.
    void translate(const CVector3& offset);
    // Inside or on the box: normals[i] . p + distances[i] <= kTolerance for every face.
    bool contains(const CVector3& point) const;
    // The boxes overlap or touch: a corner of one inside the other, or an edge of one crossing a face of
    // the other at a point inside that other.
    bool intersects(const rts_oriented_box_c& other) const;

    CVector3 corners[8];
    CVector3 normals[6];
    float distances[6];

private:
    // One of this box's edges crosses a face of `other` at a point inside `other`.
    bool edges_cross(const rts_oriented_box_c& other) const;
};
