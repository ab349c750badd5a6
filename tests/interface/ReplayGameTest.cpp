// The game program with --record and --replay: a run of the fixture level driven by a written recording
// is recorded, replayed tick for tick under the same frame step, replayed at another frame rate, and a
// damaged or missing recording ends the program before the level's first tick.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// The program beside the game's archive and a patch archive holding the trial level.
const std::string kGame = std::string(BRK_FIXTURE_GAME) + "/brandelkorum";

struct GameRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs the game headless on the fixture level in `folder` with the further arguments.
GameRun RunGame(const std::string& folder, const std::vector<std::string>& args)
{
    std::string command =
        "cd " + Quote(folder) + " && LSAN_OPTIONS=detect_leaks=0 " + Quote(kGame) + " --headless --level vav_01";
    for (const std::string& a : args)
        command += " " + Quote(a);
    command += " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    GameRun run;
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.out = brktest::ReadWholeFile(folder + "/out.txt").value_or("");
    run.err = brktest::ReadWholeFile(folder + "/err.txt").value_or("");
    return run;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The recording's event lines: no header, no Camera lines; with `stamps` false each without its stamp.
std::vector<std::string> Events(const std::string& file, bool stamps = true)
{
    std::vector<std::string> out;
    for (const std::string& line : Lines(brktest::ReadWholeFile(file).value_or(""))) {
        if (line.empty() || line == "UI_REGISTER" || line.rfind("Camera ", 0) == 0)
            continue;
        if (stamps) {
            out.push_back(line);
            continue;
        }
        const std::size_t name = line.find(' ');
        const std::size_t stamp = line.find(' ', name + 1);
        out.push_back(line.substr(0, name) + (stamp == std::string::npos ? "" : line.substr(stamp)));
    }
    return out;
}

class ReplayGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = brktest::MakeTempDir("replay");
        // A run driven by the written recording: a lasso, clicks, order keys, camera steering, the wheel
        // and a console line that runs a file; its own recorder, placed last, writes what reached the level.
        recorded = RunGame(folder, {"--dt", "0.02", "--ticks", "100", "--digest", "--replay",
                                    brktest::FixturePath("interface/drive.rec"), "--record", "a.rec"});
    }

    std::string folder;
    GameRun recorded;
};

} // namespace

TEST_F(ReplayGame, UnderTheRecordingsStepAReplayMatchesItTickForTick)
{
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    std::vector<std::string> digests; // the hash lines; the side lines follow each of them
    for (const std::string& line : Lines(recorded.out))
        if (line.find(" digest ") != std::string::npos)
            digests.push_back(line);
    ASSERT_EQ(digests.size(), 5u) << recorded.out;
    // The console line read the level's layout again (a second environment): the digest moves on.
    EXPECT_NE(digests[1].substr(digests[1].find("digest")), digests[2].substr(digests[2].find("digest")));
    // Every event of the written recording reached the level and was recorded, in order.
    auto names = [](const std::vector<std::string>& events) {
        std::vector<std::string> out;
        for (const std::string& e : events)
            out.push_back(e.substr(0, e.find(' ')));
        return out;
    };
    EXPECT_EQ(names(Events(folder + "/a.rec")), names(Events(brktest::FixturePath("interface/drive.rec"))));

    const GameRun replayed =
        RunGame(folder, {"--dt", "0.02", "--ticks", "100", "--digest", "--replay", "a.rec", "--record", "b.rec"});
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    EXPECT_EQ(replayed.out, recorded.out);
    EXPECT_EQ(Events(folder + "/b.rec"), Events(folder + "/a.rec"));
}

TEST_F(ReplayGame, AtAnotherFrameRateTheSameCommandsArriveInOrder)
{
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    const GameRun replayed =
        RunGame(folder, {"--dt", "0.03", "--ticks", "100", "--digest", "--replay", "a.rec", "--record", "c.rec"});
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    EXPECT_EQ(Events(folder + "/c.rec", false), Events(folder + "/a.rec", false));
    EXPECT_NE(Events(folder + "/c.rec"), Events(folder + "/a.rec")); // the stamps follow the frames
}

TEST(ReplayGameReports, ADamagedOrMissingRecordingEndsTheRunBeforeTheFirstTick)
{
    const std::string folder = brktest::MakeTempDir("replay");
    struct case_t {
        const char* text; // null: no file
        const char* message;
    } cases[] = {
        {"UI_REGISTER\n\nKeyDown 0 CODE=1\nBogus 1\n", "Unknown command!"},
        {"UI_REGISTER\n\nKeyDown 1.5\n", "Parameter not found!"},
        {nullptr, "cannot be read"},
    };
    int n = 0;
    for (const case_t& c : cases) {
        const std::string name = "r" + std::to_string(n++) + ".rec";
        if (c.text != nullptr) {
            FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs(c.text, f);
            std::fclose(f);
        }
        const GameRun run = RunGame(folder, {"--dt", "0.05", "--ticks", "20", "--digest", "--replay", name});
        EXPECT_NE(run.exitCode, 0) << name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << name << ": " << run.err;
        EXPECT_EQ(run.out, "") << name; // no digest: not one tick ran
    }
}
