#include "platform/process/StopSignal.h"

#include <atomic>
#include <csignal>
#include <cstdio>

#include <sys/time.h>
#include <unistd.h>

namespace plat {

namespace {

std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written by a signal handler");

void OnGraceSpent(int) { ::_exit(128 + g_stopSignal.load()); }

void OnStopSignal(int signal)
{
    int expected = 0;
    if (!g_stopSignal.compare_exchange_strong(expected, signal))
        ::_exit(128 + expected); // asked twice: at once
    itimerval grace{};
    grace.it_value.tv_sec = kStopGraceMilliseconds / 1000;
    grace.it_value.tv_usec = (kStopGraceMilliseconds % 1000) * 1000;
    ::setitimer(ITIMER_REAL, &grace, nullptr);
}

void Handle(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

void InstallStopSignals()
{
    Handle(SIGALRM, OnGraceSpent);
    Handle(SIGTERM, OnStopSignal);
    Handle(SIGINT, OnStopSignal);
    // The terminal the game was started from closing ends it as SIGTERM does, unless the program was
    // started to outlive its terminal (nohup), which leaves the signal ignored.
    struct sigaction hangup {};
    if (::sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN)
        Handle(SIGHUP, OnStopSignal);
    IgnoreFileSizeSignal();
}

bool StopRequested() { return g_stopSignal.load(std::memory_order_relaxed) != 0; }

int StopExitCode()
{
    const int signal = g_stopSignal.load();
    return signal != 0 ? 128 + signal : 0;
}

void EndOnStop()
{
    std::fflush(nullptr);
    ::_exit(StopExitCode());
}

void IgnoreFileSizeSignal()
{
    static const bool ignored = [] {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        return ::sigaction(SIGXFSZ, &ignore, nullptr) == 0;
    }();
    (void)ignored;
}

void RequestStopForTest(int signal) { g_stopSignal.store(signal); }

void ClearStopForTest() { g_stopSignal.store(0); }

} // namespace plat
