// The Stone campaign's eleven missions, run by the game program from build/brandelkorum.zrk: each plays
// 2000 ticks without an error, twice with the same lines, its computer opponents order units, and
// nobody wins or loses by waiting. Their layouts grow from one world to three, the third side arrives,
// and the research tree opens from mission to mission.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

const std::string kGame = std::string(BRK_BINARY_DIR) + "/brandelkorum";
const std::string kData = std::string(BRK_SOURCE_DIR) + "/data/brandelkorum/";

using GameRun = brktest::GameProgramRun;

// In a window of 64 x 48, a frame in twenty drawn: nothing reads the pictures, and the digest is the same
// at any size and whatever is drawn.
GameRun Play(const std::string& level, const std::string& steps = "--ticks 2000 --dt 0.25")
{
    return brktest::RunGameProgram(
        kGame, "--headless --size 64x48 --draw-every 20 --level " + level + " " + steps + " --digest", "stone");
}

// Per side of the digest's side lines ("tick N side NAME objects N ... ordered N ..."): the most units
// its opponent had ordered standing at once; the sides in the order of their first line.
struct Sides {
    std::vector<std::string> order;
    std::map<std::string, int> mostOrdered;
};

Sides ReadSides(const std::string& out)
{
    Sides sides;
    const std::regex line(R"(^tick \d+ side (\S+) objects \d+ .* ordered (\d+) )");
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (!std::regex_search(text, m, line))
            continue;
        const std::string name = m[1].str();
        if (sides.mostOrdered.count(name) == 0) {
            sides.order.push_back(name);
            sides.mostOrdered[name] = 0;
        }
        sides.mostOrdered[name] = std::max(sides.mostOrdered[name], std::stoi(m[2].str()));
    }
    return sides;
}

int CountLines(const std::string& text, const std::string& head)
{
    int n = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        n += line.rfind(head, 0) == 0 ? 1 : 0;
    return n;
}

struct Mission {
    const char* level;
    int environments;
    std::vector<std::string> sides; // the player's first
};

const Mission kMissions[] = {
    {"stone_01", 1, {"Stone", "VAV2"}},
    {"stone_02", 1, {"Stone", "VAV2"}},
    {"stone_03", 1, {"Stone", "VAV2"}},
    {"stone_04", 2, {"Stone", "VAV2"}},
    {"stone_05", 2, {"Stone", "VAV2"}},
    {"stone_06", 2, {"Stone", "VAV2", "Davozad"}},
    {"stone_07", 3, {"Stone", "Davozad", "VAV2"}},
    {"stone_08", 3, {"Stone", "Davozad", "VAV2"}},
    {"stone_09", 3, {"Stone", "Davozad", "VAV2"}},
    {"stone_10", 3, {"Stone", "VAV2", "Davozad"}},
    {"stone_11", 3, {"Stone", "VAV2", "Davozad"}},
};

class StoneMission : public ::testing::TestWithParam<Mission> {};

TEST_P(StoneMission, PlaysTwoThousandTicksTheSameTwiceWithItsOpponentsOrderingAndUndecided)
{
    const Mission& m = GetParam();
    const GameRun first = Play(m.level);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, "");
    // Frames of 0.25 s step five ticks each after the first tick: the last digest is that of tick 2001.
    EXPECT_EQ(CountLines(first.out, "tick 2001 digest "), 1) << "the run ended before its last tick";
    EXPECT_EQ(first.out.find(" outcome "), std::string::npos) << "decided without a player";

    const Sides sides = ReadSides(first.out);
    EXPECT_EQ(sides.order, m.sides);
    for (std::size_t i = 1; i < sides.order.size(); ++i)
        EXPECT_GT(sides.mostOrdered.at(sides.order[i]), 0) << sides.order[i] << "'s opponent ordered nothing";

    const GameRun second = Play(m.level);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.out == first.out) << "the second run's lines differ";
}

TEST_P(StoneMission, LayoutAndScriptHaveWhatEveryMissionHas)
{
    const Mission& m = GetParam();
    const std::string layout = brktest::ReadWholeFile(kData + m.level + ".layout").value_or("");
    const std::string script = brktest::ReadWholeFile(kData + "levels/" + m.level + ".sss").value_or("");
    ASSERT_FALSE(layout.empty());
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(CountLines(layout, "AddEnvironment "), m.environments);
    EXPECT_EQ(CountLines(layout, "AddSpecies "), static_cast<int>(m.sides.size()));
    EXPECT_EQ(CountLines(layout, "ParTime "), 1);
    // Two objectives at least, switched by the script.
    EXPECT_NE(layout.find("Objective text\\" + std::string(m.level) + "_objective_1.txt text\\"), std::string::npos);
    EXPECT_NE(script.find("SelectObjective(1);"), std::string::npos);
    for (const char* procedure :
         {"void MISSION_INIT()", "long MISSION_IDLE(float t)", "void MISSION_SAVE(", "void MISSION_LOAD(", "return 1;",
          "return -1;", "StartOpponents();", "SendAnnouncement(\"Stone\", \"Commander\", \"Briefing"})
        EXPECT_NE(script.find(procedure), std::string::npos) << procedure;
    // Worlds of more than one environment are joined by portals.
    if (m.environments > 1) {
        EXPECT_EQ(CountLines(script, "    LinkPortals("), m.environments - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Stone, StoneMission, ::testing::ValuesIn(kMissions),
                         [](const ::testing::TestParamInfo<Mission>& info) { return std::string(info.param.level); });

TEST(StoneCampaign, TheResearchTreeOpensFromMissionToMissionAndTheFirstAndLastOpenWithACutScene)
{
    int before = -1;
    for (const Mission& m : kMissions) {
        const std::string script = brktest::ReadWholeFile(kData + "levels/" + m.level + ".sss").value_or("");
        std::smatch call;
        ASSERT_TRUE(std::regex_search(script, call, std::regex(R"(SetResearchTree\("Stone"((, [01]){15})\);)")))
            << m.level;
        const std::string flags = call[1].str();
        const int open = static_cast<int>(std::count(flags.begin(), flags.end(), '1'));
        EXPECT_GT(open, before) << m.level;
        before = open;
    }
    EXPECT_EQ(before, 15);
    for (const char* level : {"stone_01", "stone_11"}) {
        const std::string layout = brktest::ReadWholeFile(kData + level + ".layout").value_or("");
        EXPECT_NE(layout.find("AddCutScene Opening "), std::string::npos) << level;
    }
}

// The win runs: a wrapper includes the mission's script, its procedures renamed, and plays the Stone side
// only through orders, builds at its own factories, tactics and queries.
TEST(StoneCampaign, TheWinRunsWinWithinTwentyFourThousandTicksWhereTheMissionAloneDoesNot)
{
    const std::set<std::string> allowed = {"MoveObject",    "AttackInEnv", "MoveObjectsMinMax", "TeleportToEnvirnoment",
                                           "BuidObjectExt", "HasStoped",   "AttackObjByType"};
    for (const char* mission : {"stone_01", "stone_02"}) {
        const std::string wrapper = brktest::ReadWholeFile(kData + "win/win_" + mission + ".sss").value_or("");
        ASSERT_NE(wrapper.find("#include \"\\levels\\" + std::string(mission) + ".sss\""), std::string::npos)
            << mission;
        const std::regex external(R"(external \w+ (\w+)\()");
        for (std::sregex_iterator m(wrapper.begin(), wrapper.end(), external), end; m != end; ++m)
            EXPECT_EQ(allowed.count((*m)[1].str()), 1u) << mission << " calls " << (*m)[1].str();

        const GameRun win = Play(std::string("win_") + mission, "--ticks 24000 --dt 0.25");
        EXPECT_EQ(win.err, "") << mission;
        std::smatch outcome;
        ASSERT_TRUE(std::regex_search(win.out, outcome, std::regex(R"(tick (\d+) outcome 1)"))) << mission;
        const std::string ticks = outcome[1].str();
        const GameRun alone = Play(mission, "--ticks " + ticks + " --dt 0.25");
        EXPECT_EQ(alone.out.find("outcome 1"), std::string::npos) << mission << " won by waiting";
    }
}

} // namespace
