// Collision volumes: the oriented box (corner order, outward faces, inside and overlap tests with their
// tolerance, rotated boxes), the swept test of two volumes over a span (start, closest approach, end;
// tunnelling; no motion), the tree descent, and the volume list's pass over few volumes.
#include <gtest/gtest.h>

#include <cmath>

#include "base/math/Matrix34.h"
#include "engine/render/Bounds.h"
#include "world/volume/BoundingVolume.h"
#include "world/volume/OrientedBox.h"
#include "world/volume/VolumeList.h"

namespace {

constexpr float kQuarterTurn = 1.5707963f;

rts_oriented_box_c box(const CVector3& min, const CVector3& max)
{
    rts_oriented_box_c b;
    b.set_min_max(min, max);
    return b;
}

// The box through a matrix (corners transformed, faces rebuilt), as a volume update places it.
rts_oriented_box_c placed(const CVector3& min, const CVector3& max, const CMatrix34& m)
{
    rts_oriented_box_c b = box(min, max);
    for (CVector3& c : b.corners)
        c = m.TransformPoint(c);
    b.rebuild_planes();
    return b;
}

CMatrix34 turned_z(float angle, const CVector3& at)
{
    CMatrix34 m = CMatrix34::RotationZ(angle);
    m.SetTranslation(at);
    return m;
}

TEST(OrientedBoxTest, CornersFollowTheFixedOrderAndFacesPointOut)
{
    const rts_oriented_box_c b = box(CVector3(-1, -2, -3), CVector3(1, 2, 3));
    EXPECT_EQ(b.corners[0], CVector3(-1, 2, -3));
    EXPECT_EQ(b.corners[2], CVector3(1, -2, -3));
    EXPECT_EQ(b.corners[5], CVector3(1, 2, 3));
    EXPECT_EQ(b.corners[7], CVector3(-1, -2, 3));
    // Face i: its outward direction, and a point just outside it.
    const CVector3 outward[6] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(b.normals[i].Dot(outward[i]), 0.0f);
        EXPECT_FLOAT_EQ(b.normals[i].Cross(outward[i]).Length(), 0.0f);
    }
    EXPECT_EQ(b.get_centre(), CVector3(0, 0, 0));
    rts_oriented_box_c moved = b;
    moved.translate(CVector3(10, 0, 0));
    EXPECT_EQ(moved.get_centre(), CVector3(10, 0, 0));
    EXPECT_TRUE(moved.contains(CVector3(11, 2, 3)));
    EXPECT_FALSE(moved.contains(CVector3(0, 0, 0)));
    // The default box is the cube of corners +-1.
    const rts_oriented_box_c cube;
    EXPECT_EQ(cube.corners[3], CVector3(-1, -1, -1));
    EXPECT_TRUE(cube.contains(CVector3(1, 1, 1)));
}

TEST(OrientedBoxTest, OverlapCases)
{
    struct case_t {
        const char* name;
        rts_oriented_box_c other;
        bool meets;
    };
    const CVector3 lo(0, 0, 0), hi(1, 1, 1);
    const case_t cases[] = {
        {"the same box", box(lo, hi), true},
        {"inside", box(CVector3(0.25f, 0.25f, 0.25f), CVector3(0.75f, 0.75f, 0.75f)), true},
        {"around", box(CVector3(-5, -5, -5), CVector3(5, 5, 5)), true},
        {"touching at a face", box(CVector3(1, 0, 0), CVector3(2, 1, 1)), true},
        {"touching at an edge", box(CVector3(1, 1, 0), CVector3(2, 2, 1)), true},
        {"touching at a corner", box(CVector3(1, 1, 1), CVector3(2, 2, 2)), true},
        {"a gap within the tolerance", box(CVector3(1.00005f, 0, 0), CVector3(2, 1, 1)), true},
        {"a gap of 0.001", box(CVector3(1.001f, 0, 0), CVector3(2, 1, 1)), false},
        {"far away", box(CVector3(10, 10, 10), CVector3(11, 11, 11)), false},
        {"a cross with no corner inside", box(CVector3(0.25f, -5, 0.25f), CVector3(0.75f, 5, 0.75f)), true},
        {"a rotated box reaching in with its corner",
         placed(CVector3(-1, -1, 0), CVector3(1, 1, 1), turned_z(kQuarterTurn * 0.5f, CVector3(-1.3f, 0.5f, 0))), true},
        {"the same box unrotated stays out",
         placed(CVector3(-1, -1, 0), CVector3(1, 1, 1), turned_z(0.0f, CVector3(-1.3f, 0.5f, 0))), false},
        {"a rotated box beside it", placed(lo, hi, turned_z(kQuarterTurn * 0.5f, CVector3(3, 0, 0))), false},
    };
    const rts_oriented_box_c a = box(lo, hi);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(a.intersects(c.other), c.meets);
        EXPECT_EQ(c.other.intersects(a), c.meets);
    }
}

// A one-node measurement of the box [min, max] placed at `at`.
bounds_c measured(const CVector3& min, const CVector3& max, const CVector3& at = CVector3())
{
    bounds_c m;
    m.minimum = min;
    m.maximum = max;
    m.matrix = CMatrix34::Translation(at);
    return m;
}

// A unit-cube volume (centred on its position) updated at `from`, then at `to`.
struct moving_t {
    CVector3 from, to;
};

bool swept(const moving_t& a, const moving_t& b, float& time, float start = 0.0f, float end = 1.0f)
{
    const CVector3 lo(-0.5f, -0.5f, -0.5f), hi(0.5f, 0.5f, 0.5f);
    rts_bounding_volume_c va(measured(lo, hi), nullptr);
    rts_bounding_volume_c vb(measured(lo, hi), nullptr);
    va.update(measured(lo, hi, a.from));
    vb.update(measured(lo, hi, b.from));
    va.update(measured(lo, hi, a.to));
    vb.update(measured(lo, hi, b.to));
    return va.touches(vb, start, end, time);
}

TEST(BoundingVolumeTest, SweptTestOverTheSpan)
{
    struct case_t {
        const char* name;
        moving_t a, b;
        bool meets;
        float time;
    };
    const CVector3 o(0, 0, 0);
    const case_t cases[] = {
        {"together at the start", {o, CVector3(5, 0, 0)}, {CVector3(0.5f, 0, 0), CVector3(0.5f, 0, 0)}, true, 2.0f},
        {"touching at the start", {o, o}, {CVector3(1, 0, 0), CVector3(1, 0, 0)}, true, 2.0f},
        {"a fast one tunnels through a still one",
         {CVector3(-20, 0, 0), CVector3(20, 0, 0)},
         {o, o},
         true,
         2.0f + 4.0f * 0.5f},
        {"two pass through each other off centre",
         {CVector3(-10, 0.3f, 0), CVector3(30, 0.3f, 0)},
         {CVector3(10, 0, 0), CVector3(-10, 0, 0)},
         true,
         2.0f + 4.0f * (20.0f / 60.0f)},
        {"a fast one passes beside", {CVector3(-20, 2, 0), CVector3(20, 2, 0)}, {o, o}, false, 0.0f},
        {"grazing past at the tolerance", {CVector3(-20, 1, 0), CVector3(20, 1, 0)}, {o, o}, true, 4.0f},
        {"arriving at the end", {CVector3(-10, 0, 0), CVector3(-0.9f, 0, 0)}, {o, o}, true, 6.0f},
        {"stopping short", {CVector3(-10, 0, 0), CVector3(-1.1f, 0, 0)}, {o, o}, false, 0.0f},
        {"moving together apart", {o, CVector3(5, 0, 0)}, {CVector3(3, 0, 0), CVector3(8, 0, 0)}, false, 0.0f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        float time = -1.0f;
        EXPECT_EQ(swept(c.a, c.b, time, 2.0f, 6.0f), c.meets);
        if (c.meets) {
            EXPECT_NEAR(time, c.time, 1e-4f);
        }
    }
}

TEST(BoundingVolumeTest, RelativeMotionBelowTheThresholdIsNotSwept)
{
    // Two thin slabs pass through each other across their thickness; the sweep runs only when
    // rel . rel reaches 0.001. (The faces' normals are not normalised: a wide face keeps the inside
    // tolerance of 0.0001 far below the slabs' gaps.)
    const CVector3 lo(-0.004f, -5.0f, -5.0f), hi(0.004f, 5.0f, 5.0f);
    struct case_t {
        const char* name;
        float travel; // of the first box, through the still second one
        bool meets;
    };
    for (const case_t& c :
         {case_t{"0.03: rel . rel 0.0009", 0.03f, false}, case_t{"0.04: rel . rel 0.0016", 0.04f, true}}) {
        SCOPED_TRACE(c.name);
        rts_bounding_volume_c a(measured(lo, hi), nullptr);
        rts_bounding_volume_c b(measured(lo, hi), nullptr);
        a.update(measured(lo, hi, CVector3(-c.travel * 0.5f, 0, 0)));
        a.update(measured(lo, hi, CVector3(c.travel * 0.5f, 0, 0)));
        b.update(measured(lo, hi));
        b.update(measured(lo, hi));
        float time = 0.0f;
        EXPECT_EQ(a.touches(b, 0.0f, 1.0f, time), c.meets);
    }
}

TEST(BoundingVolumeTest, RotatedPartsMeetWhereTheirBoxesDo)
{
    // A long thin bar turned a quarter about Z stands across the path of a cube moving along y.
    const CVector3 lo(-5, -0.1f, -0.1f), hi(5, 0.1f, 0.1f);
    rts_bounding_volume_c bar(measured(lo, hi), nullptr);
    rts_bounding_volume_c cube(measured(CVector3(-0.5f, -0.5f, -0.5f), CVector3(0.5f, 0.5f, 0.5f)), nullptr);
    bounds_c turned = measured(lo, hi);
    turned.matrix = turned_z(kQuarterTurn, CVector3(3, 0, 0));
    bar.update(turned);
    bar.update(turned);
    cube.update(measured(CVector3(-0.5f, -0.5f, -0.5f), CVector3(0.5f, 0.5f, 0.5f), CVector3(3, -20, 0)));
    cube.update(measured(CVector3(-0.5f, -0.5f, -0.5f), CVector3(0.5f, 0.5f, 0.5f), CVector3(3, -5.4f, 0)));
    float time = 0.0f;
    EXPECT_TRUE(bar.touches(cube, 0.0f, 1.0f, time)); // the turned bar reaches down to y = -5
    EXPECT_FLOAT_EQ(time, 1.0f);
    bar.update(measured(lo, hi, CVector3(3, 0, 0))); // unturned it lies along x, out of reach
    bar.update(measured(lo, hi, CVector3(3, 0, 0)));
    EXPECT_FALSE(bar.touches(cube, 0.0f, 1.0f, time));
}

TEST(BoundingVolumeTest, TheTreeDescendsToTheParts)
{
    // A dumbbell: its root spans x 0..10, its two parts only the ends.
    bounds_c dumbbell = measured(CVector3(0, 0, 0), CVector3(10, 1, 1));
    dumbbell.add_child() = measured(CVector3(0, 0, 0), CVector3(1, 1, 1));
    dumbbell.add_child() = measured(CVector3(9, 0, 0), CVector3(10, 1, 1));
    struct case_t {
        const char* name;
        float x;
        bool meets;
    };
    const case_t cases[] = {
        {"between the parts", 4.5f, false},
        {"at the second part", 8.5f, true},
        {"at the first part", 0.5f, true},
        {"beyond the root", 12.0f, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        rts_bounding_volume_c a(dumbbell, nullptr);
        a.update(dumbbell);
        rts_bounding_volume_c b(measured(CVector3(0, 0, 0), CVector3(1, 1, 1)), nullptr);
        b.update(measured(CVector3(0, 0, 0), CVector3(1, 1, 1), CVector3(c.x, 0, 0)));
        float time = 0.0f;
        EXPECT_EQ(a.touches(b, 0.0f, 1.0f, time), c.meets);
        EXPECT_EQ(b.touches(a, 0.0f, 1.0f, time), c.meets);
    }
}

TEST(BoundingVolumeTest, AFreshVolumeDoesNotSweepFromWhereItWasMeasured)
{
    // Measured at the origin; its first update places it at x = 100. A box at x = 50 lies on the way.
    const CVector3 lo(-0.5f, -0.5f, -0.5f), hi(0.5f, 0.5f, 0.5f);
    rts_bounding_volume_c fresh(measured(lo, hi), nullptr);
    EXPECT_FALSE(fresh.was_updated());
    fresh.update(measured(lo, hi, CVector3(100, 0, 0)));
    EXPECT_TRUE(fresh.was_updated());
    EXPECT_EQ(fresh.get_root().previous_centre, CVector3(100, 0, 0));
    rts_bounding_volume_c still(measured(lo, hi), nullptr);
    still.update(measured(lo, hi, CVector3(50, 0, 0)));
    float time = 0.0f;
    EXPECT_FALSE(fresh.touches(still, 0.0f, 1.0f, time));
}

TEST(VolumeListTest, FewerThanTwoVolumesGiveNoContacts)
{
    rts_volume_list_c list;
    EXPECT_TRUE(list.collide().empty());
    EXPECT_EQ(list.get_start(), 0.0f);
    EXPECT_EQ(list.get_end(), 1.0f);
    rts_bounding_volume_c one(measured(CVector3(), CVector3(1, 1, 1)), nullptr);
    rts_volume_array_t volumes{&one};
    list.bind(&volumes, 2.0f, 2.2f, false);
    EXPECT_TRUE(list.collide().empty());
    EXPECT_EQ(list.get_end(), 2.2f);
    // An owned array goes with the next reset.
    list.bind(new rts_volume_array_t{}, 0.0f, 1.0f, true);
    EXPECT_TRUE(list.collide().empty());
    list.reset();
    EXPECT_EQ(list.get_start(), 0.0f);
}

} // namespace
