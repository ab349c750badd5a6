/*
 * Sets up a top-left-origin projection and turns off depth, blending, texturing and scissoring for
 * a raw pixel draw. It then draws the whole surface as BGRA bytes in one glDrawPixels call and
 * swaps buffers only when a context was given.
 */
#include "platform/ui/GlPresenter.h"

#include <GL/gl.h>

#include "platform/window/Window.h"

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace plat::ui {

void GlPresenter::Present(const Surface& screen, const Rect& changed)
{
    if (screen.IsEmpty())
        return;
    // A projection of window pixels with the origin at the top-left, the raster drawn downwards.
    glViewport(0, 0, screen.Width(), screen.Height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, screen.Width(), screen.Height(), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_SCISSOR_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The negative y zoom makes rows run downward from the raster position (0, 0), which is the
    // top-left corner under the flipped projection, matching the surface's top-down rows; the zoom
    // is reset afterwards.
    glPixelZoom(1.0f, -1.0f);
    glRasterPos2i(0, 0);
    glDrawPixels(screen.Width(), screen.Height(), GL_BGRA, GL_UNSIGNED_BYTE, screen.Pixels());
    glPixelZoom(1.0f, 1.0f);
    if (context_ != nullptr)
        context_->SwapBuffers();
}

} // namespace plat::ui
