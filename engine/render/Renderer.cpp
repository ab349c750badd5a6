#include "engine/render/Renderer.h"

#include <cstdint>

#include "base/math/Random.h"

// A new screen's effects start from the effects' stream's first word, whatever an earlier screen drew.
renderer_c::renderer_c() { EffectsRandom().SetWord(kRandomInitialWord); }

void renderer_c::begin_object(geom_object_c*) {}
void renderer_c::end_object() {}
void renderer_c::draw_text_mb(texture_font_c*, float, float, const char*, const float*, const float*, bool) {}
void renderer_c::draw_text(texture_font_c*, float, float, const char*, const float*, const float*, bool) {}
void renderer_c::draw_text_mb_f(texture_font_c*, float, float, const char*, const float*, float, bool) {}
void renderer_c::draw_text_f(texture_font_c*, float, float, const char*, const float*, float, bool) {}
void renderer_c::draw_grid(rt_grid_c*) {}
void renderer_c::draw_pixel_map(pixel_map_c*) {}
void renderer_c::draw_dots(dots_c*, const CMatrix34&) {}
void renderer_c::draw_box(const box_c&, const float*, const CMatrix34&) {}
void renderer_c::draw_rectangle(const rectangle_c&, const float*, const CMatrix34&) {}
void renderer_c::draw_sprite(sprite_c*, float, bool) {}
void renderer_c::draw_triangles(mesh_triangle_c* const*, int32_t, material_c*) {}
void renderer_c::draw_lines(mesh_line_c*, int32_t, material_c*) {}
void renderer_c::draw_points(mesh_vertex_c* const*, int32_t, material_c*) {}
void renderer_c::multiply_screen(const float*) {}
void renderer_c::blend_screen(const float*, float) {}

void renderer_c::describe(std::ostream& out) { texture_cache_c::describe(out); }

void renderer_c::set_screen_size(int32_t width, int32_t height) { set_screen_size(width, height, width, height); }

void renderer_c::set_screen_size(int32_t width, int32_t height, int32_t, int32_t)
{
    screen_width_ = width;
    screen_height_ = height;
    // Windows and the full-screen modes of today's displays keep square pixels whatever the shape of
    // the screen: a picture is never stretched to make up for it.
    pixel_aspect_ = 1.0f;
    screen_size_changed(width, height);
}

namespace {
// A fraction of a screen side in pixels, truncated toward zero. Values that no pixel count can hold
// (from damaged files) are limited to the integer range, and NaN counts as 0, rather than reach a
// conversion that has no defined result.
int32_t pixels_of(float fraction, int32_t side)
{
    const float v = fraction * static_cast<float>(side);
    if (!(v > -2147483648.0f))
        return v != v ? 0 : INT32_MIN;
    if (!(v < 2147483648.0f))
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

// Normalised x, y, width, height to pixels.
void to_pixels(const float* r, int32_t screen_width, int32_t screen_height, int32_t* out)
{
    out[0] = pixels_of(r[0], screen_width);
    out[1] = pixels_of(r[1], screen_height);
    out[2] = pixels_of(r[2], screen_width);
    out[3] = pixels_of(r[3], screen_height);
}
} // namespace

void renderer_c::set_background_rect_normalised(const float* r)
{
    to_pixels(r, screen_width_, screen_height_, background_rect_);
    set_background_rect(background_rect_[0], background_rect_[1], background_rect_[2], background_rect_[3]);
}

void renderer_c::set_viewport_normalised(const float* r)
{
    to_pixels(r, screen_width_, screen_height_, viewport_);
    half_viewport_width_ = static_cast<float>(viewport_[2]) * 0.5f;
    half_viewport_height_ = static_cast<float>(viewport_[3]) * 0.5f;
    set_viewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
}
