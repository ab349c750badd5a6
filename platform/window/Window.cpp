/*
 * SDL2 implementation of the window layer. A GameWindow handle holds only a wished title, size,
 * full-screen and topmost state until the first CreateContext makes the SDL window with the asked
 * pixel format, makes a GL context current and reads the obtained format back into the window. The
 * single SdlVideo instance also keeps a display mode chosen before the SDL window exists and
 * applies it when the window is made. Failing calls keep their reason in g_lastError for
 * LastVideoError, and the topmost, move and restore calls are appended to a caller's list while
 * RecordWindowLayerCalls has set one.
 */
#include "platform/window/Window.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/window/WindowInternal.h"

namespace plat {
namespace {

using detail::GameWindow;

// Overwritten by each failing call and never cleared by a success, so it may describe an older
// failure.
std::string g_lastError;
// The list belongs to whoever passed it to RecordWindowLayerCalls; null means nothing is recorded.
std::vector<WindowLayerCall>* g_calls = nullptr;

// Unused values stay 0: SetWindowTopmost(w, true) records {1, 0, 0, 0}.
void Record(const char* name, WindowHandle window, int a = 0, int b = 0, int c = 0, int d = 0)
{
    if (g_calls != nullptr)
        g_calls->push_back({name, window, {a, b, c, d}});
}

} // namespace

// Starts only the video subsystem, once; later calls return true at once through SDL_WasInit.
bool detail::EnsureVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        g_lastError = SDL_GetError();
        return false;
    }
    return true;
}

namespace {

using detail::EnsureVideo;

// Must run before SDL_CreateWindow; the reset keeps attributes asked for an earlier window from
// carrying over.
void AskFormat(const PixelFormat& asked)
{
    // A legacy compatibility context: OpenGL 1.1 drawing in immediate mode.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    // 0 or 24 and more ask 8 bits per channel, 16 asks 5-6-5 (green gets 6 below), and any other
    // value, such as 8, asks 4.
    const int channel = asked.colorBits >= 24 || asked.colorBits == 0 ? 8 : asked.colorBits == 16 ? 5 : 4;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, asked.colorBits == 16 ? 6 : channel);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
    // A depth of 0 asks for 16 bits; the stencil size is passed as given, so 0 asks for none.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, asked.depthBits > 0 ? asked.depthBits : 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, asked.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// Reads the attributes with the new context current; colorBits sums all four channels, so 8-8-8-8
// reports 32 and 5-6-5 reports 16.
PixelFormat ReadFormat()
{
    PixelFormat got;
    int r = 0, g = 0, b = 0, a = 0, depth = 0, stencil = 0, doubleBuffer = 0;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &r);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &g);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b);
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &a);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
    got.colorBits = r + g + b + a;
    got.depthBits = depth;
    got.stencilBits = stencil;
    // The headless surface has a single buffer; reads then come from it, so it serves as double-buffered.
    got.doubleBuffered = true;
    return got;
}

// Keeps at most one frame in flight behind the one being drawn, on a surface whose swap waits for
// nothing (the offscreen driver's): without a wait, the driver queues frame after frame and holds the
// memory of each, where a display's swap waits for an earlier frame to be shown. Each frame drawn is
// fenced, and the fence of the frame before it waited on; a driver without fences finishes each frame.
class FramePacer {
public:
    // Made with the context current.
    FramePacer()
    {
        const char* driver = SDL_GetCurrentVideoDriver();
        // Only the offscreen driver turns pacing on; elsewhere FrameDrawn returns at once.
        on_ = driver != nullptr && std::strcmp(driver, "offscreen") == 0;
        // Without GL_ARB_sync the entry points stay null and FrameDrawn falls back to glFinish.
        if (on_ && SDL_GL_ExtensionSupported("GL_ARB_sync")) {
            fence_ = reinterpret_cast<PFNGLFENCESYNCPROC>(SDL_GL_GetProcAddress("glFenceSync"));
            wait_ = reinterpret_cast<PFNGLCLIENTWAITSYNCPROC>(SDL_GL_GetProcAddress("glClientWaitSync"));
            delete_ = reinterpret_cast<PFNGLDELETESYNCPROC>(SDL_GL_GetProcAddress("glDeleteSync"));
        }
    }

    void FrameDrawn()
    {
        if (!on_)
            return;
        if (fence_ == nullptr || wait_ == nullptr || delete_ == nullptr) {
            glFinish();
            return;
        }
        // Fencing this frame before waiting on the previous one leaves at most one frame queued
        // behind the newest.
        GLsync drawn = fence_(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        if (previous_ != nullptr) {
            // The flush bit submits pending commands so the wait cannot block on work never sent;
            // the timeout is ignored, so it waits as long as needed.
            wait_(previous_, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
            delete_(previous_);
        }
        previous_ = drawn;
    }

private:
    bool on_ = false;
    PFNGLFENCESYNCPROC fence_ = nullptr;
    PFNGLCLIENTWAITSYNCPROC wait_ = nullptr;
    PFNGLDELETESYNCPROC delete_ = nullptr;
    GLsync previous_ = nullptr; // the context's end deletes the last one
};

class SdlContext final : public GlContext {
public:
    // The context does not own the GameWindow, which must outlive it.
    SdlContext(GameWindow* window, SDL_GLContext context) : window_(window), context_(context) {}
    ~SdlContext() override
    {
        // Released before deletion so no thread is left with a deleted context current.
        SDL_GL_MakeCurrent(window_->sdl, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    bool MakeCurrent() override { return SDL_GL_MakeCurrent(window_->sdl, context_) == 0; }
    void ReleaseCurrent() override { SDL_GL_MakeCurrent(window_->sdl, nullptr); }
    void SwapBuffers() override
    {
        SDL_GL_SwapWindow(window_->sdl);
        pacer_.FrameDrawn();
    }
    // SDL applies the interval to the context current on the calling thread, so this one should be
    // current.
    bool SetSwapInterval(int interval) override { return SDL_GL_SetSwapInterval(interval) == 0; }
    // The format CreateContext read when this window's latest context was made.
    PixelFormat GetPixelFormat() const override { return window_->format; }

private:
    GameWindow* window_;
    SDL_GLContext context_;
    FramePacer pacer_;
};

class SdlVideo final : public VideoSystem {
public:
    // Only display 0 is asked.
    bool GetDesktopSize(int& width, int& height) override
    {
        SDL_DisplayMode mode;
        if (!EnsureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
            g_lastError = SDL_GetError();
            return false;
        }
        width = mode.w;
        height = mode.h;
        return true;
    }

    bool GetClientSize(WindowHandle handle, int& width, int& height) override
    {
        auto* window = static_cast<GameWindow*>(handle);
        if (window == nullptr)
            return false;
        if (window->sdl != nullptr) {
            // The drawable size in pixels, which can differ from the window size on high-density
            // displays; before the SDL window exists, the wished size stands in.
            SDL_GL_GetDrawableSize(window->sdl, &width, &height);
        } else {
            width = window->width;
            height = window->height;
        }
        return true;
    }

    std::vector<DisplayMode> ListDisplayModes() override
    {
        std::vector<DisplayMode> modes;
        if (!EnsureVideo())
            return modes;
        // A negative count (an SDL error) leaves the list empty.
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) == 0)
                modes.push_back({mode.w, mode.h, mode.refresh_rate, static_cast<int>(SDL_BITSPERPIXEL(mode.format))});
        }
        return modes;
    }

    bool SetDisplayMode(WindowHandle handle, const DisplayMode& wanted) override
    {
        auto* window = static_cast<GameWindow*>(handle);
        if (window == nullptr || !EnsureVideo())
            return false;
        SDL_DisplayMode asked{};
        asked.w = wanted.width;
        asked.h = wanted.height;
        asked.refresh_rate = wanted.frequency;
        SDL_DisplayMode closest;
        // Width and height must match exactly and refresh rate is not checked; colour bits count
        // only when asked, with 24 accepted for 32. Asking 1024x768x32 where the closest mode is
        // 1024x768 at 24 bits passes; asking 800x600 where the closest is 832x624 fails.
        if (SDL_GetClosestDisplayMode(0, &asked, &closest) == nullptr || closest.w != wanted.width ||
            closest.h != wanted.height ||
            (wanted.colorBits != 0 && static_cast<int>(SDL_BITSPERPIXEL(closest.format)) != wanted.colorBits &&
             !(wanted.colorBits == 32 && SDL_BITSPERPIXEL(closest.format) == 24))) {
            g_lastError = "display mode not offered";
            return false;
        }
        // Kept on the window so a window without an SDL window yet opens full screen at this size.
        window->width = wanted.width;
        window->height = wanted.height;
        window->fullscreen = true;
        if (window->sdl != nullptr) {
            if (SDL_SetWindowDisplayMode(window->sdl, &closest) != 0 ||
                SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN) != 0) {
                g_lastError = SDL_GetError();
                return false;
            }
        }
        // Shared by every window, since there is one SdlVideo per process.
        pendingMode_ = closest;
        hasPendingMode_ = true;
        return true;
    }

    void RestoreDisplayMode(WindowHandle handle) override
    {
        auto* window = static_cast<GameWindow*>(handle);
        // Forgets the pending mode, so a later CreateContext does not switch the display again.
        hasPendingMode_ = false;
        if (window != nullptr && window->sdl != nullptr)
            SDL_SetWindowFullscreen(window->sdl, 0);
        if (window != nullptr)
            window->fullscreen = false;
    }

    std::unique_ptr<GlContext> CreateContext(WindowHandle handle, const PixelFormat& asked) override
    {
        auto* window = static_cast<GameWindow*>(handle);
        if (window == nullptr || !EnsureVideo())
            return nullptr;
        // Only the first context makes the SDL window and fixes its format; later calls ignore
        // `asked` and reuse that window.
        if (window->sdl == nullptr) {
            AskFormat(asked);
            Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
            if (window->fullscreen)
                flags |= SDL_WINDOW_FULLSCREEN;
            if (window->topmost)
                flags |= SDL_WINDOW_ALWAYS_ON_TOP;
            window->sdl = SDL_CreateWindow(window->title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                           window->width, window->height, flags);
            if (window->sdl == nullptr) {
                g_lastError = SDL_GetError();
                return nullptr;
            }
            // Lets the event side find the GameWindow from an event's SDL window id.
            SDL_SetWindowData(window->sdl, detail::kWindowDataName, window);
            if (window->fullscreen && hasPendingMode_)
                SDL_SetWindowDisplayMode(window->sdl, &pendingMode_);
        }
        SDL_GLContext context = SDL_GL_CreateContext(window->sdl);
        if (context == nullptr) {
            g_lastError = SDL_GetError();
            return nullptr;
        }
        // The context must be current for ReadFormat and for FramePacer's constructor inside
        // make_unique below.
        if (SDL_GL_MakeCurrent(window->sdl, context) != 0) {
            g_lastError = SDL_GetError();
            SDL_GL_DeleteContext(context);
            return nullptr;
        }
        window->format = ReadFormat();
        return std::make_unique<SdlContext>(window, context);
    }

    void* GetProcAddress(const char* name) override { return SDL_GL_GetProcAddress(name); }

    bool HasSwapControl() override
    {
        // The interval can be set where the driver accepts it; the current value tells.
        if (SDL_GL_GetCurrentContext() == nullptr)
            return false;
        // Setting the interval to its current value changes nothing yet shows whether the driver
        // accepts the call.
        const int before = SDL_GL_GetSwapInterval();
        const bool works = SDL_GL_SetSwapInterval(before) == 0;
        return works;
    }

private:
    SDL_DisplayMode pendingMode_{};
    bool hasPendingMode_ = false;
};

} // namespace

VideoSystem& SdlVideoSystem()
{
    // Made on the first call and shared by every later caller.
    static SdlVideo video;
    return video;
}

// The caller owns the returned window until DestroyGameWindow; a null title becomes empty, and
// sizes below 1 become 1.
WindowHandle CreateGameWindow(const char* title, int width, int height, bool fullscreen)
{
    if (!detail::EnsureVideo())
        return nullptr;
    auto* window = new GameWindow;
    window->title = title ? title : "";
    window->width = std::max(width, 1);
    window->height = std::max(height, 1);
    window->fullscreen = fullscreen;
    return window;
}

void DestroyGameWindow(WindowHandle handle)
{
    auto* window = static_cast<GameWindow*>(handle);
    if (window == nullptr)
        return;
    if (window->sdl != nullptr)
        SDL_DestroyWindow(window->sdl);
    delete window;
}

void* NativeWindow(WindowHandle handle)
{
    auto* window = static_cast<GameWindow*>(handle);
    return window ? window->sdl : nullptr;
}

std::string LastVideoError() { return g_lastError; }

ErrorBoxPlace CurrentErrorBoxPlace(bool headless, bool window)
{
    // True only when the variable is set and not empty.
    const auto named = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value != nullptr && value[0] != 0;
    };
    ErrorBoxPlace place;
    place.headless = headless;
    place.window = window;
    place.display = named("DISPLAY") || named("WAYLAND_DISPLAY");
    const char* declined = std::getenv("BRANDELKORUM_ERROR_BOX");
    // Only the exact value "0" declines; any other value, or none, allows boxes.
    place.declined = declined != nullptr && std::strcmp(declined, "0") == 0;
    // Once video is up the driver in use answers, before that the one SDL_VIDEODRIVER would ask
    // for.
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
    place.videoDriver = driver != nullptr ? driver : "";
    return place;
}

void DesktopMessageBox(WindowHandle, const char* text, const char* caption, unsigned style)
{
    // The standard-error line comes first, before the box that blocks until the player closes it.
    WriteMessageBoxLine(text, caption);
    // Any style other than kBoxIconStop gives a warning box.
    const Uint32 kind = style == kBoxIconStop ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_WARNING;
    SDL_ShowSimpleMessageBox(kind, caption ? caption : "", text ? text : "", nullptr);
}

void SetWindowTopmost(WindowHandle handle, bool on)
{
    auto* window = static_cast<GameWindow*>(handle);
    // Recorded before the null check, so calls with a null handle appear in the list too.
    Record("SetWindowTopmost", handle, on ? 1 : 0);
    if (window == nullptr)
        return;
    window->topmost = on;
    if (window->sdl != nullptr)
        SDL_SetWindowAlwaysOnTop(window->sdl, on ? SDL_TRUE : SDL_FALSE);
}

bool IsWindowTopmost(WindowHandle handle)
{
    const auto* window = static_cast<const GameWindow*>(handle);
    return window != nullptr && window->topmost;
}

void MoveWindow(WindowHandle handle, int x, int y, int width, int height)
{
    auto* window = static_cast<GameWindow*>(handle);
    Record("MoveWindow", handle, x, y, width, height);
    // A width or height below 1 ignores the whole call, position included.
    if (window == nullptr || width < 1 || height < 1)
        return;
    window->width = width;
    window->height = height;
    if (window->sdl != nullptr) {
        SDL_SetWindowPosition(window->sdl, x, y);
        SDL_SetWindowSize(window->sdl, width, height);
    }
}

void RestoreDesktopDisplayMode(WindowHandle handle)
{
    Record("RestoreDesktopDisplayMode", handle);
    auto* window = static_cast<GameWindow*>(handle);
    // Does nothing unless the window is marked full screen, whether by SetDisplayMode or at
    // creation.
    if (window != nullptr && window->fullscreen)
        SdlVideoSystem().RestoreDisplayMode(handle);
}

void LockSystemKeys(bool, std::uint32_t*) {}

bool IsWindowsNT() { return true; }

// Replaces any earlier list; null stops the recording.
void RecordWindowLayerCalls(std::vector<WindowLayerCall>* calls) { g_calls = calls; }

} // namespace plat
