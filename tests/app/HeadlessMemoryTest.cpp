// The memory of a headless run that draws: the game program plays VAV 1 at 1024 x 768 with every frame
// drawn and holds about what a windowed run holds. The offscreen surface's buffer swap waits for no
// frame, so without a wait of the program's own the driver queues frame after frame, and a run of a few
// thousand ticks would hold gigabytes. No screenshot is asked for: its read-back finishes every frame and
// would hide the queue.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace {

struct MeasuredRun {
    int exitCode = -1;
    long peakKb = -1; // the process's own peak resident set
};

// Runs the game program with `args`, its output to files in a fresh folder, and takes the peak resident
// set of that one process from its own figures as it is reaped (not the largest of every child reaped so
// far, which RUSAGE_CHILDREN gives).
MeasuredRun RunMeasured(const std::vector<std::string>& args)
{
    const std::string folder = brktest::MakeTempDir("headless_memory");
    const std::string out = folder + "/out.txt";
    const std::string err = folder + "/err.txt";
    const std::string program = std::string(BRK_BINARY_DIR) + "/brandelkorum";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    MeasuredRun run;
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.peakKb = usage.ru_maxrss;
    return run;
}

TEST(HeadlessMemory, ADrawingRunOfThreeThousandTicksHoldsWhatAWindowedRunHolds)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory would be measured";
#endif
    // A window holds 130 to 145 MB at any size up to 1280 x 1024, a run that draws nothing about 130; the
    // queued frames took gigabytes.
    const MeasuredRun run = RunMeasured(
        {"--headless", "--level", "vav_01", "--size", "1024x768", "--dt", "0.05", "--seed", "1", "--ticks", "3000"});
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_GT(run.peakKb, 0);
    EXPECT_LT(run.peakKb, 400L * 1024) << "KB at the peak";
}

} // namespace
