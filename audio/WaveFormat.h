#pragma once
// The PCM format record of the audio library (the 18-byte WAVEFORMATEX layout) and its builder.

#include <cstdint>

#include "platform/sound/SoundTypes.h"

using WAVEFORMATEX = plat::sound::WaveFormat;

constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

// PCM of the given channels, rate and bits: block align = bits / 8 x channels, average bytes per
// second = rate x block align, no extra bytes.
WAVEFORMATEX AudioMakeWaveFormat(int channels, int samplesPerSecond, int bitsPerSample);
