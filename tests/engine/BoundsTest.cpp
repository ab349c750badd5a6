// box_c, rectangle_c, bounds_c and the view-volume test.

#include <cfloat>
#include <sstream>

#include "engine/render/Bounds.h"
#include "engine/render/Box.h"
#include "engine/render/ClipCode.h"
#include "engine/render/Rectangle.h"
#include "tests/support/TestSupport.h"

namespace {

// Transforming by the identity makes the transformed corners equal the corners, so classify tests
// them as clip-space points; the cases below treat a point as inside the side planes when |x| <= z
// and |y| <= z.
box_c BoxAt(CVector3 lo, CVector3 hi)
{
    box_c box;
    box.set(lo, hi);
    box.transform(CMatrix34()); // the camera's clip space is the box's own space here
    return box;
}

TEST(Box, CornersFollowTheBitOrder)
{
    box_c box;
    box.set(CVector3(1, 2, 3), CVector3(4, 5, 6));
    // Corner index i takes the maximum on x when bit 0 is set, on y for bit 1 and on z for bit 2;
    // corner 5 (bits 0 and 2) is (4, 2, 6).
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(box.corners[i].x, (i & 1) ? 4 : 1) << i;
        EXPECT_EQ(box.corners[i].y, (i & 2) ? 5 : 2) << i;
        EXPECT_EQ(box.corners[i].z, (i & 4) ? 6 : 3) << i;
    }
}

TEST(Box, EmptyAndNonEmpty)
{
    // A default box holds inverted limits, FLT_MAX for the minimum and -FLT_MAX for the maximum,
    // has zeroed transformed corners, and counts as empty.
    box_c empty;
    EXPECT_TRUE(empty.is_empty());
    EXPECT_EQ(empty.corners[0].x, FLT_MAX);
    EXPECT_EQ(empty.corners[7].z, -FLT_MAX);
    EXPECT_EQ(empty.transformed[3].y, 0.0f);
    // A single point is not empty, but a minimum above the maximum on any axis is; here that
    // happens on y, where 0 > -1.
    box_c point;
    point.set(CVector3(1, 1, 1), CVector3(1, 1, 1));
    EXPECT_FALSE(point.is_empty());
    box_c flat;
    flat.set(CVector3(0, 0, 0), CVector3(1, -1, 1));
    EXPECT_TRUE(flat.is_empty());
}

TEST(Box, TransformAndDepthRange)
{
    box_c box;
    box.set(CVector3(-1, -1, -1), CVector3(1, 1, 1));
    // The preset 127 shows that transform clears the clip code.
    box.clip_code = 127;
    // Moving the unit cube 10 along z puts its corners at depths 9 to 11; the depth range and the
    // minimum and maximum corners are read from the transformed corners.
    box.transform(CMatrix34::Translation(CVector3(0, 0, 10)));
    EXPECT_EQ(box.clip_code, 0u);
    float nearest, farthest;
    box.get_depth_range(nearest, farthest);
    EXPECT_FLOAT_EQ(nearest, 9.0f);
    EXPECT_FLOAT_EQ(farthest, 11.0f);
    const CVector3 lo = box.get_min_corner();
    const CVector3 hi = box.get_max_corner();
    EXPECT_EQ(lo, CVector3(-1, -1, 9));
    EXPECT_EQ(hi, CVector3(1, 1, 11));
}

// A clip code has a bit for each of six planes the box lies wholly inside, plus 64 while the box
// is not rejected; a rejected box gets 0 and a box wholly inside gets 127. known_inside gives
// plane bits that are already proven, and their tests are skipped; a far depth of 0 turns the far
// test off. Example: the box reaching x = -8 at z = 5 crosses the plane of bit 2, so 127 - 2 = 125
// remains. Straddling both depth limits drops bits 1 and 32, leaving 94.
TEST(Box, ClassifyTable)
{
    struct Case {
        const char* what;
        CVector3 lo, hi;
        uint32_t known_inside;
        float near_depth, far_depth;
        uint32_t want;
    } cases[] = {
        {"inside", {-1, -1, 5}, {1, 1, 6}, 0, 1, 100, 127},
        {"straddling the left plane", {-8, -1, 5}, {1, 1, 6}, 0, 1, 100, 64 + 1 + 4 + 8 + 16 + 32},
        {"behind the near plane", {-1, -1, 0.1f}, {1, 1, 0.5f}, 0, 1, 100, 0},
        {"beyond the far plane", {-1, -1, 150}, {1, 1, 200}, 0, 1, 100, 0},
        {"far 0 never rejects", {-1, -1, 150}, {1, 1, 200}, 0, 1, 0, 127},
        {"touching a plane counts as inside", {-5, -5, 5}, {5, 5, 6}, 0, 5, 6, 127},
        {"straddling near and far", {-0.25f, -0.25f, 0.5f}, {0.25f, 0.25f, 200}, 0, 1, 100, 64 + 2 + 4 + 8 + 16},
        {"wholly left", {-30, -1, 5}, {-20, 1, 6}, 0, 1, 100, 0},
        {"known inside skips every test", {-30, -1, 5}, {-20, 1, 6}, 127, 1, 100, 127},
        {"known inside the left plane", {-30, -1, 5}, {-20, 1, 6}, 2, 1, 100, 64 + 1 + 2 + 4 + 8 + 16 + 32},
    };
    for (const Case& c : cases) {
        box_c box = BoxAt(c.lo, c.hi);
        EXPECT_EQ(box.classify(c.known_inside, c.near_depth, c.far_depth), c.want) << c.what;
        // classify also stores its result in clip_code.
        EXPECT_EQ(box.clip_code, c.want) << c.what;
    }
    box_c straddling = BoxAt({-8, -1, 5}, {1, 1, 6});
    straddling.classify(0, 1, 100);
    // needs_clipping is true for a box that straddles a plane and false for one wholly inside.
    EXPECT_TRUE(straddling.needs_clipping());
    box_c inside = BoxAt({-1, -1, 5}, {1, 1, 6});
    inside.classify(0, 1, 100);
    EXPECT_FALSE(inside.needs_clipping());
}

TEST(Box, ResetClipCode)
{
    box_c box;
    // reset_clip_code keeps 127 and turns any other code into 0, including 125 and 64.
    for (uint32_t code : {0u, 64u, 125u, 127u}) {
        box.reset_clip_code(code);
        EXPECT_EQ(box.clip_code, code == 127u ? 127u : 0u);
    }
}

// ray_distance gives the distance to the first face the ray hits, or to the exit face when the
// origin is inside, and FLT_MAX when the ray misses. Face bounds are inclusive, so a ray along the
// edge at x = y = 1 still hits at 4.
TEST(Box, RayDistance)
{
    box_c box;
    box.set(CVector3(-1, -1, -1), CVector3(1, 1, 1));
    struct Case {
        const char* what;
        CVector3 origin, direction;
        float want;
    } cases[] = {
        {"head on", {0, 0, -5}, {0, 0, 1}, 4.0f},
        {"from the side", {5, 0.5f, 0}, {-1, 0, 0}, 4.0f},
        {"from inside: the far face", {0, 0, 0}, {0, 1, 0}, 1.0f},
        {"pointing away", {0, 0, -5}, {0, 0, -1}, FLT_MAX},
        {"parallel, outside", {0, 3, -5}, {0, 0, 1}, FLT_MAX},
        {"along an edge (bounds inclusive)", {1, 1, -5}, {0, 0, 1}, 4.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(box.ray_distance(c.origin, c.direction), c.want) << c.what;
}

TEST(Box, Describe)
{
    box_c box;
    // The radius is half the diagonal: the extent 2x4x4 has a diagonal of sqrt(4 + 16 + 16) = 6,
    // so the radius is 3.
    box.set(CVector3(-1, -2, -2), CVector3(1, 2, 2));
    std::ostringstream out;
    box.describe(out);
    EXPECT_EQ(out.str(), "Minimum Corner: -1, -2, -2\nMaximum Corner: 1, 2, 2\nExtent: 2x4x4\nCenter: 0, 0, 0\n"
                         "Radius: 3\n");
}

TEST(Rectangle, CornersAndClassify)
{
    // A rectangle is empty until set. set takes a corner, a width along x and a height along y,
    // and orders the corners by the same bits as a box, all at the corner's z.
    rectangle_c rect;
    EXPECT_TRUE(rect.is_empty());
    rect.set(CVector3(-1, -2, 5), 3, 4);
    EXPECT_FALSE(rect.is_empty());
    EXPECT_EQ(rect.corners[0], CVector3(-1, -2, 5));
    EXPECT_EQ(rect.corners[1], CVector3(3, -2, 5));
    EXPECT_EQ(rect.corners[2], CVector3(-1, 4, 5));
    EXPECT_EQ(rect.corners[3], CVector3(3, 4, 5));
    rect.transform(CMatrix34());
    // At z = 5 every corner satisfies |x| <= z and |y| <= z and lies between depths 1 and 100, so
    // every bit is set. Moved to z = -5, the rectangle lies behind the near plane and is rejected
    // with 0.
    EXPECT_EQ(rect.classify(0, 1, 100), 127u);
    rect.transform(CMatrix34::Translation(CVector3(0, 0, -10)));
    // transform clears the clip code left by the last classify.
    EXPECT_EQ(rect.clip_code, 0u);
    EXPECT_EQ(rect.classify(0, 1, 100), 0u);
    float nearest, farthest;
    // A flat rectangle has one depth, so nearest and farthest agree.
    rect.get_depth_range(nearest, farthest);
    EXPECT_FLOAT_EQ(nearest, -5.0f);
    EXPECT_FLOAT_EQ(farthest, -5.0f);
}

TEST(Bounds, VolumeChildrenAndCopies)
{
    // A default bounds has inverted limits and no children; without children, volume is the
    // product of the extent, 2 x 3 x 4 = 24.
    bounds_c root;
    EXPECT_EQ(root.minimum.x, FLT_MAX);
    EXPECT_EQ(root.maximum.x, -FLT_MAX);
    EXPECT_EQ(root.get_child_count(), 0);
    root.minimum = CVector3(0, 0, 0);
    root.maximum = CVector3(2, 3, 4);
    EXPECT_FLOAT_EQ(root.volume(), 24.0f);

    // With children the volume is theirs; the capacity doubles from 1.
    const int32_t capacities[] = {1, 2, 4, 4, 8};
    // Capacity grows by doubling: one child needs 1, two need 2, three and four fit in 4, and a
    // fifth needs 8.
    for (int i = 0; i < 5; ++i) {
        bounds_c& child = root.add_child();
        child.minimum = CVector3(0, 0, 0);
        child.maximum = CVector3(1, 1, static_cast<float>(i + 1));
        EXPECT_EQ(root.get_child_capacity(), capacities[i]);
    }
    // A node with children counts their volumes instead of its own: 1 + 2 + 3 + 4 + 5 = 15. Giving
    // child 0 a child of zero volume replaces that child's 1 with 0, leaving 14.
    EXPECT_FLOAT_EQ(root.volume(), 1 + 2 + 3 + 4 + 5);
    bounds_c& grandchild = root.get_child(0).add_child(); // of no volume
    grandchild.minimum = grandchild.maximum = CVector3(0, 0, 0);
    EXPECT_FLOAT_EQ(root.volume(), 2 + 3 + 4 + 5);

    // Copies are deep: the copy owns its children, the grandchild included, so changing the copy
    // leaves root unchanged.
    bounds_c copy = root;
    copy.get_child(1).maximum = CVector3(9, 9, 9);
    EXPECT_EQ(copy.get_child(0).get_child_count(), 1);
    EXPECT_FLOAT_EQ(root.get_child(1).maximum.z, 2.0f);
    // Once the children are cleared, the volume falls back to the root's own 24.
    root.clear_children();
    EXPECT_FLOAT_EQ(root.volume(), 24.0f);
}

} // namespace
