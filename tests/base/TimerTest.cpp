// The frame clock on both of its clocks.

#include <gtest/gtest.h>

#include <cmath>

#include "base/timer/Timer.h"

namespace {

TEST(Timer, DeltaStartsTheNextIntervalAndLeavesTheTimeAlone)
{
    CTimer timer;
    EXPECT_TRUE(timer.IsHighResolution());
    EXPECT_EQ(timer.GetFrequency(), 1e9);
    volatile double sink = 0;
    for (int i = 0; i < 200000; ++i)
        sink = sink + std::sqrt(static_cast<double>(i));
    double first = timer.GetDelta();
    double second = timer.GetDelta();
    EXPECT_GT(first, 0.0);
    EXPECT_GE(second, 0.0);
    EXPECT_LT(second, first); // near zero: nothing happened between the two calls
    double time = timer.GetTime();
    EXPECT_GE(time, first + second); // GetDelta did not move the start
    timer.Reset();
    EXPECT_LT(timer.GetTime(), time);
}

TEST(Timer, TheMillisecondClockMovesInSteps)
{
    CTimer::ForceLowResolution(true);
    CTimer timer;
    CTimer::ForceLowResolution(false);
    EXPECT_FALSE(timer.IsHighResolution());
    EXPECT_EQ(timer.GetFrequency(), 1000.0);
    double previous = 0.0;
    int changes = 0;
    // Watch the clock move a few times: every value is a whole number of milliseconds.
    for (int spin = 0; spin < 50000000 && changes < 3; ++spin) {
        double now = timer.GetTime();
        double milliseconds = now * 1000.0;
        ASSERT_NEAR(milliseconds, std::round(milliseconds), 1e-6);
        if (now != previous) {
            EXPECT_GE(now - previous, 0.001 - 1e-9);
            previous = now;
            ++changes;
        }
    }
    EXPECT_EQ(changes, 3);
}

} // namespace
