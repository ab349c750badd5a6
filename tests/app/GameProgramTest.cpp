// The game program as a process: the fixture level run headless, the options of its command line,
// bad arguments, two runs that print the same digest lines, and a screenshot with a picture in it.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/PngPicture.h"
#include "tests/support/TestSupport.h"

namespace {

// The program beside the game's archive and a patch archive holding the trial level (a small meadow with
// a cairn, a dock and two skimmers), whose picture and digest these tests know.
const std::string kProgramGame = std::string(BRK_FIXTURE_GAME) + "/brandelkorum";

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::vector<std::string> lines; // of the output
};

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a game program with the arguments in a fresh folder (the archives are found beside the program,
// not in the working folder).
ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& program = kProgramGame)
{
    const std::string folder = brktest::MakeTempDir("game");
    // In sanitizer builds the OpenGL driver leaves allocations at exit that the leak check cannot
    // attribute; the game's own checks stay on.
    std::string command = "cd " + Quote(folder) + " && LSAN_OPTIONS=detect_leaks=0 " + Quote(program);
    for (const std::string& a : args)
        command += " " + Quote(a);
    command += " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    ProgramRun run;
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.out = brktest::ReadWholeFile(folder + "/out.txt").value_or("");
    run.err = brktest::ReadWholeFile(folder + "/err.txt").value_or("");
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        run.lines.push_back(line);
    return run;
}

// The digest lines of a run, without the side lines between them.
std::vector<std::string> DigestLines(const ProgramRun& run)
{
    std::vector<std::string> lines;
    for (const std::string& line : run.lines)
        if (line.find(" digest ") != std::string::npos)
            lines.push_back(line);
    return lines;
}

std::vector<std::string> Headless(std::vector<std::string> more)
{
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

using brktest::Picture;

TEST(GameProgram, TwoDigestRunsPrintTheSameLines)
{
    const std::vector<std::string> args = Headless({"--level", "vav_01", "--ticks", "60", "--dt", "0.05", "--digest"});
    const ProgramRun first = RunProgram(args);
    const ProgramRun second = RunProgram(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::vector<std::string> digests = DigestLines(first);
    ASSERT_EQ(digests.size(), 3u) << first.out;
    EXPECT_EQ(digests[0].rfind("tick 20 digest ", 0), 0u) << digests[0];
    EXPECT_EQ(digests[1].rfind("tick 40 digest ", 0), 0u) << digests[1];
    EXPECT_EQ(digests[2].rfind("tick 60 digest ", 0), 0u) << digests[2];
    EXPECT_EQ(digests[0].size(), std::string("tick 20 digest ").size() + 16);
    EXPECT_EQ(first.out, second.out);
}

// The frame profile times the frames after the ticks asked for and prints its line once, when the tick
// limit is reached; the world runs the same with it, drawn or not.
TEST(GameProgram, TheFrameTimesLineComesOnceAndChangesNoWorld)
{
    const std::vector<std::string> plain = {"--level", "vav_01", "--ticks", "60", "--dt", "0.05", "--digest"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = plain;
        args.insert(args.end(), more.begin(), more.end());
        return RunProgram(Headless(args));
    };
    const ProgramRun reference = RunProgram(Headless(plain));
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    for (const char* every : {"1", "0"}) {
        const ProgramRun timed = with({"--frame-times", "40", "--draw-every", every});
        ASSERT_EQ(timed.exitCode, 0) << timed.err;
        EXPECT_EQ(DigestLines(timed), DigestLines(reference)) << "--draw-every " << every;
        std::vector<std::string> profile;
        for (const std::string& line : timed.lines)
            if (line.rfind("frame-times ", 0) == 0)
                profile.push_back(line);
        ASSERT_EQ(profile.size(), 1u) << timed.out;
        // One tick a frame: the frames of ticks 41 to 60.
        EXPECT_NE(profile[0].find(" frames=20 "), std::string::npos) << profile[0];
        for (const char* part : {" world=", " hud=", " scene_walk=", " renderer=", " other=", " wall_ms=", " cpu_ms="})
            EXPECT_NE(profile[0].find(part), std::string::npos) << part << " in " << profile[0];
    }
}

TEST(GameProgram, ALevelByTableRowRunsLikeTheSameLevelByName)
{
    const ProgramRun byName = RunProgram(Headless({"--level", "vav_01", "--ticks", "20", "--dt", "0.05", "--digest"}));
    const ProgramRun byRow =
        RunProgram(Headless({"--level", "campaign", "vav", "0", "--ticks", "20", "--dt", "0.05", "--digest"}));
    ASSERT_EQ(byName.exitCode, 0) << byName.err;
    ASSERT_EQ(byRow.exitCode, 0) << byRow.err;
    EXPECT_EQ(byName.out, byRow.out);
    EXPECT_EQ(DigestLines(byName).size(), 1u);
}

TEST(GameProgram, TheTickLimitCountsTicksNotFrames)
{
    // Frames of 0.125 s run 2 or 3 ticks each: the run ends in the frame that reaches 40 ticks, and the
    // digest comes when another 20 have run.
    const ProgramRun run = RunProgram(Headless({"--level", "vav_01", "--ticks", "40", "--dt", "0.125", "--digest"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> digests = DigestLines(run);
    ASSERT_EQ(digests.size(), 2u) << run.out;
    EXPECT_EQ(digests[0].rfind("tick 2", 0), 0u) << digests[0];
    EXPECT_EQ(digests[1].rfind("tick 4", 0), 0u) << digests[1];
    // Without --digest nothing is printed.
    const ProgramRun quiet = RunProgram(Headless({"--level", "vav_01", "--ticks", "5", "--dt", "0.05"}));
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
}

TEST(GameProgram, TheScreenshotHoldsTheLastFrameAtTheSizeAskedFor)
{
    const std::string folder = brktest::MakeTempDir("shot");
    const std::string file = folder + "/last.png";
    const ProgramRun run = RunProgram(
        Headless({"--level", "vav_01", "--ticks", "3", "--dt", "0.05", "--size", "320x200", "--screenshot", file}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Picture picture;
    ASSERT_TRUE(brktest::LoadPng(file, picture));
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 200);
    // The fixture's sky above, its ground below: two colours, neither black. The sky is read below the
    // clock and the message line, whose dark outlines cover the top rows of so small a picture.
    const unsigned char* sky = picture.At(160, 50);
    const unsigned char* ground = picture.At(300, 190);
    EXPECT_GT(sky[0] + sky[1] + sky[2], 150) << "the top of the picture is dark";
    EXPECT_GT(ground[0] + ground[1] + ground[2], 60) << "the bottom of the picture is dark";
    EXPECT_GT(sky[2], sky[1]) << "the sky is blue";
    EXPECT_GT(ground[1], ground[2]) << "the ground is green";
    // The grey cairn stands in the middle.
    const unsigned char* cairn = picture.At(160, 115);
    EXPECT_GT(cairn[0], 100);
    EXPECT_LT(std::abs(cairn[0] - cairn[2]), 40) << "the middle is not the grey stone";
}

TEST(GameProgram, BadArgumentsPrintTheUsageAndExitTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--frobnicate"},
        {"--ticks"},
        {"--ticks", "0"},
        {"--ticks", "ten"},
        {"--dt", "-1"},
        {"--size", "640"},
        {"--digest", "--digest"},
        {"--level", "campaign", "earth", "0"},
        {"--level", "no_such_level"},
        {"--level", "campaign", "vav", "11"},
        {"--level", "multiplayer", "stone", "7"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args)
            shown += a + " ";
        const ProgramRun run = RunProgram(args);
        EXPECT_EQ(run.exitCode, 2) << shown;
        EXPECT_NE(run.err.find("usage: brandelkorum"), std::string::npos) << shown << run.err;
        EXPECT_EQ(run.out, "") << shown;
    }
}

TEST(GameProgram, ALevelMissingFromTheArchivesIsAFatalErrorThatEndsTheRunWithAFailure)
{
    // The tables name the second campaign level; a copy of the program beside archives packed without
    // its layout.
    const std::string folder = brktest::MakeTempDir("lacking");
    const std::string stage = folder + "/stage";
    std::filesystem::copy(std::string(BRK_BINARY_DIR) + "/content/brandelkorum", stage,
                          std::filesystem::copy_options::recursive);
    ASSERT_TRUE(std::filesystem::remove(stage + "/vav_02.layout"));
    const std::string zrk = std::string(BRK_BINARY_DIR) + "/tools/zrk";
    ASSERT_EQ(std::system((Quote(zrk) + " pack " + Quote(stage) + " " + Quote(folder + "/brandelkorum.zrk")).c_str()),
              0);
    std::filesystem::copy_file(std::string(BRK_FIXTURE_GAME) + "/patch.zrk", folder + "/patch.zrk");
    std::filesystem::copy_file(kProgramGame, folder + "/brandelkorum");
    std::filesystem::permissions(folder + "/brandelkorum", std::filesystem::perms::owner_all);
    const ProgramRun run =
        RunProgram(Headless({"--level", "vav_02", "--ticks", "3", "--digest"}), folder + "/brandelkorum");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.exitCode, 2) << "not an argument error";
    EXPECT_NE(run.err.find("File does not exist!"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("vav_02.layout"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST(GameProgram, WithoutItsArchivesTheProgramEndsWithAnError)
{
    const std::string folder = brktest::MakeTempDir("bare");
    const std::string copy = folder + "/brandelkorum";
    std::filesystem::copy_file(kProgramGame, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    const ProgramRun run = RunProgram(Headless({"--level", "vav_01", "--ticks", "1"}), copy);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("brandelkorum.zrk"), std::string::npos) << run.err;
}

} // namespace
