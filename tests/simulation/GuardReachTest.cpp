// A soldier's guard search and the reach of its guns: a unit that stands aiming at an enemy beyond its
// guns answers an enemy that comes within them (turning to it when it lies outside a narrow field of
// fire), and its attack stays as it is while none does; a turret given a move order keeps its place and
// goes on guarding. The armed units are held outside the environment (their guns own the beams'
// prototypes, which must outlive the beams) and stepped before it every tick; the enemies stand in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Bounds.h"
#include "tests/simulation/BehaviourTestSupport.h"

using namespace brktest;

namespace {

constexpr float kTick = 0.05f;

struct GuardArea {
    // A red soldier (tactics 0) armed with a beam of range 30 at the origin, firing all round or within
    // `field` ahead; `flags` adds class flags.
    rts_object_c* soldier(uint32_t flags, float field = 6.2831855f)
    {
        rts_object_c* kind = area.mover("soldier", OBJECT_MILITARY | flags, 2.0f, &area.red);
        kind->tactics = 0;
        rts_object_c* o = area.sim.make(kind, "U", CVector3(), false);
        arm_with_beam(o, &area.red, 30.0f, field);
        loose.push_back(o);
        return o;
    }
    // A green enemy that holds a target (so a soldier at tactics 0 takes it), armoured so that it lasts;
    // a `priority` above 0 ranks it after the nearer ones as a target.
    rts_object_c* enemy(const char* name, const CVector3& at, rts_object_c* target, float priority = 0.0f)
    {
        rts_object_c* kind = area.sim.kind(name, "", 0, 2.0f, &area.green, priority);
        kind->armor = 100.0f;
        kind->set_bounding_box(cube_bounds(2.0f));
        rts_object_c* o = area.put(kind, name, at);
        o->get_behaviour()->set_target(R<rts_object_c>(target));
        return o;
    }
    void tick()
    {
        const float time = area.time + kTick;
        for (rts_object_c* o : loose)
            o->update(area.environment, time, kTick);
        area.tick();
    }
    template <class Test> bool tick_until(Test test, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            tick();
            if (test())
                return true;
        }
        return false;
    }
    const rts_group_c* group_of(const rts_object_c* o) const
    {
        const rts_behaviour_c* b = o->get_behaviour();
        return b->in_group() ? b->get_group() : nullptr;
    }

    BehaviourArea area;
    std::vector<rts_object_c*> loose;
};

TEST(GuardReachTest, AUnitAimingBeyondItsGunsAnswersAnEnemyWithinThemAndKeepsItsAttackWhileNoneIs)
{
    GuardArea a;
    rts_object_c* u = a.soldier(0);
    rts_object_c* rock = a.area.put(a.area.sim.kind("rock"), "rock", CVector3(0, 0, -150));
    rts_object_c* far = a.enemy("far", CVector3(0, 0, 80), rock);
    ASSERT_TRUE(a.tick_until([&] { return u->get_behaviour()->is_attacking(); }, 20));
    const rts_group_c* first = a.group_of(u);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(names(first->targets.members), "[far]");
    EXPECT_FALSE(first->attack_flag); // it stands and turns to its target

    // Another enemy beyond the guns: the attack stays as it is, not made again every tick.
    a.enemy("farther", CVector3(90, 0, 0), rock);
    for (int i = 0; i < 40; ++i) {
        a.tick();
        ASSERT_EQ(a.group_of(u), first) << "tick " << i;
    }
    EXPECT_EQ(names(first->targets.members), "[far]");
    EXPECT_FLOAT_EQ(far->get_energy(), 1.0f);

    // An enemy that comes within the guns and aims at the unit is answered.
    rts_object_c* near = a.enemy("near", CVector3(20, 0, 0), u);
    EXPECT_TRUE(a.tick_until([&] { return near->get_energy() < 1.0f; }, 400)) << "the near enemy was never hit";
    const rts_group_c* now = a.group_of(u);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->targets.members.GetHeadElement().Get(), near); // within the guns first
}

TEST(GuardReachTest, AUnitWithANarrowFieldOfFireTurnsToTheEnemyWithinItsGunsRatherThanTheFirstRankedBeyondThem)
{
    // The enemy that ranks first stands ahead beyond the guns; the one that comes within them and aims at
    // the unit (a class of priority 1, which ranks it after the other) stands outside the 90 degrees of
    // its field of fire, to its side or behind it. Turned toward the first ranked it would never fire.
    struct case_t {
        const char* name;
        CVector3 near_at;
    };
    const case_t cases[] = {{"to its side", CVector3(20, 0, 0)}, {"behind it", CVector3(-4, 0, -20)}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        GuardArea a;
        rts_object_c* u = a.soldier(OBJECT_MANEUVERABLE, 1.5707964f);
        rts_object_c* rock = a.area.put(a.area.sim.kind("rock"), "rock", CVector3(0, 0, -150));
        rts_object_c* far = a.enemy("far", CVector3(0, 0, 80), rock);
        ASSERT_TRUE(a.tick_until([&] { return u->get_behaviour()->is_attacking(); }, 20));

        rts_object_c* near = a.enemy("near", c.near_at, u, 1.0f);
        EXPECT_TRUE(a.tick_until([&] { return near->get_energy() < 1.0f; }, 400)) << "the near enemy was never hit";
        const rts_group_c* g = a.group_of(u);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->targets.rank_members(u->position).Get(), far); // it still ranks first
        EXPECT_FLOAT_EQ(far->get_energy(), 1.0f);
    }
}

TEST(GuardReachTest, ATurretGivenAMoveKeepsItsPlaceAndGuards)
{
    struct case_t {
        const char* name;
        bool with_a_unit; // sent off together with a unit that can move
    };
    const case_t cases[] = {{"alone", false}, {"with a unit", true}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        GuardArea a;
        rts_object_c* turret = a.soldier(OBJECT_STATIONARY);
        rts_object_array_t ordered{turret};
        rts_object_c* unit = nullptr;
        if (c.with_a_unit) {
            unit = a.area.put(a.area.mover("unit", 0, 2.0f, &a.area.red), "unit", CVector3(10, 0, 0));
            ordered.push_back(unit);
        }
        // The player's click and the scripts' moves come through the environment's move order.
        a.area.environment->move_group(ordered, CVector3(0, 0, 200), false, true);
        EXPECT_EQ(turret->get_behaviour()->get_mode(), rts_behaviour_c::kIdle);
        if (unit != nullptr) {
            EXPECT_EQ(unit->get_behaviour()->get_mode(), rts_behaviour_c::kMoving);
        }
        for (int i = 0; i < 40; ++i)
            a.tick();
        EXPECT_FALSE(turret->is_busy());
        EXPECT_EQ((turret->position - CVector3()).Length(), 0.0f);

        rts_object_c* rock = a.area.put(a.area.sim.kind("rock"), "rock", CVector3(0, 0, -150));
        rts_object_c* enemy = a.enemy("enemy", CVector3(0, 0, -25), rock);
        EXPECT_TRUE(a.tick_until([&] { return enemy->get_energy() < 1.0f; }, 400)) << "the turret never fired";
    }
}

} // namespace
