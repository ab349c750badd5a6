/*
 * Gives an object up to three sound emitters (main, operation, explosion) and the animation phases
 * chosen from its clock. Each tick the owner calls place to move every emitter present and scale
 * its volume, and hearing to start or stop only the main sound by the camera's distance. The
 * animation ranges keep a loop period with an operation range and a motion range, each with an
 * intro, a loop and an outro. phase_start and phase_stop hold each range's phase across calls;
 * rewind, called by set, returns both ranges to idle.
 */
#include "world/objects/ObjectSounds.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "world/level/Layout.h"
#include "world/sound/SoundEmitter.h"

// ---- the sound set

rts_object_sounds_c::rts_object_sounds_c(rts_layout_c* level, CAudioDevice* audio) : level_(level), audio_(audio) {}

// Each emitter present is cloned, so the copy owns its own emitters and shares only the level and
// audio pointers.
rts_object_sounds_c::rts_object_sounds_c(const rts_object_sounds_c& other) : level_(other.level_), audio_(other.audio_)
{
    if (other.main_)
        main_.reset(other.main_->clone());
    if (other.operation_)
        operation_.reset(other.operation_->clone());
    if (other.explosion_)
        explosion_.reset(other.explosion_->clone());
}

rts_object_sounds_c::~rts_object_sounds_c() = default;

void rts_object_sounds_c::set_main(const char* file_name, float priority)
{
    main_ = std::make_unique<rts_sound_emitter_c>("Sound", level_, audio_, file_name, priority, true, true);
}

void rts_object_sounds_c::set_operation(const char* file_name, float priority)
{
    operation_ =
        std::make_unique<rts_sound_emitter_c>("Operation Sound", level_, audio_, file_name, priority, false, true);
}

void rts_object_sounds_c::set_explosion(const char* file_name, float priority)
{
    explosion_ =
        std::make_unique<rts_sound_emitter_c>("Explosion Sound", level_, audio_, file_name, priority, false, true);
}

void rts_object_sounds_c::play_operation()
{
    if (operation_)
        operation_->play();
}

void rts_object_sounds_c::stop_operation()
{
    if (operation_)
        operation_->stop();
}

void rts_object_sounds_c::play_explosion()
{
    if (explosion_)
        explosion_->play();
}

void rts_object_sounds_c::stop_explosion()
{
    if (explosion_)
        explosion_->stop();
}

void rts_object_sounds_c::stop_main()
{
    if (main_)
        main_->stop();
}

void rts_object_sounds_c::stop_all()
{
    stop_main();
    stop_operation();
    stop_explosion();
}

void rts_object_sounds_c::hearing(float radius, float distance)
{
    if (!main_ || level_ == nullptr)
        return;
    // The radius counts up to 1 at most. Example: range 100, boost 2, radius 0.5 give a reach of
    // 100, so the sound plays at a distance of 80 and stops at 120.
    const float reach = level_->get_sfx_range_max() * level_->get_sfx_boost() * std::min(radius, 1.0f);
    if (reach >= std::max(distance, 0.0f))
        main_->play();
    else
        main_->stop();
}

void rts_object_sounds_c::place(const CVector3& position, const CVector3& velocity, float fade)
{
    // Capped at 1 but not floored; with no level every boost is 1.
    fade = std::min(fade, 1.0f);
    const float boost = level_ ? level_->get_sfx_boost() : 1.0f;
    const float operation_boost = level_ ? level_->get_operation_boost() : 1.0f;
    const float explosion_boost = level_ ? level_->get_explosion_boost() : 1.0f;
    if (main_) {
        main_->set_position(position, velocity, 1.0f);
        main_->set_volume(boost * fade);
    }
    if (operation_) {
        operation_->set_position(position, velocity, 1.0f);
        operation_->set_volume(operation_boost * fade);
    }
    if (explosion_) {
        explosion_->set_position(position, velocity, 1.0f);
        explosion_->set_volume(explosion_boost * fade);
    }
}

// ---- animation ranges

void rts_animation_ranges_c::set(float loop_start, float loop_end, float operation_start, float operation_end,
                                 float operation_loop_start, float operation_loop_end, float motion_start,
                                 float motion_end, float motion_loop_start, float motion_loop_end)
{
    // Swapped endpoints are put in order, so the period is never negative.
    loop_start_ = std::min(loop_start, loop_end);
    loop_end_ = std::max(loop_start, loop_end);
    period_ = loop_end_ - loop_start_;
    set_range(operation_, operation_start, operation_end, operation_loop_start, operation_loop_end);
    set_range(motion_, motion_start, motion_end, motion_loop_start, motion_loop_end);
    rewind();
}

void rts_animation_ranges_c::set_range(range_t& r, float start, float end, float loop_start, float loop_end) const
{
    r = range_t{};
    if (start == end)
        return;
    // Maps a time to its offset from the loop's start, kept within the period. Example: loop 10 to
    // 30 maps 5 to 0, 18 to 8 and 35 to 20.
    const auto rel = [this](float v) { return std::clamp(v - loop_start_, 0.0f, std::max(period_, 0.0f)); };
    r.start = rel(std::min(start, end));
    r.end = rel(std::max(start, end));
    r.length = r.end - r.start;
    // Keeping the inner loop inside the range keeps the intro and outro lengths from going
    // negative.
    r.loop_start = std::clamp(rel(std::min(loop_start, loop_end)), r.start, r.end);
    r.loop_end = std::clamp(rel(std::max(loop_start, loop_end)), r.loop_start, r.end);
    r.loop_length = r.loop_end - r.loop_start;
}

void rts_animation_ranges_c::rewind()
{
    for (range_t* r : {&operation_, &motion_}) {
        // Idle: the first call with the phase on finds t at or past -FLT_MAX and starts a phase.
        r->phase_start = FLT_MAX;
        r->phase_stop = -FLT_MAX;
    }
}

bool rts_animation_ranges_c::phase_of(range_t& r, float t, bool on, rts_animation_clip_t& clip) const
{
    // A range with no loop is unused and leaves the clip untouched.
    if (!(r.loop_length > 0.0f))
        return false;
    const float within = period_ > 0.0f ? std::fmod(t, period_) : 0.0f;
    const float intro = r.loop_start - r.start;
    const float outro = r.end - r.loop_end;
    // A switch on while the outro still plays changes nothing; once the phase has stopped, a new
    // one starts at the current period's beginning.
    if (on && t >= r.phase_stop) {
        r.phase_stop = FLT_MAX;
        r.phase_start = t - within;
    } else if (!on && r.phase_stop == FLT_MAX) {
        // Finish the loop cycle in progress, then play the outro once.
        const float into_loop = t - (r.phase_start + intro);
        // Example: start 0, intro 2, loop 3, outro 1, switched off at 6.5: 4.5 into the loop gives
        // 2 cycles, so the phase stops at 9 and the outro plays from 8.
        const float cycles = into_loop > 0.0f ? std::ceil(into_loop / r.loop_length) : 0.0f;
        r.phase_stop = r.phase_start + intro + cycles * r.loop_length + outro;
    }
    // Outside its phase a range leaves the clip as it found it.
    if (!(r.phase_start <= t && t < r.phase_stop))
        return false;
    if (t - r.phase_start < intro) {
        clip = {r.phase_start, loop_start_ + r.start, loop_start_ + r.loop_start, false};
    } else if (r.phase_stop != FLT_MAX && t >= r.phase_stop - outro) {
        clip = {r.phase_stop - outro, loop_start_ + r.loop_end, loop_start_ + r.end, false};
    } else {
        clip = {r.phase_start + intro, loop_start_ + r.loop_start, loop_start_ + r.loop_end, true};
    }
    return true;
}

rts_animation_clip_t rts_animation_ranges_c::phase(float t, bool operating, bool moving)
{
    rts_animation_clip_t clip;
    // The default clip loops the whole period from the start of the period in progress.
    clip.start = period_ > 0.0f ? t - std::fmod(t, period_) : 0.0f;
    clip.from = loop_start_;
    clip.to = loop_end_;
    clip.looping = true;
    phase_of(operation_, t, operating, clip);
    phase_of(motion_, t, moving, clip); // a motion phase overrides an operation phase
    return clip;
}
