// The showcase scene of the fixtures (tests/fixtures/engine/showcase/showcase.scene), rendered through
// the OpenGL renderer as the game would: a smooth reflecting ball with highlights, a flat-shaded gem,
// a textured floor under a height fog, a particle fountain, comets that leave fading trails, an
// animated beacon and a lens flare with rays, ring and streaks. The test checks what each part puts
// on the screen, switches parts off to see them go, and writes the picture beside the test program
// for a person to look at.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/EffectReaders.h"
#include "import/ImportReaders.h"
#include "tests/engine_gl/GlTestSupport.h"
#include "tests/support/TestSupport.h"

namespace brktest {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

class Showcase : public GlRendererTest {
protected:
    void SetUp() override
    {
        open_screen("showcase", kWidth, kHeight);
        import_readers::register_all();
        register_effect_readers();
        // The scene names its files beside itself, as content does: read it from its own folder.
        previous_folder = std::filesystem::current_path();
        std::filesystem::current_path(FixturePath("engine/showcase"));
        scene.reset(scene_c::load("showcase", "showcase.scene", renderer.get()));
        ASSERT_NE(scene, nullptr);
        camera = scene->get_selected_camera() ? scene->get_selected_camera() : scene->cameras().head();
        ASSERT_NE(camera, nullptr);
    }
    void TearDown() override
    {
        scene.reset();
        close();
        if (!previous_folder.empty())
            std::filesystem::current_path(previous_folder);
    }
    // The frames up to `time` at 30 a second, as the preview tool runs them.
    void run_until(float time)
    {
        const int steps = static_cast<int>(std::floor(time * 30.0f));
        for (int i = 0; i < steps; ++i)
            scene->render(static_cast<float>(i) / 30.0f);
        scene->render(time);
        glFinish();
    }
    // The window pixel (x right, y up) of a world point.
    std::pair<int, int> pixel_of(const CVector3& world) const
    {
        const CVector3 p = camera->view_matrix.TransformPoint(world);
        const float x = p.x / (p.z * camera->projection_scale_x);
        const float y = p.y / (p.z * camera->projection_scale_y);
        return {static_cast<int>(kWidth * 0.5f * (1.0f + x)), static_cast<int>(kHeight * 0.5f * (1.0f + y))};
    }
    rgba_t at(const CVector3& world) const
    {
        const auto [x, y] = pixel_of(world);
        return read_pixel(x, y);
    }
    // Pixels of the whole picture that pass the test.
    int count(const std::function<bool(const uint8_t*)>& test) const
    {
        const image_c picture = read_screen(kWidth, kHeight);
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += test(picture.row(y) + x * 3) ? 1 : 0;
        return n;
    }
    void show(const char* name, bool shown)
    {
        geom_object_c* object = scene->find_object(name);
        ASSERT_NE(object, nullptr) << name;
        if (shown)
            object->flags |= OBJECT_SHOWN;
        else
            object->flags &= ~static_cast<uint32_t>(OBJECT_SHOWN);
    }

    std::filesystem::path previous_folder;
    std::unique_ptr<scene_c> scene;
    camera_c* camera = nullptr;
};

int brightness(const rgba_t& p) { return p.r + p.g + p.b; }

TEST_F(Showcase, EveryPartShowsOnTheScreen)
{
    run_until(2.0f);
    const std::string picture = program_folder() + "/showcase.png";
    EXPECT_TRUE(write_screen_png(picture, kWidth, kHeight));
    std::printf("picture: %s\n", picture.c_str());

    // Background, and the flare's white centre far away.
    EXPECT_RGB_NEAR(read_pixel(kWidth - 4, kHeight - 4), 8, 13, 28, 4);
    EXPECT_GT(brightness(at(CVector3(-70, 6, 220))), 700);

    // The ball reflects the sky over its upper half and the dark ground under it, both tinted by
    // its red, with a highlight towards the key light.
    // Samples right of the middle, clear of the comet trails that pass on the left.
    const auto [cx, cy] = pixel_of(CVector3(-9, 0, 3));
    const int radius = pixel_of(CVector3(-9, 5, 3)).second - cy;
    ASSERT_GT(radius, 20);
    const rgba_t upper = read_pixel(cx + radius * 35 / 100, cy + radius * 45 / 100);
    const rgba_t lower = read_pixel(cx + radius * 35 / 100, cy - radius * 50 / 100);
    EXPECT_GT(upper.r, upper.g + 30);
    EXPECT_GT(lower.r, lower.g + 30);
    EXPECT_GT(brightness(upper), brightness(lower) + 80);
    int highlight = 0;
    for (int dy = -10; dy <= 10; ++dy)
        for (int dx = -10; dx <= 10; ++dx) {
            const auto [x, y] = pixel_of(CVector3(-9, 1.5f, -1));
            highlight = std::max(highlight, brightness(read_pixel(x + dx * 3, y + dy * 3)));
        }
    EXPECT_GT(highlight, 660);

    // The gem's facets are flat: neighbouring faces differ, each face green.
    const rgba_t facet_a = at(CVector3(8.0f, 1.5f, -2)), facet_b = at(CVector3(11.0f, -1.5f, -2));
    EXPECT_GT(facet_a.g, facet_a.r + 40);
    EXPECT_GT(facet_b.g, facet_b.r + 40);
    EXPECT_GT(std::abs(facet_a.g - facet_b.g) + std::abs(facet_a.b - facet_b.b), 15);
}

// Each effect is seen by what goes when it is switched off: the fountain's warm sparks, the comets'
// blue trails, the beacon's ring, the flare (by the scene's switch) and the fog over the floor.
TEST_F(Showcase, PartsGoWhenSwitchedOff)
{
    run_until(2.0f);
    auto warm = [](const uint8_t* p) { return p[0] > 200 && p[1] > 140 && p[2] < 200; };
    auto blue = [](const uint8_t* p) { return p[2] > 150 && p[2] > p[0] + 60; };
    auto red = [](const uint8_t* p) { return p[0] > 140 && p[1] < 110 && p[2] < 110; };
    const int warm_all = count(warm), blue_all = count(blue), red_all = count(red);

    show("Fountain", false);
    scene->render(2.0f);
    EXPECT_LT(count(warm), warm_all - 200) << warm_all;
    show("Fountain", true);

    show("Comets", false);
    scene->render(2.0f);
    EXPECT_LT(count(blue), blue_all - 30) << blue_all;
    show("Comets", true);

    show("Beacon", false);
    scene->render(2.0f);
    EXPECT_LT(count(red), red_all - 30) << red_all;
    show("Beacon", true);

    const CVector3 sun(-70, 6, 220);
    scene->render(2.0f);
    const int with_flare = brightness(at(sun));
    scene->flags &= ~static_cast<uint32_t>(SCENE_LENS_FLARES);
    scene->render(2.0f);
    EXPECT_LT(brightness(at(sun)), with_flare - 400);
    scene->flags |= SCENE_LENS_FLARES;

    // The floor takes the bluish fog colour; without fog it is its own warm grey.
    const CVector3 floor(-20, -5.5f, 5);
    const rgba_t fogged = at(floor);
    scene->flags &= ~static_cast<uint32_t>(SCENE_FOG);
    scene->render(2.0f);
    const rgba_t clear = at(floor);
    EXPECT_GT(fogged.b - fogged.r, 8);
    EXPECT_LE(clear.b - clear.r, 0);
}

} // namespace
} // namespace brktest
