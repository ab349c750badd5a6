/*
 * Creates, closes and waits on sound events. A wait polls the owning buffer first, then tests and
 * clears the signalled flag.
 */
#include "platform/sound/SoundEvent.h"

#include "platform/sound/SoundDevice.h"

namespace plat::sound {

Event::~Event() = default;

std::uint32_t Event::Wait(std::uint32_t /*timeoutMs*/)
{
    if (pump_)
        pump_->Poll();
    if (!signalled_)
        return kWaitTimeout;
    signalled_ = false;
    return kWaitObject0;
}

Event* CreateEvent() { return new Event(); }

void CloseEvent(Event* event)
{
    if (!event)
        return;
    // The buffer is told to forget the event before the event is deleted.
    if (event->pump_)
        event->pump_->ForgetEvent(event);
    delete event;
}

std::uint32_t WaitForEvent(Event* event, std::uint32_t timeoutMs)
{
    return event ? event->Wait(timeoutMs) : kWaitTimeout;
}

} // namespace plat::sound
