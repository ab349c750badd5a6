// The computer opponents' soak level of the game's archive. Played by the game program for a part of its
// run: no error or warning, both sides' lines show units their opponents ordered, units harvesting and
// attacking, and objects lost, and a second run prints the same lines. Played in this process: stepped to tick 12,000, saved, loaded into a
// fresh level (whose script sets the opponents up again from the level parameter that says Init ran)
// and stepped on to tick 24,000, with no error or warning, both opponents still ordering units after the
// load. The level plays the content's sides: without them in the archive both tests are skipped.

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ai/ComputerOpponent.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/level/LevelSeed.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace {

constexpr float kSoakTick = 0.05f;
const std::string kArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";

// The archive holds the content's sides, whose classes the soak level's sides take.
bool HasContent()
{
    CArchivePair archives(kArchive.c_str(), nullptr);
    return archives.Exists("sides\\vav\\factory.cls") && archives.Exists("sides\\stone\\factory.cls");
}

std::vector<std::string> RunGameLines(const std::string& arguments, int& exitCode, std::string& err)
{
    brktest::GameProgramRun run =
        brktest::RunGameProgram(std::string(BRK_BINARY_DIR) + "/brandelkorum", arguments, "soak-game");
    exitCode = run.exitCode;
    err = run.err;
    return run.lines;
}

using brktest::DigestField;

// A name the side's computer opponent gives the units it orders: "Unit", the side's name, a number.
bool NamedByOpponent(const rts_object_c& object)
{
    if (object.side == nullptr)
        return false;
    const std::string name = object.get_name().c_str();
    const std::string prefix = std::string("Unit") + object.side->get_name().c_str();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

// The ids of the units the opponents ordered that stand in the level now, by side.
std::map<std::string, std::set<uint32_t>> OrderedUnits(const rts_layout_c& level)
{
    std::map<std::string, std::set<uint32_t>> units;
    for (const auto& environment : level.environments())
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (!o->is_destroyed() && NamedByOpponent(*o))
                units[o->side->get_name().c_str()].insert(o->get_id());
    return units;
}

class SoakLevel {
public:
    SoakLevel()
    {
        // Nothing reads the frames' calls of the soak's runs, nor its sounds'.
        renderer_.log.recording = false;
        audio_.log.recording = false;
        level_.load("ai_soak.layout");
        level_.activate();
    }

    // Steps the level by world ticks of 0.05 s until it has run `ticks` of them; false when it ended.
    // Nothing reads the pictures: a frame is drawn once a second of game time (drawing costs more than
    // the world and changes none of it).
    bool StepTo(long ticks)
    {
        for (; ticks_ < ticks; ++ticks_) {
            const float step = ticks_ == 0 && first_ ? 0.0f : kSoakTick;
            first_ = false;
            time_ += step;
            if (!level_.update(time_, step))
                return false;
            if (ticks_ % 20 == 0)
                level_.render(time_, step, 0.0f);
        }
        return true;
    }

    void ContinueFrom(long ticks, float time)
    {
        ticks_ = ticks;
        time_ = time;
        first_ = false;
    }

    rts_layout_c& level() { return level_; }
    float time() const { return time_; }

private:
    brktest::RecordingRenderer renderer_;
    brktest::RecordingAudioDevice audio_;
    rts_layout_c level_{"ai_soak", &renderer_, &audio_, nullptr, nullptr, nullptr, ""};
    long ticks_ = 0;
    float time_ = 0.0f;
    bool first_ = true;
};

TEST(SoakLevel, TheGameProgramPlaysBothOpponentsTheSameInEveryRun)
{
    if (!HasContent())
        GTEST_SKIP() << "the archive holds no content sides";
    // Five minutes of game time (the whole soak of twenty minutes is run by hand: see the README): the
    // opponents' first raids take their first losses on either side within it. In a window of 64 x 48, a
    // frame in twenty drawn: the digest is the same at any size and whatever is drawn, and the software
    // rasteriser's cost is not.
    const std::string arguments =
        "--headless --level ai_soak --ticks 6000 --dt 0.05 --size 64x48 --draw-every 20 --seed 1 --digest";
    int exitCode = -1;
    std::string err;
    const std::vector<std::string> first = RunGameLines(arguments, exitCode, err);
    ASSERT_EQ(exitCode, 0) << err;
    EXPECT_EQ(err, "");
    std::map<std::string, std::map<std::string, long>> most; // side -> field -> its largest value
    for (const std::string& line : first) {
        std::istringstream words(line);
        std::string tick, number, kind, side;
        words >> tick >> number >> kind >> side;
        if (kind != "side")
            continue;
        for (const char* field : {"ordered", "harvesting", "attacking", "lost"})
            most[side][field] = std::max(most[side][field], DigestField(line, field));
    }
    for (const char* side : {"VAV2", "Stone"})
        for (const char* field : {"ordered", "harvesting", "attacking", "lost"})
            EXPECT_GT(most[side][field], 0) << side << " " << field;

    const std::vector<std::string> second = RunGameLines(arguments, exitCode, err);
    ASSERT_EQ(exitCode, 0) << err;
    EXPECT_EQ(second, first);
}

// The whole soak of twenty minutes at frames of 0.25 s: no side sits on a fund above 5000 with fewer than
// eight objects for 6000 ticks on end (five minutes of a stalled side that could rebuild and does not).
class SoakSeed : public ::testing::TestWithParam<int> {};

TEST_P(SoakSeed, NoSideSitsOnItsFundsWithoutABaseForFiveMinutes)
{
    if (!HasContent())
        GTEST_SKIP() << "the archive holds no content sides";
    const std::string arguments =
        "--headless --level ai_soak --ticks 24000 --dt 0.25 --size 64x48 --draw-every 20 --seed " +
        std::to_string(GetParam()) + " --digest";
    int exitCode = -1;
    std::string err;
    const std::vector<std::string> lines = RunGameLines(arguments, exitCode, err);
    ASSERT_EQ(exitCode, 0) << err;
    EXPECT_EQ(err, "");
    std::map<std::string, long> stalledSince; // side -> the first tick of its current stall
    std::map<std::string, long> longest;
    long lastTick = 0;
    for (const std::string& line : lines) {
        std::istringstream words(line);
        std::string tickWord, kind, side;
        long tick = 0;
        words >> tickWord >> tick >> kind >> side;
        if (kind != "side")
            continue;
        lastTick = tick;
        const long objects = DigestField(line, "objects");
        const double fund = std::strtod(line.c_str() + line.find(" fund ") + 6, nullptr);
        if (fund > 5000.0 && objects < 8) {
            stalledSince.try_emplace(side, tick);
            longest[side] = std::max(longest[side], tick - stalledSince[side]);
        } else {
            stalledSince.erase(side);
        }
    }
    EXPECT_GE(lastTick, 23900);
    for (const char* side : {"VAV2", "Stone"})
        EXPECT_LT(longest[side], 6000) << side << " sat on its funds with fewer than 8 objects";
}

INSTANTIATE_TEST_SUITE_P(Seeds, SoakSeed, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "seed" + std::to_string(info.param); });

TEST(SoakLevel, SavedAtTwelveThousandTicksAndLoadedIntoAFreshLevelBothOpponentsOrderOnToTwentyFourThousand)
{
    if (!HasContent())
        GTEST_SKIP() << "the archive holds no content sides";
    startup::register_all();
    const world_seed_scope_c seed(1u);
    const std::string folder = brktest::MakeTempDir("soak");
    const std::string savegame = folder + "/soak.sav";
    CArchivePair archives(kArchive.c_str(), nullptr);
    brktest::ErrorCapture errors;

    float time = 0.0f;
    std::map<std::string, std::set<uint32_t>> before;
    {
        SoakLevel first;
        ASSERT_TRUE(first.StepTo(12000));
        before = OrderedUnits(first.level());
        for (const char* side : {"VAV2", "Stone"})
            EXPECT_FALSE(before[side].empty()) << side << " has ordered nothing by tick 12000";
        const auto error = first.level().save_game(savegame.c_str(), "savegame.txt");
        ASSERT_FALSE(error.has_value()) << error->message << " " << error->location;
        time = first.time();
    }

    SoakLevel second;
    const auto error = second.level().load_game(savegame.c_str(), "savegame.txt");
    ASSERT_FALSE(error.has_value()) << error->message << " " << error->location;
    // The saved units stand again.
    const auto loaded = OrderedUnits(second.level());
    EXPECT_EQ(loaded, before);
    second.ContinueFrom(12000, time);

    // Every thousand ticks: units ordered after the load, by side.
    std::map<std::string, int> newUnits;
    for (long tick = 13000; tick <= 24000; tick += 1000) {
        ASSERT_TRUE(second.StepTo(tick)) << "the level ended at tick " << tick;
        for (const auto& [side, ids] : OrderedUnits(second.level()))
            for (uint32_t id : ids)
                if (loaded.count(side) == 0 || loaded.at(side).count(id) == 0)
                    ++newUnits[side];
    }
    for (const char* side : {"VAV2", "Stone"})
        EXPECT_GT(newUnits[side], 0) << side << " ordered nothing after the load";
    EXPECT_EQ(errors.Text(), "");
}

} // namespace
