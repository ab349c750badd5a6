#pragma once
// The window and OpenGL context stand-in: a window that draws with OpenGL (a compatibility context),
// full-screen display modes, and the desktop size. The renderer talks to it through `VideoSystem`, so
// that its mode logic can be tested against a recording double; `SdlVideoSystem()` is the real one.
//
// A window gets its pixel format once, when its context is first created, as on the desktop systems the
// game was made for: the colour, depth and stencil bits asked for, and those obtained reported back.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/messagebox/MessageBox.h"

namespace plat {

struct PixelFormat {
    int colorBits = 0; // 0: the system chooses
    int depthBits = 0;
    int stencilBits = 0;
    bool doubleBuffered = true;
};

struct DisplayMode {
    int width = 0;
    int height = 0;
    int frequency = 0; // Hz; 0 = the driver's default
    int colorBits = 0;
};

// A window with an OpenGL context current on the thread that made it.
class GlContext {
public:
    virtual ~GlContext() = default;
    virtual bool MakeCurrent() = 0;
    virtual void ReleaseCurrent() = 0;
    // Shows the frame drawn. On a surface no display shows (headless), it returns once the frame before
    // it is finished, so that the driver holds no queue of frames.
    virtual void SwapBuffers() = 0;
    // Asks the driver to wait for (1) or not wait for (0) the vertical retrace; false when it cannot.
    virtual bool SetSwapInterval(int interval) = 0;
    // The pixel format obtained. A surface without a second buffer (the headless one) still answers
    // double-buffered: reads then come from the one buffer there is.
    virtual PixelFormat GetPixelFormat() const = 0;
};

// What the renderer asks of the display system.
class VideoSystem {
public:
    virtual ~VideoSystem() = default;
    virtual bool GetDesktopSize(int& width, int& height) = 0;
    // The size of the window's drawing area.
    virtual bool GetClientSize(WindowHandle window, int& width, int& height) = 0;
    // Full-screen modes the display offers, as the system lists them.
    virtual std::vector<DisplayMode> ListDisplayModes() = 0;
    // Switches the display to the mode for this window (full screen); false when refused.
    virtual bool SetDisplayMode(WindowHandle window, const DisplayMode& mode) = 0;
    // Puts the display back in the mode it had before (and the window back to a window).
    virtual void RestoreDisplayMode(WindowHandle window) = 0;
    // Sets the window's pixel format (first call only) and makes a context for it, current; null on failure.
    virtual std::unique_ptr<GlContext> CreateContext(WindowHandle window, const PixelFormat& asked) = 0;
    // An OpenGL entry point, or null.
    virtual void* GetProcAddress(const char* name) = 0;
    // True when SetSwapInterval has an effect on this system.
    virtual bool HasSwapControl() = 0;
};

// The SDL2 implementation (one per process).
VideoSystem& SdlVideoSystem();

// The game's windows. A window is made without a pixel format; the first context made for it fixes it.
WindowHandle CreateGameWindow(const char* title, int width, int height, bool fullscreen);
void DestroyGameWindow(WindowHandle window);
// The SDL window behind a handle (null until the first context is made), for the event layer.
void* NativeWindow(WindowHandle window);

// The window's place among the desktop's windows: a topmost window stays above every window that is not.
// Only the stacking changes (no move, no activation); a window not made yet takes it when it is made.
void SetWindowTopmost(WindowHandle window, bool on);
bool IsWindowTopmost(WindowHandle window);
// Moves the window to (x, y) and gives its drawing area the size, without a repaint (the next frame draws).
void MoveWindow(WindowHandle window, int x, int y, int width, int height);
// Gives the desktop back the display mode it had before the program changed it: a full-screen window
// becomes a window again. Nothing when the mode was never changed.
void RestoreDesktopDisplayMode(WindowHandle window);
// The system's key combinations (task switching) locked while the game runs, on systems whose screen
// saver flag does it; none of the systems this runs on does, so the lock changes nothing and the state
// word keeps its value.
void LockSystemKeys(bool on, std::uint32_t* state);
// Whether the system belongs to the family whose key combinations cannot be locked: always.
bool IsWindowsNT();

// The calls above, recorded for tests (a virtual display has no window manager to show them): each one
// appends its name, window and values to the list while one is set; null stops the recording.
struct WindowLayerCall {
    std::string name; // "SetWindowTopmost", "MoveWindow", "RestoreDesktopDisplayMode"
    WindowHandle window = nullptr;
    int values[4] = {0, 0, 0, 0}; // topmost: on; move: x, y, width, height
};
void RecordWindowLayerCalls(std::vector<WindowLayerCall>* calls);
// Why the last call failed (SDL's text), for reports.
std::string LastVideoError();

// Where this process would open an error box: the video driver in use (the one SDL_VIDEODRIVER asks
// for while video is not up), whether DISPLAY or WAYLAND_DISPLAY names a display, and whether
// BRANDELKORUM_ERROR_BOX=0 declines boxes; `headless` and `window` come from the caller.
ErrorBoxPlace CurrentErrorBoxPlace(bool headless, bool window);
// A box handler for a program with a window on a display: the line on standard error, then SDL's
// simple message box (an error's for the stop icon, else a warning's), over no window, since the
// program's own may be gone by the time a fatal error is shown. It waits until the player closes it.
void DesktopMessageBox(WindowHandle owner, const char* text, const char* caption, unsigned style);

} // namespace plat
