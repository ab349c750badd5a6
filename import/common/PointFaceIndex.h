#pragma once
// point_face_index_c: for each point of a mesh, the faces that use it. The smoothing of corner normals
// sums the normals of the faces around a point; with this index that costs the faces around the point
// instead of every face of the object.

#include <cstdint>
#include <vector>

#include "base/math/Vector3.h"

class point_face_index_c {
public:
    // `corners(f, k)` answers corner k (0..2) of face f; corners not below `point_count` are left out.
    template <class Corners> void build(uint32_t point_count, uint32_t face_count, Corners&& corners)
    {
        start_.assign(static_cast<std::size_t>(point_count) + 1, 0);
        for (uint32_t f = 0; f < face_count; ++f)
            for (int k = 0; k < 3; ++k) {
                const uint32_t p = corners(f, k);
                if (p < point_count && !repeats(corners, f, k))
                    ++start_[p + 1];
            }
        for (uint32_t p = 0; p < point_count; ++p)
            start_[p + 1] += start_[p];
        faces_.resize(start_[point_count]);
        std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
        for (uint32_t f = 0; f < face_count; ++f)
            for (int k = 0; k < 3; ++k) {
                const uint32_t p = corners(f, k);
                // A face that names a point twice is listed once for it.
                if (p < point_count && !repeats(corners, f, k))
                    faces_[fill[p]++] = f;
            }
    }

    const uint32_t* begin(uint32_t point) const { return faces_.data() + start_[point]; }
    const uint32_t* end(uint32_t point) const { return faces_.data() + start_[point + 1]; }

    // The sum of the `normal`s of the faces around `point` (in index order) that `joins` accepts.
    template <class Faces, class Joins> CVector3 normal_sum(uint32_t point, const Faces& faces, Joins&& joins) const
    {
        CVector3 sum;
        for (const uint32_t* f = begin(point); f != end(point); ++f)
            if (joins(faces[*f]))
                sum += faces[*f].normal;
        return sum;
    }

private:
    template <class Corners> static bool repeats(Corners& corners, uint32_t f, int k)
    {
        for (int j = 0; j < k; ++j)
            if (corners(f, j) == corners(f, k))
                return true;
        return false;
    }

    std::vector<uint32_t> start_;
    std::vector<uint32_t> faces_;
};

// Scales by the reciprocal square root of the squared length; a zero vector stays as it is.
inline CVector3 normalised(CVector3 v)
{
    v.NormalizeFast();
    return v;
}
