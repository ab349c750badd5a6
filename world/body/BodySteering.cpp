#include "world/body/BodySteering.h"

#include "base/math/ExactMath.h"
#include "world/body/BodyMath.h"

#include <cmath>

namespace {

constexpr float kRingStepDegrees = 20.0f;
constexpr float kDegree = 0.017453292f;
constexpr float kTolerance = 0.001f;

// Two unit vectors perpendicular to `axis` and to each other.
void Perpendiculars(const CVector3& axis, CVector3& u, CVector3& v)
{
    const CVector3 helper = std::fabs(axis.y) < 0.9f ? CVector3(0.0f, 1.0f, 0.0f) : CVector3(1.0f, 0.0f, 0.0f);
    u = axis.Cross(helper);
    rts_normalize(u);
    v = axis.Cross(u);
    rts_normalize(v);
}

// The offsets of the candidates from the straight direction, in the plane of u and v: tan(ring angle) x
// (cos, sin) of the slot's angle round the ring, with the ring angle itself.
struct Offset {
    float along_u, along_v, angle;
};
struct OffsetTable {
    Offset entry[kRtsWayCandidates];
    // The cosine and sine of each ring's angle to the straight direction (ring 0: the straight one).
    float ringCos[kRtsWayRings + 1];
    float ringSin[kRtsWayRings + 1];
    OffsetTable()
    {
        entry[0] = {0.0f, 0.0f, 0.0f};
        for (int index = 1; index < kRtsWayCandidates; ++index) {
            const int ring = 1 + (index - 1) / kRtsWayRingSize;
            const int slot = (index - 1) % kRtsWayRingSize;
            const float ringAngle = ring * kRingStepDegrees * kDegree;
            const float around = slot * (360.0f / kRtsWayRingSize) * kDegree;
            const float spread = exactmath::Tan(ringAngle);
            entry[index] = {spread * exactmath::Cos(around), spread * exactmath::Sin(around), ringAngle};
        }
        for (int ring = 0; ring <= kRtsWayRings; ++ring) {
            ringCos[ring] = exactmath::Cos(ring * kRingStepDegrees * kDegree);
            ringSin[ring] = exactmath::Sin(ring * kRingStepDegrees * kDegree);
        }
    }
};
// Built as the program starts (nothing that runs before main asks for it), so that the searches read it
// without the guard of a static built on first use.
const OffsetTable kOffsetTable;
const OffsetTable& Offsets() { return kOffsetTable; }

CVector3 Candidate(const CVector3& straight, const CVector3& u, const CVector3& v, const Offset& offset)
{
    CVector3 candidate = straight + u * offset.along_u + v * offset.along_v;
    rts_normalize(candidate);
    return candidate;
}

// The sphere test of rts_ray_stretch_in_sphere with its ray's origin less the centre (`offset`) and
// offset.offset - radius^2 (`c`) given: each neighbour forms them once for all the candidates.
inline float StretchInSphere(const CVector3& offset, float c, const CVector3& direction)
{
    const float b = offset.Dot(direction);
    const float discriminant = b * b - c;
    if (!(discriminant > 0.0f))
        return 0.0f;
    const float root = std::sqrt(discriminant);
    const float far = -b + root;
    if (far < kTolerance)
        return 0.0f;
    float near = -b - root;
    if (near < kTolerance)
        near = 0.0f; // the ray starts inside the sphere
    return far - near;
}

// The rings (bit r for ring r, bit 0 the straight candidate) whose rays may pass through a sphere, given
// `offset` and `c` as StretchInSphere takes them and offset.offset (`squared`), around the unit
// `straight`. A ray at angle a to the straight direction runs at most cos(a) x along + sin(a) x across
// towards the centre, along and across being the centre's distances along and off the straight line;
// it passes through the sphere only when that reaches sqrt(c). For a ring that falls short by a margin
// (a thousandth of the distance, far above the rounding of the candidates and of the test) every ray's
// test answers exactly 0, so leaving it out changes no sum. Every ring when the ray's origin lies in
// the sphere or near its surface, or when a figure is not finite or very large.
unsigned RingsMet(const OffsetTable& table, const CVector3& offset, float c, float squared, const CVector3& straight)
{
    constexpr unsigned kEvery = (1u << (kRtsWayRings + 1)) - 1u;
    if (!(c > 0.0025f * squared) || !(squared < 1e8f))
        return kEvery;
    const float along = -offset.Dot(straight);
    const float acrossSquared = squared - along * along;
    const float across = std::sqrt(acrossSquared > 0.0f ? acrossSquared : 0.0f);
    const float reach = std::sqrt(c) - (1e-3f * (std::fabs(along) + across) + 1e-3f);
    unsigned met = 0;
    for (int ring = 0; ring <= kRtsWayRings; ++ring)
        if (!(along * table.ringCos[ring] + across * table.ringSin[ring] < reach))
            met |= 1u << ring;
    return met;
}

// Whether no candidate's ray can pass through the sphere, known without a square root: its centre lies
// behind the body (along the straight direction, by more than a hundredth of the distance) and more than
// 2.12 combined radii away, or less than 0.3 of the distance ahead and more than six combined radii
// away. The outer ring's rays run 60 degrees off the straight line; such a sphere is seen under at most
// 28 (or 9.6) degrees about a direction more than 90.6 (or 72.5) degrees off it, so every ring falls
// short of RingsMet's reach by more than half a hundredth of the distance, far beyond its margin (at most
// 0.003 of a distance above 1) and the rounding. False when RingsMet takes every ring (no unit straight
// direction, the origin in or near the sphere, a figure not finite or very large).
bool SurelyMissesRings(const rts_way_scope_t& scope, const CVector3& offset, float squared, float combinedSquared)
{
    if (!scope.bounded || !(squared > 1.0f) || !(squared < 1e8f))
        return false;
    const float along = -offset.Dot(scope.straight);
    const float alongSquared = along * along;
    if (along < 0.0f && alongSquared > 1e-4f * squared && squared > 4.5f * combinedSquared)
        return true;
    return (along < 0.0f || alongSquared < 0.09f * squared) && squared > 36.0f * combinedSquared;
}

} // namespace

CVector3 rts_way_candidate(const CVector3& straight, int index, float* angle)
{
    if (index <= 0 || index >= kRtsWayCandidates) {
        if (angle)
            *angle = 0.0f;
        return straight;
    }
    CVector3 u, v;
    Perpendiculars(straight, u, v);
    const Offset& offset = Offsets().entry[index];
    if (angle)
        *angle = offset.angle;
    return Candidate(straight, u, v, offset);
}

rts_way_candidates_c::rts_way_candidates_c(const CVector3& straight) { candidates_[0] = straight; }

void rts_way_candidates_c::make(int ring)
{
    if (made_ == 1u)
        Perpendiculars(candidates_[0], u_, v_);
    const OffsetTable& offsets = Offsets();
    for (int index = 1 + (ring - 1) * kRtsWayRingSize; index <= ring * kRtsWayRingSize; ++index)
        candidates_[index] = Candidate(candidates_[0], u_, v_, offsets.entry[index]);
    made_ |= 1u << ring;
}

float rts_ray_stretch_in_sphere(const CVector3& origin, const CVector3& direction, const CVector3& centre, float radius)
{
    const CVector3 offset = origin - centre;
    return StretchInSphere(offset, offset.Dot(offset) - radius * radius, direction);
}

namespace {

// The first, cheap stage of Blocking: false when a neighbour at `centre` with `radius` surely blocks no
// ring (surely off the candidates' cone, or beyond the spacing); fills in the sphere test's offset, its
// squared length and the squared sum of both radii.
bool WithinSpacing(const rts_way_scope_t& scope, const CVector3& centre, float radius, CVector3& offset, float& squared,
                   float& combinedSquared)
{
    // The sphere test's offset, whose length is also the distance between the centres.
    offset = scope.position - centre;
    squared = offset.Dot(offset);
    const float combined = scope.radius + radius;
    combinedSquared = combined * combined;
    if (SurelyMissesRings(scope, offset, squared, combinedSquared))
        return false;
    // The gap's square root is needed only near the spacing's edge: well inside it (all lengths not
    // negative) the gap is surely within.
    const float edge = scope.spacing + combined;
    const bool surelyWithin =
        scope.spacing >= 0.0f && scope.radius >= 0.0f && radius >= 0.0f && squared < edge * edge * (1.0f - 1e-4f);
    return surelyWithin || std::sqrt(squared) - scope.radius - radius <= scope.spacing;
}

// The rings (as RingsMet gives them) through which a neighbour at `centre` with `radius` blocks the way
// search of `scope`: none when it lies beyond the spacing or the goal lies against it. Fills in the
// sphere test's offset and c.
unsigned Blocking(const rts_way_scope_t& scope, const CVector3& centre, float radius, CVector3& offset, float& c)
{
    float squared = 0.0f, combinedSquared = 0.0f;
    if (!WithinSpacing(scope, centre, radius, offset, squared, combinedSquared))
        return 0;
    c = squared - combinedSquared;
    // The rings a neighbour cannot block are left out (their rays' tests answer 0) when the straight
    // direction is of unit length, as the bounds take it (scope.bounded).
    const unsigned rings = scope.bounded ? RingsMet(kOffsetTable, offset, c, squared, scope.straight) : ~0u;
    if (rings == 0)
        return 0;
    // A neighbour the goal lies against is where the body is going (a harvester's source, a dock): no
    // way round it leads there. Well beyond both radii it surely does not: no square root.
    const CVector3 toGoal = scope.goal - centre;
    const float goalSquared = toGoal.Dot(toGoal);
    if (!(goalSquared > combinedSquared * (1.0f + 1e-4f)) && std::sqrt(goalSquared) < scope.radius + radius)
        return 0;
    return rings;
}

} // namespace

rts_way_scope_t rts_way_scope(const CVector3& position, float radius, const CVector3& goal, float spacing)
{
    rts_way_scope_t scope;
    scope.position = position;
    scope.radius = radius;
    scope.goal = goal;
    scope.spacing = spacing;
    scope.straight = goal - position;
    scope.distance = scope.straight.Length();
    rts_normalize(scope.straight);
    const float straightSquared = scope.straight.Dot(scope.straight);
    scope.bounded = straightSquared > 0.999f && straightSquared < 1.001f;
    return scope;
}

bool rts_way_may_block(const rts_way_scope_t& scope, const CVector3& centre, float radius)
{
    // Only the cheap stage: the sums test the rest of a neighbour once, as they meet it.
    CVector3 offset;
    float squared = 0.0f, combinedSquared = 0.0f;
    return WithinSpacing(scope, centre, radius, offset, squared, combinedSquared);
}

unsigned rts_way_blocking(const rts_way_scope_t& scope, const CVector3& centre, float radius, rts_way_sphere_t& sphere)
{
    return Blocking(scope, centre, radius, sphere.offset, sphere.c);
}

void rts_way_add_stretch(rts_way_candidates_c& candidates, unsigned rings, const rts_way_sphere_t& sphere,
                         float* stretch)
{
    if (rings & 1u)
        stretch[0] += StretchInSphere(sphere.offset, sphere.c, candidates.get(0));
    for (int ring = 1; ring <= kRtsWayRings; ++ring)
        if (rings & (1u << ring)) {
            const CVector3* rays = candidates.ring(ring);
            float* sums = stretch + 1 + (ring - 1) * kRtsWayRingSize;
            for (int slot = 0; slot < kRtsWayRingSize; ++slot)
                sums[slot] += StretchInSphere(sphere.offset, sphere.c, rays[slot]);
        }
}

bool rts_way_surely_shut(const rts_way_scope_t& scope, const float* stretch, std::size_t added)
{
    // Every stretch is a sum of terms that are not negative. Added in another order, or with more terms
    // between them, a sum of n terms differs by less than n rounding steps (each 2^-24 of it) from the
    // exact sum, and more terms never lower it: a partial sum a thousandth above the free fraction (for
    // up to 16,000 terms) shows the complete one in order at or above it.
    if (!(scope.distance > 1e-20f) || !(scope.distance < 1e30f) || added > 16000)
        return false;
    const float shut = kRtsFreeWayFraction * scope.distance * 1.001f;
    for (int index = 0; index < kRtsWayCandidates; ++index)
        if (!(stretch[index] >= shut))
            return false;
    return true;
}

void rts_way_stretch_sums(const rts_way_scope_t& scope, rts_way_candidates_c& candidates,
                          const rts_body_surroundings_i& around, bool skip_own_group, float* stretch)
{
    const std::size_t count = around.get_neighbour_count();
    for (std::size_t i = 0; i < count; ++i) {
        const rts_body_neighbour_t other = around.get_neighbour_place(i);
        rts_way_sphere_t sphere;
        const unsigned rings = rts_way_blocking(scope, other.position, other.radius, sphere);
        if (rings == 0 || (skip_own_group && around.get_neighbour(i).same_group))
            continue;
        rts_way_add_stretch(candidates, rings, sphere, stretch);
    }
}

rts_way_t rts_find_way(const rts_way_scope_t& scope, const rts_body_surroundings_i& around, bool skip_own_group)
{
    rts_way_t best;
    const CVector3& straight = scope.straight;
    const float distance = scope.distance;
    best.direction = straight;
    if (!(distance > 0.0f)) {
        best.blocked = best.straight_blocked = 0.0f;
        return best;
    }

    // 1. The candidates, made as they are needed.
    const OffsetTable& offsets = Offsets();
    rts_way_candidates_c candidates(straight);
    float stretch[kRtsWayCandidates] = {};

    // 2. Each neighbour within the spacing adds what its sphere blocks of every candidate's ray.
    rts_way_stretch_sums(scope, candidates, around, skip_own_group, stretch);

    // 3. The least blocked candidate, the one nearer the straight direction at an equal fraction.
    float bestAngle = 4.0f; // larger than pi, so the first candidate is taken at an equal fraction
    int bestIndex = 0;
    for (int index = 0; index < kRtsWayCandidates; ++index) {
        const float angle = offsets.entry[index].angle;
        const float blocked = std::fmin(1.0f, stretch[index] / distance);
        if (index == 0)
            best.straight_blocked = blocked;
        if (blocked < best.blocked - kTolerance ||
            (std::fabs(blocked - best.blocked) <= kTolerance && angle < bestAngle - kTolerance)) {
            bestIndex = index;
            best.blocked = blocked;
            best.angle = angle;
            bestAngle = angle;
        }
    }
    best.direction = candidates.get(bestIndex);
    return best;
}
