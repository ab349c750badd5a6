// The sprite drawing of the OpenGL renderer: camera-facing quads, their corners put in view space here
// through each sprite's view matrix, drawn between objects (never inside an object bracket). Sprites
// that follow one another with one state are drawn together, as one array of quads; so are additive ones
// of one state within a run of additive sprites (GlRenderer.h).
#include <GL/gl.h>

#include "engine/maps/Map.h"
#include "engine/opengl/GlRenderer.h"
#include "engine/scene/SceneDrawing.h"
#include "engine/sprite/Sprite.h"
#include "engine/texture/Texture.h"

void gl_renderer_c::draw_sprite_batch(const open_sprite_batch_t& open)
{
    const sprite_batch_t& batch = open.state;
    // The corners are given in view space, so the batch draws under the identity.
    state_.set_modelview_identity();
    if (batch.fogged && fog_ != nullptr)
        state_.set_fog_params(*fog_, false);
    state_.set_fog(batch.fogged);
    state_.set_clip_hint(batch.clipped);
    state_.set_depth_test(batch.depth_test);
    state_.set_depth_write(!batch.translucent && !batch.additive);
    state_.set_blending(batch.translucent, batch.additive);
    state_.set_smooth_shading(false);
    state_.set_secondary_color(false);
    state_.set_texture_units(1);
    gl_env_mode_t mode;
    mode.mode = batch.translucent ? gl_env_mode_t::MODULATE : gl_env_mode_t::REPLACE;
    state_.bind_texture(0, batch.texture, mode);
    if (batch.height_fog)
        state_.procs().fog_coordf(batch.fog_coordinate);

    const GLsizei count = static_cast<GLsizei>(open.vertices.size() / kSpriteVertexFloats);
    const float* v = open.vertices.data();
    constexpr GLsizei stride = kSpriteVertexFloats * sizeof(float);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, v);
    glColorPointer(4, GL_FLOAT, stride, v + 2);
    glVertexPointer(3, GL_FLOAT, stride, v + 6);
    glDrawArrays(GL_QUADS, 0, count);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void gl_renderer_c::end_sprite_batch()
{
    if (open_sprite_batches_ == 0)
        return;
    // Reset first: a state change inside may not find the batches still open.
    const std::size_t open = open_sprite_batches_;
    open_sprite_batches_ = 0;
    for (std::size_t i = 0; i < open; ++i) {
        draw_sprite_batch(sprite_batches_[i]);
        sprite_batches_[i].vertices.clear();
    }
}

gl_renderer_c::open_sprite_batch_t& gl_renderer_c::sprite_batch_for(const sprite_batch_t& batch)
{
    // Only additive batches stay open beside others: each of them adds to the pixels whatever lies
    // below, so the order between them does not show.
    if (open_sprite_batches_ > 0) {
        const bool additive_run = batch.additive && sprite_batches_[0].state.additive;
        const std::size_t search = additive_run ? open_sprite_batches_ : 1;
        for (std::size_t i = open_sprite_batches_ - search; i < open_sprite_batches_; ++i)
            if (sprite_batches_[i].state == batch)
                return sprite_batches_[i];
        if (!additive_run || open_sprite_batches_ == kMaxOpenSpriteBatches)
            end_sprite_batch();
    }
    if (sprite_batches_.size() == open_sprite_batches_)
        sprite_batches_.emplace_back();
    open_sprite_batch_t& open = sprite_batches_[open_sprite_batches_++];
    open.state = batch;
    return open;
}

void gl_renderer_c::draw_sprite(sprite_c* sprite, float dissolve, bool additive)
{
    if (!scenes_drawing())
        return;
    if (sprite == nullptr || current_object_ != nullptr || sprite->get_map() == nullptr)
        return;
    texture_c* texture = sprite->get_map()->get_texture();
    if (texture == nullptr)
        return;

    const float alpha = (1.0f - dissolve) * (1.0f - sprite->transparency) * (1.0f - sprite->effective_dissolve);
    sprite_batch_t batch;
    batch.texture = texture;
    batch.translucent = alpha < 1.0f || texture->has_alpha();
    batch.additive = additive || (sprite->flags & sprite_c::kAdditive) != 0;
    batch.fogged = fog_ != nullptr && (sprite->flags & OBJECT_FOGGED) != 0;
    batch.depth_test = depth_test_ && (sprite->flags & OBJECT_DEPTH_TEST) != 0;
    batch.clipped = sprite->needs_clipping(); // cut by a plane: GL_DONT_CARE, else GL_FASTEST
    // Under a height fog the whole sprite takes the fog of its centre: one batch per fog coordinate.
    float axis[3];
    batch.height_fog = height_fog_coordinates(batch.fogged, sprite->world_matrix, axis, batch.fog_coordinate);
    if (!batch.height_fog)
        batch.fog_coordinate = 0.0f;

    std::vector<float>& vertices = sprite_batch_for(batch).vertices;

    // The unit square's corners through the sprite's view matrix (its rows of axes, then its place).
    const float* m = sprite->view_matrix.e;
    static const float kCorners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    static const float kTex[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (int k = 0; k < 4; ++k) {
        const float x = kCorners[k][0], y = kCorners[k][1];
        const float vertex[kSpriteVertexFloats] = {kTex[k][0],
                                                   kTex[k][1],
                                                   1.0f,
                                                   1.0f,
                                                   1.0f,
                                                   alpha,
                                                   x * m[0] + y * m[3] + m[9],
                                                   x * m[1] + y * m[4] + m[10],
                                                   x * m[2] + y * m[5] + m[11]};
        vertices.insert(vertices.end(), vertex, vertex + kSpriteVertexFloats);
    }
}
