#pragma once
// Puts the screen surface on the screen. The desktop calls Present after every paint pass that drew
// something, with the rectangle that changed since the last one (screen pixels).

#include "platform/ui/Surface.h"

namespace plat::ui {

class Presenter {
public:
    virtual ~Presenter() = default;
    virtual void Present(const Surface& screen, const Rect& changed) = 0;
};

// Keeps a copy of the last surface presented (tests, and a program with no display).
class RetainingPresenter final : public Presenter {
public:
    void Present(const Surface& screen, const Rect& changed) override
    {
        last_ = screen;
        changed_ = changed;
        ++count_;
    }
    const Surface& Last() const { return last_; }
    const Rect& LastChanged() const { return changed_; }
    int Count() const { return count_; }

private:
    Surface last_;
    Rect changed_;
    int count_ = 0;
};

} // namespace plat::ui
