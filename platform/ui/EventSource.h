#pragma once
// Where the dialog layer's loop gets its input and its time from.
//
// The loop asks an event source for the next waiting input event (never waiting), for the time, and
// to sleep until an event arrives or a timeout passes. The program's source turns the window system's
// events into these; tests use ManualEventSource, which holds a script of events at given times and a
// clock that moves only when the loop sleeps, so a test of timers runs in no real time.
//
// What a source delivers:
// - positions in pixels of the screen surface (the main window's client area), top-left origin;
// - key codes as the desktop's virtual-key codes (VK_ESCAPE, VK_RETURN, VK_BACK, 'A'..'Z', '0'..'9');
// - characters as produced by typing, in the game's code page, printable ones only: the loop itself
//   makes the character 8 from a VK_BACK key press, as the desktop's key translation does;
// - a close request when the desktop asks the program to close (the window's close button).
//
// Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>

namespace plat::ui {

enum class MouseButton { Left, Right, Middle };

struct InputEvent {
    enum class Kind { MouseMove, ButtonDown, ButtonUp, Wheel, KeyDown, KeyUp, Char, Close };
    Kind kind = Kind::MouseMove;
    int x = 0; // pointer position (all mouse kinds)
    int y = 0;
    MouseButton button = MouseButton::Left;
    int wheel = 0;          // Wheel: 120 per notch, positive away from the user
    std::uint32_t code = 0; // KeyDown/KeyUp: virtual-key code; Char: the character
};

class EventSource {
public:
    static constexpr std::uint64_t kForever = std::numeric_limits<std::uint64_t>::max();
    virtual ~EventSource() = default;
    // Takes the next waiting event; false when none waits. Never blocks.
    virtual bool Poll(InputEvent& event) = 0;
    // Sleeps until an event waits or `milliseconds` have passed (kForever: until an event).
    virtual void Wait(std::uint64_t milliseconds) = 0;
    // Milliseconds of a clock that never goes back.
    virtual std::uint64_t Now() = 0;
};

// A scripted source for tests: events (and actions) queued at clock times; the clock starts at 0 and
// moves forward only in Wait (to the next queued time or by the timeout, whichever comes first) or by
// Advance. A Wait with nothing queued and no timeout would sleep for ever: the source then runs the
// idle action when one is set, else delivers a close request so that a faulty test ends.
class ManualEventSource final : public EventSource {
public:
    // Queues an event at a time (kept in time order; equal times in the order queued).
    void At(std::uint64_t time, const InputEvent& event);
    // Queues an action (run inside Poll when its time has come, before the next event is looked at).
    void At(std::uint64_t time, std::function<void()> action);
    // Queues at the current time.
    void Push(const InputEvent& event) { At(now_, event); }
    void Push(std::function<void()> action) { At(now_, std::move(action)); }
    void SetIdleAction(std::function<void()> action) { idle_ = std::move(action); }

    // Convenience makers of events.
    static InputEvent Move(int x, int y);
    static InputEvent Down(int x, int y, MouseButton button = MouseButton::Left);
    static InputEvent Up(int x, int y, MouseButton button = MouseButton::Left);
    static InputEvent Key(std::uint32_t vk, bool down = true);
    static InputEvent Char(std::uint32_t character);
    static InputEvent Close();

    bool Poll(InputEvent& event) override;
    void Wait(std::uint64_t milliseconds) override;
    std::uint64_t Now() override { return now_; }
    void Advance(std::uint64_t milliseconds) { now_ += milliseconds; }
    bool IsDrained() const { return queue_.empty(); }
    // Sum of the time the loop asked to sleep and was given (for tests that check the loop sleeps).
    std::uint64_t SleptFor() const { return slept_; }

private:
    struct Entry {
        std::uint64_t time;
        bool isAction;
        InputEvent event;
        std::function<void()> action;
    };
    void Insert(Entry entry);

    std::deque<Entry> queue_;
    std::function<void()> idle_;
    std::uint64_t now_ = 0;
    std::uint64_t slept_ = 0;
};

} // namespace plat::ui
