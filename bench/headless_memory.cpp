// The memory of a headless run, through the game program: VAV 1 played headless with every frame drawn
// and again with none drawn (--draw-every 0), one world tick a frame (--dt 0.05), seed 2, where the idle
// player holds the level past tick 5,400 (at seed 1 it is lost at tick 2,573, which would cut the runs
// short). Prints each run's peak resident set (the process's own, from its figures as it is reaped) and
// wall time, and the ratio of the two peaks, with the machine's load average before and after. A drawing
// run should hold about what a run that draws nothing holds: the driver's memory for a frame or two, not
// a queue of them.
//
//   bench_headless_memory [--ticks N] [--size WxH]
//
// The program's own standard output and error are discarded.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchTimes.h"
#include "tests/support/PeakMemoryRun.h"

namespace {

struct Options {
    std::string ticks = "3000";
    std::string size = "1024x768";
};

// One run of the game program; a peak of -1 when it did not end with 0.
brktest::PeakMemoryRun Run(const Options& o, const char* drawEvery)
{
    brktest::PeakMemoryRun run =
        brktest::RunForPeakMemory({"--headless", "--level", "vav_01", "--size", o.size, "--dt", "0.05", "--seed", "2",
                                   "--ticks", o.ticks, "--draw-every", drawEvery},
                                  "/dev/null", "/dev/null");
    if (run.exitCode != 0)
        run.peakKb = -1;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    const bool parsed = brkbench::ParseOptionPairs(argc, argv, [&](const std::string& a, const std::string& v) {
        if (a == "--ticks")
            o.ticks = v;
        else if (a == "--size")
            o.size = v;
        else
            return false;
        return true;
    });
    if (!parsed || std::strtol(o.ticks.c_str(), nullptr, 10) <= 0) {
        std::fprintf(stderr, "usage: bench_headless_memory [--ticks N] [--size WxH]\n");
        return 2;
    }
    std::printf("The peak resident memory of VAV 1 headless, %s, --dt 0.05, seed 2, %s ticks\n", o.size.c_str(),
                o.ticks.c_str());
    brkbench::PrintLoadAverage("before");
    std::fflush(stdout);
    const brktest::PeakMemoryRun drawn = Run(o, "1");
    const brktest::PeakMemoryRun undrawn = Run(o, "0");
    brkbench::PrintLoadAverage("after");
    if (drawn.peakKb < 0 || undrawn.peakKb < 0) {
        std::fprintf(stderr, "the game program failed (run it with the same arguments to see why)\n");
        return 1;
    }
    std::printf("  %-29s %7.1f MB at the peak, %6.1f s\n", "every frame drawn:", drawn.peakKb / 1024.0, drawn.seconds);
    std::printf("  %-29s %7.1f MB at the peak, %6.1f s\n", "none drawn (--draw-every 0):", undrawn.peakKb / 1024.0,
                undrawn.seconds);
    std::printf("  drawn over undrawn: %.2f\n", double(drawn.peakKb) / double(undrawn.peakKb));
    return 0;
}
