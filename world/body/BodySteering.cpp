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
    }
};
const OffsetTable& Offsets()
{
    static const OffsetTable table; // built once, on first use
    return table;
}

CVector3 Candidate(const CVector3& straight, const CVector3& u, const CVector3& v, const Offset& offset)
{
    CVector3 candidate = straight + u * offset.along_u + v * offset.along_v;
    rts_normalize(candidate);
    return candidate;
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

float rts_ray_stretch_in_sphere(const CVector3& origin, const CVector3& direction, const CVector3& centre, float radius)
{
    const CVector3 offset = origin - centre;
    const float b = offset.Dot(direction);
    const float c = offset.Dot(offset) - radius * radius;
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

rts_way_t rts_find_way(const CVector3& position, float radius, const CVector3& goal, float spacing,
                       const rts_body_surroundings_i& around, bool skip_own_group)
{
    rts_way_t best;
    CVector3 straight = goal - position;
    const float distance = straight.Length();
    rts_normalize(straight);
    best.direction = straight;
    if (!(distance > 0.0f)) {
        best.blocked = best.straight_blocked = 0.0f;
        return best;
    }

    // 1. The candidates.
    const OffsetTable& offsets = Offsets();
    CVector3 u, v;
    Perpendiculars(straight, u, v);
    CVector3 candidates[kRtsWayCandidates];
    float stretch[kRtsWayCandidates];
    for (int index = 0; index < kRtsWayCandidates; ++index) {
        candidates[index] = index == 0 ? straight : Candidate(straight, u, v, offsets.entry[index]);
        stretch[index] = 0.0f;
    }

    // 2. Each neighbour within the spacing adds what its sphere blocks of every candidate's ray.
    const std::size_t count = around.get_neighbour_count();
    for (std::size_t i = 0; i < count; ++i) {
        const rts_body_neighbour_t other = around.get_neighbour(i);
        if (skip_own_group && other.same_group)
            continue;
        const float gap = (other.position - position).Length() - radius - other.radius;
        if (!(gap <= spacing))
            continue;
        // A neighbour the goal lies against is where the body is going (a harvester's source, a dock):
        // no way round it leads there.
        if ((goal - other.position).Length() < radius + other.radius)
            continue;
        for (int index = 0; index < kRtsWayCandidates; ++index)
            stretch[index] +=
                rts_ray_stretch_in_sphere(position, candidates[index], other.position, radius + other.radius);
    }

    // 3. The least blocked candidate, the one nearer the straight direction at an equal fraction.
    float bestAngle = 4.0f; // larger than pi, so the first candidate is taken at an equal fraction
    for (int index = 0; index < kRtsWayCandidates; ++index) {
        const float angle = offsets.entry[index].angle;
        const float blocked = std::fmin(1.0f, stretch[index] / distance);
        if (index == 0)
            best.straight_blocked = blocked;
        if (blocked < best.blocked - kTolerance ||
            (std::fabs(blocked - best.blocked) <= kTolerance && angle < bestAngle - kTolerance)) {
            best.direction = candidates[index];
            best.blocked = blocked;
            best.angle = angle;
            bestAngle = angle;
        }
    }
    return best;
}
