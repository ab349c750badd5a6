// Campaign missions played by the game program with nobody at the controls: a mission runs twelve
// thousand ticks (ten minutes of game time) and its computer sides have to fight it. Frames of 0.25 s at
// 64 x 48, a frame in twenty drawn, keep the long runs cheap (the digest is the same at any size and
// whatever is drawn).
//
// Per mission, from the digest lines: the run ends cleanly and the idle player never wins, nor loses
// within the first two minutes (a newcomer reads the objectives first); some computer side attacks in
// every quarter of the run; the player loses objects, and more of them in the second half;
// no computer side piles up build orders its factories refuse. A defeat (outcome -1) ends the checks at
// its tick. In the missions whose computer side has its base across a portal from the player, that side's
// own built units come through the portal: stepped in this process, each such mission prints a line that
// says when and how many. IdleFloorSweep (label campaign-long) plays every mission of both campaigns two
// minutes at seeds 1 to 8: none is lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "tests/support/LevelRun.h"
#include "tests/support/TestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/LevelSeed.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace {

const std::string kIdleGame = std::string(BRK_BINARY_DIR) + "/brandelkorum";

using GameRun = brktest::GameProgramRun;
using brktest::DigestField;

GameRun RunIdle(const std::string& level, int ticks, unsigned seed = 1)
{
    return brktest::RunGameProgram(kIdleGame,
                                   "--headless --level " + level + " --ticks " + std::to_string(ticks) +
                                       " --dt 0.25 --size 64x48 --draw-every 20 --seed " + std::to_string(seed) +
                                       " --digest",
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
    bool played[4] = {false, false, false, false}; // a side line in the quarter, before any defeat
    long lostAtHalf = 0;                           // the player's `lost` on its last line up to tick 6000
    long lostAtEnd = 0;                            // on its last line
    bool lostLater = false;                        // `lost` above lostAtHalf on a line after tick 6000
    std::map<std::string, long> refused;           // each computer side's `refused` at the end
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
        r.played[Quarter(s.tick)] = true;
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
    if (r.defeatAt >= 0) {
        EXPECT_GE(r.defeatAt, 2400) << m.level << " lost before a newcomer could give an order";
    }
    // A quarter the player was defeated in before its first line (every 20 ticks) shows no attack.
    for (int q = 0; q < 4; ++q) {
        if (r.played[q]) {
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
const IdleLevel kCampaignMissions[] = {
    {"vav_01", "VAV"},       {"vav_02", "VAV"},       {"vav_03", "VAV"},       {"vav_04", "VAV"},
    {"vav_05", "VAV"},       {"vav_06", "VAV"},       {"vav_07", "VAV"},       {"vav_08", "VAV"},
    {"vav_09", "VAV"},       {"vav_10", "VAV"},       {"vav_11", "VAV"},       {"stone_01", "Stone"},
    {"stone_02", "Stone"},   {"stone_03", "Stone"},   {"stone_04", "Stone"},   {"stone_05", "Stone"},
    {"stone_06", "Stone"},   {"stone_07", "Stone"},   {"stone_08", "Stone"},   {"stone_09", "Stone"},
    {"stone_10", "Stone"},   {"stone_11", "Stone"}};

INSTANTIATE_TEST_SUITE_P(Campaigns, IdleMission, ::testing::ValuesIn(kCampaignMissions),
                         [](const ::testing::TestParamInfo<IdleLevel>& info) { return std::string(info.param.level); });

// ---- the two-minute floor at every seed

// No mission of either campaign played idle is lost within two minutes (2,400 ticks at the idle runs'
// frames), whatever the seed: a player's seed comes from the clock, and IdleMission plays seed 1 only.
// Seeds 1 to 8, under the label campaign-long (run with BRK_CAMPAIGN_LONG=1). The tutorial is left out:
// it cannot be lost.
class IdleFloorSweep : public ::testing::TestWithParam<std::tuple<IdleLevel, unsigned>> {};

TEST_P(IdleFloorSweep, NoMissionPlayedIdleIsLostWithinTwoMinutes)
{
    const char* asked = std::getenv("BRK_CAMPAIGN_LONG");
    if (asked == nullptr || std::string(asked) != "1")
        GTEST_SKIP() << "the long sweeps run with BRK_CAMPAIGN_LONG=1";
    const auto& [m, seed] = GetParam();
    const GameRun run = RunIdle(m.level, 2400, seed);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_FALSE(run.lines.empty());
    const Reading r = Read(run, m);
    EXPECT_LT(r.defeatAt, 0) << m.level << " at seed " << seed << " lost at tick " << r.defeatAt;
    EXPECT_FALSE(r.won) << m.level << " at seed " << seed << " won by a player who gave no order";
}

INSTANTIATE_TEST_SUITE_P(Campaigns, IdleFloorSweep,
                         ::testing::Combine(::testing::ValuesIn(kCampaignMissions), ::testing::Range(1u, 9u)),
                         [](const ::testing::TestParamInfo<std::tuple<IdleLevel, unsigned>>& info) {
                             return std::string(std::get<0>(info.param).level) + "_seed" +
                                    std::to_string(std::get<1>(info.param));
                         });

// ---- the opponents' own units through the portals

// A mission whose computer side has its base across a portal from the player's environment.
struct PortalMission {
    const char* level;
    const char* side;   // the computer side
    const char* home;   // the environment of its base
    const char* player; // the player's environment, which the side's portal leads to
};

void PrintTo(const PortalMission& m, std::ostream* os) { *os << m.level; }

// A unit the side's computer opponent had built: its factories name them "Unit", the side, a number.
bool BuiltByOpponent(const rts_object_c& object, const char* side)
{
    const std::string name = object.get_name().c_str();
    const std::string prefix = std::string("Unit") + side;
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The side's units built by its opponent that stand in the named environment.
int BuiltUnitsIn(rts_layout_c& level, const PortalMission& m)
{
    int count = 0;
    for (const auto& environment : level.environments()) {
        if (std::strcmp(environment->get_name().c_str(), m.player) != 0)
            continue;
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (!o->is_destroyed() && o->side != nullptr && std::strcmp(o->side->name.c_str(), m.side) == 0 &&
                BuiltByOpponent(*o, m.side))
                ++count;
    }
    return count;
}

class IdlePortalMission : public ::testing::TestWithParam<PortalMission> {};

// With nobody at the controls the side's opponent builds light fighters at its base and its groups take
// the portal into the player's environment by themselves: no mission script places or sends them there.
// The mission is stepped in this process, as the idle runs step it (frames of 0.25 s, seed 1), until the
// first of them stands in the player's environment and a minute more; the line printed says when and
// how many.
TEST_P(IdlePortalMission, TheOpponentsOwnGroupsComeThroughThePortal)
{
    const PortalMission& m = GetParam();
    startup::register_all();
    const world_seed_scope_c seed(1u);
    brktest::ErrorCapture errors;
    CArchivePair archives((std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk").c_str(), nullptr);
    if (!archives.Exists("levels\\vav_campaign.sss"))
        GTEST_SKIP() << "the archive holds no campaign";
    struct Run : brktest::LevelRun {
        using brktest::LevelRun::LevelRun;
        bool Step() { return Frame(0.25f, false); }
    } run(m.level);
    // The first arrival, then a minute more: the most of them that stood there at once.
    int through = 0;
    long frames = 0;
    long firstAt = -1;
    for (; frames < 12000 / 5 && run.level().get_outcome() == 0; ++frames) {
        if (!run.Step())
            break;
        through = std::max(through, BuiltUnitsIn(run.level(), m));
        if (through > 0 && firstAt < 0)
            firstAt = frames * 5;
        if (firstAt >= 0 && frames * 5 >= firstAt + 1200)
            break;
    }
    std::cout << m.level << ": " << m.side << "'s own built units came through from " << m.home << " into " << m.player
              << " first by tick " << firstAt << ", at most " << through << " there at once by tick " << frames * 5
              << "\n";
    EXPECT_GE(through, 1) << m.level << ": none of " << m.side << "'s built units came into " << m.player;
    EXPECT_EQ(errors.Text(), "");
}

// Stone 4 is not among them: its script sends Vav's fighters of the highland through the portal by type,
// the built ones too. In VAV 8 and VAV 11 the idle player has lost before the first of them comes (VAV 11
// by tick 4,000). In VAV 5 Stone holds its side of the portal for the first two minutes; its groups come
// through from then on, and break the transporter the mission is lost with by tick 5,800.
INSTANTIATE_TEST_SUITE_P(Campaigns, IdlePortalMission,
                         ::testing::Values(PortalMission{"vav_05", "Stone", "Dunes", "Highland"},
                                           PortalMission{"vav_07", "Stone", "Dunes", "Highland"},
                                           PortalMission{"vav_09", "Stone", "Dunes", "Highland"},
                                           PortalMission{"stone_05", "VAV2", "Highland", "Dunes"},
                                           PortalMission{"stone_07", "VAV2", "Highland", "Dunes"},
                                           PortalMission{"stone_08", "VAV2", "Highland", "Dunes"},
                                           PortalMission{"stone_10", "VAV2", "Dunes", "Highland"},
                                           PortalMission{"stone_11", "VAV2", "Highland", "Dunes"}),
                         [](const ::testing::TestParamInfo<PortalMission>& info) {
                             return std::string(info.param.level);
                         });

} // namespace
