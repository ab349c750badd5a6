/*
 * Draws the HUD's small read-outs: the level time and the active side's funds as outlined text, a
 * power and a charge meter, and a noise picture with a looping sound near uranium deposits. The
 * meters and the noise keep values that update eases or computes from the level and the
 * environment's object list. Render only reads these values, so each frame shows the last update.
 * The noise sound is started and stopped across activate, deactivate and update, always keyed on
 * whether the noise level is above zero.
 */
#include "interface/Readouts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/AudioDevice.h"
#include "audio/Sound.h"
#include "engine/opengl/TextureFont.h"
#include "engine/scene/Scene.h"
#include "interface/HudQueries.h"
#include "interface/OutlinedText.h"
#include "interface/Toolbar.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace {

// The value moved toward the target by at most `step`, never past it.
float approach(float value, float target, float step)
{
    // For example, value 0.9, target 1 and step 0.3 give 1, not 1.2.
    if (value < target)
        return std::min(value + step, target);
    return std::max(value - step, target);
}

} // namespace

// ---- TIMER and FUND

rts_number_display_c::rts_number_display_c(const char* name, rts_layout_c* level, texture_font_c* font, float x,
                                           float y, const CVector3& colour, float transparency)
    : rts_window_c(name), level_(level), font_(font), x_(x), y_(y), colour_{colour.x, colour.y, colour.z},
      transparency_(transparency)
{}

rts_number_display_c::~rts_number_display_c() = default;

// The transparency runs from the configured value at curtain 0 to fully transparent at curtain 1;
// transparency 0.2 at curtain 0.5 gives 0.6.
void rts_number_display_c::draw(const char* text, float curtain) const
{
    // Right-aligned at the position, over a dark outline so that the figures read on any ground.
    if (font_)
        outlined_text::draw(*font_, x_, y_, text, colour_, (1.0f - curtain) * transparency_ + curtain, false, 1);
}

void rts_timer_c::format(double seconds, char (&out)[32])
{
    // Negative times show as zero; 3725.9 seconds truncate to 3725 and print "01:02:05".
    const long long s = seconds > 0.0 ? static_cast<long long>(seconds) : 0;
    std::snprintf(out, sizeof out, "%02lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

void rts_timer_c::render(float, float, float curtain)
{
    char text[32];
    format(level_->get_level_time(), text);
    draw(text, curtain);
}

void rts_fund_c::render(float, float, float curtain)
{
    const rts_species_c* side = level_->get_active_species();
    // With no active side nothing is drawn.
    if (side == nullptr)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(side->get_fund()));
    draw(text, curtain);
}

// ---- METER

rts_meter_c::rts_meter_c(const char* name, rts_layout_c* level, rts_environment_c* environment, scene_c* power,
                         scene_c* charge, float response)
    : rts_window_c(name), level_(level), environment_(environment), power_(power), charge_(charge), response_(response)
{}

rts_meter_c::~rts_meter_c() = default;

bool rts_meter_c::update(float, float dt)
{
    const rts_species_c* side = level_->get_active_species();
    if (side == nullptr)
        return true;
    const float balance = side->get_power_balance();
    // Dividing by the larger of consumption and supply scales the balance; a balance of -50 with a
    // divisor of 200 gives -0.25, and a zero divisor gives a target of 0.
    const float d = std::max(side->get_power_consumption(), side->get_power_supply());
    const float target = d > 0.0f ? balance / d : 0.0f;
    // The power value moves at twice the charge value's rate.
    power_value_ = approach(power_value_, target, 2.0f * response_ * dt);
    const rts_object_c* candidate = rts_toolbar_c::find_blast_candidate(environment_);
    // Without a blast candidate the charge drains toward 0.
    charge_value_ = approach(charge_value_, candidate != nullptr ? candidate->charged : 0.0f, response_ * dt);
    return true;
}

void rts_meter_c::render(float, float, float curtain)
{
    if (power_) {
        power_->set_transparency(curtain);
        // Maps the value from -1..1 to an animation time of 0..1; since power_value_ starts at -1,
        // the meter starts at 0.
        power_->render((power_value_ + 1.0f) * 0.5f);
    }
    if (charge_) {
        charge_->set_transparency(curtain);
        charge_->render(charge_value_);
    }
}

uint32_t rts_meter_c::count_faces()
{
    return (power_ ? power_->get_primitive_count(0) : 0) + (charge_ ? charge_->get_primitive_count(0) : 0);
}

uint32_t rts_meter_c::count_visible_faces()
{
    return (power_ ? power_->get_visible_primitive_count(0) : 0) +
           (charge_ ? charge_->get_visible_primitive_count(0) : 0);
}

// ---- NOISE

rts_noise_c::rts_noise_c(const char* name, rts_environment_c* environment, scene_c* scene, CAudioDevice* audio,
                         const char* audio_file)
    : rts_window_c(name), environment_(environment), scene_(scene)
{
    const float volume = environment->get_level()->get_sfx_volume();
    if (audio != nullptr && volume > -100.0f && audio_file != nullptr) {
        // Looped, not positioned.
        sound_.reset(audio->CreateSoundSource(audio_file, 0.0f, 258));
        base_volume_ = volume;
    }
}

rts_noise_c::~rts_noise_c()
{
    if (sound_ && sound_->IsPlaying())
        sound_->Stop();
}

void rts_noise_c::activate()
{
    // Playback starts only when update has already found a level above zero.
    if (!active_)
        rts_window_c::activate();
    if (level_ > 0.0f && sound_ && !sound_->IsPlaying())
        sound_->Play();
}

void rts_noise_c::deactivate()
{
    // Deactivating an inactive window does nothing.
    if (!active_)
        return;
    if (sound_ && sound_->IsPlaying())
        sound_->Stop();
    rts_window_c::deactivate();
}

bool rts_noise_c::update(float, float)
{
    if (!active_)
        return true;
    const CVector3 camera = environment_->get_camera_position();
    float level = 0.0f;
    // Each uranium deposit closer than its amount r adds 1 - distance / r; r 100 at distance 25
    // adds 0.75, and two such deposits sum to 1.5, which is clamped to 1.
    for (const rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next()) {
        if (o->is_projectile() || o->resource_kind != RESOURCE_URANIUM)
            continue;
        const float r = hud_queries::uranium_amount(o);
        const float distance = (o->position - camera).Length();
        if (distance < r)
            level += 1.0f - distance / r;
    }
    level = std::min(level, 1.0f);
    // The sound is touched only when the level changes.
    if (level != level_) {
        level_ = level;
        if (sound_) {
            if (level <= 0.0f) {
                sound_->Stop();
            } else {
                // The volume runs in dB from -100 at level 0 to the base volume at level 1; a base
                // of -10 at level 0.5 gives -55.
                sound_->SetVolume((base_volume_ + 100.0f) * level - 100.0f);
                if (!sound_->IsPlaying())
                    sound_->Play();
            }
        }
    }
    // The picture grows more opaque as the level rises.
    if (scene_)
        scene_->set_transparency(1.0f - level_);
    return true;
}

void rts_noise_c::render(float time, float, float)
{
    if (scene_ && level_ > 0.0f)
        scene_->render(time);
}

uint32_t rts_noise_c::count_faces() { return scene_ ? scene_->get_primitive_count(0) : 0; }

uint32_t rts_noise_c::count_visible_faces()
{
    // Visible faces count only while the picture is drawn.
    return scene_ && level_ > 0.0f ? scene_->get_visible_primitive_count(0) : 0;
}
