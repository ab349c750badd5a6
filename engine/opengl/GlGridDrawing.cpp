// The OpenGL renderer's screen-effect slots of the ray-traced grid and of dot clouds.

#include <GL/gl.h>
#include <GL/glext.h>

#include "engine/dots/Dots.h"
#include "engine/maps/Map.h"
#include "engine/material/Material.h"
#include "engine/opengl/GlRenderer.h"
#include "engine/raytest/RtGrid.h"

namespace {

// Square dots look larger than round ones of the same side.
constexpr float kSquareDotScale = 0.70710678f;

// Distance attenuation (a, b, c) of the point-parameter extension, whose derived size is
// size / sqrt(a + b·d + c·d²). With (a, b, c) = (α², 2αβ, β²) that is size / (α + β·d): a dot of the
// largest size at the nearest dot depth and of the smallest at the farthest, shrinking with distance
// in between as a perspective would. Where such a curve would turn (α < 0) the size falls as 1 / d
// from the nearest depth instead.
void dot_attenuation(float size_min, float size_max, float depth_min, float depth_max, float* out)
{
    float alpha = 1.0f, beta = 0.0f;
    if (depth_max > depth_min) {
        beta = (size_max / size_min - 1.0f) / (depth_max - depth_min);
        alpha = 1.0f - beta * depth_min;
        if (alpha < 0.0f) {
            alpha = 0.0f;
            beta = 1.0f / depth_min;
        }
    }
    out[0] = alpha * alpha;
    out[1] = 2.0f * alpha * beta;
    out[2] = beta * beta;
}

} // namespace

void gl_renderer_c::draw_grid(rt_grid_c* grid)
{
    if (!begin_drawing())
        return;
    if (grid == nullptr || grid->get_cells() == nullptr)
        return;
    const material_c& material = grid->get_surface().get_material();
    texture_c* texture = material.get_color_map() != nullptr ? material.get_color_map()->get_texture() : nullptr;
    if (texture == nullptr)
        return;

    const float transparency = material.transparency;
    const bool additive = (material.flags & material_c::ADDITIVE) != 0;
    const bool shaded = grid->get_fade_with_distance() != 0.0f;
    const float alpha = 1.0f - transparency;

    state_.set_blending(transparency > 0.0f, additive);
    state_.set_scissor(gl_viewport_, gl_screen_width_, gl_screen_height_);
    state_.set_viewport(gl_viewport_);
    state_.set_projection_normalised();
    state_.set_modelview_identity();
    state_.set_fog(false);
    state_.set_clip_hint(false);
    state_.set_depth_test(false);
    state_.set_depth_write(false);
    state_.set_smooth_shading(shaded);
    state_.set_texture_units(1);
    state_.set_secondary_color(false);
    gl_env_mode_t mode;
    mode.mode = shaded ? gl_env_mode_t::MODULATE : gl_env_mode_t::REPLACE;
    state_.bind_texture(0, texture, mode);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);

    const std::size_t cells = std::size_t(grid->get_columns()) * grid->get_rows();
    const rt_grid_cell_c* cell = grid->get_cells();
    glBegin(GL_QUADS);
    for (std::size_t i = 0; i < cells; ++i, ++cell) {
        for (const rt_grid_corner_c& corner : cell->corners) {
            if (shaded) {
                const float s = corner.vertex->shade;
                glColor4f(s, s, s, alpha);
            }
            glTexCoord2f(corner.u, corner.v);
            glVertex2f(corner.vertex->x, corner.vertex->y);
        }
    }
    glEnd();
}

void gl_renderer_c::draw_dots(dots_c* dots, const CMatrix34& view)
{
    if (!begin_drawing())
        return;
    if (dots == nullptr || dots->get_dots() == nullptr || dots->get_count() == 0)
        return;

    const bool smooth = dots->is_smooth();
    const bool additive = dots->is_additive();
    state_.set_scissor(gl_viewport_, gl_screen_width_, gl_screen_height_);
    state_.set_viewport(gl_viewport_);
    // Slightly wider than the cloud's planes, so dots lying on them are kept.
    state_.set_projection_perspective(dots->get_near() * 0.999f, dots->get_far() * 1.001f);
    state_.set_modelview(view);
    state_.set_fog(false);
    state_.set_point_smooth(smooth);

    const float pixels = static_cast<float>(get_screen_height()) * (smooth ? 1.0f : kSquareDotScale);
    const float size_min = dots->get_size_min() * pixels;
    const float size_max = dots->get_size_max() * pixels;
    float attenuation[3];
    dot_attenuation(size_min, size_max, dots->get_depth_min(), dots->get_depth_max(), attenuation);
    state_.set_point_size(size_max, attenuation);

    state_.set_clip_hint(true);
    state_.set_depth_test(false);
    state_.set_depth_write(false);
    state_.set_blending(smooth, additive);
    state_.set_smooth_shading(false);
    state_.set_texture_units(0);
    state_.set_secondary_color(false);

    const dot_c* dot = dots->get_dots();
    const uint32_t count = dots->get_count();
    glBegin(GL_POINTS);
    for (uint32_t i = 0; i < count; ++i, ++dot) {
        glColor3fv(dot->colour);
        glVertex3fv(dot->position);
    }
    glEnd();

    // Leave no curve of the cloud behind for drawing that sets no curve of its own.
    static const float kNoAttenuation[3] = {1.0f, 0.0f, 0.0f};
    state_.set_point_size(size_max, kNoAttenuation);
}
