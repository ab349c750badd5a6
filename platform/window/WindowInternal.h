#pragma once
// What the window and the message side of platform/window share about a game window. Not for use
// outside platform/window.

#include <SDL2/SDL.h>

#include <string>

#include "platform/window/Window.h"
#include "platform/window/WindowMessages.h"

namespace plat::detail {

// A game window: its wish (title, size, full screen) until the first context makes the SDL window,
// and, for a window with a procedure, its message state.
struct GameWindow {
    std::string title;
    int width = 0;
    int height = 0;
    bool fullscreen = false;
    bool topmost = false;
    SDL_Window* sdl = nullptr;
    PixelFormat format; // the one obtained, once made

    WindowProcedure procedure = nullptr; // set for message windows
    bool shown = false;
    bool active = false;     // the last activation state reported to the procedure
    bool destroying = false; // WM_DESTROY is running: a second destruction does nothing
};

// The name under which an SDL window carries its GameWindow.
inline constexpr const char* kWindowDataName = "brk.window";

// Makes sure SDL's video is running; false (with the reason kept for LastVideoError) when it cannot.
bool EnsureVideo();

} // namespace plat::detail
