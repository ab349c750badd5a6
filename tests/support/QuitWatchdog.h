#pragma once
// Close requests, after a while, until stopped: a test whose screens do not end as they must (a click
// that missed, a screen waiting for input) fails instead of waiting for ever.

#include <SDL2/SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace brktest {

class QuitWatchdog {
public:
    explicit QuitWatchdog(std::chrono::seconds after) : after_(after) {}
    QuitWatchdog(const QuitWatchdog&) = delete;
    QuitWatchdog& operator=(const QuitWatchdog&) = delete;
    ~QuitWatchdog() { Stop(); }

    // Answers whether it had to close anything.
    bool Stop()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return fired_;
    }

private:
    std::chrono::seconds after_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool fired_ = false;
    std::thread thread_{[this] {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, after_, [this] { return stop_; }))
            return;
        fired_ = true;
        while (!stop_) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_; });
        }
    }};
};

} // namespace brktest
