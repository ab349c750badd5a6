// The group movement step: the leader's pace, the lead that pushes the followers' places ahead of the
// leader, the leader's frame when it points straight up, a follower in body mode 2, and a whole move
// of a Claw group of five run through the environment's ticks until every member is idle again, and
// groups sent one after another to one point, which come to rest beside each other.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/simulation/SimulationTestSupport.h"

using namespace brktest;

namespace {

class MovementStepTest : public ::testing::Test {
protected:
    static void limits(rts_object_c* o, float speed, float acceleration, float turn_rate = 2.0f, float turning = 4.0f)
    {
        rts_physical_object_c* b = o->get_body();
        b->set_speed_limit(speed);
        b->set_acceleration(acceleration);
        b->set_deceleration(turn_rate);
        b->set_turning_acceleration(turning);
    }
    rts_group_c& only_group() { return *world.groups().GetHeadElement(); }

    SimulationWorld sim;
    rts_simulation_world_c& world = *sim.world;
    rts_environment_c* environment = sim.environment.get();
};

TEST_F(MovementStepTest, TheLeaderSlowsToThreeQuartersWhileAFollowerLagsMoreThanTenBeyondItsBraking)
{
    struct Case {
        float lag;
        float limit; // in units of the slowest speed
    } const cases[] = {{10.5f, 0.75f}, {10.0f, 1.0f}, {0.0f, 1.0f}, {-3.0f, 1.0f}};
    for (const Case& c : cases) {
        SimulationWorld s;
        rts_object_c* tank = s.kind("tank", "Claw");
        rts_object_c* a = s.make(tank, "a", CVector3(0, 0, 0));
        rts_object_c* b = s.make(tank, "b", CVector3(30, 0, 0));
        limits(a, 20.0f, 10.0f); // braking distance 20
        limits(b, 12.0f, 3.6f);  // braking distance 20, the slowest
        s.world->move_group(list_of({a, b}), CVector3(0, 0, 500), s.environment.get(), 0, false);
        rts_group_c& g = *s.world->groups().GetHeadElement();
        ASSERT_EQ(g.leader.Get(), a);
        ASSERT_FLOAT_EQ(g.slowest_speed, 12.0f);
        b->get_body()->set_goal_point(b->position + CVector3(0, 0, 20.0f + c.lag));
        g.pace_leader();
        EXPECT_FLOAT_EQ(a->get_body()->get_controller().speed_limit, c.limit * 12.0f) << c.lag;
        // The class speed survives the pacing, so the next pacing starts from it again.
        EXPECT_FLOAT_EQ(a->get_body()->get_spacing_factor(), 20.0f) << c.lag;
        g.release_leader_speed();
        EXPECT_FLOAT_EQ(a->get_body()->get_controller().speed_limit, 20.0f) << c.lag;
    }
}

TEST_F(MovementStepTest, TheLeadIsTheBrakingDistanceOrTheRemainingWayAndZeroForASphere)
{
    struct Case {
        const char* formation;
        float goal_distance;
        float lead;
    } const cases[] = {
        {"Claw", 300.0f, 20.0f}, // braking distance 20 wins
        {"Claw", 7.0f, 7.0f},    // near the end the remaining way
        {"Claw", 20.0f, 20.0f},  // a tie: the braking distance
        {"Sphere", 300.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SimulationWorld s;
        rts_object_c* kind = s.kind("k", c.formation);
        rts_object_c* a = s.make(kind, "a", CVector3(0, 0, 0));
        limits(a, 20.0f, 10.0f);
        rts_group_c g(c.formation, list_of({a}), s.environment.get());
        g.leader = R<rts_object_c>(a);
        a->get_body()->set_goal_point(CVector3(0, 0, c.goal_distance));
        EXPECT_FLOAT_EQ(g.get_lead(), c.lead) << c.formation << " " << c.goal_distance;
    }
}

TEST_F(MovementStepTest, FollowersTakeTheirPlacesInTheLeadersFramePushedAheadByTheLead)
{
    rts_object_c* tank = sim.kind("tank", "Claw");
    rts_object_c* a = sim.make(tank, "a", CVector3(0, 0, 0));
    rts_object_c* b = sim.make(tank, "b", CVector3(10, 0, 0));
    rts_object_c* c = sim.make(tank, "c", CVector3(-10, 0, 0));
    for (rts_object_c* o : {a, b, c})
        limits(o, 20.0f, 10.0f);
    world.move_group(list_of({a, b, c}), CVector3(0, 0, 400), environment, 0, false);
    rts_group_c& g = only_group();
    ASSERT_EQ(g.leader.Get(), a);
    b->get_behaviour()->set_formation_point(CVector3(5, 2, -8));
    c->get_behaviour()->set_formation_point(CVector3(-5, 0, -8));
    c->get_body()->turn_to(CVector3(1, 0, 0)); // body mode 2 (turning): left alone
    const CVector3 c_goal = c->get_body()->get_goal_point();

    a->direction = CVector3(1, 0, 0); // heading +x: the side axis is -z, up is +y
    g.steer_formation(0.0f, environment);
    EXPECT_EQ(a->get_body()->get_goal_point(), g.destination);
    const float lead = 20.0f;
    const CVector3 expected(-8.0f + lead, 2.0f, -5.0f);
    const CVector3 got = b->get_body()->get_goal_point();
    EXPECT_NEAR(got.x, expected.x, 0.01f); // the fast inverse length
    EXPECT_NEAR(got.y, expected.y, 0.01f); // the fast inverse length
    EXPECT_NEAR(got.z, expected.z, 0.01f); // the fast inverse length
    EXPECT_EQ(c->get_body()->get_goal_point(), c_goal);

    // Straight up: no side axis and no up axis; every place lies on the forward line, and no NaN.
    a->direction = CVector3(0, 1, 0);
    g.steer_formation(0.05f, environment);
    const CVector3 up = b->get_body()->get_goal_point();
    EXPECT_FALSE(std::isnan(up.x) || std::isnan(up.y) || std::isnan(up.z));
    EXPECT_NEAR(up.x, 0.0f, 0.01f);                 // the fast inverse length
    EXPECT_NEAR(up.y, -8.0f + g.get_lead(), 0.01f); // the fast inverse length
    EXPECT_NEAR(up.z, 0.0f, 0.01f);                 // the fast inverse length
}

TEST_F(MovementStepTest, AHeldLeaderIsNotSteered)
{
    rts_object_c* tank = sim.kind("tank", "Claw");
    rts_object_c* a = sim.make(tank, "a", CVector3(0, 0, 0));
    limits(a, 20.0f, 10.0f);
    world.move_group(list_of({a}), CVector3(0, 0, 400), environment, 0, false);
    rts_group_c& g = only_group();
    struct Case {
        const char* name;
        bool started, attacking, attack_flag, with_target;
        int style, hold;
        bool steered;
    } const cases[] = {
        {"moving", false, false, false, false, 0, 0, true},
        {"started", true, false, false, false, 0, 0, false},
        {"attacking without targets", false, true, true, false, 0, 0, false},
        {"attacking without manoeuvre", false, true, false, true, 0, 0, false},
        {"attacking", false, true, true, true, 0, 0, true},
        {"stand-off holding", false, true, true, true, 1, 1, false},
        {"stand-off closing", false, true, true, true, 1, 0, true},
    };
    rts_object_c* target = sim.make(sim.kind("t"), "t", CVector3(0, 0, 900));
    for (const Case& c : cases) {
        g.started = c.started;
        g.attacking = c.attacking;
        g.attack_flag = c.attack_flag;
        g.targets.members.RemoveAllElements();
        if (c.with_target)
            g.targets.members.AddElement(R<rts_object_c>(target));
        g.attack_style = c.style;
        g.style_state_1 = c.hold;
        g.destination = CVector3(0, 0, 400);
        a->get_body()->set_goal_point(CVector3(7, 0, 0));
        g.steer_formation(0.0f, environment);
        EXPECT_EQ(a->get_body()->get_goal_point() == g.destination, c.steered) << c.name;
    }
    g.targets.members.RemoveAllElements();
}

TEST_F(MovementStepTest, FiveUnitsInClawFormationMoveAHundredUnitsArriveAndGoIdle)
{
    rts_object_c* tank = sim.kind("tank", "Claw");
    std::vector<rts_object_c*> units;
    const char* names_of[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) {
        units.push_back(sim.make(tank, names_of[i], CVector3(static_cast<float>(i) * 12.0f, 0, 0), true));
        limits(units.back(), 20.0f, 10.0f);
    }
    rts_object_list_t selection;
    for (rts_object_c* o : units)
        selection.AddElement(R<rts_object_c>(o));
    world.move_group(selection, CVector3(24, 0, 100), environment, 0, false);
    ASSERT_EQ(world.groups().GetCount(), 1u);
    const R<rts_group_c> held = world.groups().GetHeadElement(); // the group outlives its time on the list
    rts_group_c& g = *held;
    ASSERT_TRUE(g.moving);
    const CVector3 start = g.leader->position;
    float t = 0.0f;
    int ticks = 0;
    while (g.moving && ticks < 2000) {
        environment->update(t, 0.05f);
        t += 0.05f;
        ++ticks;
    }
    EXPECT_FALSE(g.moving) << "after " << ticks << " ticks";
    EXPECT_EQ(world.groups().GetCount(), 0); // over: off the list
    EXPECT_GT((g.leader->position - start).Length(), 90.0f);
    EXPECT_LT((g.leader->position - g.destination).Length(), 5.0f);
    for (rts_object_c* o : units) {
        EXPECT_EQ(o->get_behaviour()->get_mode(), rts_behaviour_c::kIdle) << o->name.c_str();
        EXPECT_TRUE(o->get_body()->would_settle()) << o->name.c_str();
        EXPECT_FALSE(std::isnan(o->position.x)) << o->name.c_str();
    }
}

// Groups of units of radius 3 sent one after another to one point: each goes only once the one before
// has come to rest there and let its goals go, yet each comes to rest beside those before it, no two
// units within the sum of their radii. (Pairs ended 1.15 apart, threes 2.05: the later group's goal lay
// where the earlier one stood.)
TEST_F(MovementStepTest, GroupsSentOneAfterAnotherToOnePointComeToRestApart)
{
    struct case_t {
        const char* formation;
        int size;
        int groups;
    } const cases[] = {{"Claw", 2, 2}, {"Claw", 3, 2}, {"Delta", 3, 3}, {"Claw", 1, 3}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.formation) + " of " + std::to_string(c.size) + ", " + std::to_string(c.groups) +
                     " groups");
        rts_species_c red("red");
        SimulationWorld here;
        rts_object_c* tank = here.kind("tank", c.formation, 0, 3.0f, &red);
        std::vector<rts_object_c*> all;
        float t = 0.0f;
        for (int g = 0; g < c.groups; ++g) {
            rts_object_list_t selection;
            for (int i = 0; i < c.size; ++i) {
                const std::string name = "g" + std::to_string(g) + "u" + std::to_string(i);
                rts_object_c* o = here.make(tank, name.c_str(), CVector3(static_cast<float>(i) * 12.0f, 0, -200), true);
                limits(o, 20.0f, 10.0f);
                selection.AddElement(R<rts_object_c>(o));
                all.push_back(o);
            }
            here.world->move_group(selection, CVector3(0, 0, 100), here.environment.get(), 0, false);
            for (int ticks = 0; here.world->groups().GetCount() > 0 && ticks < 2000; ++ticks) {
                here.environment->update(t, 0.05f);
                t += 0.05f;
            }
            ASSERT_EQ(here.world->groups().GetCount(), 0) << "group " << g << " never came to rest";
        }
        for (std::size_t i = 0; i < all.size(); ++i)
            for (std::size_t j = i + 1; j < all.size(); ++j)
                EXPECT_GE((all[i]->position - all[j]->position).Length(), all[i]->radius + all[j]->radius)
                    << all[i]->name.c_str() << " and " << all[j]->name.c_str();
    }
}

} // namespace
