#include "base/sysinfo/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <csetjmp>
#include <csignal>
#endif

namespace {

constexpr unsigned kCpuidSseBit = 0x2000000; // leaf 1, EDX bit 25

struct SseTestCache {
    bool tested = false;
    bool result = false;
};
SseTestCache g_cache;
int g_forced = -1;

#if defined(__x86_64__) || defined(__i386__)

sigjmp_buf g_probeJump;

void OnIllegalInstruction(int) { siglongjmp(g_probeJump, 1); }

// Runs one SSE instruction (clearing a register); an illegal-instruction signal means the operating
// system has not enabled SSE.
bool OperatingSystemRunsSse()
{
    struct sigaction probe {
    }, previous{};
    probe.sa_handler = OnIllegalInstruction;
    sigemptyset(&probe.sa_mask);
    if (sigaction(SIGILL, &probe, &previous) != 0)
        return false;
    volatile bool runs = false;
    if (sigsetjmp(g_probeJump, 1) == 0) {
        __asm__ volatile("xorps %%xmm0, %%xmm0" ::: "xmm0");
        runs = true;
    }
    sigaction(SIGILL, &previous, nullptr);
    return runs;
}

bool ProcessorOffersSse()
{
    // __get_cpuid_max checks that CPUID exists (the ID flag can be toggled) before using it.
    if (__get_cpuid_max(0, nullptr) == 0)
        return false;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    return (edx & kCpuidSseBit) != 0;
}

#else

bool ProcessorOffersSse() { return false; }
bool OperatingSystemRunsSse() { return false; }

#endif

} // namespace

bool cpu_has_sse()
{
    if (g_forced >= 0)
        return g_forced != 0;
    if (!g_cache.tested) {
        g_cache.result = ProcessorOffersSse() && OperatingSystemRunsSse();
        g_cache.tested = true;
    }
    return g_cache.result;
}

void cpu_force_sse(int answer) { g_forced = answer < 0 ? -1 : (answer != 0); }
