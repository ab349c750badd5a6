// The win runs of the campaigns' missions: a test level in no level table ("win_vav_02" ...) whose
// wrapper script includes the mission's (WIN_RUN keeps the mission's procedures under the names
// MissionInit ...) and plays the player's side as a player could. A wrapper may call only what a player's
// orders and eyes give: the order callbacks, a build at the player's own factories, tactics, and the
// queries and solvers; the check reads the wrapper's own text and the shared pieces of the win runs it
// includes. In this process each win run ends with outcome 1 within 24,000 ticks, also when it is saved
// at its midway stage (the mission's second objective), loaded into a fresh level and stepped on; and the
// mission alone, without its wrapper, is not won by the tick its win run ended. At seeds 2 and 3 the whole
// win run is won too; the sweep over seeds 1 to 8 runs on request.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ai/ComputerOpponent.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "tests/support/LevelRun.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WrapperCheck.h"
#include "world/level/Layout.h"
#include "world/level/LevelSeed.h"

namespace {

constexpr float kTick = 0.05f;
constexpr long kMostTicks = 24000;
// The runs read no picture: one frame a second of game time is drawn (drawing costs more than the world,
// and changes none of it), enough to keep the drawing of every stage of the missions in the runs.
constexpr long kDrawEvery = 20;
const std::string kWinArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
const std::string kData = std::string(BRK_SOURCE_DIR) + "/data/brandelkorum";

// ---- the wrapper check

// What a wrapper may call: the orders to objects and groups, a build at a factory, tactics, and the
// queries and solvers of objects, resources, distances and directions.
const std::set<std::string> kAllowedCallbacks = {
    // orders
    "MoveObject", "AttackForEnvironment", "TeleportToEnvirnoment", "SetObjectsMinMaxNewTarget", "SetObjectTactics",
    "Attack", "AttackInEnv", "AttackMinImportantObjectFromSpecies", "AttackObjByType", "AttackObjectsMinMax",
    "GuardUnitsByPrefix", "HasStoped", "MovObjectsInFormation", "MoveObjectsMinMax", "BuidObjectExt",
    // queries and solvers
    "CountObjectsAlliesInAllEnv", "CountObjectsNOTAlliesInAllEnv", "CountObjectsSpecies", "CountObjectsSpeciesInAllEnv",
    "GetObjectsDistance", "IsBuilding", "IsDestroyedObjectType", "SearchObjectType", "AlphaToDir", "CalculateEndPoint",
    "CalculatePointOnSphere", "DirToAlpha", "MoveObjectToOther", "MoveObjectToPointOnSphere", "CountObjectsPrefixName",
    "CountObjectsType", "ExistObject", "FindClosestAsteroid", "GetObjectInfo", "GetObjectInfoByName",
    "GetObjectInfoByNameFromGroup", "GetSpeciesEnergy", "IsResourceInRange", "SearchForResource"};

// The mission's procedures under the wrapper's names, which a wrapper calls to hand on the level's calls.
const std::set<std::string> kMissionProcedures = {"MissionInit", "MissionIdle", "MissionSave", "MissionLoad",
                                                  "MissionDone"};

// What is wrong with a wrapper's text: each call of something that is neither one of its own procedures,
// nor a mission procedure, nor an allowed callback; a build for another side; an order to a group that is
// not the player's. Empty when the wrapper passes.
std::vector<std::string> WrapperFaults(const std::string& text, const std::string& playerSide)
{
    std::set<std::string> allowed = kAllowedCallbacks;
    allowed.insert(kMissionProcedures.begin(), kMissionProcedures.end());
    std::vector<std::string> faults = brktest::ScriptCallFaults(brktest::ScriptCode(text), allowed);
    // Builds and group orders with their names written out: the player's own.
    const std::regex build(R"re(BuidObjectExt\s*\(\s*"[^"]*"\s*,\s*"([^"]*)")re");
    for (std::sregex_iterator m(text.begin(), text.end(), build), end; m != end; ++m)
        if ((*m)[1].str() != playerSide)
            faults.push_back("builds for " + (*m)[1].str());
    const std::regex group(
        R"re((?:AttackObjectsMinMax|MoveObjectsMinMax|GuardUnitsByPrefix|SetObjectsMinMaxNewTarget)\s*\(\s*"[^"]*"\s*,\s*"([^"]*)")re");
    for (std::sregex_iterator m(text.begin(), text.end(), group), end; m != end; ++m)
        if ((*m)[1].str().rfind(playerSide + " ", 0) != 0)
            faults.push_back("orders the group " + (*m)[1].str());
    return faults;
}

// A wrapper's text followed by the texts of the win runs' shared pieces it includes (\win\...): what
// they call is the wrapper's play too.
std::string WrapperWithSharedPieces(const std::string& text)
{
    std::string whole = text;
    const std::string directive = "#include \"\\win\\";
    for (std::size_t at = text.find(directive); at != std::string::npos; at = text.find(directive, at + 1)) {
        const std::size_t name = at + directive.size();
        const std::size_t end = text.find('"', name);
        const auto piece = brktest::ReadWholeFile(kData + "/win/" + text.substr(name, end - name));
        EXPECT_TRUE(piece.has_value()) << text.substr(name, end - name);
        if (piece)
            whole += "\r\n" + *piece;
    }
    return whole;
}

TEST(WinRunWrapperCheck, PassesAPlayersOrdersAndQueriesAndCatchesEverythingElse)
{
    const std::string fair =
        "/* SetSpeciesFund(\"VAV\", 9) in a comment */\r\n"
        "#define WIN_RUN\r\n#include \"\\levels\\vav_02.sss\"\r\n"
        "void Play(float t)\r\n{\r\n"
        "    if(ExistObject(\"Stone Works\") == 1){\r\n"
        "        AttackObjectsMinMax(\"Highland\", \"VAV Army \", 1, 9, \"Stone Works\", \"Stone\");\r\n"
        "    }\r\n"
        "    BuidObjectExt(\"VAV New 1\", \"VAV\", \"Fighter\", \"S5\", \"VAV HQ\");\r\n"
        "    SendAnnouncement(\"not a call\", \"RemoveObject(\", \"x\");\r\n"
        "}\r\n"
        "long Idle(float t)\r\n{\r\n    Play(t);\r\n    return MissionIdle(t);\r\n}\r\n";
    // The one fault of the fair text: it speaks (SendAnnouncement is no player's action).
    EXPECT_EQ(WrapperFaults(fair, "VAV"), std::vector<std::string>({"calls SendAnnouncement"}));
    struct Case {
        const char* text;
        const char* fault;
    };
    const Case cases[] = {
        {"void Idle(float t)\r\n{\r\n    SetSpeciesFund(\"VAV\", 99999);\r\n}\r\n", "calls SetSpeciesFund"},
        {"void Init()\r\n{\r\n    RemoveObject(\"Highland\", \"Stone Base\");\r\n}\r\n", "calls RemoveObject"},
        {"void Init()\r\n{\r\n    SetEnergy(\"Highland\", \"Stone Base\", 0.0);\r\n}\r\n", "calls SetEnergy"},
        {"void Init()\r\n{\r\n    AddObject(\"a\", \"b\");\r\n}\r\n", "calls AddObject"},
        {"void Init()\r\n{\r\n    BuidObjectExt(\"x\", \"Stone\", \"Fighter\", \"En\", \"Stone Works\");\r\n}\r\n",
         "builds for Stone"},
        {"void Init()\r\n{\r\n    AttackObjectsMinMax(\"Highland\", \"Stone Army \", 1, 9, \"VAV HQ\", "
         "\"VAV\");\r\n}\r\n",
         "orders the group Stone Army "},
        {"#undef WIN_RUN\r\n", "#undef"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> faults = WrapperFaults(c.text, "VAV");
        EXPECT_EQ(faults, std::vector<std::string>({c.fault})) << c.text;
    }
}

// ---- the in-process runner

// The game's archive holds the campaign's sides and levels.
bool HasCampaign()
{
    CArchivePair archives(kWinArchive.c_str(), nullptr);
    return archives.Exists("levels\\vav_campaign.sss") && archives.Exists("sides\\davozad\\davozad.spc");
}

// One level of the archive, loaded and activated in this process and stepped by ticks of 0.05 s.
class LevelRun : public brktest::LevelRun {
public:
    using brktest::LevelRun::LevelRun;
    // Steps until `ticks` have run or the level has an outcome, or, with `untilObjective` set, until
    // the level shows that objective; answers the level's outcome (0 while it goes on).
    int StepTo(long ticks, int untilObjective = -1)
    {
        for (; ticks_ < ticks && level().get_outcome() == 0; ++ticks_) {
            if (untilObjective >= 0 && level().get_objective_index() >= untilObjective)
                break;
            if (!Frame(kTick, ticks_ % kDrawEvery == 0))
                break;
        }
        return level().get_outcome();
    }
};

class VavWinRun : public ::testing::TestWithParam<const char*> {};

TEST_P(VavWinRun, TheWrapperPassesTheCheckAndWinsAlsoAfterASaveAtItsMidwayStageWhileTheMissionAloneDoesNot)
{
    const std::string mission = GetParam();
    const std::string wrapper = "win_" + mission;
    const auto text = brktest::ReadWholeFile(kData + "/win/" + wrapper + ".sss");
    ASSERT_TRUE(text.has_value()) << wrapper;
    EXPECT_EQ(WrapperFaults(WrapperWithSharedPieces(*text), mission.rfind("stone", 0) == 0 ? "Stone" : "VAV"),
              std::vector<std::string>{});
    EXPECT_NE(text->find("#include \"\\levels\\" + mission + ".sss\""), std::string::npos);
    if (!HasCampaign())
        GTEST_SKIP() << "the archive holds no campaign";

    startup::register_all();
    const world_seed_scope_c seed(1u);
    brktest::ErrorCapture errors;
    CArchivePair archives(kWinArchive.c_str(), nullptr);
    const std::string folder = brktest::MakeTempDir("win-run");
    const std::string savegame = folder + "/midway.sav";

    long wonAt = 0;
    {
        LevelRun whole(wrapper);
        ASSERT_EQ(whole.StepTo(kMostTicks), 1) << wrapper << " not won by tick " << whole.ticks();
        wonAt = whole.ticks();
    }
    {
        LevelRun first(wrapper);
        ASSERT_EQ(first.StepTo(kMostTicks, 1), 0) << wrapper << " ended before its midway stage";
        ASSERT_EQ(first.level().get_objective_index(), 1) << wrapper << " never reached its midway stage";
        const auto error = first.level().save_game(savegame.c_str(), "savegame.txt");
        ASSERT_FALSE(error.has_value()) << error->message << " " << error->location;
        LevelRun second(wrapper);
        const auto loaded = second.level().load_game(savegame.c_str(), "savegame.txt");
        ASSERT_FALSE(loaded.has_value()) << loaded->message << " " << loaded->location;
        EXPECT_EQ(second.level().get_objective_index(), 1);
        second.ContinueFrom(first);
        EXPECT_EQ(second.StepTo(kMostTicks), 1) << wrapper << " after the load: not won by tick " << second.ticks();
    }
    {
        LevelRun alone(mission);
        EXPECT_NE(alone.StepTo(wonAt), 1) << mission << " won without its wrapper by tick " << alone.ticks();
    }
    EXPECT_EQ(errors.Text(), "");
}

// ---- other seeds: the whole win run only

// How a whole win run ended: its outcome (0 when it still went on after the run's ticks), the tick it
// ended at and the errors reported on the way.
struct WinRunEnd {
    int outcome = 0;
    long ticks = 0;
    std::string errors;
};

WinRunEnd WholeWinRun(const std::string& wrapper, unsigned seed)
{
    startup::register_all();
    const world_seed_scope_c scope(seed);
    brktest::ErrorCapture errors;
    CArchivePair archives(kWinArchive.c_str(), nullptr);
    LevelRun whole(wrapper);
    WinRunEnd end;
    end.outcome = whole.StepTo(kMostTicks);
    end.ticks = whole.ticks();
    end.errors = errors.Text();
    return end;
}

using SeededMission = std::tuple<const char*, unsigned>;

std::string SeededName(const ::testing::TestParamInfo<SeededMission>& info)
{
    return std::string(std::get<0>(info.param)) + "_seed" + std::to_string(std::get<1>(info.param));
}

void ExpectWonAtSeed(const SeededMission& param)
{
    const std::string wrapper = std::string("win_") + std::get<0>(param);
    if (!HasCampaign())
        GTEST_SKIP() << "the archive holds no campaign";
    const WinRunEnd end = WholeWinRun(wrapper, std::get<1>(param));
    EXPECT_EQ(end.outcome, 1) << wrapper << " at seed " << std::get<1>(param) << ": outcome " << end.outcome
                              << " at tick " << end.ticks;
    EXPECT_EQ(end.errors, "");
}

// Seeds 2 and 3 in every test run: a wrapper that wins at seed 1 only is fitted to one draw of the
// world, not played.
class WinRunAtSeed : public ::testing::TestWithParam<SeededMission> {};

TEST_P(WinRunAtSeed, TheWrapperWinsTheWholeRun) { ExpectWonAtSeed(GetParam()); }

// Seeds 1 to 8 of every wrapper, under the label campaign-seeds only (a CTest test each wrapper; the test
// script leaves them out unless BRK_ALL_SEEDS=1 is set, and without it they skip, so that a run of the
// label "campaign", which matches "campaign-seeds" as a pattern, does not take them on unasked). A player's
// seed comes from the clock, so a wrapper has to win at seed 1 and at least seven of the eight: one test
// plays all eight and names every seed it lost, so that a wrapper that loses one seed within its bound
// stands green, and one that loses two stands red however its seeds fell.
constexpr unsigned kSweepSeeds = 8;
constexpr unsigned kSweepWinsNeeded = 7;

class WinRunSeedSweep : public ::testing::TestWithParam<const char*> {};

TEST_P(WinRunSeedSweep, TheWrapperWinsSevenOfEightSeedsAndSeedOne)
{
    const char* all = std::getenv("BRK_ALL_SEEDS");
    if (all == nullptr || std::string(all) != "1")
        GTEST_SKIP() << "the seed sweep runs with BRK_ALL_SEEDS=1";
    if (!HasCampaign())
        GTEST_SKIP() << "the archive holds no campaign";
    const std::string wrapper = std::string("win_") + GetParam();
    unsigned wins = 0;
    bool wonAtFirst = false;
    std::string lost;
    for (unsigned seed = 1; seed <= kSweepSeeds; ++seed) {
        const WinRunEnd end = WholeWinRun(wrapper, seed);
        EXPECT_EQ(end.errors, "") << wrapper << " at seed " << seed;
        if (end.outcome == 1) {
            ++wins;
            wonAtFirst = wonAtFirst || seed == 1;
        } else {
            lost += " seed " + std::to_string(seed) + ": outcome " + std::to_string(end.outcome) + " at tick " +
                    std::to_string(end.ticks) + ";";
        }
    }
    EXPECT_TRUE(wonAtFirst) << wrapper << " lost at seed 1;" << lost;
    EXPECT_GE(wins, kSweepWinsNeeded) << wrapper << " won " << wins << " of " << kSweepSeeds << ";" << lost;
    if (!lost.empty())
        std::printf("%s won %u of %u;%s\n", wrapper.c_str(), wins, kSweepSeeds, lost.c_str());
}

#define BRK_VAV_MISSIONS                                                                                               \
    "vav_01", "vav_02", "vav_03", "vav_04", "vav_05", "vav_06", "vav_07", "vav_08", "vav_09", "vav_10", "vav_11"
#define BRK_STONE_MISSIONS                                                                                             \
    "stone_01", "stone_02", "stone_03", "stone_04", "stone_05", "stone_06", "stone_07", "stone_08", "stone_09",        \
        "stone_10", "stone_11"

INSTANTIATE_TEST_SUITE_P(Vav, WinRunAtSeed,
                         ::testing::Combine(::testing::Values(BRK_VAV_MISSIONS), ::testing::Values(2u, 3u)),
                         SeededName);
INSTANTIATE_TEST_SUITE_P(Stone, WinRunAtSeed,
                         ::testing::Combine(::testing::Values(BRK_STONE_MISSIONS), ::testing::Values(2u, 3u)),
                         SeededName);
INSTANTIATE_TEST_SUITE_P(Vav, WinRunSeedSweep, ::testing::Values(BRK_VAV_MISSIONS),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Stone, WinRunSeedSweep, ::testing::Values(BRK_STONE_MISSIONS),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Every mission of both campaigns.
INSTANTIATE_TEST_SUITE_P(Vav, VavWinRun, ::testing::Values(BRK_VAV_MISSIONS),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(Stone, VavWinRun, ::testing::Values(BRK_STONE_MISSIONS),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

#undef BRK_VAV_MISSIONS
#undef BRK_STONE_MISSIONS

} // namespace
