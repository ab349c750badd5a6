/*
 * Plays a whole WAV sample shared through a wave cache. Construction resolves the file name and
 * takes the cached wave or adds one, and every query reads that wave's format or data. Without
 * output, Play and Stop only set or clear a flag and report false.
 */
#include "audio/SampleSource.h"

#include <ostream>

#include "base/filesystem/FileShell.h"

namespace {
// Sources share waves by the resolved name, so that one file reached from two directories is one
// wave and two files of the same name in different directories are two.
CWave* FindOrAdd(CWaveCache* cache, const char* fileName)
{
    CCountedString name = FileShell::ResolvePath(fileName);
    CWave* wave = cache->Find(name.c_str());
    return wave ? wave : cache->Add(name.c_str());
}
} // namespace

CSampleSource::CSampleSource(CWaveCache* cache, const char* fileName, std::uint32_t flags)
    : CSound(flags), m_wave(cache, FindOrAdd(cache, fileName))
{}

CSampleSource::CSampleSource(const CSampleSource& other) : CSound(other), m_wave(other.m_wave) {}

CSound* CSampleSource::Clone() { return new CSampleSource(*this); }

int CSampleSource::Read(void* destination, int bytes) { return m_wave.GetWave()->Read(destination, bytes); }

// A whole sample cannot be repositioned here, so this always answers false.
bool CSampleSource::SetPlayPosition(float) { return false; }

bool CSampleSource::Play()
{
    m_playing = true;
    return false;
}

bool CSampleSource::Stop()
{
    m_playing = false;
    return false;
}

bool CSampleSource::IsPlaying() { return m_playing; }

int CSampleSource::GetChannels() { return m_wave.GetWave()->GetFormat().channels; }
int CSampleSource::GetSamplesPerSecond() { return static_cast<int>(m_wave.GetWave()->GetFormat().samplesPerSec); }
int CSampleSource::GetBitsPerSample() { return m_wave.GetWave()->GetFormat().bitsPerSample; }

float CSampleSource::GetDuration()
{
    const WAVEFORMATEX& f = m_wave.GetWave()->GetFormat();
    // Example: 16 bits, 2 channels and 44100 Hz give 176400 bytes per second, so 352800 data bytes
    // last 2.0 s.
    double bytesPerSecond = static_cast<double>(f.bitsPerSample) * f.channels * f.samplesPerSec / 8.0;
    if (bytesPerSecond <= 0.0)
        return 0.0f;
    return static_cast<float>(m_wave.GetWave()->GetSize() / bytesPerSecond);
}

void CSampleSource::WriteSampleInfo(std::ostream& out)
{
    // The size is shown in whole kilobytes, rounded down by the shift: 352800 bytes prints 344 KB.
    out << "Time: " << GetDuration() << " s\nChannels: " << GetChannels() << "\nFrequency: " << GetSamplesPerSecond()
        << "\nBits: " << GetBitsPerSample() << "\nSize: " << (m_wave.GetWave()->GetSize() >> 10) << " KB\n";
}

void CSampleSource::WriteInfo(std::ostream& out)
{
    CSound::WriteInfo(out);
    WriteSampleInfo(out);
}
