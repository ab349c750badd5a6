// Cameras and lights: zoom and projection, aiming at targets, parents, light kinds and gathering
// values, specular projection, fog records, and their descriptions.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <utility>

#include "engine/material/Material.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "tests/engine/fakes/RecordingRenderer.h"

namespace {

constexpr float kPi = 3.14159265358979f;

void expect_vec(const CVector3& v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Clip-space test of one point as the view-volume test sees it.
bool visible(const camera_c& c, const CVector3& p)
{
    const CVector3 q = c.clip_matrix.TransformPoint(p);
    return std::fabs(q.x) <= q.z + 1e-5f && std::fabs(q.y) <= q.z + 1e-5f;
}

} // namespace

TEST(Camera, ZoomAndFieldOfView)
{
    camera_c c("cam");
    EXPECT_FLOAT_EQ(c.zoom, 3.2f);
    c.set_fov(kPi / 2);
    EXPECT_NEAR(c.zoom, 1.0f, 1e-6f);
}

TEST(Camera, SquareViewportZoomOneSeesTheUnitCone)
{
    brktest::RecordingRenderer r;
    r.set_screen_size(600, 600); // square pixels: a square screen sees as far sideways as up
    const float full[4] = {0, 0, 1, 1};
    r.set_viewport_normalised(full);
    camera_c c("cam");
    c.zoom = 1.0f;
    c.update_transform(nullptr);
    c.set_projection(&r);
    EXPECT_NEAR(c.projection_scale_x, 1.0f, 1e-6f);
    EXPECT_NEAR(c.projection_scale_y, 1.0f, 1e-6f);

    // Wider screens see further sideways by their shape, so a sphere stays round on each.
    for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1920, 1080}, std::pair{1680, 1050}}) {
        r.set_screen_size(w, h);
        r.set_viewport_normalised(full);
        c.set_projection(&r);
        EXPECT_NEAR(c.projection_scale_x / c.projection_scale_y, static_cast<float>(w) / static_cast<float>(h), 1e-5f)
            << w << "x" << h;
    }
    r.set_screen_size(800, 600);
    // A square viewport of aspect 1 sees exactly |x| <= z, |y| <= z.
    r.set_screen_size(600, 450);
    const float square[4] = {0, 0, 0.75f, 1};
    r.set_viewport_normalised(square);
    c.set_projection(&r);
    c.get_view_matrix();
    EXPECT_NEAR(c.projection_scale_x, 1.0f, 1e-6f);
    EXPECT_TRUE(visible(c, CVector3(5, 5, 5)));
    EXPECT_TRUE(visible(c, CVector3(-5, -5, 5)));
    EXPECT_FALSE(visible(c, CVector3(5.1f, 0, 5)));
    EXPECT_FALSE(visible(c, CVector3(0, -5.1f, 5)));
}

TEST(Camera, ViewportOfNoSizeDoesNotDivideByZero)
{
    brktest::RecordingRenderer r; // no screen size yet
    camera_c c("cam");
    c.set_projection(&r);
    EXPECT_TRUE(std::isfinite(c.projection_scale_x));
    EXPECT_TRUE(std::isfinite(c.projection_scale_y));
}

TEST(Camera, AimingHeadingAndTarget)
{
    camera_c c("cam");
    c.rotation = CVector3(kPi / 2, 0, 0); // looks along +x
    c.update_transform(nullptr);
    expect_vec(c.view_rotation.RotateVector(CVector3(1, 0, 0)), 0, 0, 1);

    // A target straight above: 0 about Y, 90 degrees about X; the own heading is ignored.
    entity_c target;
    target.position = CVector3(0, 10, 0);
    target.update_transform(nullptr);
    c.set_target(&target);
    c.update_transform(nullptr);
    expect_vec(c.view_matrix.TransformPoint(CVector3(0, 10, 0)), 0, 0, 10);

    // A target somewhere: it ends up on the +z axis at its distance.
    target.position = CVector3(3, -4, 12);
    target.update_transform(nullptr);
    c.position = CVector3(0, 0, 0);
    c.update_transform(nullptr);
    expect_vec(c.view_matrix.TransformPoint(target.position), 0, 0, 13, 1e-4f);
}

TEST(Camera, ParentCarriesTheCameraAndTheCameraCanParent)
{
    entity_c parent;
    parent.position = CVector3(100, 0, 0);
    parent.update_transform(nullptr);
    camera_c c("cam");
    c.position = CVector3(0, 0, -10);
    c.set_parent_id(&parent);
    c.update_transform(nullptr);
    expect_vec(c.world_position, 100, 0, -10);
    expect_vec(c.view_matrix.TransformPoint(CVector3(100, 0, 0)), 0, 0, 10);
    // Its world matrix is the inverse of the view: a child at (0, 0, 1) lies one unit ahead of it.
    entity_c child;
    child.position = CVector3(0, 0, 1);
    child.update_transform(&c);
    expect_vec(child.world_position, 100, 0, -9, 1e-4f);
}

TEST(Camera, CopyAndDescribe)
{
    camera_c c("Main");
    c.zoom = 2.0f;
    c.position = CVector3(1, 2, 3);
    camera_c copy(c);
    EXPECT_STREQ(copy.get_name(), "Main");
    EXPECT_FLOAT_EQ(copy.zoom, 2.0f);
    EXPECT_EQ(copy.next, nullptr);
    std::ostringstream os;
    c.describe(os);
    EXPECT_EQ(os.str().rfind("CAMERA \"Main\" (0 KB)\nZoom: 2\nTime Offset: 0 s\n", 0), 0u) << os.str();
}

TEST(Light, DefaultsAndKinds)
{
    light_c l("sun");
    EXPECT_EQ(l.kind, 24u);
    EXPECT_FLOAT_EQ(l.intensity, 1.0f);
    EXPECT_TRUE(l.is_enabled());
    EXPECT_FALSE(l.casts_specular_map());
    l.kind |= light_c::DISTANT;
    EXPECT_TRUE(l.casts_specular_map());
    l.kind |= light_c::NO_SPECULAR_MAP;
    EXPECT_FALSE(l.casts_specular_map());
}

TEST(Light, EffectiveColourAndHighlight)
{
    light_c l("l");
    l.color[0] = l.color[1] = l.color[2] = 0.5f;
    l.intensity = 2.0f;
    l.set_global_intensity(0.5f);
    for (float c : l.effective_color)
        EXPECT_FLOAT_EQ(c, 0.5f);

    material_c m;
    m.specularity = 0.8f;
    m.color[0] = 1.0f;
    m.color[1] = 0.5f;
    m.color[2] = 0.0f;
    l.get_highlight(m, 0.25f);
    EXPECT_FLOAT_EQ(l.highlight[1], 0.75f * 0.8f * 0.5f);
    m.flags |= material_c::COLOR_HIGHLIGHTS;
    l.get_highlight(m, 0.25f);
    EXPECT_FLOAT_EQ(l.highlight[0], 0.3f);
    EXPECT_FLOAT_EQ(l.highlight[1], 0.15f);
    EXPECT_FLOAT_EQ(l.highlight[2], 0.0f);
}

TEST(Light, TransformByKind)
{
    entity_c parent;
    parent.position = CVector3(0, 5, 0);
    parent.update_transform(nullptr);

    light_c none("none"); // no kind bit: never moved
    none.position = CVector3(1, 1, 1);
    none.update_transform(&parent);
    expect_vec(none.world_position, 0, 0, 0);

    light_c point("point");
    point.kind |= light_c::POINT;
    point.position = CVector3(1, 1, 1);
    point.update_transform(&parent);
    expect_vec(point.world_position, 1, 6, 1);

    light_c spot("spot");
    spot.kind |= light_c::SPOT;
    spot.rotation = CVector3(1.0f, 0.4f, 0.3f); // ignored when aiming
    entity_c below;
    below.position = CVector3(0, -10, 0);
    below.update_transform(nullptr);
    spot.set_target(&below);
    spot.update_transform(nullptr);
    expect_vec(spot.direction, 0, -1, 0, 1e-5f);

    light_c distant("distant");
    distant.kind |= light_c::DISTANT;
    distant.rotation = CVector3(kPi / 2, 0, 0); // heading 90: (0, 0, 1) turns to +x
    distant.update_transform(nullptr);
    expect_vec(distant.direction, 1, 0, 0);

    // To view: position through the matrix, direction through the rotation.
    distant.position = CVector3(1, 2, 3);
    distant.update_transform(nullptr);
    distant.to_view(CMatrix34::Translation(CVector3(0, 0, 10)), CMatrix3::RotationY(-kPi / 2));
    expect_vec(distant.view_position, 1, 2, 13);
    expect_vec(distant.view_direction, 0, 0, 1);
}

TEST(Light, SpecularProjectionMapsTheHalfwayNormalToTheCentre)
{
    light_c l("l");
    l.view_direction = CVector3(0, 0, 1);
    l.set_specular_projection(CMatrix3::Identity());
    // A normal along the half-way vector lands on the centre of the specular map.
    expect_vec(l.specular_projection.TransformPoint(CVector3(0, 0, 1)), 0.5f, 0.5f, 0.0f);
    expect_vec(l.specular_projection.TransformPoint(CVector3(1, 0, 0)), 1.0f, 0.5f, 0.0f);
    expect_vec(l.specular_projection.TransformPoint(CVector3(0, 1, 0)), 0.5f, 0.0f, 0.0f);
}

TEST(Light, Describe)
{
    light_c l("Key");
    l.color[0] = 1.0f;
    l.color[1] = 0.5f;
    l.color[2] = 2.0f;
    std::ostringstream none;
    l.describe(none);
    EXPECT_EQ(none.str().rfind("LIGHT \"Key\" (0 KB)\nColor: 0xFF7FFF\nIntensity: 1\nTime Offset", 0), 0u)
        << none.str();

    l.kind |= light_c::SPOT;
    l.cone_angle = kPi / 4;
    std::ostringstream spot;
    l.describe(spot);
    const std::string s = spot.str();
    EXPECT_NE(s.find("\"Key\" (0 KB)\nSpot\nColor: "), std::string::npos);
    EXPECT_NE(s.find("Cone Angle: 45\xB0\n"), std::string::npos);
}

TEST(Fog, DistanceOrVolumetric)
{
    fog_c f;
    f.min_distance = 10;
    f.max_distance = 100;
    f.color[2] = 1.0f;
    std::ostringstream d;
    f.describe(d);
    EXPECT_EQ(d.str(), "FOG\nColor: 0x0000FF\nMinimum Distance: 10\nMaximum Distance: 100\n"
                       "Minimum Amount: 0\nMaximum Amount: 0\n");
    f.max_height = 5;
    std::ostringstream v;
    f.describe(v);
    EXPECT_EQ(v.str(), "FOG\nVolumetric\nColor: 0x0000FF\nMinimum Height: 0\nMaximum Height: 5\n"
                       "Minimum Amount: 0\nMaximum Amount: 0\n");
}
