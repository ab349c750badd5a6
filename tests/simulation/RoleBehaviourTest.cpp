// The special roles of the object's tick: shock waves (sparing allies, healing only the own side,
// reclaiming resources), annihilators and obliterators after a blast, stealth and its detection, the
// healer's, soldier's and guard's searches, and the rally step after a launch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/simulation/BehaviourTestSupport.h"

using namespace brktest;

namespace {

// Each test builds its objects in one BehaviourArea with red, blue and green sides; the helpers
// below put objects into it.
class RoleBehaviourTest : public ::testing::Test {
protected:
    // A red blaster of radius 5 whose wave reaches 50 after its second of growth.
    rts_object_c* blaster(float force_factor, uint32_t flags = 0)
    {
        // The range is set on the red side, so it applies to every red blaster.
        area.red.shock_wave_range = 10.0f;
        rts_object_c* k = area.sim.kind("blaster", "", flags, 5.0f, &area.red);
        // A positive force factor hurts and a negative one heals, as the first two tests show.
        k->shock_wave_duration = 2.0f;
        k->shock_wave_force_factor = force_factor;
        k->armor = 1.0f;
        // A blast needs this charge and spends it, so a second blast without recharging does
        // nothing.
        k->charged = 1.0f;
        return area.put(k, "blaster", CVector3());
    }
    rts_object_c* unit(const char* name, rts_species_c* side, const CVector3& at, float energy = 1.0f)
    {
        // Each unit gets its own kind with the given name, radius 2 and side; a null side makes it
        // sideless.
        rts_object_c* o = area.put(area.sim.kind(name, "", 0, 2.0f, side), name, at);
        o->energy = energy;
        return o;
    }

    BehaviourArea area;
};

TEST_F(RoleBehaviourTest, AShockWaveSparesItsOwnSideAndAlliesAndHurtsEnemiesAndTheSideless)
{
    rts_object_c* b = blaster(1.0f);
    // Four units stand 20 from the blaster, one per side type; beyond stands at 200, outside the
    // wave.
    rts_object_c* own = unit("own", &area.red, CVector3(20, 0, 0));
    rts_object_c* ally = unit("ally", &area.blue, CVector3(0, 0, 20));
    rts_object_c* enemy = unit("enemy", &area.green, CVector3(-20, 0, 0));
    rts_object_c* rock = unit("rock", nullptr, CVector3(0, 0, -20));
    rts_object_c* beyond = unit("beyond", &area.green, CVector3(200, 0, 0));
    enemy->armor = rock->armor = beyond->armor = 100.0f; // defences that leave something to see
    b->blast(true);
    EXPECT_EQ(b->charged, 0.0f);
    // Sixty ticks give the wave time to grow and end.
    for (int i = 0; i < 60; ++i)
        area.tick();
    EXPECT_FALSE(b->is_shock_wave_running());
    EXPECT_FLOAT_EQ(own->get_energy(), 1.0f);
    EXPECT_FLOAT_EQ(ally->get_energy(), 1.0f);
    EXPECT_LT(enemy->get_energy(), 1.0f);
    EXPECT_LT(rock->get_energy(), 1.0f);
    EXPECT_FLOAT_EQ(beyond->get_energy(), 1.0f);
    b->blast(true); // not charged again: nothing
    EXPECT_FALSE(b->is_shock_wave_running());
}

TEST_F(RoleBehaviourTest, AHealingWaveHelpsOnlyItsOwnSide)
{
    // A negative force factor turns the wave into healing.
    rts_object_c* b = blaster(-1.0f);
    rts_object_c* own = unit("own", &area.red, CVector3(20, 0, 0), 0.5f);
    rts_object_c* ally = unit("ally", &area.blue, CVector3(0, 0, 20), 0.5f);
    rts_object_c* enemy = unit("enemy", &area.green, CVector3(-20, 0, 0), 0.5f);
    own->armor = 100.0f;
    b->blast(true);
    for (int i = 0; i < 60; ++i)
        area.tick();
    EXPECT_GT(own->get_energy(), 0.5f);
    // The blue ally is spared by a hurting wave, but a healing wave does not help it either.
    EXPECT_FLOAT_EQ(ally->get_energy(), 0.5f);
    EXPECT_FLOAT_EQ(enemy->get_energy(), 0.5f);
}

TEST_F(RoleBehaviourTest, AReclaimersWaveTakesFromResourcesIntoTheFund)
{
    rts_object_c* b = blaster(1.0f, OBJECT_RECLAIMER);
    // Red's quality for ferrum is 2, so each unit taken is worth 2 in red's fund.
    area.red.ferrum_quality = 2.0f;
    rts_object_c* ore = unit("ore", nullptr, CVector3(20, 0, 0));
    ore->resource_kind = RESOURCE_FERRUM;
    ore->capacity = 10.0f;
    // The ore starts full: 10 units.
    ore->fill_fraction = 1.0f;
    ore->armor = 10.0f;
    b->blast(true);
    for (int i = 0; i < 60; ++i)
        area.tick();
    const float taken = 10.0f - ore->get_filled_amount();
    EXPECT_GT(taken, 0.0f);
    // The fund grows by quality times amount taken; for example 3 units taken adds 6.
    EXPECT_NEAR(area.red.get_fund(), 2.0 * taken, 1e-3);
}

TEST_F(RoleBehaviourTest, ABlastReleasesAnnihilatorsAtStandingEnemiesAndObliteratorsFromTheCarrier)
{
    rts_object_c* k = area.sim.kind("carrier", "", 0, 5.0f, &area.red);
    k->charged = 1.0f;
    // The two prototypes are told apart by flags: a missile for annihilators, a military unit for
    // obliterators.
    rts_object_c* annihilator = new rts_object_c("annihilator", nullptr, &area.red);
    annihilator->class_flags = OBJECT_MISSILE;
    rts_object_c* obliterator = new rts_object_c("obliterator", nullptr, &area.red);
    obliterator->class_flags = OBJECT_MILITARY;
    // Three annihilators and two obliterators per blast.
    k->set_annihilator(annihilator, 3);
    k->set_obliterator(obliterator, 2);
    rts_object_c* c = area.put(k, "carrier", CVector3());
    rts_object_c* e1 = unit("e1", &area.green, CVector3(50, 0, 0));
    rts_object_c* e2 = unit("e2", &area.green, CVector3(-50, 0, 0));
    unit("ally", &area.blue, CVector3(0, 0, 50));
    c->blast(true);
    EXPECT_NE(c->state_flags & OBJECT_STATE_ANNIHILATORS, 0u);
    // One tick releases both kinds and clears both state flags.
    area.tick();
    EXPECT_EQ(c->state_flags & (OBJECT_STATE_ANNIHILATORS | OBJECT_STATE_OBLITERATORS), 0u);
    std::vector<rts_object_c*> targets;
    int obliterators = 0;
    // The released objects are found by walking the environment's object list and matching
    // prototypes.
    for (rts_object_c* o = area.environment->get_head(); o != nullptr; o = o->get_next()) {
        if (o->get_prototype() == annihilator->get_prototype())
            targets.push_back(o->get_behaviour()->get_target().Get());
        if (o->get_prototype() == obliterator->get_prototype()) {
            ++obliterators;
            EXPECT_EQ(o->tactics, 2u);
            EXPECT_NE(o->state_flags & OBJECT_STATE_FROM_CARRIER, 0u);
        }
    }
    ASSERT_EQ(targets.size(), 3u); // the candidates in turn: e2, e1, e2 (newest first in the list)
    // The three annihilators alternate between the two green enemies; the blue ally is never
    // picked.
    EXPECT_EQ(targets[0] == e1 || targets[0] == e2, true);
    EXPECT_NE(targets[0], targets[1]);
    EXPECT_EQ(targets[0], targets[2]);
    EXPECT_EQ(obliterators, 2);
}

TEST_F(RoleBehaviourTest, AStealthUnitHidesUnlessADetectorSeesItOrItIsEngaged)
{
    rts_object_c* kind = area.sim.kind("ghost", "", OBJECT_STEALTH, 2.0f, &area.red);
    // Alone, the ghost is hidden after a tick.
    rts_object_c* ghost = area.put(kind, "ghost", CVector3());
    area.tick();
    EXPECT_NE(ghost->state_flags & OBJECT_STATE_HIDDEN, 0u);

    // A detector of radius 2 sees 200 far.
    rts_object_c* detector =
        area.put(area.sim.kind("eye", "", OBJECT_STEALTH_DETECTOR, 2.0f, &area.green), "eye", CVector3(150, 0, 0));
    area.tick();
    EXPECT_EQ(ghost->state_flags & OBJECT_STATE_HIDDEN, 0u);
    // Moved to 500, the detector is out of reach and the ghost hides again.
    detector->get_body()->set_position(CVector3(500, 0, 0));
    area.tick();
    EXPECT_NE(ghost->state_flags & OBJECT_STATE_HIDDEN, 0u);

    ghost->get_behaviour()->set_target(R<rts_object_c>(detector)); // engaged: it shows
    area.tick();
    EXPECT_EQ(ghost->state_flags & OBJECT_STATE_HIDDEN, 0u);
}

TEST_F(RoleBehaviourTest, IdleUnitsPickTheirTargetsByRoleAndTactics)
{
    // Each row gives the unit's flags and tactics, what the enemy is doing, and which object the
    // unit should attack.
    struct case_t {
        const char* name;
        uint32_t flags;
        uint32_t tactics;
        int enemy_busy;       // 0 quiet, 1 holding a target, 2 moving in a group
        const char* expected; // the one attacked, or "" for nothing
    };
    const case_t cases[] = {
        {"a healer takes a weak friend", OBJECT_HEALER, 0, 0, "weak"},
        {"a soldier at tactics 0 leaves a quiet enemy", OBJECT_MILITARY, 0, 0, ""},
        {"a soldier at tactics 0 answers an engaged enemy", OBJECT_MILITARY, 0, 1, "enemy"},
        {"a soldier at tactics 0 answers an enemy group on the move", OBJECT_MILITARY, 0, 2, "enemy"},
        {"a soldier at tactics 1 takes any enemy", OBJECT_MILITARY, 1, 0, "enemy"},
        {"a guard takes enemy missiles only", OBJECT_GUARD, 0, 0, "missile"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh area per row, so no group or target carries over from one row to the next.
        BehaviourArea a;
        rts_object_c* kind = a.mover("u", c.flags | OBJECT_KAMIKAZE, 2.0f, &a.red); // armed to take orders
        kind->tactics = c.tactics;
        rts_object_c* u = a.put(kind, "u", CVector3());
        // weak is a red friend at 40 % energy, the healer's only candidate.
        rts_object_c* weak = a.put(a.sim.kind("weak", "", 0, 2.0f, &a.red), "weak", CVector3(30, 0, 0));
        weak->energy = 0.4f;
        // The green enemy at -30 is the soldier's candidate.
        rts_object_c* enemy = a.put(a.mover("enemy", OBJECT_KAMIKAZE, 2.0f, &a.green), "enemy", CVector3(-30, 0, 0));
        if (c.enemy_busy == 1)
            enemy->get_behaviour()->set_target(R<rts_object_c>(weak));
        if (c.enemy_busy == 2) // a group of one on its way
            a.environment->move_group({enemy}, CVector3(-30, 0, -500), false, true);
        rts_object_c* missile =
            a.put(a.mover("missile", OBJECT_MISSILE, 1.0f, &a.green), "missile", CVector3(0, 0, 30));
        // A far goal point keeps the missile in flight, which the guard needs before it takes it
        // as a target.
        missile->get_body()->set_goal_point(CVector3(0, 0, 1000)); // in flight: not yet at its end
        // One tick lets the idle unit search and take an order.
        a.tick();
        const rts_group_list_t& groups = a.sim.world->groups();
        if (c.enemy_busy == 2) { // the enemy's own group comes first
            ASSERT_EQ(groups.GetCount(), 2);
        }
        // An empty expected name means the unit must stay idle and no group for it is checked.
        if (*c.expected == '\0') {
            EXPECT_EQ(u->get_behaviour()->get_mode(), rts_behaviour_c::kIdle);
            continue;
        }
        if (c.enemy_busy != 2) {
            ASSERT_EQ(groups.GetCount(), 1);
        }
        // The unit's group is the tail of the list, whether or not the enemy's group comes before
        // it.
        EXPECT_EQ(names(groups.GetTailElement()->targets.members), std::string("[") + c.expected + "]");
    }
}

TEST_F(RoleBehaviourTest, ALaunchedObjectGoesToTheRallyPointOnceFree)
{
    rts_object_c* k = area.sim.kind("factory", "", OBJECT_FACTORY, 5.0f, &area.red);
    k->launch_place.position = CVector3(0, 0, 6);
    rts_object_c* f = area.put(k, "factory", CVector3());
    // The rally point is (100, 0, 0).
    f->set_rally_point(CVector3(100, 0, 0), true);
    rts_object_c* scout = area.mover("scout", 0, 1.0f, &area.red)->clone();
    scout->name = "scout";
    // Launching marks the product with both the rally-point and launch-waiting flags.
    f->launch_product(area.environment, scout);
    EXPECT_NE(scout->state_flags & OBJECT_STATE_RALLY_POINT, 0u);
    EXPECT_NE(scout->state_flags & OBJECT_STATE_LAUNCH_WAITING, 0u);
    ASSERT_TRUE(area.tick_until([&] { return (scout->state_flags & OBJECT_STATE_LAUNCH_WAITING) == 0; }));
    // The rally flag clears together with the waiting flag, once the rally order has been given.
    EXPECT_EQ(scout->state_flags & OBJECT_STATE_RALLY_POINT, 0u);
    ASSERT_TRUE(area.tick_until([&] { return !scout->is_busy(); }));
    // The scout ends within 5 units of the rally point.
    EXPECT_NEAR((scout->position - CVector3(100, 0, 0)).Length(), 0.0f, 5.0f);
}

} // namespace
