// A scene whose picture is made by screen processes only, rendered through the OpenGL renderer: a
// ray-traced grid (a floor and a ceiling textured red on the left and blue on the right), a star ball
// of green stars around the camera and a plotter whose dots all sit at one point. Sample pixels are
// checked and the picture is written beside the test program for a person to look at.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "base/filesystem/MemoryFileProvider.h"
#include "base/math/Random.h"
#include "engine/dots/StarBall.h"
#include "tests/engine/GridDotReaderScope.h"
#include "engine/raytest/RtGrid.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "tests/engine_gl/GlTestSupport.h"
#include "tests/support/TestSupport.h"

namespace brktest {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

class GridRender : public GlRendererTest {
protected:
    void SetUp() override { open_screen("grid", kWidth, kHeight); }
    void TearDown() override
    {
        scene.reset();
        close();
    }
    // The window pixel of a world point seen by the camera, or false when it is not in view.
    bool project(const float* p, int& x, int& y) const
    {
        const CVector3 c = camera->clip_matrix.TransformPoint(CVector3(p[0], p[1], p[2]));
        if (c.z < 1.0f || std::fabs(c.x) > 0.8f * c.z || std::fabs(c.y) > 0.8f * c.z)
            return false;
        x = static_cast<int>(kWidth * 0.5f * (1.0f + c.x / c.z));
        y = static_cast<int>(kHeight * 0.5f * (1.0f + c.y / c.z));
        return true;
    }

    grid_dot_reader_scope_c readers;
    CMemoryFileProvider files;
    std::unique_ptr<scene_c> scene;
    camera_c* camera = nullptr;
};

TEST_F(GridRender, GridStarBallAndPlotter)
{
    const auto halves = ReadWholeFile(FixturePath("engine/raytest/halves.png"));
    ASSERT_TRUE(halves.has_value());
    files.Add("halves.png", *halves);
    // Floor y = -1 and ceiling y = 1; u = 0.5 + x / 4, so x < 0 is red and x > 0 blue near the camera.
    files.Add("room.rto", "RTOBJECT\nDoublePlane A=0 B=1 C=0 D=1\nColorMap halves.png FILT=0 MIP=0\n"
                          "Mapping PLANAR AXIS=Y SIZE={4 4 4}\n");
    files.Add("point.plt", "PLOTTER\nPosition {1.5 0 10}\nColorBase {1 1 0}\n");
    files.Add("room.scene", "SCENE\n"
                            "AddPreProcess room GRID room.rto V=12 H=16\n"
                            "AddPostProcess stars STARBALL STARS=40 RMIN=20 RMAX=20 COL={0 255 0} DOT=0.03\n"
                            "AddPostProcess point PLOTTER point.plt DOTS=8 DOT_SIZE=0.04\n");
    scene.reset(scene_c::load("room", "room.scene", renderer.get()));
    ASSERT_NE(scene, nullptr);
    camera = new camera_c("eye");
    scene->add_camera(camera);

    scene->render(0.0f);
    const std::string picture = program_folder() + "/grid_stars_plotter.png";
    EXPECT_TRUE(write_screen_png(picture, kWidth, kHeight));
    std::printf("picture: %s\n", picture.c_str());

    // The grid: left red, right blue, on the floor and on the ceiling, away from the stars.
    auto* stars = dynamic_cast<star_ball_c*>(scene->find_postprocess("stars"));
    ASSERT_NE(stars, nullptr);
    auto near_a_star = [&](int px, int py) {
        for (uint32_t i = 0; i < stars->get_count(); ++i) {
            int x, y;
            if (project(stars->get_dots()[i].position, x, y) && std::abs(x - px) < 8 && std::abs(y - py) < 8)
                return true;
        }
        return false;
    };
    for (const auto& [x, y, red] :
         {std::tuple{80, 60, true}, std::tuple{80, 180, true}, std::tuple{240, 60, false}, std::tuple{240, 180, false},
          std::tuple{60, 30, true}, std::tuple{270, 210, false}}) {
        if (near_a_star(x, y))
            continue;
        SCOPED_TRACE(testing::Message() << "grid at " << x << ", " << y);
        if (red)
            EXPECT_RGB_NEAR(read_pixel(x, y), 255, 0, 0, 16);
        else
            EXPECT_RGB_NEAR(read_pixel(x, y), 0, 0, 255, 16);
    }

    // The plotter's dots all lie at (1.5, 0, 10).
    const float point[3] = {1.5f, 0.0f, 10.0f};
    int px, py;
    ASSERT_TRUE(project(point, px, py));
    EXPECT_RGB_NEAR(read_pixel(px, py), 255, 255, 0, 40);

    // Stars in view show green (a star behind the plotter's dot is covered by it).
    int seen = 0;
    for (uint32_t i = 0; i < stars->get_count(); ++i) {
        int x, y;
        if (!project(stars->get_dots()[i].position, x, y) || (std::abs(x - px) < 10 && std::abs(y - py) < 10))
            continue;
        SCOPED_TRACE(testing::Message() << "star " << i << " at " << x << ", " << y);
        const rgba_t p = read_pixel(x, y);
        EXPECT_GT(p.g, 150);
        EXPECT_LT(p.r + p.b, 200);
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

} // namespace
} // namespace brktest
