// Ray-test primitives (hits, misses, the two-root rule, the cylinder's axis mapping, clones) and the
// RTOBJECT reader (commands, defaults, short keys, the last primitive winning, every error).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>

#include "base/filesystem/MemoryFileProvider.h"
#include "engine/maps/Map.h"
#include "engine/raytest/RtObject.h"
#include "engine/raytest/RtPrimitive.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

namespace {

// Holds a ray both as a separate origin and direction and packed into six floats, origin first and
// direction second, which is the form intersect takes.
struct ray_t {
    float o[3];
    float d[3];
    float six[6] = {};
    // The constructor body copies o and d into six after the default member initialiser has zeroed
    // it.
    ray_t(float ox, float oy, float oz, float dx, float dy, float dz) : o{ox, oy, oz}, d{dx, dy, dz}
    {
        for (int i = 0; i < 3; ++i) {
            six[i] = o[i];
            six[3 + i] = d[i];
        }
    }
};

struct hit_row {
    const char* what;
    ray_t ray;
    float expected;
};

// Checks each row's ray against one primitive. A miss must equal kNoHit exactly. A hit may differ
// by 1e-3 × (1 + expected), so expected 4 allows 0.005, and expected 0 still allows 0.001.
void expect_hits(const rt_primitive_c& p, std::initializer_list<hit_row> rows)
{
    for (const hit_row& row : rows) {
        const float t = p.intersect(row.ray.six);
        if (row.expected == kNoHit)
            EXPECT_EQ(t, kNoHit) << row.what;
        else
            EXPECT_NEAR(t, row.expected, 1e-3f * (1.0f + row.expected)) << row.what;
    }
}

const float kOrigin[3] = {0, 0, 0};

} // namespace

// The rows define rt_choose_root. The smaller root that is not negative wins in either order, so
// (3, 2) and (2, 3) both give 2. Zero counts as a hit and two negative roots miss. A NaN in either
// place misses even when the other root is usable.
TEST(RayTest, TwoRootRule)
{
    const float nan = std::nanf("");
    struct {
        float t1, t2, expected;
    } rows[] = {
        {-1, 2, 2}, {-1, -2, kNoHit}, {3, -1, 3}, {3, 2, 2},        {2, 3, 2},
        {2, 2, 2},  {0, 5, 0},        {-1, 0, 0}, {nan, 1, kNoHit}, {1, nan, kNoHit},
    };
    for (const auto& r : rows)
        EXPECT_EQ(rt_choose_root(r.t1, r.t2), r.expected) << r.t1 << ", " << r.t2;
}

TEST(RayTest, Sphere)
{
    // A unit sphere centred five units along the z axis; the constructor also keeps the squared
    // radius.
    const float c[3] = {0, 0, 5};
    const rt_sphere_c sphere(c, 1.0f);
    EXPECT_EQ(sphere.radius_squared, 1.0f);
    const float behind[3] = {0, 0, -5};
    // For a ray along the z axis the roots are the distances to z = 4 and z = 6. From the origin
    // that is 4 and 6, giving 4. From z = 4.5 it is -0.5 and 1.5, giving 1.5. Looking away it is
    // -4 and -6, a miss. At x = 1 the ray touches the sphere once at t = 5; at x = 2 it passes
    // outside.
    expect_hits(sphere, {
                            {"front", {0, 0, 0, 0, 0, 1}, 4.0f},
                            {"from the centre: far side", {0, 0, 5, 0, 0, 1}, 1.0f},
                            {"from inside, off centre", {0, 0, 4.5f, 0, 0, 1}, 1.5f},
                            {"aside", {2, 0, 0, 0, 0, 1}, kNoHit},
                            {"grazing", {1, 0, 0, 0, 0, 1}, 5.0f},
                            {"away", {0, 0, 0, 0, 0, -1}, kNoHit},
                        });
    // Centred at z = -5, the sphere's roots are -6 and -4, both behind the ray's origin.
    expect_hits(rt_sphere_c(behind, 1.0f), {{"behind the origin", {0, 0, 0, 0, 0, 1}, kNoHit}});
}

TEST(RayTest, Plane)
{
    // The file's plane 2z - 10 = 0, i.e. z = 5, held with a unit normal.
    const float n[3] = {0, 0, 2};
    const rt_plane_c plane(n, -10.0f);
    // Scaled by the math library's fast reciprocal square root: unit length to about 1e-4.
    EXPECT_NEAR(plane.normal[2], 1.0f, 1e-3f);
    // The distance is scaled by the same approximate length, so its tolerance grows with it to 5 ×
    // 1e-3.
    EXPECT_NEAR(plane.d, 5.0f, 5e-3f);
    const float s = std::sqrt(0.5f);
    // The plane is z = 5. From z = 9 looking down it is 4 away, so its back face counts. With
    // direction (s, 0, s) the ray rises s per unit of distance, so it needs 5 / s ≈ 7.07. From z =
    // 10 looking up the crossing lies behind. A direction with no z part never crosses.
    expect_hits(plane, {
                           {"ahead", {0, 0, 0, 0, 0, 1}, 5.0f},
                           {"back face", {0, 0, 9, 0, 0, -1}, 4.0f},
                           {"slanted", {0, 0, 0, s, 0, s}, 5.0f / s},
                           {"behind", {0, 0, 10, 0, 0, 1}, kNoHit},
                           {"parallel", {0, 0, 0, 1, 0, 0}, kNoHit},
                       });
}

TEST(RayTest, DoublePlane)
{
    // D 2 with the default D1 = D and D2 = -D: the planes y = -2 and y = 2.
    const float n[3] = {0, 1, 0};
    const rt_double_plane_c planes(n, 2.0f, -2.0f);
    // From between the planes, either direction meets one of them at 2. From y = -5 the nearer
    // plane, y = -2, is 3 away. From y = 5 looking up, both crossings lie behind.
    expect_hits(planes, {
                            {"between, up", {0, 0, 0, 0, 1, 0}, 2.0f},
                            {"between, down", {0, 0, 0, 0, -1, 0}, 2.0f},
                            {"below both", {0, -5, 0, 0, 1, 0}, 3.0f},
                            {"above both, down", {0, 5, 0, 0, -1, 0}, 3.0f},
                            {"above both, up", {0, 5, 0, 0, 1, 0}, kNoHit},
                            {"parallel", {0, 0, 0, 1, 0, 0}, kNoHit},
                        });
}

TEST(RayTest, CylinderAxes)
{
    // r1 = H_RADIUS, r2 = V_RADIUS. Axis Y, V 2, H 1: semi-axis 1 along x and 2 along z.
    const rt_cylinder_c y(kOrigin, 1.0f, 2.0f, rt_cylinder_c::AXIS_Y);
    expect_hits(y, {
                       {"Y: +x", {0, 0, 0, 1, 0, 0}, 1.0f},
                       {"Y: -z", {0, 0, 0, 0, 0, -1}, 2.0f},
                       {"Y: along the axis", {0, 0, 0, 0, 1, 0}, kNoHit},
                       {"Y: outside, towards", {-5, 3, 0, 1, 0, 0}, 4.0f},
                       {"Y: outside, away", {-5, 0, 0, -1, 0, 0}, kNoHit},
                       {"Y: outside, passing", {0, 0, 5, 1, 0, 0}, kNoHit},
                   });
    // Axis X: (a, b) = (y, z): y²/r2² + z²/r1² = 1.
    const rt_cylinder_c x(kOrigin, 3.0f, 1.0f, rt_cylinder_c::AXIS_X);
    // With r1 = 3 and r2 = 1, the +y ray stops at 1 and the +z ray at 3.
    expect_hits(x, {{"X: +y", {0, 0, 0, 0, 1, 0}, 1.0f},
                    {"X: +z", {0, 0, 0, 0, 0, 1}, 3.0f},
                    {"X: along the axis", {0, 0, 0, 1, 0, 0}, kNoHit}});
    // Axis Z: (a, b) = (y, x), round, moved off the origin.
    const float c[3] = {5, 0, 0};
    // A round cylinder of radius 1 around the line x = 5. From the origin the near wall, x = 4, is
    // 4 away. A ray that starts on the axis and runs along it never meets the wall.
    const rt_cylinder_c z(c, 1.0f, 1.0f, rt_cylinder_c::AXIS_Z);
    expect_hits(z, {{"Z: front", {0, 0, 0, 1, 0, 0}, 4.0f}, {"Z: along the axis", {5, 0, 0, 0, 0, 1}, kNoHit}});
    // An axis that is none of the three answers 0.
    const rt_cylinder_c bad(kOrigin, 1.0f, 1.0f, 7);
    EXPECT_EQ(bad.intersect(ray_t(0, 0, 0, 1, 0, 0).six), 0.0f);
}

TEST(RayTest, ClonesCopyEveryField)
{
    const float c[3] = {1, 2, 3};
    const float n[3] = {0, 3, 4};
    std::unique_ptr<rt_primitive_c> prims[] = {
        std::make_unique<rt_sphere_c>(c, 2.0f), std::make_unique<rt_plane_c>(n, 1.0f),
        std::make_unique<rt_double_plane_c>(n, 1.0f, -3.0f), std::make_unique<rt_cylinder_c>(c, 1.0f, 2.0f, 2)};
    const ray_t rays[] = {{0, 0, 0, 0, 0.6f, 0.8f}, {0, 0, 0, 1, 0, 0}, {1, 9, 3, 0, -1, 0}, {1, 2, -9, 0, 0, 1}};
    for (auto& p : prims) {
        std::unique_ptr<rt_primitive_c> copy(p->clone());
        ASSERT_NE(copy, nullptr);
        // The clone must be the same concrete type and must give exactly equal distances for every
        // ray, so every field intersect reads has to be copied.
        EXPECT_EQ(typeid(*copy), typeid(*p));
        for (const ray_t& r : rays)
            EXPECT_EQ(copy->intersect(r.six), p->intersect(r.six));
    }
}

// ---- RTOBJECT files ------------------------------------------------------------------------------

namespace {

// Turns text into an object: read stores the text as o.rto in the in-memory provider and builds an
// rt_object_c from that name with the recording renderer.
class RtObjectFile : public ::testing::Test {
protected:
    // Reads `text` as the file "o.rto".
    std::unique_ptr<rt_object_c> read(const std::string& text)
    {
        files.Add("o.rto", text);
        return std::make_unique<rt_object_c>("o.rto", &renderer);
    }
    // Casts the packed ray at the whole object.
    float along(const rt_object_c& o, const ray_t& r) { return o.intersect(r.six); }

    CMemoryFileProvider files;
    brktest::RecordingRenderer renderer;
};

} // namespace

TEST_F(RtObjectFile, PrimitivesAndTheLastWins)
{
    // Keys match in any case and have short forms. Sphere's centre defaults to the origin, so from
    // z = -3 the unit sphere is 2 away. A plane is Ax + By + Cz + D = 0, so B = 1 with D = 3 is y
    // = -3. NORMAL or N overrides A, B and C. For DoublePlane, D2 still falls back to -D when D1
    // is set: D = 5 with D1 = -6 gives the planes y = 6 and y = 5, and the nearer one is 5 away.
    struct {
        const char* text;
        ray_t ray;
        float expected;
    } rows[] = {
        {"Sphere CENTER={0 0 5} RADIUS=1", {0, 0, 0, 0, 0, 1}, 4.0f},
        {"sphere c={0 0 5} r=2", {0, 0, 0, 0, 0, 1}, 3.0f},
        {"Sphere R=1", {0, 0, -3, 0, 0, 1}, 2.0f},
        {"Plane A=0 B=1 C=0 D=3", {0, 0, 0, 0, -1, 0}, 3.0f},
        {"Plane A=0 B=0 C=0 D=-4 NORMAL={1 0 0}", {0, 0, 0, 1, 0, 0}, 4.0f},
        {"Plane A=1 B=0 C=0 D=-4 N={0 0 1}", {0, 0, 0, 0, 0, 1}, 4.0f},
        {"DoublePlane A=0 B=0 C=0 NORMAL={0 1 0} D=2", {0, 0, 0, 0, 1, 0}, 2.0f},
        {"DoublePlane A=0 B=1 C=0 D1=-1 D2=-7", {0, 0, 0, 0, 1, 0}, 1.0f},
        {"DoublePlane A=0 B=1 C=0 D=5 D1=-6", {0, 0, 0, 0, 1, 0}, 5.0f},
        {"Cylinder AXIS=Y V_RADIUS=2 H_RADIUS=1", {0, 0, 0, 0, 0, 1}, 2.0f},
        {"Cylinder axis=y VR=2 HR=1", {0, 0, 0, 1, 0, 0}, 1.0f},
        {"Cylinder RADIUS=3", {0, 0, 0, 0, 1, 0}, 3.0f},
        {"Cylinder R=3 HR=1 C={0 0 9}", {0, 0, 9, 1, 0, 0}, 1.0f},
        {"Sphere R=1\nPlane A=0 B=0 C=1 D=-10", {0, 0, 0, 0, 0, 1}, 10.0f},
    };
    // R sets both cylinder radii, and HR or VR then overrides one of them. R = 3 along +y hits at
    // 3, which rules out a default axis of Y. HR = 1 along +x from the centre hits at 1, which
    // rules out X, so the default axis is Z. With a sphere line followed by a plane line, the hit
    // is at the plane's 10 rather than the sphere's 1: the last primitive replaces the first.
    for (const auto& row : rows) {
        const auto o = read(std::string("RTOBJECT\n") + row.text + "\n");
        // The tolerance is relative: one thousandth of the expected distance.
        EXPECT_NEAR(along(*o, row.ray), row.expected, 1e-3f * row.expected) << row.text;
    }
}

TEST_F(RtObjectFile, DefaultsAndMapping)
{
    // With no Mapping, Transparency, Additive or ColorMap line, the object gets a planar mapping
    // on Y with size and wrap 1, no colour map, no transparency, and the file name as its name.
    const auto plain = read("RTOBJECT\nSphere R=1\n");
    const texture_projection_c& d = plain->get_projection();
    EXPECT_EQ(d.kind, uint32_t(PROJECTION_PLANAR));
    EXPECT_EQ(d.axis, uint32_t(PROJECTION_AXIS_Y));
    EXPECT_EQ(d.size[0], 1.0f);
    EXPECT_EQ(d.wrap_width, 1.0f);
    EXPECT_EQ(plain->get_material().get_color_map(), nullptr);
    EXPECT_EQ(plain->get_material().transparency, 0.0f);
    EXPECT_STREQ(plain->get_name(), "o.rto");

    // Angles are read in degrees and kept in radians: 90, 45 and -30 become π/2, π/4 and -π/6.
    const auto o = read("RTOBJECT\nSphere R=1\nMapping spherical AXIS=x CENTER={1 2 3} HEADING=90 P=45 B=-30 "
                        "SIZE={4 5 6} WWRAP=2 HEIGHT_WRAP=3\nTransparency 0.25\nAdditive 1\n");
    const texture_projection_c& p = o->get_projection();
    EXPECT_EQ(p.kind, uint32_t(PROJECTION_SPHERICAL));
    EXPECT_EQ(p.axis, uint32_t(PROJECTION_AXIS_X));
    EXPECT_EQ(p.centre[2], 3.0f);
    EXPECT_NEAR(p.rotation[0], 1.5707964f, 1e-6f);
    EXPECT_NEAR(p.rotation[1], 0.7853982f, 1e-6f);
    EXPECT_NEAR(p.rotation[2], -0.5235988f, 1e-6f);
    EXPECT_EQ(p.size[1], 5.0f);
    EXPECT_EQ(p.wrap_width, 2.0f);
    EXPECT_EQ(p.wrap_height, 3.0f);
    EXPECT_EQ(o->get_material().transparency, 0.25f);
    EXPECT_TRUE(o->get_material().flags & material_c::ADDITIVE);

    // A mapping line without AXIS keeps the Y default, and a later Additive 0 clears the flag that
    // an earlier Additive 1 set.
    EXPECT_EQ(read("RTOBJECT\nSphere R=1\nMapping CUBIC\n")->get_projection().axis, uint32_t(PROJECTION_AXIS_Y));
    EXPECT_FALSE(read("RTOBJECT\nSphere R=1\nAdditive 1\nAdditive 0\n")->get_material().flags & material_c::ADDITIVE);
}

TEST_F(RtObjectFile, ColorMapRequestAndCopy)
{
    // The picture is read from the test fixtures and served as tex.png through the same in-memory
    // provider as the object file.
    files.Add("tex.png", brktest::ReadWholeFile(brktest::FixturePath("engine/raytest/halves.png")).value_or(""));
    const auto o = read("RTOBJECT\nPlane A=0 B=1 C=0 D=0\nColorMap tex.png HQ=1 FILT=0 MIPMAPPING=0\n");
    ASSERT_NE(o->get_material().get_color_map(), nullptr);
    // HQ, FILT and MIPMAPPING reach the created texture's flags, and fixed stays false because the
    // line leaves it unset.
    auto* texture = dynamic_cast<brktest::recording_texture_c*>(o->get_material().get_color_map()->get_texture());
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->high_quality);
    EXPECT_FALSE(texture->filter);
    EXPECT_FALSE(texture->mipmap);
    EXPECT_FALSE(texture->fixed);

    // The copy owns its own primitive and its own colour-map object, but both maps point at the
    // one texture, and the copy hits exactly where the original does.
    const rt_object_c copy(*o);
    EXPECT_NE(copy.get_primitive(), o->get_primitive());
    ASSERT_NE(copy.get_material().get_color_map(), nullptr);
    EXPECT_NE(copy.get_material().get_color_map(), o->get_material().get_color_map());
    EXPECT_EQ(copy.get_material().get_color_map()->get_texture(), texture);
    EXPECT_EQ(copy.intersect(ray_t(0, 5, 0, 0, -1, 0).six), o->intersect(ray_t(0, 5, 0, 0, -1, 0).six));
}

TEST_F(RtObjectFile, Errors)
{
    // The header must be exactly RTOBJECT in capitals. A file needs a primitive line even when it
    // has other commands. A zero normal fails whether it comes from A, B and C or from NORMAL,
    // which overrides a non-zero A. A, B and C are required even when NORMAL is given, and D1
    // alone does not stand in for D. Missing keys are reported by the SCRIPT module; every other
    // error here comes from Q5K.
    struct {
        const char* text;
        const char* module;
        const char* message;
    } rows[] = {
        {"", "Q5K", "Unknown file format!"},
        {"rtobject\nSphere R=1\n", "Q5K", "Unknown file format!"},
        {"SPRITE\nSphere R=1\n", "Q5K", "Unknown file format!"},
        {"RTOBJECT\n", "Q5K", "Object type is not defined!"},
        {"RTOBJECT\nMapping PLANAR\n", "Q5K", "Object type is not defined!"},
        {"RTOBJECT\nSphere R=1\nBox\n", "Q5K", "Unknown command!"},
        {"RTOBJECT\nCylinder AXIS=W R=1\n", "Q5K", "Invalid axis!"},
        {"RTOBJECT\nSphere R=1\nMapping PLANAR AXIS=Q\n", "Q5K", "Invalid axis!"},
        {"RTOBJECT\nSphere R=1\nMapping TUBE\n", "Q5K", "Invalid mapping type!"},
        {"RTOBJECT\nPlane A=0 B=0 C=0 D=1\n", "Q5K", "Invalid plane normal!"},
        {"RTOBJECT\nDoublePlane A=1 B=0 C=0 N={0 0 0} D=1\n", "Q5K", "Invalid plane normal!"},
        {"RTOBJECT\nSphere\n", "SCRIPT", "Parameter not found!"},
        {"RTOBJECT\nPlane A=0 B=1 C=0\n", "SCRIPT", "Parameter not found!"},
        {"RTOBJECT\nPlane NORMAL={0 1 0} D=1\n", "SCRIPT", "Parameter not found!"},
        {"RTOBJECT\nDoublePlane A=0 B=1 C=0 D1=1\n", "SCRIPT", "Parameter not found!"},
        {"RTOBJECT\nCylinder VR=1\n", "SCRIPT", "Parameter not found!"},
        {"RTOBJECT\nSphere R=1\nMapping\n", "SCRIPT", "Invalid number of parameters!"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        files.Add("o.rto", row.text);
        // Building the object inside the lambda lets CatchFatal turn the fatal error into a value
        // that carries its module, message and location.
        const auto fatal = brktest::CatchFatal([&] { rt_object_c o("o.rto", &renderer); });
        ASSERT_TRUE(fatal.has_value());
        EXPECT_STREQ(fatal->module(), row.module);
        EXPECT_STREQ(fatal->message(), row.message);
        // Only the Q5K errors are checked to name the file in their location.
        if (std::string(row.module) == "Q5K") {
            EXPECT_NE(std::string(fatal->location()).find("o.rto"), std::string::npos) << fatal->location();
        }
    }
}
