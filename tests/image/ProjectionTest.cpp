// Texture-coordinate projection: planar, cylindrical, spherical and cubic, the seam fix-up and the
// heading and pitch rules.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "image/projection/TextureProjection.h"

namespace {

constexpr float kPi = 3.14159265358979f;

struct Uv {
    float u, v;
};

std::vector<Uv> Project(const texture_projection_c& p, const std::vector<std::array<float, 3>>& points)
{
    std::vector<Uv> out(points.size(), Uv{-7.0f, -7.0f});
    std::vector<float*> uv;
    std::vector<const float*> pts;
    for (std::size_t i = 0; i < points.size(); ++i) {
        uv.push_back(&out[i].u);
        pts.push_back(points[i].data());
    }
    project_texture_coords(p, uv.data(), pts.data(), static_cast<uint32_t>(points.size()));
    return out;
}

texture_projection_c Make(uint32_t kind, uint32_t axis)
{
    texture_projection_c p;
    p.kind = kind;
    p.axis = axis;
    return p;
}

} // namespace

TEST(Projection, DefaultsAndNoneWritesNothing)
{
    const texture_projection_c p;
    EXPECT_EQ(p.kind, PROJECTION_NONE);
    EXPECT_EQ(p.axis, PROJECTION_AXIS_Z);
    EXPECT_EQ(p.size[1], 1.0f);
    EXPECT_EQ(p.wrap_width, 1.0f);
    EXPECT_EQ(lwo_surface_c().projection.wrap_height, 1.0f);
    const auto uv = Project(p, {{1, 2, 3}});
    EXPECT_EQ(uv[0].u, -7.0f);
}

TEST(Projection, PlanarTable)
{
    struct Case {
        uint32_t axis;
        std::array<float, 3> point;
        float u, v;
    };
    const Case cases[] = {
        {PROJECTION_AXIS_Z, {1, 1, 0}, 1.0f, 0.0f}, // size 2
        {PROJECTION_AXIS_X, {0, 1, 1}, 1.0f, 0.0f},
        {PROJECTION_AXIS_Y, {1, 0, 1}, 1.0f, 0.0f},
        {PROJECTION_AXIS_Z, {-1, -1, 5}, 0.0f, 1.0f},
    };
    // A size of 0 counts as 1 rather than dividing by zero.
    texture_projection_c flat = Make(PROJECTION_PLANAR, PROJECTION_AXIS_Z);
    flat.size[0] = 0.0f;
    EXPECT_FLOAT_EQ(Project(flat, {{0.25f, 0, 0}})[0].u, 0.75f);
    for (const Case& c : cases) {
        texture_projection_c p = Make(PROJECTION_PLANAR, c.axis);
        p.size[0] = p.size[1] = p.size[2] = 2.0f;
        const auto uv = Project(p, {c.point});
        EXPECT_FLOAT_EQ(uv[0].u, c.u) << "axis " << c.axis;
        EXPECT_FLOAT_EQ(uv[0].v, c.v) << "axis " << c.axis;
    }
}

TEST(Projection, CentreAndRotationAreUndoneFirst)
{
    texture_projection_c p = Make(PROJECTION_PLANAR, PROJECTION_AXIS_Z);
    p.centre[0] = 1.0f;
    p.rotation[2] = kPi / 2; // bank: the point turns back by a quarter about Z
    const auto uv = Project(p, {{1, 0.5f, 0}});
    EXPECT_NEAR(uv[0].u, 1.0f, 1e-5f); // (0, 0.5, 0) turned back to (0.5, 0, 0)
    EXPECT_NEAR(uv[0].v, 0.5f, 1e-5f);
}

TEST(Projection, CylindricalHeadingAndWrap)
{
    texture_projection_c p = Make(PROJECTION_CYLINDRICAL, PROJECTION_AXIS_Y);
    p.wrap_width = 2.0f;
    auto uv = Project(p, {{0, 0, 1}});
    EXPECT_FLOAT_EQ(uv[0].u, 2.0f); // heading 0
    EXPECT_FLOAT_EQ(uv[0].v, 0.5f);
    uv = Project(p, {{-1, 0.25f, 0}}); // heading of (1, ., 0): -pi/2
    EXPECT_FLOAT_EQ(uv[0].u, (1.0f + 0.25f) * 2.0f);
    EXPECT_FLOAT_EQ(uv[0].v, 0.25f);
}

TEST(Projection, SeamIsMadeContinuousAroundThePolygon)
{
    // Headings chosen so that U comes out 0.95, 0.05 and 0.9 before the fix-up.
    texture_projection_c p = Make(PROJECTION_CYLINDRICAL, PROJECTION_AXIS_Y);
    auto at = [](float u) {
        const float h = (1.0f - u) * 2 * kPi;
        // heading of (a, c) = (-x, z): -atan(a / c) for c > 0, pi - atan(a / c) for c < 0.
        return std::array<float, 3>{std::sin(h), 0.0f, std::cos(h)};
    };
    const auto uv = Project(p, {at(0.95f), at(0.05f), at(0.9f)});
    EXPECT_NEAR(uv[0].u, 0.95f, 1e-4f);
    EXPECT_NEAR(uv[1].u, 1.05f, 1e-4f);
    EXPECT_NEAR(uv[2].u, 0.9f, 1e-4f);
}

TEST(Projection, SphericalPitch)
{
    texture_projection_c p = Make(PROJECTION_SPHERICAL, PROJECTION_AXIS_Y);
    p.wrap_height = 2.0f;
    const auto uv = Project(p, {{0, 1, 0}, {0, -1, 0}, {0, 0, 0}});
    EXPECT_FLOAT_EQ(uv[0].v, 0.0f);
    EXPECT_FLOAT_EQ(uv[1].v, 2.0f);
    EXPECT_FLOAT_EQ(uv[2].v, 1.0f);
    EXPECT_FLOAT_EQ(projection_pitch(0, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(projection_heading(1, 0), -kPi / 2);
    EXPECT_FLOAT_EQ(projection_heading(-1, 0), kPi / 2);
    EXPECT_FLOAT_EQ(projection_heading(1, -1), kPi + kPi / 4);
}

TEST(Projection, CubicPicksTheNormalsAxis)
{
    // A triangle in the XZ plane projects along Y: u from x, v from z.
    texture_projection_c p = Make(PROJECTION_CUBIC, PROJECTION_AXIS_X);
    const auto uv = Project(p, {{0, 0, 0}, {0, 0, 0.25f}, {0.25f, 0, 0}});
    EXPECT_FLOAT_EQ(uv[1].u, 0.5f);
    EXPECT_FLOAT_EQ(uv[1].v, 0.25f);
    EXPECT_FLOAT_EQ(uv[2].u, 0.75f);
    EXPECT_EQ(p.kind, PROJECTION_CUBIC); // the record keeps its kind
    // Fewer than three points: (0, 0) each.
    const auto two = Project(p, {{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(two[0].u, 0.0f);
    EXPECT_EQ(two[1].v, 0.0f);
}
