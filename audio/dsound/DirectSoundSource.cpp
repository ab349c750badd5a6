/*
 * Plays a whole cached WAV sample from one static buffer. Construction and copying both create the
 * buffer from the wave's format and size and fill it. Clone then carries the live buffer settings
 * and the 3D values across, while Play, Stop and IsPlaying go straight to the shared buffer code.
 */
#include "audio/dsound/DirectSoundSource.h"

#include <ostream>

#include "audio/dsound/DirectSoundAudio.h"
#include "platform/sound/SoundDevice.h"

namespace ps = plat::sound;

CDirectSoundSource::CDirectSoundSource(CDirectSoundAudio* device, const char* fileName, float priority,
                                       std::uint32_t flags)
    : CSound(flags), CSampleSource(&device->GetWaveCache(), fileName, flags),
      CDirectSoundBuffer(device, fileName, priority, false, flags), m_priorityArgument(priority)
{
    CreateBuffer(GetWave()->GetFormat(), GetWave()->GetSize());
}

// The copy used by Clone; m_priorityArgument is kept so the copy derives the same play priority as
// the original.
CDirectSoundSource::CDirectSoundSource(const CDirectSoundSource& other)
    : CSound(other), CSampleSource(other),
      CDirectSoundBuffer(other.m_device, other.m_name.c_str(), other.m_priorityArgument, false, other.m_flags),
      m_priorityArgument(other.m_priorityArgument)
{
    CreateBuffer(GetWave()->GetFormat(), GetWave()->GetSize());
}

CDirectSoundSource::~CDirectSoundSource() = default;

CSound* CDirectSoundSource::Clone()
{
    auto* copy = new CDirectSoundSource(*this);
    // Each value is copied only if reading it succeeds; otherwise the copy keeps what CreateBuffer
    // gave it.
    if (m_buffer && copy->m_buffer) {
        std::uint32_t frequency = 0;
        long volume = 0, pan = 0;
        std::uint32_t play = 0, write = 0;
        if (!ps::Failed(m_buffer->GetFrequency(&frequency)))
            copy->m_buffer->SetFrequency(frequency);
        if (!ps::Failed(m_buffer->GetVolume(&volume)))
            copy->m_buffer->SetVolume(volume);
        if (!ps::Failed(m_buffer->GetPan(&pan)))
            copy->m_buffer->SetPan(pan);
        if (!ps::Failed(m_buffer->GetCurrentPosition(&play, &write)))
            copy->m_buffer->SetCurrentPosition(play);
    }
    if (m_buffer3d && copy->m_buffer3d) {
        copy->SetDistances(m_minDistance, m_maxDistance);
        copy->SetPosition(m_position);
        copy->SetVelocity(m_velocity);
    }
    return copy;
}

bool CDirectSoundSource::SetPlayPosition(float seconds)
{
    if (!m_buffer)
        return false;
    // Example: 1.5 s at 44100 Hz is 66150 frames; at 16-bit stereo that is 66150 x 2 x 2 = 264600
    // bytes.
    double frames = static_cast<double>(seconds) * GetSamplesPerSecond();
    // The negated test rejects NaN as well as negative times.
    if (!(frames >= 0.0) || frames > 4294967295.0)
        return false;
    std::uint64_t offset = static_cast<std::uint64_t>(frames) * (GetBitsPerSample() / 8) * GetChannels();
    if (offset > 0xffffffffull)
        return false;
    return !ps::Failed(m_buffer->SetCurrentPosition(static_cast<std::uint32_t>(offset)));
}

bool CDirectSoundSource::Play() { return PlayBuffer(); }
bool CDirectSoundSource::Stop() { return StopBuffer(); }
bool CDirectSoundSource::IsPlaying() { return IsBufferPlaying(); }

void CDirectSoundSource::WriteInfo(std::ostream& out)
{
    out << "DIRECTSOUND SOURCE\n";
    CSampleSource::WriteInfo(out);
}
