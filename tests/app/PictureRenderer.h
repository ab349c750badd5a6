#pragma once
// The game's OpenGL renderer on a window of its own, with the renderer's settings given, keeping the
// picture of every frame it presents, read back just before the swap as the game program's screenshot
// is. For the tests that look at what a level played in this process draws.

#include <GL/gl.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/opengl/GlRendererSettings.h"
#include "engine/opengl/GlRenderer.h"
#include "platform/window/Window.h"
#include "tests/support/PngPicture.h"

namespace brktest {

class PictureRenderer final : public gl_window_renderer_c {
public:
    PictureRenderer(plat::WindowHandle window, int width, int height,
                    const gl_renderer_settings_c& settings = gl_renderer_settings_c())
        : gl_window_renderer_c(window, settings, 24, 8), width_(width), height_(height)
    {
        set_screen_size(width, height);
    }
    void swap_buffers() override
    {
        end_sprite_batch();
        glFinish();
        bottom_up_.resize(static_cast<std::size_t>(width_) * height_ * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, bottom_up_.data());
        picture.width = width_;
        picture.height = height_;
        picture.rgb.resize(bottom_up_.size());
        const std::size_t row = static_cast<std::size_t>(width_) * 3;
        for (int y = 0; y < height_; ++y)
            std::memcpy(&picture.rgb[y * row], &bottom_up_[(height_ - 1 - y) * row], row);
        gl_window_renderer_c::swap_buffers();
    }

    Picture picture; // the last frame presented

private:
    int width_, height_;
    std::vector<std::uint8_t> bottom_up_;
};

} // namespace brktest
