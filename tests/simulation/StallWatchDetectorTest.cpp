// The stall watch's own eyes (tests/support/StallWatch.h) on small worlds set up and then looked at
// several times without a tick between the looks, so that what is timed is the watch's reading of one
// state: a factory's paid entry held by whatever stands on its launch point, counted whatever that unit
// is doing and set apart when it is of another side; a traveller inside a portal whose exit is taken; a
// turret in an attack it cannot carry out while an enemy its guard search would take stands within its
// guns; and a spell that ends at the first look that does not see it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "tests/simulation/BehaviourTestSupport.h"
#include "tests/support/StallWatch.h"

using namespace brktest;

namespace {

// The watch's looks at `environments` at each of the times, no tick between them.
template <class Environments> StallWatch LookAt(const Environments& environments, std::initializer_list<float> times)
{
    StallWatch watch;
    for (float now : times)
        watch.Look(environments, now);
    return watch;
}

TEST(StallWatchDetector, ASpellLastsFromItsFirstLookToItsLastAndEndsAtALookThatDoesNotSeeIt)
{
    StallSpells spells;
    spells.Hold(7, 0.0f, "first");
    spells.EndLook();
    spells.Hold(7, 4.0f, "first, later");
    spells.EndLook();
    spells.EndLook(); // a look without it
    spells.Hold(7, 10.0f, "again");
    spells.EndLook();
    spells.Hold(7, 13.0f, "again, later");
    spells.EndLook();
    EXPECT_FLOAT_EQ(spells.worst().seconds, 4.0f);
    EXPECT_EQ(spells.worst().what, "first, later");
}

// A factory of red (radius 5) at the origin launching from (0, 0, 6), its scout (cost 100) paid in the
// tick before the looks, while a unit of radius 3 stands on the launch point: of red and on its way
// elsewhere (a carrier its orders keep there, never idle), of red and idle when the entry was paid (the
// factory's send-off may have given it a move since), of blue (red's ally) on its way, or of no side.
// The hold is counted whatever the unit is doing; one of another side, or of no side, is set apart and
// fails nothing, where an own side's fails past 20 s. An entry not paid for is no hold.
TEST(StallWatchDetector, AFactorysPaidEntryIsHeldByWhatStandsOnItsLaunchPointWhateverItIsDoing)
{
    enum class held_t { own, others, none };
    struct case_t {
        const char* what;
        bool red;      // the unit is red's (else blue's)
        bool sideless; // the unit has no side
        bool on_its_way;
        bool paid;
        held_t held;
    } const cases[] = {
        {"red, on its way elsewhere", true, false, true, true, held_t::own},
        {"red, idle", true, false, false, true, held_t::own},
        {"blue, on its way elsewhere", false, false, true, true, held_t::others},
        {"of no side, idle", false, true, false, true, held_t::others},
        {"red, on its way, the entry not paid", true, false, true, false, held_t::none},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        BehaviourArea area;
        area.red.production_efficiency = 1.0e6f; // paid in one tick
        rts_object_c* kind = area.sim.kind("factory", "", OBJECT_FACTORY, 5.0f, &area.red);
        kind->launch_place.position = CVector3(0, 0, 6);
        rts_object_c* factory = area.put(kind, "Works", CVector3());
        rts_object_c* scout = area.mover("scout", 0, 1.0f, &area.red);
        scout->cost = 100.0f;
        factory->rebuild_product_templates({scout, nullptr});
        // A body of speed 0: a unit on its way stays where it stands.
        rts_species_c* side = c.sideless ? nullptr : c.red ? &area.red : &area.blue;
        rts_object_c* carrier = area.put(area.sim.kind("carrier", "", 0, 3.0f, side), "Carrier", CVector3(0, 0, 7));
        if (c.on_its_way)
            area.environment->move_group({carrier}, CVector3(0, 0, 300), true, true);
        area.red.set_fund(c.paid ? 1000.0 : 0.0);
        factory->build_object(scout, "Scout", 0, true);
        area.tick();
        ASSERT_DOUBLE_EQ(factory->get_queue_spent().at(0), c.paid ? 100.0 : 0.0);
        ASSERT_LT((carrier->position - CVector3(0, 0, 7)).Length(), 0.5f);
        if (c.on_its_way) {
            ASSERT_NE(carrier->get_behaviour()->get_mode(), rts_behaviour_c::kIdle);
        }

        const std::vector<rts_environment_c*> world{area.environment};
        const StallWatch watch = LookAt(world, {10.0f, 20.0f, 35.0f});
        if (c.held == held_t::none) {
            EXPECT_EQ(watch.factories.worst().what, "");
            EXPECT_EQ(watch.factoriesByOthers.worst().what, "");
            continue;
        }
        const StallSpells& counted = c.held == held_t::own ? watch.factories : watch.factoriesByOthers;
        const StallSpells& other = c.held == held_t::own ? watch.factoriesByOthers : watch.factories;
        EXPECT_FLOAT_EQ(counted.worst().seconds, 25.0f);
        EXPECT_NE(counted.worst().what.find("Works with Scout paid, held by Carrier ("), std::string::npos)
            << counted.worst().what;
        EXPECT_EQ(other.worst().what, "");
        // Held 25 s: past the 20 s an own side's hold may last; another side's is waited for.
        const std::vector<StallWatch::Failure> failures = watch.Failures();
        if (c.held == held_t::own) {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].worst.what, counted.worst().what);
        } else {
            EXPECT_TRUE(failures.empty()) << failures[0].kind;
        }
    }
}

// Two linked portals in two environments; a red traveller goes through the near one and waits inside
// (teleport state 3) while a unit of radius 3 on its way elsewhere (a body of speed 0, never idle) stands
// on the far portal's exit: of red, counted; of blue, set apart. Either fails past 10 s.
TEST(StallWatchDetector, ATravellerInsideAPortalIsHeldByWhatTakesItsExitWhateverItIsDoing)
{
    for (const bool red : {true, false}) {
        SCOPED_TRACE(red ? "red" : "blue");
        rts_species_c reds{"red"};
        rts_species_c blues{"blue"};
        SimulationWorld sim;
        rts_environment_c there("F", nullptr, &sim.renderer, nullptr, nullptr);
        auto* scene = new scene_c("S", &sim.renderer);
        scene->far_clip_plane = 20000.0f;
        there.set_scene(scene);
        rts_object_c* gate = sim.kind("gate", "", OBJECT_PORTAL, 10.0f);
        gate->portal_radius = 10.0f;
        gate->teleporting_duration = 0.1f;
        gate->teleporting_interval = 0.5f;
        gate->launch_place.position = CVector3(0, 0, 20);
        rts_object_c* here = sim.make(gate, "Near Gate", CVector3(0, 0, 0), true);
        rts_object_c* far = gate->clone();
        far->name = "Far Gate";
        SimulationWorld::place(far, CVector3(500, 0, 0));
        there.add_object(far);
        here->portal_link(&there, far);
        far->portal_link(sim.environment.get(), here);

        rts_object_c* guard = sim.kind("guard", "", 0, 3.0f, red ? &reds : &blues)->clone();
        guard->name = "Guard";
        SimulationWorld::place(guard, CVector3(500, 0, 21));
        there.add_object(guard);
        there.move_group({guard}, CVector3(500, 0, 300), true, true);
        rts_object_c* truck = sim.kind("truck", "", 0, 2.0f, &reds);
        rts_object_c* a = sim.make(truck, "Truck", CVector3(30, 0, 0), true);
        sim.environment->teleport_objects(here, {a}, true);
        // The traveller drives: it stands at its goal before each tick.
        float t = 0.0f;
        for (int i = 0; i < 100 && a->get_behaviour()->get_teleport_state() != 3; ++i) {
            SimulationWorld::place(a, a->get_body()->get_goal_point());
            sim.environment->update(t, 0.05f);
            there.update(t, 0.05f);
            t += 0.05f;
        }
        for (int i = 0; i < 10; ++i) { // past the transfer delay
            sim.environment->update(t, 0.05f);
            there.update(t, 0.05f);
            t += 0.05f;
        }
        ASSERT_EQ(a->get_behaviour()->get_teleport_state(), 3);
        ASSERT_NE(guard->get_behaviour()->get_mode(), rts_behaviour_c::kIdle);

        const std::vector<rts_environment_c*> world{sim.environment.get(), &there};
        const StallWatch watch = LookAt(world, {t, t + 12.0f});
        const StallSpells& counted = red ? watch.travellers : watch.travellersByOthers;
        const StallSpells& other = red ? watch.travellersByOthers : watch.travellers;
        EXPECT_FLOAT_EQ(counted.worst().seconds, 12.0f);
        EXPECT_NE(counted.worst().what.find("Truck inside Near Gate, its exit taken by Guard ("), std::string::npos)
            << counted.worst().what;
        EXPECT_EQ(other.worst().what, "");
        // Held 12 s fails, whichever side holds it; 10 s does not.
        const std::vector<StallWatch::Failure> failures = watch.Failures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].worst.what, counted.worst().what);
        EXPECT_FLOAT_EQ(failures[0].limit, 10.0f);
        EXPECT_TRUE(LookAt(world, {t, t + 10.0f}).Failures().empty());
        sim.environment->stop({a}, true);
    }
}

// A red turret (radius 2, guns of range 30, tactics 0) at the origin in an attack, and green units: its
// target 150 away (or 25, within its guns; or destroyed), and an enemy 20 away that holds a target of
// its own (so that the turret's guard search takes it) or stands doing nothing (taken only at tactics 1
// and 2), or 60 away. The turret counts while no target of its attack lies within its guns and such an
// enemy stands within them, whatever the attack's flag; a unit that can move does not. A turret whose
// targets are all gone is also timed apart, with an enemy near or not.
TEST(StallWatchDetector, ATurretInAnAttackItCannotCarryOutIsDeafToAnEnemyItsGuardSearchWouldTake)
{
    struct case_t {
        const char* what;
        bool moves;
        bool flag;
        uint32_t tactics;
        float target_at;
        bool target_destroyed;
        float enemy_at;
        bool enemy_engaged;
        const char* counted; // a piece of the description, or null when not counted
    } const cases[] = {
        {"aimed beyond its guns, flag set", false, true, 0, 150.0f, false, 20.0f, true, "aimed at Far 150 away"},
        {"aimed beyond its guns, flag clear", false, false, 0, 150.0f, false, 20.0f, true, "attack flag clear"},
        {"its targets all gone", false, true, 0, 150.0f, true, 20.0f, true, "whose targets are all gone"},
        {"its targets all gone, the enemy beyond its guns", false, true, 0, 150.0f, true, 60.0f, true, nullptr},
        {"an idle enemy at tactics 0", false, true, 0, 150.0f, false, 20.0f, false, nullptr},
        {"an idle enemy at tactics 2", false, true, 2, 150.0f, false, 20.0f, false, "tactics 2"},
        {"its target within its guns", false, true, 0, 25.0f, false, 20.0f, true, nullptr},
        {"the enemy beyond its guns", false, true, 0, 150.0f, false, 60.0f, true, nullptr},
        {"a unit that can move", true, true, 0, 150.0f, false, 20.0f, true, nullptr},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        BehaviourArea area;
        rts_object_c* kind = area.mover(
            "turret", OBJECT_MILITARY | (c.moves ? 0u : static_cast<uint32_t>(OBJECT_STATIONARY)), 2.0f, &area.red);
        kind->tactics = c.tactics;
        rts_object_c* turret = area.put(kind, "Turret", CVector3());
        arm_with_beam(turret, &area.red, 30.0f);
        rts_object_c* green = area.sim.kind("green", "", 0, 2.0f, &area.green);
        rts_object_c* rock = area.put(area.sim.kind("rock"), "rock", CVector3(0, 0, -300));
        rts_object_c* target = area.put(green, "Far", CVector3(0, 0, c.target_at));
        rts_object_c* enemy = area.put(green, "Near", CVector3(c.enemy_at, 0, 0));
        if (c.enemy_engaged)
            enemy->get_behaviour()->set_target(R<rts_object_c>(rock));
        area.environment->attack_group_to_group({target}, {turret}, c.flag, true);
        ASSERT_EQ(turret->get_behaviour()->get_mode(), rts_behaviour_c::kAttacking);
        if (c.target_destroyed)
            target->destroy(true);

        const std::vector<rts_environment_c*> world{area.environment};
        const StallWatch watch = LookAt(world, {1.0f, 3.0f, 9.0f});
        // An attack whose targets are all gone is timed apart as well, enemy or none.
        EXPECT_EQ(watch.emptyAttacks.worst().seconds, c.target_destroyed ? 8.0f : 0.0f);
        if (c.counted == nullptr) {
            EXPECT_EQ(watch.turrets.worst().what, "");
            continue;
        }
        EXPECT_FLOAT_EQ(watch.turrets.worst().seconds, 8.0f);
        EXPECT_NE(watch.turrets.worst().what.find(c.counted), std::string::npos) << watch.turrets.worst().what;
        EXPECT_NE(watch.turrets.worst().what.find("Turret (red"), std::string::npos) << watch.turrets.worst().what;
        EXPECT_NE(watch.turrets.worst().what.find("Near 20 away"), std::string::npos) << watch.turrets.worst().what;
    }
}

} // namespace
