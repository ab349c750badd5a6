// The memory of a headless run that draws: the game program plays 3,000 ticks of VAV 1 at 1024 x 768 with
// every frame drawn and holds about what a windowed run holds. The offscreen surface's buffer swap waits
// for no frame, so without a wait of the program's own the driver queues frame after frame, and a run of a
// few thousand ticks would hold gigabytes. No screenshot is asked for: its read-back finishes every frame
// and would hide the queue. The run is at seed 2, where the idle player holds VAV 1 past tick 5,400 (at
// seed 1 it is lost at tick 2,573, and the run ends there): its last digest line says it drew them all.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/PeakMemoryRun.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(HeadlessMemory, ADrawingRunOfThreeThousandTicksHoldsWhatAWindowedRunHolds)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory would be measured";
#endif
    // A window holds 130 to 145 MB at any size up to 1280 x 1024, a run that draws nothing about 130; the
    // queued frames took gigabytes.
    const std::string folder = brktest::MakeTempDir("headless_memory");
    const brktest::PeakMemoryRun run =
        brktest::RunForPeakMemory({"--headless", "--level", "vav_01", "--size", "1024x768", "--dt", "0.05", "--seed",
                                   "2", "--ticks", "3000", "--digest"},
                                  folder + "/out.txt", folder + "/err.txt");
    ASSERT_EQ(run.exitCode, 0);
    std::string last;
    std::ifstream out(folder + "/out.txt");
    for (std::string line; std::getline(out, line);)
        if (line.rfind("tick ", 0) == 0 && line.find(" digest ") != std::string::npos)
            last = line.substr(0, line.find(" digest "));
    EXPECT_EQ(last, "tick 3000") << "the level ended before its ticks were drawn";
    ASSERT_GT(run.peakKb, 0);
    EXPECT_LT(run.peakKb, 400L * 1024) << "KB at the peak";
}

} // namespace
