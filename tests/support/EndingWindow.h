#pragma once
// A window a test adds to a running level: on its next update it ends the level with the outcome given,
// as a won or lost mission would.

#include "world/level/Layout.h"
#include "world/window/Window.h"

namespace brktest {

class EndingWindow : public rts_window_c {
public:
    EndingWindow(rts_layout_c* level, int outcome) : rts_window_c("Ending"), level_(level), outcome_(outcome) {}
    bool update(float, float) override
    {
        level_->set_outcome(outcome_);
        return false;
    }

private:
    rts_layout_c* level_;
    int outcome_;
};

} // namespace brktest
