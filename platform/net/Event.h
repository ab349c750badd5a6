#pragma once
// Auto-reset events that one thread may wait on several at a time (the receive thread waits on its
// receive event and its stop event). Any thread may signal; a wait that returns for an event resets it.
// All events share one lock and one condition, which is ample for the few events of a session.

#include <cstdint>

namespace plat::net {

class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Signals the event (stays signalled until a wait takes it).
    void Set();
    void Reset();

private:
    friend std::uint32_t WaitForEvents(Event* const* events, std::uint32_t count, std::uint32_t timeoutMs);
    bool signalled_ = false;
};

constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;
constexpr std::uint32_t kWaitTimeout = 0x102;

// Waits until one of the events is signalled, resets it and answers its index (the lowest signalled
// one first); kWaitTimeout after `timeoutMs` (kInfinite: no limit).
std::uint32_t WaitForEvents(Event* const* events, std::uint32_t count, std::uint32_t timeoutMs);

} // namespace plat::net
