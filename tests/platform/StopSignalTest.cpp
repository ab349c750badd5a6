// The stop signals' handlers, in a child process of their own each: a second stop signal does not end the
// process (the end the first one started goes on), the first one's grace timer still ends it with the
// first one's status, and an end on a stop (the timer's, a script's check) removes the temporary files
// guarded at that moment and none that were let go.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/process/StopSignal.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct Case {
    const char* name;
    int first, second;
    bool scriptEnds; // the end comes from a script's check (EndOnStop) after the signals, not the timer
};

// What a child reports through its pipe after both signals: that it lives, whether a stop is asked,
// and the status it would end with.
struct Report {
    char alive = 0;
    char stopping = 0;
    int status = 0;
};

// A bound, not a measurement: the grace is 0.8 s.
bool EndedWithin(pid_t pid, int& status, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

TEST(StopSignal, ASecondStopSignalLetsTheFirstOnesEndFinishAndItsStatusStands)
{
    const Case cases[] = {
        {"SIGHUP twice", SIGHUP, SIGHUP, false},
        {"SIGTERM then SIGHUP", SIGTERM, SIGHUP, false},
        {"SIGINT twice", SIGINT, SIGINT, false},
        {"SIGHUP then SIGTERM, a script's check ends it", SIGHUP, SIGTERM, true},
    };
    const std::string folder = brktest::MakeTempDir("stop-signal");
    struct Child {
        pid_t pid = -1;
        int pipe = -1;
        std::string guarded, released;
    };
    Child children[std::size(cases)];
    // The children run side by side: each waits out its own grace.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Child& child = children[i];
        child.guarded = folder + "/settings.reg.tmp" + std::to_string(i);
        child.released = folder + "/game" + std::to_string(i) + ".sav";
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const Case c = cases[i];
        const char* guarded = child.guarded.c_str();
        const char* released = child.released.c_str();
        child.pid = fork();
        ASSERT_GE(child.pid, 0);
        if (child.pid == 0) {
            ::close(ends[0]);
            plat::InstallStopSignals();
            // One file still being written, one written and renamed (its guard let go).
            plat::TemporaryFileGuard writing(guarded);
            plat::TemporaryFileGuard written(released);
            for (const char* path : {guarded, released}) {
                const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd < 0 || ::write(fd, "x", 1) != 1)
                    ::_exit(2);
                ::close(fd);
            }
            written.Release();
            ::raise(c.first);
            ::raise(c.second);
            Report report{1, static_cast<char>(plat::StopRequested() ? 1 : 0), plat::StopExitCode()};
            if (::write(ends[1], &report, sizeof report) != static_cast<ssize_t>(sizeof report))
                ::_exit(3);
            if (c.scriptEnds)
                plat::EndOnStop();
            for (;;)
                ::pause(); // until the grace timer ends the process
        }
        ::close(ends[1]);
        child.pipe = ends[0];
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Child& child = children[i];
        SCOPED_TRACE(c.name);
        Report report;
        const ssize_t got = ::read(child.pipe, &report, sizeof report);
        ::close(child.pipe);
        int status = 0;
        // (Every child is waited for, whatever an earlier one showed.)
        EXPECT_TRUE(EndedWithin(child.pid, status, std::chrono::seconds(20))) << "the grace timer did not end it";
        EXPECT_EQ(got, static_cast<ssize_t>(sizeof report)) << "the second signal ended the process";
        EXPECT_EQ(report.alive, 1);
        EXPECT_EQ(report.stopping, 1);
        EXPECT_EQ(report.status, 128 + c.first);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 128 + c.first);
        EXPECT_FALSE(fs::exists(child.guarded)) << "the file still being written was left";
        EXPECT_TRUE(fs::exists(child.released)) << "a file let go was removed";
    }
}

} // namespace
