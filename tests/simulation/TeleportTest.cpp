// Teleports end to end, through the environment's order and the ticks of two environments: travellers
// pass a linked portal one at a time into the linked environment; an idle unit of their side on the exit
// is sent off it, others are waited for a while, and a held traveller comes out as soon as the exit frees
// or, once it has waited its longest, beside the taken exit; a portal
// without a destination releases them; a transfer delay longer than the window is due at the window's
// end; a stop during a transfer lets that transfer complete; removing the destination portal closes the
// record.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Scene.h"
#include "tests/simulation/SimulationTestSupport.h"

using namespace brktest;

namespace {

bool holds(const rts_environment_c& environment, const rts_object_c* o)
{
    for (const rts_object_c* x = environment.get_head(); x != nullptr; x = x->get_next())
        if (x == o)
            return true;
    return false;
}

class TeleportTest : public ::testing::Test {
protected:
    TeleportTest()
    {
        // The far side's ground reaches past its portal: orders there are not drawn in to its middle.
        auto* scene = new scene_c("S", &sim.renderer);
        scene->far_clip_plane = 20000.0f;
        there.set_scene(scene);
        gate = sim.kind("gate", "", OBJECT_PORTAL, 10.0f);
        gate->portal_radius = 10.0f;
        gate->teleporting_duration = 0.1f;
        gate->teleporting_interval = 0.5f;
        gate->launch_place.position = CVector3(0, 0, 20);
        truck = sim.kind("truck", "", 0, 2.0f, &red);
        here = sim.make(gate, "here", CVector3(0, 0, 0), true);
        far = gate->clone();
        far->name = "far";
        SimulationWorld::place(far, CVector3(500, 0, 0));
        there.add_object(far);
        here->portal_link(&there, far);
        far->portal_link(sim.environment.get(), here);
    }
    rts_object_c* traveller(const char* name) { return sim.make(truck, name, CVector3(30, 0, 0), true); }
    // The travellers drive: each one stands at its goal before the tick, in either environment (with
    // `drive_there` false their bodies move them on the far side).
    void tick()
    {
        for (rts_environment_c* e : {sim.environment.get(), &there})
            for (rts_object_c* o = e->get_head(); o != nullptr; o = o->get_next())
                if (o->get_prototype() == truck && (e != &there || drive_there)) {
                    const CVector3 goal = o->get_body()->get_goal_point();
                    o->get_body()->set_position(goal);
                    o->position = goal;
                }
        sim.environment->update(t, 0.05f);
        there.update(t, 0.05f);
        t += 0.05f;
    }
    // Ticks until the condition holds (at most five seconds); answers whether it did.
    template <class F> bool tick_until(F&& done)
    {
        for (int i = 0; i < 100; ++i) {
            if (done())
                return true;
            tick();
        }
        return done();
    }
    static int32_t state(const rts_object_c* o) { return o->get_behaviour()->get_teleport_state(); }

    rts_species_c red{"red"};
    rts_species_c blue{"blue"};
    SimulationWorld sim;
    rts_environment_c there{"F", nullptr, &sim.renderer, nullptr, nullptr};
    rts_object_c* gate = nullptr;
    rts_object_c* truck = nullptr;
    rts_object_c* here = nullptr;
    rts_object_c* far = nullptr;
    float t = 0.0f;
    bool drive_there = true;
};

TEST_F(TeleportTest, TravellersPassOneAtATimeIntoTheLinkedEnvironment)
{
    rts_object_c* a = traveller("a");
    rts_object_c* b = traveller("b");
    sim.environment->teleport_objects(here, {a, b}, true);
    ASSERT_EQ(sim.world->teleports().GetCount(), 1);
    EXPECT_EQ(a->get_behaviour()->get_mode(), rts_behaviour_c::kTeleporting);
    // The linked portals become partners while the teleport runs.
    EXPECT_EQ(here->get_behaviour()->get_portal_partner().Get(), far);
    EXPECT_EQ(far->get_behaviour()->get_portal_partner().Get(), here);

    ASSERT_TRUE(tick_until([&] { return state(a) == 3; }));
    EXPECT_TRUE(here->get_behaviour()->is_portal_busy());
    EXPECT_TRUE(far->get_behaviour()->is_portal_busy()); // the partner serves the same traveller
    EXPECT_EQ(here->get_behaviour()->get_portal_user().Get(), a);
    EXPECT_EQ(state(b), 1); // waits while the portal is busy
    const float window = here->get_behaviour()->get_window_start();
    EXPECT_FLOAT_EQ(here->get_behaviour()->get_window_length(), 0.5f);

    ASSERT_TRUE(tick_until([&] { return holds(there, a); }));
    EXPECT_FALSE(holds(*sim.environment, a));
    EXPECT_GE(t - 0.05f - window, 0.1f - 1e-4f); // not before the transfer delay
    // Launched at the destination's launch place and sent out.
    EXPECT_NEAR(a->get_body()->get_position().z, 20.0f, 1e-3f);
    EXPECT_NEAR(a->get_body()->get_position().x, 500.0f, 1e-3f);
    EXPECT_EQ(a->get_behaviour()->get_mode(), rts_behaviour_c::kMoving);
    EXPECT_FALSE(here->get_behaviour()->is_portal_busy());
    // The second waits in the queue while the time lies inside the window.
    while (t <= window + 0.5f - 0.05f) {
        EXPECT_EQ(state(b), 1) << "at " << t;
        tick();
    }
    ASSERT_TRUE(tick_until([&] { return holds(there, b); }));
    EXPECT_EQ(sim.world->teleports().GetCount(), 0); // the record went with its last traveller
    EXPECT_FALSE(here->get_behaviour()->is_portal_busy());
}

TEST_F(TeleportTest, TheNextTravellerComesOutOnlyOnceTheFirstHasClearedTheLaunchPlace)
{
    rts_object_c* a = traveller("a");
    rts_object_c* b = traveller("b");
    sim.environment->teleport_objects(here, {a, b}, true);
    ASSERT_TRUE(tick_until([&] { return holds(there, a); }));
    // a stops where it came out: idle, of b's side, it is sent off, and b comes out only once it has
    // cleared the launch place, never on a.
    a->get_body()->set_goal_point(a->get_body()->get_position());
    const CVector3 exit = far->to_world_point(far->launch_place.position);
    ASSERT_TRUE(tick_until([&] {
        EXPECT_TRUE(!holds(there, b) || (a->position - exit).Length() >= a->radius + b->radius) << "at " << t;
        return holds(there, b);
    }));
    for (int i = 0; i < 20; ++i) {
        EXPECT_GE((a->position - b->position).Length(), a->radius + b->radius) << "at " << t;
        tick();
    }
}

// A unit at rest on the exit: an idle one of the traveller's own side is sent off it and the traveller
// comes out, as is one of its side whose only work is to stand aiming at an enemy beyond its guns (its
// guard search's attack); one of another side, or one of its own at work (bound elsewhere and not moving),
// is left where it stands and waited for kExitWait, and the traveller is then set down beside the exit,
// clear of it.
TEST_F(TeleportTest, AnIdleUnitOfTheTravellersSideIsSentOffTheExitAndOthersAreWaitedForAWhile)
{
    struct case_t {
        const char* what;
        rts_species_c* side;
        bool at_work;
        bool guard; // armed (range 20) with an enemy 70 away
        bool sent_off;
    } const cases[] = {
        {"idle, of the traveller's side", &red, false, false, true},
        {"idle, of no side", nullptr, false, false, false},
        {"idle, of another side", &blue, false, false, false},
        {"at work, of the traveller's side", &red, true, false, false},
        {"aiming beyond its guns, of the traveller's side", &red, false, true, true},
    };
    red.sensor_range = 100.0f;
    int n = 0;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // A kind of its own for each case: the fixture's tick drives only the travellers' kind.
        rts_object_c* kind =
            sim.kind(c.at_work ? "cart" : "parked", "", c.guard ? uint32_t{OBJECT_MILITARY} : 0u, 3.0f, c.side);
        if (!c.at_work) {
            rts_physical_object_c* body = kind->get_body();
            body->set_speed_limit(20.0f);
            body->set_acceleration(20.0f);
            body->set_deceleration(6.0f);
            body->set_turning_acceleration(12.0f);
        }
        rts_object_c* blocker = kind->clone();
        blocker->name = "blocker";
        SimulationWorld::place(blocker, CVector3(500, 0, 21));
        there.add_object(blocker);
        if (c.at_work)
            there.move_group({blocker}, CVector3(500, 0, 200), true, false);
        rts_object_c* enemy = nullptr;
        if (c.guard) {
            arm_with_beam(blocker, &red, 20.0f);
            blocker->set_tactics(1, false);
            enemy = sim.kind("enemy", "", 0, 3.0f, &blue)->clone();
            enemy->name = "enemy";
            SimulationWorld::place(enemy, CVector3(500, 0, 91));
            there.add_object(enemy);
            for (int i = 0; i < 5; ++i)
                tick(); // the guard search aims it at the enemy
            ASSERT_EQ(blocker->get_behaviour()->get_mode(), rts_behaviour_c::kAttacking);
            ASSERT_EQ(blocker->get_body()->get_goal_point(), CVector3(500, 0, 21));
        }
        const CVector3 goal = blocker->get_body()->get_goal_point();
        rts_object_c* a = traveller(("a" + std::to_string(n++)).c_str());
        sim.environment->teleport_objects(here, {a}, true);
        ASSERT_TRUE(tick_until([&] { return state(a) == 3; }));
        const float due = here->get_behaviour()->get_window_start() + here->teleporting_duration;
        const bool out = tick_until([&] { return holds(there, a); });
        ASSERT_TRUE(out || tick_until([&] { return holds(there, a); })) << "still inside";
        const float came_out = t - 0.05f;
        EXPECT_GE((a->position - blocker->position).Length(), blocker->radius + a->radius);
        if (c.sent_off) {
            EXPECT_LT(came_out - due, 1.0f);
            EXPECT_GE((blocker->position - far->to_world_point(far->launch_place.position)).Length(),
                      blocker->radius + a->radius);
        } else {
            EXPECT_GE(came_out - due, rts_teleport_operation_c::kExitWait - 0.1f);
            EXPECT_LE(came_out - due, rts_teleport_operation_c::kExitWait + 0.1f);
            EXPECT_EQ(blocker->get_body()->get_goal_point(), goal) << "moved";
            // Set down where it stands, not on the taken launch point.
            EXPECT_EQ(a->get_body()->get_goal_point(), a->get_body()->get_position());
        }
        there.remove_object(blocker);
        blocker->release();
        if (enemy != nullptr) {
            there.remove_object(enemy);
            enemy->release();
        }
        if (holds(there, a)) {
            there.remove_object(a);
            a->release();
        }
        ASSERT_TRUE(
            tick_until([&] { return !here->get_behaviour()->is_portal_busy() && here->get_behaviour()->is_free(t); }));
    }
}

// A traveller whose exit is taken (by somebody of another side) stays inside while its window is held, and
// comes out on the first tick the exit is free, however near its transfer delay lies to the window's end.
class TeleportHeldExit : public TeleportTest, public ::testing::WithParamInterface<float> {};

TEST_P(TeleportHeldExit, TheTravellerComesOutOnTheFirstTickTheExitIsFree)
{
    here->teleporting_duration = GetParam(); // the window: TeleportingInterval 0.5
    rts_object_c* rock = sim.kind("rock", "", 0, 3.0f, &blue)->clone();
    rock->name = "rock";
    SimulationWorld::place(rock, CVector3(500, 0, 20));
    there.add_object(rock);
    rts_object_c* a = traveller("a");
    sim.environment->teleport_objects(here, {a}, true);
    ASSERT_TRUE(tick_until([&] { return state(a) == 3; }));
    for (int i = 0; i < 40; ++i) {
        tick();
        ASSERT_FALSE(holds(there, a)) << "came out onto the rock at " << t;
    }
    there.remove_object(rock);
    rock->release();
    tick();
    EXPECT_TRUE(holds(there, a)) << "still inside";
    EXPECT_FALSE(here->get_behaviour()->is_portal_busy());
}

INSTANTIATE_TEST_SUITE_P(Delays, TeleportHeldExit, ::testing::Values(0.1f, 0.46f, 0.48f));

// Two travellers in a row, driven on the far side by their bodies at a top speed of 0, 1 or 9: the second
// comes out only once the first has left the launch point (for one that cannot move, beside the exit once
// it has waited its longest), and from then on their centres stay at least their radii's sum apart at
// every tick.
class TeleportAtSpeed : public TeleportTest, public ::testing::WithParamInterface<float> {};

TEST_P(TeleportAtSpeed, TwoTravellersInARowNeverMeetOnTheFarSide)
{
    const float speed = GetParam();
    drive_there = false;
    rts_physical_object_c* body = truck->get_body();
    body->set_speed_limit(speed);
    body->set_acceleration(20.0f);
    body->set_deceleration(6.0f);
    body->set_turning_acceleration(12.0f);
    rts_object_c* a = traveller("a");
    rts_object_c* b = traveller("b");
    sim.environment->teleport_objects(here, {a, b}, true);
    ASSERT_TRUE(tick_until([&] { return holds(there, a); }));
    const float first_out = t;
    int out = 0;
    float second_out = 0.0f;
    for (int i = 0; i < 400 && out < 60; ++i) {
        tick();
        if (!holds(there, b))
            continue;
        if (++out == 1)
            second_out = t;
        EXPECT_GE((a->get_position() - b->get_position()).Length(), a->radius + b->radius) << "at " << t;
    }
    EXPECT_EQ(out, 60) << "the second never came out";
    if (speed == 0.0f) { // the first stays on the exit: the second waits its longest, then comes out beside
        EXPECT_GE(second_out - first_out, rts_teleport_operation_c::kExitWait);
        EXPECT_LE(second_out - first_out, rts_teleport_operation_c::kExitWait + 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, TeleportAtSpeed, ::testing::Values(0.0f, 1.0f, 9.0f));

// The approach ends where the traveller comes to rest, wherever that is (the steering may have sent it
// round a neighbour by moving its goal aside); once the portal is free it is sent on to the docking place.
TEST_F(TeleportTest, ATravellerQueuesWhereItsApproachComesToRestAndEntersFromThere)
{
    here->docking_place.position = CVector3(0, 0, 20); // in front of the ring: the straight way is clear
    rts_object_c* a = traveller("a");
    sim.environment->teleport_objects(here, {a}, true);
    ASSERT_EQ(state(a), 0);
    const CVector3 dock = here->get_docking_place();
    ASSERT_EQ(a->get_body()->get_goal_point(), dock);
    a->get_body()->set_goal_point(CVector3(40, 0, 60));
    tick();
    EXPECT_EQ(state(a), 1);
    EXPECT_EQ(a->get_body()->get_position(), CVector3(40, 0, 60));
    tick();
    EXPECT_EQ(state(a), 2);
    EXPECT_EQ(a->get_body()->get_goal_point(), dock);
    ASSERT_TRUE(tick_until([&] { return holds(there, a); }));
}

// Two travellers ordered together: the one nearer the docking place is sent there, the other to a place
// beside it, clear of the first by both radii and the room for their stops short of their goals; when
// its turn comes it enters from where it waits, and comes out as soon after the first as when it waited on
// the docking place.
TEST_F(TeleportTest, ATravellerWaitsBesideTheDockingPlaceAndEntersFromThere)
{
    here->docking_place.position = CVector3(0, 0, 20);
    rts_object_c* far_one = sim.make(truck, "b", CVector3(60, 0, 0), true);
    rts_object_c* near_one = traveller("a"); // at (30, 0, 0)
    sim.environment->teleport_objects(here, {far_one, near_one}, true);
    const CVector3 dock = here->get_docking_place();
    EXPECT_EQ(near_one->get_body()->get_goal_point(), dock);
    const CVector3 waits = far_one->get_body()->get_goal_point();
    EXPECT_GE((waits - dock).Length(), near_one->radius + far_one->radius + 10.0f);
    EXPECT_FLOAT_EQ(waits.y, dock.y); // beside it on the ground
    ASSERT_TRUE(tick_until([&] { return holds(there, near_one); }));
    const float first = t;
    ASSERT_TRUE(tick_until([&] {
        if (holds(*sim.environment, far_one)) {
            EXPECT_EQ(far_one->get_body()->get_goal_point(), waits) << "went to the docking place at " << t;
        }
        return holds(there, far_one);
    }));
    // One window (TeleportingInterval 0.5) after the first, and the few ticks of its step.
    EXPECT_LE(t - first, 0.5f + 0.3f);
}

TEST_F(TeleportTest, APortalWithoutADestinationReleasesTheTraveller)
{
    rts_object_c* lone = sim.make(gate, "lone", CVector3(0, 0, 100), true);
    rts_object_c* a = traveller("a");
    const uint32_t pooled = truck->get_pool_count();
    sim.environment->teleport_objects(lone, {a}, true);
    ASSERT_TRUE(tick_until([&] { return truck->get_pool_count() == pooled + 1; }));
    EXPECT_FALSE(holds(*sim.environment, a));
    EXPECT_FALSE(holds(there, a));
    EXPECT_FALSE(lone->get_behaviour()->is_portal_busy());
}

// The traveller comes out once the portal's transfer delay has passed inside its window (TeleportingInterval
// 0.5 here, LaunchInterval 0); a delay beyond the window is due at the window's end, so that the traveller
// is never held inside for good.
TEST_F(TeleportTest, ATransferDelayBeyondTheWindowIsDueAtTheWindowsEnd)
{
    struct case_t {
        float delay; // TeleportingDuration
        float due;   // when the traveller comes out, after the window opened
    };
    for (const case_t c : {case_t{0.3f, 0.3f}, case_t{0.55f, 0.5f}, case_t{0.8f, 0.5f}, case_t{60.0f, 0.5f}}) {
        SCOPED_TRACE(c.delay);
        here->teleporting_duration = c.delay;
        rts_object_c* a = traveller("a");
        sim.environment->teleport_objects(here, {a}, true);
        ASSERT_TRUE(tick_until([&] { return state(a) == 3; }));
        const float window = here->get_behaviour()->get_window_start();
        ASSERT_TRUE(tick_until([&] { return holds(there, a); })) << "the traveller never came out";
        const float out = t - 0.05f; // the time of the tick it came out in
        EXPECT_GE(out - window, c.due - 1e-4f);
        EXPECT_LE(out - window, c.due + 0.1f + 1e-4f); // at the first ticks once it is due
        EXPECT_FALSE(holds(*sim.environment, a));
        EXPECT_FALSE(here->get_behaviour()->is_portal_busy());
        there.remove_object(a);
        a->release();
        for (int i = 0; i < 20; ++i) // past the window, for the next traveller
            tick();
    }
}

TEST_F(TeleportTest, StoppingDuringATransferLetsThatTransferComplete)
{
    rts_object_c* a = traveller("a");
    rts_object_c* b = traveller("b");
    sim.environment->teleport_objects(here, {a, b}, true);
    ASSERT_TRUE(tick_until([&] { return state(a) == 3; }));
    sim.environment->stop({a, b}, true);
    EXPECT_EQ(b->get_behaviour()->get_mode(), rts_behaviour_c::kIdle);
    // a goes on in a record of its own.
    bool own = false;
    for (const CListNode<rts_teleport_operation_c>* n = sim.world->teleports().GetHeadNode();
         n != sim.world->teleports().GetSentinel(); n = n->next)
        own = own || (n->element->gate && names(n->element->members) == "[a]");
    EXPECT_TRUE(own);
    ASSERT_TRUE(tick_until([&] { return holds(there, a); }));
    EXPECT_TRUE(holds(*sim.environment, b));
    EXPECT_EQ(state(b), 1); // it was queued when stopped, and stays where it was
}

TEST_F(TeleportTest, RemovingTheDestinationPortalClosesTheRecordsThatUseIt)
{
    rts_object_c* a = traveller("a");
    sim.environment->teleport_objects(here, {a}, true);
    tick();
    ASSERT_EQ(sim.world->teleports().GetCount(), 1);
    there.remove_object(far);
    far->release();
    const rts_teleport_operation_c& record = *sim.world->teleports().GetHeadElement();
    EXPECT_FALSE(record.gate);
    EXPECT_FALSE(record.portal);
    EXPECT_EQ(a->get_behaviour()->get_mode(), rts_behaviour_c::kIdle);
    EXPECT_EQ(here->get_behaviour()->get_portal_link(), nullptr);
    EXPECT_FALSE(here->get_behaviour()->get_portal_partner());
    for (int i = 0; i < 20; ++i)
        tick();
    EXPECT_TRUE(holds(*sim.environment, a)); // nothing takes it anywhere
}

} // namespace
