#pragma once
// The game program run as a child of its own, with the peak resident set of that one process, taken from
// its own figures as it is reaped (wait4), not the largest of every child reaped so far, which
// RUSAGE_CHILDREN gives: for the test and the benchmark of a headless run's memory. Header only.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace brktest {

struct PeakMemoryRun {
    int exitCode = -1; // -1 when it could not be started or did not exit normally
    long peakKb = -1;  // the process's own peak resident set
    double seconds = 0.0;
};

// Runs build/brandelkorum with `args`, its standard output and error written to the files `out` and `err`.
inline PeakMemoryRun RunForPeakMemory(const std::vector<std::string>& args, const std::string& out,
                                      const std::string& err)
{
    const std::string program = std::string(BRK_BINARY_DIR) + "/brandelkorum";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    PeakMemoryRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.peakKb = usage.ru_maxrss;
    return run;
}

} // namespace brktest
