#pragma once
// The small read-outs of the HUD:
//   rts_timer_c (level window "TIMER"): the level time as "hh:mm:ss", right-aligned at its position.
//   rts_fund_c (level window "FUND"): the active side's funds as a whole number, right-aligned.
//   Both over a dark outline of their text (interface/OutlinedText.h), so that they read on any ground.
//   rts_meter_c (HUD "METER"): the power meter (balance over the larger of supply and consumption,
//     animation time (value + 1) / 2) and the charge meter (the blast candidate's charge), both
//     approaching their targets at a fixed rate.
//   rts_noise_c (HUD "NOISE"): a noise picture and a looping sound that grow near uranium deposits
//     within their uranium amount of the camera.
//
// Fonts, scenes and the sound are owned and may be null (nothing of them is drawn or played). Main
// thread only.

#include <memory>

#include "base/math/Vector3.h"
#include "world/window/Window.h"

class CAudioDevice;
class CSound;
class rts_environment_c;
class rts_layout_c;
class scene_c;
class texture_font_c;

// What TIMER and FUND share: a right-aligned number at a position.
class rts_number_display_c : public rts_window_c {
public:
    rts_number_display_c(const char* name, rts_layout_c* level, texture_font_c* font, float x, float y,
                         const CVector3& colour, float transparency);
    ~rts_number_display_c() override;

protected:
    void draw(const char* text, float curtain) const;

    rts_layout_c* level_;
    std::unique_ptr<texture_font_c> font_;
    float x_, y_;
    float colour_[3];
    float transparency_;
};

class rts_timer_c : public rts_number_display_c {
public:
    using rts_number_display_c::rts_number_display_c;
    void render(float time, float dt, float curtain) override;
    // "hh:mm:ss" of whole seconds; the hours keep counting past 24.
    static void format(double seconds, char (&out)[32]);
};

class rts_fund_c : public rts_number_display_c {
public:
    using rts_number_display_c::rts_number_display_c;
    void render(float time, float dt, float curtain) override;
};

class rts_meter_c : public rts_window_c {
public:
    // Both scenes owned, may be null.
    rts_meter_c(const char* name, rts_layout_c* level, rts_environment_c* environment, scene_c* power, scene_c* charge,
                float response);
    ~rts_meter_c() override;

    bool update(float time, float dt) override;
    void render(float time, float dt, float curtain) override;
    uint32_t count_faces() override;
    uint32_t count_visible_faces() override;

    float get_power_value() const { return power_value_; }
    float get_charge_value() const { return charge_value_; }
    scene_c* get_power_scene() const { return power_.get(); }
    scene_c* get_charge_scene() const { return charge_.get(); }

private:
    rts_layout_c* level_;
    rts_environment_c* environment_;
    std::unique_ptr<scene_c> power_;
    std::unique_ptr<scene_c> charge_;
    float response_;
    float power_value_ = -1.0f;
    float charge_value_ = 0.0f;
};

class rts_noise_c : public rts_window_c {
public:
    // The scene is owned and may be null. The sound is made from `audio_file` only when the device
    // exists and the level's effect volume is above -100 dB.
    rts_noise_c(const char* name, rts_environment_c* environment, scene_c* scene, CAudioDevice* audio,
                const char* audio_file);
    ~rts_noise_c() override;

    void activate() override;
    void deactivate() override;
    bool update(float time, float dt) override;
    void render(float time, float dt, float curtain) override;
    uint32_t count_faces() override;
    uint32_t count_visible_faces() override;

    float get_level() const { return level_; }
    CSound* get_sound() const { return sound_.get(); }

private:
    rts_environment_c* environment_;
    std::unique_ptr<scene_c> scene_;
    std::unique_ptr<CSound> sound_;
    float base_volume_ = -100.0f;
    float level_ = 0.0f;
};
