// Where the factories set their turrets down in the campaign: a mission played idle (frames of 0.25 s)
// or its win run (ticks of 0.05 s) stepped in this process to its outcome, every turret (an object that
// cannot move) that a factory launches noted as it appears, with the place its launch meant for it (the
// launch point plus twice the factory's radius ahead). A turret the launch moved off that place stands
// outside the guns of every enemy (of an enemy unit, by as much as it moves in a frame, as it may have
// come nearer since the launch) and no nearer an enemy's building than its own factory (surface to
// surface). TurretSetDown plays Stone 3's win run at seed 1 up to the Hi-Tech's first turret, which the
// launch used to set down beside the player's headquarters; TurretSetDownSweep (label campaign-long, run
// with BRK_CAMPAIGN_LONG=1) plays every mission idle and its win run at seeds 1 and 2 to the outcome.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "tests/support/LevelRun.h"
#include "tests/support/TestSupport.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/BodyMath.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/level/LevelSeed.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectId.h"
#include "world/objects/Species.h"

namespace turret_set_down {

const std::string kArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
constexpr float kTick = 0.05f;
constexpr long kWinTicks = 24000;  // a win run's limit
constexpr long kIdleTicks = 12000; // a mission played idle, as the stall watch plays it

// How far an object reaches from its centre: its radius, or its box's when it has none.
float Reach(const rts_object_c& o) { return o.radius > 0.0f ? o.radius : o.box_radius(); }

// Whether the guns of `e` reach an object of `radius` at `at` (its surface within their longest range).
bool GunsReach(const rts_object_c& e, const CVector3& at, float radius)
{
    return e.get_gun_count() != 0 &&
           !((at - e.position).Length() - radius - e.radius - 0.001f > e.get_behaviour()->get_gun_range());
}

// One turret a factory launched, and where it stands.
struct SetDown {
    std::string what;         // the turret, its kind and side, the factory, the time
    CVector3 at;              // where it stands
    CVector3 destination;     // where the launch meant it to stand
    float fromFactory = 0.0f; // centre to centre
    std::string inGunsOf;     // the first enemy whose guns reach it, or empty
    std::string nearBuilding; // the first enemy building nearer it than its factory, or empty
    bool Moved() const { return (at - destination).Length() > 0.01f; }
};

CVector3 Destination(const rts_object_c& factory, const rts_object_c& product)
{
    const CVector3 point = factory.to_world_point(factory.launch_place.position);
    const CVector3 heading = rts_math_unit(factory.to_world_direction(factory.launch_place.direction));
    return point + heading * factory.launch_distance(product);
}

// Whether `o` stands where a launch of `f` sets it down: at its destination or on one of the rings
// about it (at whole steps of a hair over its diameter), facing the launch direction.
bool LaunchedBy(const rts_object_c& f, const rts_object_c& o)
{
    const CVector3 heading = rts_math_unit(f.to_world_direction(f.launch_place.direction));
    const float r = o.box_radius();
    const float step = r > 0.0f ? 2.002f * r : 1.0f;
    const float off = (Destination(f, o) - o.position).Length() / step;
    const float ring = std::round(off);
    return ring <= static_cast<float>(rts_object_c::kLaunchRingsFar) && std::abs(off - ring) * step < 0.05f &&
           o.direction.Dot(heading) > 0.999f;
}

// The factory of `o`'s side in the environment that launched within the last frame and whose launch
// sets an object down where `o` stands; null for one a builder placed.
const rts_object_c* Launcher(const rts_environment_c& environment, const rts_object_c& o, float now, float frame)
{
    for (const rts_object_c* f = environment.get_head(); f != nullptr; f = f->get_next())
        if (f->has_class(OBJECT_FACTORY) && f->side == o.side && f->last_launch <= now + 0.001f &&
            f->last_launch >= now - frame - 0.001f && LaunchedBy(*f, o))
            return f;
    return nullptr;
}

// Notes every turret a factory launches, once, as it first sees it.
class TurretWatch {
public:
    void Look(const rts_layout_c& level, float frame)
    {
        for (const auto& environment : level.environments())
            for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
                if (!o->cannot_move() || o->side == nullptr || (o->get_id() & OBJECT_ID_QUEUED) == 0 ||
                    !seen_.insert(o->get_id()).second)
                    continue;
                // The world's clock (the object's) lags the frames' by a frame.
                const rts_object_c* f = Launcher(*environment, *o, o->time, frame);
                if (f != nullptr)
                    Note(*environment, *o, *f, o->time, frame);
            }
    }
    const std::vector<SetDown>& setDowns() const { return setDowns_; }

private:
    void Note(const rts_environment_c& environment, const rts_object_c& o, const rts_object_c& f, float now,
              float frame)
    {
        SetDown s;
        std::ostringstream what;
        what << o.get_name().c_str() << " (" << o.get_prototype()->get_name().c_str() << " of " << o.side->name.c_str()
             << ") from " << f.get_name().c_str() << " in " << environment.get_name().c_str() << " at " << now << " s";
        s.what = what.str();
        s.at = o.position;
        s.destination = Destination(f, o);
        s.fromFactory = (o.position - f.position).Length();
        const float factoryGap = (o.position - f.position).Length() - Reach(f);
        for (const rts_object_c* e = environment.get_head(); e != nullptr; e = e->get_next()) {
            if (e == &o || e->side == nullptr || e->is_finished() || e->is_projectile() || !o.side->is_enemy(e->side))
                continue;
            const std::string name = std::string(e->get_name().c_str()) + " of " + e->side->name.c_str();
            // A unit may have come nearer since the launch, within the frame: it counts when its guns would
            // reach the turret from as far off as it goes in a frame.
            const float slack = e->cannot_move() || e->get_body() == nullptr ? 0.0f : e->get_motion_limit(0) * frame;
            if (s.inGunsOf.empty() && GunsReach(*e, o.position, Reach(o) - slack))
                s.inGunsOf = name;
            if (s.nearBuilding.empty() && e->cannot_move() &&
                (o.position - e->position).Length() - Reach(*e) < factoryGap)
                s.nearBuilding = name;
        }
        setDowns_.push_back(s);
    }

    std::set<uint32_t> seen_;
    std::vector<SetDown> setDowns_;
};

std::string Line(const SetDown& s)
{
    char place[160];
    std::snprintf(place, sizeof place, " at (%.1f, %.1f, %.1f), %.1f from its factory, %.1f off its destination",
                  s.at.x, s.at.y, s.at.z, s.fromFactory, (s.at - s.destination).Length());
    return s.what + place + (s.inGunsOf.empty() ? "" : ", within the guns of " + s.inGunsOf) +
           (s.nearBuilding.empty() ? "" : ", nearer " + s.nearBuilding + " than its factory");
}

struct Watched {
    std::vector<SetDown> setDowns;
    long ticks = 0;
    int outcome = 0;
};

// The level stepped by frames of `frame` seconds at `seed` until its outcome, `ticks` ticks, or `until`
// answers true of the turrets noted so far.
template <class Until> Watched Watch(const std::string& name, float frame, unsigned seed, long ticks, Until until)
{
    startup::register_all();
    const world_seed_scope_c scope(seed);
    CArchivePair archives(kArchive.c_str(), nullptr);
    brktest::LevelRun run(name);
    TurretWatch watch;
    Watched watched;
    const long t = run.StepFrames(frame, ticks, [&] {
        watch.Look(run.level(), frame);
        return !until(watch.setDowns());
    });
    watched.setDowns = watch.setDowns();
    watched.ticks = t;
    watched.outcome = run.level().get_outcome();
    return watched;
}

bool HasCampaign()
{
    CArchivePair archives(kArchive.c_str(), nullptr);
    return archives.Exists("levels\\vav_campaign.sss");
}

// Every turret the launch moved off its destination stands outside every enemy's guns and no nearer an
// enemy's building than its factory.
void ExpectMovedOnesClear(const Watched& run)
{
    for (const SetDown& s : run.setDowns) {
        std::cout << "  " << Line(s) << "\n";
        if (s.Moved()) {
            EXPECT_EQ(s.inGunsOf, "") << Line(s);
            EXPECT_EQ(s.nearBuilding, "") << Line(s);
        }
    }
}

// Stone 3's win run at seed 1 up to the first turret of the Vav Hi-Tech in the dunes: its destination
// taken, it stood in the second ring, beside the player's headquarters within its guns.
TEST(TurretSetDown, TheHiTechSetsItsFirstTurretDownOutOfTheGunsOfTheBaseBesideIt)
{
    if (!HasCampaign())
        GTEST_SKIP() << "the archive holds no campaign";
    brktest::ErrorCapture errors;
    const Watched run = Watch("win_stone_03", kTick, 1u, kWinTicks, [](const std::vector<SetDown>& s) {
        for (const SetDown& d : s)
            if (d.what.find("Hi-Tech") != std::string::npos && d.Moved())
                return true;
        return false;
    });
    std::cout << "win_stone_03 seed 1: " << run.ticks << " ticks\n";
    ExpectMovedOnesClear(run);
    EXPECT_EQ(errors.Text(), "");
}

// The mission, whether its win run plays it, the seed.
using WatchedRun = std::tuple<const char*, bool, unsigned>;

class TurretSetDownSweep : public ::testing::TestWithParam<WatchedRun> {};

TEST_P(TurretSetDownSweep, NoTurretMovedOffItsDestinationStandsByTheEnemy)
{
    const char* on = std::getenv("BRK_CAMPAIGN_LONG");
    if (on == nullptr || std::string(on) != "1")
        GTEST_SKIP() << "the watch over every mission runs with BRK_CAMPAIGN_LONG=1";
    if (!HasCampaign())
        GTEST_SKIP() << "the archive holds no campaign";
    const auto& [mission, win, seed] = GetParam();
    const std::string name = win ? std::string("win_") + mission : std::string(mission);
    brktest::ErrorCapture errors;
    const Watched run = Watch(name, win ? kTick : 0.25f, seed, win ? kWinTicks : kIdleTicks,
                              [](const std::vector<SetDown>&) { return false; });
    std::cout << name << " seed " << seed << ": " << run.ticks << " ticks, outcome " << run.outcome << ", "
              << run.setDowns.size() << " turrets launched\n";
    ExpectMovedOnesClear(run);
    EXPECT_EQ(errors.Text(), "");
}

#define BRK_MISSIONS                                                                                                   \
    "vav_01", "vav_02", "vav_03", "vav_04", "vav_05", "vav_06", "vav_07", "vav_08", "vav_09", "vav_10", "vav_11",      \
        "stone_01", "stone_02", "stone_03", "stone_04", "stone_05", "stone_06", "stone_07", "stone_08", "stone_09",    \
        "stone_10", "stone_11"

INSTANTIATE_TEST_SUITE_P(Missions, TurretSetDownSweep,
                         ::testing::Combine(::testing::Values(BRK_MISSIONS), ::testing::Bool(),
                                            ::testing::Values(1u, 2u)),
                         [](const ::testing::TestParamInfo<WatchedRun>& info) {
                             return std::string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_win" : "_idle") + "_seed" +
                                    std::to_string(std::get<2>(info.param));
                         });

#undef BRK_MISSIONS

} // namespace turret_set_down
