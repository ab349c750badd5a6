#pragma once
// The program's event source for the dialog layer: the game window's messages (platform/window) turned
// into the layer's input events. Poll takes the waiting window messages: pointer, key and typed-text
// messages become input events, a close request (the window's WM_CLOSE, or WM_QUIT) becomes Close,
// and every other message goes on to its window's procedure as the desktop's own modal loop would
// send it there. WM_QUIT is posted again so that the program's loop still sees it after the menus.
// Wait sleeps in SDL until an event arrives (left queued for Poll) or the time passes; Now is SDL's
// millisecond clock.
//
// Main thread only.

#include "platform/ui/EventSource.h"

namespace plat::ui {

class WindowEventSource final : public EventSource {
public:
    bool Poll(InputEvent& event) override;
    void Wait(std::uint64_t milliseconds) override;
    std::uint64_t Now() override;

    // Pointer positions are window pixels; a desktop smaller than the window (drawn stretched over it)
    // takes them as its own pixels: x x desktopWidth / windowWidth, likewise y, truncated. Sizes below 1
    // leave the positions as they are (the default).
    void SetPointerScale(int windowWidth, int windowHeight, int desktopWidth, int desktopHeight);

private:
    void Scale(InputEvent& event) const;

    int windowWidth_ = 0, windowHeight_ = 0, desktopWidth_ = 0, desktopHeight_ = 0;
};

} // namespace plat::ui
