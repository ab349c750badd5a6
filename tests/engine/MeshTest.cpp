// Meshes built in code: vertex merging, corner order and normals, the facing test and culling,
// morphs, ray hits, the lighting on the processor, primitive counts and the drawing calls.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

#include "engine/scene/Light.h"
#include "tests/engine/MeshTestScene.h"
#include "tests/support/TestSupport.h"

using brktest::effect_scene_c;
using brktest::make_facing_triangle;
using brktest::make_triangle_mesh;

namespace {

// Normalising uses the math library's fast inverse square root (about 12 bits).
constexpr float kRsqrtTolerance = 1e-3f;

// An element of `n` vertices all on point 0, vertex i's u offset by offsets[i].
std::unique_ptr<mesh_c::triangle_mesh_c> element_with_u(float* point, const std::vector<float>& offsets)
{
    auto e = std::make_unique<mesh_c::triangle_mesh_c>("e", nullptr);
    mesh_vertex_c* v = e->alloc_vertices(static_cast<uint32_t>(offsets.size()));
    for (size_t i = 0; i < offsets.size(); ++i) {
        v[i].point = point;
        v[i].u = 0.5f + offsets[i];
    }
    mesh_triangle_c* t = e->alloc_triangles(1);
    for (int k = 0; k < 3; ++k)
        t[0].corners[k] = &v[k % offsets.size()];
    return e;
}

} // namespace

TEST(Mesh, VertexMergingUsesTheEpsilon)
{
    float point[3] = {0, 0, 0};
    struct {
        float offset;
        uint32_t expected;
    } cases[] = {{1e-8f, 1}, {1e-6f, 2}, {0.0f, 1}};
    for (const auto& c : cases) {
        auto e = element_with_u(point, {0.0f, c.offset});
        e->merge_vertices();
        EXPECT_EQ(e->vertex_count, c.expected) << c.offset;
        // Every corner points into the (new) array.
        for (auto* corner : e->triangles[0].corners) {
            EXPECT_GE(corner, e->vertices);
            EXPECT_LT(corner, e->vertices + e->vertex_count);
        }
    }
    // Distinct vertices: the arrays are left untouched.
    auto e = element_with_u(point, {0.0f, 0.1f, 0.2f});
    mesh_vertex_c* before = e->vertices;
    EXPECT_FALSE(e->merge_vertices());
    EXPECT_EQ(e->vertices, before);
    EXPECT_EQ(e->triangles[0].corners[2], before + 2);
}

TEST(Mesh, SharedCornersMergeOnAddElementAndBoundsFollowThePoints)
{
    brktest::RecordingRenderer r;
    std::unique_ptr<mesh_c> m(
        make_triangle_mesh("quad", &r, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 2}}, {{{0, 1, 2}}, {{2, 1, 3}}}));
    const auto* e = static_cast<const mesh_c::triangle_mesh_c*>(m->opaque_elements().head());
    EXPECT_EQ(e->vertex_count, 4u);
    EXPECT_EQ(m->get_box().minimum(), CVector3(0, 0, 0));
    EXPECT_EQ(m->get_box().maximum(), CVector3(1, 1, 2));
}

TEST(Mesh, ArrangeCornersPutsTheLongestEdgeFirst)
{
    float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    mesh_c::triangle_mesh_c e("e", nullptr);
    mesh_vertex_c* v = e.alloc_vertices(3);
    for (int i = 0; i < 3; ++i)
        v[i].point = p + 3 * i;
    mesh_triangle_c* t = e.alloc_triangles(1);
    t[0].corners[0] = &v[0];
    t[0].corners[1] = &v[1];
    t[0].corners[2] = &v[2];
    e.arrange_corners();
    // Hypotenuse (1,0,0)-(0,1,0) is edge b (corner 1 to 2): corners become (1, 2, 0).
    EXPECT_EQ(t[0].corners[0], &v[1]);
    EXPECT_EQ(t[0].corners[1], &v[2]);
    EXPECT_EQ(t[0].corners[2], &v[0]);

    // An empty element is left unchanged, also through add_element of a flat material.
    mesh_c mesh("m", nullptr);
    mesh.alloc_points(1);
    auto* empty = new mesh_c::triangle_mesh_c("empty", nullptr);
    mesh.add_element(empty);
    EXPECT_EQ(empty->triangle_count, 0u);
    EXPECT_EQ(empty->triangles, nullptr);
}

TEST(Mesh, NormalsOfFacesSmoothVerticesLinesAndDegenerateTriangles)
{
    brktest::RecordingRenderer r;
    std::unique_ptr<mesh_c> m(make_triangle_mesh("m", &r, {{0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {5, 5, 5}},
                                                 {{{0, 1, 2}}, {{3, 3, 3}}}, material_c::SMOOTHING));
    auto* e = static_cast<mesh_c::triangle_mesh_c*>(m->opaque_elements().head());
    EXPECT_NEAR(e->triangles[0].normal[2], -1.0f, kRsqrtTolerance);
    EXPECT_NEAR(e->triangles[1].normal[0], 0.0f, kRsqrtTolerance);
    EXPECT_NEAR(e->triangles[1].normal[2], 0.0f, kRsqrtTolerance);
    EXPECT_NEAR(e->triangles[0].corners[0]->normal[2], -1.0f, kRsqrtTolerance);

    // Lines: the normalised midpoint; with smoothing a vertex normal is its point's direction.
    float p[6] = {2, 0, 0, 0, 2, 0};
    mesh_c::line_mesh_c l("l", nullptr);
    l.material.flags = material_c::SMOOTHING;
    mesh_vertex_c* v = l.alloc_vertices(2);
    v[0].point = p;
    v[1].point = p + 3;
    mesh_line_c* line = l.alloc_lines(1);
    line->ends[0] = &v[0];
    line->ends[1] = &v[1];
    l.compute_vertex_normals();
    EXPECT_NEAR(line->normal[0], std::sqrt(0.5f), kRsqrtTolerance);
    EXPECT_NEAR(line->normal[1], std::sqrt(0.5f), kRsqrtTolerance);
    EXPECT_NEAR(v[0].normal[0], 1.0f, kRsqrtTolerance);
    EXPECT_NEAR(v[1].normal[1], 1.0f, kRsqrtTolerance);
}

TEST(Mesh, BackFacingAndDegenerateMeshesStayOutOfTheFrame)
{
    effect_scene_c f;
    f.scene->insert_object(make_facing_triangle("front", &f.r));
    f.scene->insert_object(make_triangle_mesh("back", &f.r, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}}}));
    f.scene->insert_object(make_triangle_mesh("point", &f.r, {{0, 0, 0}}, {{{0, 0, 0}}}));
    f.scene->insert_object(
        make_triangle_mesh("both", &f.r, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}}}, material_c::DOUBLE_SIDED));
    f.scene->insert_object(make_triangle_mesh("behind", &f.r, {{0, 0, -20}, {0, 1, -20}, {1, 0, -20}}, {{{0, 1, 2}}}));
    EXPECT_EQ(f.frame(), (std::vector<std::string>{"front", "both"}));

    auto* both = static_cast<mesh_c*>(f.scene->find_object("both"));
    auto* e = static_cast<mesh_c::triangle_mesh_c*>(both->opaque_elements().head());
    EXPECT_EQ(e->facing_count, 0u);
    EXPECT_EQ(e->back_count, 1u);
    EXPECT_EQ(both->get_visible_primitive_count(0), 1);
    // Opaque drawing: the object bracket around the facing list, then the back list.
    f.r.log.clear();
    both->draw_opaque();
    EXPECT_EQ(f.r.log.names(), (std::vector<std::string>{"begin_object", "draw_triangles", "end_object"}));
}

TEST(Mesh, TransparentPassDrawsBackFacesFirstAndDissolvedOpaqueElements)
{
    effect_scene_c f;
    mesh_c* m = make_triangle_mesh("m", &f.r, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}},
                                   {{{0, 1, 2}}, {{3, 4, 5}}}, material_c::DOUBLE_SIDED);
    f.scene->insert_object(m);
    m->dissolve = 0.5f;
    f.frame();
    EXPECT_TRUE(m->is_transparent());
    EXPECT_FALSE(m->is_opaque());
    f.r.log.clear();
    m->draw_transparent();
    const auto calls = f.r.log.calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].name, "begin_object");
    EXPECT_EQ(calls[1].line().substr(0, 17), "draw_triangles(1,"); // back list first
    EXPECT_EQ(calls[2].line().substr(0, 17), "draw_triangles(1,");
    EXPECT_EQ(calls[3].name, "end_object");
}

TEST(Mesh, PrimitiveCountsByKind)
{
    material_c m;
    m.point_size = 4.0f;
    m.color[1] = 1.0f;
    mesh_c::point_mesh_c p("p", nullptr, m);
    EXPECT_FLOAT_EQ(p.material.point_size, 4.0f);
    EXPECT_FLOAT_EQ(p.material.color[1], 1.0f);
    p.alloc_points(5);
    mesh_c::triangle_mesh_c t("t", nullptr);
    t.alloc_triangles(7);
    mesh_c::line_mesh_c l("l", nullptr);
    l.alloc_lines(3);
    struct {
        int kind, points, triangles, lines;
    } table[] = {{0, 0, 7, 3}, {1, 5, 0, 0}, {2, 0, 0, 3}, {3, 0, 7, 0}, {4, 0, 0, 0}};
    for (const auto& row : table) {
        EXPECT_EQ(p.get_primitive_count(row.kind), row.points) << row.kind;
        EXPECT_EQ(t.get_primitive_count(row.kind), row.triangles) << row.kind;
        EXPECT_EQ(l.get_primitive_count(row.kind), row.lines) << row.kind;
        EXPECT_EQ(p.get_visible_primitive_count(row.kind), row.points) << row.kind;
    }
}

TEST(Mesh, MorphBlendsPointsAndChecksTheTarget)
{
    brktest::RecordingRenderer r;
    std::unique_ptr<mesh_c> a(make_facing_triangle("a", &r, material_c::SMOOTHING));
    std::unique_ptr<mesh_c> b(make_triangle_mesh("b", &r, {{0, 0, 2}, {0, 3, 2}, {3, 0, 2}}, {{{0, 1, 2}}}));
    std::unique_ptr<mesh_c> small(make_triangle_mesh("s", &r, {{0, 0, 0}, {0, 1, 0}}, {{{0, 1, 1}}}));

    EXPECT_FATAL(a->set_target(small.get()), "Q5K", "Inconsistent metamorph target!");
    camera_c not_a_mesh("c");
    EXPECT_FATAL(a->set_target(&not_a_mesh), "Q5K", "Inconsistent metamorph target!");

    a->set_target(b.get());
    EXPECT_EQ(a->get_applied_morph_amount(), 0.0f);
    a->set_morph_amount(0.5f);
    a->update_transform(nullptr);
    const float* p = a->get_points();
    EXPECT_FLOAT_EQ(p[2], 1.0f); // z halfway from 0 to 2
    EXPECT_FLOAT_EQ(p[4], 2.0f); // y of point 1 halfway from 1 to 3
    EXPECT_FLOAT_EQ(p[6], 2.0f); // x of point 2 halfway from 1 to 3
    EXPECT_FLOAT_EQ(a->get_box().maximum().z, 1.0f);
    EXPECT_FLOAT_EQ(a->get_applied_morph_amount(), 0.5f);

    // The same amount again recomputes nothing: a tampered normal stays.
    auto* e = static_cast<mesh_c::triangle_mesh_c*>(a->opaque_elements().head());
    e->vertices[0].normal[0] = 42.0f;
    a->update_transform(nullptr);
    EXPECT_EQ(e->vertices[0].normal[0], 42.0f);
    a->set_morph_amount(1.0f);
    a->update_transform(nullptr);
    EXPECT_NE(e->vertices[0].normal[0], 42.0f);
    EXPECT_FLOAT_EQ(p[2], 2.0f);

    // Clearing the target keeps the points where they are.
    a->set_target(nullptr);
    EXPECT_EQ(a->get_metamorph_target(), nullptr);
    EXPECT_FLOAT_EQ(p[2], 2.0f);
}

TEST(Mesh, CloneRebasesPointsAndCorners)
{
    brktest::RecordingRenderer r;
    std::unique_ptr<mesh_c> a(make_facing_triangle("a", &r));
    std::unique_ptr<mesh_c> b(static_cast<mesh_c*>(a->clone()));
    const auto* ea = static_cast<const mesh_c::triangle_mesh_c*>(a->opaque_elements().head());
    const auto* eb = static_cast<const mesh_c::triangle_mesh_c*>(b->opaque_elements().head());
    ASSERT_NE(eb, nullptr);
    EXPECT_NE(b->get_points(), a->get_points());
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(eb->triangles[0].corners[k] - eb->vertices, ea->triangles[0].corners[k] - ea->vertices);
        EXPECT_EQ(eb->triangles[0].corners[k]->point - b->get_points(),
                  ea->triangles[0].corners[k]->point - a->get_points());
    }
    mesh_c::element_c* none = nullptr;
    struct plain_c : mesh_c::element_c {
        plain_c() : element_c("plain", nullptr) {}
        void relink_points(mesh_vertex_c* const*) override {}
        uint32_t count_facing(const camera_c&, uint32_t) override { return 0; }
        void draw(bool) override {}
        std::size_t get_memory_size() const override { return 0; }
        int get_primitive_count(int) const override { return 0; }
        int get_visible_primitive_count(int) const override { return 0; }
    } plain;
    EXPECT_FATAL(none = plain.clone(nullptr, nullptr), "Q5K", "Unable to clone element!");
}

TEST(Mesh, RayHitsSingleAndDoubleSidedTriangles)
{
    effect_scene_c f;
    mesh_c* single = make_facing_triangle("single", &f.r);
    mesh_c* both =
        make_triangle_mesh("both", &f.r, {{0, 0, 5}, {0, 1, 5}, {1, 0, 5}}, {{{0, 1, 2}}}, material_c::DOUBLE_SIDED);
    f.scene->insert_object(single);
    f.scene->insert_object(both);
    f.frame();
    const float from_front[6] = {0.25f, 0.25f, -10, 0, 0, 1};
    const float from_behind[6] = {0.25f, 0.25f, 10, 0, 0, -1};
    EXPECT_FLOAT_EQ(single->intersect_ray(from_front, false), 10.0f);
    EXPECT_EQ(single->intersect_ray(from_behind, false), FLT_MAX);
    EXPECT_FLOAT_EQ(both->intersect_ray(from_front, false), 15.0f);
    EXPECT_FLOAT_EQ(both->intersect_ray(from_behind, false), 5.0f);
    // Grazing the hypotenuse (u + v exactly det) still hits; beyond it misses.
    const float edge[6] = {0.5f, 0.5f, -10, 0, 0, 1};
    const float outside[6] = {0.75f, 0.75f, -10, 0, 0, 1};
    EXPECT_FLOAT_EQ(single->intersect_ray(edge, false), 10.0f);
    EXPECT_EQ(single->intersect_ray(outside, false), FLT_MAX);
    single->flags &= ~OBJECT_SEEN_BY_RAYS;
    EXPECT_EQ(single->intersect_ray(from_front, false), FLT_MAX);
}

TEST(Mesh, ARayMeetsAScaledObjectWhereItIsDrawnAloneAndInsideAScaledAggregate)
{
    // The triangle (0,0) (0,1) (1,0) scaled to a quarter across and half up, moved to (2, 1, 4): drawn
    // over x 2..2.25, y 1..1.5. The same triangle as the child of an aggregate scaled and moved alike.
    effect_scene_c f;
    mesh_c* alone = make_facing_triangle("alone", &f.r);
    alone->position = CVector3(2, 1, 4);
    alone->scale = CVector3(0.25f, 0.5f, 1);
    auto* holder = new scene_c("holder", &f.r);
    holder->insert_object(make_facing_triangle("inner", &f.r));
    holder->position = CVector3(-2, 1, 4);
    holder->scale = CVector3(0.25f, 0.5f, 1);
    f.scene->insert_object(alone);
    f.scene->insert_object(holder);
    f.frame();
    const CVector3 eye(0, 0, -10);
    struct row_t {
        CVector3 target; // a world point on the plane z = 4
        geom_object_c* hit;
    };
    const row_t rows[] = {{{2.05f, 1.1f, 4}, alone},   {{2.2f, 1.02f, 4}, alone},   {{2.05f, 1.3f, 4}, alone},
                          {{2.5f, 1.1f, 4}, nullptr},  {{2.05f, 1.8f, 4}, nullptr}, {{-1.95f, 1.1f, 4}, holder},
                          {{-1.5f, 1.1f, 4}, nullptr}, {{-1.95f, 1.8f, 4}, nullptr}};
    for (const row_t& r : rows) {
        CVector3 d = r.target - eye;
        const float length = d.Length();
        d.Normalize();
        EXPECT_EQ(f.scene->pick(eye, d), r.hit) << r.target.x << " " << r.target.y;
        if (r.hit != nullptr) {
            const float ray[6] = {eye.x, eye.y, eye.z, d.x, d.y, d.z};
            EXPECT_NEAR(r.hit->intersect_ray(ray, false), length, 1e-3f); // the world distance
        }
    }
}

TEST(Mesh, RaysAlongTheEdgeTwoTrianglesShareHitOneOfThem)
{
    // A square of two triangles sharing its diagonal (both windings of both halves, smoothed, corners in
    // the order the HUD's button model has them), the child of an aggregate moved and scaled as the HUD places a button, seen from
    // the HUD's eye: no ray through a point of the diagonal slips between the two triangles.
    effect_scene_c f;
    auto* button = new scene_c("button", &f.r);
    button->insert_object(
        make_triangle_mesh("square", &f.r, {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}},
                           {{{2, 1, 0}}, {{3, 2, 0}}, {{1, 2, 0}}, {{2, 3, 0}}}, material_c::SMOOTHING));
    button->position = CVector3(0.3f, -2.6f, 0);
    button->scale = CVector3(0.5f, 0.5f, 1);
    f.scene->insert_object(button);
    f.camera->position = CVector3(0, 0, -3);
    f.camera->zoom = 1.0f;
    f.frame();
    int misses = 0;
    for (int i = 1; i < 1000; ++i) {
        // The screen point of the diagonal's point, in the HUD's field of 8 by 6, and the ray through it.
        const float k = static_cast<float>(i) / 1000.0f - 0.5f;
        const float x = 0.5f + (0.3f + 0.5f * k) / 8.0f;
        const float y = 0.5f - (-2.6f + 0.5f * k) / 6.0f;
        CVector3 d((2.0f * x - 1.0f) * f.camera->projection_scale_x, (1.0f - 2.0f * y) * f.camera->projection_scale_y,
                   1.0f);
        d.Normalize();
        misses += f.scene->pick(CVector3(0, 0, -3), d) != button;
    }
    EXPECT_EQ(misses, 0);
    // The ray of a pointer at the middle of such a button in a game, the float values it had.
    CVector3 middle(0.0753541067f, -0.653068423f, 0.753540576f);
    EXPECT_EQ(f.scene->pick(CVector3(0, 0, -3), middle), button);
}

namespace {

struct lighting_c {
    scene_c scene{"s", nullptr};
    camera_c camera{"c"};
    material_c material;
    light_c* light = nullptr;
    float normal[3] = {0, 0, -1};
    float colour[3] = {1, 1, 1};

    lighting_c()
    {
        material.color[0] = material.color[1] = material.color[2] = 1.0f;
        material.diffusion = 1.0f;
        light = new light_c("l");
        light->kind = light_c::POINT | light_c::AFFECTS_DIFFUSE | light_c::NO_SPECULAR_MAP;
        light->color[0] = light->color[1] = light->color[2] = 1.0f;
        light->range = 10.0f;
        scene.add_light(light);
        camera.eye_point = CVector3(0, 0, -10);
    }
    // Lights the origin (normal -z) with the light at (0, 0, -d).
    float lit_red(float d)
    {
        light->position = CVector3(0, 0, -d);
        light->update_transform(nullptr);
        scene.gather_lights(8, 1.0f);
        scene.lights_to_view(CMatrix34(), CMatrix3::Identity());
        const float p[3] = {0, 0, 0};
        float out[6];
        light_vertex(p, normal, colour, scene, camera, material, 0.0f, out);
        return out[0];
    }
};

} // namespace

TEST(Mesh, LightingRangeDiffusionAndLuminosity)
{
    lighting_c l;
    EXPECT_NEAR(l.lit_red(5.0f), 0.5f, kRsqrtTolerance);  // half the colour at half the range
    EXPECT_NEAR(l.lit_red(10.0f), 0.0f, kRsqrtTolerance); // nothing at the range
    EXPECT_NEAR(l.lit_red(12.0f), 0.0f, kRsqrtTolerance);
    l.light->range = 0.0f;
    EXPECT_NEAR(l.lit_red(0.0f), 0.0f, kRsqrtTolerance); // no reach, and no NaN at distance 0
    l.light->range = -5.0f;
    EXPECT_NEAR(l.lit_red(3.0f), 0.0f, kRsqrtTolerance);
    // Without the range flag the full colour reaches any distance.
    l.light->kind &= ~light_c::NO_SPECULAR_MAP;
    EXPECT_NEAR(l.lit_red(100.0f), 1.0f, kRsqrtTolerance);
    // Ambient is scaled by the diffusion too: diffusion 0 leaves the luminosity times the colour.
    l.scene.effective_ambient[0] = 0.3f;
    l.material.diffusion = 0.0f;
    l.material.luminosity = 0.25f;
    l.material.color[0] = 0.5f;
    EXPECT_NEAR(l.lit_red(1.0f), 0.125f, kRsqrtTolerance);
    l.material.diffusion = 0.5f;
    EXPECT_NEAR(l.lit_red(1.0f), (0.3f + 1.0f) * 0.5f * 0.5f + 0.25f * 0.5f, kRsqrtTolerance);
}

TEST(Mesh, LightingSpecularAndDoubleSided)
{
    lighting_c l;
    l.light->kind = light_c::POINT | light_c::AFFECTS_DIFFUSE | light_c::AFFECTS_SPECULAR;
    l.material.diffusion = 0.0f;
    l.material.specularity = 0.5f;
    l.material.glossiness = 4.0f;
    // Light and eye on the normal: full reflection, s = 1, p = 1; times the specularity.
    EXPECT_NEAR(l.lit_red(3.0f), 0.5f, kRsqrtTolerance);
    // Light behind the surface: nothing single-sided, full diffuse when double-sided.
    l.material.specularity = 0.0f;
    l.material.diffusion = 1.0f;
    EXPECT_NEAR(l.lit_red(-3.0f), 0.0f, kRsqrtTolerance);
    l.material.flags |= material_c::DOUBLE_SIDED;
    EXPECT_NEAR(l.lit_red(-3.0f), 1.0f, kRsqrtTolerance);
}

TEST(Mesh, SmoothElementsLightOnlyStampedVertices)
{
    effect_scene_c f;
    // Two triangles sharing nothing: one faces the camera, one faces away.
    mesh_c* m = make_triangle_mesh("m", &f.r, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}, {3, 1, 0}},
                                   {{{0, 1, 2}}, {{3, 4, 5}}}, material_c::SMOOTHING);
    auto* e = static_cast<mesh_c::triangle_mesh_c*>(m->opaque_elements().head());
    e->material.luminosity = 0.5f;
    f.scene->insert_object(m);
    ASSERT_EQ(f.frame(), std::vector<std::string>{"m"});
    EXPECT_EQ(e->facing_count, 1u);
    int lit = 0;
    for (uint32_t i = 0; i < e->vertex_count; ++i)
        lit += e->vertices[i].lit_colour[0] > 0.0f;
    EXPECT_EQ(lit, 3);
}

TEST(Mesh, DescribeCountsFacesAndMaterials)
{
    brktest::RecordingRenderer r;
    std::unique_ptr<mesh_c> m(make_facing_triangle("tri", &r));
    std::ostringstream os;
    m->describe(os);
    const std::string text = os.str();
    EXPECT_EQ(text.rfind("MESH \"tri\" (", 0), 0u);
    EXPECT_NE(text.find("Points: 3\nFaces: 1 (0+0+1)\nMaterials: 1\n"), std::string::npos);
    EXPECT_NE(text.find("\nTRIANGLE MESH ELEMENT \"surface\""), std::string::npos);
    EXPECT_NE(text.find("Vertices: 3\nTriangles: 1\n"), std::string::npos);
}

// The reflection matrix turns an own-space normal by the normal matrix (view coordinates) or by the
// world rotation (world coordinates), then about Y by the seam angle, into map coordinates: a normal
// facing the view, (0, 0, -1), turned by the angle a lands at u = 0.5 - 0.5 sin a, v = 0.5.
TEST(Mesh, ReflectionMatrixTakesTheSeamAngleAndTheCoordinates)
{
    constexpr float kDegree = 0.017453292519943295f;
    mesh_c mesh("m", nullptr);
    mesh.rotation = CVector3(30.0f * kDegree, 0.0f, 0.0f); // heading
    mesh.update_transform(nullptr);
    struct Case {
        float seam; // degrees
        bool world;
        float turned; // degrees in all
    } cases[] = {{0, false, 0}, {60, false, 60}, {-45, false, -45}, {0, true, 30}, {30, true, 60}};
    for (const Case& c : cases) {
        CMatrix34 m;
        mesh.get_reflection_matrix(m, c.seam * kDegree, c.world);
        const CVector3 uv = m.TransformPoint(CVector3(0.0f, 0.0f, -1.0f));
        const float a = c.turned * kDegree;
        EXPECT_NEAR(uv.x, 0.5f - 0.5f * std::sin(a), 1e-5f) << c.seam << " " << c.world;
        EXPECT_NEAR(uv.y, 0.5f, 1e-5f) << c.seam << " " << c.world;
    }
    // An upward normal lands at the top of the map.
    CMatrix34 m;
    mesh.get_reflection_matrix(m, 0.0f, false);
    EXPECT_NEAR(m.TransformPoint(CVector3(0.0f, 1.0f, 0.0f)).y, 0.0f, 1e-5f);
}
