#pragma once
// The intro film, played between the creation of the main window and the first menu: the frames of
// "brandelkorum.avi" (looked for beside the archives) in the main window, scaled to fit with black
// bars, each shown at its time, and its sound through a streamed buffer on the shell's audio device.
// Escape, Space, Enter or any mouse button press ends it early; otherwise it ends when it has played
// to its end. The film runs a message loop of its own over the main window's messages: the input that
// does not end it is dropped, every other message goes to its window.
//
// Failures are silent: a missing, empty or damaged file, or a film without a picture that decodes, is
// skipped without a message and the game goes on. The window that a fatal error tears down is the
// main window during the film and stays registered afterwards.
//
// Main thread only.

#include <cstdint>
#include <functional>

#include "platform/window/WindowMessages.h"

namespace plat::sound {
class Device;
}

// The intro film's file name, beside the archives.
inline constexpr const char* kIntroFilmFile = "brandelkorum.avi";

// Where the frames go.
class IntroFilmScreen {
public:
    virtual ~IntroFilmScreen() = default;
    // Shows one frame of BGRA pixels (width x height, `pitch` bytes from row to row, top row first).
    virtual void Show(const std::uint8_t* pixels, int width, int height, int pitch) = 0;
};

// Draws the frames with OpenGL on the current context of the window, scaled to fit its client area
// with black bars, then presents them through `present` (the renderer's buffer swap).
class GlIntroFilmScreen final : public IntroFilmScreen {
public:
    GlIntroFilmScreen(plat::WindowHandle window, std::function<void()> present)
        : window_(window), present_(std::move(present))
    {}
    void Show(const std::uint8_t* pixels, int width, int height, int pitch) override;

private:
    plat::WindowHandle window_;
    std::function<void()> present_;
};

// The placement of a film picture of `width` x `height` in a screen of `screenWidth` x `screenHeight`:
// as large as fits with its proportions kept, centred; the rest are the black bars.
struct IntroFilmPlacement {
    int x = 0, y = 0, width = 0, height = 0;
};
IntroFilmPlacement PlaceIntroFilm(int width, int height, int screenWidth, int screenHeight);

// The film's clock: seconds that never go back, and a wait that returns when the time has come or
// a message is waiting (whichever is first).
class IntroFilmClock {
public:
    virtual ~IntroFilmClock() = default;
    virtual double Now() = 0;
    virtual void WaitUntil(double seconds) = 0;
};

struct IntroFilmServices {
    plat::WindowHandle window = nullptr;  // the main window, whose input ends the film
    IntroFilmScreen* screen = nullptr;    // null: the frames are decoded but not shown
    IntroFilmClock* clock = nullptr;      // null: the steady clock
    plat::sound::Device* sound = nullptr; // null: the film plays without sound
};

// Plays the film `file` of the file system; answers true once it is over or skipped, false when there
// is no main window to play it in (nothing is played then).
bool IntroVideoPlayer(void* instance, const char* title, const char* file, const IntroFilmServices& services);
