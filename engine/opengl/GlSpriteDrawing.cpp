// The sprite drawing of the OpenGL renderer: one camera-facing quad with the sprite's own view matrix,
// drawn between objects (never inside an object bracket).
#include <GL/gl.h>

#include "engine/maps/Map.h"
#include "engine/opengl/GlRenderer.h"
#include "engine/sprite/Sprite.h"
#include "engine/texture/Texture.h"

void gl_renderer_c::draw_sprite(sprite_c* sprite, float dissolve, bool additive)
{
    if (sprite == nullptr || current_object_ != nullptr || sprite->get_map() == nullptr)
        return;
    texture_c* texture = sprite->get_map()->get_texture();
    if (texture == nullptr)
        return;

    const float alpha = (1.0f - dissolve) * (1.0f - sprite->transparency) * (1.0f - sprite->effective_dissolve);
    const bool translucent = alpha < 1.0f || texture->has_alpha();
    const bool add = additive || (sprite->flags & sprite_c::kAdditive) != 0;

    state_.set_modelview(sprite->view_matrix);
    const bool fogged = fog_ != nullptr && (sprite->flags & OBJECT_FOGGED) != 0;
    if (fogged)
        state_.set_fog_params(*fog_, false);
    state_.set_fog(fogged);
    state_.set_clip_hint(sprite->needs_clipping()); // cut by a plane: GL_DONT_CARE, else GL_FASTEST
    state_.set_depth_test(depth_test_ && (sprite->flags & OBJECT_DEPTH_TEST) != 0);
    state_.set_depth_write(!translucent && !add);
    state_.set_blending(translucent, add);
    state_.set_smooth_shading(false);
    state_.set_secondary_color(false);
    state_.set_texture_units(1);
    gl_env_mode_t mode;
    mode.mode = translucent ? gl_env_mode_t::MODULATE : gl_env_mode_t::REPLACE;
    state_.bind_texture(0, texture, mode);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    // Under a height fog the whole sprite takes the fog of its centre.
    float axis[3], offset = 0.0f;
    if (height_fog_coordinates(fogged, sprite->world_matrix, axis, offset))
        state_.procs().fog_coordf(offset);

    static const float kCorners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    static const float kTex[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        glTexCoord2fv(kTex[k]);
        glVertex2fv(kCorners[k]);
    }
    glEnd();
}
