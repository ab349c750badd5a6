// The ray-traced grid: tables and counts, the rays of the view's corners, hit points following the
// camera only, shading with fade, texture coordinates, finite values for misses, clones, descriptions,
// the size check, and the GRID process of the scene file.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <sstream>
#include <cstring>
#include <string>
#include <vector>

#include "base/filesystem/MemoryFileProvider.h"
#include "tests/engine/GridDotReaderScope.h"
#include "engine/raytest/RtGrid.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

namespace {

class Grid : public ::testing::Test {
protected:
    Grid()
    {
        camera.projection_scale_x = 0.5f;
        camera.projection_scale_y = 0.25f;
        camera.update_transform(nullptr);
    }
    std::unique_ptr<rt_grid_c> make(uint32_t columns, uint32_t rows, const std::string& surface, float fade = 0.0f)
    {
        files.Add("s.rto", "RTOBJECT\n" + surface + "\n");
        return std::make_unique<rt_grid_c>("g", columns, rows, "s.rto", fade, &renderer);
    }
    static bool finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

    CMemoryFileProvider files;
    brktest::RecordingRenderer renderer;
    camera_c camera{"c"};
};

} // namespace

TEST_F(Grid, TablesAndCounts)
{
    const auto g = make(16, 12, "Sphere R=1");
    ASSERT_NE(g->get_vertices(), nullptr);
    ASSERT_NE(g->get_cells(), nullptr);
    EXPECT_EQ(g->get_primitive_count(0), 192);
    EXPECT_EQ(g->get_primitive_count(4), 192);
    EXPECT_EQ(g->get_primitive_count(1), 0);
    EXPECT_EQ(g->get_memory_size(), sizeof(rt_grid_c) + 221 * sizeof(rt_grid_vertex_c) + 192 * sizeof(rt_grid_cell_c));

    // Screen positions run from the top-left (-1, 1) to the bottom-right (1, -1), row by row.
    const rt_grid_vertex_c* v = g->get_vertices();
    EXPECT_EQ(v[0].x, -1.0f);
    EXPECT_EQ(v[0].y, 1.0f);
    EXPECT_NEAR(v[16].x, 1.0f, 1e-6f);
    EXPECT_NEAR(v[17].y, 1.0f - 2.0f / 12.0f, 1e-6f);
    EXPECT_NEAR(v[220].x, 1.0f, 1e-6f);
    EXPECT_NEAR(v[220].y, -1.0f, 1e-6f);
    EXPECT_EQ(v[5].shade, 0.0f);

    // Cell (column 3, row 2): corners top-left, top-right, bottom-right, bottom-left.
    const rt_grid_cell_c& c = g->get_cells()[2 * 16 + 3];
    EXPECT_EQ(c.corners[0].vertex, &v[2 * 17 + 3]);
    EXPECT_EQ(c.corners[1].vertex, &v[2 * 17 + 4]);
    EXPECT_EQ(c.corners[2].vertex, &v[3 * 17 + 4]);
    EXPECT_EQ(c.corners[3].vertex, &v[3 * 17 + 3]);
}

TEST_F(Grid, OneCellCastsTheViewCorners)
{
    // The plane z = 10 seen from the origin along +z: the corners of the view at depth 10.
    const auto g = make(1, 1, "Plane A=0 B=0 C=1 D=-10");
    g->apply(&camera, 0.0f);
    const float expected[4][2] = {{-5.0f, 2.5f}, {5.0f, 2.5f}, {-5.0f, -2.5f}, {5.0f, -2.5f}};
    for (int i = 0; i < 4; ++i) {
        const rt_grid_vertex_c& v = g->get_vertices()[i];
        EXPECT_NEAR(v.hit[0], expected[i][0], 5e-3f) << i;
        EXPECT_NEAR(v.hit[1], expected[i][1], 5e-3f) << i;
        EXPECT_NEAR(v.hit[2], 10.0f, 5e-3f) << i;
    }
    EXPECT_EQ(renderer.log.names(), std::vector<std::string>{"draw_grid"});
}

TEST_F(Grid, HitsFollowTheCameraNotTheTime)
{
    const auto g = make(4, 3, "Plane A=0 B=1 C=0 D=2");
    camera.position = CVector3(1.0f, 0.0f, 0.0f);
    camera.update_transform(nullptr);
    g->apply(&camera, 0.0f);
    const rt_grid_vertex_c before = g->get_vertices()[17];
    g->apply(&camera, 5.0f);
    EXPECT_EQ(std::memcmp(&before, &g->get_vertices()[17], sizeof(before)), 0);

    camera.rotation = CVector3(0.5f, 0.0f, 0.0f); // a heading
    camera.update_transform(nullptr);
    g->apply(&camera, 5.0f);
    EXPECT_GT(std::fabs(g->get_vertices()[17].hit[0] - before.hit[0]), 0.1f);
    // The floor y = -2 is met below the horizon whatever the heading.
    EXPECT_NEAR(g->get_vertices()[17].hit[1], -2.0f, 1e-3f);
}

TEST_F(Grid, ShadeIsFadeOverDistance)
{
    // From the centre of a sphere of radius 5 every ray hits at 5.
    const auto g = make(2, 2, "Sphere R=5", 10.0f);
    g->apply(&camera, 0.0f);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(g->get_vertices()[i].shade, 2.0f, 1e-4f) << i;

    // Without fade the shade is left alone.
    const auto plain = make(2, 2, "Sphere R=5");
    plain->apply(&camera, 0.0f);
    EXPECT_EQ(plain->get_vertices()[4].shade, 0.0f);

    // A hit at distance 0 shades as one at FLT_EPSILON.
    const auto zero = make(1, 1, "Sphere R=0", 1.0f);
    zero->apply(&camera, 0.0f);
    EXPECT_EQ(zero->get_vertices()[0].shade, 1.0f / FLT_EPSILON);
}

TEST_F(Grid, MissesStayFinite)
{
    // A small sphere far ahead: the corner rays miss it and shade nearly 0.
    const auto g = make(2, 2, "Sphere C={0 0 100} R=1\nMapping SPHERICAL", 1.0f);
    g->apply(&camera, 0.0f);
    const rt_grid_vertex_c& corner = g->get_vertices()[0];
    EXPECT_TRUE(finite3(corner.hit));
    EXPECT_EQ(std::fabs(corner.hit[2]), rt_grid_c::kFiniteLimit);
    EXPECT_LT(corner.shade, 1e-30f);
    EXPECT_NEAR(g->get_vertices()[4].hit[2], 99.0f, 1e-2f); // the centre ray hits
    for (int c = 0; c < 4; ++c)
        for (const rt_grid_corner_c& k : g->get_cells()[c].corners)
            EXPECT_TRUE(std::isfinite(k.u) && std::isfinite(k.v));
}

TEST_F(Grid, TextureCoordinatesFromTheProjection)
{
    // A floor y = -1 mapped planar along Y with size 4: u = 0.5 + x / 4, v = 0.5 - z / 4.
    const auto g = make(2, 2, "Plane A=0 B=1 C=0 D=1\nMapping PLANAR AXIS=Y SIZE={4 4 4}");
    g->apply(&camera, 0.0f);
    for (int c = 0; c < 4; ++c) {
        for (const rt_grid_corner_c& k : g->get_cells()[c].corners) {
            if (k.vertex->hit[1] > -0.5f)
                continue; // rays above the horizon miss the floor
            EXPECT_NEAR(k.u, 0.5f + k.vertex->hit[0] / 4.0f, 1e-4f);
            EXPECT_NEAR(k.v, 0.5f - k.vertex->hit[2] / 4.0f, 1e-4f);
        }
    }
}

TEST_F(Grid, CloneAndDescribe)
{
    const auto g = make(3, 2, "Sphere R=2\nTransparency 0.5", 4.0f);
    std::unique_ptr<process_c> copy(g->clone());
    auto* c = dynamic_cast<rt_grid_c*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->get_vertices(), g->get_vertices());
    EXPECT_NE(c->get_surface().get_primitive(), g->get_surface().get_primitive());
    EXPECT_EQ(c->get_surface().get_material().transparency, 0.5f);
    EXPECT_EQ(c->get_columns(), 3u);
    EXPECT_EQ(c->get_fade_with_distance(), 4.0f);
    c->apply(&camera, 0.0f);
    EXPECT_NEAR(c->get_vertices()[0].shade, 2.0f, 1e-4f);
    EXPECT_EQ(c->get_cells()[5].corners[2].vertex, &c->get_vertices()[11]);

    std::ostringstream os;
    g->describe(os);
    EXPECT_EQ(os.str(), "GRID \"g\" (" + std::to_string(g->get_memory_size() / 1024) + " KB)\nExtent: 3x2\n");
}

TEST_F(Grid, SizeOfNoCellsIsRejected)
{
    files.Add("s.rto", "RTOBJECT\nSphere R=1\n");
    // Sizes beyond 1024 cells a side are refused before any table is made (a 30000 x 30000 grid
    // would ask for gigabytes).
    for (const auto& size : {std::pair{0u, 4u}, std::pair{4u, 0u}, std::pair{1025u, 4u}, std::pair{4u, 1025u},
                             std::pair{30000u, 30000u}}) {
        const unsigned columns = size.first, rows = size.second;
        const auto fatal = brktest::CatchFatal([&] { rt_grid_c g("g", columns, rows, "s.rto", 0.0f, &renderer); });
        ASSERT_TRUE(fatal.has_value());
        EXPECT_STREQ(fatal->module(), "Q5K");
        EXPECT_STREQ(fatal->message(), "Invalid grid size!");
        EXPECT_STREQ(fatal->location(), "s.rto");
    }
}

TEST_F(Grid, SceneProcess)
{
    const brktest::grid_dot_reader_scope_c readers;
    files.Add("s.rto", "RTOBJECT\nSphere R=1\n");
    files.Add("a.scene", "SCENE\nAddPreProcess G GRID s.rto V=2 H_GRID=3 FADE=5\n"
                         "AddPostProcess H grid s.rto V_GRID=1 H=1\n");
    std::unique_ptr<scene_c> scene(scene_c::load("a", "a.scene", &renderer));
    auto* g = dynamic_cast<rt_grid_c*>(scene->find_preprocess("G"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->get_columns(), 3u);
    EXPECT_EQ(g->get_rows(), 2u);
    EXPECT_EQ(g->get_fade_with_distance(), 5.0f);
    auto* h = dynamic_cast<rt_grid_c*>(scene->find_postprocess("H"));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->get_fade_with_distance(), 0.0f);

    files.Add("b.scene", "SCENE\nAddPreProcess G GRID s.rto V=-1 H=3\n");
    EXPECT_FATAL(scene_c::load("b", "b.scene", &renderer), "Q5K", "Invalid grid size!");
    files.Add("big.scene", "SCENE\nAddPreProcess G GRID s.rto V=30000 H=30000\n");
    EXPECT_FATAL(scene_c::load("big", "big.scene", &renderer), "Q5K", "Invalid grid size!");
    // The largest grid allowed is made.
    files.Add("max.scene", "SCENE\nAddPreProcess G GRID s.rto V=2 H=1024\n");
    std::unique_ptr<scene_c> largest(scene_c::load("max", "max.scene", &renderer));
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(dynamic_cast<rt_grid_c*>(largest->find_preprocess("G"))->get_columns(), 1024u);
    files.Add("c.scene", "SCENE\nAddPreProcess G GRID s.rto V=2\n");
    EXPECT_FATAL(scene_c::load("c", "c.scene", &renderer), "SCRIPT", "Parameter not found!");
}
