#pragma once
// Window messages of a player's pointer, pushed into the desktop's queue as the display would send them.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

namespace brktest {

inline void PushDesktopEvent(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

// The pointer moves to a window point, then presses and releases the left button there.
inline void PushPointerClick(int x, int y)
{
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = x;
    motion.motion.y = y;
    PushDesktopEvent(motion);
    for (bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        PushDesktopEvent(e);
    }
}

} // namespace brktest
