#pragma once
// The world's goal reservations by where they lie on the ground (x and z), so that the search for a free
// destination meets only the goals near it rather than every goal of the world. Which goals a point is
// too near to, and the clearance they ask, do not depend on the order in which they are met.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/math/Vector3.h"

// A reserved destination.
struct rts_goal_c {
    CVector3 position;
    float radius = 0.0f;
    static constexpr uint32_t kNotKept = 0xFFFFFFFFu;
    // Its place in the grid (rts_goal_grid_c): bucket and index there, or kNotKept.
    uint32_t grid_bucket = kNotKept;
    uint32_t grid_index = 0;
};

class rts_goal_grid_c {
public:
    // Keeps `goal` (once) under its place; a goal whose place or radius is not finite or very large is
    // kept apart and met by every search.
    void insert(rts_goal_c* goal);
    // Nothing for a goal not kept.
    void erase(rts_goal_c* goal);
    void clear();

    // Calls f(goal) for every goal kept whose place lies within `reach` plus its own radius of `point` on
    // the ground (others too, some perhaps twice). False (nothing visited) when that cannot be bounded: a
    // point or reach that is not finite or very large, or more cells to look at than buckets.
    template <class F> bool visit(const CVector3& point, float reach, F&& f) const
    {
        const float r = reach + max_radius_;
        if (!(r >= 0.0f) || !within_far(r) || !within_far(point.x) || !within_far(point.z))
            return false;
        const int64_t x0 = cell_of(point.x - r), x1 = cell_of(point.x + r);
        const int64_t z0 = cell_of(point.z - r), z1 = cell_of(point.z + r);
        if (static_cast<std::size_t>((x1 - x0 + 1) * (z1 - z0 + 1)) > kBuckets)
            return false;
        for (int64_t cz = z0; cz <= z1; ++cz)
            for (int64_t cx = x0; cx <= x1; ++cx)
                for (rts_goal_c* goal : buckets_[bucket_of(cx, cz)])
                    f(*goal);
        for (rts_goal_c* goal : buckets_[kWide])
            f(*goal);
        return true;
    }

private:
    static constexpr float kCell = 32.0f;
    static constexpr float kFar = 1e9f;
    static constexpr std::size_t kBuckets = 1024;
    static constexpr std::size_t kWide = kBuckets; // the bucket of the goals met by every search
    // Finite and below the far bound each way (not a number: false).
    static bool within_far(float v) { return v > -kFar && v < kFar; }
    static int64_t cell_of(float v) { return static_cast<int64_t>(std::floor(v / kCell)); }
    static std::size_t bucket_of(int64_t cx, int64_t cz)
    {
        const uint64_t h =
            static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(cz) * 0xC2B2AE3D27D4EB4Full;
        return static_cast<std::size_t>(h >> 54) & (kBuckets - 1);
    }

    std::vector<rts_goal_c*> buckets_[kBuckets + 1];
    float max_radius_ = 0.0f; // the largest radius of a goal kept since the grid was last emptied
    std::size_t count_ = 0;
};
