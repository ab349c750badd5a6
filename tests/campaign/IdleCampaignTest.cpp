// Campaign missions played by the game program with nobody at the controls: a mission runs twelve
// thousand ticks (ten minutes of game time) and its computer sides have to fight it. Frames of 0.25 s at
// 64 x 48, a frame in twenty drawn, keep the long runs cheap (the digest is the same at any size and
// whatever is drawn).
//
// Per mission, from the digest lines: the run ends cleanly and the idle player never wins; some computer
// side attacks in every quarter of the run; the player loses objects, and more of them in the second half;
// no computer side piles up build orders its factories refuse. A defeat (outcome -1) ends the checks at
// its tick.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

const std::string kIdleGame = std::string(BRK_BINARY_DIR) + "/brandelkorum";

using GameRun = brktest::GameProgramRun;
using brktest::DigestField;

GameRun RunIdle(const std::string& level, int ticks)
{
    return brktest::RunGameProgram(kIdleGame,
                                   "--headless --level " + level + " --ticks " + std::to_string(ticks) +
                                       " --dt 0.25 --size 64x48 --draw-every 20 --seed 1 --digest",
                                   "campaign");
}

// One side line: "tick T side NAME objects ..."; the side is empty for other lines.
struct SideLine {
    long tick = 0;
    std::string side;
};

SideLine ReadSideLine(const std::string& line)
{
    std::istringstream words(line);
    std::string tick, number, kind, side;
    words >> tick >> number >> kind >> side;
    SideLine out;
    if (tick == "tick" && kind == "side") {
        out.tick = std::stol(number);
        out.side = side;
    }
    return out;
}

// The quarter of the run a tick falls in: 0 for (0, 3000], ..., 3 beyond 9000.
int Quarter(long tick) { return tick <= 3000 ? 0 : tick <= 6000 ? 1 : tick <= 9000 ? 2 : 3; }

// A mission and the side its player plays; every other side is the computer's.
struct IdleLevel {
    const char* level;
    const char* player;
};

void PrintTo(const IdleLevel& m, std::ostream* os) { *os << m.level; }

// What the idle run showed.
struct Reading {
    long defeatAt = -1; // the tick of an `outcome -1`
    bool won = false;
    bool attacked[4] = {false, false, false, false};
    long lostAtHalf = 0;                 // the player's `lost` on its last line up to tick 6000
    long lostAtEnd = 0;                  // on its last line
    bool lostLater = false;              // `lost` above lostAtHalf on a line after tick 6000
    std::map<std::string, long> refused; // each computer side's `refused` at the end
};

Reading Read(const GameRun& run, const IdleLevel& m)
{
    Reading r;
    for (const std::string& line : run.lines) {
        long tick = 0;
        int outcome = 0;
        if (std::sscanf(line.c_str(), "tick %ld outcome %d", &tick, &outcome) == 2) {
            r.won = r.won || outcome == 1;
            if (outcome == -1 && r.defeatAt < 0)
                r.defeatAt = tick;
            continue;
        }
        const SideLine s = ReadSideLine(line);
        if (s.side.empty() || (r.defeatAt >= 0 && s.tick > r.defeatAt))
            continue;
        if (s.side == m.player) {
            const long lost = DigestField(line, "lost");
            if (s.tick <= 6000)
                r.lostAtHalf = lost;
            else if (lost > r.lostAtHalf)
                r.lostLater = true;
            r.lostAtEnd = lost;
        } else {
            if (DigestField(line, "attacking") > 0)
                r.attacked[Quarter(s.tick)] = true;
            r.refused[s.side] = DigestField(line, "refused");
        }
    }
    return r;
}

class IdleMission : public ::testing::TestWithParam<IdleLevel> {};

TEST_P(IdleMission, ComputerSidesAttackAnIdlePlayerWhoNeitherWinsNorKeepsEverything)
{
    const IdleLevel& m = GetParam();
    const GameRun run = RunIdle(m.level, 12000);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_FALSE(run.lines.empty());
    const Reading r = Read(run, m);
    EXPECT_FALSE(r.won) << m.level << " won by a player who gave no order";
    for (int q = 0; q < 4; ++q) {
        if (r.defeatAt < 0 || r.defeatAt > 3000 * q) {
            EXPECT_TRUE(r.attacked[q]) << "no computer side attacked in quarter " << q + 1;
        }
    }
    if (r.defeatAt < 0 || r.defeatAt > 6000) {
        EXPECT_TRUE(r.lostLater) << m.player << " lost nothing after tick 6000 (" << r.lostAtHalf << " by then)";
    }
    EXPECT_GE(r.lostAtEnd, 1) << m.player << " lost nothing";
    ASSERT_FALSE(r.refused.empty()) << "no computer side";
    for (const auto& [side, refused] : r.refused)
        EXPECT_LE(refused, 10) << side << "'s factories refused its orders";
}

// The player's harvester sets to work on the crystal outcrop beside its base by itself and works it
// unhurt, though its harvest place meets the outcrop's middle: nothing of the player's is lost before
// the opponent's first attack comes.
TEST(IdleHarvest, AnIdlePlayersHarvesterWorksItsCrystalUnhurt)
{
    const GameRun run = RunIdle("vav_01", 600);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    long harvesting = 0;
    int lines = 0;
    for (const std::string& line : run.lines) {
        if (ReadSideLine(line).side != "VAV")
            continue;
        ++lines;
        harvesting = std::max(harvesting, DigestField(line, "harvesting"));
        EXPECT_EQ(DigestField(line, "lost"), 0) << line;
    }
    EXPECT_EQ(lines, 30);
    EXPECT_GE(harvesting, 1);
}

// The missions whose computer sides carry the fight to an idle player within the first five minutes and
// keep at it (in VAV 5, 7, 8, 9 and 11 Stone's raiding parties come into the player's environment, in
// Stone 4, 5, 7, 8, 9, 10 and 11 Vav's; in VAV 1 and 4, where Stone shares the player's highland, and in
// Stone 4 the parties come once the opponent's first army is broken, in Stone 7 once the Davozad swarm
// is; in VAV 10 while Vav keeps to its highland base).
// In the others the opponents stay in their own environment or stop after their opening attack; they
// join this list as their missions learn to press the player.
INSTANTIATE_TEST_SUITE_P(Campaigns, IdleMission,
                         ::testing::Values(IdleLevel{"vav_01", "VAV"}, IdleLevel{"vav_02", "VAV"},
                                           IdleLevel{"vav_03", "VAV"}, IdleLevel{"vav_04", "VAV"},
                                           IdleLevel{"vav_05", "VAV"}, IdleLevel{"vav_06", "VAV"},
                                           IdleLevel{"vav_07", "VAV"}, IdleLevel{"vav_08", "VAV"},
                                           IdleLevel{"vav_09", "VAV"}, IdleLevel{"vav_10", "VAV"},
                                           IdleLevel{"vav_11", "VAV"}, IdleLevel{"stone_01", "Stone"},
                                           IdleLevel{"stone_02", "Stone"}, IdleLevel{"stone_03", "Stone"},
                                           IdleLevel{"stone_04", "Stone"}, IdleLevel{"stone_05", "Stone"},
                                           IdleLevel{"stone_06", "Stone"}, IdleLevel{"stone_07", "Stone"},
                                           IdleLevel{"stone_08", "Stone"}, IdleLevel{"stone_09", "Stone"},
                                           IdleLevel{"stone_10", "Stone"}, IdleLevel{"stone_11", "Stone"}),
                         [](const ::testing::TestParamInfo<IdleLevel>& info) { return std::string(info.param.level); });

} // namespace
