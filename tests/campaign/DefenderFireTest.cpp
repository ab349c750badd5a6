// The computer opponents' defenders fire: the win runs of three missions stepped in this process, counting
// for every armed defender the ticks an enemy stood within its guns' reach and the ticks it spent
// attacking. Every defender of a computer side that had an enemy within reach attacked (the opponent's
// defender group once sent its turrets home, where they stayed on their way for good and never looked
// for an enemy), and so did the player's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "ai/ComputerOpponent.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "tests/support/LevelRun.h"
#include "tests/support/TestSupport.h"
#include "world/behaviour/Behaviour.h"
#include "world/behaviour/Gun.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/level/LevelSeed.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace {

constexpr float kDefenderTick = 0.05f;
constexpr long kDefenderTicks = 24000; // the whole win run
const std::string kDefenderArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";

struct defender_count_t {
    std::string name;
    std::string side;
    bool computer = false;
    long in_reach = 0;
    long attacking = 0;
};

// The longest reach of the object's guns at the other (centres apart less both radii, as a gun measures).
bool within_reach(const rts_object_c& o, const rts_object_c& other)
{
    float range = 0.0f;
    for (const R<rts_gun_c>& gun : o.get_behaviour()->get_guns())
        range = std::max(range, gun->get_range());
    return (other.position - o.position).Length() - other.radius - o.radius <= range;
}

bool armed_defender(const rts_object_c& o)
{
    return o.side != nullptr && !o.is_gone() && ai_is_defender(&o) && o.get_gun_count() > 0;
}

bool enemy_near(const rts_environment_c& environment, const rts_object_c& o)
{
    for (const rts_object_c* x = environment.get_head(); x != nullptr; x = x->get_next())
        if (x->side != nullptr && !x->is_projectile() && !x->is_gone() && o.side->is_enemy(x->side) &&
            within_reach(o, *x))
            return true;
    return false;
}

class DefenderLevelRun : public brktest::LevelRun {
public:
    using brktest::LevelRun::LevelRun;
    void Step() { Frame(kDefenderTick, false); }
};

struct defender_level_t {
    const char* level;
    // Whether some defender of a computer side has an enemy within reach in the run (in VAV 3's the
    // player's units never come within reach of Stone's turrets).
    bool computer_in_reach;
};

class DefenderFire : public ::testing::TestWithParam<defender_level_t> {};

TEST_P(DefenderFire, EveryDefenderWithAnEnemyInReachAttacks)
{
    CArchivePair archives(kDefenderArchive.c_str(), nullptr);
    if (!archives.Exists("levels\\vav_campaign.sss"))
        GTEST_SKIP() << "the archive holds no campaign";
    startup::register_all();
    const world_seed_scope_c seed(1u);
    brktest::ErrorCapture errors;
    DefenderLevelRun run(GetParam().level);
    std::map<uint32_t, defender_count_t> counts;
    for (long tick = 0; tick < kDefenderTicks && run.level().get_outcome() == 0; ++tick) {
        run.Step();
        for (const auto& environment : run.level().environments())
            for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
                if (!armed_defender(*o) || !enemy_near(*environment, *o))
                    continue;
                defender_count_t& c = counts[o->get_id()];
                if (c.name.empty()) {
                    c.name = o->name.c_str();
                    c.side = o->side->get_name().c_str();
                    const cAIOpponent* ai = computer_opponent::of(o->side);
                    c.computer = ai != nullptr && ai->IsActive();
                }
                ++c.in_reach;
                if (o->get_behaviour()->is_attacking())
                    ++c.attacking;
            }
    }
    int computers = 0;
    for (const auto& [id, c] : counts) {
        computers += c.computer ? 1 : 0;
        EXPECT_GT(c.attacking, 0) << c.side << (c.computer ? " (computer) " : " (player) ") << c.name
                                  << ": an enemy in reach for " << c.in_reach << " ticks, never attacked";
        std::printf("%s %s%s: in reach %ld ticks, attacking %ld\n", c.side.c_str(), c.name.c_str(),
                    c.computer ? " (computer)" : "", c.in_reach, c.attacking);
    }
    if (GetParam().computer_in_reach) {
        EXPECT_GT(computers, 0) << "no defender of a computer side ever had an enemy in reach";
    }
    EXPECT_EQ(errors.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(WinRuns, DefenderFire,
                         ::testing::Values(defender_level_t{"win_stone_01", true},
                                           defender_level_t{"win_vav_03", false},
                                           defender_level_t{"win_stone_06", true}),
                         [](const ::testing::TestParamInfo<defender_level_t>& info) {
                             return std::string(info.param.level);
                         });

} // namespace
