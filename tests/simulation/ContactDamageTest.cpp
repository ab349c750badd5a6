// Contact damage: which contacts count (a table over projectiles, rams, sides and motion), what a
// counting contact does to the object, and the damage rule at a defence of 0.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "tests/simulation/SimulationTestSupport.h"

using namespace brktest;

namespace {

// Each test gets its own world and two sides, red and blue; no alliance is set between them here,
// so every row with sides on both objects pairs red against blue.
class ContactDamageTest : public ::testing::Test {
protected:
    SimulationWorld sim;
    rts_species_c red{"red"};
    rts_species_c blue{"blue"};
};

// One row of the table: a is the object that takes the impact and o the one it touches. a_side and
// o_side give red or blue versus no side, a_moving gives a a far goal point, the targets fields
// set each behaviour's target on the other, and counts is the answer apply_impact is expected to
// give.
struct contact_case_t {
    const char* name;
    uint32_t a_flags;
    bool a_side;
    bool a_moving;
    bool a_targets_o;
    uint32_t o_flags;
    bool o_side;
    bool o_targets_a;
    bool counts;
};

TEST_F(ContactDamageTest, WhichContactsCount)
{
    // Most rules come with a near twin that differs in one field and flips the answer, such as
    // "missile on its target" against "missile on another object", or a moving against a resting
    // unit meeting a side-less rock.
    const contact_case_t cases[] = {
        {"missile on its target", OBJECT_MISSILE, true, false, true, 0, true, false, true},
        {"missile on another object", OBJECT_MISSILE, true, true, false, 0, true, false, false},
        {"laser on its target", OBJECT_LASER, false, false, true, 0, false, false, true},
        {"kamikaze on its target", OBJECT_KAMIKAZE, true, false, true, 0, true, false, true},
        {"hit by a missile aimed at it", 0, true, false, false, OBJECT_MISSILE, true, true, true},
        {"hit by a kamikaze aimed at it", 0, true, false, false, OBJECT_KAMIKAZE, false, true, true},
        {"a missile aimed elsewhere", 0, true, true, false, OBJECT_MISSILE, true, false, false},
        {"moving unit meets a side-less rock", 0, true, true, false, 0, false, false, true},
        {"resting unit meets a side-less rock", 0, true, false, false, 0, false, false, false},
        {"resting unit meets a volatile cloud", 0, true, false, false, OBJECT_VOLATILE, false, false, true},
        {"moving rock meets a unit", 0, false, true, false, 0, true, false, true},
        {"resting rock meets a unit", 0, false, false, false, 0, true, false, false},
        {"resting volatile cloud meets a unit", OBJECT_VOLATILE, false, false, false, 0, true, false, true},
        {"two units of sides", 0, true, true, false, 0, true, false, false},
        {"two side-less rocks", 0, false, true, false, 0, false, false, false},
        {"unit meets a stray missile without side", 0, true, true, false, OBJECT_MISSILE, false, false, false},
    };
    // Every row makes new kinds and objects, a at the origin and o 3 along x, so no row reuses the
    // objects or targets of another.
    for (const contact_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        rts_object_c* a = sim.make(sim.kind("a", "", c.a_flags, 2.0f, c.a_side ? &red : nullptr), "a", CVector3());
        rts_object_c* o =
            sim.make(sim.kind("o", "", c.o_flags, 2.0f, c.o_side ? &blue : nullptr), "o", CVector3(3, 0, 0));
        if (c.a_moving)
            a->get_body()->set_goal_point(CVector3(0, 0, 500));
        if (c.a_targets_o)
            a->get_behaviour()->set_target(R<rts_object_c>(o));
        if (c.o_targets_a)
            o->get_behaviour()->set_target(R<rts_object_c>(a));
        o->armor = 1.0f; // o pushes with a force of 1; a has no defence: a counting contact destroys a
        EXPECT_EQ(a->apply_impact(o, 0.0f), c.counts); // strength 0: the answer only
        EXPECT_FALSE(a->is_destroyed());
        // With o's force 1 against a's defence 0, get_damage gives FLT_MAX, as the last test
        // shows, so a counting contact at strength 0.2 empties a's energy.
        EXPECT_EQ(a->apply_impact(o, 0.2f), c.counts);
        const bool volatile_a = (c.a_flags & OBJECT_VOLATILE) != 0;
        // A volatile object takes no damage at all, and the laser rows expect a to survive as
        // well. So "laser on its target" and "resting volatile cloud meets a unit" count without
        // destroying a.
        EXPECT_EQ(a->is_destroyed(), c.counts && !volatile_a && (c.a_flags & OBJECT_LASER) == 0);
        // The hit flag follows counts alone, also in the rows where a survives.
        EXPECT_EQ((a->state_flags & OBJECT_STATE_HIT) != 0, c.counts);
    }
}

TEST_F(ContactDamageTest, ImpactDamageIsTheOthersForceOverTheDefenceTimesTheStrength)
{
    rts_object_c* a = sim.make(sim.kind("tank", "", 0, 2.0f, &red), "a", CVector3());
    rts_object_c* rock = sim.make(sim.kind("rock"), "rock", CVector3(3, 0, 0));
    a->get_body()->set_goal_point(CVector3(0, 0, 500)); // moving
    a->armor = 4.0f;
    a->shield_quality = 2.0f; // defence 8
    rock->armor = 2.0f;
    rock->impact_force_factor = 3.0f; // force 6
    rock->perturbation_duration = 1.5f;
    ASSERT_TRUE(a->apply_impact(rock, 0.2f));
    // 6 / 8 × 0.2 = 0.15 is taken, leaving an energy of 0.85.
    EXPECT_NEAR(a->get_energy(), 1.0f - 6.0f / 8.0f * 0.2f, 1e-6);
    EXPECT_TRUE(a->get_body()->is_burst_running()); // perturbed while moving
    // The rock rests: its contact with the tank does not count, it takes nothing.
    EXPECT_FALSE(rock->apply_impact(a, 0.2f));
    EXPECT_FLOAT_EQ(rock->get_energy(), 1.0f);
}

TEST_F(ContactDamageTest, AnExplosiveThatTargetsTheOtherDestroysItself)
{
    rts_object_c* bomb =
        sim.make(sim.kind("bomb", "", OBJECT_KAMIKAZE | OBJECT_EXPLOSIVE, 2.0f, &red), "bomb", CVector3());
    rts_object_c* target = sim.make(sim.kind("tank", "", 0, 2.0f, &blue), "t", CVector3(3, 0, 0));
    bomb->armor = 100.0f; // would survive the impact
    bomb->get_behaviour()->set_target(R<rts_object_c>(target));
    ASSERT_TRUE(bomb->apply_impact(target, 0.2f));
    // The bomb's armour 100 would leave it almost untouched, so its destruction comes from being
    // explosive and targeting the other, not from damage.
    EXPECT_TRUE(bomb->is_destroyed());
}

TEST_F(ContactDamageTest, WithoutDefenceAForceDestroysHealsOrDoesNothingAndNeverYieldsNaN)
{
    rts_object_c* o = sim.make(sim.kind("tank", "", 0, 2.0f, &red), "o", CVector3());
    // Zero force over zero defence gives 0 rather than NaN, and any nonzero force gives ±FLT_MAX
    // by its sign.
    EXPECT_EQ(o->get_damage(0.0f, nullptr), 0.0f);
    EXPECT_EQ(o->get_damage(5.0f, nullptr), FLT_MAX);
    EXPECT_EQ(o->get_damage(-5.0f, nullptr), -FLT_MAX);
    o->energy = 0.3f;
    o->take_damage(0.0f, nullptr, 0.05f);
    EXPECT_FLOAT_EQ(o->get_energy(), 0.3f);
    o->take_damage(-1.0f, nullptr, 0.05f); // a healing wave
    // The damage of -FLT_MAX would lift the energy far past full, but it is held at 1.
    EXPECT_FLOAT_EQ(o->get_energy(), 1.0f);
    o->take_damage(1.0f, nullptr, 0.05f);
    // The damage of FLT_MAX is held at an energy of exactly 0, never below it and never NaN, and
    // it destroys the object.
    EXPECT_EQ(o->get_energy(), 0.0f);
    EXPECT_TRUE(o->is_destroyed());
    EXPECT_FALSE(std::isnan(o->get_energy()));
    // A volatile object takes no damage at all.
    rts_object_c* cloud = sim.make(sim.kind("cloud", "", OBJECT_VOLATILE), "cloud", CVector3());
    EXPECT_EQ(cloud->get_damage(5.0f, nullptr), 0.0f);
}

} // namespace
