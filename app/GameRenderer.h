#pragma once
// The game's OpenGL renderers: the engine's window and full-screen renderers, with the run's picture
// read back just before each buffer swap (GameRun.h), where the drawn frame is still in the back buffer.

#include "app/GameRun.h"
#include "engine/opengl/GlRenderer.h"

template <class Base> class game_renderer_c final : public Base {
public:
    using Base::Base;
    void swap_buffers() override
    {
        Base::end_sprite_batch();
        ProgramRun().BeforeSwap();
        Base::swap_buffers();
    }
};

using game_window_renderer_c = game_renderer_c<gl_window_renderer_c>;
using game_fullscreen_renderer_c = game_renderer_c<gl_fullscreen_renderer_c>;
