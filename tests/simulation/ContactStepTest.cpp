// The environment's contact steps: every tick the objects with a collision volume are collided over
// the span since the previous step, and each contact does its impact both ways with the span's length
// as its strength: a shot resting on its target, a fast shot passing through its target within one
// span, pairs that do not interact, objects without a volume, and a homing missile fired by a gun
// that hits and does damage.
#include <gtest/gtest.h>

#include "engine/render/Bounds.h"
#include "tests/simulation/SimulationTestSupport.h"
#include "world/volume/VolumeList.h"

using namespace brktest;

namespace {

class ContactStepTest : public ::testing::Test {
protected:
    // A kind with a box of half size `half` and the armour (the impact force and the defence).
    rts_object_c* kind(const char* name, uint32_t flags, rts_species_c* side, float armour, float half)
    {
        rts_object_c* k = sim.kind(name, "", flags, half, side);
        k->armor = armour;
        if (half > 0.0f)
            k->set_bounding_box(cube_bounds(half));
        return k;
    }
    // Keeps the body where it is put and away from arriving (a missile that arrives destroys itself).
    static void hold(rts_object_c* o, const CVector3& at)
    {
        o->position = at;
        o->get_body()->set_position(at);
        o->get_body()->set_goal_point(at + CVector3(0, 1000, 0));
    }
    void tick(int i) { sim.environment->update(static_cast<float>(i) * 0.05f, 0.05f); }

    SimulationWorld sim;
    rts_species_c red{"red"};
    rts_species_c blue{"blue"};
};

TEST_F(ContactStepTest, AShotOnItsTargetDoesItsImpactForEveryTickOfContact)
{
    rts_object_c* tank = sim.make(kind("tank", 0, &blue, 2.0f, 1.0f), "tank", CVector3(), true);
    rts_object_c* shell = sim.make(kind("shell", OBJECT_MISSILE, &red, 1.0f, 0.5f), "shell", CVector3(), true);
    hold(tank, CVector3());
    hold(shell, CVector3(1.2f, 0, 0));
    shell->get_behaviour()->set_target(R<rts_object_c>(tank));
    ASSERT_TRUE(tank->has_collision_volume());
    ASSERT_TRUE(shell->has_collision_volume());

    tick(0); // the first step spans the tick before 0
    ASSERT_EQ(sim.environment->volume_list().get_contacts().size(), 1u);
    EXPECT_FLOAT_EQ(sim.environment->volume_list().get_start(), -0.05f);
    // force / defence x 0.05 (a tick): the shell's armour 1 against the tank's 2, and the other way.
    EXPECT_NEAR(tank->get_energy(), 1.0f - 0.5f * 0.05f, 1e-5f);
    EXPECT_NEAR(shell->get_energy(), 1.0f - 2.0f * 0.05f, 1e-5f);
    EXPECT_NE(tank->state_flags & OBJECT_STATE_HIT, 0u);
    // Four ticks later the contact has lasted 0.25 s: the damage of 0.25 s, whatever the steps.
    for (int i = 1; i <= 4; ++i)
        tick(i);
    EXPECT_NEAR(tank->get_energy(), 1.0f - 0.5f * 0.25f, 1e-5f);
    EXPECT_NEAR(shell->get_energy(), 1.0f - 2.0f * 0.25f, 1e-5f);
    EXPECT_NEAR(sim.environment->get_contact_clock(), 0.2, 1e-6);
    // A second update at the same time finds no span and does nothing.
    tick(4);
    EXPECT_NEAR(tank->get_energy(), 1.0f - 0.5f * 0.25f, 1e-5f);
}

TEST_F(ContactStepTest, AFastShotPassingThroughItsTargetBetweenTwoStepsIsFoundAtTheCrossing)
{
    // Over a span of 0.2 s two shells fly 60 (300 per second), from 30 before the tank to 30 past it:
    // one through it, one beside it. The broad phase reaches them only at their speed.
    struct case_t {
        const char* name;
        float speed;
        std::size_t contacts;
    };
    for (const case_t& c : {case_t{"at speed", 300.0f, 1u}, case_t{"reported still", 0.0f, 0u}}) {
        SCOPED_TRACE(c.name);
        SimulationWorld world;
        rts_object_c* tank = world.make(kind("tank", 0, &blue, 2.0f, 1.0f), "tank", CVector3());
        rts_object_c* shell = world.make(kind("shell", OBJECT_MISSILE, &red, 1.0f, 0.5f), "shell", CVector3());
        rts_object_c* stray = world.make(kind("stray", OBJECT_MISSILE, &red, 1.0f, 0.5f), "stray", CVector3());
        shell->get_behaviour()->set_target(R<rts_object_c>(tank));
        stray->get_behaviour()->set_target(R<rts_object_c>(tank));
        for (float x : {-30.0f, 30.0f}) {
            hold(shell, CVector3(x, 0, 0));
            hold(stray, CVector3(x, 5, 0));
            for (rts_object_c* o : {tank, shell, stray}) {
                o->radius = 0.0f;
                o->refresh_volume();
            }
        }
        shell->get_body()->set_speed(c.speed);
        stray->get_body()->set_speed(c.speed);
        tank->radius = 1.8f;
        shell->radius = stray->radius = 0.9f;
        rts_volume_array_t volumes{shell->get_volume(), stray->get_volume(), tank->get_volume()};
        rts_volume_list_c list;
        list.bind(&volumes, 0.0f, 0.2f, false);
        const rts_contact_list_t& contacts = list.collide();
        ASSERT_EQ(contacts.size(), c.contacts);
        if (c.contacts == 1u) {
            EXPECT_EQ(contacts[0].first, shell);
            EXPECT_EQ(contacts[0].second, tank);
            EXPECT_NEAR(contacts[0].time, 0.1f, 1e-4f);
        }
    }
}

TEST_F(ContactStepTest, PairsThatDoNotInteractAndObjectsWithoutAVolumeMakeNoContacts)
{
    rts_object_c* a = sim.make(kind("a", 0, &blue, 2.0f, 1.0f), "a", CVector3(), true);
    rts_object_c* b = sim.make(kind("b", 0, &red, 2.0f, 1.0f), "b", CVector3(), true);
    rts_object_c* ghost = sim.make(kind("ghost", OBJECT_MISSILE, &red, 1.0f, 0.0f), "ghost", CVector3(), true);
    ghost->get_behaviour()->set_target(R<rts_object_c>(a));
    hold(a, CVector3());
    hold(b, CVector3(0.5f, 0, 0));
    hold(ghost, CVector3(0.2f, 0, 0));
    EXPECT_FALSE(ghost->has_collision_volume());
    tick(0);
    EXPECT_TRUE(sim.environment->volume_list().get_contacts().empty());
    EXPECT_EQ(a->get_energy(), 1.0f);
    EXPECT_EQ(b->get_energy(), 1.0f);
}

TEST_F(ContactStepTest, AHomingMissileFiredByAGunHitsItsTargetAndDamagesIt)
{
    // A target large enough that the missile enters its box before it comes to rest at its centre (a
    // missile destroys itself on arrival).
    rts_object_c* target = sim.make(kind("target", 0, &blue, 1.0f, 6.0f), "target", CVector3(0, 0, 60), true);
    rts_object_c* gunner = sim.make(kind("gunner", 0, &red, 1.0f, 1.0f), "gunner", CVector3(), false);
    auto* missile = new rts_object_c("missile", nullptr, &red);
    missile->class_flags = OBJECT_MISSILE | OBJECT_HOMING;
    missile->armor = 1.0f;
    missile->set_bounding_box(cube_bounds(0.5f));
    missile->get_body()->set_speed_limit(40.0f);
    missile->get_body()->set_acceleration(200.0f);
    missile->get_body()->set_deceleration(200.0f);
    gunner->get_behaviour()->add_gun("gun", "BULLET_GUN", 0.0f, CVector3(), CVector3(0, 0, 1), 6.2831855f, 200.0f, 0.0f,
                                     0.0f, 0.0f, 0.0f, missile, gunner, 0.0f);
    rts_gun_c& gun = *gunner->get_behaviour()->get_guns().back();
    gun.set_world_mount(gunner->position, CVector3(0, 0, 1));
    ASSERT_TRUE(gun.fire(sim.environment.get(), 0.0f, 0.05f, R<rts_object_c>(target)));
    rts_object_c* shot = sim.environment->get_tail();
    ASSERT_TRUE(shot != nullptr && shot->is_projectile());
    ASSERT_TRUE(shot->has_collision_volume());
    bool hit = false;
    for (int i = 0; i < 120 && !hit; ++i) {
        tick(i);
        hit = target->get_energy() < 1.0f;
    }
    EXPECT_TRUE(hit) << "the missile flew to its target without a contact";
}

TEST_F(ContactStepTest, ALaserBeamReachesItsTargetAlongItsLengthAndDamagesIt)
{
    rts_object_c* target = sim.make(kind("target", 0, &blue, 1.0f, 2.0f), "target", CVector3(0, 0, 40), true);
    hold(target, CVector3(0, 0, 40));
    rts_object_c* gunner = sim.make(kind("gunner", 0, &red, 1.0f, 1.0f), "gunner", CVector3(), false);
    // A beam of unit length along its own Z from its origin; the gun stretches it to its target.
    arm_with_beam(gunner, &red, 200.0f);
    rts_gun_c& gun = *gunner->get_behaviour()->get_guns().back();
    gun.set_world_mount(gunner->position, CVector3(0, 0, 1));
    ASSERT_TRUE(gun.fire(sim.environment.get(), 0.0f, 0.05f, R<rts_object_c>(target)));
    rts_object_c* shot = sim.environment->get_tail();
    ASSERT_TRUE(shot != nullptr && shot->has_class(OBJECT_LASER));
    EXPECT_NEAR(shot->get_length_scale(), 40.0f, 1e-3f);
    tick(0);
    EXPECT_GT(shot->radius, 38.0f); // the stretched box's sphere
    EXPECT_LT(target->get_energy(), 1.0f);
    gun.cease_fire();
}

} // namespace
