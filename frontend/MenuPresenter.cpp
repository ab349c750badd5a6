/*
 * Shows a pixel surface on screen through OpenGL. Present grows a power-of-two texture when needed
 * and uploads only the changed rectangle, or the whole surface into a newly made texture. It then
 * draws one textured quad stretched over the whole viewport and swaps buffers if asked to. Every
 * direct glBindTexture is followed by forget_bindings, so the renderer's state record never relies
 * on a binding it did not make itself.
 */
#include "frontend/MenuPresenter.h"

#include <vector>

#include "engine/opengl/GlRenderer.h"
#include "engine/opengl/GlState.h"

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

using namespace plat::ui;

namespace {

// Returns the smallest power of two not below n: 640 gives 1024, 480 gives 512, and 1 or less
// gives 1.
int PowerOfTwoAtLeast(int n)
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

} // namespace

CMenuPresenter::CMenuPresenter(gl_renderer_c& renderer, bool swap) : renderer_(renderer), swap_(swap) {}

CMenuPresenter::~CMenuPresenter()
{
    if (texture_ != 0) {
        glDeleteTextures(1, &texture_);
        renderer_.get_state().forget_bindings();
    }
}

bool CMenuPresenter::EnsureTexture(int width, int height)
{
    // The texture only grows: a surface no larger than the texture reuses it and returns false, so
    // only the changed part is uploaded.
    if (texture_ != 0 && width <= textureWidth_ && height <= textureHeight_)
        return false;
    if (texture_ == 0)
        glGenTextures(1, &texture_);
    textureWidth_ = PowerOfTwoAtLeast(width);
    textureHeight_ = PowerOfTwoAtLeast(height);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // Allocates storage without pixel data, which is why the caller must upload the whole surface
    // when this returns true.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, textureWidth_, textureHeight_, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    return true;
}

void CMenuPresenter::Upload(const Surface& screen, const Rect& rect)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Setting the row length to the surface width lets a sub-rectangle be read straight out of the
    // full surface, and the skip values select its corner. All three are reset afterwards so that
    // later uploads by the renderer read tightly packed data.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, screen.Width());
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, rect.left);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, rect.top);
    glTexSubImage2D(GL_TEXTURE_2D, 0, rect.left, rect.top, rect.Width(), rect.Height(), GL_BGRA, GL_UNSIGNED_BYTE,
                    screen.Pixels());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

void CMenuPresenter::DrawQuad(int width, int height)
{
    gl_state_c& state = renderer_.get_state();
    int32_t screenW = renderer_.get_screen_width();
    int32_t screenH = renderer_.get_screen_height();
    if (screenW <= 0 || screenH <= 0) {
        screenW = width;
        screenH = height;
    }
    const int32_t whole[4] = {0, 0, screenW, screenH};
    state.set_scissor(whole, screenW, screenH);
    state.set_viewport(whole);
    // The projection is in surface pixels while the viewport covers the whole screen, so the quad
    // stretches the surface over the entire screen.
    state.set_projection_pixels(width, height);
    state.set_modelview_identity();
    state.set_fog(false);
    state.set_depth_test(false);
    state.set_depth_write(false);
    state.set_blend(false);
    state.set_smooth_shading(false);
    state.set_secondary_color(false);
    state.set_texture_units(1);
    // The record applies the environment; the texture itself is bound here, and the record forgets
    // what it believed was bound.
    gl_env_mode_t replace;
    replace.mode = gl_env_mode_t::REPLACE;
    state.bind_texture(0, nullptr, replace);
    glBindTexture(GL_TEXTURE_2D, texture_);
    state.forget_bindings();
    // Only the filled part of the texture is sampled: a 640 by 480 surface in a 1024 by 512
    // texture gives a u of 0.625 and a v of 0.9375.
    const float u = static_cast<float>(width) / static_cast<float>(textureWidth_);
    const float v = static_cast<float>(height) / static_cast<float>(textureHeight_);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(u, 0.0f);
    glVertex2f(static_cast<float>(width), 0.0f);
    glTexCoord2f(u, v);
    glVertex2f(static_cast<float>(width), static_cast<float>(height));
    glTexCoord2f(0.0f, v);
    glVertex2f(0.0f, static_cast<float>(height));
    glEnd();
}

void CMenuPresenter::Present(const Surface& screen, const Rect& changed)
{
    if (screen.IsEmpty())
        return;
    const bool fresh = EnsureTexture(screen.Width(), screen.Height());
    glBindTexture(GL_TEXTURE_2D, texture_);
    renderer_.get_state().forget_bindings();
    const Rect all{0, 0, screen.Width(), screen.Height()};
    // A newly made texture holds no pixels, so it is filled completely; otherwise the changed
    // rectangle is clipped to the surface first.
    const Rect part = fresh ? all : changed.Intersect(all);
    if (!part.IsEmpty())
        Upload(screen, part);
    DrawQuad(screen.Width(), screen.Height());
    if (swap_)
        renderer_.swap_buffers();
}
