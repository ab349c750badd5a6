// glcheck: opens a real window with the OpenGL renderer, clears and draws a frame, presents it, reads
// the picture back, describes the driver and closes. Exits 0 when the frame came out as drawn.
//
//     glcheck [seconds to keep the window open]

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include <SDL2/SDL.h>

#include "engine/opengl/GlRenderer.h"
#include "engine/opengl/TextureFont.h"

int main(int argc, char** argv)
{
    const double hold = argc > 1 ? std::atof(argv[1]) : 0.0;
    plat::WindowHandle window = plat::CreateGameWindow("Brandelkorum OpenGL check", 320, 240, false);
    if (window == nullptr) {
        std::fprintf(stderr, "glcheck: no window: %s\n", plat::LastVideoError().c_str());
        return 2;
    }
    int failures = 0;
    {
        gl_window_renderer_c renderer(window, gl_renderer_settings_c(), 24, 8);
        renderer.describe_driver(std::cout);
        const float whole[4] = {0, 0, 1, 1};
        renderer.set_background_rect_normalised(whole);
        renderer.set_viewport_normalised(whole);
        texture_font_c font("DejaVu Sans", 12.0f, 0, 32, 126, false, &renderer);
        // Polish letters in the game's code page, through a smoothed list font.
        const char* polish = "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1";
        texture_font_c letters("Times New Roman", 14.0f, texture_font_c::BOLD, polish, true, &renderer);
        const float blue[3] = {0.0f, 0.2f, 0.8f}, white[3] = {1.0f, 1.0f, 1.0f}, grey[3] = {0.5f, 0.5f, 0.5f};
        for (int frame = 0; frame < 2; ++frame) { // the second frame is the one read back
            renderer.clear(blue, true, true, true);
            renderer.blend_screen(white, 0.5f);
            renderer.multiply_screen(grey);
            font.draw_text(0.05f, 0.05f, "Brandelkorum", white, 0.0f, false, 0);
            letters.draw_text_mb(0.95f, 0.95f, polish, white, 0.0f, false, 3);
            glFinish();
            unsigned char pixel[4] = {};
            glReadPixels(160, 40, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            // (0, 0.2, 0.8) half-blended with white, then halved: about (64, 77, 115).
            if (frame == 1 &&
                (std::abs(pixel[0] - 64) > 6 || std::abs(pixel[1] - 77) > 6 || std::abs(pixel[2] - 115) > 6)) {
                std::fprintf(stderr, "glcheck: pixel (%d, %d, %d) is not the drawn colour\n", pixel[0], pixel[1],
                             pixel[2]);
                ++failures;
            }
            renderer.swap_buffers();
        }
        const Uint32 until = SDL_GetTicks() + static_cast<Uint32>(hold * 1000.0);
        while (SDL_GetTicks() < until) {
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
            }
            SDL_Delay(10);
        }
    }
    plat::DestroyGameWindow(window);
    std::printf(failures == 0 ? "glcheck: window opened, drew, swapped and closed\n" : "glcheck: FAILED\n");
    return failures == 0 ? 0 : 1;
}
