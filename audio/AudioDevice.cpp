/*
 * Implements the base device's defaults: the constructor puts the wave cache in memory mode when
 * AUDIO_WAVE_CACHE_IN_MEMORY is among the flags, each factory builds a new decoding source for the
 * named file, and the memory and info queries report on the wave cache.
 */
#include "audio/AudioDevice.h"

#include <ostream>

#include "audio/MpegStreamFactory.h"
#include "audio/OggSource.h"
#include "audio/SampleSource.h"

CAudioDevice::CAudioDevice(std::uint32_t flags) : m_flags(flags), m_waveCache((flags & AUDIO_WAVE_CACHE_IN_MEMORY) != 0)
{}

CAudioDevice::~CAudioDevice() { m_waveCache.Free(); }

// Priority and buffer arguments are ignored here; every sample source shares this device's wave
// cache.
CSound* CAudioDevice::CreateSoundSource(const char* fileName, float, std::uint32_t flags)
{
    return new CSampleSource(&m_waveCache, fileName, flags);
}

CSoundStream* CAudioDevice::CreateMp3Stream(const char* fileName, float, int, std::uint32_t flags)
{
    return AudioCreateMpegSource(fileName, flags);
}

CSoundStream* CAudioDevice::CreateOggStream(const char* fileName, float, int, std::uint32_t flags)
{
    return new COggSource(fileName, flags);
}

std::uint32_t CAudioDevice::GetMemoryUsed() { return m_waveCache.GetMemoryUsed(); }

void CAudioDevice::WriteInfo(std::ostream& out)
{
    if (m_flags & AUDIO_CONTROL_VOLUME)
        out << "Control: Volume\n";
    if (m_flags & AUDIO_CONTROL_3D)
        out << "Control: 3D\n";
    if (m_flags & AUDIO_CONTROL_ENVIRONMENT)
        out << "Control: Environment\n";
    out << "\n";
    m_waveCache.WriteInfo(out);
}
