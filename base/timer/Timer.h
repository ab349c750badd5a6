#pragma once
// The frame clock: real time in seconds as a double, from the monotonic clock with nanosecond ticks,
// or, where that clock is refused (and when a test asks for it), from a millisecond clock. It answers
// the time since the last Reset and the time since the previous GetDelta (the frame delta).
// Each user owns its timer; not shared between threads.

#include <cstdint>

class CTimer {
public:
    CTimer();
    ~CTimer();
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    // The current tick count: nanoseconds on the high-resolution clock, else milliseconds.
    std::int64_t GetTicks() const;
    // start = last = now.
    void Reset();
    // Seconds since the last Reset.
    double GetTime() const;
    // Seconds since the previous GetDelta or Reset; the next interval starts now.
    double GetDelta();

    double GetFrequency() const { return m_frequency; }
    bool IsHighResolution() const { return m_highResolution != 0; }

    // For tests: while set, timers made afterwards use the millisecond clock.
    static void ForceLowResolution(bool force);

private:
    std::int64_t m_start = 0;
    std::int64_t m_last = 0;
    double m_frequency = 1000.0; // ticks per second
    std::uint8_t m_highResolution = 0;
};
