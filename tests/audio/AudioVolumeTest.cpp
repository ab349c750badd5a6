// Decibels and linear gains.

#include <gtest/gtest.h>

#include "audio/AudioVolume.h"

namespace {

// Gains at or below 1e-5, including 0 and negative ones, give the floor of -100 dB; above it the
// result is 20*log10(gain), for example 0.5 gives -6.0206 dB.
TEST(AudioVolume, DecibelsFromGains)
{
    struct Case {
        float gain;
        float db;
        float tolerance;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 0.0f},
        {0.5f, -6.0206f, 1e-4f},
        {0.1f, -20.0f, 1e-4f},
        {2.0f, 6.0206f, 1e-4f},
        {0.0f, -100.0f, 0.0f},
        {-1.0f, -100.0f, 0.0f},
        {1e-5f, -100.0f, 0.0f},          // strictly greater
        {1.0001e-5f, -99.99996f, 1e-3f}, // just above: from the logarithm
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AudioDbFromLinear(c.gain), c.db, c.tolerance) << c.gain;
}

// Inverse mapping: -20 dB gives 0.1, and -100 dB gives 1e-5, which maps back exactly onto the
// floor; other round trips stay within 1e-4 dB.
TEST(AudioVolume, GainsFromDecibelsAndBack)
{
    EXPECT_EQ(AudioLinearFromDb(0.0f), 1.0f);
    EXPECT_NEAR(AudioLinearFromDb(-20.0f), 0.1f, 1e-7f);
    EXPECT_NEAR(AudioLinearFromDb(-100.0f), 1e-5f, 1e-11f);
    EXPECT_EQ(AudioDbFromLinear(AudioLinearFromDb(-100.0f)), -100.0f);
    for (float db : {-4.0f, -10.0f, -37.5f, 3.0f})
        EXPECT_NEAR(AudioDbFromLinear(AudioLinearFromDb(db)), db, 1e-4f) << db;
}

} // namespace
