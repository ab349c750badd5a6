#pragma once
// A headless window with the OpenGL renderer on it, a drawable object for the primitives, and pixel
// reads for the renderer tests.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>

#include "engine/mesh/vertex_types.h"
#include "engine/objects/GeomObject.h"
#include "engine/opengl/GlRenderer.h"

namespace brktest {

// An object of the primitives: placed by its own model-view matrix, drawn by the test.
class gl_test_object_c : public geom_object_c, public view_transform_source_c {
public:
    gl_test_object_c() : geom_object_c("test") { flags = 0x1F; }
    bool is_opaque() const override { return true; }
    bool is_transparent() const override { return false; }
    bool add_world_bounds(bounds_c*, const CMatrix34&, bool) override { return false; }
    bool add_bounds(bounds_c*, bool) override { return false; }
    bool prepare_frame(object_table_c&, scene_c*, camera_c*, float, uint32_t) override { return false; }
    float intersect_ray(const float*, bool) override { return 3.4028235e38f; }
    void get_depth_range(float& n, float& f) override { n = f = 10.0f; }
    bool needs_clipping() override { return true; }
    void draw_opaque() override {}
    void draw_transparent() override {}
    void draw_bounds(const float*) override {}
    const CMatrix34& get_model_view_matrix() const override { return model_view; }
    const CMatrix3& get_normal_matrix() const override { return normal; }

    CMatrix34 model_view;
    CMatrix3 normal = CMatrix3::Identity();
};

struct rgba_t {
    int r, g, b, a;
};

inline rgba_t read_pixel(int x, int y) {
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

#define EXPECT_RGB_NEAR(pixel, R, G, B, tolerance) \
    do {                                           \
        const auto px_ = (pixel);                  \
        EXPECT_NEAR(px_.r, R, tolerance);          \
        EXPECT_NEAR(px_.g, G, tolerance);          \
        EXPECT_NEAR(px_.b, B, tolerance);          \
    } while (0)

// A 64 x 64 window and a windowed renderer with the default settings (or given ones).
class GlRendererTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;
    void SetUp() override { open(gl_renderer_settings_c()); }
    void TearDown() override { close(); }
    void open(const gl_renderer_settings_c& settings) {
        window = plat::CreateGameWindow("gl test", kSize, kSize, false);
        ASSERT_NE(window, nullptr) << plat::LastVideoError();
        renderer = std::make_unique<gl_window_renderer_c>(window, settings, 24, 8);
        const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        renderer->set_background_rect_normalised(whole);
        renderer->set_viewport_normalised(whole);
    }
    void close() {
        renderer.reset();
        if (window != nullptr)
            plat::DestroyGameWindow(window);
        window = nullptr;
    }
    void clear_to(float r, float g, float b) {
        const float c[3] = {r, g, b};
        renderer->clear(c, true, true, true);
    }
    // begin_scene with near 1, far 100, depth test and shading as asked, no lights or fog.
    void begin(bool shading = false, fog_c* fog = nullptr) {
        renderer->begin_scene(nullptr, 0, 1.0f, 100.0f, true, shading, false, false, fog, nullptr, 0.0f, false);
    }

    plat::WindowHandle window = nullptr;
    std::unique_ptr<gl_window_renderer_c> renderer;
};

// A screen-filling triangle at view depth `z` (the view spans -z..z at that depth).
struct big_triangle_t {
    explicit big_triangle_t(float z) {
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
    void set_lit_colour(float r, float g, float b) {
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
