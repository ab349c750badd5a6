// The memory of a headless run, through the game program: VAV 1 played headless with every frame drawn
// and again with none drawn (--draw-every 0), one world tick a frame (--dt 0.05), seed 1. Prints each
// run's peak resident set (the process's own, from its figures as it is reaped) and wall time, and the
// ratio of the two peaks, with the machine's load average before and after. A drawing run should hold
// about what a run that draws nothing holds: the driver's memory for a frame or two, not a queue of them.
//
//   bench_headless_memory [--ticks N] [--size WxH]
//
// The program's own standard output and error are discarded.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchTimes.h"

extern char** environ;

namespace {

struct Options {
    std::string ticks = "3000";
    std::string size = "1024x768";
};

bool Parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return false;
        const std::string v = argv[++i];
        if (a == "--ticks")
            o.ticks = v;
        else if (a == "--size")
            o.size = v;
        else
            return false;
    }
    return std::strtol(o.ticks.c_str(), nullptr, 10) > 0;
}

struct Figures {
    long peakKb = -1;
    double seconds = 0.0;
};

// One run of the game program; a peak of -1 when it did not end with 0.
Figures Run(const Options& o, const char* drawEvery)
{
    const std::string program = std::string(BRK_BINARY_DIR) + "/brandelkorum";
    std::vector<std::string> args = {program, "--headless", "--level", "vav_01",  "--size", o.size,         "--dt",
                                     "0.05",  "--seed",     "1",       "--ticks", o.ticks,  "--draw-every", drawEvery};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Figures figures;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return figures;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return figures;
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.peakKb = usage.ru_maxrss;
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: bench_headless_memory [--ticks N] [--size WxH]\n");
        return 2;
    }
    std::printf("The peak resident memory of VAV 1 headless, %s, --dt 0.05, seed 1, %s ticks\n", o.size.c_str(),
                o.ticks.c_str());
    brkbench::PrintLoadAverage("before");
    std::fflush(stdout);
    const Figures drawn = Run(o, "1");
    const Figures undrawn = Run(o, "0");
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
