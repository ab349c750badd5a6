// Stone 9's portals in use: its opponents send their units through the portals between the highland and
// the dunes all mission long, and the player's win run follows. Played idle (frames of 0.25 s) and by its
// win run (ticks of 0.05 s) at seeds 1 to 8, each to its outcome or 12,000 ticks, no traveller stays
// inside a portal (teleport state 3) longer than ten seconds, whatever takes its exit, and no two
// travellers waiting for a portal (teleport state 1) stand closer than the sum of their radii.
// Long: it runs only with BRK_CAMPAIGN_LONG=1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "tests/support/LevelRun.h"
#include "tests/support/StallWatch.h"
#include "tests/support/TestSupport.h"
#include "world/behaviour/Behaviour.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/level/LevelSeed.h"
#include "world/objects/Object.h"

namespace {

const std::string kPortalArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
constexpr long kPortalTicks = 12000;
constexpr float kPortalTick = 0.05f;
constexpr float kLongestInside = 10.0f;

int32_t TeleportState(const rts_object_c& o)
{
    const rts_behaviour_c* b = o.get_behaviour();
    return b != nullptr && b->get_mode() == rts_behaviour_c::kTeleporting ? b->get_teleport_state() : -1;
}

// How the portals served one run.
struct PortalWatch {
    float longestInside = 0.0f;
    std::string longestWhat;
    bool queuedTogether = false; // two travellers ever waited at once in one environment
    float nearestQueued = 0.0f;  // then the least distance between two of them less their radii
    std::string nearestWhat;
    int crossings = 0; // travellers that went inside

    void Look(rts_layout_c& level, float now)
    {
        seen_.clear();
        for (const auto& environment : level.environments()) {
            queued_.clear();
            for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
                const int32_t state = TeleportState(*o);
                if (state == 1)
                    queued_.push_back(o);
                if (state != 3)
                    continue;
                seen_.push_back(o->get_id());
                const auto [at, fresh] = inside_.try_emplace(o->get_id(), now);
                crossings += fresh ? 1 : 0;
                if (now - at->second > longestInside) {
                    longestInside = now - at->second;
                    const rts_object_c& portal = *o->get_behaviour()->get_teleport_portal();
                    std::ostringstream what;
                    what << o->get_name().c_str() << " inside " << portal.get_name().c_str() << " in "
                         << environment->get_name().c_str() << " from " << at->second << " s";
                    // What takes its exit, when something does.
                    const R<rts_object_c>& partner = portal.get_behaviour()->get_portal_partner();
                    const rts_environment_c* exit = portal.get_behaviour()->get_portal_link_environment();
                    if (const rts_object_c* taker = partner && exit != nullptr
                                                        ? brktest::StallWatch::LaunchPointTaker(*exit, *partner, *o)
                                                        : nullptr)
                        what << ", its exit taken by " << taker->get_name().c_str() << " of "
                             << (taker->side != nullptr ? taker->side->name.c_str() : "no side") << ", mode "
                             << taker->get_behaviour()->get_mode();
                    longestWhat = what.str();
                }
            }
            for (std::size_t i = 0; i < queued_.size(); ++i)
                for (std::size_t j = i + 1; j < queued_.size(); ++j) {
                    const rts_object_c& a = *queued_[i];
                    const rts_object_c& b = *queued_[j];
                    const float gap = (a.get_position() - b.get_position()).Length() - a.radius - b.radius;
                    if (!queuedTogether || gap < nearestQueued) {
                        queuedTogether = true;
                        nearestQueued = gap;
                        std::ostringstream what;
                        what << a.get_name().c_str() << " and " << b.get_name().c_str() << " in "
                             << environment->get_name().c_str() << " at " << now << " s";
                        nearestWhat = what.str();
                    }
                }
        }
        for (auto it = inside_.begin(); it != inside_.end();)
            it = std::find(seen_.begin(), seen_.end(), it->first) == seen_.end() ? inside_.erase(it) : std::next(it);
    }

private:
    std::unordered_map<uint32_t, float> inside_;
    std::vector<uint32_t> seen_;
    std::vector<const rts_object_c*> queued_;
};

// Whether the win run plays it, and the seed.
using PortalRun = std::tuple<bool, unsigned>;

class PortalTransferSweep : public ::testing::TestWithParam<PortalRun> {};

TEST_P(PortalTransferSweep, NoTravellerStaysInsideAPortalLongerThanTenSeconds)
{
    const char* on = std::getenv("BRK_CAMPAIGN_LONG");
    if (on == nullptr || std::string(on) != "1")
        GTEST_SKIP() << "the portals' watch runs with BRK_CAMPAIGN_LONG=1";
    const auto& [win, seed] = GetParam();
    const std::string name = win ? "win_stone_09" : "stone_09";
    {
        CArchivePair archives(kPortalArchive.c_str(), nullptr);
        if (!archives.Exists((name + ".layout").c_str()))
            GTEST_SKIP() << "the archive holds no " << name;
    }
    startup::register_all();
    const world_seed_scope_c scope(seed);
    brktest::ErrorCapture errors;
    CArchivePair archives(kPortalArchive.c_str(), nullptr);
    brktest::LevelRun run(name);
    const float frame = win ? kPortalTick : 0.25f;
    PortalWatch watch;
    const long ticks = run.StepFrames(frame, kPortalTicks, [&] {
        watch.Look(run.level(), run.time());
        return true;
    });
    std::cout << name << " seed " << seed << ": " << ticks << " ticks, outcome " << run.level().get_outcome() << ", "
              << watch.crossings << " travellers inside a portal, the longest " << watch.longestInside << " s ("
              << watch.longestWhat << "), waiting travellers at the least " << watch.nearestQueued << " apart ("
              << watch.nearestWhat << ")\n";
    EXPECT_EQ(errors.Text(), "");
    EXPECT_LE(watch.longestInside, kLongestInside) << watch.longestWhat;
    if (watch.queuedTogether) {
        EXPECT_GE(watch.nearestQueued, 0.0f) << watch.nearestWhat;
    }
}

INSTANTIATE_TEST_SUITE_P(StoneNine, PortalTransferSweep,
                         ::testing::Combine(::testing::Bool(), ::testing::Range(1u, 9u)),
                         [](const ::testing::TestParamInfo<PortalRun>& info) {
                             return std::string(std::get<0>(info.param) ? "win" : "idle") + "_seed" +
                                    std::to_string(std::get<1>(info.param));
                         });

} // namespace
