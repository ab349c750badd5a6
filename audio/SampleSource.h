#pragma once
// The audio library's static source: a whole WAV sample from the device's wave cache. Without
// output Play sets a playing flag and answers false, Stop clears it and answers false.

#include <cstdint>

#include "audio/Sound.h"
#include "audio/WaveCache.h"

class CSampleSource : public virtual CSound {
public:
    // Finds the file in the cache (or adds it) and holds a use of its wave.
    CSampleSource(CWaveCache* cache, const char* fileName, std::uint32_t flags);
    CSampleSource(const CSampleSource& other);

    CSound* Clone() override;
    int Read(void* destination, int bytes) override;
    bool SetPlayPosition(float seconds) override;
    bool Play() override;
    bool Stop() override;
    bool IsPlaying() override;
    int GetChannels() override;
    int GetSamplesPerSecond() override;
    int GetBitsPerSample() override;
    // Data bytes / (bits x channels x rate / 8); 0 for a format without rate, channels or bits.
    float GetDuration() override;
    void WriteInfo(std::ostream& out) override;

    CWave* GetWave() const { return m_wave.GetWave(); }

protected:
    // The lines after the control lines: time, channels, frequency, bits, size.
    void WriteSampleInfo(std::ostream& out);

    CWaveRef m_wave;
    bool m_playing = false;
};
