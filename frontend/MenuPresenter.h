#pragma once
// CMenuPresenter: shows the dialog layer's screen surface through the game's OpenGL renderer, as the
// menu and lobby screens need it over the main window: one texture, updated from the changed part of
// the surface, drawn on one quad over the whole screen. The texture is bound behind the renderer's
// state record, which is told so; the presenter leaves the record's view of the GL state true.
//
// The renderer's context must be current; main thread only.

#include <GL/gl.h>

#include "platform/ui/Presenter.h"

class gl_renderer_c;

class CMenuPresenter final : public plat::ui::Presenter {
public:
    // With `swap`, each present ends with the renderer's swap_buffers (tests read the pixels first
    // and pass false).
    explicit CMenuPresenter(gl_renderer_c& renderer, bool swap = true);
    ~CMenuPresenter() override;
    CMenuPresenter(const CMenuPresenter&) = delete;
    CMenuPresenter& operator=(const CMenuPresenter&) = delete;

    void Present(const plat::ui::Surface& screen, const plat::ui::Rect& changed) override;

    // The texture's side lengths (powers of two holding the surface; 0 before the first present).
    int TextureWidth() const { return textureWidth_; }
    int TextureHeight() const { return textureHeight_; }

private:
    // Makes the texture when there is none or the surface outgrew it; answers whether all of it is new.
    bool EnsureTexture(int width, int height);
    void Upload(const plat::ui::Surface& screen, const plat::ui::Rect& rect);
    void DrawQuad(int width, int height);

    gl_renderer_c& renderer_;
    bool swap_;
    GLuint texture_ = 0;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
};
