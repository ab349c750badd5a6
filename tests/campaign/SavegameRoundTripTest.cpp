// A game saved and loaded goes on as the game that was only saved: fighting levels of both campaigns
// played in this process to a tick, saved there, then played on by a fresh level that loaded the save.
// Every digest line from the saved tick on equals the line of the same tick of the game that went on
// without the load; at the end both games write the same savegame text and hold the same message lines
// (what the prompts told and when).
//
// With BRANDELKORUM_ROUNDTRIP_DUMP set to a folder, both runs write their savegame text of every
// compared tick there (first-T.txt, loaded-T.txt), so that a difference can be traced to its field.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/WorldDigest.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "tests/support/LevelRun.h"
#include "tests/support/TestSupport.h"
#include "world/behaviour/Behaviour.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"
#include "world/level/LevelSeed.h"
#include "world/level/Savegame.h"

namespace {

constexpr float kRoundTripTick = 0.05f;
const std::string kRoundTripArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";

struct RoundTrip {
    const char* level;
    long savedAt;   // the tick of the save
    long compared;  // the ticks compared after it
    // Above 0: just before the save a transporter of the player's side takes an armed unit of the
    // player's aboard, and it unloads it this many ticks after the save.
    long unloadAfter = 0;
};

void PrintTo(const RoundTrip& r, std::ostream* os) { *os << r.level << " at " << r.savedAt; }

constexpr const char* kCarrierName = "Round trip carrier";

// A transporter of the player's side beside the first armed unit of the player's in the current
// environment takes that unit aboard; false when the side has no transporter or no armed unit.
bool TakeAnArmedUnitAboard(rts_layout_c& level)
{
    rts_species_c* side = level.get_active_species();
    rts_environment_c* environment = level.get_active_environment();
    const rts_object_class_c* transporters = side != nullptr ? side->find_object_class("Transporter") : nullptr;
    if (environment == nullptr || transporters == nullptr || transporters->get_head() == nullptr)
        return false;
    rts_object_c* unit = nullptr;
    for (rts_object_c* o = environment->get_head(); o != nullptr && unit == nullptr; o = o->get_next())
        if (o->side == side && !o->is_projectile() && !o->is_finished() && o->get_behaviour() != nullptr &&
            o->get_behaviour()->get_gun_count() > 0)
            unit = o;
    if (unit == nullptr)
        return false;
    rts_object_c* carrier = transporters->get_head()->clone();
    carrier->name = kCarrierName;
    carrier->launch(environment, unit->get_position() + CVector3(0.0f, 0.0f, 20.0f), CVector3(), CVector3(),
                    CVector3());
    carrier->take_aboard(environment, unit);
    return true;
}

void UnloadTheCarrier(rts_layout_c& level)
{
    rts_object_c* carrier = level.get_active_environment()->find_object(kCarrierName);
    ASSERT_NE(carrier, nullptr);
    ASSERT_EQ(carrier->get_cargo().size(), 1u);
    carrier->unload(false);
}

// A level stepped one tick at a time, keeping its digest lines.
class DigestRun : public brktest::LevelRun {
public:
    using brktest::LevelRun::LevelRun;
    // One tick; false when the level stopped.
    bool Tick()
    {
        if (!Frame(kRoundTripTick, true))
            return false;
        ++ticks_;
        return true;
    }
    // A frame that runs no tick: a fresh level adds each frame's step to its clock in the next frame,
    // so the first frame after a load into it only takes up the step (the game that was saved had).
    void TakeUpStep() { Frame(kRoundTripTick, true); }
    std::string Lines() { return DigestLines(ticks_, ComputeWorldDigest(level())) + OutcomeLine(ticks_, level().get_outcome()); }
    // Every environment's message lines: arrival, stamp and text.
    std::string Messages()
    {
        std::string out;
        char times[64];
        for (const auto& environment : level().environments())
            for (const auto& line : environment->speech_log()) {
                std::snprintf(times, sizeof times, "%.9g %.9g ", static_cast<double>(line.tick_time),
                              static_cast<double>(line.level_time));
                out += times;
                out += line.text.c_str();
                out += '\n';
            }
        return out;
    }
    std::string Text()
    {
        std::string text;
        const auto error = build_savegame_text(level(), text);
        return error ? "error " + error->message : text;
    }
};

void DumpText(const char* folder, const std::string& name, long tick, const std::string& text)
{
    if (folder == nullptr)
        return;
    std::ofstream(std::string(folder) + "/" + name + "-" + std::to_string(tick) + ".txt", std::ios::binary) << text;
}

class SavegameRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SavegameRoundTrip, TheLoadedGameGoesOnWithTheSavedGamesDigestLines)
{
    const RoundTrip& trip = GetParam();
    {
        CArchivePair archives(kRoundTripArchive.c_str(), nullptr);
        if (!archives.Exists((std::string(trip.level) + ".layout").c_str()))
            GTEST_SKIP() << "the archive holds no " << trip.level;
    }
    startup::register_all();
    const world_seed_scope_c seed(1u);
    brktest::ErrorCapture errors;
    CArchivePair archives(kRoundTripArchive.c_str(), nullptr);
    const char* dump = std::getenv("BRANDELKORUM_ROUNDTRIP_DUMP");
    const std::string savegame = brktest::MakeTempDir("round-trip") + "/game.sav";

    DigestRun first(trip.level);
    while (first.ticks() < trip.savedAt) {
        // Taken aboard in the game before the save's tick, so that its interface has seen it.
        if (trip.unloadAfter > 0 && first.ticks() + 1 == trip.savedAt) {
            ASSERT_TRUE(TakeAnArmedUnitAboard(first.level())) << "no transporter or armed unit";
        }
        ASSERT_TRUE(first.Tick()) << trip.level << " ended at tick " << first.ticks();
    }
    const std::string savedText = first.Text();
    const std::string savedMessages = first.Messages();
    EXPECT_NE(savedMessages, "") << "nothing told by the save: the message lines go untested";
    const float savedTime = first.time();
    const auto saved = first.level().save_game(savegame.c_str(), "savegame.txt");
    ASSERT_FALSE(saved.has_value()) << saved->message << " " << saved->location;
    std::vector<std::string> expected;
    for (long i = 0; i < trip.compared && first.Tick(); ++i) {
        if (i + 1 == trip.unloadAfter)
            UnloadTheCarrier(first.level());
        expected.push_back(first.Lines());
        if (dump != nullptr)
            DumpText(dump, "first", first.ticks(), first.Text());
    }
    const std::string endText = first.Text();
    const std::string endMessages = first.Messages();

    DigestRun second(trip.level);
    const auto loaded = second.level().load_game(savegame.c_str(), "savegame.txt");
    ASSERT_FALSE(loaded.has_value()) << savegame_error_text(*loaded);
    second.ContinueAt(trip.savedAt, savedTime);
    second.TakeUpStep();
    if (dump != nullptr) {
        DumpText(dump, "first", trip.savedAt, savedText);
        DumpText(dump, "loaded", trip.savedAt, second.Text());
    }
    // Save, load, save: the same text, the pools' instances and what they kept from earlier lives included.
    EXPECT_EQ(second.Text(), savedText);
    EXPECT_EQ(second.Messages(), savedMessages);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(second.Tick()) << "the loaded game stopped";
        if (static_cast<long>(i) + 1 == trip.unloadAfter)
            UnloadTheCarrier(second.level());
        const std::string lines = second.Lines();
        if (dump != nullptr)
            DumpText(dump, "loaded", second.ticks(), second.Text());
        ASSERT_EQ(lines, expected[i]) << trip.level << ": the first difference " << i + 1 << " ticks after the load";
    }
    EXPECT_EQ(second.Messages(), endMessages);
    EXPECT_EQ(second.Text(), endText);
    EXPECT_EQ(errors.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Levels, SavegameRoundTrip,
                         // At tick 890 a laser beam is live and an opponent's group counts it among its targets;
                         // at tick 300 the opponent's unit counter stands above the numbers of its living units;
                         // at tick 871 a shot is one tick from hitting a factory (its sweep starts where it was).
                         ::testing::Values(RoundTrip{"win_stone_07", 1200, 6000}, RoundTrip{"win_stone_07", 890, 400}, RoundTrip{"win_vav_02", 300, 400}, RoundTrip{"win_vav_02", 871, 100},
                                           RoundTrip{"win_stone_07", 1200, 1200, 100}),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) {
                             return std::string(info.param.level) + "_" + std::to_string(info.param.savedAt) +
                                    (info.param.unloadAfter > 0 ? "_carried" : "");
                         });

} // namespace
