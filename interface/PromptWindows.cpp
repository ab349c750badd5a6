/*
 * Drives the two fading prompt windows. The shared base turns the span between a start and an end
 * time into an opacity, then draws the background and centred text with it. Each subclass moves
 * those times in answer to input. Updates only record the frame time, so what is seen changes
 * purely through start_time_ (and, for the pause window, end_time_). Besides that, the end dialog
 * asks the level to leave, and the pause window pauses and resumes it.
 */
#include "interface/PromptWindows.h"

#include <cmath>
#include <numbers>

#include "engine/opengl/TextureFont.h"
#include "engine/scene/Scene.h"
#include "world/level/Layout.h"
#include "world/objects/Species.h"

namespace {

// Rises from 0 at turn 0 to 1 at turn 1, flat at both ends; turn 0.5 gives 0.5.
float sin_squared(float turn)
{
    const float s = std::sin(turn * std::numbers::pi_v<float> * 0.5f);
    return s * s;
}

} // namespace

rts_prompt_window_c::rts_prompt_window_c(const char* name, rts_layout_c* level, texture_font_c* font, float x, float y,
                                         float transparency, scene_c* background, float fade_time, std::string text)
    : rts_window_c(name), level_(level), font_(font), x_(x), y_(y), transparency_(transparency),
      background_(background), fade_time_(fade_time), text_(std::move(text))
{}

rts_prompt_window_c::~rts_prompt_window_c() = default;

float rts_prompt_window_c::opacity() const
{
    const float end = end_time();
    if (!(start_time_ <= current_time_ && current_time_ <= end))
        return 0.0f;
    // Between the fades the opacity is 1 - transparency, and a fade multiplies it. Example:
    // transparency 0.2, fade 1, start 10: at 10.5 the opacity is 0.8 * 0.5 = 0.4.
    float o = 1.0f - transparency_;
    if (current_time_ <= start_time_ + fade_time_)
        o *= sin_squared((current_time_ - start_time_) / fade_time_);
    else if (current_time_ >= end - fade_time_)
        o *= sin_squared(1.0f - (current_time_ - (end - fade_time_)) / fade_time_);
    return o;
}

void rts_prompt_window_c::render(float time, float dt, float curtain)
{
    rts_species_c* side = level_->get_active_species();
    if (side == nullptr || !(start_time_ <= current_time_ && current_time_ <= end_time()))
        return;
    // A curtain of 1 hides everything; opacity 0.8 under curtain 0 gives transparency 0.2, shared
    // by background and text.
    const float t = 1.0f - opacity() * (1.0f - curtain);
    if (background_) {
        background_->set_transparency(t);
        background_->render(time);
    }
    if (font_) {
        float w = 0.0f, h = 0.0f;
        // The measured size makes (x_, y_) the text's centre, drawn in the active side's colour.
        font_->measure_text_mb(w, h, text_.c_str());
        const float colour[3] = {side->color.x, side->color.y, side->color.z};
        font_->draw_text_mb(x_ - w / 2.0f, y_ - h / 2.0f, text_.c_str(), colour, t, false, 0);
    }
}

// ---- END_DIALOG

rts_end_dialog_c::rts_end_dialog_c(const char* name, rts_layout_c* level, texture_font_c* font, float x, float y,
                                   float transparency, scene_c* background, float show_time, float remain_time,
                                   float fade_time, std::string text)
    : rts_prompt_window_c(name, level, font, x, y, transparency, background, fade_time, std::move(text)),
      show_time_(show_time), remain_time_(remain_time)
{}

bool rts_end_dialog_c::update(float time, float dt)
{
    current_time_ = time;
    return true;
}

bool rts_end_dialog_c::skip()
{
    // Acts only between the start and the beginning of the fade-out. After one skip the window is
    // already fading out, so further input shortens nothing.
    if (current_time_ > start_time_ && current_time_ < start_time_ + show_time_ - fade_time_) {
        // Mirror example: show 5, fade 1, started at 0 and skipped at 0.4: the new start is 0.8 -
        // 0 - 5 = -4.2, so the end is 0.8 and the last 0.4 seconds retrace the fade-in.
        if (current_time_ > start_time_ + fade_time_)
            start_time_ = current_time_ - show_time_ + fade_time_;
        else
            // The fade-out mirrors the fade-in, so it starts from the opacity reached.
            start_time_ = 2.0f * current_time_ - start_time_ - show_time_;
    }
    return true;
}

bool rts_end_dialog_c::mouse_move(float x, float y, float dx, float dy)
{
    // A report with no delta and an unchanged position is ignored, so a still pointer does not
    // dismiss the prompt.
    if (dx == 0.0f && dy == 0.0f && x == last_x_ && y == last_y_)
        return true;
    skip();
    last_x_ = x;
    last_y_ = y;
    return true;
}

bool rts_end_dialog_c::key_down(uint32_t code)
{
    // Escape is left to key_hit, so its down and up do not dismiss the prompt it opens.
    if (!level_->is_hotkey(code, kEscapeRow))
        skip();
    return true;
}

bool rts_end_dialog_c::key_up(uint32_t code)
{
    if (!level_->is_hotkey(code, kEscapeRow))
        skip();
    return true;
}

bool rts_end_dialog_c::key_hit(uint32_t code)
{
    if (!level_->is_hotkey(code, kEscapeRow))
        return skip();
    if (level_->get_active_cut_scene() != nullptr || level_->is_paused() || level_->has_ended())
        return true;
    // While shown, Escape does nothing during the first remain_time seconds and during the
    // fade-out; in between it fades out from now and leaves. Example: show 5, remain 1, fade 1,
    // start 0: Escape at 2.5 sets start to -1.5, ending at 3.5.
    if (start_time_ <= current_time_ && current_time_ <= start_time_ + show_time_) {
        if (current_time_ <= start_time_ + remain_time_ || current_time_ >= start_time_ + show_time_ - fade_time_)
            return true;
        start_time_ = current_time_ - show_time_ + fade_time_;
        level_->leave();
    } else {
        // Hidden: Escape shows the prompt from now.
        start_time_ = current_time_;
        level_->note_interface_use(rts_layout_c::INTERFACE_USE_LEAVE);
    }
    return true;
}

// ---- PAUSE

rts_pause_c::rts_pause_c(const char* name, rts_layout_c* level, CNetCommandFront* multiplayer, texture_font_c* font,
                         float x, float y, float transparency, scene_c* background, float fade_time, std::string text)
    : rts_prompt_window_c(name, level, font, x, y, transparency, background, fade_time, std::move(text)),
      multiplayer_(multiplayer)
{}

bool rts_pause_c::update(float time, float dt)
{
    current_time_ = time;
    // Pauses only after the fade-in and before a fade-out; with end_time_ at FLT_MAX the upper
    // test holds, as FLT_MAX - fade rounds to FLT_MAX.
    if (start_time_ + fade_time_ < time && time < end_time_ - fade_time_ && !level_->is_paused()) {
        level_->set_paused(true);
        level_->note_interface_use(rts_layout_c::INTERFACE_USE_PAUSE);
    }
    return true;
}

bool rts_pause_c::pass() const { return !level_->is_paused(); }

bool rts_pause_c::key_hit(uint32_t code)
{
    if (multiplayer_ != nullptr || level_->get_active_cut_scene() != nullptr || level_->has_ended())
        return true;
    // While shown, a key before the pause has taken hold passes on; once paused, any key resumes,
    // starts a fade-out of fade_time from now and is consumed.
    if (start_time_ <= current_time_ && current_time_ <= end_time_) {
        if (!level_->is_paused())
            return true;
        level_->set_paused(false);
        end_time_ = current_time_ + fade_time_;
        return false;
    }
    // Hidden: only the Pause key opens it, with no end until a resume sets one.
    if (!level_->is_hotkey(code, kPauseRow))
        return true;
    start_time_ = current_time_;
    end_time_ = FLT_MAX;
    return false;
}
