// The economy of the object's tick: a factory's queue paid and launched in turn, its launches set down
// apart or held while their place is taken, cancelling from the back, a builder placing a building,
// selling over the decomposition (and at once without one), repair, regeneration and charge, a depot
// crediting and relaunching harvesters one after the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "tests/simulation/BehaviourTestSupport.h"
#include "world/objects/ObjectId.h"

using namespace brktest;

namespace {

class EconomyBehaviourTest : public ::testing::Test {
protected:
    // A factory of red that launches along +z and a unit kind of cost 100 it may build.
    rts_object_c* factory(float launch_interval)
    {
        rts_object_c* k = area.sim.kind("factory", "", OBJECT_FACTORY, 5.0f, &area.red);
        k->launch_place.position = CVector3(0, 0, 6);
        k->launch_interval = launch_interval;
        rts_object_c* f = area.put(k, "factory", CVector3());
        f->rebuild_product_templates({scout, nullptr});
        return f;
    }

    BehaviourArea area;
    rts_object_c* scout = [this] {
        rts_object_c* k = area.mover("scout", 0, 1.0f, &area.red);
        k->cost = 100.0f;
        return k;
    }();
};

int count_of(rts_environment_c* environment, const rts_object_c* kind)
{
    int n = 0;
    for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        n += o->get_prototype() == kind ? 1 : 0;
    return n;
}

const rts_object_c* named(rts_environment_c* environment, const std::string& name)
{
    for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (name == o->name.c_str())
            return o;
    return nullptr;
}

// A launcher of red's (radius 5, the class flags given) at the origin, launching at (0, 0, 6) along +z.
rts_object_c* put_launcher(BehaviourArea& here, uint32_t flags)
{
    rts_object_c* k = here.sim.kind("factory", "", flags, 5.0f, &here.red);
    k->launch_place.position = CVector3(0, 0, 6);
    return here.put(k, "factory", CVector3());
}

// n places in a ring about the origin, every other one 20 and 30 from it, the first on +z.
std::vector<CVector3> ring_places(int n)
{
    std::vector<CVector3> places;
    for (int i = 0; i < n; ++i) {
        const float angle = 6.2831855f * static_cast<float>(i) / static_cast<float>(n);
        const float distance = i % 2 == 0 ? 20.0f : 30.0f;
        places.emplace_back(distance * std::sin(angle), 0.0f, distance * std::cos(angle));
    }
    return places;
}

// Idle units of red's, of radius 3, at the places.
void put_crowd(BehaviourArea& here, const std::vector<CVector3>& places)
{
    rts_object_c* guard = here.mover("guard", 0, 3.0f, &here.red);
    for (std::size_t i = 0; i < places.size(); ++i)
        here.put(guard, ("g" + std::to_string(i)).c_str(), places[i]);
}

TEST_F(EconomyBehaviourTest, AFactoryWithFundsForOneUnitPaysItAndWaitsAndLaunchesTheNextAfterTheInterval)
{
    rts_object_c* f = factory(1.0f);
    area.red.set_fund(100.0);
    for (int i = 0; i < 3; ++i)
        f->build_object(scout, i == 0 ? "first" : "", 0, true);
    ASSERT_EQ(f->get_queue_ids().size(), 3u);
    EXPECT_NE(f->get_queue_ids()[0] & OBJECT_ID_QUEUED, 0u);
    EXPECT_EQ(std::string(f->get_queue_names()[1].c_str()), "scout"); // no name: the prototype's

    area.tick(); // 50 of 100 paid
    EXPECT_NEAR(f->get_queue_spent()[0], 50.0, 1e-5);
    EXPECT_NEAR(area.red.get_fund(), 50.0, 1e-5);
    const uint32_t first_id = f->get_queue_ids()[0];
    area.tick(); // paid up and launched in the same tick
    ASSERT_EQ(count_of(area.environment, scout), 1);
    EXPECT_EQ(area.environment->get_head()->get_id(), first_id);
    EXPECT_EQ(std::string(area.environment->get_head()->name.c_str()), "first");
    EXPECT_EQ(f->get_queue_ids().size(), 2u);
    const float launched_at = area.time;

    for (int i = 0; i < 10; ++i)
        area.tick(); // no funds: the second waits unpaid
    EXPECT_DOUBLE_EQ(f->get_queue_spent()[0], 0.0);
    EXPECT_EQ(count_of(area.environment, scout), 1);

    area.red.set_fund(1000.0); // paid at once, out only after the launch interval
    ASSERT_TRUE(area.tick_until([&] { return count_of(area.environment, scout) == 2; }));
    EXPECT_GT(area.time - launched_at, 1.0f - 1e-4f);
    EXPECT_EQ(f->get_queue_ids().size(), 1u);
}

// Twelve turrets from one factory (launch point (0, 0, 6), along +z, radius 5; a turret's radius 2): the
// first stands on the launch's destination (0, 0, 16), the next straight ahead of it, the third a sixth of
// a turn clockwise (toward +x), and so on in rings of a turret's diameter; none on another, on the
// factory or on the lane out (the strip from the launch point up to the destination, 7 to either side).
// A unit queued after them still comes out, and is sent to a free place, not into a turret.
TEST_F(EconomyBehaviourTest, TurretsLaunchedInARowStandApartOffTheLaneAndAUnitQueuedAfterThemStillComesOut)
{
    rts_object_c* f = factory(0.0f);
    rts_object_c* turret = area.sim.kind("turret", "", OBJECT_STATIONARY, 2.0f, &area.red);
    turret->cost = 1.0f;
    f->rebuild_product_templates({scout, turret, nullptr});
    area.red.set_fund(100000.0);
    for (int i = 0; i < 12; ++i)
        f->build_object(turret, ("t" + std::to_string(i)).c_str(), 0, true);
    f->build_object(scout, "last", 0, true);
    ASSERT_TRUE(area.tick_until([&] { return f->get_queue_ids().empty(); }, 400));
    std::vector<const rts_object_c*> turrets;
    for (int i = 0; i < 12; ++i)
        turrets.push_back(named(area.environment, ("t" + std::to_string(i)).c_str()));
    for (const rts_object_c* t : turrets)
        ASSERT_NE(t, nullptr);
    EXPECT_NEAR((turrets[0]->position - CVector3(0, 0, 16)).Length(), 0.0f, 0.02f);
    EXPECT_NEAR((turrets[1]->position - CVector3(0, 0, 20)).Length(), 0.0f, 0.02f);
    EXPECT_NEAR((turrets[2]->position - CVector3(2.0f * std::sqrt(3.0f), 0, 18)).Length(), 0.0f, 0.02f);
    const rts_object_c* unit = named(area.environment, "last");
    ASSERT_NE(unit, nullptr);
    for (std::size_t i = 0; i < turrets.size(); ++i) {
        const CVector3 p = turrets[i]->position;
        for (std::size_t j = i + 1; j < turrets.size(); ++j)
            EXPECT_GE((p - turrets[j]->position).Length(), turrets[i]->radius + turrets[j]->radius)
                << i << " and " << j;
        EXPECT_GE(p.Length(), f->radius + turrets[i]->radius) << i << " stands on the factory";
        if (p.z < 15.99f) {
            EXPECT_GE(std::abs(p.x), 5.0f + 2.0f) << i << " on the lane: " << p.x << " " << p.z;
        }
        EXPECT_GE((unit->get_body()->get_goal_point() - p).Length(), turrets[i]->radius + unit->radius) << i;
    }
}

// The launcher keeps what it cannot set down: a factory its paid entry, while a unit stands on the launch
// point (a shot passes) or, for a turret, somebody on its every place in the rings (24 of them: one whose
// first eight are taken is set down farther out). A building whose reach covers the launch point never
// clears the way and does not hold a unit in: it comes out and steers off.
TEST_F(EconomyBehaviourTest, AFactoryKeepsAPaidEntryWhileItsPlaceIsTaken)
{
    struct case_t {
        const char* what;
        bool turret;
        bool building;
        float radius;
        CVector3 at;
        bool held;
    } const cases[] = {
        {"a unit on the launch point", false, false, 3.0f, CVector3(0, 0, 7), true},
        {"a building reaching over it", false, true, 4.0f, CVector3(3, 0, 8), false},
        {"a turret's places in the first eight rings taken", true, false, 60.0f, CVector3(0, 0, 16), false},
        {"a turret's every place taken", true, false, 100.0f, CVector3(0, 0, 16), true},
        {"a turret's every place in the rings built over", true, true, 100.0f, CVector3(0, 0, 16), true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        BehaviourArea here;
        rts_object_c* f = put_launcher(here, OBJECT_FACTORY);
        rts_object_c* product = c.turret ? here.sim.kind("turret", "", OBJECT_STATIONARY, 2.0f, &here.red)
                                         : here.mover("scout", 0, 1.0f, &here.red);
        product->cost = 100.0f;
        f->rebuild_product_templates({product, nullptr});
        rts_object_c* blocker = here.put(c.building ? here.sim.kind("tower", "", OBJECT_STATIONARY, c.radius, &here.red)
                                                    : here.mover("rock", 0, c.radius, nullptr),
                                         "blocker", c.at);
        here.put(here.sim.kind("bolt", "", OBJECT_MISSILE, 30.0f), "bolt", CVector3(0, 0, 6));
        here.red.set_fund(1000.0);
        f->build_object(product, "p", 0, true);
        for (int i = 0; i < 20; ++i)
            here.tick();
        if (!c.held) {
            EXPECT_NE(named(here.environment, "p"), nullptr);
            EXPECT_TRUE(f->get_queue_ids().empty());
            continue;
        }
        EXPECT_EQ(named(here.environment, "p"), nullptr);
        ASSERT_EQ(f->get_queue_ids().size(), 1u);
        EXPECT_DOUBLE_EQ(f->get_queue_spent()[0], 100.0); // paid, held
        here.environment->remove_object(blocker);
        blocker->release();
        here.tick();
        EXPECT_NE(named(here.environment, "p"), nullptr); // out past the shot
        EXPECT_TRUE(f->get_queue_ids().empty());
    }
}

// A turret the launch moves off its destination keeps out of the enemy's base. Red's factory (radius 5 at
// the origin, launching along +z) finds its destination (0, 0, 16) taken by a tower of its own, and its
// first ring with it; the first free places of the rings lie ahead, toward the others. The turret stands
// outside the guns of every enemy (green's) and no nearer an enemy's building than its factory (surface
// to surface). An ally's (blue's) guns and buildings do not count, and a free destination is taken
// wherever it lies. With every place of the rings by the enemy the factory keeps the paid entry, and
// launches once the enemy is gone.
TEST_F(EconomyBehaviourTest, ATurretMovedOffItsDestinationIsSetDownOutOfTheEnemysGunsAndBaseOrWaits)
{
    struct other_t {
        bool ally;  // blue's, else green's
        bool moves; // a unit, else a building
        float radius;
        CVector3 at;
        float guns; // their range, 0 for none
    };
    // How a case goes: the destination is free (else a tower of red's stands on it), the turret's reach
    // is its box's (its radius 0 until it is measured in the world), every place is by the enemy (the
    // factory waits), it stands exactly at `at`.
    enum : unsigned { kFree = 1, kBoxed = 2, kHeld = 4, kExact = 8 };
    struct case_t {
        const char* what;
        std::vector<other_t> others;
        unsigned how = 0;
        CVector3 at{};
    };
    const case_t cases[] = {
        {"an armed enemy building ahead", {{false, false, 6.0f, CVector3(0, 0, 40), 10.0f}}},
        {"an armed enemy building ahead to the right", {{false, false, 2.0f, CVector3(14, 0, 30), 12.0f}}},
        {"an unarmed enemy building ahead and aside", {{false, false, 6.0f, CVector3(8, 0, 36), 0.0f}}},
        {"an armed enemy unit ahead", {{false, true, 2.0f, CVector3(0, 0, 34), 15.0f}}},
        {"an armed enemy unit ahead of a turret whose reach is its box's",
         {{false, true, 2.0f, CVector3(0, 0, 42), 14.0f}},
         kBoxed},
        {"an enemy base, a building and two guns",
         {{false, false, 8.0f, CVector3(0, 0, 46), 0.0f},
          {false, false, 2.0f, CVector3(-14, 0, 32), 12.0f},
          {false, false, 2.0f, CVector3(14, 0, 32), 12.0f}}},
        // The first free place of the second ring, straight ahead of the destination.
        {"an ally's armed building ahead",
         {{true, false, 6.0f, CVector3(0, 0, 34), 30.0f}},
         kExact,
         CVector3(0, 0, 16 + 2 * 4.004f)},
        {"a free destination within the enemy's guns",
         {{false, false, 6.0f, CVector3(0, 0, 34), 30.0f}},
         kFree | kExact,
         CVector3(0, 0, 16)},
        {"the enemy's guns over every place of the rings", {{false, false, 2.0f, CVector3(0, 0, 40), 200.0f}}, kHeld},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        BehaviourArea here;
        rts_object_c* f = put_launcher(here, OBJECT_FACTORY);
        rts_object_c* turret = here.sim.kind("turret", "", OBJECT_STATIONARY, 2.0f, &here.red);
        if ((c.how & kBoxed) != 0)
            turret->set_bounding_box(cube_bounds(2.0f / std::sqrt(3.0f))); // a box of reach 2, radius 0
        turret->cost = 100.0f;
        f->rebuild_product_templates({turret, nullptr});
        if ((c.how & kFree) == 0)
            here.put(here.sim.kind("tower", "", OBJECT_STATIONARY, 3.0f, &here.red), "tower", CVector3(0, 0, 16));
        std::vector<rts_object_c*> others;
        for (std::size_t i = 0; i < c.others.size(); ++i) {
            const other_t& o = c.others[i];
            rts_species_c* side = o.ally ? &here.blue : &here.green;
            rts_object_c* kind = o.moves ? here.mover("unit", 0, o.radius, side)
                                         : here.sim.kind("base", "", OBJECT_STATIONARY, o.radius, side);
            others.push_back(here.put(kind, ("other" + std::to_string(i)).c_str(), o.at));
            if (o.guns > 0.0f)
                arm_with_beam(others.back(), side, o.guns); // never fires: no soldier, no guard search
        }
        here.red.set_fund(1000.0);
        f->build_object(turret, "t", 0, true);
        for (int i = 0; i < 20; ++i)
            here.tick();
        if ((c.how & kHeld) != 0) {
            EXPECT_EQ(named(here.environment, "t"), nullptr);
            ASSERT_EQ(f->get_queue_ids().size(), 1u);
            EXPECT_DOUBLE_EQ(f->get_queue_spent()[0], 100.0); // paid, held
            for (rts_object_c* o : others) {
                here.environment->remove_object(o);
                o->release();
            }
            others.clear();
            here.tick();
        }
        const rts_object_c* t = named(here.environment, "t");
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(f->get_queue_ids().empty());
        if ((c.how & kExact) != 0) {
            EXPECT_LT((t->position - c.at).Length(), 0.01f) << t->position.x << " " << t->position.z;
            continue;
        }
        EXPECT_GT((t->position - CVector3(0, 0, 16)).Length(), 2.0f * 4.0f) << "not in the first ring";
        const float own_gap = t->position.Length() - f->radius;
        const float reach = t->radius > 0.0f ? t->radius : t->box_radius();
        EXPECT_NEAR(reach, 2.0f, 1e-4f);
        for (const rts_object_c* o : others) {
            EXPECT_FALSE(o->guns_reach(t->position, reach))
                << o->get_name().c_str() << ": " << t->position.x << " " << t->position.z;
            if (o->cannot_move()) {
                EXPECT_GE((t->position - o->position).Length() - o->radius, own_gap)
                    << o->get_name().c_str() << ": " << t->position.x << " " << t->position.z;
            }
        }
    }
}

// A factory whose launch point is taken keeps its product waiting, made once: held for 200 ticks it draws
// no object id (the product bears its queue entry's, drawn when it was queued), and that very object
// comes out once the point frees.
TEST_F(EconomyBehaviourTest, AHeldFactoryMakesItsProductOnceAndLaunchesItWhenThePlaceFrees)
{
    rts_object_c* f = factory(0.0f);
    rts_object_c* blocker = area.put(area.mover("rock", 0, 3.0f, nullptr), "blocker", CVector3(0, 0, 7));
    area.red.set_fund(1000.0);
    f->build_object(scout, "p", 0, true);
    const uint32_t entry = f->get_queue_ids().at(0);
    const uint32_t ids = rts_last_object_id();
    for (int i = 0; i < 200; ++i)
        area.tick();
    ASSERT_EQ(named(area.environment, "p"), nullptr);
    EXPECT_DOUBLE_EQ(f->get_queue_spent().at(0), 100.0); // paid, held
    EXPECT_EQ(rts_last_object_id() - ids, 0u) << "object ids drawn while the factory was held";
    area.environment->remove_object(blocker);
    blocker->release();
    area.tick();
    const rts_object_c* p = named(area.environment, "p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get_id(), entry);
    EXPECT_EQ(rts_last_object_id(), ids);
    EXPECT_TRUE(f->get_queue_ids().empty());
}

// A launched unit goes to the place its launch chose, exactly (a move the order queue keeps with that
// flag): the launch's destination (0, 0, 16) lies within the world's margin of another unit's goal at
// (0, 0, 19), so the launch takes a place of its rings clear of that margin, ahead of the launch point.
// A free place looked for near the taken destination lay behind the launcher, inside it (0, 0, 4), and
// the unit came to rest on the launch point and shut the factory.
TEST_F(EconomyBehaviourTest, ALaunchedUnitIsSentExactlyToAPlaceAheadClearOfOtherGoalsAndLeavesTheLaunchPoint)
{
    rts_object_c* f = factory(0.0f);
    rts_object_c* traveller = area.put(scout, "traveller", CVector3(60, 0, 60));
    area.environment->move_group({traveller}, CVector3(0, 0, 19), false, true);
    area.red.set_fund(1000.0);
    f->build_object(scout, "p", 0, true);
    ASSERT_TRUE(area.tick_until([&] { return named(area.environment, "p") != nullptr; }, 10));
    const rts_object_c* p = named(area.environment, "p");
    const CVector3 goal = p->get_body()->get_goal_point();
    EXPECT_GT(goal.z, 6.0f) << "behind the launch point: " << goal.x << " " << goal.z;
    EXPECT_GE((goal - CVector3(0, 0, 19)).Length(),
              traveller->radius + p->radius + rts_simulation_world_c::kGoalMargin);
    const rts_order_queue_c& orders = area.environment->orders();
    ASSERT_GT(orders.get_count(), 0u);
    const rts_order_c& order = orders.get(orders.get_count() - 1);
    EXPECT_EQ(order.type, static_cast<uint32_t>(ORDER_MOVE));
    EXPECT_NE(order.flags & ORDER_MOVE_EXACT, 0u);
    EXPECT_EQ(order.destination, goal);
    EXPECT_TRUE(area.tick_until(
        [&] { return (p->get_position() - CVector3(0, 0, 6)).Length() > 2.0f * p->radius && p->has_arrived(); }, 400))
        << "still by the launch point";
    EXPECT_TRUE(f->can_launch(area.environment, *scout));
}

// A factory of radius 6 makes two units of one kind in a row. The first drives off toward its destination
// and stops as near it as a body counts arrival: far enough that it leaves the launch point free for the
// second, which comes out as soon as the launch interval has passed, while the first still stands where
// its launch sent it (no later order needed to clear the way).
TEST_F(EconomyBehaviourTest, TheFirstOfTwoUnitsStopsClearOfTheLaunchPointAndTheSecondComesOutPromptly)
{
    for (const float radius : {1.0f, 3.0f, 5.0f, 6.5f}) {
        SCOPED_TRACE(radius);
        BehaviourArea here;
        rts_object_c* k = here.sim.kind("factory", "", OBJECT_FACTORY, 6.0f, &here.red);
        k->launch_place.position = CVector3(0, 0, 6);
        k->launch_interval = 0.5f;
        rts_object_c* f = here.put(k, "factory", CVector3());
        rts_object_c* unit = here.mover("unit", 0, radius, &here.red);
        unit->cost = 100.0f;
        f->rebuild_product_templates({unit, nullptr});
        here.red.set_fund(1000.0);
        f->build_object(unit, "first", 0, true);
        f->build_object(unit, "second", 0, true);
        ASSERT_TRUE(here.tick_until([&] { return named(here.environment, "first") != nullptr; }, 10));
        const rts_object_c* first = named(here.environment, "first");
        const CVector3 sent_to = first->get_body()->get_goal_point();
        ASSERT_TRUE(here.tick_until([&] { return named(here.environment, "second") != nullptr; }, 200))
            << "the second never came out; the first rests " << (first->position - CVector3(0, 0, 6)).Length()
            << " from the launch point";
        EXPECT_EQ(first->get_body()->get_goal_point(), sent_to) << "the first was moved on";
        EXPECT_GE((first->position - CVector3(0, 0, 6)).Length(), 2.0f * radius);
    }
}

// Idle units of the factory's side that gathered together by its launch point (an opponent's muster
// beside its base) are all sent off it, though each stands in the way out of every other, and the paid
// product comes out. Asked for a clear way from the launch point, no place was found for any of them and
// the factory stayed shut.
TEST_F(EconomyBehaviourTest, IdleUnitsOfItsSideGatheredByTheLaunchPointAreAllSentOffIt)
{
    rts_object_c* f = factory(0.0f);
    rts_object_c* kind = area.mover("guard", 0, 3.0f, &area.red);
    std::vector<rts_object_c*> guards;
    for (const float x : {-1.0f, 0.0f, 1.0f})
        guards.push_back(area.put(kind, ("guard " + std::to_string(guards.size())).c_str(), CVector3(x, 0, 8)));
    area.red.set_fund(1000.0);
    f->build_object(scout, "p", 0, true);
    ASSERT_TRUE(area.tick_until([&] { return named(area.environment, "p") != nullptr; }, 400))
        << "the product never came out";
    for (const rts_object_c* g : guards)
        EXPECT_GE((g->position - CVector3(0, 0, 6)).Length(), g->radius + scout->radius) << g->name.c_str();
}

// Launches among own idle units: a ring of them 20 to 30 about a factory (radius 5, launch point (0, 0, 6)
// along +z) that makes five units, and a transporter of four passengers unloading among such a ring. Every
// product and passenger comes out within 10 s, and once all are at rest no two units stand within the sum
// of their radii. With no free place found the launch sent each to its destination, (0, 0, 16), all five
// on one spot.
TEST_F(EconomyBehaviourTest, LaunchesAmongOwnIdleUnitsBringEveryoneOutApart)
{
    struct case_t {
        const char* what;
        bool unload;
        int ring; // units in the ring
    } const cases[] = {
        {"a factory ringed by its side's units", false, 8},
        {"a factory closely ringed", false, 16},
        {"an unload among its side's units", true, 16},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        BehaviourArea here;
        rts_object_c* product = here.mover("scout", 0, 1.0f, &here.red);
        product->cost = 100.0f;
        rts_object_c* launcher = put_launcher(here, c.unload ? OBJECT_TRANSPORTER : OBJECT_FACTORY);
        launcher->capacity = 4.0f;
        launcher->rebuild_product_templates({product, nullptr});
        put_crowd(here, ring_places(c.ring));
        const int count = c.unload ? 4 : 5;
        if (c.unload) {
            for (int i = 0; i < count; ++i)
                launcher->take_aboard(here.environment,
                                      here.put(product, ("p" + std::to_string(i)).c_str(), CVector3(200, 0, 0)));
            launcher->unload(true);
        } else {
            here.red.set_fund(100000.0);
            for (int i = 0; i < count; ++i)
                launcher->build_object(product, ("p" + std::to_string(i)).c_str(), 0, true);
        }
        const auto came_out = [&] { return count_of(here.environment, product) == count; };
        ASSERT_TRUE(here.tick_until(came_out, 200)) << count_of(here.environment, product) << " of " << count;
        std::vector<const rts_object_c*> units;
        for (const rts_object_c* o = here.environment->get_head(); o != nullptr; o = o->get_next())
            if (o != launcher)
                units.push_back(o);
        here.tick_until([&] { return std::all_of(units.begin(), units.end(), [](const rts_object_c* o) {
                               return o->get_body()->has_arrived();
                           }); }, 600);
        for (std::size_t i = 0; i < units.size(); ++i)
            for (std::size_t j = i + 1; j < units.size(); ++j)
                EXPECT_GE((units[i]->position - units[j]->position).Length(), units[i]->radius + units[j]->radius)
                    << units[i]->name.c_str() << " and " << units[j]->name.c_str();
    }
}

// Wherever the launch's search for a unit's place ends, with the way from the launch point asked or not,
// the place lies at least the unit's launch clearance from the launch point: a unit sent nearer would
// come to rest within reach of it and shut the launcher.
TEST_F(EconomyBehaviourTest, ALaunchPlaceIsNeverNearerTheLaunchPointThanTheClearance)
{
    struct case_t {
        const char* what;
        float radius; // of the unit launched
        std::vector<CVector3> crowd; // idle units of radius 3
    };
    const std::vector<CVector3> ring = ring_places(16);
    std::vector<CVector3> half;
    std::copy_if(ring.begin(), ring.end(), std::back_inserter(half), [](const CVector3& at) { return at.z > 0.0f; });
    const case_t cases[] = {
        {"nobody about", 1.0f, {}},
        {"somebody on the destination", 1.0f, {CVector3(0, 0, 17)}},
        {"a ring about the factory", 1.0f, ring},
        {"a half ring ahead", 1.0f, half},
        {"a large unit, a ring about the factory", 5.0f, ring},
        {"a large unit, a half ring ahead", 5.0f, half},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        BehaviourArea here;
        rts_object_c* f = put_launcher(here, OBJECT_FACTORY);
        rts_object_c* unit = here.mover("unit", 0, c.radius, &here.red);
        put_crowd(here, c.crowd);
        const float clearance = f->launch_clearance(*unit);
        for (const bool clear_way : {true, false}) {
            CVector3 place;
            if (f->find_launch_place(here.environment, *unit, true, place, clear_way)) {
                EXPECT_GE((place - CVector3(0, 0, 6)).Length(), clearance) << "clear way " << clear_way;
            }
        }
        CVector3 place;
        if (f->find_unit_place(here.environment, *unit, place)) {
            EXPECT_GE((place - CVector3(0, 0, 6)).Length(), clearance);
        }
    }
}

// Obliterators a blast releases while the launch point is taken wait on board and come out once it frees.
TEST_F(EconomyBehaviourTest, ObliteratorsWaitWhileTheLaunchPointIsTakenAndAllComeOut)
{
    rts_object_c* k = area.sim.kind("carrier", "", 0, 5.0f, &area.red);
    k->launch_place.position = CVector3(0, 0, 6);
    k->charged = 1.0f;
    auto* obliterator = new rts_object_c("obliterator", nullptr, &area.red);
    obliterator->radius = 1.0f;
    rts_physical_object_c* body = obliterator->get_body();
    body->set_speed_limit(20.0f);
    body->set_acceleration(20.0f);
    body->set_deceleration(6.0f);
    body->set_turning_acceleration(12.0f);
    k->set_obliterator(obliterator, 3);
    rts_object_c* c = area.put(k, "carrier", CVector3());
    rts_object_c* blocker = area.put(area.mover("rock", 0, 3.0f, nullptr), "blocker", CVector3(0, 0, 7));
    const auto out = [&] { return count_of(area.environment, obliterator->get_prototype()); };
    c->blast(true);
    for (int i = 0; i < 20; ++i)
        area.tick();
    EXPECT_EQ(out(), 0);
    EXPECT_NE(c->state_flags & OBJECT_STATE_OBLITERATORS, 0u);
    area.environment->remove_object(blocker);
    blocker->release();
    EXPECT_TRUE(area.tick_until([&] { return out() == 3; }, 400)) << out() << " came out";
    EXPECT_EQ(c->state_flags & OBJECT_STATE_OBLITERATORS, 0u);
}

TEST_F(EconomyBehaviourTest, CancellingSearchesTheQueueFromTheBackAndRefundsWhatThatEntryCost)
{
    rts_object_c* f = factory(0.0f);
    area.red.set_fund(60.0); // one tick pays 50 of it
    f->build_object(scout, "a", 0, true);
    area.tick(); // 50 paid into the first entry
    f->build_object(scout, "b", 0, true);
    area.red.set_fund(0.0);
    f->cancel_build(scout, true);
    ASSERT_EQ(f->get_queue_names().size(), 1u);
    EXPECT_EQ(std::string(f->get_queue_names()[0].c_str()), "a");
    EXPECT_DOUBLE_EQ(area.red.get_fund(), 0.0); // the second had cost nothing
    f->cancel_build(scout, true);
    EXPECT_TRUE(f->get_queue_names().empty());
    EXPECT_NEAR(area.red.get_fund(), 50.0, 1e-5);
}

TEST_F(EconomyBehaviourTest, ASingleUnitWaitsInTheQueueWhileOneOfItsKindLives)
{
    rts_object_c* f = factory(0.0f);
    scout->class_flags |= OBJECT_SINGLE;
    rts_object_c* other = area.mover("other", 0, 1.0f, &area.red);
    other->cost = 10.0f;
    f->rebuild_product_templates({scout, other});
    area.put(scout, "living", CVector3(100, 0, 0));
    area.red.set_fund(1000.0);
    f->build_object(scout, "s", 0, true);
    f->build_object(other, "o", 0, true);
    area.tick();
    EXPECT_EQ(count_of(area.environment, other), 1); // the single one was passed over
    EXPECT_EQ(count_of(area.environment, scout), 1);
    EXPECT_DOUBLE_EQ(f->get_queue_spent()[0], 0.0);
}

TEST_F(EconomyBehaviourTest, ABuilderPlacesABuildingWhereTheGroundIsFreeAndStepsAside)
{
    rts_object_c* builder_kind = area.mover("builder", OBJECT_BUILDER, 2.0f, &area.red);
    builder_kind->build_place.position = CVector3(0, 0, 20);
    rts_object_c* hut = area.sim.kind("hut", "", 0, 5.0f, &area.red);
    hut->cost = 50.0f;
    hut->composition_duration = 2.0f;
    rts_object_c* b = area.put(builder_kind, "builder", CVector3());
    b->rebuild_product_templates({hut});
    rts_object_c* blocker = area.put(area.sim.kind("rock", "", 0, 3.0f), "rock", CVector3(0, 0, 22));
    area.red.set_fund(1000.0);
    b->build_object(hut, "h", 0, true);
    area.tick();
    EXPECT_EQ(count_of(area.environment, hut), 0); // the rock stands there: the entry waits
    EXPECT_EQ(b->get_queue_names().size(), 1u);
    area.environment->remove_object(blocker);
    blocker->release();
    ASSERT_TRUE(area.tick_until([&] { return count_of(area.environment, hut) == 1; }));
    rts_object_c* placed = area.environment->get_head();
    EXPECT_NEAR((placed->position - b->to_world_point(b->build_place.position)).Length(), 0.0f, 1e-3f);
    EXPECT_TRUE(placed->is_composing());
    EXPECT_TRUE(b->get_queue_names().empty());
}

TEST_F(EconomyBehaviourTest, SellingPaysTheRetailValueOverTheDecompositionOrAtOnceWithoutOne)
{
    struct case_t {
        const char* name;
        float duration;
    };
    for (const case_t& c : {case_t{"over a second", 1.0f}, case_t{"no decomposition", 0.0f}}) {
        SCOPED_TRACE(c.name);
        BehaviourArea a;
        a.red.retail_ratio = 0.5f;
        rts_object_c* kind = a.sim.kind("shop", "", OBJECT_SELLABLE, 5.0f, &a.red);
        kind->cost = 100.0f;
        kind->composition_duration = c.duration;
        rts_object_c* shop = a.put(kind, "shop", CVector3());
        shop->energy = 0.8f;
        a.tick();
        shop->sell(true);
        EXPECT_TRUE(shop->is_selling());
        if (c.duration == 0.0f) {
            EXPECT_NEAR(a.red.get_fund(), 40.0, 1e-4);
        }
        ASSERT_TRUE(a.tick_until([&] { return !a.in_environment(shop); }, 100));
        EXPECT_NEAR(a.red.get_fund(), 40.0, 1e-3);
    }
}

TEST_F(EconomyBehaviourTest, RepairRegenerationAndChargeRunAtTheirRatesAndStopAtFull)
{
    area.red.repair_ratio = 0.5f; // repair price 50
    rts_object_c* kind = area.sim.kind("tower", "", OBJECT_REPAIRABLE, 5.0f, &area.red);
    kind->cost = 100.0f;
    rts_object_c* o = area.put(kind, "tower", CVector3());
    o->energy = 0.5f;
    area.red.set_fund(1000.0);
    o->repair(true);
    ASSERT_NE(o->state_flags & OBJECT_STATE_REPAIRING, 0u);
    for (int i = 0; i < 20; ++i)
        area.tick(); // one second at 10 per second
    EXPECT_NEAR(o->get_energy(), 0.7f, 1e-4f);
    EXPECT_NEAR(area.red.get_fund(), 990.0, 1e-3);
    ASSERT_TRUE(area.tick_until([&] { return (o->state_flags & OBJECT_STATE_REPAIRING) == 0; }));
    EXPECT_FLOAT_EQ(o->get_energy(), 1.0f);
    EXPECT_NEAR(area.red.get_fund(), 975.0, 1e-3); // 25 for the missing half at 50

    // Regeneration: 5 per second against the price of 50, free of charge; charge 0.25 per second.
    o->energy = 0.5f;
    o->regeneration_efficiency = 5.0f;
    o->charge_efficiency = 0.25f;
    for (int i = 0; i < 20; ++i)
        area.tick();
    EXPECT_NEAR(o->get_energy(), 0.6f, 1e-4f);
    EXPECT_NEAR(o->charged, 0.25f, 1e-4f);
    EXPECT_NEAR(area.red.get_fund(), 975.0, 1e-3);
    for (int i = 0; i < 100; ++i)
        area.tick();
    EXPECT_EQ(o->charged, 1.0f); // never above full
}

TEST_F(EconomyBehaviourTest, ADepotCreditsAHarvesterRelaunchesItAndThenTakesTheNext)
{
    rts_object_c* depot_kind = area.depot_kind(CVector3(0, 0, -12), CVector3(0, 0, -1));
    rts_object_c* truck = area.mover("truck", OBJECT_HARVESTER, 2.0f, &area.red);
    truck->capacity = 100.0f;
    rts_object_c* depot = area.put(depot_kind, "depot", CVector3());
    rts_object_c* a = area.put(truck, "a", CVector3(0, 0, -60));
    rts_object_c* b = area.put(truck, "b", CVector3(0, 0, -120));
    a->fill_fraction = 0.5f;
    b->fill_fraction = 0.25f;
    EXPECT_EQ(a->find_nearest_depot(area.environment), depot);

    area.environment->dock_object(depot, {a, b}, true);
    ASSERT_TRUE(area.tick_until([&] { return area.red.get_fund() > 0.0; }));
    EXPECT_NEAR(area.red.get_fund(), 50.0, 1e-4);
    EXPECT_TRUE(area.in_environment(a)); // relaunched in the same step
    EXPECT_EQ(a->get_filled(), 0.0f);
    EXPECT_TRUE(depot->get_cargo().empty());
    EXPECT_FALSE(depot->get_behaviour()->has_occupant());
    EXPECT_NE(a->state_flags & OBJECT_STATE_HARVEST_SEARCH, 0u);

    ASSERT_TRUE(area.tick_until([&] { return area.red.get_fund() > 50.0; }));
    EXPECT_NEAR(area.red.get_fund(), 75.0, 1e-4);
    EXPECT_TRUE(area.in_environment(b));
}

} // namespace

namespace {

TEST_F(EconomyBehaviourTest, TheQueueAndCargoCountsAndTheClampedRange)
{
    rts_object_c* f = factory(2.0f);
    f->teleporting_interval = 3.0f;
    EXPECT_FLOAT_EQ(f->get_clamped_range(), 3.0f);
    f->teleporting_interval = 1.0f;
    EXPECT_FLOAT_EQ(f->get_clamped_range(), 2.0f);

    rts_object_c* a_scout = area.put(scout, "a", CVector3(50, 0, 0));
    f->build_object(scout, "Alpha", 0, true);
    f->build_object(scout, "alpha", 0, true);
    f->build_object(scout, "Beta", 0, true);
    EXPECT_EQ(f->count_queued(a_scout), 3u); // by prototype
    EXPECT_EQ(f->count_queued(f), 0u);
    EXPECT_EQ(f->get_cargo_fraction("ALPHA"), 2u); // by name, any letter case
    EXPECT_EQ(f->get_cargo_fraction("Gamma"), 0u);
}

} // namespace
