#pragma once
// An auto-reset event that only a zero-timeout wait ever tests. The sound layer signals it when a
// buffer's play cursor passes a notification position; since nothing runs in the background, a wait
// first lets the owning buffer look at how far it has played.

#include <cstdint>

#include "platform/sound/SoundTypes.h"

namespace plat::sound {

class Buffer;
class Notify;

class Event {
public:
    Event() = default;
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Signal() { signalled_ = true; }
    void Reset() { signalled_ = false; }
    // kWaitObject0 when signalled (and resets it), else kWaitTimeout. Only a zero timeout is
    // supported: nothing could signal the event while the caller waits.
    std::uint32_t Wait(std::uint32_t timeoutMs = 0);
    bool IsSignalled() const { return signalled_; }

private:
    friend class Buffer;
    friend class Notify;
    friend void CloseEvent(Event* event);
    bool signalled_ = false;
    Buffer* pump_ = nullptr; // the buffer whose notifications fire this event
};

// CreateEventA / CloseHandle / WaitForSingleObject in the driver's words.
Event* CreateEvent();
void CloseEvent(Event* event);
std::uint32_t WaitForEvent(Event* event, std::uint32_t timeoutMs);

} // namespace plat::sound
