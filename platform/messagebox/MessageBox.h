#pragma once
// The message box of the error facility. A box needs a desktop; where there is none (always in tests)
// it is one line on standard error, "caption: text". The application shell may install a handler
// that shows a real box when a desktop exists.

#include <string>

namespace plat {

// An opaque window handle: the owner of a box, the window a fatal error tears down.
using WindowHandle = void*;

// Box styles: the icon the box carries.
constexpr unsigned kBoxIconStop = 0x10;
constexpr unsigned kBoxIconExclamation = 0x30;

using MessageBoxHandler = void (*)(WindowHandle owner, const char* text, const char* caption, unsigned style);

// Shows a box (or writes its line). Never blocks a test.
void ShowMessageBox(WindowHandle owner, const char* text, const char* caption, unsigned style);

// Replaces the way boxes are shown; null restores the standard-error line. Returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The box's line on standard error, "caption: text" (what a box is where no desktop shows one).
void WriteMessageBoxLine(const char* text, const char* caption);

// Where the program runs, as far as a box that waits for a person to answer it is concerned.
struct ErrorBoxPlace {
    bool headless = false;   // run with --headless
    std::string videoDriver; // the video driver the program's window is on ("x11", "offscreen"); "" none
    bool display = false;    // the environment names a display (DISPLAY or WAYLAND_DISPLAY)
    bool window = false;     // the program made its window
    bool declined = false;   // BRANDELKORUM_ERROR_BOX=0: never a box (every test process sets it)
};

// Whether a box may open there: only for a window on a display a person sits at (the "x11" or
// "wayland" driver, with a display named), never headless, on the offscreen or dummy driver, without a
// display or a window, or where declined, so that nothing waits for an answer that never comes.
bool ErrorBoxWanted(const ErrorBoxPlace& place);

} // namespace plat
