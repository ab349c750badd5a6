#pragma once
// rts_fade_c (window kind "FADE"): fades the level in at its start, fades it out once the level has
// ended outside a cut scene, and ends the level when the fade-out is over. It draws nothing itself: it
// drives the level's fade factor (the level darkens the finished picture by it). Escape (hot-key row 51)
// skips a fade and stops a running cut scene.
//
// Times are the frame times the level's render passes (seconds). Main thread only.

#include <cfloat>

#include "world/window/Window.h"

class rts_layout_c;

class rts_fade_c : public rts_window_c {
public:
    // The hot-key row of the skip key.
    static constexpr int kSkipRow = 51;

    // `in_time`: the time at which the picture is fully visible; `out_time`: the fade-out's length.
    rts_fade_c(const char* name, rts_layout_c* level, float in_time, float out_time);

    // Sets the level's fade factor; answers false once the fade-out is over.
    bool update(float time, float dt) override;
    bool key_hit(uint32_t code) override;

    float get_fade_out_start() const { return fade_out_start_; }
    float get_fade_out_end() const { return fade_out_end_; }

private:
    rts_layout_c* level_;
    float fade_in_start_ = 0.0f;
    float fade_in_end_;
    float fade_out_start_ = FLT_MAX;
    float fade_out_end_ = FLT_MAX;
    float fade_out_length_;
    float current_time_ = 0.0f;
};
