// The group attack step: the attack distances, the pass, stand-off and ram styles with their states, a
// group without manoeuvre that only turns its members, unarmed members in the range comparison, the
// purge of the targets out of sight, and the end of an attack with every gun ceased.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/simulation/SimulationTestSupport.h"
#include "world/body/BodyMath.h"

using namespace brktest;

namespace {

constexpr float kDegrees = 0.017453292519943295f;

class AttackStepTest : public ::testing::Test {
protected:
    AttackStepTest()
    {
        red.sensor_range = 1000.0f;
        blue.sensor_range = 1000.0f;
    }
    static void limits(rts_object_c* o)
    {
        rts_physical_object_c* b = o->get_body();
        b->set_speed_limit(20.0f);
        b->set_acceleration(10.0f); // braking distance 20
        b->set_deceleration(4.0f);  // turning diameter 10
        b->set_turning_acceleration(4.0f);
    }
    // An attacker outside the environment (its guns own their shot prototypes, which must outlive the
    // shots the environment holds).
    rts_object_c* attacker(rts_object_c* kind, const char* name, const CVector3& at, float range,
                           const char* type = "BULLET_GUN", uint32_t shot_flags = OBJECT_MISSILE)
    {
        rts_object_c* o = sim.make(kind, name, at, false);
        limits(o);
        if (range > 0.0f) {
            auto* shot = new rts_object_c("shot", nullptr, &red);
            shot->class_flags = shot_flags;
            shot->radius = 0.5f;
            shot->get_body()->set_speed_limit(50.0f);
            o->get_behaviour()->add_gun("gun", type, 0.0f, CVector3(), CVector3(0, 0, 1), 360.0f * kDegrees, range,
                                        0.0f, 0.0f, 0.0f, 0.0f, shot, o, 0.0f);
        }
        return o;
    }
    rts_object_c* target(const CVector3& at, float radius = 3.0f)
    {
        return sim.make(sim.kind("target", "", 0, radius, &blue), "T", at, true);
    }
    rts_group_c& only_group() { return *world.groups().GetHeadElement(); }

    rts_species_c red{"Red"};
    rts_species_c blue{"Blue"};
    SimulationWorld sim;
    rts_simulation_world_c& world = *sim.world;
    rts_environment_c* environment = sim.environment.get();
};

TEST_F(AttackStepTest, TheAttackDistancesAddBrakingReachAndRadiiAndUnarmedMembersAreLeftOut)
{
    rts_object_c* kind = sim.kind("tank", "Claw", 0, 2.0f, &red);
    rts_object_c* unarmed = attacker(kind, "u", CVector3(0, 0, 0), 0.0f);
    rts_object_c* a = attacker(kind, "a", CVector3(10, 0, 0), 100.0f);
    rts_object_c* b = attacker(kind, "b", CVector3(-10, 0, 0), 100.0005f);
    rts_object_c* t = target(CVector3(0, 0, 300));
    rts_group_c g("Claw", list_of({unarmed, a, b}), environment);
    g.leader = R<rts_object_c>(unarmed);
    g.formation_radius = 6.0f;
    EXPECT_FLOAT_EQ(g.get_longest_range(), 100.0f); // 0.0005 more counts as equal; the unarmed one is left out
    EXPECT_FLOAT_EQ(g.get_largest_turn(), 10.0f);
    EXPECT_FLOAT_EQ(g.get_reach(), 100.0f + 20.0f);
    EXPECT_FLOAT_EQ(g.get_pass_length(), 20.0f + 120.0f + 10.0f);
    EXPECT_FLOAT_EQ(g.get_attack_distance(*t), 150.0f + 6.0f + 3.0f);
    EXPECT_FLOAT_EQ(g.get_gap(*t), 300.0f - 3.0f - 6.0f);
    const CVector3 pass = g.get_pass_point(*t);
    EXPECT_NEAR(pass.z, 300.0f + 159.0f, 0.2f);

    // Without guns and without turning: braking distance + 10 + formation radius + the target's radius.
    rts_object_c* still = attacker(kind, "s", CVector3(0, 0, 0), 0.0f);
    still->get_body()->set_deceleration(0.0f);
    still->get_body()->set_speed_limit(20.0f);
    rts_group_c lone("Claw", list_of({still}), environment);
    lone.leader = R<rts_object_c>(still);
    EXPECT_NEAR(lone.get_attack_distance(*t), 20.0f + 10.0f + 0.0f + 3.0f, 0.01f);
    g.members.RemoveAllElements();
    lone.members.RemoveAllElements();
}

TEST_F(AttackStepTest, ThePassStyleRunsBeyondTheTargetSwervesBesideItWhenCloseAndTurnsBack)
{
    rts_object_c* kind = sim.kind("fighter", "", 0, 2.0f, &red);
    rts_object_c* a = attacker(kind, "a", CVector3(0, 0, 0), 100.0f);
    rts_object_c* t = target(CVector3(0, 0, 300));
    world.attack_group_to_group(list_of({a}), list_of({t}), environment, true);
    ASSERT_EQ(world.groups().GetCount(), 1u);
    rts_group_c& g = only_group();
    ASSERT_TRUE(g.attacking);
    ASSERT_TRUE(g.attack_flag);
    ASSERT_EQ(g.attack_style, 0);
    const float distance = g.get_attack_distance(*t);

    g.attack_step(environment, 0.0f, 0.05f);
    EXPECT_EQ(g.style_state_0, 0);
    EXPECT_NEAR(g.destination.z, 300.0f + distance, 0.5f);
    EXPECT_NEAR(g.destination.x, 0.0f, 0.5f);

    // Within the leader's spacing + 15 of the target: the side point, at the attack distance beside it.
    const float spacing = g.get_leader_spacing();
    SimulationWorld::place(a, CVector3(0, 0, 300.0f - 3.0f - spacing - 14.0f));
    g.attack_step(environment, 0.05f, 0.05f);
    EXPECT_EQ(g.style_state_0, 1);
    EXPECT_NEAR(std::fabs(g.destination.x), distance, 0.5f);
    EXPECT_NEAR(g.destination.z, 300.0f, 0.5f);

    // Passing: the target falls farther behind than the pass length: a new approach.
    SimulationWorld::place(a, CVector3(0, 0, 300.0f + g.get_pass_length() + 20.0f));
    a->get_body()->set_goal_point(CVector3(500, 0, 900));
    g.attack_step(environment, 0.1f, 0.05f);
    EXPECT_EQ(g.style_state_0, 0);
}

// The pass swerves only once every armed member has the target within its guns' range (or the leader
// is within 15 of the target's surface): the close distance alone, the leader's spacing + 15 from the
// formation's edge, lies beyond the reach of short guns, the more so the larger the formation.
TEST_F(AttackStepTest, ThePassSwervesOnlyOnceItsArmedMembersHaveTheTargetInRange)
{
    struct row_t {
        const char* what;
        float leader_range, follower_range; // 0: unarmed; follower_range < 0: no follower
        float gap;                          // the leader's gap to the target's surface
        bool swerves;
    };
    const std::vector<row_t> rows = {
        {"alone, out of range", 30.0f, -1.0f, 31.0f, false},
        {"alone, in range", 30.0f, -1.0f, 29.0f, true},
        {"alone and unarmed", 0.0f, -1.0f, 31.0f, true},
        {"the follower out of range", 60.0f, 30.0f, 25.0f, false},
        {"both in range", 60.0f, 60.0f, 25.0f, true},
        {"the follower out of range, the leader at the target", 60.0f, 30.0f, 14.0f, true},
        {"an unarmed follower", 30.0f, 0.0f, 25.0f, true},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        SimulationWorld local;
        rts_object_c* kind = local.kind("fighter", "Delta", 0, 2.0f, &red);
        auto make = [&](const char* name, const CVector3& at, float range) {
            rts_object_c* o = local.make(kind, name, at, false);
            limits(o);
            if (range > 0.0f) {
                auto* shot = new rts_object_c("shot", nullptr, &red);
                shot->class_flags = OBJECT_MISSILE;
                o->get_behaviour()->add_gun("gun", "BULLET_GUN", 0.0f, CVector3(), CVector3(0, 0, 1), 360.0f * kDegrees,
                                            range, 0.0f, 0.0f, 0.0f, 0.0f, shot, o, 0.0f);
            }
            return o;
        };
        rts_object_c* l = make("l", CVector3(0, 0, 0), row.leader_range);
        rts_object_c* f = row.follower_range >= 0.0f ? make("f", CVector3(5, 0, -5), row.follower_range) : nullptr;
        const rts_object_list_t attackers = f != nullptr ? list_of({l, f}) : list_of({l});
        rts_object_c* t = local.make(local.kind("target", "", 0, 3.0f, &blue), "T", CVector3(0, 0, 300), true);
        local.world->attack_group_to_group(attackers, list_of({t}), local.environment.get(), true);
        rts_group_c& g = *local.world->groups().GetHeadElement();
        ASSERT_TRUE(g.leader.Get() == l);
        ASSERT_EQ(g.attack_style, 0);
        // The leader well within the close distance; the follower 20 farther back.
        const float z = 300.0f - 3.0f - 2.0f - row.gap;
        SimulationWorld::place(l, CVector3(0, 0, z));
        if (f != nullptr)
            SimulationWorld::place(f, CVector3(0, 0, z - 20.0f));
        ASSERT_LT(g.get_gap(*t), g.get_leader_spacing() + 15.0f);
        g.attack_step(local.environment.get(), 0.0f, 0.05f);
        EXPECT_EQ(g.style_state_0, row.swerves ? 1 : 0);
    }
}

// The stand-off style is chosen for a leader that cannot move (a turret): it holds where it stands from
// the start, turns toward a target within range, and takes no route when the target leaves its range. A
// leader that can move, which the style keeps when a turret leader left its group, holds once it has
// arrived and closes again toward the stand-off point when the target leaves.
TEST_F(AttackStepTest, AStandOffGroupHoldsWithinRangeTurnsItsMembersAndClosesAgainOnlyWhenItsLeaderCanMove)
{
    struct case_t {
        const char* name;
        uint32_t flags;
    };
    for (const case_t& c : {case_t{"a turret", OBJECT_STATIONARY | OBJECT_MANEUVERABLE},
                            case_t{"a leader that can move", OBJECT_MANEUVERABLE}}) {
        SCOPED_TRACE(c.name);
        SimulationWorld local;
        rts_object_c* kind = local.kind("tower", "", c.flags, 2.0f, &red);
        rts_object_c* a = local.make(kind, "a", CVector3(0, 0, 0), false);
        limits(a);
        auto* shot = new rts_object_c("shot", nullptr, &red);
        shot->class_flags = OBJECT_MISSILE;
        a->get_behaviour()->add_gun("gun", "BULLET_GUN", 0.0f, CVector3(), CVector3(0, 0, 1), 360.0f * kDegrees, 100.0f,
                                    0.0f, 0.0f, 0.0f, 0.0f, shot, a, 0.0f);
        rts_object_c* t = local.make(local.kind("target", "", 0, 3.0f, &blue), "T", CVector3(60, 0, 0), true);
        local.world->attack_group_to_group(list_of({a}), list_of({t}), local.environment.get(), true);
        rts_group_c& g = *local.world->groups().GetHeadElement();
        const bool fixed = (c.flags & OBJECT_STATIONARY) != 0;
        if (fixed) {
            ASSERT_EQ(g.attack_style, 1);
            EXPECT_EQ(g.destination, a->position); // no route toward the stand-off point
        } else {
            ASSERT_EQ(g.attack_style, 0);
            g.attack_style = 1; // as kept from a turret leader
            g.style_state_1 = 0;
            a->get_body()->set_goal_point(a->position); // arrived
        }
        g.attack_step(local.environment.get(), 0.0f, 0.05f);
        EXPECT_EQ(g.style_state_1, 1);
        // Holding: the member turns toward the target, the leader is not steered.
        g.attack_step(local.environment.get(), 0.05f, 0.05f);
        EXPECT_EQ(g.style_state_1, 1);
        EXPECT_EQ(a->get_body()->get_mode(), 2);
        const CVector3 aim = rts_direction_of_angles(a->get_body()->get_controller().target_angles);
        EXPECT_NEAR(aim.x, 1.0f, 1e-2f);
        // The target moves out of range: a leader that can move closes again, toward the stand-off point;
        // a turret holds where it stands.
        SimulationWorld::place(t, CVector3(400, 0, 0));
        g.attack_step(local.environment.get(), 0.1f, 0.05f);
        if (fixed) {
            EXPECT_EQ(g.style_state_1, 1);
            EXPECT_EQ(g.destination, a->position);
            EXPECT_EQ(a->get_body()->get_goal_point(), a->position);
        } else {
            EXPECT_EQ(g.style_state_1, 0);
            EXPECT_NEAR(g.destination.x, 400.0f - 50.0f, 1.0f);
        }
    }
}

TEST_F(AttackStepTest, TheRamStyleSwitchesAvoidanceOffWhileCloseAndRunsOutBelowFive)
{
    rts_object_c* kind = sim.kind("bomb", "", OBJECT_KAMIKAZE, 2.0f, &red);
    rts_object_c* a = attacker(kind, "a", CVector3(0, 0, 0), 0.0f);
    a->get_body()->set_steering_enabled(1);
    rts_object_c* t = target(CVector3(0, 0, 300));
    world.attack_group_to_group(list_of({a}), list_of({t}), environment, true);
    rts_group_c& g = only_group();
    ASSERT_EQ(g.attack_style, 2);
    const float spacing = g.get_leader_spacing();
    struct Step {
        float gap;
        bool close;
        int state;
    } const steps[] = {
        {200.0f, false, 0},
        {spacing + 14.0f, true, 0},
        {spacing + 16.0f, false, 0},
        {4.0f, true, 1},
    };
    float time = 0.0f;
    for (const Step& s : steps) {
        SimulationWorld::place(a, CVector3(0, 0, 300.0f - 3.0f - g.formation_radius - s.gap));
        g.attack_step(environment, time, 0.05f);
        time += 0.05f;
        EXPECT_EQ(g.style_flag, s.close) << s.gap;
        EXPECT_EQ(a->get_body()->get_steering_enabled(), s.close ? 0 : 1) << s.gap;
        EXPECT_EQ(g.style_state_2, s.state) << s.gap;
        EXPECT_EQ(g.get_gun_word(), t);
        if (s.state == 0) {
            EXPECT_GT(g.destination.z, 300.0f) << s.gap; // through the target
        }
        EXPECT_EQ(a->get_behaviour()->get_aim_target().Get(), s.close ? t : nullptr) << s.gap;
    }
}

TEST_F(AttackStepTest, AGroupWithoutManoeuvreOnlyTurnsItsManeuverableMembers)
{
    rts_object_c* turner = sim.kind("turner", "Claw", OBJECT_MANEUVERABLE, 2.0f, &red);
    rts_object_c* a = attacker(turner, "a", CVector3(0, 0, 0), 100.0f);
    rts_object_c* b = attacker(turner, "b", CVector3(10, 0, 0), 100.0f);
    rts_object_c* t = target(CVector3(0, 0, -80));
    rts_object_c* unseen = target(CVector3(0, 0, 5000));
    world.attack_group_to_group(list_of({a, b}), list_of({t, unseen}), environment, false);
    rts_group_c& g = only_group();
    ASSERT_FALSE(g.attack_flag);
    const CVector3 destination = g.destination;
    g.attack_step(environment, 0.0f, 0.05f);
    EXPECT_EQ(g.destination, destination);
    EXPECT_EQ(names(g.targets.members), "[T]"); // beyond the sensor range: purged
    for (rts_object_c* o : {a, b})
        EXPECT_EQ(o->get_body()->get_mode(), 2) << o->name.c_str();
    EXPECT_TRUE(a->get_behaviour()->has_fired());
}

TEST_F(AttackStepTest, ThePurgeDropsEveryTargetBeyondTheSensorsAndKeepsTheOthersInOrder)
{
    // The group's targets and a member's own, the unseen ones (one listed twice) between the seen ones.
    rts_object_c* turner = sim.kind("turner", "Claw", OBJECT_MANEUVERABLE, 2.0f, &red);
    rts_object_c* a = attacker(turner, "a", CVector3(0, 0, 0), 100.0f);
    rts_object_c* b = attacker(turner, "b", CVector3(10, 0, 0), 100.0f);
    rts_object_c* kind = sim.kind("target", "", 0, 3.0f, &blue);
    auto at = [&](const char* name, float z) { return sim.make(kind, name, CVector3(0, 0, z), true); };
    rts_object_c* t1 = at("t1", -80);
    rts_object_c* u1 = at("u1", 5000);
    rts_object_c* t2 = at("t2", -90);
    rts_object_c* u2 = at("u2", -6000);
    rts_object_c* t3 = at("t3", -70);
    world.attack_group_to_group(list_of({a, b}), list_of({u1, t1, u1, t2, u2, u2, t3, u1}), environment, false);
    rts_group_c& g = only_group();
    ASSERT_FALSE(g.attack_flag);
    rts_behaviour_c& own = *b->get_behaviour();
    own.set_attacks_own_targets(true);
    own.own_targets().clear();
    for (rts_object_c* o : {u2, t3, u1, u1, t1, u2, t2})
        own.own_targets().push_back(R<rts_object_c>(o));
    g.attack_step(environment, 0.0f, 0.05f);
    EXPECT_EQ(names(g.targets.members), "[t1 t2 t3]");
    std::string kept;
    for (const R<rts_object_c>& o : own.own_targets())
        kept += std::string(kept.empty() ? "" : " ") + o->name.c_str();
    EXPECT_EQ(kept, "t3 t1 t2");
}

TEST_F(AttackStepTest, AnAttackEndsWithEveryGunCeased)
{
    rts_object_c* kind = sim.kind("laser", "Claw", 0, 2.0f, &red);
    rts_object_c* a = attacker(kind, "a", CVector3(0, 0, 0), 200.0f, "LASER_GUN", OBJECT_LASER);
    rts_object_c* b = attacker(kind, "b", CVector3(10, 0, 0), 200.0f, "LASER_GUN", OBJECT_LASER);
    rts_object_c* t = target(CVector3(0, 0, 80));
    world.attack_group_to_group(list_of({a, b}), list_of({t}), environment, false);
    const R<rts_group_c> held = world.groups().GetHeadElement(); // the group outlives its time on the list
    rts_group_c& g = *held;
    world.update(environment, 0.0f, 0.05f);
    auto beams = [&] {
        int n = 0;
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            n += o->has_class(OBJECT_LASER) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(beams(), 2);
    EXPECT_TRUE(a->get_behaviour()->has_fired());
    // The target goes: the beams on it stop, and once everybody is at rest the attack ends.
    environment->remove_object(t);
    t->release();
    EXPECT_EQ(beams(), 0);
    for (rts_object_c* o : {a, b})
        SimulationWorld::place(o, o->position);
    world.update(environment, 0.05f, 0.05f);
    world.update(environment, 0.10f, 0.05f);
    EXPECT_FALSE(g.attacking);
    EXPECT_EQ(world.groups().GetCount(), 0); // over: off the list
    EXPECT_EQ(beams(), 0);
    for (rts_object_c* o : {a, b}) {
        EXPECT_EQ(o->get_behaviour()->get_mode(), rts_behaviour_c::kIdle);
        for (const R<rts_gun_c>& gun : o->get_behaviour()->get_guns())
            EXPECT_FALSE(gun->is_beam_active());
    }
}

} // namespace
