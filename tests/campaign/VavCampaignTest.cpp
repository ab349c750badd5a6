// The Vav campaign of the game's archive, run by the game program: each mission plays two thousand ticks
// without an error or a warning, prints the same lines in a second run, and every side the computer plays
// shows units its opponent ordered. Frames of 0.25 s (five ticks each, one render) in a window of 64 x 48,
// a frame in twenty drawn, keep the long runs cheap (the digest is the same at any size and whatever is
// drawn).

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

const std::string kVavGame = std::string(BRK_BINARY_DIR) + "/brandelkorum";

using GameRun = brktest::GameProgramRun;

GameRun RunGame(const std::string& arguments)
{
    return brktest::RunGameProgram(kVavGame, "--headless --draw-every 20 " + arguments, "campaign");
}

using brktest::DigestField;

// The largest `ordered` of each side over the run's side lines ("tick N side NAME objects ...").
std::map<std::string, long> MostOrdered(const GameRun& run)
{
    std::map<std::string, long> most;
    for (const std::string& line : run.lines) {
        std::istringstream words(line);
        std::string tick, number, kind, side;
        words >> tick >> number >> kind >> side;
        if (kind == "side")
            most[side] = std::max(most[side], DigestField(line, "ordered"));
    }
    return most;
}

struct VavLevel {
    const char* level;
    std::vector<std::string> sides; // every side of the layout; the first is the player's
};

void PrintTo(const VavLevel& m, std::ostream* os) { *os << m.level; }

class VavMission : public ::testing::TestWithParam<VavLevel> {};

TEST_P(VavMission, PlaysTwoThousandTicksTheSameTwiceWithEveryComputerSideOrderingUnits)
{
    const VavLevel& m = GetParam();
    const std::string arguments = std::string("--level ") + m.level + " --ticks 2000 --dt 0.25 --size 64x48 --digest";
    const GameRun first = RunGame(arguments);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, "");
    ASSERT_FALSE(first.lines.empty());
    // Nobody plays the player's side: the mission is not won within the run (nor lost: no mission breaks
    // an idle player within two minutes).
    EXPECT_EQ(first.lines.back().find(" outcome 1"), std::string::npos) << first.lines.back();
    const std::map<std::string, long> most = MostOrdered(first);
    ASSERT_EQ(most.size(), m.sides.size());
    for (std::size_t i = 0; i < m.sides.size(); ++i) {
        ASSERT_EQ(most.count(m.sides[i]), 1u) << m.sides[i];
        if (i > 0) {
            EXPECT_GT(most.at(m.sides[i]), 0) << m.sides[i] << "'s opponent ordered nothing";
        }
    }
    const GameRun second = RunGame(arguments);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.lines, first.lines);
}

const std::vector<std::string> kTwo = {"VAV", "Stone"};
const std::vector<std::string> kThree = {"VAV", "Stone", "Davozad"};

INSTANTIATE_TEST_SUITE_P(Campaign, VavMission,
                         ::testing::Values(VavLevel{"vav_01", kTwo}, VavLevel{"vav_02", kTwo}, VavLevel{"vav_03", kTwo},
                                           VavLevel{"vav_04", kTwo}, VavLevel{"vav_05", kTwo}, VavLevel{"vav_06", kTwo},
                                           VavLevel{"vav_07", kThree}, VavLevel{"vav_08", kThree},
                                           VavLevel{"vav_09", kThree}, VavLevel{"vav_10", kThree},
                                           VavLevel{"vav_11", kThree}),
                         [](const ::testing::TestParamInfo<VavLevel>& info) { return std::string(info.param.level); });

} // namespace
