// Teleports end to end, through the environment's order and the ticks of two environments: travellers
// pass a linked portal one at a time into the linked environment, queueing only by the portal; a portal
// without a destination releases them; a transfer delay longer than the window keeps the traveller
// inside; a stop during a transfer lets that transfer complete; removing the destination portal closes
// the record.
#include <gtest/gtest.h>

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
    // The travellers drive: each one in the first environment stands at its goal before the tick.
    void tick()
    {
        for (rts_object_c* o = sim.environment->get_head(); o != nullptr; o = o->get_next())
            if (o->get_prototype() == truck) {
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
    SimulationWorld sim;
    rts_environment_c there{"F", nullptr, &sim.renderer, nullptr, nullptr};
    rts_object_c* gate = nullptr;
    rts_object_c* truck = nullptr;
    rts_object_c* here = nullptr;
    rts_object_c* far = nullptr;
    float t = 0.0f;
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

TEST_F(TeleportTest, ATravellerAtRestAwayFromThePortalApproachesAgainAndQueuesOnlyByIt)
{
    here->docking_place.position = CVector3(0, 0, 20); // in front of the ring: the straight way is clear
    rts_object_c* a = traveller("a");
    sim.environment->teleport_objects(here, {a}, true);
    ASSERT_EQ(state(a), 0);
    const CVector3 dock = here->get_docking_place();
    ASSERT_EQ(a->get_body()->get_goal_point(), dock);
    // The steering sends it round a neighbour by moving its goal aside, as far away as the docking place
    // was; it comes to rest out there.
    a->get_body()->set_goal_point(CVector3(40, 0, 60));
    tick();
    EXPECT_EQ(state(a), 0) << "queued 60 away from the portal";
    EXPECT_EQ(a->get_body()->get_goal_point(), dock);
    tick();
    EXPECT_EQ(state(a), 1);
    EXPECT_EQ(a->get_body()->get_position(), dock);
    ASSERT_TRUE(tick_until([&] { return holds(there, a); }));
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

TEST_F(TeleportTest, ATransferDelayBeyondTheWindowKeepsTheTravellerInside)
{
    here->teleporting_duration = 0.8f; // above the larger of TeleportingInterval 0.5 and LaunchInterval 0
    rts_object_c* a = traveller("a");
    sim.environment->teleport_objects(here, {a}, true);
    ASSERT_TRUE(tick_until([&] { return state(a) == 3; }));
    for (int i = 0; i < 40; ++i)
        tick();
    EXPECT_EQ(state(a), 3);
    EXPECT_TRUE(holds(*sim.environment, a));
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
