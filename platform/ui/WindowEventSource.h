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
};

} // namespace plat::ui
