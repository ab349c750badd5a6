// Frames per second of a generated scene of 50,000 textured triangles with precomputed vertex colours,
// drawn through the OpenGL renderer's triangle primitive, beside plain immediate-mode drawing of the
// same triangles in the same run: the ratio is the renderer's overhead; and a frame of 600 sprites.
// Headless (offscreen driver).

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "engine/maps/Map.h"
#include "engine/material/Material.h"
#include "engine/mesh/vertex_types.h"
#include "engine/objects/GeomObject.h"
#include "engine/opengl/GlRenderer.h"
#include "engine/scene/Light.h"
#include "engine/sprite/Sprite.h"
#include "engine/texture/Texture.h"
#include "engine/texture/TextureDesc.h"
#include "image/Image.h"
#include "tests/engine_gl/GlTestObject.h"

namespace {

// Each triangle has three corners and nine floats; the window is kSize x kSize pixels, and the
// same size is used for the read-back in ink_share.
constexpr int kTriangles = 50000;
constexpr int kSize = 256;

// The scene: a window, the renderer, a checker texture and a grid of small triangles at depth 10..20.
struct scene_t {
    scene_t()
    {
        // The last argument 0 means an SDL_VIDEODRIVER already set in the environment is kept.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        window = plat::CreateGameWindow("bench", kSize, kSize, false);
        renderer = std::make_unique<gl_window_renderer_c>(window, gl_renderer_settings_c(), 24, 0);
        // The normalised rectangle 0,0 to 1,1 makes the background and the viewport cover the
        // whole window.
        const float whole[4] = {0, 0, 1, 1};
        renderer->set_background_rect_normalised(whole);
        renderer->set_viewport_normalised(whole);
        image_c image(64, 64, IMAGE_FORMAT_RGB);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                uint8_t* p = image.row(y) + x * 3;
                // Cells of 8 x 8 pixels alternate between grey 64 and white 255; for example,
                // x=0,y=0 gives 64 and x=8,y=0 gives 255.
                p[0] = p[1] = p[2] = ((x / 8 + y / 8) & 1) ? 255 : 64;
            }
        material.set_color_map(
            new still_map_c(renderer.get(), texture_desc_c("checker", &image, true, true, true, false)));
        material.diffusion = 1.0f;
        material.flags = material_c::VERTEX_COLOR | material_c::SMOOTHING;
        // The vectors are sized once and never resized: each vertex points into points, each
        // triangle into vertices and each list entry into triangles, so a reallocation would leave
        // those pointers dangling.
        points.resize(static_cast<std::size_t>(kTriangles) * 9);
        vertices.resize(static_cast<std::size_t>(kTriangles) * 3);
        triangles.resize(kTriangles);
        list.resize(kTriangles);
        // A fixed seed gives every run the same layout of triangles.
        srand(7);
        for (int t = 0; t < kTriangles; ++t) {
            // z cycles over 97 steps from 10.0 to 19.6. cx/z and cy/z fall in [-1, 0.999], which
            // keeps the centres near the frustum the plain path sets up.
            const float z = 10.0f + static_cast<float>(t % 97) * 0.1f;
            const float cx = (static_cast<float>(rand() % 2000) / 1000.0f - 1.0f) * z;
            const float cy = (static_cast<float>(rand() % 2000) / 1000.0f - 1.0f) * z;
            // Triangles grow with depth: at z=10, s=0.5.
            const float s = 0.05f * z;
            const float corner[3][2] = {{-s, -s}, {s, -s}, {0, s}};
            triangles[t] = {};
            for (int k = 0; k < 3; ++k) {
                float* p = &points[(static_cast<std::size_t>(t) * 3 + k) * 3];
                p[0] = cx + corner[k][0];
                p[1] = cy + corner[k][1];
                p[2] = z;
                mesh_vertex_c& v = vertices[static_cast<std::size_t>(t) * 3 + k];
                v = {};
                v.point = p;
                v.u = static_cast<float>(k) * 0.5f;
                // The corners get the texture coordinates (0,0), (0.5,1) and (1,0), and the
                // colours run from green toward red.
                v.v = static_cast<float>(k & 1);
                v.lit_colour[0] = static_cast<float>(k) / 2.0f;
                v.lit_colour[1] = 1.0f - static_cast<float>(k) / 2.0f;
                v.lit_colour[2] = 0.5f;
                triangles[t].corners[k] = &v;
            }
            list[t] = &triangles[t];
        }
    }
    // Teardown reverses construction: the map made with the renderer goes first, then the
    // renderer, then the window it was created on.
    ~scene_t()
    {
        material.set_color_map(nullptr);
        renderer.reset();
        plat::DestroyGameWindow(window);
    }
    void clear()
    {
        const float black[3] = {0, 0, 0};
        renderer->clear(black, true, true, false);
    }

    plat::WindowHandle window = nullptr;
    std::unique_ptr<gl_window_renderer_c> renderer;
    material_c material;
    brktest::gl_test_object_c object{"bench", false};
    std::vector<float> points;
    std::vector<mesh_vertex_c> vertices;
    std::vector<mesh_triangle_c> triangles;
    std::vector<mesh_triangle_c*> list;
};

scene_t& scene()
{
    // A function-local static builds one window and scene on the first call; every benchmark
    // shares it, and it is destroyed at exit.
    static scene_t s;
    return s;
}

// The share of pixels the last frame drew on (both ways must draw the same picture).
double ink_share()
{
    std::vector<unsigned char> p(kSize * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    int ink = 0;
    // The clear colour is black, so a pixel counts as ink when any of its colour channels is
    // non-zero; the alpha channel is ignored.
    for (int i = 0; i < kSize * kSize; ++i)
        ink += (p[i * 4] | p[i * 4 + 1] | p[i * 4 + 2]) != 0 ? 1 : 0;
    return static_cast<double>(ink) / (kSize * kSize);
}

void BM_RendererTriangles(benchmark::State& state)
{
    scene_t& s = scene();
    for (auto _ : state) {
        s.clear();
        s.renderer->begin_scene(nullptr, 0, 1.0f, 100.0f, true, true, false, false, nullptr, nullptr, 0.0f, false);
        s.renderer->begin_object(&s.object);
        s.renderer->draw_triangles(s.list.data(), kTriangles, &s.material);
        s.renderer->end_object();
        s.renderer->end_scene();
        // glFinish waits for the drawing to complete inside the timed loop; with UseRealTime the
        // GPU's work is therefore part of each frame's time.
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ink"] = ink_share();
    state.SetItemsProcessed(state.iterations() * kTriangles);
}

// The same triangles under a height fog: every vertex also sends its fog coordinate.
void BM_RendererTrianglesHeightFog(benchmark::State& state)
{
    scene_t& s = scene();
    fog_c fog;
    fog.color[0] = fog.color[1] = fog.color[2] = 0.5f;
    // The fog band spans heights from -1 to 1.
    fog.min_height = -1.0f;
    fog.max_height = 1.0f;
    for (auto _ : state) {
        s.clear();
        s.renderer->begin_scene(nullptr, 0, 1.0f, 100.0f, true, true, false, false, &fog, nullptr, 0.0f, false);
        s.renderer->begin_object(&s.object);
        s.renderer->draw_triangles(s.list.data(), kTriangles, &s.material);
        s.renderer->end_object();
        s.renderer->end_scene();
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ink"] = ink_share();
    state.SetItemsProcessed(state.iterations() * kTriangles);
}

// The same triangles, texture and colours with hand-written immediate-mode calls.
void BM_PlainImmediateMode(benchmark::State& state)
{
    scene_t& s = scene();
    texture_c* texture = s.material.get_color_map()->get_texture();
    for (auto _ : state) {
        // The renderer's state record does not see these calls, so they restore what they change.
        glClearColor(0, 0, 0, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The near and far planes bracket the renderer's 1.0 to 100.0. The z flip puts the
        // triangles, at positive z from 10 to 20, in front of a camera that looks down -z.
        glFrustum(-0.999, 0.999, -0.999, 0.999, 0.999, 100.1);
        glScalef(1, 1, -1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        texture->bind();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glShadeModel(GL_SMOOTH);
        glBegin(GL_TRIANGLES);
        for (const mesh_triangle_c* t : s.list)
            for (const mesh_vertex_c* v : t->corners) {
                glColor3fv(v->lit_colour);
                glTexCoord2f(v->u, v->v);
                glVertex3fv(v->point);
            }
        glEnd();
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ink"] = ink_share();
    state.SetItemsProcessed(state.iterations() * kTriangles);
}

// A frame of effects: 600 camera-facing sprites (smoke, sparks and glows of a battle) of four textures
// and transparencies, in runs of one, 20 or all 600 of one kind, drawn back to front as the scene
// draws them.
void BM_RendererSprites(benchmark::State& state)
{
    constexpr int kSprites = 600;
    scene_t& s = scene();
    std::vector<image_c> images;
    images.reserve(4);
    for (int kind = 0; kind < 4; ++kind) {
        image_c& image = images.emplace_back(8, 8, IMAGE_FORMAT_RGB);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint8_t* p = image.row(y) + x * 3;
                p[0] = static_cast<uint8_t>(64 * kind + 60);
                p[1] = static_cast<uint8_t>(255 - 60 * kind);
                p[2] = static_cast<uint8_t>(x * 30);
            }
    }
    std::vector<std::unique_ptr<sprite_c>> sprites;
    for (int i = 0; i < kSprites; ++i) {
        auto sprite = std::make_unique<sprite_c>("spark", s.renderer.get());
        // The argument sets the run length: with 600 all sprites are kind 0; with 20, i=45 gives
        // kind 2; with 1, the kind changes on every sprite.
        const int kind = (i / static_cast<int>(state.range(0))) % 4;
        const std::string key = "spark" + std::to_string(kind);
        // Every sprite gets its own map, but the four texture keys name one texture per kind.
        sprite->set_map(
            new still_map_c(s.renderer.get(), texture_desc_c(key.c_str(), &images[kind], true, true, true, false)));
        // Kinds 0, 1 and 2 get transparencies 0, 0.25 and 0.5, and kind 3 gets 0.
        sprite->transparency = kind == 3 ? 0.0f : 0.25f * static_cast<float>(kind);
        // Depth falls from 60 at i=0 to about 10.08 at i=599, so the loop draws the sprites back
        // to front.
        const float z = 60.0f - 50.0f * static_cast<float>(i) / kSprites;
        const float size = 0.02f * z;
        sprite->view_matrix = CMatrix34::Scaling(CVector3(size, size, 1.0f));
        sprite->view_matrix.SetTranslation(CVector3((static_cast<float>(i % 37) / 18.0f - 1.0f) * z * 0.8f,
                                                    (static_cast<float>(i % 23) / 11.0f - 1.0f) * z * 0.8f, z));
        sprites.push_back(std::move(sprite));
    }
    const auto frame = [&] {
        s.clear();
        s.renderer->begin_scene(nullptr, 0, 1.0f, 100.0f, true, true, false, false, nullptr, nullptr, 0.0f, false);
        for (const auto& sprite : sprites)
            s.renderer->draw_sprite(sprite.get(), 0.0f, false);
        s.renderer->end_scene();
        glFinish();
    };
    // The driver compiles its code for each new state on first use: not part of a frame's cost.
    for (int i = 0; i < 5; ++i)
        frame();
    for (auto _ : state)
        frame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ink"] = ink_share();
    state.SetItemsProcessed(state.iterations() * kSprites);
}

// Real time is the measure because most of the cost is the driver's work, which glFinish waits for
// outside this thread's processor time.
BENCHMARK(BM_RendererTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RendererTrianglesHeightFog)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainImmediateMode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RendererSprites)->Arg(600)->Arg(20)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
