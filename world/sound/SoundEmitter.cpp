/*
 * Wraps one owned device sound that the constructor makes from the level's effect settings. The
 * setters only cache a linear factor, a position, a velocity and a range scale, and they push them
 * to the sound only while it plays. play pushes the cached values and then starts the sound, so
 * values set while idle apply at the next start. play and stop both go through is_playing, which
 * joins the emitter's own flag with the device's answer.
 */
#include "world/sound/SoundEmitter.h"

#include <cfloat>
#include <cmath>

#include "audio/AudioDevice.h"
#include "audio/AudioVolume.h"
#include "audio/Sound.h"
#include "world/level/Layout.h"

namespace {

constexpr float kEmitterSilenceDb = -100.0f;

bool near_equal(const CVector3& a, const CVector3& b)
{
    return std::fabs(a.x - b.x) < FLT_EPSILON && std::fabs(a.y - b.y) < FLT_EPSILON &&
           std::fabs(a.z - b.z) < FLT_EPSILON;
}

} // namespace

rts_sound_emitter_c::rts_sound_emitter_c(const char* name, rts_layout_c* level, CAudioDevice* audio,
                                         const char* file_name, float priority, bool looped, bool three_d)
    : name_(name), level_(level), looped_(looped)
{
    // Written as !(>) so that a NaN effect volume also makes no sound.
    if (audio == nullptr || file_name == nullptr || level == nullptr || !(level->get_sfx_volume() > kEmitterSilenceDb))
        return;
    uint32_t flags = SOUND_CONTROL_VOLUME;
    if (three_d)
        flags |= SOUND_CONTROL_3D;
    if (looped)
        flags |= SOUND_LOOPED;
    sound_ = audio->CreateSoundSource(file_name, level->get_sfx_priority() * priority, flags);
    if (sound_ != nullptr && level->get_sfx_volume() < 0.0f)
        sound_->SetVolume(level->get_sfx_volume());
}

// playing_ is not copied, so the copy starts idle even when the original is playing.
rts_sound_emitter_c::rts_sound_emitter_c(const rts_sound_emitter_c& other)
    : name_(other.name_), level_(other.level_), sound_(other.sound_ ? other.sound_->Clone() : nullptr),
      volume_(other.volume_), position_(other.position_), velocity_(other.velocity_), range_scale_(other.range_scale_),
      looped_(other.looped_)
{}

rts_sound_emitter_c::~rts_sound_emitter_c() { delete sound_; }

void rts_sound_emitter_c::set_volume(float factor)
{
    if (factor == volume_)
        return;
    volume_ = factor;
    if (is_playing())
        apply_volume();
}

void rts_sound_emitter_c::set_position(const CVector3& position, const CVector3& velocity, float range_scale)
{
    if (near_equal(position, position_) && near_equal(velocity, velocity_) && range_scale == range_scale_)
        return;
    position_ = position;
    velocity_ = velocity;
    range_scale_ = range_scale;
    if (is_playing())
        apply_3d();
}

bool rts_sound_emitter_c::is_playing() const
{
    if (sound_ == nullptr)
        return false;
    // A one-shot that has run out reads as not playing, which lets play start it again.
    if (looped_)
        return playing_;
    return playing_ && sound_->IsPlaying();
}

void rts_sound_emitter_c::play()
{
    if (sound_ == nullptr || is_playing())
        return;
    apply_volume();
    apply_3d();
    sound_->Play();
    playing_ = true;
}

void rts_sound_emitter_c::stop()
{
    if (sound_ == nullptr || !is_playing())
        return;
    sound_->Stop();
    playing_ = false;
}

void rts_sound_emitter_c::apply_volume()
{
    // The level's decibel volume is turned linear, scaled by the factor and turned back, so a
    // factor of 1 leaves the level volume as it is.
    sound_->SetVolume(AudioDbFromLinear(AudioLinearFromDb(level_->get_sfx_volume()) * volume_));
}

void rts_sound_emitter_c::apply_3d()
{
    // With a range min of 10, a max of 100 and a scale of 0.5, the distances are 5 and 50; before
    // set_position the scale is 0, so both are 0.
    sound_->SetDistances(level_->get_sfx_range_min() * range_scale_, level_->get_sfx_range_max() * range_scale_);
    sound_->SetPosition(position_);
    sound_->SetVelocity(velocity_);
}
