#include "platform/sound/SoundDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sound/SoundDeviceImpl.h"

namespace plat::sound {

namespace {

Backend g_backend = Backend::Default;

// The acoustic environments' own reverb: volume, decay time in seconds and damping of each of the
// 26 environments (generic, padded cell, room, bathroom, living room, stone room, auditorium,
// concert hall, cave, arena, hangar, carpeted hallway, hallway, stone corridor, alley, forest, city,
// mountains, quarry, plain, parking lot, sewer pipe, underwater, drugged, dizzy, psychotic).
struct EnvironmentPreset {
    float volume;
    float decayTime;
    float damping;
};
constexpr EnvironmentPreset kEnvironmentPresets[kEnvironmentCount] = {
    {0.5f, 1.493f, 0.5f},      {0.25f, 0.1f, 0.0f},      {0.417f, 0.4f, 0.666f},  {0.653f, 1.499f, 0.166f},
    {0.208f, 0.478f, 0.0f},    {0.5f, 2.309f, 0.888f},   {0.403f, 4.279f, 0.5f},  {0.5f, 3.961f, 0.5f},
    {0.5f, 2.886f, 1.304f},    {0.361f, 7.284f, 0.332f}, {0.5f, 10.0f, 0.3f},     {0.153f, 0.259f, 2.0f},
    {0.361f, 1.493f, 0.0f},    {0.444f, 2.697f, 0.638f}, {0.25f, 1.752f, 0.776f}, {0.111f, 3.145f, 0.472f},
    {0.111f, 2.767f, 0.224f},  {0.194f, 7.841f, 0.472f}, {1.0f, 1.499f, 0.5f},    {0.097f, 2.767f, 0.224f},
    {0.208f, 1.652f, 1.5f},    {0.652f, 2.886f, 0.25f},  {1.0f, 1.499f, 0.0f},    {0.875f, 8.392f, 1.388f},
    {0.139f, 17.234f, 0.666f}, {0.486f, 7.563f, 0.806f},
};

template <class T> void LoadProc(T& out, const char* name) { out = reinterpret_cast<T>(alGetProcAddress(name)); }

} // namespace

void SelectBackend(Backend backend) { g_backend = backend; }
Backend SelectedBackend() { return g_backend; }

// ---- device -------------------------------------------------------------------------------------

Device::Device() : impl_(std::make_unique<Impl>()) {}

Device* Device::Create()
{
    if (g_backend == Backend::None)
        return nullptr;
    std::unique_ptr<Device> device(new Device());
    Impl& im = *device->impl_;
    if (g_backend == Backend::Loopback) {
        auto open =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        if (!open)
            return nullptr;
        im.device = open(nullptr);
        if (!im.device)
            return nullptr;
        im.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(im.device, "alcRenderSamplesSOFT"));
        ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,
                               44100,
                               ALC_HRTF_SOFT,
                               ALC_FALSE,
                               ALC_MAX_AUXILIARY_SENDS,
                               1,
                               0};
        im.context = alcCreateContext(im.device, attributes);
        device->loopback_ = true;
    } else {
        im.device = alcOpenDevice(nullptr);
        if (!im.device)
            return nullptr;
        ALCint attributes[] = {ALC_FREQUENCY, 44100, ALC_MAX_AUXILIARY_SENDS, 1, 0};
        im.context = alcCreateContext(im.device, attributes);
    }
    if (!im.context || !alcMakeContextCurrent(im.context))
        return nullptr; // Impl's destructor closes what was opened
    // The distance model of the caller: gain = min / (min + rolloff x (d - min)), d clamped to
    // [min, max]; the speed of sound in metres per second.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alSpeedOfSound(343.3f);
    alDopplerFactor(1.0f);
    ALCint sources = 0;
    alcGetIntegerv(im.device, ALC_MONO_SOURCES, 1, &sources);
    // Some sources are kept back for software buffers (streams), which never compete for a voice.
    device->voiceLimit_ = std::clamp(sources - kSoftwareVoices, 16, 256);
    if (alcIsExtensionPresent(im.device, "ALC_EXT_EFX")) {
        LoadProc(im.genEffects, "alGenEffects");
        LoadProc(im.deleteEffects, "alDeleteEffects");
        LoadProc(im.effecti, "alEffecti");
        LoadProc(im.effectf, "alEffectf");
        LoadProc(im.genSlots, "alGenAuxiliaryEffectSlots");
        LoadProc(im.deleteSlots, "alDeleteAuxiliaryEffectSlots");
        LoadProc(im.sloti, "alAuxiliaryEffectSloti");
        if (im.genEffects && im.deleteEffects && im.effecti && im.effectf && im.genSlots && im.deleteSlots &&
            im.sloti) {
            alGetError();
            im.genEffects(1, &im.effect);
            im.genSlots(1, &im.slot);
            im.effecti(im.effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
            im.efx = alGetError() == AL_NO_ERROR;
        }
    }
    return device.release();
}

Device::Impl::~Impl()
{
    for (ALuint voice : freeVoices)
        alDeleteSources(1, &voice);
    if (efx) {
        sloti(slot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
        deleteSlots(1, &slot);
        deleteEffects(1, &effect);
    }
    if (context) {
        if (alcGetCurrentContext() == context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (device)
        alcCloseDevice(device);
}

Device::~Device()
{
    // Buffers left behind are released with the device (their voices and sample memory).
    while (!buffers_.empty())
        delete buffers_.back();
    impl_.reset();
}

Result Device::SetCooperativeLevel(void*, std::uint32_t level)
{
    return level >= kCoopNormal && level <= 4 ? kOk : kInvalidParam;
}

namespace {
bool SupportedFormat(const WaveFormat& f)
{
    return f.formatTag == 1 && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.samplesPerSec >= 100 && f.samplesPerSec <= 200000 &&
           f.blockAlign == f.channels * f.bitsPerSample / 8;
}
} // namespace

Result Device::CreateSoundBuffer(const BufferDesc& desc, const WaveFormat* format, Buffer** out)
{
    if (!out)
        return kInvalidParam;
    *out = nullptr;
    if (desc.flags & kCapsPrimaryBuffer) {
        if (desc.bufferBytes != 0 || format)
            return kInvalidParam;
        for (Buffer* b : buffers_)
            if (b->IsPrimary())
                return kInvalidCall; // one primary buffer per device
        WaveFormat primary{1, 2, 44100, 176400, 4, 16, 0};
        auto* buffer = new Buffer(this, desc, primary);
        if (desc.flags & kCapsCtrl3D) {
            buffer->listener_.reset(new Listener(this));
            listener_ = buffer->listener_.get();
            listener_->Apply();
        }
        *out = buffer;
        return kOk;
    }
    if (!format || !SupportedFormat(*format))
        return kInvalidParam;
    if (desc.bufferBytes < 4 || desc.bufferBytes > 0x0FFFFFFFu)
        return kInvalidParam;
    if ((desc.flags & kCapsStatic) && (desc.flags & kCapsCtrlPositionNotify))
        return kInvalidParam;
    *out = new Buffer(this, desc, *format);
    return kOk;
}

Result Device::DuplicateSoundBuffer(Buffer* original, Buffer** out)
{
    if (!original || !out)
        return kInvalidParam;
    *out = nullptr;
    if (original->IsPrimary() || original->IsQueued())
        return kInvalidCall;
    // The duplicate plays the original's samples: none of its own are made.
    *out = new Buffer(this, original->desc_, original->format_, original->samples_);
    return kOk;
}

Result Device::Compact() { return kOk; }

bool Device::RenderLoopback(float* out, int frames)
{
    if (!loopback_ || !impl_->render || frames < 0)
        return false;
    impl_->render(impl_->device, out, frames);
    return true;
}

int Device::GetVoicesInUse() const { return staticVoices_; }

bool Device::HasReverb() const { return impl_->efx; }

bool Device::GetReverbParameters(float* gain, float* decayTime, float* hfRatio) const
{
    if (gain)
        *gain = impl_->reverbGain;
    if (decayTime)
        *decayTime = impl_->reverbDecay;
    if (hfRatio)
        *hfRatio = impl_->reverbHfRatio;
    return impl_->reverbOn;
}

void Device::Register(Buffer* buffer) { buffers_.push_back(buffer); }

void Device::Unregister(Buffer* buffer)
{
    auto it = std::find(buffers_.begin(), buffers_.end(), buffer);
    if (it != buffers_.end())
        buffers_.erase(it);
    if (buffer->listener_ && listener_ == buffer->listener_.get())
        listener_ = nullptr;
}

unsigned Device::TakeVoice(Buffer* forBuffer, std::uint32_t priority, std::uint32_t playFlags)
{
    Impl& im = *impl_;
    // A software buffer (a stream) never waits for a voice, as a software buffer of the caller's
    // platform is mixed without one: it draws on the sources kept back beyond the voice limit.
    const bool software = forBuffer->IsSoftware();
    if (!software && staticVoices_ >= voiceLimit_) {
        // Voices of sounds that have ended go back first.
        for (Buffer* b : buffers_)
            if (b->voice_)
                b->Poll();
        if (staticVoices_ >= voiceLimit_) {
            Buffer* victim = ChooseVoiceToEnd(forBuffer, priority, playFlags);
            if (!victim)
                return 0;
            victim->Stop();
        }
    }
    if (im.freeVoices.empty()) {
        ALuint voice = 0;
        alGetError();
        alGenSources(1, &voice);
        if (alGetError() != AL_NO_ERROR || !voice) {
            if (!software)
                voiceLimit_ = std::max(0, staticVoices_); // the library has no more to give
            return 0;
        }
        ++im.voicesMade;
        im.freeVoices.push_back(voice);
    }
    ALuint voice = im.freeVoices.back();
    im.freeVoices.pop_back();
    if (!software)
        ++staticVoices_;
    return voice;
}

// Every voice plays. Which playing sound gives way is decided by the terminate flags of the Play
// that wants a voice; only sounds whose voice is placed when they play (deferred location) can be
// ended, never a software buffer:
// - by distance: a 3D sound muted beyond its maximum distance (it is not heard anyway);
// - by priority: the sound of the lowest priority, when that is below the new sound's; with the
//   time flag too, the least time left breaks ties;
// - by time (without the priority flag): the non-looping sound with the least time left.
// With distance and priority together a muted sound is taken first, then one by priority.
Buffer* Device::ChooseVoiceToEnd(Buffer* forBuffer, std::uint32_t priority, std::uint32_t playFlags)
{
    Buffer* muted = nullptr;
    Buffer* lowest = nullptr;
    Buffer* soonest = nullptr;
    std::uint32_t lowestLeft = 0xffffffffu;
    std::uint32_t soonestLeft = 0xffffffffu;
    for (Buffer* b : buffers_) {
        if (!b->voice_ || b == forBuffer || b->IsSoftware() || !(b->desc_.flags & kCapsLocDefer))
            continue;
        const std::uint32_t left =
            b->looping_ ? 0xffffffffu : b->desc_.bufferBytes - std::min(b->CurrentPosition(), b->desc_.bufferBytes);
        if ((playFlags & kPlayTerminateByDistance) && b->MutedByDistance() &&
            (!muted || b->lastPriority_ < muted->lastPriority_))
            muted = b;
        if ((playFlags & kPlayTerminateByPriority) && b->lastPriority_ < priority) {
            const bool better =
                !lowest || b->lastPriority_ < lowest->lastPriority_ ||
                (b->lastPriority_ == lowest->lastPriority_ && (playFlags & kPlayTerminateByTime) && left < lowestLeft);
            if (better) {
                lowest = b;
                lowestLeft = left;
            }
        }
        if ((playFlags & kPlayTerminateByTime) && !b->looping_ && left < soonestLeft) {
            soonest = b;
            soonestLeft = left;
        }
    }
    if (muted)
        return muted;
    if (playFlags & kPlayTerminateByPriority)
        return lowest;
    return soonest;
}

void Device::GiveVoice(unsigned voice, bool software)
{
    if (!voice)
        return;
    ALuint v = voice;
    alSourceStop(v);
    alSourcei(v, AL_BUFFER, 0);
    if (impl_->efx)
        alSource3i(v, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
    impl_->freeVoices.push_back(v);
    if (!software)
        --staticVoices_;
}

void Device::CommitBuffers()
{
    for (Buffer* b : buffers_) {
        if (b->pending3dSet_) {
            b->now3d_ = b->pending3d_; // the pending values always hold every setting made so far
            b->pending3dSet_ = false;
        }
        if (b->voice_ && b->Is3D())
            b->Apply3D();
    }
}

void Device::EnableReverb(bool on)
{
    Impl& im = *impl_;
    if (!im.efx)
        return;
    im.reverbOn = on;
    im.sloti(im.slot, AL_EFFECTSLOT_EFFECT, on ? static_cast<ALint>(im.effect) : AL_EFFECT_NULL);
    for (Buffer* b : buffers_)
        if (b->voice_ && b->Is3D())
            alSource3i(b->voice_, AL_AUXILIARY_SEND_FILTER, on ? static_cast<ALint>(im.slot) : AL_EFFECTSLOT_NULL, 0,
                       AL_FILTER_NULL);
}

// The environment's volume, decay time and damping drive the reverb effect: volume is the reverb's
// gain (0..1), decay time its decay time (0.1..20 s), damping its high-frequency decay ratio (the
// effect's range 0.1..2; 0 means no damping of the highs beyond the effect's least ratio).
void Device::SetReverb(int environment, float volume, float decay, float damping)
{
    Impl& im = *impl_;
    if (!im.efx)
        return;
    im.environment = environment;
    im.reverbVolume = volume;
    im.reverbDecayTime = decay;
    im.reverbDamping = damping;
    im.reverbGain = std::clamp(volume, 0.0f, 1.0f);
    im.reverbDecay = std::clamp(decay, 0.1f, 20.0f);
    im.reverbHfRatio = std::clamp(damping, 0.1f, 2.0f);
    im.effectf(im.effect, AL_REVERB_GAIN, im.reverbGain);
    im.effectf(im.effect, AL_REVERB_DECAY_TIME, im.reverbDecay);
    im.effectf(im.effect, AL_REVERB_DECAY_HFRATIO, im.reverbHfRatio);
    // A slot copies its effect when it is attached: attach again to take the new values.
    EnableReverb(true);
}

// ---- listener -----------------------------------------------------------------------------------

// A setting always goes to the pending state; an immediate one also to the committed state, which
// then reaches the listener at once.
template <class Set> Result Listener::Settle(std::uint32_t apply, Set set)
{
    set(pending_);
    if (apply == kApplyImmediate) {
        set(now_);
        Apply();
    }
    return kOk;
}

Result Listener::SetDopplerFactor(float factor, std::uint32_t apply)
{
    if (!(factor >= 0.0f && factor <= 10.0f))
        return kInvalidParam;
    return Settle(apply, [&](State& s) { s.doppler = factor; });
}

Result Listener::SetRolloffFactor(float factor, std::uint32_t apply)
{
    if (!(factor >= 0.0f && factor <= 10.0f))
        return kInvalidParam;
    return Settle(apply, [&](State& s) { s.rolloff = factor; });
}

Result Listener::SetPosition(float x, float y, float z, std::uint32_t apply)
{
    const float v[3] = {x, y, z};
    return Settle(apply, [&](State& s) { std::memcpy(s.position, v, sizeof v); });
}

Result Listener::SetVelocity(float x, float y, float z, std::uint32_t apply)
{
    const float v[3] = {x, y, z};
    return Settle(apply, [&](State& s) { std::memcpy(s.velocity, v, sizeof v); });
}

Result Listener::SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz, std::uint32_t apply)
{
    const float front[3] = {fx, fy, fz};
    const float top[3] = {tx, ty, tz};
    return Settle(apply, [&](State& s) {
        std::memcpy(s.front, front, sizeof front);
        std::memcpy(s.top, top, sizeof top);
    });
}

Result Listener::CommitDeferredSettings()
{
    now_ = pending_;
    Apply();
    device_->CommitBuffers();
    return kOk;
}

void Listener::GetPosition(float out[3]) const { std::memcpy(out, now_.position, sizeof now_.position); }
void Listener::GetVelocity(float out[3]) const { std::memcpy(out, now_.velocity, sizeof now_.velocity); }
void Listener::GetOrientation(float front[3], float top[3]) const
{
    std::memcpy(front, now_.front, sizeof now_.front);
    std::memcpy(top, now_.top, sizeof now_.top);
}

void Listener::Apply()
{
    // z is negated: the caller's frame is left-handed, OpenAL's right-handed.
    alListener3f(AL_POSITION, now_.position[0], now_.position[1], -now_.position[2]);
    alListener3f(AL_VELOCITY, now_.velocity[0], now_.velocity[1], -now_.velocity[2]);
    ALfloat orientation[6] = {now_.front[0], now_.front[1], -now_.front[2], now_.top[0], now_.top[1], -now_.top[2]};
    alListenerfv(AL_ORIENTATION, orientation);
    alDopplerFactor(now_.doppler);
    // The roll-off factor belongs to each 3D voice; distances may also have muted or freed some.
    for (Buffer* b : device_->buffers_)
        if (b->voice_ && b->Is3D())
            b->Apply3D();
}

// ---- property set -------------------------------------------------------------------------------

Result PropertySet::QuerySupport(const Guid& set, std::uint32_t property, std::uint32_t* support)
{
    if (!support)
        return kInvalidParam;
    *support = 0;
    if (!(set == kReverbPropertySet) || property > kReverbDamping)
        return kUnsupported;
    *support = kSupportGet | kSupportSet;
    return kOk;
}

Result PropertySet::Set(const Guid& set, std::uint32_t property, const void* data, std::uint32_t size)
{
    if (!(set == kReverbPropertySet) || !data)
        return kUnsupported;
    Device::Impl& im = *buffer_->device_->impl_;
    int environment = im.environment;
    float volume = im.reverbVolume, decay = im.reverbDecayTime, damping = im.reverbDamping;
    switch (property) {
    case kReverbAll: {
        if (size < 16)
            return kInvalidParam;
        std::uint32_t e;
        std::memcpy(&e, data, 4);
        std::memcpy(&volume, static_cast<const char*>(data) + 4, 4);
        std::memcpy(&decay, static_cast<const char*>(data) + 8, 4);
        std::memcpy(&damping, static_cast<const char*>(data) + 12, 4);
        if (e >= static_cast<std::uint32_t>(kEnvironmentCount))
            return kInvalidParam;
        environment = static_cast<int>(e);
        break;
    }
    case kReverbEnvironment: {
        if (size < 4)
            return kInvalidParam;
        std::uint32_t e;
        std::memcpy(&e, data, 4);
        if (e >= static_cast<std::uint32_t>(kEnvironmentCount))
            return kInvalidParam;
        environment = static_cast<int>(e);
        volume = kEnvironmentPresets[e].volume;
        decay = kEnvironmentPresets[e].decayTime;
        damping = kEnvironmentPresets[e].damping;
        break;
    }
    case kReverbVolume:
    case kReverbDecayTime:
    case kReverbDamping: {
        if (size < 4)
            return kInvalidParam;
        float v;
        std::memcpy(&v, data, 4);
        if (!std::isfinite(v))
            return kInvalidParam;
        (property == kReverbVolume ? volume : property == kReverbDecayTime ? decay : damping) = v;
        break;
    }
    default: return kUnsupported;
    }
    buffer_->device_->SetReverb(environment, volume, decay, damping);
    return kOk;
}

Result PropertySet::Get(const Guid& set, std::uint32_t property, void* data, std::uint32_t size)
{
    if (!(set == kReverbPropertySet) || !data || size < 4)
        return kUnsupported;
    Device::Impl& im = *buffer_->device_->impl_;
    switch (property) {
    case kReverbEnvironment: {
        std::uint32_t e = static_cast<std::uint32_t>(im.environment);
        std::memcpy(data, &e, 4);
        return kOk;
    }
    case kReverbVolume: std::memcpy(data, &im.reverbVolume, 4); return kOk;
    case kReverbDecayTime: std::memcpy(data, &im.reverbDecayTime, 4); return kOk;
    case kReverbDamping: std::memcpy(data, &im.reverbDamping, 4); return kOk;
    default: return kUnsupported;
    }
}

void PropertySet::Release()
{
    if (buffer_->properties_.get() != this)
        return;
    buffer_->device_->EnableReverb(false);
    buffer_->properties_.reset(); // deletes this
}

} // namespace plat::sound
