#pragma once
// A headless window with the OpenGL renderer on it, a drawable object for the primitives, pixel reads
// and whole-window pictures for the renderer tests.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/mesh/vertex_types.h"
#include "engine/objects/GeomObject.h"
#include "engine/opengl/GlRenderer.h"
#include "image/Image.h"
#include "image/ImageWriter.h"
#include "tests/engine_gl/GlTestObject.h"

namespace brktest {

struct rgba_t {
    int r, g, b, a;
};

inline rgba_t read_pixel(int x, int y)
{
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

#define EXPECT_RGB_NEAR(pixel, R, G, B, tolerance)                                                                     \
    do {                                                                                                               \
        const auto px_ = (pixel);                                                                                      \
        EXPECT_NEAR(px_.r, R, tolerance);                                                                              \
        EXPECT_NEAR(px_.g, G, tolerance);                                                                              \
        EXPECT_NEAR(px_.b, B, tolerance);                                                                              \
    } while (0)

// The folder of the test program (under the build folder).
inline std::string program_folder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    const std::string s(path, static_cast<size_t>(n));
    return s.substr(0, s.find_last_of('/'));
}

// The whole `width` x `height` window as a picture, top row first.
inline image_c read_screen(int width, int height)
{
    image_c picture(width, height, IMAGE_FORMAT_RGB);
    std::vector<unsigned char> bottom_up(static_cast<size_t>(width * height * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.row(y), bottom_up.data() + static_cast<size_t>((height - 1 - y) * width * 3),
                    static_cast<size_t>(width * 3));
    return picture;
}

// The whole `width` x `height` window as a PNG file (through the program's PNG writer).
inline bool write_screen_png(const std::string& file, int width, int height)
{
    return image_save_png(read_screen(width, height), file.c_str());
}

// A 64 x 64 window and a windowed renderer with the default settings (or given ones).
class GlRendererTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;
    void SetUp() override { open(gl_renderer_settings_c()); }
    void TearDown() override { close(); }
    void open(const gl_renderer_settings_c& settings)
    {
        window = plat::CreateGameWindow("gl test", kSize, kSize, false);
        ASSERT_NE(window, nullptr) << plat::LastVideoError();
        renderer = std::make_unique<gl_window_renderer_c>(window, settings, 24, 8);
        const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        renderer->set_background_rect_normalised(whole);
        renderer->set_viewport_normalised(whole);
    }
    // A `width` x `height` window titled `title` and a windowed renderer with the default settings,
    // its screen size set to the window's.
    void open_screen(const char* title, int width, int height)
    {
        window = plat::CreateGameWindow(title, width, height, false);
        ASSERT_NE(window, nullptr) << plat::LastVideoError();
        renderer = std::make_unique<gl_window_renderer_c>(window, gl_renderer_settings_c(), 24, 8);
        renderer->set_screen_size(width, height);
    }
    void close()
    {
        renderer.reset();
        if (window != nullptr)
            plat::DestroyGameWindow(window);
        window = nullptr;
    }
    void clear_to(float r, float g, float b)
    {
        const float c[3] = {r, g, b};
        renderer->clear(c, true, true, true);
    }
    // begin_scene with near 1, far 100, depth test and shading as asked, no lights or fog.
    void begin(bool shading = false, fog_c* fog = nullptr)
    {
        renderer->begin_scene(nullptr, 0, 1.0f, 100.0f, true, shading, false, false, fog, nullptr, 0.0f, false);
    }

    plat::WindowHandle window = nullptr;
    std::unique_ptr<gl_window_renderer_c> renderer;
};

// A screen-filling triangle at view depth `z` (the view spans -z..z at that depth).
struct big_triangle_t {
    explicit big_triangle_t(float z)
    {
        const float p[3][3] = {{-3 * z, -3 * z, z}, {3 * z, -3 * z, z}, {0, 3 * z, z}};
        const float uv[3][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.0f}};
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 3; ++k)
                points[i][k] = p[i][k];
            vertices[i] = {};
            vertices[i].point = points[i];
            vertices[i].u = uv[i][0];
            vertices[i].v = uv[i][1];
            vertices[i].normal[2] = -1.0f;
            triangle.corners[i] = &vertices[i];
        }
        list[0] = &triangle;
    }
    void set_lit_colour(float r, float g, float b)
    {
        for (auto& v : vertices) {
            v.lit_colour[0] = r;
            v.lit_colour[1] = g;
            v.lit_colour[2] = b;
        }
        triangle.lit_colour[0] = r;
        triangle.lit_colour[1] = g;
        triangle.lit_colour[2] = b;
    }
    float points[3][3];
    mesh_vertex_c vertices[3];
    mesh_triangle_c triangle{};
    mesh_triangle_c* list[1];
};

} // namespace brktest
