/*
 * Lays out a group around a leader for the six named formations. ArrangeFormation picks the layout
 * by the group's formation name. Each shaped layout picks a leader, stores each follower's offset
 * in its behaviour through set_formation_point, and sets formation_radius. Claw, X, Delta and Wall
 * share begin_shaped: it ranks a leader toward the destination or the targets' centroid, gives it
 * the zero offset and answers s, the largest follower radius. From s each derives a scale k that
 * keeps neighbouring places apart, and multiplies its unit-scale offsets by k. "Sphere" picks its
 * leader by class priority instead, and hands each place to the member ranked first toward that
 * place's world point.
 */
#include "simulation/Formation.h"

#include <cmath>

#include "base/math/Angles.h"
#include "base/math/ExactMath.h"
#include "base/math/Matrix34.h"
#include "base/strings/StrUtil.h"
#include "simulation/Group.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/objects/Object.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Formation names compare without regard to letter case, so "claw" selects the same layout as
// "Claw".
bool named(const rts_group_c& group, const char* name) { return StrCmpNoCase(group.formation.c_str(), name) == 0; }

// The offset lives in the member's behaviour; rts_group_c::steer_formation reads it back as the
// formation point and turns it into a goal in the leader's frame.
void set_offset(rts_object_c* object, const CVector3& offset) { object->get_behaviour()->set_formation_point(offset); }

// The leader, the zero offset, S and the radius: the frame shared by the four shaped layouts. Answers S.
float begin_shaped(rts_group_c& group, bool use_targets, const CVector3& destination, const rts_object_list_t& targets)
{
    // The leader is reassigned only when the ranking picks a different object, so an unchanged
    // leader keeps its handle as it was.
    R<rts_object_c> chosen = formation::choose_leader(group, use_targets, destination, targets);
    if (chosen.Get() != group.leader.Get())
        group.leader = chosen;
    // Followers' offsets are measured from the leader, so the leader itself sits at the origin of
    // the layout.
    set_offset(group.leader.Get(), CVector3{});
    // s is taken after the leader is settled, so the leader's own radius never enters the spacing
    // of the shaped layouts.
    return formation::get_max_member_radius(group);
}

void set_radius(rts_group_c& group, float s, float k)
{
    // A lone leader's radius is its own bounding radius; otherwise it is s plus the layout scale
    // k, which get_approach_point subtracts from the distance to a target.
    group.formation_radius = group.members.GetCount() == 1 ? group.leader->radius : s + k;
}

// Walks the followers in member order with their index i = 1, 2, ...
template <class F> void for_followers(rts_group_c& group, F&& f)
{
    // i counts followers only, so the leader's place in the member list does not shift the indices
    // the layouts derive rings and sides from.
    int i = 0;
    for (rts_object_node_t* node = group.members.GetHeadNode(); node != group.members.GetSentinel();
         node = node->next) {
        if (node->element.Get() == group.leader.Get())
            continue;
        f(node->element.Get(), ++i);
    }
}

// The four arms of "Claw" and "X" by i mod 4.
CVector3 arm(int i, float a, float b, float z)
{
    // Consecutive followers cycle through the arms: i=1 gives (+a,+b), i=2 (+a,-b), i=3 (-a,-b),
    // i=4 (-a,+b), so every four followers form one ring with one on each arm.
    switch (i % 4) {
    case 0: return {-a, +b, z};
    case 1: return {+a, +b, z};
    case 2: return {+a, -b, z};
    default: return {-a, -b, z};
    }
}

// The leader's world transform: its orientation and its position.
CMatrix34 leader_frame(const rts_object_c& leader)
{
    CMatrix34 m = matrix34_from_angles(leader.rotation);
    m.SetTranslation(leader.position);
    return m;
}

} // namespace

namespace formation {

R<rts_object_c> choose_leader(rts_group_c& group, bool use_targets, const CVector3& destination,
                              const rts_object_list_t& targets)
{
    // With use_targets (rearrange passes the group's attacking flag) the leader is ranked toward
    // the centroid of the targets, otherwise toward the destination.
    const CVector3 point = use_targets ? rts_math_centroid(targets) : destination;
    return group.rank_members(point);
}

float get_max_member_radius(const rts_group_c& group)
{
    // Starting at 0 makes a group whose only member is the leader answer 0.
    float s = 0.0f;
    for (const rts_object_node_t* node = group.members.GetHeadNode(); node != group.members.GetSentinel();
         node = node->next)
        if (node->element.Get() != group.leader.Get() && node->element->radius > s)
            s = node->element->radius;
    return s;
}

void place_single(rts_group_c& group)
{
    // "Single" just makes the first member the leader and sets no follower offsets.
    R<rts_object_c> first = group.members.GetHeadElement();
    if (first.Get() != group.leader.Get())
        group.leader = first;
    group.formation_radius = group.leader->radius;
}

void place_claw(rts_group_c& group, bool use_targets, const CVector3& destination, const rts_object_list_t& targets)
{
    const float s = begin_shaped(group, use_targets, destination, targets);
    const int n = group.members.GetCount();
    const float c = static_cast<float>(1.0 / std::sqrt(3.0));
    const float p = 0.6f;
    // The number of rings, m = floor((n+3)/4): n=5 gives 2, n=9 gives 3.
    const float m = std::floor(static_cast<float>(n + 3) * 0.25f);
    // r0 = floor((n-1)/4)/m: n=5 gives 1/2, n=9 gives 2/3.
    const float r0 = std::floor(static_cast<float>(n - 1) * 0.25f) / m;
    // e is the unit-scale difference between the arm point at r=1 and the one at r0, the sideways
    // parts growing as (r*c)^0.6 and the height as 2*r*c.
    const float e_xy = exactmath::Pow(c, p) - exactmath::Pow(r0 * c, p);
    const CVector3 e{e_xy, e_xy, 2.0f * c - 2.0f * r0 * c};
    // Multiplying out, k*|e| = 2s + 10*|e|, so that gap scaled by k is at least twice the largest
    // follower radius.
    const float k = 10.0f + 2.0f * s / e.Length();
    set_radius(group, s, k);
    for_followers(group, [&](rts_object_c* o, int i) {
        // r = floor((i+3)/4)/m puts followers 1-4 on ring 1/m, followers 5-8 on 2/m and so on.
        const float r = std::floor(static_cast<float>(i + 3) * 0.25f) / m;
        const float q = exactmath::Pow(r * c, p);
        set_offset(o, arm(i, q, q, 2.0f * r * c) * k);
    });
}

void place_x(rts_group_c& group, bool use_targets, const CVector3& destination, const rts_object_list_t& targets)
{
    const float s = begin_shaped(group, use_targets, destination, targets);
    const int n = group.members.GetCount();
    const float d = static_cast<float>(1.0 / std::sqrt(2.0));
    // m is the ring count as in "Claw"; followers lie on the diagonals at distance r*k from the
    // leader.
    const float m = std::floor(static_cast<float>(n + 3) * 0.25f);
    // |e| is 1/m, the unit-scale step between rings along an arm, so k/m = 2s + 10/m keeps
    // neighbours along an arm at least 2s apart.
    const CVector3 e{d / m, d / m, 0.0f};
    const float k = 10.0f + 2.0f * s / e.Length();
    set_radius(group, s, k);
    for_followers(group, [&](rts_object_c* o, int i) {
        const float r = std::floor(static_cast<float>(i + 3) * 0.25f) / m;
        set_offset(o, arm(i, d * r, d * r, 0.0f) * k);
    });
}

void place_delta(rts_group_c& group, bool use_targets, const CVector3& destination, const rts_object_list_t& targets)
{
    const float s = begin_shaped(group, use_targets, destination, targets);
    const int n = group.members.GetCount();
    const float d = static_cast<float>(1.0 / std::sqrt(2.0));
    // h counts the pairs of followers: n=5 gives h=3.
    const float h = std::floor(static_cast<float>(n + 1) * 0.5f);
    const CVector3 e{-d / h, 0.0f, -d / h};
    const float k = 10.0f + 2.0f * s / e.Length();
    set_radius(group, s, k);
    for_followers(group, [&](rts_object_c* o, int i) {
        // For n=5: i=1 and i=2 get r=1/3, i=3 and i=4 get r=2/3, each pair one rank further back.
        const float r = std::floor(static_cast<float>(i + 1) * 0.5f) / h;
        // Odd followers take the right side (+x), even followers the left.
        const float x = (i % 2 == 1) ? d * r : -d * r;
        // z is negative, so the two arms trail behind the leader in a V.
        set_offset(o, CVector3{x, 0.0f, -d * r} * k);
    });
}

void place_wall(rts_group_c& group, bool use_targets, const CVector3& destination, const rts_object_list_t& targets)
{
    const float s = begin_shaped(group, use_targets, destination, targets);
    const int n = group.members.GetCount();
    // The width w is odd so the leader sits in the middle column: n=10 gives floor(sqrt(9))+1 = 4,
    // raised to 5.
    int w = static_cast<int>(std::floor(std::sqrt(static_cast<float>(n - 1)))) + 1;
    if (w % 2 == 0)
        ++w;
    // g is the unit spacing of w columns across [-1, 1]: w=5 gives 0.5; a single column uses 1.
    const float g = w == 1 ? 1.0f : 2.0f / static_cast<float>(w - 1);
    // rings counts the leader's cell as ring 0, so w=5 gives 3 and the loop fills rings 1 and 2.
    const int rings = static_cast<int>(std::floor(static_cast<float>(w) * 0.5f)) + 1;
    // k*g = 10*g + 2s, so neighbouring cells are at least twice the largest follower radius apart.
    const float k = 10.0f + 2.0f * s / std::fabs(g);
    set_radius(group, s, k);
    // Rings 1 .. rings-1 hold 8+16+... = w*w-1 cells, 24 for w=5, which leaves room for n-1 = 9
    // followers; the loops stop when rest runs out.
    rts_object_list_t rest = group.members - group.leader;
    rts_object_node_t* next = rest.GetHeadNode();
    for (int ring = 1; ring < rings && next != rest.GetSentinel(); ++ring) {
        for (int j = 0; j < 8 * ring && next != rest.GetSentinel(); ++j) {
            int a = 0;
            int b = 0;
            // Cell j of ring 1 walks the square clockwise from the top left: (-1,1), (0,1), (1,1),
            // then (1,0), (1,-1), then (0,-1), (-1,-1), then (-1,0).
            if (j <= 2 * ring) {
                a = j - ring;
                b = ring;
            } else if (j <= 4 * ring) {
                a = ring;
                b = -(j - 3 * ring);
            } else if (j <= 6 * ring) {
                a = -(j - 5 * ring);
                b = -ring;
            } else {
                a = -ring;
                b = j - 7 * ring;
            }
            set_offset(next->element.Get(),
                       CVector3{k * g * static_cast<float>(a), k * g * static_cast<float>(b), 0.0f});
            next = next->next;
        }
    }
}

void place_sphere(rts_group_c& group)
{
    // 1. The leader: the first member of the highest class priority.
    R<rts_object_c> chosen;
    // The strict > keeps the first member among those of equal priority.
    for (rts_object_node_t* node = group.members.GetHeadNode(); node != group.members.GetSentinel(); node = node->next)
        if (!chosen || node->element->get_priority() > chosen->get_priority())
            chosen = node->element;
    if (!chosen)
        chosen = group.members.GetHeadElement(); // an empty group: the list's own fatal message
    if (chosen.Get() != group.leader.Get())
        group.leader = chosen;
    set_offset(group.leader.Get(), CVector3{});

    // 2.-4. The scale.
    const int n = group.members.GetCount();
    const float s = get_max_member_radius(group);
    // q0 is the smallest scale that keeps a follower of radius s clear of the leader.
    const float q0 = s + group.leader->radius;
    // For m=5 the tables give 2 rings holding 3 and 2 members; for m=12, 3 rings of 4.
    static const int kRings[13] = {0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    static const int kSlots[13][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {3, 2, 0}, {3, 3, 0},
                                      {4, 3, 0}, {4, 4, 0}, {3, 3, 3}, {3, 4, 3}, {4, 4, 3}, {4, 4, 4}};
    // Three of the n members are the leader and the two poles, so only m = n-3 go into rings.
    const int m = n > 3 ? n - 3 : 0;
    int rings = 0;
    int per_ring = 0;
    if (m > 0) {
        if (m <= 12) {
            rings = kRings[m];
        } else {
            // Beyond 12: m=13 gives floor(sqrt(12))+1 = 4 rings, and since 3*4 < 13 each takes 4
            // (16 slots); m=20 gives 5 rings of 4.
            rings = static_cast<int>(std::floor(std::sqrt(static_cast<float>(m - 1)))) + 1;
            per_ring = (rings - 1) * rings >= m ? rings - 1 : rings;
        }
    }
    auto slots = [&](int ring) { return m <= 12 ? kSlots[m][ring] : per_ring; };
    // Rings sit at equal angular steps between the poles, the first one alpha below the top.
    const double alpha = kPi / static_cast<double>(rings + 1);
    const double theta0 = kPi / 2.0 - alpha;
    float a = 0.0f;
    float b = 0.0f;
    // a and b stay 0 below eight members, leaving k at q0 plus 10.
    if (m > 0 && n >= 8) {
        // a is the scale at which the top pole and the first slot of the first ring are 2s apart
        // (the unit vector between them is the divisor).
        a = 2.0f * s /
            CVector3{0.0f, static_cast<float>(1.0 - exactmath::Sin(theta0)),
                     static_cast<float>(-exactmath::Cos(theta0))}
                .Length();
        // n <= 15 is the same case as m <= 12, so the slot count comes from the table; otherwise
        // per_ring.
        const double beta0 = 2.0 * kPi / static_cast<double>(n <= 15 ? kSlots[m <= 12 ? m : 12][0] : per_ring);
        // b is the scale at which two neighbouring slots of the first ring are 2s apart; the
        // vector has the length of that chord.
        b = 2.0f * s /
            CVector3{static_cast<float>(exactmath::Cos(theta0) * (exactmath::Cos(beta0) - 1.0)), 0.0f,
                     static_cast<float>(exactmath::Sin(beta0) * exactmath::Cos(theta0))}
                .Length();
    }
    // k is the largest of the three scales, then 10 more.
    float k = q0;
    if (a > k)
        k = a;
    if (b > k)
        k = b;
    k += 10.0f;
    group.formation_radius = n == 1 ? group.leader->radius : s + k;

    // 5.-7. The places, each filled by the remaining member ranked first toward its world point.
    rts_object_list_t rest = group.members - group.leader;
    // The places are offsets in the leader's frame; the frame turns each into the world point the
    // members are ranked toward.
    const CMatrix34 frame = leader_frame(*group.leader);
    auto fill = [&](const CVector3& place) {
        // Places beyond the remaining members are skipped, so a small group fills only the first
        // places.
        if (rest.IsEmpty())
            return;
        R<rts_object_c> taker = rts_operation_c::rank_objects(rest, frame.TransformPoint(place));
        // Removing the taker first keeps any member from being given two places.
        rest -= taker;
        set_offset(taker.Get(), place);
    };
    // The top pole is filled first, the bottom one only when a third member exists.
    fill(CVector3{0.0f, k, 0.0f});
    if (n >= 3)
        fill(CVector3{0.0f, -k, 0.0f});
    // visited counts the ring slots filled, 1 up to m, across all rings.
    int visited = 1;
    for (int r = 0; r < rings && visited <= m; ++r) {
        const double theta = theta0 - r * alpha;
        const int c = slots(r);
        const double beta = c > 0 ? 2.0 * kPi / c : 0.0;
        for (int j = 0; j < c && visited <= m; ++j, ++visited) {
            // phi starts at pi/2, so each ring's first slot lies straight ahead: x = 0, z =
            // k*cos(theta).
            const double phi = j * beta + kPi / 2.0;
            fill(CVector3{static_cast<float>(k * exactmath::Cos(theta) * exactmath::Cos(phi)),
                          static_cast<float>(k * exactmath::Sin(theta)),
                          static_cast<float>(k * exactmath::Cos(theta) * exactmath::Sin(phi))});
        }
    }
}

} // namespace formation

void ArrangeFormation(rts_group_c& group, bool moving, bool use_targets, const CVector3& destination,
                      const rts_object_list_t& targets)
{
    (void)moving;
    // A name matching none of the six leaves the leader, offsets and radius as they were.
    if (named(group, "Single"))
        formation::place_single(group);
    else if (named(group, "Claw"))
        formation::place_claw(group, use_targets, destination, targets);
    else if (named(group, "X"))
        formation::place_x(group, use_targets, destination, targets);
    else if (named(group, "Delta"))
        formation::place_delta(group, use_targets, destination, targets);
    else if (named(group, "Wall"))
        formation::place_wall(group, use_targets, destination, targets);
    else if (named(group, "Sphere"))
        formation::place_sphere(group);
}

// A group whose members changed lays itself out again (a "Sphere" group that lost its leader waits to
// be re-formed by the world).
void rts_group_c::rearrange(bool was_leader, bool after_remove_objects)
{
    // An emptied group drops its leader and lays nothing out.
    if (members.IsEmpty()) {
        leader = R<rts_object_c>();
        return;
    }
    const bool sphere = is_sphere();
    // A sphere that lost its leader clears it and lays nothing out here.
    if (sphere && was_leader) {
        leader = R<rts_object_c>();
        return;
    }
    // A single removal lays out again only when a non-sphere lost its leader or a sphere lost a
    // follower; a removal through remove_objects always does.
    const bool layout = after_remove_objects || sphere != was_leader;
    if (!layout)
        return;
    ArrangeFormation(*this, moving, attacking, destination, targets.members);
    // An attacking group goes on attacking: a renewed move would drop its targets.
    if (sphere && !moving && !attacking) {
        // After a batch removal the sphere is sent on again only if its leader has arrived; after
        // a single removal it always is.
        const bool leader_arrived = leader && leader->get_body()->has_arrived();
        if (!after_remove_objects || leader_arrived)
            retarget_and_move(destination, true, ready_flag);
    }
}
