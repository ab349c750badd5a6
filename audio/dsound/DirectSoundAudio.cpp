/*
 * Drives output through the platform sound layer. The constructor builds the device, the primary
 * buffer, its format, the listener and the environment buffer in that order, the last two only
 * when the flags ask. Once the device exists, any failure releases everything made so far and
 * raises a fatal error. With no device, the factories and the HasOutput-checked calls hand over to
 * CAudioDevice, and the null-checked calls answer false or 0. Listener setters only queue deferred
 * changes that CommitListener applies. Sources get buffers through CreateBuffer, which records
 * each new buffer in a doubly linked registry, and return them through ReleaseBuffer, which
 * unlinks the entry.
 */
#include "audio/dsound/DirectSoundAudio.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "audio/MpegStreamFactory.h"
#include "audio/dsound/DirectSoundOggStream.h"
#include "audio/dsound/DirectSoundSource.h"
#include "base/errors/ErrorLog.h"
#include "platform/sound/SoundDevice.h"

namespace ps = plat::sound;

namespace {

constexpr const char* kAudioModule = "AUDIO_DSOUND";
// Size of the small static 3D buffer whose only use here is to provide the reverb property set.
constexpr std::uint32_t kEnvironmentBufferBytes = 128;

float ClampFloat(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value; // a NaN stays one and is refused by the call it reaches
}

} // namespace

CDirectSoundAudio::CDirectSoundAudio(void* window, int channels, int samplesPerSecond, int bitsPerSample,
                                     std::uint32_t flags)
    : CAudioDevice(flags)
{
    // A null device is not an error: every pointer stays null, HasOutput answers false and the
    // rest of construction is skipped.
    m_directSound = ps::Device::Create();
    if (!m_directSound)
        return; // no output: the device answers as the library device does and the game runs silently

    // From here on, each failure calls ReleaseOutput before the fatal error, so nothing already
    // made stays held.
    if (ps::Failed(m_directSound->SetCooperativeLevel(window, ps::kCoopExclusive))) {
        ReleaseOutput();
        ErrorLog::Fatal(kAudioModule, "Could not set cooperative level for a DirectSound object!");
    }

    ps::BufferDesc primary;
    primary.flags = ps::kCapsPrimaryBuffer;
    if (flags & AUDIO_CONTROL_VOLUME)
        primary.flags |= ps::kCapsCtrlVolume;
    if (flags & AUDIO_CONTROL_3D)
        primary.flags |= ps::kCapsCtrl3D;
    if (ps::Failed(m_directSound->CreateSoundBuffer(primary, nullptr, &m_primary))) {
        // The out pointer is cleared first so that ReleaseOutput does not release whatever the
        // failed call left in it; the listener and environment failures do the same.
        m_primary = nullptr;
        ReleaseOutput();
        ErrorLog::Fatal(kAudioModule, "Could not create primary sound buffer!");
    }

    // The same format record goes to the primary buffer and, further down, to the environment
    // buffer.
    WAVEFORMATEX format = AudioMakeWaveFormat(channels, samplesPerSecond, bitsPerSample);
    if (ps::Failed(m_primary->SetFormat(format))) {
        ReleaseOutput();
        ErrorLog::Fatal(kAudioModule, "Could not set primary sound buffer format!");
    }

    if (flags & AUDIO_CONTROL_3D) {
        if (ps::Failed(m_primary->QueryListener(&m_listener))) {
            m_listener = nullptr;
            ReleaseOutput();
            ErrorLog::Fatal(kAudioModule, "Could not set 3D parameters of the listener!");
        }
    }

    if (flags & AUDIO_CONTROL_ENVIRONMENT) {
        ps::BufferDesc environment;
        environment.flags = ps::kCapsStatic | ps::kCapsCtrl3D;
        environment.bufferBytes = kEnvironmentBufferBytes;
        if (ps::Failed(m_directSound->CreateSoundBuffer(environment, &format, &m_environmentBuffer))) {
            m_environmentBuffer = nullptr;
            ReleaseOutput();
            ErrorLog::Fatal(kAudioModule, "Could not create sound buffer!");
        }
    }
}

// Releases the output in the order of destruction: property set, environment buffer, listener,
// primary buffer, device.
void CDirectSoundAudio::ReleaseOutput()
{
    if (m_propertySet) {
        m_propertySet->Release();
        m_propertySet = nullptr;
    }
    if (m_environmentBuffer) {
        m_environmentBuffer->Release();
        m_environmentBuffer = nullptr;
    }
    if (m_listener) {
        m_listener->Release();
        m_listener = nullptr;
    }
    if (m_primary) {
        m_primary->Release();
        m_primary = nullptr;
    }
    if (m_directSound) {
        m_directSound->Release();
        m_directSound = nullptr;
    }
}

CDirectSoundAudio::~CDirectSoundAudio()
{
    // The warning is skipped while a fatal error is pending. Only the registry entries are freed
    // here, before ReleaseOutput drops the device.
    if (m_registryHead) {
        if (!ErrorLog::FatalPending())
            ErrorLog::Warn(kAudioModule, "Sound buffer cache is not empty!");
        RegistryEntry* e = m_registryHead;
        while (e) {
            RegistryEntry* next = e->next;
            delete e;
            e = next;
        }
        m_registryHead = m_registryTail = nullptr;
        m_registryCount = 0;
    }
    ReleaseOutput();
}

CSound* CDirectSoundAudio::CreateSoundSource(const char* fileName, float priority, std::uint32_t flags)
{
    if (!HasOutput())
        return CAudioDevice::CreateSoundSource(fileName, priority, flags);
    return new CDirectSoundSource(this, fileName, priority, flags);
}

CSoundStream* CDirectSoundAudio::CreateMp3Stream(const char* fileName, float seconds, int blocks, std::uint32_t flags)
{
    if (!HasOutput())
        return CAudioDevice::CreateMp3Stream(fileName, seconds, blocks, flags);
    return AudioCreateDirectSoundMp3Stream(this, fileName, seconds, blocks, flags);
}

CSoundStream* CDirectSoundAudio::CreateOggStream(const char* fileName, float seconds, int blocks, std::uint32_t flags)
{
    if (!HasOutput())
        return CAudioDevice::CreateOggStream(fileName, seconds, blocks, flags);
    return new CDirectSoundOggStream(this, fileName, seconds, blocks, flags);
}

bool CDirectSoundAudio::Compact() { return m_directSound && !ps::Failed(m_directSound->Compact()); }

float CDirectSoundAudio::GetVolume()
{
    long volume = 0;
    if (!m_primary || ps::Failed(m_primary->GetVolume(&volume)))
        return 0.0f;
    // The layer works in hundredths of a decibel, so -1500 reads back as -15.0 dB. With no primary
    // buffer or a failed query, the answer is 0.
    return static_cast<float>(volume) * 0.01f;
}

bool CDirectSoundAudio::SetVolume(float db)
{
    if (!m_primary)
        return false;
    // Example: -15.5 dB gives -1550. Anything at or under the layer's minimum, and NaN (which
    // fails the > test), becomes kVolumeMin; anything at or over the maximum becomes kVolumeMax;
    // the rest is truncated toward zero.
    float hundredths = db * 100.0f;
    long volume = !(hundredths > static_cast<float>(ps::kVolumeMin)) ? ps::kVolumeMin
                  : hundredths >= static_cast<float>(ps::kVolumeMax) ? ps::kVolumeMax
                                                                     : static_cast<long>(hundredths);
    return !ps::Failed(m_primary->SetVolume(volume));
}

bool CDirectSoundAudio::SetDopplerFactor(float factor)
{
    // Out-of-range factors are clamped to 0..10. Like the other listener setters, the change is
    // deferred and takes effect only at CommitListener.
    return m_listener && !ps::Failed(m_listener->SetDopplerFactor(ClampFloat(factor, 0.0f, 10.0f), ps::kApplyDeferred));
}

bool CDirectSoundAudio::SetRolloffFactor(float factor)
{
    return m_listener && !ps::Failed(m_listener->SetRolloffFactor(ClampFloat(factor, 0.0f, 10.0f), ps::kApplyDeferred));
}

bool CDirectSoundAudio::SetListenerPosition(const CVector3& position)
{
    return m_listener && !ps::Failed(m_listener->SetPosition(position.x, position.y, position.z, ps::kApplyDeferred));
}

bool CDirectSoundAudio::SetListenerVelocity(const CVector3& velocity)
{
    return m_listener && !ps::Failed(m_listener->SetVelocity(velocity.x, velocity.y, velocity.z, ps::kApplyDeferred));
}

// front = (0, 0, 1) x rotation and top = (0, 1, 0) x rotation: the third and second rows.
bool CDirectSoundAudio::SetListenerOrientation(const CMatrix3& rotation)
{
    if (!m_listener)
        return false;
    CVector3 front = rotation.Row(2);
    CVector3 top = rotation.Row(1);
    return !ps::Failed(m_listener->SetOrientation(front.x, front.y, front.z, top.x, top.y, top.z, ps::kApplyDeferred));
}

bool CDirectSoundAudio::CommitListener() { return m_listener && !ps::Failed(m_listener->CommitDeferredSettings()); }

bool CDirectSoundAudio::SetEnvironment(int environment)
{
    if (!HasOutput())
        return false;
    // AUDIO_ENVIRONMENT_COUNT switches reverb off by dropping the property set. The environment
    // buffer is kept, so a later call with a real environment queries the set again.
    if (environment == AUDIO_ENVIRONMENT_COUNT) {
        if (m_propertySet) {
            m_propertySet->Release();
            m_propertySet = nullptr;
        }
        return true;
    }
    // The property set is fetched lazily on first use. If fetching fails or any reverb property
    // cannot be set, the environment buffer is released too, so every later call finds neither and
    // answers false.
    if (!m_propertySet && m_environmentBuffer) {
        ps::PropertySet* set = nullptr;
        if (ps::Failed(m_environmentBuffer->QueryPropertySet(&set))) {
            m_environmentBuffer->Release();
            m_environmentBuffer = nullptr;
        } else {
            bool settable = true;
            // Walks the numeric property ids from kReverbAll through kReverbDamping, stopping at
            // the first whose support query fails or lacks the set bit.
            for (std::uint32_t property = ps::kReverbAll; property <= ps::kReverbDamping && settable; ++property) {
                std::uint32_t support = 0;
                settable = !ps::Failed(set->QuerySupport(ps::kReverbPropertySet, property, &support)) &&
                           (support & ps::kSupportSet);
            }
            if (settable) {
                m_propertySet = set;
            } else {
                // Unavailable for the device's lifetime.
                set->Release();
                m_environmentBuffer->Release();
                m_environmentBuffer = nullptr;
            }
        }
    }
    if (!m_propertySet)
        return false;
    // A negative or too-large environment is sent as 0 rather than refused.
    std::uint32_t value =
        environment < 0 || environment >= AUDIO_ENVIRONMENT_COUNT ? 0u : static_cast<std::uint32_t>(environment);
    return !ps::Failed(m_propertySet->Set(ps::kReverbPropertySet, ps::kReverbEnvironment, &value, sizeof value));
}

bool CDirectSoundAudio::SetEnvironmentVolume(float volume)
{
    if (!m_propertySet)
        return false;
    // Volume is clamped to 0..1, decay time below to 0.1..20 seconds and damping to 0..2 before
    // they reach the reverb set.
    float v = ClampFloat(volume, 0.0f, 1.0f);
    return !ps::Failed(m_propertySet->Set(ps::kReverbPropertySet, ps::kReverbVolume, &v, sizeof v));
}

bool CDirectSoundAudio::SetEnvironmentDecayTime(float seconds)
{
    if (!m_propertySet)
        return false;
    float v = ClampFloat(seconds, 0.1f, 20.0f);
    return !ps::Failed(m_propertySet->Set(ps::kReverbPropertySet, ps::kReverbDecayTime, &v, sizeof v));
}

bool CDirectSoundAudio::SetEnvironmentDamping(float damping)
{
    if (!m_propertySet)
        return false;
    float v = ClampFloat(damping, 0.0f, 2.0f);
    return !ps::Failed(m_propertySet->Set(ps::kReverbPropertySet, ps::kReverbDamping, &v, sizeof v));
}

// Sums the requested sizes of registered buffers; duplicates made by FindShared have no entry and
// add nothing.
std::uint32_t CDirectSoundAudio::GetRegistryBytes() const
{
    std::uint32_t bytes = 0;
    for (RegistryEntry* e = m_registryHead; e; e = e->next)
        bytes += e->description.bufferBytes;
    return bytes;
}

std::uint32_t CDirectSoundAudio::GetMemoryUsed() { return CAudioDevice::GetMemoryUsed() + GetRegistryBytes(); }

void CDirectSoundAudio::WriteInfo(std::ostream& out)
{
    out << "DIRECTSOUND AUDIO\n";
    CAudioDevice::WriteInfo(out);
    out << "\nDirectSound Buffer Cache: " << (GetRegistryBytes() >> 10) << " KB, " << m_registryCount << " buffer(s)\n";
    for (RegistryEntry* e = m_registryHead; e; e = e->next)
        out << '"' << e->name.c_str() << "\", " << e->format.channels << "/" << e->format.samplesPerSec << "/"
            << e->format.bitsPerSample << ", " << (e->description.bufferBytes >> 10) << " KB\n";
}

// Takes the first entry whose name matches, whose format is byte-identical and whose description
// compares equal, and answers a duplicate of its buffer; the entry itself is left as it is.
ps::Buffer* CDirectSoundAudio::FindShared(const char* name, const WAVEFORMATEX& format,
                                          const ps::BufferDesc& description)
{
    RegistryEntry* e = m_registryHead;
    while (e &&
           !(e->name == name && std::memcmp(&e->format, &format, sizeof format) == 0 && e->description == description))
        e = e->next;
    if (!e)
        return nullptr;
    ps::Buffer* copy = nullptr;
    if (ps::Failed(m_directSound->DuplicateSoundBuffer(e->buffer, &copy)) || !copy)
        return nullptr;
    // The duplicate starts at the sample's own rate, full volume, the centre and the beginning.
    bool reset = true;
    // Each control is reset only when the description enables it; the position is reset in every
    // case.
    if (description.flags & ps::kCapsCtrlFrequency)
        reset = reset && !ps::Failed(copy->SetFrequency(ps::kFrequencyOriginal));
    if (description.flags & ps::kCapsCtrlVolume)
        reset = reset && !ps::Failed(copy->SetVolume(0));
    if (description.flags & ps::kCapsCtrlPan)
        reset = reset && !ps::Failed(copy->SetPan(0));
    reset = reset && !ps::Failed(copy->SetCurrentPosition(0));
    // Any failed reset releases the copy and answers null, so CreateBuffer falls back to a new
    // buffer with a new registry entry.
    if (!reset) {
        copy->Release();
        return nullptr;
    }
    return copy;
}

ps::Buffer* CDirectSoundAudio::CreateBuffer(const char* name, const WAVEFORMATEX& format,
                                            const ps::BufferDesc& description)
{
    // Only static buffers are looked up for sharing; streaming buffers always get a buffer of
    // their own.
    if (description.flags & ps::kCapsStatic) {
        if (ps::Buffer* shared = FindShared(name, format, description))
            return shared;
    }
    ps::Buffer* buffer = nullptr;
    // A missing device also lands in the fatal error, with the file name as location.
    if (!m_directSound || ps::Failed(m_directSound->CreateSoundBuffer(description, &format, &buffer)) || !buffer)
        ErrorLog::Fatal(kAudioModule, name, "Could not create sound buffer!");
    auto* entry = new RegistryEntry;
    entry->name = name;
    entry->format = format;
    entry->description = description;
    entry->buffer = buffer;
    // The back link lets ReleaseBuffer unlink an entry without a second walk.
    entry->prev = m_registryTail;
    if (m_registryTail)
        m_registryTail->next = entry;
    else
        m_registryHead = entry;
    m_registryTail = entry;
    ++m_registryCount;
    return buffer;
}

void CDirectSoundAudio::ReleaseBuffer(ps::Buffer* buffer)
{
    if (!buffer)
        return;
    // The buffer is released whether or not an entry is found. A duplicate has no entry, and the
    // loop then runs to the end without changing anything.
    buffer->Release();
    for (RegistryEntry* e = m_registryHead; e; e = e->next) {
        if (e->buffer != buffer)
            continue;
        (e->prev ? e->prev->next : m_registryHead) = e->next;
        (e->next ? e->next->prev : m_registryTail) = e->prev;
        delete e;
        --m_registryCount;
        break;
    }
}
