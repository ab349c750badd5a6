// The physical memory figures of the statistics overlay.
#include <gtest/gtest.h>

#include "base/sysinfo/Memory.h"

TEST(SysinfoMemoryTest, TheMachineHasMemoryAndSomeOfItIsAvailable)
{
    const physical_memory_t m = query_physical_memory();
    EXPECT_GT(m.total_bytes, 1ull << 20);
    EXPECT_GT(m.available_bytes, 0u);
    EXPECT_LE(m.available_bytes, m.total_bytes);
}
