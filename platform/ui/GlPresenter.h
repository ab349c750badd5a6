#pragma once
// Presents the screen surface with plain OpenGL on a context of its own (the setup dialog's small
// window, which exists before any renderer): the pixels are drawn from the top row down at the
// window's top-left corner, then the buffers are swapped. The context must be current on this thread.

#include "platform/ui/Presenter.h"

namespace plat {
class GlContext;
}

namespace plat::ui {

class GlPresenter final : public Presenter {
public:
    // `context` is not owned; null draws without swapping (tests read the pixels back first).
    explicit GlPresenter(plat::GlContext* context) : context_(context) {}
    void Present(const Surface& screen, const Rect& changed) override;

private:
    plat::GlContext* context_;
};

} // namespace plat::ui
