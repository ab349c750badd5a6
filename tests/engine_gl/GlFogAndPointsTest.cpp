// Height fog through per-vertex fog coordinates, and the distance attenuation of mesh points.
#include <GL/gl.h>

#include <algorithm>

#include "engine/material/Material.h"
#include "engine/scene/Light.h"
#include "tests/engine_gl/GlTestSupport.h"

namespace brktest {
namespace {

// Window row r (from the bottom) of the 64 x 64 view at depth 10 sees height -10 + 20 (r + 0.5) / 64
// in the object's own space.
float height_at_row(int row) { return -10.0f + 20.0f * (static_cast<float>(row) + 0.5f) / 64.0f; }

// A height fog from the floor at 0 to the top at 10: white below the floor, clear above the top,
// linear in between; it follows the world height, so moving the object up thins it.
TEST_F(GlRendererTest, HeightFogFollowsTheWorldHeightOfEachVertex)
{
    if (!renderer->get_state().has(GL_X_FOG_COORD))
        GTEST_SKIP() << "the driver has no fog coordinates";
    fog_c fog;
    fog.color[0] = fog.color[1] = fog.color[2] = 1.0f;
    fog.min_height = 0.0f;
    fog.max_height = 10.0f;
    material_c material;
    material.color[0] = 1.0f; // red
    gl_test_object_c object;
    object.flags &= ~0x8u; // unlit: the material colour as it is

    for (float lift : {0.0f, 5.0f}) {
        SCOPED_TRACE(lift);
        object.world_matrix.SetTranslation(CVector3(0.0f, lift, 0.0f));
        clear_to(0.0f, 0.0f, 0.0f);
        begin(false, &fog);
        big_triangle_t tri(10.0f);
        renderer->begin_object(&object);
        renderer->draw_triangles(tri.list, 1, &material);
        renderer->end_object();
        renderer->end_scene();
        for (int row : {4, 16, 30, 40, 48, 60}) {
            const float height = height_at_row(row) + lift;
            const float clear = std::clamp(height / 10.0f, 0.0f, 1.0f); // 1: no fog
            const float fogged = (1.0f - clear) * 255.0f;
            SCOPED_TRACE(row);
            EXPECT_RGB_NEAR(read_pixel(32, row), 255, fogged, fogged, 5);
        }
    }

    // A distance fog takes no fog coordinates: at depth 10 between 5 and 15 it is half way.
    fog.min_height = fog.max_height = 0.0f;
    fog.min_distance = 5.0f;
    fog.max_distance = 15.0f;
    object.world_matrix = CMatrix34();
    clear_to(0.0f, 0.0f, 0.0f);
    begin(false, &fog);
    big_triangle_t tri(10.0f);
    renderer->begin_object(&object);
    renderer->draw_triangles(tri.list, 1, &material);
    renderer->end_object();
    renderer->end_scene();
    EXPECT_RGB_NEAR(read_pixel(32, 4), 255, 128, 128, 6);
    EXPECT_RGB_NEAR(read_pixel(32, 60), 255, 128, 128, 6);
}

// Points of a mesh shrink with distance: the material's size at the object's nearest depth (10 for
// the test object), half of it at twice that distance.
TEST_F(GlRendererTest, MeshPointsShrinkWithDistance)
{
    if (!renderer->get_state().has(GL_X_POINT_PARAMETERS))
        GTEST_SKIP() << "the driver has no point parameters";
    float positions[2][3] = {{0.0f, -3.0f, 10.0f}, {0.0f, 6.0f, 20.0f}};
    mesh_vertex_c vertices[2] = {};
    mesh_vertex_c* list[2];
    for (int i = 0; i < 2; ++i) {
        vertices[i].point = positions[i];
        list[i] = &vertices[i];
    }
    material_c material;
    material.color[1] = 1.0f;
    material.point_size = 8.0f;
    gl_test_object_c object;
    object.flags &= ~0x8u;
    clear_to(0.0f, 0.0f, 0.0f);
    begin();
    renderer->begin_object(&object);
    renderer->draw_points(list, 2, &material);
    renderer->end_object();
    renderer->end_scene();

    // The width of the green run on a row.
    auto width_on_row = [&](int row) {
        int n = 0;
        for (int x = 0; x < kSize; ++x)
            n += read_pixel(x, row).g > 128 ? 1 : 0;
        return n;
    };
    const int near_width = width_on_row(22); // 32 - 3 x 32 / 10
    const int far_width = width_on_row(41);  // 32 + 6 x 32 / 20
    EXPECT_GE(near_width, 7);
    EXPECT_LE(near_width, 9);
    EXPECT_GE(far_width, 3);
    EXPECT_LE(far_width, 5);
}

} // namespace
} // namespace brktest
