// Harvesting and docking: the choice of a source (distance ties, empty and occupied sources, the point
// a bound harvester measures from), the harvester's step through a whole harvest, what happens without
// free sources and when a source goes, and the docking sequence's waits, its reservation and the
// approach point in front of a dock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/simulation/BehaviourTestSupport.h"
#include "tests/world/WorldTestSupport.h"

using namespace brktest;

namespace {

// Each test gets a fresh BehaviourArea whose red species has hydrogenium quality 1, an ore kind
// that starts full with 10 units, and a harvester kind of capacity 20. The constructor body runs
// after every member is initialised, so the kind settings are in place before any test body places
// an object.
class HarvestDockTest : public ::testing::Test {
protected:
    HarvestDockTest()
    {
        // With quality 1 the fund tests expect the fund to rise by exactly the amount unloaded,
        // for example 10 for a whole ore of 10 or 20 for a full load.
        area.red.hydrogenium_quality = 1.0f;
        ore_kind->resource_kind = RESOURCE_HYDROGENIUM;
        // Together with a fill fraction of 1, every ore placed from this kind holds 10 units, the
        // figure the loading tests count with.
        ore_kind->capacity = 10.0f;
        ore_kind->fill_fraction = 1.0f;
        harvester_kind->capacity = 20.0f;
        harvester_kind->harvest_place = CVector3(0, 0, 3);
    }
    rts_object_c* ore(const char* name, const CVector3& at) { return area.put(ore_kind, name, at); }
    rts_object_c* harvester(const char* name, const CVector3& at) { return area.put(harvester_kind, name, at); }
    // The caller must make sure a harvest record exists, as the launch test does by waiting for a
    // count of 1 before reading the sources.
    const rts_harvest_operation_c* only_record() const { return area.sim.world->harvests().GetHeadElement().Get(); }

    // area must stay declared before the two kind pointers, because their default initialisers
    // call into it and members are built in declaration order.
    BehaviourArea area;
    rts_object_c* ore_kind = area.sim.kind("ore", "", 0, 3.0f);
    // The radius 2 given here sets the sensor range of 200 (100 × radius) that the relaunch test
    // depends on.
    rts_object_c* harvester_kind = area.mover("harvester", OBJECT_HARVESTER, 2.0f, &area.red);
};

TEST_F(HarvestDockTest, TheNearestFreeNonEmptySourceIsChosenAndTiesGoToTheEarlier)
{
    // Source a stands on the x axis and source b on the z axis, with the harvester at the origin,
    // so each distance field is the exact distance to the harvester.
    struct case_t {
        const char* name;
        float a_distance, b_distance;
        float a_fill, b_fill;
        bool a_occupied;
        const char* chosen; // "" for none
    };
    // In the "within 0.001" row, 20.0005 and 20 differ by 0.0005, so the two count as a tie and
    // the earlier source, a, is chosen even though it is slightly farther away.
    const case_t cases[] = {
        {"nearer wins", 30, 20, 1, 1, false, "b"},
        {"equal distances: the earlier", 20, 20, 1, 1, false, "a"},
        {"within 0.001: the earlier", 20.0005f, 20, 1, 1, false, "a"},
        {"an empty source is skipped", 10, 20, 0, 1, false, "b"},
        {"a nearly empty source still counts", 10, 20, 0.0001f, 1, false, "a"},
        {"an occupied source is skipped", 10, 20, 1, 1, true, "b"},
        {"nothing free: no choice", 10, 20, 0, 0, true, ""},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh area for each row keeps the fill and occupancy of one row from leaking into the
        // next.
        BehaviourArea a;
        rts_object_c* kind = a.sim.kind("ore", "", 0, 3.0f);
        kind->resource_kind = RESOURCE_HYDROGENIUM;
        // This harvester comes from a plain kind flagged OBJECT_HARVESTER rather than from the
        // fixture's kind, and it is never bound, so it measures from its own position.
        rts_object_c* h = a.sim.make(a.sim.kind("h", "", OBJECT_HARVESTER), "h", CVector3());
        rts_object_c* sa = a.sim.make(kind, "a", CVector3(c.a_distance, 0, 0));
        rts_object_c* sb = a.sim.make(kind, "b", CVector3(0, 0, c.b_distance));
        sa->fill_fraction = c.a_fill;
        sb->fill_fraction = c.b_fill;
        // Only a's occupancy varies; b is always free, so the rows that expect "b" test the
        // skipping of a.
        sa->get_behaviour()->set_occupied(c.a_occupied);
        R<rts_object_c> out(h); // keeps its value when nothing is chosen
        const bool chosen = h->get_behaviour()->choose_source(list_of({sa, sb}), out);
        // The return value must agree with the expected name: true exactly when a name is given,
        // false when the expected name is empty.
        EXPECT_EQ(chosen, *c.chosen != '\0');
        EXPECT_EQ(std::string(out->name.c_str()), *c.chosen ? c.chosen : "h");
    }
}

TEST_F(HarvestDockTest, ABoundHarvesterMeasuresFromWhereItsLastSourceStood)
{
    rts_object_c* h = harvester("h", CVector3());
    rts_object_c* near_here = ore("near here", CVector3(0, 0, 30));
    rts_object_c* near_last = ore("near last", CVector3(100, 0, 10));
    rts_object_c* last = ore("last", CVector3(100, 0, 0));
    // One tick after this order binds the harvester to last; the bound check is made only after
    // that tick.
    area.environment->harvest({last}, {h}, true);
    area.tick();
    EXPECT_TRUE(h->get_behaviour()->is_harvest_bound());
    R<rts_object_c> out;
    ASSERT_TRUE(h->get_behaviour()->choose_source(list_of({near_here, near_last}), out));
    EXPECT_EQ(out.Get(), near_last);
}

TEST_F(HarvestDockTest, AHarvesterLoadsUntilFullThenFinishesThoughFreeSourcesRemain)
{
    rts_object_c* h = harvester("h", CVector3());
    rts_object_c* a = ore("a", CVector3(0, 0, 40));
    rts_object_c* b = ore("b", CVector3(0, 0, -80));
    // The capacity is lowered on this instance only, below the kind's 20, so the harvester is full
    // before b runs out.
    h->capacity = 15.0f;
    area.environment->harvest({a, b}, {h}, true);
    ASSERT_EQ(area.sim.world->harvests().GetCount(), 1);
    EXPECT_EQ(h->get_behaviour()->get_mode(), rts_behaviour_c::kHarvesting);
    // Capacity 15 takes all of a (10, which is used up and goes) and half of b: full, the harvester
    // finishes and goes idle while b still holds 5.
    ASSERT_TRUE(area.tick_until([&] { return h->get_behaviour()->get_mode() == rts_behaviour_c::kIdle; }));
    EXPECT_EQ(h->get_behaviour()->get_harvest_state(), 5);
    EXPECT_FLOAT_EQ(h->get_fill_fraction(), 1.0f);
    EXPECT_FALSE(area.in_environment(a));
    EXPECT_NEAR(b->get_filled_amount(), 5.0f, 1e-3f);
    EXPECT_FALSE(b->get_behaviour()->is_occupied());
    EXPECT_TRUE(h->get_behaviour()->get_loading()); // harvesting is over: it will look for a depot
}

TEST_F(HarvestDockTest, WithoutAFreeSourceTheHarvesterWaitsInHarvestMode)
{
    // first stands 40 from a and second stands 50 from it, so first takes the only source and
    // second is left without one.
    rts_object_c* first = harvester("first", CVector3(0, 0, 0));
    rts_object_c* second = harvester("second", CVector3(30, 0, 0));
    rts_object_c* a = ore("a", CVector3(0, 0, 40));
    area.environment->harvest({a}, {first}, true);
    area.environment->harvest({a}, {second}, true);
    for (int i = 0; i < 40; ++i)
        area.tick();
    EXPECT_EQ(first->get_behaviour()->get_harvest_source().Get(), a);
    // The waiting harvester stays at harvest state 0 through all 40 ticks and never leaves harvest
    // mode.
    EXPECT_EQ(second->get_behaviour()->get_harvest_state(), 0);
    EXPECT_EQ(second->get_behaviour()->get_mode(), rts_behaviour_c::kHarvesting);
}

TEST_F(HarvestDockTest, ARemovedSourceSendsTheHarvesterToTheNext)
{
    rts_object_c* h = harvester("h", CVector3());
    rts_object_c* a = ore("a", CVector3(0, 0, 30));
    rts_object_c* b = ore("b", CVector3(60, 0, 0));
    area.environment->harvest({a, b}, {h}, true);
    ASSERT_TRUE(area.tick_until([&] { return h->get_behaviour()->is_collecting(); }));
    ASSERT_EQ(h->get_behaviour()->get_harvest_source().Get(), a);
    // The check below runs without a tick in between, so removing the source must disengage its
    // harvester at once; the switch to b then comes during later ticks.
    area.environment->remove_object(a);
    a->release();
    EXPECT_FALSE(h->get_behaviour()->is_harvest_engaged());
    ASSERT_TRUE(area.tick_until([&] { return h->get_behaviour()->get_harvest_source().Get() == b; }));
    EXPECT_TRUE(b->get_behaviour()->is_occupied());
}

TEST_F(HarvestDockTest, ALaunchedHarvesterSearchesVisibleSourcesAndAFullOneReturnsToItsDepot)
{
    rts_object_c* depot = area.put(area.depot_kind(CVector3(0, 0, 12)), "depot", CVector3());
    ore("a", CVector3(0, 0, 60));
    rts_object_c* far_away = ore("far", CVector3(0, 0, 5000)); // beyond its sensors
    // The harvester is cloned from the kind rather than placed, so it enters the world only
    // through the depot's launch.
    rts_object_c* h = harvester_kind->clone();
    h->name = "h";
    depot->launch_product(area.environment, h);
    EXPECT_NE(h->state_flags & OBJECT_STATE_HARVEST_SEARCH, 0u);
    ASSERT_TRUE(area.tick_until([&] { return area.sim.world->harvests().GetCount() == 1; }));
    // Only a is listed: far lies 5000 away, well beyond the sensor range of 200.
    EXPECT_EQ(names(only_record()->sources.members), "[a]");
    EXPECT_EQ(h->state_flags & OBJECT_STATE_HARVEST_SEARCH, 0u);
    // a holds 10 of its 20: the harvest ends with a gone, the harvester unloads at the depot.
    ASSERT_TRUE(area.tick_until([&] { return area.red.get_fund() > 0.0; }));
    // 10 is a's whole content at quality 1; a is used up before the harvester reaches its capacity
    // of 20.
    EXPECT_NEAR(area.red.get_fund(), 10.0, 1e-3);
    EXPECT_TRUE(area.in_environment(h));
    EXPECT_EQ(h->get_filled(), 0.0f);
    EXPECT_NEAR(far_away->get_fill_fraction(), 1.0f, 1e-6f);
}

TEST_F(HarvestDockTest, AHarvesterRelaunchedOutOfSightOfItsFieldGoesBackToIt)
{
    // The depot launches toward -z, away from the ore: the launch's end (0, 0, -32) lies 212 from a, beyond
    // the harvester's sensor range of 200 (100 x its radius 2), while a stands 180 from the depot.
    area.put(area.depot_kind(CVector3(0, 0, -12), CVector3(0, 0, -1)), "depot", CVector3());
    // A capacity of 100 lets a last for several loads, so the test can watch the harvester go back
    // for a second one.
    ore_kind->capacity = 100.0f;
    rts_object_c* a = ore("a", CVector3(0, 0, 180));
    rts_object_c* h = harvester("h", CVector3(0, 0, 150));
    area.environment->harvest({a}, {h}, true);
    // The first load of 20 unloaded, the harvester comes out of the depot.
    ASSERT_TRUE(area.tick_until([&] { return area.red.get_fund() > 0.0; }, 4000));
    EXPECT_NEAR(area.red.get_fund(), 20.0, 1e-3);
    // It goes back to a for the next load instead of standing for good where the launch left it.
    ASSERT_TRUE(area.tick_until([&] { return area.red.get_fund() > 20.5; }, 6000))
        << "h stands at (" << h->position.x << ", " << h->position.z << "), mode " << h->get_behaviour()->get_mode();
    EXPECT_NEAR(area.red.get_fund(), 40.0, 1e-3);
    // Two loads of 20 have been taken, leaving 100 − 40 = 60 in a.
    EXPECT_NEAR(a->get_filled_amount(), 60.0f, 1e-3f);
}

TEST_F(HarvestDockTest, AHarvesterLooksForWorkOnEveryMachineOfASessionAlike)
{
    for (const hook_mode_e mode : {hook_mode_e::host, hook_mode_e::client}) {
        SCOPED_TRACE(mode == hook_mode_e::host ? "host" : "client");
        BehaviourArea a;
        a.red.hydrogenium_quality = 1.0f;
        RecordingHook hook(mode);
        // The kind is built directly with the recording hook, so its clones run under the chosen
        // host or client mode.
        rts_object_c kind("h", nullptr, &a.red, nullptr, nullptr, nullptr, &hook);
        kind.class_flags = OBJECT_HARVESTER;
        kind.radius = 2.0f;
        rts_object_c* ore_of_a = a.sim.kind("ore", "", 0, 3.0f);
        ore_of_a->resource_kind = RESOURCE_HYDROGENIUM;
        ore_of_a->capacity = 10.0f;
        ore_of_a->fill_fraction = 1.0f;
        a.put(ore_of_a, "ore", CVector3(0, 0, 40));
        rts_object_c* h = kind.clone();
        // The search flag is set by hand instead of through a depot launch, so one tick is all it
        // takes to reach the automatic choice.
        h->state_flags |= OBJECT_STATE_HARVEST_SEARCH;
        a.environment->add_object(h);
        a.tick();
        // Every machine makes the same automatic decision, so the worlds stay one.
        EXPECT_EQ(a.sim.world->harvests().GetCount(), 1);
        // The harvester is removed and released within the iteration, before the next mode builds
        // its own area.
        a.environment->remove_object(h);
        h->release();
    }
}

TEST_F(HarvestDockTest, EveryHarvesterBoundToASourceThatMovesLetsGoThatTick)
{
    rts_object_c* first = harvester("first", CVector3(0, 0, 0));
    rts_object_c* second = harvester("second", CVector3(30, 0, 0));
    rts_object_c* a = ore("a", CVector3(0, 0, 30));
    rts_object_c* b = ore("b", CVector3(30, 0, 30));
    // first stands 30 from a and about 42.4 from b, while second stands 30 from b and about 42.4
    // from a, so each is expected to take the source nearest to it.
    area.environment->harvest({a, b}, {first, second}, true);
    ASSERT_EQ(area.sim.world->harvests().GetCount(), 1);
    ASSERT_TRUE(area.tick_until(
        [&] { return first->get_behaviour()->is_harvest_engaged() && second->get_behaviour()->is_harvest_engaged(); }));
    ASSERT_EQ(first->get_behaviour()->get_harvest_source().Get(), a);
    ASSERT_EQ(second->get_behaviour()->get_harvest_source().Get(), b);
    // The second's source starts moving: the sweep lets the second go, the first keeps its own.
    b->get_body()->get_controller().speed = 5.0f;
    // The sweep is called directly rather than through a tick, so the checks see its effect within
    // the same step.
    area.sim.world->harvests().GetHeadElement()->release_moved_sources();
    EXPECT_FALSE(second->get_behaviour()->is_harvest_engaged());
    EXPECT_EQ(second->get_behaviour()->get_harvest_state(), 0);
    EXPECT_TRUE(first->get_behaviour()->is_harvest_engaged());
}

// ---- docking

// A transporter of capacity 4 taking passengers aboard at (0, 0, 8), docking along +z.
struct DockArea {
    DockArea()
    {
        // The carrier's radius of 10 is the sphere that the approach-point test measures against.
        rts_object_c* k = area.sim.kind("carrier", "", OBJECT_TRANSPORTER, 10.0f, &area.red);
        k->dock_radius = 5.0f;
        k->capacity = 4.0f;
        k->docking_place.position = CVector3(0, 0, 8);
        dock = area.put(k, "carrier", CVector3());
    }
    BehaviourArea area;
    rts_object_c* dock = nullptr;
    // Passengers are moving objects of radius 2 with no class flags of their own.
    rts_object_c* passenger_kind = area.mover("passenger", 0, 2.0f, &area.red);
};

// d is declared first, so the reference and pointers below copy out of a DockArea that is already
// built.
class DockTest : public ::testing::Test {
protected:
    DockArea d;
    BehaviourArea& area = d.area;
    rts_object_c* dock = d.dock;
    rts_object_c* passenger_kind = d.passenger_kind;
};

TEST_F(DockTest, TheApproachPointLiesBeyondTheDocksSphereFartherWhileItMoves)
{
    // The docking place (0, 0, 8) looks along +z: docking objects come from -z, where the ray leaves the
    // sphere of radius 10 after 18.
    EXPECT_NEAR((dock->get_behaviour()->get_approach_point() - CVector3(0, 0, 8 - 18 - 15)).Length(), 0.0f, 1e-3f);
    // A far goal point takes the dock out of rest, and the expected approach point moves 10
    // farther out, to (0, 0, −35).
    dock->get_body()->set_goal_point(CVector3(0, 0, 500)); // not at rest
    EXPECT_NEAR((dock->get_behaviour()->get_approach_point() - CVector3(0, 0, 8 - 18 - 25)).Length(), 0.0f, 1e-3f);
}

TEST_F(DockTest, AFullBusyOrHeldDockKeepsTheObjectWaitingAtItsApproach)
{
    struct case_t {
        const char* name;
        // The table holds captureless lambdas, which convert to this plain function pointer type.
        void (*make_unfit)(rts_object_c* dock, rts_object_c* other);
    };
    const case_t cases[] = {
        {"full", [](rts_object_c* d, rts_object_c*) { d->fill_fraction = 1.0f; }},
        {"busy", [](rts_object_c* d, rts_object_c*) { d->get_behaviour()->set_mode(rts_behaviour_c::kMoving); }},
        {"held",
         [](rts_object_c* d, rts_object_c* other) { d->get_behaviour()->set_occupant(R<rts_object_c>(other)); }},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh DockArea for each row, so a full, busy or held dock from one row never carries
        // into the next.
        DockArea t;
        rts_object_c* p = t.area.put(t.passenger_kind, "p", CVector3(0, 0, -80));
        // other takes part only in the "held" row, where it becomes the dock's occupant; it stays
        // 80 away on the x axis.
        rts_object_c* other = t.area.put(t.passenger_kind, "other", CVector3(80, 0, 0));
        c.make_unfit(t.dock, other);
        t.area.environment->dock_object(t.dock, {p}, true);
        // State 1 is the wait at the approach point. After a further 40 ticks the object must
        // still be waiting there and must still be in the environment, not aboard.
        ASSERT_TRUE(t.area.tick_until([&] { return p->get_behaviour()->get_docking_state() == 1; }));
        for (int i = 0; i < 40; ++i)
            t.area.tick();
        EXPECT_EQ(p->get_behaviour()->get_docking_state(), 1);
        EXPECT_TRUE(t.area.in_environment(p));
    }
}

TEST_F(DockTest, TwoObjectsBoardOneAfterTheOtherAndAnAbortGivesUpOnlyItsOwnReservation)
{
    rts_object_c* p = area.put(passenger_kind, "p", CVector3(0, 0, -60));
    rts_object_c* q = area.put(passenger_kind, "q", CVector3(0, 0, -140));
    rts_object_c* r = area.put(passenger_kind, "r", CVector3(0, 0, -220));
    area.environment->dock_object(dock, {p, q, r}, true);
    ASSERT_TRUE(area.tick_until([&] { return dock->get_behaviour()->get_occupant().Get() == p; }));
    // r stops: it held nothing, so p keeps the dock.
    area.environment->stop({r}, true);
    EXPECT_EQ(dock->get_behaviour()->get_occupant().Get(), p);
    ASSERT_TRUE(area.tick_until([&] { return !area.in_environment(p); }));
    EXPECT_EQ(dock->get_cargo().size(), 1u);
    // One passenger of a capacity of 4 gives a fill of 0.25.
    EXPECT_FLOAT_EQ(dock->get_filled(), 0.25f);
    EXPECT_NE(dock->get_behaviour()->get_occupant().Get(), p); // aboard: the dock is free for the next
    // The second boards on the same trip.
    ASSERT_TRUE(area.tick_until([&] { return !area.in_environment(q); }, 600));
    EXPECT_EQ(dock->get_cargo().size(), 2u);
    EXPECT_FLOAT_EQ(dock->get_filled(), 0.5f);
    EXPECT_FALSE(dock->get_behaviour()->has_occupant());
    // r was stopped before its turn, so it never boarded.
    EXPECT_TRUE(area.in_environment(r));

    dock->unload(true);
    ASSERT_TRUE(area.tick_until([&] { return area.in_environment(p) && area.in_environment(q); }));
    EXPECT_TRUE(dock->get_cargo().empty());
    EXPECT_FALSE(dock->get_behaviour()->has_occupant());
    // Once p and q are both back in the environment, the unloading flag must have been cleared.
    EXPECT_EQ(dock->state_flags & OBJECT_STATE_UNLOADING, 0u);
}

TEST_F(DockTest, AFullTransporterRefusesTheNextPassenger)
{
    // With room for only two, p and q bring the fill to 1.0 and r must be turned away.
    dock->capacity = 2.0f;
    rts_object_c* p = area.put(passenger_kind, "p", CVector3(0, 0, -60));
    rts_object_c* q = area.put(passenger_kind, "q", CVector3(0, 0, -140));
    rts_object_c* r = area.put(passenger_kind, "r", CVector3(0, 0, -220));
    area.environment->dock_object(dock, {p, q, r}, true);
    ASSERT_TRUE(area.tick_until([&] { return !area.in_environment(p) && !area.in_environment(q); }, 1200));
    EXPECT_FLOAT_EQ(dock->get_filled(), 1.0f);
    EXPECT_FALSE(dock->get_behaviour()->can_accept());
    // 400 extra ticks give r every chance to board; it has to stay outside while the cargo stays
    // at 2.
    for (int i = 0; i < 400; ++i)
        area.tick();
    EXPECT_TRUE(area.in_environment(r));
    EXPECT_EQ(dock->get_cargo().size(), 2u);
}

TEST_F(DockTest, AMovingDockSendsAnEnteringObjectBackAndIsFreeAgain)
{
    rts_object_c* p = area.put(passenger_kind, "p", CVector3(0, 0, -60));
    area.environment->dock_object(dock, {p}, true);
    // The dock is made to move only once the passenger has reached docking state 2.
    ASSERT_TRUE(area.tick_until([&] { return p->get_behaviour()->get_docking_state() == 2; }));
    rts_physical_object_c* b = dock->get_body();
    // The dock gets movement limits here so that the goal point set below actually makes it move.
    b->set_speed_limit(10.0f);
    b->set_acceleration(10.0f);
    b->set_deceleration(6.0f);
    b->set_turning_acceleration(12.0f);
    b->set_goal_point(CVector3(300, 0, 0));
    // Within 200 ticks the passenger must drop back to state 0, and the dock's reservation must be
    // gone.
    ASSERT_TRUE(area.tick_until([&] { return p->get_behaviour()->get_docking_state() == 0; }, 200));
    EXPECT_FALSE(dock->get_behaviour()->has_occupant());
}

} // namespace
