/*
 * Makes the two kinds of OpenGL renderer. The window renderer creates a context on an existing
 * window with the given depth and stencil bits, fails fatally without one, and records the client
 * size together with the desktop size. The fullscreen renderer first switches the display mode and
 * then creates a context, trying 32, 24 and 16 colour bits when the mode names none. Each failed
 * try restores the display mode before the next one. Both destructors release the context; the
 * fullscreen one then restores the display mode.
 */
#include "base/errors/ErrorLog.h"
#include "engine/opengl/GlRenderer.h"
#include "platform/font/Font.h"

namespace {
constexpr const char* kWindowRendererModule = "Q5K_GL";
}

gl_window_renderer_c::gl_window_renderer_c(plat::WindowHandle window, const gl_renderer_settings_c& settings,
                                           int depth_bits, int stencil_bits, plat::VideoSystem& video)
    : gl_renderer_c(settings, video)
{
    plat::PixelFormat asked;
    asked.colorBits = 0;
    asked.depthBits = depth_bits;
    asked.stencilBits = stencil_bits;
    std::unique_ptr<plat::GlContext> context = video.CreateContext(window, asked);
    if (!context)
        ErrorLog::Fatal(kWindowRendererModule, "WGL", "Could not create rendering context!");
    attach_context(window, std::move(context));
    check_version();
    // The drawing area of the window (its client size), on the desktop it is shown on.
    int width = 0, height = 0, desktop_width = 0, desktop_height = 0;
    video.GetClientSize(window, width, height);
    // When the desktop size cannot be read or is not positive, the window's own size stands in for
    // it.
    if (!video.GetDesktopSize(desktop_width, desktop_height) || desktop_width <= 0 || desktop_height <= 0) {
        desktop_width = width;
        desktop_height = height;
    }
    // Texts are sized on the window's height, as the HUD they stand in is laid out on the window: a
    // window smaller than its desktop would otherwise carry texts too big for their plates.
    if (height > 0)
        plat::SetScreenVerticalResolution(height);
    set_screen_size(width, height, desktop_width, desktop_height);
}

gl_window_renderer_c::~gl_window_renderer_c() { release_context(); }

gl_fullscreen_renderer_c::gl_fullscreen_renderer_c(plat::WindowHandle window, const gl_renderer_settings_c& settings,
                                                   const gl_display_mode_c& mode, plat::VideoSystem& video)
    : gl_renderer_c(settings, video)
{
    // set_display_mode uses window_, so it is stored before any try.
    window_ = window;
    bool done = false;
    // A mode with nonzero colour_bits is tried only at that depth. Otherwise the loop stops at the
    // first depth of 32, 24 and 16 that works.
    if (mode.color_bits != 0) {
        done = set_display_mode(mode, mode.color_bits);
    } else {
        for (uint32_t bits : {32u, 24u, 16u})
            if ((done = set_display_mode(mode, bits)))
                break;
    }
    if (!done)
        ErrorLog::Fatal(kWindowRendererModule, nullptr, "OpenGL doesn't support this mode!");
    check_version();
    // In fullscreen the text height follows the mode's height, since the mode fills the screen.
    plat::SetScreenVerticalResolution(static_cast<int>(mode.height));
    set_screen_size(static_cast<int32_t>(mode.width), static_cast<int32_t>(mode.height));
}

gl_fullscreen_renderer_c::~gl_fullscreen_renderer_c()
{
    // The context is released while the fullscreen mode is still set, and only then is the mode
    // restored.
    release_context();
    video_.RestoreDisplayMode(window_);
}

bool gl_fullscreen_renderer_c::set_display_mode(const gl_display_mode_c& mode, uint32_t colour_bits)
{
    plat::DisplayMode wanted;
    wanted.width = static_cast<int>(mode.width);
    wanted.height = static_cast<int>(mode.height);
    wanted.frequency = static_cast<int>(mode.frequency);
    wanted.colorBits = static_cast<int>(colour_bits);
    // A failed mode switch returns straight away, with nothing to undo.
    if (!video_.SetDisplayMode(window_, wanted))
        return false;
    plat::PixelFormat asked;
    asked.colorBits = static_cast<int>(colour_bits);
    asked.depthBits = static_cast<int>(mode.depth_bits);
    asked.stencilBits = static_cast<int>(mode.stencil_bits);
    std::unique_ptr<plat::GlContext> context = video_.CreateContext(window_, asked);
    if (!context) {
        // The mode is restored so that the next colour depth starts from the original display
        // mode.
        video_.RestoreDisplayMode(window_);
        return false;
    }
    attach_context(window_, std::move(context));
    return true;
}
