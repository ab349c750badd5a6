#pragma once
// rts_info_c (window kind "INFO"): the statistics overlay, toggled with Backspace: frames per second,
// physical memory, object counts, the camera's pose and the visible faces, over a dark outline of the
// text. It keeps measuring while hidden.
//
// Frames with a step at or below 0 (a level's first frame) add nothing to the rate. Main thread only.

#include <memory>
#include <string>

#include "base/math/Vector3.h"
#include "world/window/Window.h"

class rts_layout_c;
class texture_font_c;

class rts_info_c : public rts_window_c {
public:
    static constexpr uint32_t kToggleKey = 8; // Backspace

    // `font` is owned (may be null: the text is built but not drawn). Colour 0..1; transparency 0..1;
    // `update_frequency`: renewals of the shown rate per second.
    rts_info_c(const char* name, rts_layout_c* level, texture_font_c* font, float x, float y, const CVector3& colour,
               float transparency, float update_frequency);
    ~rts_info_c() override;

    bool update(float time, float dt) override;
    void render(float time, float dt, float curtain) override;
    bool key_hit(uint32_t code) override;

    // The overlay's text as render draws it; empty without an active environment.
    std::string build_text() const;
    float get_frames_per_second() const { return frames_per_second_; }
    bool is_shown() const { return shown_; }

private:
    rts_layout_c* level_;
    std::unique_ptr<texture_font_c> font_;
    float x_;
    float y_;
    float colour_[3];
    float transparency_;
    float update_frequency_;
    float rate_sum_ = 0.0f;
    float frame_count_ = 0.0f;
    float last_renewal_ = 0.0f;
    float frames_per_second_ = 0.0f;
    bool shown_ = false;
};
