/*
 * Picks nanosecond or millisecond ticks once, at construction, and turns tick differences into
 * seconds by dividing by m_frequency.
 */
#include "base/timer/Timer.h"

#include <ctime>

namespace {

bool g_forceLowResolution = false;

constexpr double kNanosecondsPerSecond = 1e9;
constexpr double kMillisecondsPerSecond = 1000.0;

bool MonotonicNow(timespec& now) { return ::clock_gettime(CLOCK_MONOTONIC, &now) == 0; }

// The millisecond clock: the monotonic clock cut to whole milliseconds. Its resolution needs no
// raising here, so beginning and ending a 1 ms period has nothing to do.
std::int64_t Milliseconds()
{
    timespec now{};
    if (!MonotonicNow(now))
        return 0;
    // Whole milliseconds: 2 s and 345678901 ns give 2345.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

void CTimer::ForceLowResolution(bool force) { g_forceLowResolution = force; }

CTimer::CTimer()
{
    timespec resolution{};
    // g_forceLowResolution is read only here, so timers made before it is set keep their clock.
    if (!g_forceLowResolution && ::clock_getres(CLOCK_MONOTONIC, &resolution) == 0) {
        m_frequency = kNanosecondsPerSecond;
        m_highResolution = 1;
    } else {
        m_frequency = kMillisecondsPerSecond;
        m_highResolution = 0;
    }
    Reset();
}

CTimer::~CTimer() = default;

std::int64_t CTimer::GetTicks() const
{
    if (!m_highResolution)
        return Milliseconds();
    timespec now{};
    // A failed reading answers the last tick, so a GetDelta then gives 0 rather than a jump.
    if (!MonotonicNow(now))
        return m_last;
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void CTimer::Reset() { m_start = m_last = GetTicks(); }

double CTimer::GetTime() const { return static_cast<double>(GetTicks() - m_start) / m_frequency; }

double CTimer::GetDelta()
{
    std::int64_t now = GetTicks();
    // With nanosecond ticks, a difference of 16666667 over 1e9 gives about 0.0167 s. m_last then
    // moves to the same reading, so intervals neither overlap nor leave gaps.
    double delta = static_cast<double>(now - m_last) / m_frequency;
    m_last = now;
    return delta;
}
