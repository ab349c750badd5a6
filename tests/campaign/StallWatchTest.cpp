// A watch over every campaign mission for the world's stalls, in this process: the mission with nobody at
// the controls (frames of 0.25 s, as the idle runs step it) and its win run (ticks of 0.05 s, as the win
// runs step it), each for 12,000 ticks at seed 1, looked at every quarter of a second of game time.
// Three things must never last:
// - a factory whose paid entry waits while an idle unit of its own side stands on its launch point (10 s);
// - a traveller inside a portal whose exit an idle unit of the traveller's side stands on (10 s);
// - an armed unit that keeps a guard search (a fighter, destroyer or turret), idle or in a group that only
//   defends itself, that an enemy within reach of its guns aims at, while none of its own guns aims at
//   anything (5 s). Units on a move order, or aiming at the target their order gave, are not counted.
// Each is reported on its own, with the longest case seen; the first two are one test, the third another.
// Long: it runs only with BRK_CAMPAIGN_LONG=1.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "simulation/Group.h"
#include "tests/support/LevelRun.h"
#include "tests/support/TestSupport.h"
#include "world/behaviour/Behaviour.h"
#include "world/behaviour/Gun.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/level/LevelSeed.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace stall_watch {

const std::string kArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
constexpr long kTicks = 12000;
constexpr float kTick = 0.05f;
constexpr float kLook = 0.25f; // game seconds between two looks

// The reach a launch's distance tests give an object standing at a launch point.
float StandingReach(const rts_object_c& o) { return o.radius > 0.0f ? o.radius : o.box_radius(); }

bool Idle(const rts_object_c& o) { return o.get_behaviour()->get_mode() == rts_behaviour_c::kIdle && !o.is_busy(); }

// An idle unit of `product`'s side that can move stands on the launcher's launch point; its name, or "".
std::string IdleOwnUnitOnLaunchPoint(const rts_environment_c& environment, const rts_object_c& launcher,
                                     const rts_object_c& product)
{
    const CVector3 point = launcher.to_world_point(launcher.launch_place.position);
    for (const rts_object_c* o = environment.get_head(); o != nullptr; o = o->get_next()) {
        if (o == &launcher || o == &product || o->side == nullptr || o->side != product.side || o->is_projectile() ||
            o->cannot_move() || o->is_finished())
            continue;
        if ((o->position - point).Length() < StandingReach(*o) + product.box_radius() && Idle(*o))
            return o->get_name().c_str();
    }
    return "";
}

// The longest spell of one kind of stall and what it was.
struct Worst {
    float seconds = 0.0f;
    std::string what;
};

// How long each object has been in one kind of stall, by its id.
class Spells {
public:
    void Hold(uint32_t id, float now, const std::string& what)
    {
        const auto [it, fresh] = since_.try_emplace(id, now);
        (void)fresh;
        seen_.push_back(id);
        const float length = now - it->second;
        if (length > worst_.seconds)
            worst_ = {length, what};
    }
    // Ends every spell that did not hold at this look.
    void EndLook()
    {
        std::unordered_map<uint32_t, float> kept;
        for (uint32_t id : seen_)
            if (auto it = since_.find(id); it != since_.end())
                kept.emplace(id, it->second);
        since_.swap(kept);
        seen_.clear();
    }
    const Worst& worst() const { return worst_; }

private:
    std::unordered_map<uint32_t, float> since_;
    std::vector<uint32_t> seen_;
    Worst worst_;
};

std::string At(const rts_environment_c& environment, float now)
{
    std::ostringstream out;
    out << " in " << environment.get_name().c_str() << " at " << now << " s";
    return out.str();
}

class StallWatch {
public:
    void Look(rts_layout_c& level, float now)
    {
        for (const auto& environment : level.environments()) {
            LookAtFactories(*environment, now);
            LookAtPortals(*environment, now);
            LookAtGuns(*environment, now);
        }
        factories.EndLook();
        travellers.EndLook();
        guns.EndLook();
    }

    Spells factories;
    Spells travellers;
    Spells guns;

private:
    void LookAtFactories(const rts_environment_c& environment, float now)
    {
        for (const rts_object_c* f = environment.get_head(); f != nullptr; f = f->get_next()) {
            if (!f->has_class(OBJECT_FACTORY) || f->side == nullptr || f->is_finished())
                continue;
            const auto& prototypes = f->get_queue_prototypes();
            const auto& spent = f->get_queue_spent();
            for (std::size_t i = 0; i < prototypes.size() && i < spent.size(); ++i) {
                if (prototypes[i] == nullptr || spent[i] < prototypes[i]->get_cost())
                    continue;
                const std::string blocker = IdleOwnUnitOnLaunchPoint(environment, *f, *prototypes[i]);
                if (!blocker.empty())
                    factories.Hold(f->get_id(), now,
                                   std::string(f->get_name().c_str()) + " held by " + blocker + At(environment, now));
                break;
            }
        }
    }

    void LookAtPortals(const rts_environment_c& environment, float now)
    {
        for (const rts_object_c* portal = environment.get_head(); portal != nullptr; portal = portal->get_next()) {
            if (!portal->has_class(OBJECT_PORTAL))
                continue;
            const rts_behaviour_c& g = *portal->get_behaviour();
            const R<rts_object_c> user = g.get_portal_user();
            if (!g.is_portal_busy() || !user || user->get_behaviour()->get_teleport_state() != 3 ||
                user->get_behaviour()->get_teleport_portal().Get() != portal)
                continue;
            const R<rts_object_c>& partner = g.get_portal_partner();
            const rts_environment_c* exit = g.get_portal_link_environment();
            if (!partner || exit == nullptr)
                continue;
            const std::string blocker = IdleOwnUnitOnLaunchPoint(*exit, *partner, *user);
            if (!blocker.empty())
                travellers.Hold(user->get_id(), now,
                                std::string(user->get_name().c_str()) + " held by " + blocker + At(environment, now));
        }
    }

    void LookAtGuns(const rts_environment_c& environment, float now)
    {
        // Who aims at whom.
        std::unordered_map<const rts_object_c*, std::vector<const rts_object_c*>> aimedAt;
        for (const rts_object_c* o = environment.get_head(); o != nullptr; o = o->get_next()) {
            if (o->is_projectile() || o->is_finished() || o->side == nullptr)
                continue;
            const R<rts_object_c> aim = o->get_behaviour()->get_aim_target();
            if (aim)
                aimedAt[aim.Get()].push_back(o);
        }
        for (const rts_object_c* u = environment.get_head(); u != nullptr; u = u->get_next()) {
            if (u->is_projectile() || u->is_finished() || u->side == nullptr)
                continue;
            // Only the classes that keep a guard search answer fire by themselves: a headquarters' cannon
            // fires on its side's orders.
            if (!u->has_class(OBJECT_HEALER | OBJECT_MILITARY | OBJECT_GUARD))
                continue;
            const rts_behaviour_c& b = *u->get_behaviour();
            if (b.get_guns().empty() || b.get_aim_target())
                continue;
            const rts_group_c* group = b.get_group();
            const bool defending = b.get_mode() == rts_behaviour_c::kAttacking && group != nullptr &&
                                   group->attacking && !group->attack_flag;
            if (b.get_mode() != rts_behaviour_c::kIdle && !defending)
                continue;
            const auto shooters = aimedAt.find(u);
            if (shooters == aimedAt.end())
                continue;
            float range = 0.0f;
            for (const R<rts_gun_c>& gun : b.get_guns())
                range = std::max(range, gun->get_range());
            for (const rts_object_c* e : shooters->second) {
                if (e->side == nullptr || !u->side->is_enemy(e->side))
                    continue;
                if ((e->position - u->position).Length() - e->radius > range)
                    continue;
                guns.Hold(u->get_id(), now,
                          std::string(u->get_name().c_str()) + (defending ? " (defending)" : " (idle)") +
                              " aimed at by " + e->get_name().c_str() + At(environment, now));
                break;
            }
        }
    }
};

// The level (a mission or its win run's wrapper) stepped for 12,000 ticks by frames of `frame` seconds
// (or until it ends), watched.
StallWatch Watch(const std::string& name, float frame)
{
    startup::register_all();
    const world_seed_scope_c seed(1u);
    CArchivePair archives(kArchive.c_str(), nullptr);
    struct Run : brktest::LevelRun {
        using brktest::LevelRun::LevelRun;
        bool Step(float frame) { return Frame(frame, false); }
    } run(name);
    StallWatch watch;
    const long ticksPerFrame = static_cast<long>(frame / kTick + 0.5f);
    const long framesPerLook = static_cast<long>(kLook / frame + 0.5f);
    long frames = 0;
    for (long ticks = 0; ticks < kTicks && run.level().get_outcome() == 0; ticks += ticksPerFrame) {
        if (!run.Step(frame))
            break;
        if (++frames % framesPerLook == 0)
            watch.Look(run.level(), run.time());
    }
    return watch;
}

using WatchedRun = std::tuple<const char*, bool>; // the mission, and whether its win run plays it

class StallWatchSweep : public ::testing::TestWithParam<WatchedRun> {
protected:
    // Why the watch is not run (null when it is): it runs only with BRK_CAMPAIGN_LONG=1 and a campaign
    // in the archive.
    static const char* WhyNotWatched()
    {
        const char* on = std::getenv("BRK_CAMPAIGN_LONG");
        if (on == nullptr || std::string(on) != "1")
            return "the watch over every mission runs with BRK_CAMPAIGN_LONG=1";
        CArchivePair archives(kArchive.c_str(), nullptr);
        if (!archives.Exists("levels\\vav_campaign.sss"))
            return "the archive holds no campaign";
        return nullptr;
    }

    // The watch over the parameter's run, made once for all the tests that look at it.
    const StallWatch& Watched()
    {
        const auto& [mission, win] = GetParam();
        const std::string name = win ? std::string("win_") + mission : std::string(mission);
        static std::map<std::string, StallWatch> watched;
        const auto found = watched.find(name);
        if (found != watched.end())
            return found->second;
        brktest::ErrorCapture errors;
        const StallWatch& watch = watched.emplace(name, Watch(name, win ? kTick : 0.25f)).first->second;
        EXPECT_EQ(errors.Text(), "");
        std::cout << name << ": longest factory hold " << watch.factories.worst().seconds << " s, traveller hold "
                  << watch.travellers.worst().seconds << " s, unanswered fire " << watch.guns.worst().seconds << " s\n";
        return watch;
    }
};

TEST_P(StallWatchSweep, NoFactoryOrTravellerStaysHeld)
{
    if (const char* why = WhyNotWatched())
        GTEST_SKIP() << why;
    const StallWatch& watch = Watched();
    const Worst& f = watch.factories.worst();
    const Worst& t = watch.travellers.worst();
    EXPECT_LE(f.seconds, 10.0f) << "a factory with a paid entry held by its own idle unit: " << f.what;
    EXPECT_LE(t.seconds, 10.0f) << "a traveller held by an idle unit of its side: " << t.what;
}

TEST_P(StallWatchSweep, NoArmedUnitLeavesFireUnanswered)
{
    if (const char* why = WhyNotWatched())
        GTEST_SKIP() << why;
    const StallWatch& watch = Watched();
    const Worst& g = watch.guns.worst();
    EXPECT_LE(g.seconds, 5.0f) << "an armed unit shot at from within its guns firing at nothing: " << g.what;
}

#define BRK_MISSIONS                                                                                                   \
    "vav_01", "vav_02", "vav_03", "vav_04", "vav_05", "vav_06", "vav_07", "vav_08", "vav_09", "vav_10", "vav_11",      \
        "stone_01", "stone_02", "stone_03", "stone_04", "stone_05", "stone_06", "stone_07", "stone_08", "stone_09",    \
        "stone_10", "stone_11"

INSTANTIATE_TEST_SUITE_P(Campaigns, StallWatchSweep,
                         ::testing::Combine(::testing::Values(BRK_MISSIONS), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<WatchedRun>& info) {
                             return std::string(std::get<0>(info.param)) + (std::get<1>(info.param) ? "_win" : "_idle");
                         });

#undef BRK_MISSIONS

} // namespace stall_watch
