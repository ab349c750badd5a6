/*
 * Implements the events with one process-wide mutex and condition variable. Set raises an event's
 * flag under the lock and wakes every waiter. WaitForEvents checks its list again after each wake,
 * takes the lowest-indexed signalled event and clears only that one.
 */
#include "platform/net/Event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace plat::net {

namespace {

// A function-local static is built on first use, so events may be signalled from other static
// objects without depending on initialisation order.
std::mutex& EventMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::condition_variable& EventCondition()
{
    static std::condition_variable condition;
    return condition;
}

} // namespace

void Event::Set()
{
    {
        std::lock_guard<std::mutex> lock(EventMutex());
        signalled_ = true;
    }
    // The condition is shared by all events, so every waiter must be woken and check its own list.
    EventCondition().notify_all();
}

void Event::Reset()
{
    std::lock_guard<std::mutex> lock(EventMutex());
    signalled_ = false;
}

std::uint32_t WaitForEvents(Event* const* events, std::uint32_t count, std::uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(EventMutex());
    auto signalled = [&]() -> std::uint32_t {
        for (std::uint32_t i = 0; i < count; ++i)
            if (events[i] != nullptr && events[i]->signalled_)
                return i;
        return count;
    };
    std::uint32_t index = count;
    if (timeoutMs == kInfinite) {
        EventCondition().wait(lock, [&] { return (index = signalled()) < count; });
    } else {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!EventCondition().wait_until(lock, deadline, [&] { return (index = signalled()) < count; }))
            return kWaitTimeout;
    }
    // Other signalled events in the list keep their flag for a later wait.
    events[index]->signalled_ = false;
    return index;
}

} // namespace plat::net
