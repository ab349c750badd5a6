// Games saved by the build before the headquarters and the Collapsar gave up their guns and before a
// portal's hold on its traveller was bounded and saved: quick saves the game program wrote
// (tests/fixtures/campaign/earlier/, each holding its text under the name the game gave it) of VAV 1 in its
// opening battle with shots in flight, VAV 4 before its strike force set out, Stone 3 with its armies at
// each other and Stone 9 with the Davozad Collapsar on the highland. Each loads into a newly made level of
// its mission, named as the level tables name it, without a warning; the game saved right after the load
// loads again and gives its text back, and the loaded game plays on a minute (or to its outcome) without a
// warning.
// Stone 9 saved at 201 s (seed 3, frames of 0.25 s) while a Davozad fighter had waited 40 s inside Portal
// Highland South, its exit in the dunes taken by VAV2's idle units: that build kept no line for the hold,
// so the load starts it afresh, and the traveller comes out within ten seconds.
// VAV 4's Stone holds back for the first two minutes, a state its script keeps in a level parameter the
// earlier script left unwritten: the earlier save plays on as it was saved, its strike force coming at
// 75 s and its computer opponent's groups setting out at once, while in a new game, also one saved and
// loaded during the hold, the groups stay at their camp and the strike force comes at two minutes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "tests/support/LevelRun.h"
#include "tests/support/TestSupport.h"
#include "world/level/Layout.h"
#include "world/level/LevelSeed.h"
#include "world/behaviour/Behaviour.h"
#include "world/environment/Environment.h"
#include "world/level/Savegame.h"
#include "world/objects/Object.h"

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

const EarlierSave kVav4{"vav_04_at_61s.sav", "earth_forces_04.sav", "VAV 4", "vav_04"};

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
    // Steps on until the level time reaches `seconds` (or the level has an outcome).
    void StepToTime(double seconds)
    {
        while (level().get_level_time() < seconds && level().get_outcome() == 0) {
            const long before = ticks_;
            StepOn(1);
            if (ticks_ == before)
                break;
        }
    }
    // Steps on to the level time `seconds`, a second at a time: how far from the point the fighter or
    // destroyer of the side that its computer opponent built (named "Unit" and the side) stood farthest off.
    double FarthestBuiltUntil(double seconds, const char* side, float x, float z)
    {
        double farthest = 0.0;
        while (level().get_level_time() < seconds && level().get_outcome() == 0) {
            StepOn(20);
            farthest = std::max(farthest, FarthestBuilt(side, x, z));
        }
        return farthest;
    }
    double FarthestBuilt(const char* side, float x, float z)
    {
        double farthest = 0.0;
        const std::string prefix = std::string("Unit") + side;
        for (const auto& environment : level().environments())
            for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
                const std::string cls = o->get_class_name() != nullptr ? o->get_class_name() : "";
                if (o->is_destroyed() || std::string(o->get_name().c_str()).rfind(prefix, 0) != 0 ||
                    (cls != "Fighter" && cls != "Destroyer"))
                    continue;
                const double dx = o->position.x - x, dz = o->position.z - z;
                farthest = std::max(farthest, std::sqrt(dx * dx + dz * dz));
            }
        return farthest;
    }
    // Whether an object of that name stands in any of the level's environments.
    bool Holds(const char* name)
    {
        for (const auto& environment : level().environments())
            for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
                if (std::strcmp(o->get_name().c_str(), name) == 0 && !o->is_destroyed())
                    return true;
        return false;
    }
};

std::string SavedText(const rts_layout_c& level)
{
    std::string text;
    const auto error = build_savegame_text(level, text);
    return error ? "error " + error->message : text;
}

// What each test of an earlier build's save plays in: the game's kinds registered, the errors the run
// reports caught, and the archive of this build open.
struct EarlierWorld {
    struct Registered {
        Registered() { startup::register_all(); }
    } registered;
    brktest::ErrorCapture errors;
    CArchivePair archives{kEarlierArchive.c_str(), nullptr};

    bool HasCampaign() { return archives.Exists("levels\\vav_campaign.sss"); }
};

class EarlierBuildSave : public ::testing::TestWithParam<EarlierSave> {};

TEST_P(EarlierBuildSave, LoadsIntoANewLevelOfItsMissionAndPlaysOn)
{
    const EarlierSave& save = GetParam();
    EarlierWorld world;
    const world_seed_scope_c seed(1u);
    if (!world.HasCampaign())
        GTEST_SKIP() << "the archive holds no campaign";

    EarlierRun run(save.layout, save.title);
    run.StepOn(1);
    const auto loaded = run.level().load_game((kEarlierSaves + save.file).c_str(), save.entry);
    ASSERT_FALSE(loaded.has_value()) << savegame_error_text(*loaded);
    EXPECT_EQ(world.errors.Text(), "");
    const double savedAt = run.level().get_level_time();
    EXPECT_GT(savedAt, 40.0);

    // The game as the current build saves it loads again, into another new level, and gives itself back.
    const std::string text = SavedText(run.level());
    {
        EarlierRun again(save.layout, save.title);
        again.StepOn(1);
        const auto reloaded = load_savegame_text(again.level(), text, "save");
        ASSERT_FALSE(reloaded.has_value()) << savegame_error_text(*reloaded);
        EXPECT_EQ(SavedText(again.level()), text);
    }
    run.ContinueAt(std::lround(savedAt / 0.05), static_cast<float>(savedAt));
    run.StepOn(1200);
    EXPECT_EQ(world.errors.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Campaigns, EarlierBuildSave,
    ::testing::Values(EarlierSave{"vav_01_at_45s.sav", "earth_forces_01.sav", "VAV 1", "vav_01"}, kVav4,
                      EarlierSave{"stone_03_at_200s.sav", "daemons_03.sav", "Stone 3", "stone_03"},
                      EarlierSave{"stone_09_at_300s.sav", "daemons_09.sav", "Stone 9", "stone_09"}),
    [](const ::testing::TestParamInfo<EarlierSave>& info) { return std::string(info.param.layout); });

TEST(EarlierBuildSave, Vav4SavedBeforeStoneHeldBackPlaysOnAsSavedWhileANewGameHoldsTwoMinutes)
{
    EarlierWorld world;
    const world_seed_scope_c seed(1u);
    if (!world.HasCampaign())
        GTEST_SKIP() << "the archive holds no campaign";
    const char* strike = "Stone Strike 1";
    // The Stone camp's base, and how far from it the opponent's fighters gather while they stay at home.
    const float kCamp[2] = {150.0f, 300.0f};
    const double kHome = 120.0;

    EarlierRun earlier(kVav4.layout, kVav4.title);
    earlier.StepOn(1);
    const auto loaded = earlier.level().load_game((kEarlierSaves + kVav4.file).c_str(), kVav4.entry);
    ASSERT_FALSE(loaded.has_value()) << savegame_error_text(*loaded);
    ASSERT_LT(earlier.level().get_level_time(), 75.0);
    EXPECT_FALSE(earlier.Holds(strike));
    earlier.StepToTime(76.0);
    EXPECT_TRUE(earlier.Holds(strike)) << "the earlier game's strike force did not come at 75 s";
    // Its computer opponent's groups go for Vav meanwhile, far from their camp.
    EXPECT_GT(earlier.FarthestBuiltUntil(119.0, "Stone", kCamp[0], kCamp[1]), kHome);

    // A new game, saved at a minute and loaded into another new level: no strike force until two minutes.
    const std::string folder = brktest::MakeTempDir("vav4-hold");
    const std::string savegame = folder + "/hold.sav";
    EarlierRun first(kVav4.layout, kVav4.title);
    first.StepToTime(60.0);
    ASSERT_FALSE(first.level().save_game(savegame.c_str(), "savegame.txt").has_value());
    EarlierRun later(kVav4.layout, kVav4.title);
    later.StepOn(1);
    ASSERT_FALSE(later.level().load_game(savegame.c_str(), "savegame.txt").has_value());
    later.ContinueFrom(first);
    for (EarlierRun* run : {&first, &later}) {
        EXPECT_LT(run->FarthestBuiltUntil(119.0, "Stone", kCamp[0], kCamp[1]), kHome)
            << "the computer opponent's groups left their camp before two minutes";
        EXPECT_FALSE(run->Holds(strike)) << "a new game's strike force came before two minutes";
        EXPECT_EQ(run->level().get_outcome(), 0);
        run->StepToTime(121.0);
        EXPECT_TRUE(run->Holds(strike)) << "a new game's strike force did not come at two minutes";
    }
    EXPECT_EQ(world.errors.Text(), "");
}

// The environment that holds `o`, or none.
rts_environment_c* EnvironmentOf(rts_layout_c& level, const rts_object_c* o)
{
    for (const auto& environment : level.environments())
        for (const rts_object_c* x = environment->get_head(); x != nullptr; x = x->get_next())
            if (x == o)
                return environment.get();
    return nullptr;
}

TEST(EarlierBuildSave, Stone9SavedWhileAPortalHeldItsTravellerLetsItOutWithinTenSeconds)
{
    EarlierWorld world;
    if (!world.HasCampaign())
        GTEST_SKIP() << "the archive holds no campaign";
    EarlierRun run("stone_09", "Stone 9");
    const auto loaded = run.level().load_game((kEarlierSaves + "stone_09_portal_held.sav").c_str(), "daemons_09.sav");
    ASSERT_FALSE(loaded.has_value()) << savegame_error_text(*loaded);
    run.ContinueAt(0, 0.0f);

    // Each traveller inside a portal at the load, with the environment it stood in.
    struct Held {
        rts_object_c* traveller;
        rts_environment_c* from;
        long out = -1;
    };
    std::vector<Held> held;
    for (const auto& environment : run.level().environments())
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
            const rts_behaviour_c* b = o->get_behaviour();
            if (b != nullptr && b->get_mode() == rts_behaviour_c::kTeleporting && b->get_teleport_state() == 3)
                held.push_back({o, environment.get()});
        }
    ASSERT_FALSE(held.empty()) << "no traveller inside a portal at the load";
    constexpr long kTenSeconds = 200;
    for (long tick = 1; tick <= 3 * kTenSeconds && run.level().get_outcome() == 0; ++tick) {
        run.StepOn(1);
        for (Held& h : held) {
            rts_environment_c* now = EnvironmentOf(run.level(), h.traveller);
            if (h.out < 0 && now != nullptr && now != h.from)
                h.out = tick;
        }
    }
    for (const Held& h : held) {
        EXPECT_GE(h.out, 0) << h.traveller->get_name().c_str() << " never came out";
        EXPECT_LE(h.out, kTenSeconds) << h.traveller->get_name().c_str();
    }
    EXPECT_EQ(world.errors.Text(), "");
}

} // namespace
