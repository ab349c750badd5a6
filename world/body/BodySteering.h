#pragma once
// The search for a way past neighbouring objects that a body's steering runs in free movement: candidate
// directions around the straight line to the goal, each scored by how much of its ray runs through the
// spheres of the neighbours. Functions over values; the body wires them to its surroundings.

#include <cstddef>

#include "base/math/Vector3.h"
#include "world/body/BodySurroundings.h"

// Candidates: the straight direction, then three rings of eight around it.
inline constexpr int kRtsWayRings = 3;
inline constexpr int kRtsWayRingSize = 8;
inline constexpr int kRtsWayCandidates = 1 + kRtsWayRings * kRtsWayRingSize;
// A way whose blocked fraction is below this is free.
inline constexpr float kRtsFreeWayFraction = 0.02f;

// The candidate direction `index` (0 straight, then ring by ring) around the unit direction `straight`,
// normalised, and its angle to the straight direction (ring x 20 degrees).
CVector3 rts_way_candidate(const CVector3& straight, int index, float* angle = nullptr);

// The length of the stretch of the ray origin + t x direction (unit direction, t >= 0) inside the sphere;
// roots below 0.001 do not count.
float rts_ray_stretch_in_sphere(const CVector3& origin, const CVector3& direction, const CVector3& centre,
                                float radius);

struct rts_way_t {
    CVector3 direction;   // the best candidate, unit length
    float blocked = 1.0f; // its blocked fraction, 0 .. 1
    float angle = 0.0f;   // its angle to the straight direction
    float straight_blocked = 1.0f;
    bool free() const { return blocked < kRtsFreeWayFraction; }
};

// The scope of a way search from `position` (an object of `radius`) to `goal`, keeping `spacing`.
rts_way_scope_t rts_way_scope(const CVector3& position, float radius, const CVector3& goal, float spacing);

// Whether a neighbour at `centre` with `radius` may add to the way search's sums (see rts_way_stretch_sums):
// false only when it lies beyond the spacing (gap = centre distance minus both radii), no candidate's
// ray may pass through its sphere, or the goal lies against it (closer to its centre than both radii).
// The surroundings' narrowing may leave out the neighbours it answers false for.
bool rts_way_may_block(const rts_way_scope_t& scope, const CVector3& centre, float radius);

// The candidates of a way search around a unit straight direction, as rts_way_candidate gives them, each
// ring made when it is first asked for: most searches meet no neighbour that blocks the outer rings.
class rts_way_candidates_c {
public:
    explicit rts_way_candidates_c(const CVector3& straight);
    // Candidate `index`, 0 .. kRtsWayCandidates - 1.
    const CVector3& get(int index)
    {
        make_ring(index <= 0 ? 0 : 1 + (index - 1) / kRtsWayRingSize);
        return candidates_[index];
    }
    // The candidates of ring `ring` (0: the straight one alone, then 1 .. kRtsWayRings), made if not yet.
    const CVector3* ring(int ring)
    {
        make_ring(ring);
        return &candidates_[ring == 0 ? 0 : 1 + (ring - 1) * kRtsWayRingSize];
    }

private:
    void make_ring(int ring)
    {
        if ((made_ & (1u << ring)) == 0)
            make(ring);
    }
    void make(int ring);

    CVector3 candidates_[kRtsWayCandidates];
    CVector3 u_, v_;     // the perpendiculars the rings are made about, once the first ring is made
    unsigned made_ = 1u; // bit r: ring r made (the straight candidate always)
};

// Adds to each candidate's `stretch` (kRtsWayCandidates of them) what the spheres of the neighbours block
// of its ray, the neighbours taken in the surroundings' order, leaving out members of the object's own
// group when `skip_own_group`: rts_find_way's sums. The rays a sphere surely misses are not tested
// (their tests answer 0), so every sum is the one of testing them all, bit for bit.
void rts_way_stretch_sums(const rts_way_scope_t& scope, rts_way_candidates_c& candidates,
                          const rts_body_surroundings_i& around, bool skip_own_group, float* stretch);

// A neighbour's sphere as the stretch tests take it: the ray's origin less its centre, and that offset's
// squared length less the squared sum of both radii.
struct rts_way_sphere_t {
    CVector3 offset;
    float c = 0.0f;
};
// The rings (bit r for ring r, bit 0 the straight candidate) whose rays may pass through the sphere of a
// neighbour at `centre` with `radius`; 0 when it adds nothing to the sums (as rts_way_may_block, and when
// no candidate's ray may pass through it). Fills in `sphere` when not 0.
unsigned rts_way_blocking(const rts_way_scope_t& scope, const CVector3& centre, float radius, rts_way_sphere_t& sphere);
// Adds what the sphere blocks of the rays of `rings` to the candidates' `stretch`: one neighbour's step of
// rts_way_stretch_sums.
void rts_way_add_stretch(rts_way_candidates_c& candidates, unsigned rings, const rts_way_sphere_t& sphere,
                         float* stretch);
// Whether sums of `added` of the neighbours, in any order, already show every candidate blocked beyond
// the free fraction with room for the rounding: the sums of all the neighbours in their order then show it
// too, so the search's way is not free and its straight way blocked, whatever the other neighbours add.
bool rts_way_surely_shut(const rts_way_scope_t& scope, const float* stretch, std::size_t added);

// Scores every candidate against the neighbours (given as the surroundings list) that may block its
// ray (rts_way_may_block); a candidate's blocked fraction is its summed stretch through the neighbours'
// spheres (both radii together) over the distance to the goal, at most 1. With `skip_own_group`,
// members of the object's own group are no obstacles. Answers the best.
rts_way_t rts_find_way(const rts_way_scope_t& scope, const rts_body_surroundings_i& around, bool skip_own_group);
