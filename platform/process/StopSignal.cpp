#include "platform/process/StopSignal.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/time.h>
#include <unistd.h>

namespace plat {

namespace {

std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written by a signal handler");

// The temporary files an end removes. A slot is taken (free -> filling), its path copied, then held; the
// end takes a held slot (held -> removed) before it unlinks the path, so that it never reads a path while
// it is written, and a writer letting go (held -> free) of a slot the end took leaves it taken.
enum SlotState : int { kSlotFree, kSlotFilling, kSlotHeld, kSlotRemoved };
constexpr int kTemporarySlots = 8;
constexpr std::size_t kTemporaryPathBytes = 4096;
struct TemporarySlot {
    std::atomic<int> state{kSlotFree};
    char path[kTemporaryPathBytes];
};
TemporarySlot g_temporaries[kTemporarySlots];

// Async-signal-safe: atomics and unlink only.
void RemoveGuardedTemporaries()
{
    for (TemporarySlot& slot : g_temporaries) {
        int held = kSlotHeld;
        if (slot.state.compare_exchange_strong(held, kSlotRemoved))
            ::unlink(slot.path);
    }
}

void OnGraceSpent(int)
{
    RemoveGuardedTemporaries();
    ::_exit(128 + g_stopSignal.load());
}

void OnStopSignal(int signal)
{
    // Only the first stop arms the timer; a later one leaves the end under way to finish within it.
    int expected = 0;
    if (!g_stopSignal.compare_exchange_strong(expected, signal))
        return;
    itimerval grace{};
    grace.it_value.tv_sec = kStopGraceMilliseconds / 1000;
    grace.it_value.tv_usec = (kStopGraceMilliseconds % 1000) * 1000;
    ::setitimer(ITIMER_REAL, &grace, nullptr);
}

// The stop signals and the timer's are held back while one of these handlers runs.
void Handle(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int held : {SIGTERM, SIGINT, SIGHUP, SIGALRM})
        sigaddset(&action.sa_mask, held);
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
    RemoveGuardedTemporaries();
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

TemporaryFileGuard::TemporaryFileGuard(const char* path)
{
    const std::size_t length = path != nullptr ? std::strlen(path) : kTemporaryPathBytes;
    if (length == 0 || length >= kTemporaryPathBytes)
        return;
    for (int i = 0; i < kTemporarySlots; ++i) {
        int free = kSlotFree;
        if (!g_temporaries[i].state.compare_exchange_strong(free, kSlotFilling))
            continue;
        std::memcpy(g_temporaries[i].path, path, length + 1);
        g_temporaries[i].state.store(kSlotHeld);
        slot_ = i;
        return;
    }
}

void TemporaryFileGuard::Release()
{
    if (slot_ < 0)
        return;
    int held = kSlotHeld;
    g_temporaries[slot_].state.compare_exchange_strong(held, kSlotFree);
    slot_ = -1;
}

void RequestStopForTest(int signal) { g_stopSignal.store(signal); }

void ClearStopForTest() { g_stopSignal.store(0); }

} // namespace plat
