#pragma once
// The two prompt windows of a level, both a text over a background scene that fades in and out with
// sin² over their fade time:
//   rts_end_dialog_c (window kind "END_DIALOG"): the leave-the-level prompt. The first Escape (hot-key
//     row 51) shows it for TIME seconds; a second Escape after REMAIN_TIME, while it is not yet fading
//     out, leaves the level (rts_layout_c::leave: its windows hear of it, then the ended flag is set, and
//     the FADE window ends the level). Any other input dismisses
//     it, fading out from the opacity reached. It never consumes an event.
//   rts_pause_c (window kind "PAUSE"): the Pause key (hot-key row 50) pauses the level once the fade-in is
//     over; any key then resumes it. It never acts in a multiplayer game.
//
// The font and the background scene are owned and may be null (nothing of them is drawn). Times are the
// frame times the level passes (seconds). Main thread only.

#include <cfloat>
#include <memory>
#include <string>

#include "world/window/Window.h"

class CNetCommandFront;
class rts_layout_c;
class scene_c;
class texture_font_c;

// What both windows share: the configuration and the display.
class rts_prompt_window_c : public rts_window_c {
public:
    rts_prompt_window_c(const char* name, rts_layout_c* level, texture_font_c* font, float x, float y,
                        float transparency, scene_c* background, float fade_time, std::string text);
    ~rts_prompt_window_c() override;

    void render(float time, float dt, float curtain) override;

    float get_start_time() const { return start_time_; }
    float get_end_time() const { return end_time(); }
    // The opacity of the display at the current time (0 when hidden), before the curtain.
    float opacity() const;

protected:
    virtual float end_time() const = 0;

    rts_layout_c* level_;
    std::unique_ptr<texture_font_c> font_;
    float x_, y_;
    float transparency_;
    std::unique_ptr<scene_c> background_;
    float fade_time_;
    std::string text_;
    float current_time_ = 0.0f;
    float start_time_ = FLT_MAX;
};

class rts_end_dialog_c : public rts_prompt_window_c {
public:
    static constexpr int kEscapeRow = 51;

    rts_end_dialog_c(const char* name, rts_layout_c* level, texture_font_c* font, float x, float y, float transparency,
                     scene_c* background, float show_time, float remain_time, float fade_time, std::string text);

    bool update(float time, float dt) override;
    bool mouse_move(float x, float y, float dx, float dy) override;
    bool mouse_wheel(float delta) override { return skip(); }
    bool left_button_down() override { return skip(); }
    bool left_button_up() override { return skip(); }
    bool left_button_click() override { return skip(); }
    bool left_button_double_click() override { return skip(); }
    bool right_button_down() override { return skip(); }
    bool right_button_up() override { return skip(); }
    bool right_button_click() override { return skip(); }
    bool right_button_double_click() override { return skip(); }
    bool middle_button_down() override { return skip(); }
    bool middle_button_up() override { return skip(); }
    bool middle_button_click() override { return skip(); }
    bool middle_button_double_click() override { return skip(); }
    bool key_down(uint32_t code) override;
    bool key_up(uint32_t code) override;
    bool key_hit(uint32_t code) override;

protected:
    float end_time() const override { return start_time_ + show_time_; }

private:
    // Starts the fade-out now (or, while fading in, from the opacity reached); answers true.
    bool skip();

    float show_time_;
    float remain_time_;
    float last_x_ = 0.5f;
    float last_y_ = 0.5f;
};

class rts_pause_c : public rts_prompt_window_c {
public:
    static constexpr int kPauseRow = 50;

    // `multiplayer` is non-null in a multiplayer game.
    rts_pause_c(const char* name, rts_layout_c* level, CNetCommandFront* multiplayer, texture_font_c* font, float x,
                float y, float transparency, scene_c* background, float fade_time, std::string text);

    bool update(float time, float dt) override;
    bool mouse_wheel(float delta) override { return pass(); }
    bool left_button_down() override { return pass(); }
    bool left_button_click() override { return pass(); }
    bool left_button_double_click() override { return pass(); }
    bool right_button_down() override { return pass(); }
    bool right_button_click() override { return pass(); }
    bool right_button_double_click() override { return pass(); }
    bool middle_button_down() override { return pass(); }
    bool middle_button_click() override { return pass(); }
    bool middle_button_double_click() override { return pass(); }
    bool key_down(uint32_t code) override { return pass(); }
    bool key_hit(uint32_t code) override;
    bool key_char(uint32_t code) override { return pass(); }

protected:
    float end_time() const override { return end_time_; }

private:
    // Consumed while the level is paused.
    bool pass() const;

    CNetCommandFront* multiplayer_;
    float end_time_ = -FLT_MAX;
};
