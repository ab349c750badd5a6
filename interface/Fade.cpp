/*
 * Turns the frame time into the level's second factor: it falls from 1 to 0 until fade_in_end_,
 * stays 0 while the level plays, then rises from 0 to 1 over the fade-out. key_hit moves the
 * current phase's end to now.
 */
#include "interface/Fade.h"

#include "world/level/Layout.h"

rts_fade_c::rts_fade_c(const char* name, rts_layout_c* level, float in_time, float out_time)
    : rts_window_c(name), level_(level), fade_in_end_(in_time), fade_out_length_(out_time)
{}

bool rts_fade_c::update(float time, float dt)
{
    current_time_ = time;
    // With IN_TIME 2, time 1 gives 1 - 1/2 = 0.5.
    if (time <= fade_in_end_) {
        // IN_TIME 0 gives 0 / 0 here, which the factor's clamp stores as 0.
        level_->set_second_factor(1.0f - (time - fade_in_start_) / (fade_in_end_ - fade_in_start_));
    } else if (time >= fade_out_start_) {
        level_->set_second_factor((time - fade_out_start_) / (fade_out_end_ - fade_out_start_));
    } else {
        level_->set_second_factor(0.0f);
        if (level_->get_active_cut_scene() == nullptr && level_->has_ended()) {
            // This is checked only in play, so a fade-out never starts during the fade-in. Once it
            // is set, fade_out_start_ keeps later updates out of this branch.
            fade_out_start_ = time;
            fade_out_end_ = time + fade_out_length_;
        }
    }
    return time <= fade_out_end_;
}

bool rts_fade_c::key_hit(uint32_t code)
{
    if (!level_->is_hotkey(code, kSkipRow))
        return true;
    bool pass = false;
    if (current_time_ <= fade_in_end_)
        fade_in_end_ = current_time_;
    else if (current_time_ >= fade_out_start_)
        fade_out_end_ = current_time_;
    else
        pass = level_->get_active_cut_scene() == nullptr;
    level_->set_active_cut_scene(nullptr);
    return pass;
}
