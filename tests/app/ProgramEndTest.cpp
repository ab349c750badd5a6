// The program holds up against what a modder, the system or the player's command line does, through the
// program itself (a copy of the trial program beside a patch archive of the trial level with files
// changed): a mission script that never returns ends the run with a script error naming its procedure
// and line; SIGTERM during a long script call, during a level and at the main menu ends it with the
// status a death by the signal has (143); command-line files named from the current folder ("./",
// "../") are files of the disk; an empty environment file or a cut model is named in the first line of
// the error.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "script/ScriptProgram.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kTrialGame = BRK_FIXTURE_GAME;
constexpr int kSignalEndStatus = 128 + SIGTERM;

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The first report of an error output: its first two lines that are not empty (the module, kind and
// location, then the message).
std::string FirstReport(const std::string& text)
{
    std::istringstream lines(text);
    std::string report;
    int taken = 0;
    for (std::string line; taken < 2 && std::getline(lines, line);)
        if (line.find_first_not_of(" \r\t") != std::string::npos) {
            report += (taken++ == 0 ? "" : " / ") + line;
        }
    return report;
}

// A copy of the trial program (linked where the file system allows) beside the game's archive and a
// patch archive of the trial level as `change` leaves its files.
class PatchedGame {
public:
    PatchedGame(const std::string& tag, const std::function<void(const std::string& stage)>& change)
        : folder_(brktest::MakeTempDir(tag))
    {
        const std::string stage = folder_ + "/stage";
        fs::copy(std::string(BRK_SOURCE_DIR) + "/tests/fixtures/game", stage, fs::copy_options::recursive);
        change(stage);
        const std::string zrk = std::string(BRK_BINARY_DIR) + "/tools/zrk";
        packed_ =
            std::system((Quote(zrk) + " pack " + Quote(stage) + " " + Quote(folder_ + "/patch.zrk") + " > /dev/null")
                            .c_str()) == 0;
        std::error_code error;
        fs::create_symlink(kTrialGame + "/brandelkorum.zrk", folder_ + "/brandelkorum.zrk", error);
        fs::create_hard_link(kTrialGame + "/brandelkorum", program(), error);
        if (error)
            fs::copy_file(kTrialGame + "/brandelkorum", program());
    }
    bool packed() const { return packed_; }
    const std::string& folder() const { return folder_; }
    std::string program() const { return folder_ + "/brandelkorum"; }

private:
    std::string folder_;
    bool packed_ = false;
};

// The trial mission with `procedures` added before its Idle and `idle` at the start of Idle's body;
// false when the mission has no Idle to change.
bool ChangeMission(const std::string& stage, const std::string& procedures, const std::string& idle)
{
    const std::string path = stage + "/vav_01/mission.sss";
    std::string text = brktest::ReadWholeFile(path).value_or("");
    const std::size_t at = text.find("long Idle(float t)");
    const std::size_t body = at == std::string::npos ? at : text.find('{', at);
    if (body == std::string::npos)
        return false;
    text.insert(body + 1, "\n" + idle + "\n");
    text.insert(at, procedures + "\n");
    WriteFile(path, text);
    return true;
}

// A started run of a program whose output goes to files of its folder.
class StartedRun {
public:
    StartedRun(const std::string& program, const std::vector<std::string>& args, const std::string& folder)
        : out_(folder + "/out.txt"), err_(folder + "/err.txt")
    {
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0 || std::freopen(out_.c_str(), "w", stdout) == nullptr ||
                std::freopen(err_.c_str(), "w", stderr) == nullptr)
                _exit(127);
            ::setenv("BRANDELKORUM_HOME", folder.c_str(), 1);
            ::setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ~StartedRun()
    {
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    std::string out() const { return brktest::ReadWholeFile(out_).value_or(""); }
    std::string err() const { return brktest::ReadWholeFile(err_).value_or(""); }
    // Waits (a bound, not a measurement) until `ready` holds of the output.
    bool WaitFor(const std::function<bool(const std::string&)>& ready, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (ready(out()))
                return true;
            if (Ended(std::chrono::milliseconds(0)))
                return ready(out());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Whether the run ended within `limit`; its status then.
    bool Ended(std::chrono::milliseconds limit)
    {
        if (done_)
            return true;
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            if (waitpid(pid_, &status_, WNOHANG) == pid_) {
                done_ = true;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    int exitCode() const { return done_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    void Signal(int signal) const { kill(pid_, signal); }

private:
    std::string out_, err_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool done_ = false;
};

bool Digesting(const std::string& out) { return out.find("tick 20 digest ") != std::string::npos; }

TEST(ProgramEnd, AMissionProcedureThatNeverReturnsEndsTheRunWithAScriptErrorNamingIt)
{
    bool changed = false;
    PatchedGame game("runaway", [&](const std::string& stage) {
        changed = ChangeMission(stage,
                                "long calls;\n"
                                "void Linger()\n{\n    float x;\n    float z;\n    z = 0.0;\n"
                                "    for(x = 0.0; x > -1.0; x += 0.0){ z += 1.0; }\n}\n",
                                "    calls += 1;\n    if(calls == 10){\n        Linger();\n    }");
    });
    ASSERT_TRUE(changed) << "the trial mission has no Idle";
    ASSERT_TRUE(game.packed());
    StartedRun run(game.program(), {"--headless", "--level", "vav_01", "--dt", "0.05", "--digest"}, game.folder());
    ASSERT_TRUE(run.started());
    // Within the budget's few seconds of script (the bound leaves room for a loaded machine).
    ASSERT_TRUE(run.Ended(std::chrono::seconds(60))) << "the endless loop was not stopped";
    EXPECT_NE(run.exitCode(), 0);
    const std::string first = FirstReport(run.err());
    EXPECT_NE(first.find("RTS Error"), std::string::npos) << run.err();
    EXPECT_NE(first.find("step budget exceeded in procedure Linger"), std::string::npos) << run.err();
    // The loop's line of the mission file.
    const std::string mission = brktest::ReadWholeFile(game.folder() + "/stage/vav_01/mission.sss").value_or("");
    std::size_t line = 1;
    for (std::size_t i = 0; i < mission.find("for(x = 0.0"); ++i)
        line += mission[i] == '\n' ? 1 : 0;
    EXPECT_NE(first.find("line " + std::to_string(line) + " "), std::string::npos) << run.err();
}

TEST(ProgramEnd, SigtermEndsTheRunWithinMomentsInAScriptCallInALevelAndAtTheMenu)
{
    // Every Idle after the twentieth tick runs a loop of over half the budget's steps (seconds of script).
    const std::string iterations = std::to_string(kScriptGameStepBudget / 8);
    bool changed = false;
    PatchedGame game("sigterm", [&](const std::string& stage) {
        changed = ChangeMission(stage,
                                "long calls;\n"
                                "void Dawdle()\n{\n    long i;\n    float z;\n    z = 0.0;\n"
                                "    for(i = 0; i < " +
                                    iterations + "; i += 1){ z += 1.0; }\n}\n",
                                "    calls += 1;\n    if(calls > 21){\n        Dawdle();\n    }");
    });
    ASSERT_TRUE(changed) << "the trial mission has no Idle";
    ASSERT_TRUE(game.packed());
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::string> args;
        bool digests; // waits for the level's digest lines, else a moment for the menu
    };
    const Case cases[] = {
        {"a long script call", game.program(), {"--headless", "--level", "vav_01", "--dt", "0.05", "--digest"}, true},
        {"a level",
         kTrialGame + "/brandelkorum",
         {"--headless", "--level", "vav_01", "--dt", "0.05", "--digest"},
         true},
        {"the main menu", kTrialGame + "/brandelkorum", {"--headless", "--skip-setup", "--skip-intro"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = brktest::MakeTempDir("sigterm-run");
        StartedRun run(c.program, c.args, folder);
        ASSERT_TRUE(run.started());
        if (c.digests) {
            ASSERT_TRUE(run.WaitFor(Digesting, std::chrono::seconds(60))) << run.err();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(c.digests ? 300 : 3000));
        ASSERT_FALSE(run.Ended(std::chrono::milliseconds(0))) << run.err();
        run.Signal(SIGTERM);
        // A bound, not a measurement: the program ends within a second of the signal; a loaded machine
        // gets some more.
        ASSERT_TRUE(run.Ended(std::chrono::seconds(5))) << "SIGTERM did not end the run";
        EXPECT_EQ(run.exitCode(), kSignalEndStatus) << run.err();
    }
}

TEST(ProgramEnd, ARecordingNamedFromTheCurrentFolderIsAFileOfTheDisk)
{
    // A recording of nothing but its header, in the run's folder and in a folder beside it.
    const std::string folder = brktest::MakeTempDir("replay-path");
    fs::create_directories(folder + "/run");
    WriteFile(folder + "/run/x.rec", "UI_REGISTER\n\n");
    WriteFile(folder + "/x.rec", "UI_REGISTER\n\n");
    for (const char* path : {"./x.rec", "../x.rec", "x.rec"}) {
        SCOPED_TRACE(path);
        const brktest::GameProgramRun run = brktest::RunGameProgram(
            kTrialGame + "/brandelkorum", std::string("--headless --level vav_01 --dt 0.05 --ticks 3 --replay ") + path,
            "replay-path", folder + "/run");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("Invalid path!"), std::string::npos) << run.err;
    }
}

TEST(ProgramEnd, AnEmptyOrCutFileOfTheLevelIsNamedInTheFirstLineOfTheError)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        std::string file;    // named in the first line
        std::string message; // of the first line
    };
    const Case cases[] = {
        {"an empty environment", [](const std::string& stage) { WriteFile(stage + "/meadow/meadow.env", ""); },
         "meadow.env", "The file holds no command!"},
        {"a cut model",
         [](const std::string& stage) {
             const std::string path = stage + "/vav_01/hull.ase";
             const std::string text = brktest::ReadWholeFile(path).value_or("");
             WriteFile(path, text.substr(0, text.size() / 2));
         },
         "hull.ase", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchedGame game("bad-file", c.change);
        ASSERT_TRUE(game.packed());
        const brktest::GameProgramRun run =
            brktest::RunGameProgram(game.program(), "--headless --level vav_01 --dt 0.05 --ticks 3", "bad-file-run");
        EXPECT_NE(run.exitCode, 0);
        const std::string first = FirstReport(run.err);
        EXPECT_NE(first.find("Error"), std::string::npos) << run.err;
        EXPECT_NE(first.find(c.file), std::string::npos) << run.err;
        EXPECT_NE(first.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Could not free cache"), std::string::npos) << run.err;
    }
}

} // namespace
