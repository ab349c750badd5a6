// Levels run by the game program: the trial level (tests/fixtures/game, packed as the patch archive of a
// program beside the game's archive), whose mission script activates the side and the meadow, gives the
// side its money, places its objects and has the dock build a dredger, which then harvests (the digest's
// side lines show the objects and the fund); and the script test level, whose script checks the
// callbacks' answers stage by stage and wins when all hold.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

std::vector<std::string> RunGameLines(const std::string& arguments, int& exitCode, std::string& err)
{
    brktest::GameProgramRun run =
        brktest::RunGameProgram(std::string(BRK_FIXTURE_GAME) + "/brandelkorum", arguments, "lm-game");
    exitCode = run.exitCode;
    err = run.err;
    return run.lines;
}

TEST(FixtureLevel, TheMissionScriptPlacesTheSidesObjectsAndFunds)
{
    int exitCode = -1;
    std::string err;
    const std::vector<std::string> lines =
        RunGameLines("--headless --level vav_01 --ticks 600 --dt 0.05 --digest", exitCode, err);
    ASSERT_EQ(exitCode, 0) << err;
    ASSERT_EQ(lines.size(), 60u); // a digest line and a side line every 20 ticks
    for (int i = 0; i < 30; ++i) {
        const std::string tick = "tick " + std::to_string(20 * (i + 1));
        EXPECT_EQ(lines[2 * i].rfind(tick + " digest ", 0), 0u) << lines[2 * i];
    }
    // The dock and two skimmers, one of them at 0.8 of its energy; the stones belong to no side. The
    // dock pays 30 a second for the dredger of 60 and launches it after two seconds.
    EXPECT_EQ(lines[1],
              "tick 20 side Vav objects 3 energy 2.800 fund 1470.000 ordered 0 harvesting 0 attacking 0 lost 0 "
              "refused 0");
    EXPECT_EQ(lines[3],
              "tick 40 side Vav objects 4 energy 3.800 fund 1440.000 ordered 0 harvesting 0 attacking 0 lost 0 "
              "refused 0");
    // The dredger harvests a stone and brings its first load of 40 back to the dock.
    EXPECT_EQ(lines[51],
              "tick 520 side Vav objects 4 energy 3.800 fund 1440.000 ordered 0 harvesting 0 attacking 0 lost 0 "
              "refused 0");
    EXPECT_EQ(lines[59],
              "tick 600 side Vav objects 4 energy 3.800 fund 1480.000 ordered 0 harvesting 0 attacking 0 lost 0 "
              "refused 0");
    EXPECT_EQ(err, "");
}

// A dredger the script places beside a stone (instead of one the dock builds) sees the stone from its
// first step, harvests it and brings its load back: the side counts it harvesting within five seconds,
// and the fund rises. A second dredger works the game's crystal outcrop, its harvest place against the
// outcrop's middle, and neither is hurt (nothing of the side is lost).
TEST(FixtureLevel, AHarvesterPlacedByTheScriptFindsItsWork)
{
    int exitCode = -1;
    std::string err;
    const std::vector<std::string> lines =
        RunGameLines("--headless --level vav_01_placed --ticks 800 --dt 0.05 --digest", exitCode, err);
    ASSERT_EQ(exitCode, 0) << err;
    ASSERT_EQ(lines.size(), 80u);
    int firstHarvesting = -1;
    int mostHarvesting = 0;
    double lastFund = 0.0;
    for (int i = 0; i < 40; ++i) {
        const std::string& line = lines[2 * i + 1];
        ASSERT_EQ(line.rfind("tick " + std::to_string(20 * (i + 1)) + " side Vav ", 0), 0u) << line;
        const int harvesting = static_cast<int>(brktest::DigestField(line, "harvesting"));
        if (firstHarvesting < 0 && harvesting > 0)
            firstHarvesting = 20 * (i + 1);
        mostHarvesting = std::max(mostHarvesting, harvesting);
        EXPECT_EQ(brktest::DigestField(line, "lost"), 0) << line;
        const std::size_t at = line.find(" fund ");
        ASSERT_NE(at, std::string::npos);
        lastFund = std::stod(line.substr(at + 6));
    }
    EXPECT_GE(firstHarvesting, 0) << "never harvesting";
    EXPECT_LE(firstHarvesting, 100) << "later than five seconds";
    EXPECT_EQ(mostHarvesting, 2);
    EXPECT_GT(lastFund, 1500.0) << "no load came back";
    EXPECT_EQ(err, "");
}

using brktest::DigestField;

// The step at which the script test level's script answers 1: its stages run at fixed steps of its
// clock, which stands still while its cut scene plays.
constexpr const char* kScriptTestOutcome = "tick 863 outcome 1";

TEST(ScriptTestLevel, EveryCheckPassesAndTheLevelIsWonAtItsStepTheSameInEveryRun)
{
    const std::string arguments = "--headless --level script_test --ticks 3000 --dt 0.05 --digest";
    int exitCode = -1;
    std::string err;
    const std::vector<std::string> first = RunGameLines(arguments, exitCode, err);
    ASSERT_EQ(exitCode, 0) << err;
    EXPECT_EQ(err, "");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), kScriptTestOutcome);
    // The cut scene's "Done" marked the second side's fund; drone 1 fell in the battle; Stone's computer
    // opponent, set up by the script, has ordered En fighters from its works and sent its group of Gamma
    // at VAV2.
    const std::string stone = first[first.size() - 2];
    EXPECT_EQ(stone.rfind("tick 860 side Stone objects ", 0), 0u) << stone;
    EXPECT_NE(stone.find(" fund 1234.000 "), std::string::npos) << stone;
    EXPECT_GE(DigestField(stone, "ordered"), 1) << stone;
    EXPECT_GE(DigestField(stone, "attacking"), 2) << stone;
    // The removed hauler is gone, and the warden, the runaway, two strikers, a yard, a lamp and Gamma's
    // picket came; VAV2 has no opponent: nothing of it is ordered.
    const std::string vav = first[first.size() - 3];
    EXPECT_EQ(vav.rfind("tick 860 side VAV2 objects 14 energy 14.000 fund 5000.000", 0), 0u) << vav;
    EXPECT_EQ(DigestField(vav, "ordered"), 0) << vav;

    const std::vector<std::string> second = RunGameLines(arguments, exitCode, err);
    ASSERT_EQ(exitCode, 0) << err;
    EXPECT_EQ(second, first);
}

TEST(ScriptTestLevel, AWrongExpectedValueEndsTheRunThroughErrorExitNamingTheCheck)
{
    int exitCode = 0;
    std::string err;
    const std::vector<std::string> lines =
        RunGameLines("--headless --level script_test_fail --ticks 3000 --dt 0.05 --digest", exitCode, err);
    EXPECT_NE(exitCode, 0);
    EXPECT_NE(exitCode, 2) << "not an argument error";
    EXPECT_NE(err.find("RTS"), std::string::npos) << err;
    // The level's name, after the script and the line of the call that ended the run.
    EXPECT_NE(err.find("mission.sss line "), std::string::npos) << err;
    EXPECT_NE(err.find(": script_test_fail]"), std::string::npos) << err;
    EXPECT_NE(err.find("Check failed: CalculatePointOnSphere x"), std::string::npos) << err;
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("outcome"), std::string::npos) << line;
}

} // namespace
