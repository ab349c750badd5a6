// A watch over every campaign mission for the world's stalls, in this process: the mission with nobody at
// the controls (frames of 0.25 s, as the idle runs step it) and its win run (ticks of 0.05 s, as the win
// runs step it), each for 12,000 ticks or until the mission's outcome, at seeds 1 and 2, once as shipped
// and once with the player's turrets set to aggressive tactics at the start (as the toolbar's
// "Aggressive" sets them on selected units), looked at every quarter of a second of game time
// (tests/support/StallWatch.h). Five things must never last:
// - a factory whose paid entry waits to come out while a unit of its own side, in whatever mode, stands
//   on its launch point, or nothing the watch can name holds it (20 s);
// - a traveller inside a portal whose exit is taken, by a unit of whatever side in whatever mode (10 s);
// - a turret in an attack whose targets are all gone, enemy near or not (5 s), or whose every target lies
//   beyond its guns while an enemy unit its guard search would take stands within them (5 s);
// - an armed unit that keeps a guard search, idle or in a group that only defends itself, that an enemy
//   within reach of its guns aims at, while none of its own guns aims at anything (5 s).
// A factory held by a unit of another side is waited for by the world: the run's line reports the
// longest such hold and the test does not fail on it (StallWatch::Failures).
// Long: it runs only with BRK_CAMPAIGN_LONG=1.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <tuple>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "tests/support/LevelRun.h"
#include "tests/support/StallWatch.h"
#include "tests/support/TestSupport.h"
#include "world/level/Layout.h"
#include "world/level/LevelSeed.h"

namespace stall_watch {

using brktest::StallWatch;
using brktest::StallWorst;

const std::string kArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
constexpr long kTicks = 12000;
constexpr float kTick = 0.05f;
constexpr float kLook = 0.25f; // game seconds between two looks

// The player's turrets (its units that cannot move) set as the toolbar's "Aggressive" sets a selected
// unit: tactics 1 for an escort, 2 for any other.
void SetPlayersTurretsAggressive(rts_layout_c& level)
{
    for (const auto& environment : level.environments())
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (o->side != nullptr && o->side->active && o->cannot_move() && o->has_class(OBJECT_MILITARY) &&
                !o->is_finished())
                o->set_tactics(o->has_class(OBJECT_ESCORT) ? 1u : 2u, true);
}

// How a watched run went.
struct Watched {
    StallWatch watch;
    long ticks = 0;
    int outcome = 0;
};

// The level (a mission or its win run's wrapper) stepped for 12,000 ticks by frames of `frame` seconds at
// `seed` (or until it has an outcome), watched; with `aggressive` the player's turrets are set to
// aggressive tactics after the first frame.
Watched Watch(const std::string& name, float frame, unsigned seed, bool aggressive)
{
    startup::register_all();
    const world_seed_scope_c scope(seed);
    CArchivePair archives(kArchive.c_str(), nullptr);
    brktest::LevelRun run(name);
    Watched watched;
    const long framesPerLook = static_cast<long>(kLook / frame + 0.5f);
    long frames = 0;
    const long ticks = run.StepFrames(frame, kTicks, [&] {
        if (aggressive && frames == 0)
            SetPlayersTurretsAggressive(run.level());
        if (++frames % framesPerLook == 0)
            watched.watch.Look(run.level().environments(), run.time());
        return true;
    });
    watched.ticks = ticks;
    watched.outcome = run.level().get_outcome();
    return watched;
}

// The mission, whether its win run plays it, the seed, and whether the player's turrets are aggressive.
using WatchedRun = std::tuple<const char*, bool, unsigned, bool>;

std::string Line(const char* kind, const StallWorst& w)
{
    return std::string(kind) + " " + std::to_string(static_cast<int>(w.seconds + 0.5f)) + " s" +
           (w.what.empty() ? "" : " (" + w.what + ")");
}

class StallWatchSweep : public ::testing::TestWithParam<WatchedRun> {};

TEST_P(StallWatchSweep, NothingStaysHeldOrDeafToAnEnemyWithinItsGuns)
{
    const char* on = std::getenv("BRK_CAMPAIGN_LONG");
    if (on == nullptr || std::string(on) != "1")
        GTEST_SKIP() << "the watch over every mission runs with BRK_CAMPAIGN_LONG=1";
    {
        CArchivePair archives(kArchive.c_str(), nullptr);
        if (!archives.Exists("levels\\vav_campaign.sss"))
            GTEST_SKIP() << "the archive holds no campaign";
    }
    const auto& [mission, win, seed, aggressive] = GetParam();
    const std::string name = win ? std::string("win_") + mission : std::string(mission);
    brktest::ErrorCapture errors;
    const Watched run = Watch(name, win ? kTick : 0.25f, seed, aggressive);
    EXPECT_EQ(errors.Text(), "");
    const StallWatch& w = run.watch;
    std::cout << name << " seed " << seed << (aggressive ? ", turrets aggressive" : "") << ": " << run.ticks
              << " ticks, outcome " << run.outcome << "\n  " << Line("factory held", w.factories.worst()) << "\n  "
              << Line("traveller held", w.travellers.worst()) << "\n  " << Line("deaf turret", w.turrets.worst())
              << "\n  " << Line("unanswered fire", w.unanswered.worst()) << "\n  "
              << Line("factory waiting for another side", w.factoriesByOthers.worst()) << "\n  "
              << Line("traveller waiting for another side", w.travellersByOthers.worst()) << "\n  "
              << Line("turret in an attack with no target left", w.emptyAttacks.worst()) << "\n";
    for (const StallWatch::Failure& f : w.Failures())
        ADD_FAILURE() << f.kind << " for " << f.worst.seconds << " s (at most " << f.limit << " s): " << f.worst.what;
}

#define BRK_MISSIONS                                                                                                   \
    "vav_01", "vav_02", "vav_03", "vav_04", "vav_05", "vav_06", "vav_07", "vav_08", "vav_09", "vav_10", "vav_11",      \
        "stone_01", "stone_02", "stone_03", "stone_04", "stone_05", "stone_06", "stone_07", "stone_08", "stone_09",    \
        "stone_10", "stone_11"

INSTANTIATE_TEST_SUITE_P(Campaigns, StallWatchSweep,
                         ::testing::Combine(::testing::Values(BRK_MISSIONS), ::testing::Bool(),
                                            ::testing::Values(1u, 2u), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<WatchedRun>& info) {
                             return std::string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_win" : "_idle") + "_seed" +
                                    std::to_string(std::get<2>(info.param)) +
                                    (std::get<3>(info.param) ? "_aggressive" : "");
                         });

#undef BRK_MISSIONS

} // namespace stall_watch
