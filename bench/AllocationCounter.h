#pragma once
// Counts every heap allocation of a benchmark program, for the benchmarks that show a hot path allocates
// nothing once its pools have grown. It replaces the global operator new and delete, so include it in
// the one source file of a benchmark program and read `g_allocations` before and after the timed work.

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> g_allocations{0};

// The counting operator new forwards to malloc, so its delete frees: g++ cannot see that the two belong
// together once it inlines them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
