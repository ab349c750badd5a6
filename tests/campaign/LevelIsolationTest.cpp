// One world per level instance: a level at one seed plays the same game in this process whatever other
// level instances do beside it. Its digest lines equal those of its run alone after another level was
// made, stepped and torn down, and also when another level made and stepped before it stays alive
// while it runs and is torn down halfway through its run (a level in teardown hands its objects back
// to their prototypes, which draws ids and numbers of the world's streams: the streams of the level
// that runs on).

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <tuple>

#include "app/WorldDigest.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "tests/support/LevelRun.h"
#include "tests/support/TestSupport.h"
#include "world/level/LevelSeed.h"

namespace level_isolation {

const std::string kArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
constexpr long kTicks = 400;
constexpr long kOtherTicks = 200;

// A level stepped by ticks of 0.05 s, one frame a second drawn, its digest lines kept every 20 ticks.
class DigestRun : public brktest::LevelRun {
public:
    using brktest::LevelRun::LevelRun;
    // Steps on to `ticks`; answers the digest lines of the ticks stepped.
    std::string StepTo(long ticks)
    {
        std::string lines;
        for (; ticks_ < ticks; ++ticks_) {
            if (!Frame(0.05f, ticks_ % 20 == 0))
                break;
            if (ticks_ % 20 == 0)
                lines += DigestLines(ticks_, ComputeWorldDigest(level()));
        }
        return lines + OutcomeLine(ticks_, level().get_outcome());
    }
};

// The first line where `lines` differs from `expected`, with its number; empty when they are equal.
std::string FirstDifference(const std::string& lines, const std::string& expected)
{
    std::istringstream a(lines);
    std::istringstream b(expected);
    std::string got;
    std::string want;
    for (int number = 1;; ++number) {
        const bool more = static_cast<bool>(std::getline(a, got));
        const bool moreExpected = static_cast<bool>(std::getline(b, want));
        if (!more && !moreExpected)
            return "";
        if (!more || !moreExpected || got != want)
            return "line " + std::to_string(number) + ": \"" + (more ? got : "(none)") + "\" instead of \"" +
                   (moreExpected ? want : "(none)") + "\"";
    }
}

// The level that is compared and the other level beside it.
using LevelPair = std::tuple<const char*, const char*>;

class LevelIsolation : public ::testing::TestWithParam<LevelPair> {};

TEST_P(LevelIsolation, ALevelPlaysOneGameAloneAfterAnotherLevelAndWhileAnotherLivesAndIsTornDown)
{
    const std::string level = std::get<0>(GetParam());
    const std::string other = std::get<1>(GetParam());
    {
        CArchivePair archives(kArchive.c_str(), nullptr);
        if (!archives.Exists((level + ".layout").c_str()) || !archives.Exists((other + ".layout").c_str()))
            GTEST_SKIP() << "the archive holds no " << level << " or " << other;
    }
    startup::register_all();
    const world_seed_scope_c seed(1u);
    brktest::ErrorCapture errors;
    CArchivePair archives(kArchive.c_str(), nullptr);

    const std::string alone = DigestRun(level).StepTo(kTicks);

    // After the other level was made, stepped and torn down.
    DigestRun(other).StepTo(kOtherTicks);
    EXPECT_EQ(FirstDifference(DigestRun(level).StepTo(kTicks), alone), "") << level << " after " << other;

    // The other level made and stepped first, alive while this one runs, torn down halfway.
    auto beside = std::make_unique<DigestRun>(other);
    beside->StepTo(kOtherTicks);
    DigestRun run(level);
    std::string lines = run.StepTo(kTicks / 2);
    beside.reset();
    lines += run.StepTo(kTicks);
    // The first half's outcome line (the game went on) stands between the halves.
    const std::string half = OutcomeLine(kTicks / 2, 0);
    const std::size_t at = lines.find(half);
    ASSERT_NE(at, std::string::npos);
    lines.erase(at, half.size());
    EXPECT_EQ(FirstDifference(lines, alone), "") << level << " while " << other << " lived and was torn down";
    EXPECT_EQ(errors.Text(), "");
}

// The Stone 10 win run beside the missions before it in both campaigns, the soak level of the computer
// opponents beside a win run, and two missions without their win runs (an idle player) beside each other.
INSTANTIATE_TEST_SUITE_P(Levels, LevelIsolation,
                         ::testing::Values(LevelPair{"win_stone_10", "win_stone_09"},
                                           LevelPair{"win_stone_10", "win_vav_10"},
                                           LevelPair{"ai_soak", "win_stone_10"}, LevelPair{"stone_10", "vav_04"}),
                         [](const ::testing::TestParamInfo<LevelPair>& info) {
                             return std::string(std::get<0>(info.param)) + "_beside_" + std::get<1>(info.param);
                         });

} // namespace level_isolation
