// Decoding allocates nothing per frame: counts the allocations made while units are decoded.
//
// This file replaces the global operator new of the test program with a counting one that forwards
// to malloc; the count only matters between the marks of the test below.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "audio/MemoryStream.h"
#include "audio/mpeg/MpegAudioStream.h"
#include "tests/audio/MpegTestSupport.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

TEST(MpegAllocation, DecodingAllocatesNothingPerUnit)
{
    for (const char* name : {"l1-fl1.bit", "l2-fl10.bit", "l3-compl.bit", "l3-si_block.bit"}) {
        BRK_REQUIRE_MP3(name);
        const std::string bytes = mpegtest::Stream(name);
        CMemoryStream input(bytes.data(), static_cast<int>(bytes.size()), 0);
        CMpegAudioStream stream;
        ASSERT_EQ(stream.Open(&input, nullptr, nullptr, true, 0, 0), 0) << name;
        std::vector<char> out(3000);
        stream.Read(out.data(), static_cast<int>(out.size())); // warm-up: the shared tables exist now

        const long before = g_allocations.load();
        int total = 0;
        for (int i = 0; i < 40; ++i)
            total += stream.Read(out.data(), static_cast<int>(out.size()));
        stream.Seek(total / 3);
        total += stream.Read(out.data(), static_cast<int>(out.size()));
        EXPECT_EQ(g_allocations.load() - before, 0) << name;
        EXPECT_GT(total, 50000) << name;
    }
}
