/*
 * A scripted test source: At and Push insert entries into one time-ordered deque, Poll drains
 * every entry due at the current clock, and Wait moves the clock only as far as the next entry or
 * the timeout.
 */
#include "platform/ui/EventSource.h"

#include <algorithm>

namespace plat::ui {

void ManualEventSource::Insert(Entry entry)
{
    // upper_bound places the new entry after every entry with the same time, which is what keeps
    // equal times in queue order.
    auto where = std::upper_bound(queue_.begin(), queue_.end(), entry.time,
                                  [](std::uint64_t t, const Entry& e) { return t < e.time; });
    queue_.insert(where, std::move(entry));
}

void ManualEventSource::At(std::uint64_t time, const InputEvent& event) { Insert({time, false, event, {}}); }

void ManualEventSource::At(std::uint64_t time, std::function<void()> action)
{
    Insert({time, true, {}, std::move(action)});
}

InputEvent ManualEventSource::Move(int x, int y)
{
    InputEvent e;
    e.kind = InputEvent::Kind::MouseMove;
    e.x = x;
    e.y = y;
    return e;
}

InputEvent ManualEventSource::Down(int x, int y, MouseButton button)
{
    InputEvent e = Move(x, y);
    e.kind = InputEvent::Kind::ButtonDown;
    e.button = button;
    return e;
}

InputEvent ManualEventSource::Up(int x, int y, MouseButton button)
{
    // Up builds on Down, which builds on Move, so an Up carries both the position and the button.
    InputEvent e = Down(x, y, button);
    e.kind = InputEvent::Kind::ButtonUp;
    return e;
}

InputEvent ManualEventSource::Key(std::uint32_t vk, bool down)
{
    InputEvent e;
    e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.code = vk;
    return e;
}

InputEvent ManualEventSource::Char(std::uint32_t character)
{
    InputEvent e;
    e.kind = InputEvent::Kind::Char;
    e.code = character;
    return e;
}

InputEvent ManualEventSource::Close()
{
    InputEvent e;
    e.kind = InputEvent::Kind::Close;
    return e;
}

bool ManualEventSource::Poll(InputEvent& event)
{
    while (!queue_.empty() && queue_.front().time <= now_) {
        // The entry is moved out and popped before its action runs, so the action may queue
        // further entries; one queued at the current time is delivered by this same loop.
        Entry entry = std::move(queue_.front());
        queue_.pop_front();
        if (!entry.isAction) {
            event = entry.event;
            return true;
        }
        if (entry.action)
            entry.action();
    }
    return false;
}

void ManualEventSource::Wait(std::uint64_t milliseconds)
{
    if (!queue_.empty() && queue_.front().time <= now_)
        return;
    if (queue_.empty() && milliseconds == kForever) {
        if (idle_) {
            // The action runs from a copy, so it may replace the idle action while it runs.
            auto idle = idle_;
            idle();
        }
        if (queue_.empty())
            Push(Close());
        return;
    }
    // Example: with the clock at 100 and the first entry at 250, Wait(50) moves the clock to 150,
    // and Wait(500) or kForever moves it to 250.
    std::uint64_t until = milliseconds == kForever ? queue_.front().time : now_ + milliseconds;
    if (!queue_.empty())
        until = std::min(until, queue_.front().time);
    slept_ += until - now_;
    now_ = until;
}

} // namespace plat::ui
