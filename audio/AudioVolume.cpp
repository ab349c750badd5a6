/*
 * Converts volumes between decibels and linear gain in double precision, rounding back to float,
 * so a gain of 0.5 gives about -6.02 dB and tiny gains read as silence.
 */
#include "audio/AudioVolume.h"

#include <cmath>

namespace {
constexpr float kSilentGain = 9.99999975e-06f; // 1e-5 in single precision
constexpr float kSilenceDb = -100.0f;
} // namespace

float AudioLinearFromDb(float db)
{
    float exponent = db * 0.05f;
    return static_cast<float>(std::pow(10.0, static_cast<double>(exponent)));
}

float AudioDbFromLinear(float gain)
{
    if (gain > kSilentGain)
        return static_cast<float>(20.0 * std::log10(static_cast<double>(gain)));
    return kSilenceDb;
}
