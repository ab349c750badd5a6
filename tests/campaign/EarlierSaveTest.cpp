// Games saved by the build before the headquarters and the Collapsar gave up their guns: quick saves the
// game program wrote (tests/fixtures/campaign/earlier/, each holding its text under the name the game gave
// it) of VAV 1 in its opening battle with shots in flight, VAV 4 before its strike force set out, Stone 3
// with its armies at each other and Stone 9 with the Davozad Collapsar on the highland. Each loads into a
// newly made level of its mission, named as the level tables name it, without a warning; the game saved
// right after the load loads again and gives its text back, and the loaded game plays on a minute (or to
// its outcome) without a warning.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "tests/support/LevelRun.h"
#include "tests/support/TestSupport.h"
#include "world/level/Layout.h"
#include "world/level/LevelSeed.h"
#include "world/level/Savegame.h"

namespace {

const std::string kEarlierArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
const std::string kEarlierSaves = std::string(BRK_SOURCE_DIR) + "/tests/fixtures/campaign/earlier/";

struct EarlierSave {
    const char* file;  // in tests/fixtures/campaign/earlier/
    const char* entry; // the text's name in it
    const char* title; // the level's name in the level tables
    const char* layout;
};

void PrintTo(const EarlierSave& save, std::ostream* os) { *os << save.file; }

class EarlierRun : public brktest::LevelRun {
public:
    using brktest::LevelRun::LevelRun;
    // Steps frames of one tick until `ticks` more have run or the level has an outcome.
    void StepOn(long ticks)
    {
        for (long end = ticks_ + ticks; ticks_ < end && level().get_outcome() == 0; ++ticks_)
            if (!Frame(0.05f, ticks_ % 20 == 0))
                break;
    }
};

std::string SavedText(const rts_layout_c& level)
{
    std::string text;
    const auto error = build_savegame_text(level, text);
    return error ? "error " + error->message : text;
}

class EarlierBuildSave : public ::testing::TestWithParam<EarlierSave> {};

TEST_P(EarlierBuildSave, LoadsIntoANewLevelOfItsMissionAndPlaysOn)
{
    const EarlierSave& save = GetParam();
    startup::register_all();
    const world_seed_scope_c seed(1u);
    brktest::ErrorCapture errors;
    CArchivePair archives(kEarlierArchive.c_str(), nullptr);
    if (!archives.Exists("levels\\vav_campaign.sss"))
        GTEST_SKIP() << "the archive holds no campaign";

    EarlierRun run(save.title, save.layout);
    run.StepOn(1);
    const auto loaded = run.level().load_game((kEarlierSaves + save.file).c_str(), save.entry);
    ASSERT_FALSE(loaded.has_value()) << savegame_error_text(*loaded);
    EXPECT_EQ(errors.Text(), "");
    const double savedAt = run.level().get_level_time();
    EXPECT_GT(savedAt, 40.0);

    // The game as the current build saves it loads again, into another new level, and gives itself back.
    const std::string text = SavedText(run.level());
    {
        EarlierRun again(save.title, save.layout);
        again.StepOn(1);
        const auto reloaded = load_savegame_text(again.level(), text, "save");
        ASSERT_FALSE(reloaded.has_value()) << savegame_error_text(*reloaded);
        EXPECT_EQ(SavedText(again.level()), text);
    }
    run.ContinueAt(std::lround(savedAt / 0.05), static_cast<float>(savedAt));
    run.StepOn(1200);
    EXPECT_EQ(errors.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Campaigns, EarlierBuildSave,
                         ::testing::Values(EarlierSave{"vav_01_at_45s.sav", "earth_forces_01.sav", "VAV 1", "vav_01"},
                                           EarlierSave{"vav_04_at_61s.sav", "earth_forces_04.sav", "VAV 4", "vav_04"},
                                           EarlierSave{"stone_03_at_200s.sav", "daemons_03.sav", "Stone 3",
                                                       "stone_03"},
                                           EarlierSave{"stone_09_at_300s.sav", "daemons_09.sav", "Stone 9",
                                                       "stone_09"}),
                         [](const ::testing::TestParamInfo<EarlierSave>& info) {
                             return std::string(info.param.layout);
                         });

} // namespace
