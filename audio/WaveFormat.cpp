/*
 * Builds the PCM format record that the DirectSound device hands to its primary and environment
 * buffers.
 */
#include "audio/WaveFormat.h"

WAVEFORMATEX AudioMakeWaveFormat(int channels, int samplesPerSecond, int bitsPerSample)
{
    WAVEFORMATEX f{};
    f.formatTag = WAVE_FORMAT_PCM;
    f.channels = static_cast<std::uint16_t>(channels);
    f.samplesPerSec = static_cast<std::uint32_t>(samplesPerSecond);
    // The division comes first: 16 bits and 2 channels give 4 bytes, and 44100 Hz then gives
    // 176400 bytes per second.
    f.blockAlign = static_cast<std::uint16_t>(bitsPerSample / 8 * channels);
    f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
    f.bitsPerSample = static_cast<std::uint16_t>(bitsPerSample);
    f.extraSize = 0;
    return f;
}
