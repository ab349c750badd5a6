// The order, geometry and group callbacks of a mission script, on a level of the tests' own: the orders
// as the command hook sees them (kind, objects, targets, destination, issued here), the objects they
// choose, and the errors that end the program.

#include <cmath>
#include <string>
#include <vector>

#include "tests/levelmanager/OrderLevel.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"

using lmtest::OrderLevel;
using Log = std::vector<std::string>;

namespace {

// The script prelude that makes an infinity and a NaN, as a script makes them by accident.
const char* kMakeBad = "big = 1000000.0; big = big * big; big = big * big; big = big * big; nan = big - big; ";

// Starts the object moving: its goal lies far off.
void SetMoving(rts_object_c* o) { o->get_body()->set_goal_point(o->get_position() + CVector3(500.0f, 0.0f, 0.0f)); }

// Puts armed objects into world groups through a move order that was not issued here.
void Group(OrderLevel& lv, const char* environment, std::initializer_list<const char*> names)
{
    rts_object_array_t objects;
    for (const char* name : names)
        objects.push_back(lv.Object(environment, name));
    lv.Env(environment)->move_group(objects, CVector3(0.0f, 0.0f, 900.0f), false, false);
    for (rts_object_c* o : objects)
        ASSERT_TRUE(o->get_behaviour()->in_group()) << o->name.c_str();
}

// MoveObject takes the object name before the environment name. In the second case "Ship" is
// therefore looked up as an environment and fails there before any object is tried. Names match
// regardless of case, as "ship" and "FIELD" show in the first case.
TEST(OrderCallbackTest, MoveObjectNamesTheObjectFirstAndFailsAsItsLookups)
{
    struct Case {
        const char* call;
        Log log;
        const char* fatal; // null: no fatal
    };
    const Case cases[] = {
        {"MoveObject(\"ship\", \"FIELD\", 1.0, 2.0, 3.0);", {"Move[Ship](1 2 3) local"}, nullptr},
        {"MoveObject(\"Field\", \"Ship\", 1.0, 2.0, 3.0);", {}, "Could not find environment!"},
        {"MoveObject(\"Ship\", \"Nowhere\", 1.0, 2.0, 3.0);", {}, "Could not find environment!"},
        {"MoveObject(\"Nobody\", \"Field\", 1.0, 2.0, 3.0);", {}, "Could not find object!"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh level, so one case's fatal or queued order cannot leak into the
        // next.
        OrderLevel lv;
        lv.Populate("Field", {{"Red/Fleet/Hauler", "Ship"}, {"Red/Fleet/Hauler", "Other"}});
        lv.Script(c.call);
        // A failed lookup ends the run and also leaves the log empty, so no order goes out before
        // the lookup fails.
        if (c.fatal != nullptr) {
            EXPECT_FATAL(lv.Run(), "RTS", c.fatal);
        } else {
            lv.Run();
        }
        EXPECT_EQ(lv.hook.log, c.log) << c.call;
    }
}

TEST(OrderCallbackTest, AttackForEnvironmentGivesEveryMatchOneOrderInListOrder)
{
    OrderLevel lv;
    lv.Populate("Field", {{"Red/Fleet/Fighter", "A1"},
                          {"Blue/Base/Station", "Base"},
                          {"Red/Fleet/Hauler", "H1"},
                          {"Red/Fleet/Fighter", "A2"},
                          {"Blue/Fleet/Fighter", "B1"},
                          {"Red/Fleet/Fighter", "A3"}});
    lv.Populate("Yard", {{"Red/Fleet/Fighter", "Y1"}});
    // The arguments are the target name, then type, class and species, all matched regardless of
    // case. Only the three Red Fleet Fighters are ordered, each with its own order in list order.
    // H1 is a Hauler, B1 is Blue and Y1 stands in Yard, so none of them is ordered.
    lv.Call("AttackForEnvironment(\"base\", \"FIGHTER\", \"fleet\", \"red\");");
    EXPECT_EQ(lv.hook.log, (Log{"Attack[A1][Base]1 local", "Attack[A2][Base]1 local", "Attack[A3][Base]1 local"}));

    // The target itself is one of the kind: it is walked too.
    lv.Call("AttackForEnvironment(\"A2\", \"Fighter\", \"Fleet\", \"Red\");");
    EXPECT_EQ(lv.hook.log, (Log{"Attack[A1][A2]1 local", "Attack[A2][A2]1 local", "Attack[A3][A2]1 local"}));

    // An unknown target sends nothing and is not fatal.
    lv.Call("AttackForEnvironment(\"Nobody\", \"Fighter\", \"Fleet\", \"Red\");");
    EXPECT_TRUE(lv.hook.log.empty());
}

TEST(OrderCallbackTest, TeleportToEnvirnomentSendsOneOrderAlsoWithoutMatches)
{
    OrderLevel lv;
    lv.Populate(
        "Yard",
        {{"Red/Fleet/Hauler", "H1"}, {"Gate", "Gate1"}, {"Blue/Fleet/Hauler", "B1"}, {"Red/Fleet/Hauler", "H2"}});
    lv.Populate("Field", {{"Red/Fleet/Hauler", "F1"}});
    // One order carries every match (H1 and H2 in list order) to Gate1, which is found by name
    // regardless of case. F1 in Field and B1 of Blue are left out.
    lv.Call("TeleportToEnvirnoment(\"gate1\", \"Hauler\", \"Fleet\", \"Red\");");
    EXPECT_EQ(lv.hook.log, (Log{"Teleport[H1 H2] Gate1 local"}));

    // The queue is read directly because an order with no sources reaches the queue but not the
    // hook.
    rts_order_queue_c& orders = lv.Env("Yard")->orders();
    const uint32_t before = orders.get_count();
    lv.Call("TeleportToEnvirnoment(\"Gate1\", \"Hauler\", \"Fleet\", \"Green\");");
    EXPECT_TRUE(lv.hook.log.empty()); // nothing to send
    // Even with no matching object, exactly one teleport order is queued: it has no sources, Gate1
    // as its target and the issued-locally flag set.
    ASSERT_EQ(orders.get_count(), before + 1);
    const rts_order_c& last = orders.get(orders.get_count() - 1);
    EXPECT_EQ(last.type, static_cast<uint32_t>(ORDER_TELEPORT));
    EXPECT_TRUE(last.sources.empty());
    EXPECT_EQ(last.targets, rts_object_array_t{lv.Object("Yard", "Gate1")});
    EXPECT_NE(last.flags & ORDER_ISSUED_LOCALLY, 0u);

    // An unknown gate neither queues nor sends an order, and is not fatal.
    lv.Call("TeleportToEnvirnoment(\"NoGate\", \"Hauler\", \"Fleet\", \"Red\");");
    EXPECT_TRUE(lv.hook.log.empty());
    EXPECT_EQ(orders.get_count(), before + 1);
}

TEST(OrderCallbackTest, SetObjectsMinMaxNewTargetPicksNumberedIdleUnitsAndTheFirstTargetInRange)
{
    struct Case {
        const char* what;
        const char* call;
        Log log;
    };
    // The number after the prefix must lie in [min, max). "2 to 5" takes Guard2, Guard3 and
    // Guard4, but neither Guard1 nor Guard5, and never "guard3", because the prefix is compared
    // with case. GuardX has no digits and reads as 0, so [0, 1) takes it alone. The range test is
    // strict: Guard1 stands exactly 50 from Enemy, so a range of 50.0 leaves it idle and 50.01
    // takes it.
    const Case cases[] = {
        {"2 to 5",
         "SetObjectsMinMaxNewTarget(\"Field\", \"Guard\", 2, 5, 200.0);",
         {"Attack[Guard2][Enemy]1 local", "Attack[Guard3][Enemy]1 local", "Attack[Guard4][Enemy]1 local"}},
        {"no digits read 0",
         "SetObjectsMinMaxNewTarget(\"Field\", \"Guard\", 0, 1, 200.0);",
         {"Attack[GuardX][Enemy]1 local"}},
        {"exactly at range is out", "SetObjectsMinMaxNewTarget(\"Field\", \"Guard\", 1, 2, 50.0);", {}},
        {"a little closer is in",
         "SetObjectsMinMaxNewTarget(\"Field\", \"Guard\", 1, 2, 50.01);",
         {"Attack[Guard1][Enemy]1 local"}},
    };
    for (const Case& c : cases) {
        OrderLevel lv;
        // Guard1 stands 50 from the enemy, the other guards 150 from it and 3 from a later enemy, which
        // they do not take: the first in list order wins. A rock and a friend nearer are never targets.
        lv.Populate("Field", {{"Red/Fleet/Fighter", "Guard1", {100.0f, 0.0f, 0.0f}},
                              {"Red/Fleet/Fighter", "Guard2"},
                              {"Rock", "Rock", {1.0f, 0.0f, 0.0f}},
                              {"Red/Fleet/Fighter", "Friend", {2.0f, 0.0f, 0.0f}},
                              {"Red/Fleet/Fighter", "Guard3"},
                              {"Red/Fleet/Fighter", "guard3"},
                              {"Blue/Base/Station", "Enemy", {150.0f, 0.0f, 0.0f}},
                              {"Blue/Base/Station", "Later", {3.0f, 0.0f, 0.0f}},
                              {"Red/Fleet/Fighter", "Guard4"},
                              {"Red/Fleet/Fighter", "Guard5"},
                              {"Red/Fleet/Fighter", "GuardX"}});
        // Guard2 to Guard5 stand at the origin, 150 from Enemy and 3 from Later. Enemy is inside
        // 200 and comes first in the list, so Later is never chosen.
        lv.Call(c.call);
        EXPECT_EQ(lv.hook.log, c.log) << c.what;
    }
}

TEST(OrderCallbackTest, SetObjectsMinMaxNewTargetSkipsMovingAndGroupedUnitsAndTakesProjectiles)
{
    OrderLevel lv;
    lv.Populate("Field", {{"Red/Fleet/Fighter", "Unit1"},
                          {"Red/Fleet/Fighter", "Unit2"},
                          {"Red/Fleet/Fighter", "Unit3"},
                          {"Blue/Base/Station", "Far", {500.0f, 0.0f, 0.0f}},
                          {"Dart", "Missile", {10.0f, 0.0f, 0.0f}}});
    // Unit1 is made to move and Unit2 is grouped, so only Unit3 is left to be ordered.
    SetMoving(lv.Object("Field", "Unit1"));
    Group(lv, "Field", {"Unit2"});
    // A missile of no side is a target of every side; the station stands out of range.
    lv.Call("SetObjectsMinMaxNewTarget(\"Field\", \"Unit\", 0, 10, 100.0);");
    EXPECT_EQ(lv.hook.log, (Log{"Attack[Unit3][Missile]1 local"}));

    // Unlike GuardUnitsByPrefix, this callback treats an unknown environment as fatal.
    lv.Script("SetObjectsMinMaxNewTarget(\"Nowhere\", \"Unit\", 0, 10, 100.0);");
    EXPECT_FATAL(lv.Run(), "RTS", "Could not find environment!");
}

// Once a unit's group has carried out its order (a plain move to its end; an attack whose target is
// gone), the group lets it go: the scripts' orders by name take it again, and the goal it had is no
// longer reserved; another unit sent there is placed beside it only because it stands there at rest.
TEST(OrderCallbackTest, AUnitWhoseGroupsOrderIsOverIsFreeForTheScriptsAndItsGoalForOthers)
{
    const CVector3 goal(0.0f, 0.0f, 200.0f);
    struct Case {
        const char* what;
        bool attack;
    };
    // The two ways a group's order can end are a move that reaches its end and an attack whose
    // target disappears.
    for (const Case& c : {Case{"a plain move", false}, Case{"an attack whose target is gone", true}}) {
        SCOPED_TRACE(c.what);
        OrderLevel lv;
        lv.Populate("Field", {{"Red/Fleet/Fighter", "Unit1"},
                              {"Red/Fleet/Fighter", "Other", {50.0f, 0.0f, 0.0f}},
                              {"Blue/Base/Station", "Target", goal}});
        rts_environment_c* field = lv.Env("Field");
        rts_object_c* unit = lv.Object("Field", "Unit1");
        rts_object_c* target = lv.Object("Field", "Target");
        if (c.attack) {
            // In the attack case the target is removed and released only after the unit has been
            // grouped, so the order loses its target while it is still in force.
            field->attack_group_to_group({target}, {unit}, false, false);
            ASSERT_TRUE(unit->get_behaviour()->in_group());
            field->remove_object(target);
            target->release();
        } else {
            // In the move case the station is removed first, so the goal is free ground when the
            // unit is sent there.
            field->remove_object(target);
            target->release();
            field->move_group({unit}, goal, false, false);
            ASSERT_TRUE(unit->get_behaviour()->in_group());
        }
        // The units drive: each stands at its goal before the tick.
        float t = 0.0f;
        // At most 100 ticks run, and the loop ends as soon as the unit leaves its group. The body
        // and the object's own position are both set to the goal so that the two agree. Time
        // advances 0.05 per tick.
        for (int i = 0; i < 100 && unit->get_behaviour()->in_group(); ++i) {
            for (rts_object_c* o : {unit, lv.Object("Field", "Other")}) {
                o->get_body()->set_position(o->get_body()->get_goal_point());
                o->position = o->get_body()->get_goal_point();
            }
            t += 0.05f;
            field->update(t, 0.05f);
        }
        EXPECT_FALSE(unit->get_behaviour()->in_group()) << "still grouped after its order";
        // The first unit's goal is nobody's now; the other unit sent there comes to rest beside it, not
        // onto it, and once the first has gone elsewhere the place is free again.
        const CVector3 there = unit->get_body()->get_goal_point();
        rts_object_c* other = lv.Object("Field", "Other");
        // Reservation is checked with the unit's own radius around that point.
        EXPECT_FALSE(field->get_world()->is_goal_taken(there, unit->radius)) << "its goal is still reserved";
        // Sending Other there forms a single group led by Other. Its destination is pushed at
        // least the sum of both radii away from Unit1, because Unit1 still stands at that point.
        field->move_group({other}, there, false, false);
        std::vector<rts_world_group_t> groups;
        field->get_world()->list_groups(groups);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups.back().leader, other);
        EXPECT_GE((groups.back().destination - unit->position).Length(), unit->radius + other->radius);
        // Unit1's body, goal and position are all moved 300 away, so it neither stands at nor
        // heads for the point. Other's new destination is then the point exactly.
        const CVector3 away = there + CVector3(300.0f, 0.0f, 0.0f);
        unit->get_body()->set_position(away);
        unit->get_body()->set_goal_point(away);
        unit->position = away;
        field->move_group({other}, there, false, false);
        field->get_world()->list_groups(groups);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups.back().destination, there);
        // Now that Unit1 is out of its group, the prefix callback takes it again. Other does not
        // start with "Unit", so Unit1 is ordered alone.
        lv.Call("MoveObjectsMinMax(\"Field\", \"Unit\", 0, 10, 1.0, 2.0, 3.0);");
        EXPECT_EQ(lv.hook.log, (Log{"Move[Unit1](1 2 3) local"}));
    }
}

TEST(OrderCallbackTest, SetObjectTacticsReachesAUnitOfAGroup)
{
    OrderLevel lv;
    lv.Populate("Field", {{"Red/Fleet/Fighter", "F1"}, {"Red/Fleet/Fighter", "F2"}});
    Group(lv, "Field", {"F1", "F2"});
    rts_object_c* f1 = lv.Object("Field", "F1");
    rts_object_c* f2 = lv.Object("Field", "F2");
    // F2 is given a distinct value first, so a tactic spread to the whole group would show.
    f2->tactics = 2;
    // The object is named "f1" regardless of case. The script's 0 arrives as 1, both in the hook's
    // log and in the tactics field.
    lv.Call("SetObjectTactics(\"Field\", \"f1\", 0);");
    EXPECT_EQ(lv.hook.log, (Log{"setTactic F1 1 local"}));
    EXPECT_EQ(f1->tactics, 1u);
    EXPECT_EQ(f2->tactics, 2u); // the other members keep theirs
    EXPECT_TRUE(f1->get_behaviour()->in_group());
}

TEST(OrderCallbackTest, MoveObjectToPointOnSphereGoesToTheNearestPointOfTheSphere)
{
    struct Case {
        const char* radius;
        const char* move;
    };
    const Case cases[] = {
        {"30.0", "Move[Ship](30 0 0) local"},   // 70 toward the centre
        {"130.0", "Move[Ship](130 0 0) local"}, // from inside: 30 away
        {"0.0", "Move[Ship](0 0 0) local"},     // onto the centre
    };
    // The ship stands at (100, 0, 0) with the centre at the origin, so each radius gives the point
    // on the x axis at that distance: 30, 130 or 0.
    for (const Case& c : cases) {
        OrderLevel lv;
        lv.Populate("Field", {{"Red/Fleet/Hauler", "Ship", {100.0f, 0.0f, 0.0f}}});
        lv.Call(std::string("MoveObjectToPointOnSphere(\"Field\", \"Ship\", 0.0, 0.0, 0.0, ") + c.radius + ");");
        EXPECT_EQ(lv.hook.log, Log{c.move}) << c.radius;
    }
    OrderLevel lv;
    lv.Populate("Field", {{"Red/Fleet/Hauler", "Ship", {100.0f, 0.0f, 0.0f}}});
    // Lookup failures are RTS fatals. A centre on the ship itself leaves no direction to move
    // along, and the program exits with code 1 and the divide-by-zero message instead.
    lv.Script("MoveObjectToPointOnSphere(\"Nowhere\", \"Ship\", 0.0, 0.0, 0.0, 1.0);");
    EXPECT_FATAL(lv.Run(), "RTS", "Could not find environment!");
    lv.Script("MoveObjectToPointOnSphere(\"Field\", \"Nobody\", 0.0, 0.0, 0.0, 1.0);");
    EXPECT_FATAL(lv.Run(), "RTS", "Could not find object!");
    lv.Script("MoveObjectToPointOnSphere(\"Field\", \"Ship\", 100.0, 0.0, 0.0, 1.0);");
    EXPECT_EXIT(lv.Run(), testing::ExitedWithCode(1), "Could not divide by zero!");
}

TEST(OrderCallbackTest, MoveObjectToOtherStopsAtTheOthersSizeAndDistanceOnTheMoversSide)
{
    OrderLevel lv;
    lv.Populate("Field", {{"Red/Fleet/Hauler", "Ship", {0.0f, 100.0f, 0.0f}},
                          {"Blue/Base/Station", "Home", {0.0f, 0.0f, 0.0f}}});
    // Home's size is set so that the stop point depends on it: 5 from Home's radius plus 20 from
    // the distance gives 25 from Home's centre, on the side Ship stands on, which is (0, 25, 0).
    lv.Object("Field", "Home")->radius = 5.0f;
    // The other object is found as "home", regardless of case.
    lv.Call("MoveObjectToOther(\"Field\", \"Ship\", \"home\", 20.0);");
    EXPECT_EQ(lv.hook.log, (Log{"Move[Ship](0 25 0) local"}));

    // The environment, the other object and the mover are each checked. Naming the mover as its
    // own other object ("SHIP") leaves a zero distance to divide by, and the program exits with
    // code 1.
    lv.Script("MoveObjectToOther(\"Nowhere\", \"Ship\", \"Home\", 20.0);");
    EXPECT_FATAL(lv.Run(), "RTS", "Could not find environment!");
    lv.Script("MoveObjectToOther(\"Field\", \"Ship\", \"Nobody\", 20.0);");
    EXPECT_FATAL(lv.Run(), "RTS", "Could not find object!");
    lv.Script("MoveObjectToOther(\"Field\", \"Nobody\", \"Home\", 20.0);");
    EXPECT_FATAL(lv.Run(), "RTS", "Could not find object!");
    lv.Script("MoveObjectToOther(\"Field\", \"Ship\", \"SHIP\", 20.0);");
    EXPECT_EXIT(lv.Run(), testing::ExitedWithCode(1), "Could not divide by zero!");
}

TEST(OrderCallbackTest, TheRaySolversAnswerTheExitPointOrEndTheProgram)
{
    struct Case {
        const char* call;
        CVector3 point;
        const char* fatal; // null: the point is written
    };
    // As these cases read, CalculatePointOnSphere takes a radius, a centre, a start and a second
    // point giving the direction. In the first case the centre is (50, 0, 0) and the ray runs from
    // the origin along +x, entering at 40 and leaving at 60, so 60 is written. The
    // CalculateEndPoint cases fit a sphere at the origin. From (0, 0, 100) toward (0, 0, 50) the
    // ray passes the origin and leaves at (0, 0, -10). When both crossings lie behind the start,
    // or the ray passes 50 to the side of a sphere of radius 10, each call ends with a fixed
    // message.
    const Case cases[] = {
        // Outside, the sphere ahead: the exit, not the entry.
        {"CalculatePointOnSphere(10.0, 50.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, x, y, z);", {60, 0, 0}, nullptr},
        {"CalculateEndPoint(10.0, 0.0, 0.0, 100.0, 0.0, 0.0, 50.0, x, y, z);", {0, 0, -10}, nullptr},
        // From inside: the exit ahead.
        {"CalculatePointOnSphere(10.0, 0.0, 5.0, 0.0, 0.0, 5.0, 0.0, 0.0, 6.0, 0.0, x, y, z);", {0, 15, 0}, nullptr},
        {"CalculateEndPoint(10.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, x, y, z);", {10, 0, 0}, nullptr},
        // The sphere behind.
        {"CalculateEndPoint(10.0, 100.0, 0.0, 0.0, 200.0, 0.0, 0.0, x, y, z);", {}, "T1 < 0 && T2 < 0"},
        {"CalculatePointOnSphere(10.0, 0.0, 0.0, 0.0, 100.0, 0.0, 0.0, 200.0, 0.0, 0.0, x, y, z);",
         {},
         "T1 < 0 && T2 < 0"},
        // Beside; and beside and behind at once.
        {"CalculateEndPoint(10.0, 0.0 - 100.0, 50.0, 0.0, 0.0, 50.0, 0.0, x, y, z);", {}, "Nie ma rozwiazania"},
        {"CalculatePointOnSphere(10.0, 0.0, 0.0, 0.0, 100.0, 50.0, 0.0, 200.0, 50.0, 0.0, x, y, z);",
         {},
         "Nie ma rozwiazania"},
    };
    for (const Case& c : cases) {
        OrderLevel lv;
        // x, y and z are preset to 7, so a written result is distinguishable from an untouched
        // one.
        lv.Script(std::string("x = 7.0; y = 7.0; z = 7.0; ") + c.call);
        if (c.fatal != nullptr) {
            // Fatals are caught here so that the whole message can be compared exactly with the
            // expected text.
            const auto fatal = brktest::CatchFatal([&] { lv.Run(); });
            ASSERT_TRUE(fatal.has_value()) << c.call;
            EXPECT_STREQ(fatal->message(), c.fatal) << c.call;
            continue;
        }
        lv.Run();
        EXPECT_NEAR(lv.Float("x"), c.point.x, 1e-4f) << c.call;
        EXPECT_NEAR(lv.Float("y"), c.point.y, 1e-4f) << c.call;
        EXPECT_NEAR(lv.Float("z"), c.point.z, 1e-4f) << c.call;
    }
}

TEST(OrderCallbackTest, TheRaySolversOnNaNWriteNaNAndOnOnePointDivideByZero)
{
    OrderLevel lv;
    lv.Populate("Field", {{"Red/Fleet/Hauler", "Ship"}});
    // big is infinite after the prelude and nan is big minus big. A NaN input to either solver
    // flows into all three outputs instead of ending the program.
    for (const char* call : {"CalculateEndPoint(nan, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, x, y, z);",
                             "CalculatePointOnSphere(10.0, 0.0, 0.0, 0.0, nan, 0.0, 0.0, 1.0, 0.0, 0.0, x, y, z);"}) {
        lv.Script(std::string(kMakeBad) + call);
        lv.Run();
        EXPECT_TRUE(std::isnan(lv.Float("x")) && std::isnan(lv.Float("y")) && std::isnan(lv.Float("z"))) << call;
        EXPECT_TRUE(lv.hook.log.empty());
        // The ship in Field is untouched by these pure geometry calls: no order goes out and its
        // body would still settle.
        EXPECT_TRUE(lv.Object("Field", "Ship")->get_body()->would_settle());
    }
    // When the start and the second point coincide there is no direction, and the program exits
    // with code 1.
    lv.Script("CalculateEndPoint(10.0, 1.0, 2.0, 3.0, 1.0, 2.0, 3.0, x, y, z);");
    EXPECT_EXIT(lv.Run(), testing::ExitedWithCode(1), "Could not divide by zero!");
}

TEST(OrderCallbackTest, DirToAlphaAndAlphaToDirOverwriteAllThree)
{
    OrderLevel lv;
    // Both angles 0 give the direction (0, 0, 1), and the 9 that was in z is overwritten.
    lv.Call("x = 0.0; y = 0.0; z = 9.0; AlphaToDir(x, y, z);");
    EXPECT_FLOAT_EQ(lv.Float("x"), 0.0f);
    EXPECT_FLOAT_EQ(lv.Float("y"), 0.0f);
    EXPECT_FLOAT_EQ(lv.Float("z"), 1.0f);
    // A direction to its angles (the third 0) and back.
    lv.Call("x = 3.0; y = 4.0; z = 12.0; DirToAlpha(x, y, z);");
    EXPECT_FLOAT_EQ(lv.Float("z"), 0.0f);
    for (const char* name : {"x", "y"}) {
        EXPECT_GE(lv.Float(name), 0.0f);
        EXPECT_LT(lv.Float(name), 6.2832f);
    }
    // Round trip: the 5 written into z between the calls is overwritten by AlphaToDir. Since |(3,
    // 4, 12)| = 13, the result is that direction scaled to length 1.
    lv.Script("x = 3.0; y = 4.0; z = 12.0; DirToAlpha(x, y, z); z = 5.0; AlphaToDir(x, y, z);");
    lv.Run();
    EXPECT_NEAR(lv.Float("x"), 3.0f / 13.0f, 1e-5f);
    EXPECT_NEAR(lv.Float("y"), 4.0f / 13.0f, 1e-5f);
    EXPECT_NEAR(lv.Float("z"), 12.0f / 13.0f, 1e-5f);
}

TEST(OrderCallbackTest, MoveObjectsMinMaxMovesIdleNumberedUnitsOnly)
{
    struct Case {
        const char* what;
        const char* call;
        Log log;
    };
    // The number after the prefix must lie in [min, max), so 2 to 4 takes Unit2 and Unit3. "Unit"
    // reads as 0. Unit5 is moving and Unit6 is grouped, which leaves only Unit7 in [5, 8). The
    // prefix is compared with case, so "unit" matches nothing. Unit99999999999 saturates to
    // 2147483647, which the exclusive upper bound leaves out, so only Unit2147483646 is taken.
    // Unit-99999999999 saturates to the smallest int, the only name inside [-2147483648,
    // -2147483647).
    const Case cases[] = {
        {"2 to 4", "MoveObjectsMinMax(\"Field\", \"Unit\", 2, 4, 1.0, 2.0, 3.0);", {"Move[Unit2 Unit3](1 2 3) local"}},
        {"no digits is 0", "MoveObjectsMinMax(\"Field\", \"Unit\", 0, 1, 1.0, 2.0, 3.0);", {"Move[Unit](1 2 3) local"}},
        {"grouped or moving skipped",
         "MoveObjectsMinMax(\"Field\", \"Unit\", 5, 8, 1.0, 2.0, 3.0);",
         {"Move[Unit7](1 2 3) local"}},
        {"none", "MoveObjectsMinMax(\"Field\", \"unit\", 0, 100, 1.0, 2.0, 3.0);", {}},
        {"saturated",
         "MoveObjectsMinMax(\"Field\", \"Unit\", 10, 2147483647, 1.0, 2.0, 3.0);",
         {"Move[Unit2147483646](1 2 3) local"}},
        {"the largest alone",
         "MoveObjectsMinMax(\"Field\", \"Unit\", 2147483646, 2147483647, 1.0, 2.0, 3.0);",
         {"Move[Unit2147483646](1 2 3) local"}},
        {"the smallest",
         "MoveObjectsMinMax(\"Field\", \"Unit\", 0 - 2147483647 - 1, 0 - 2147483647, 1.0, 2.0, 3.0);",
         {"Move[Unit-99999999999](1 2 3) local"}},
    };
    for (const Case& c : cases) {
        OrderLevel lv;
        lv.Populate("Field", {{"Red/Fleet/Hauler", "Unit1"},
                              {"Red/Fleet/Hauler", "Unit2"},
                              {"Red/Fleet/Hauler", "Unit3"},
                              {"Red/Fleet/Hauler", "Unit4"},
                              {"Red/Fleet/Hauler", "Unit5"},
                              {"Red/Fleet/Fighter", "Unit6"},
                              {"Red/Fleet/Hauler", "Unit7"},
                              {"Red/Fleet/Hauler", "Unit"},
                              {"Red/Fleet/Hauler", "Unit99999999999"},
                              {"Red/Fleet/Hauler", "Unit-99999999999"},
                              {"Red/Fleet/Hauler", "Unit2147483646"}});
        SetMoving(lv.Object("Field", "Unit5"));
        Group(lv, "Field", {"Unit6"});
        // The queue count is taken before the call. When nothing matches, no order is queued
        // either, not merely none sent.
        const uint32_t orders = lv.Env("Field")->orders().get_count();
        lv.Call(c.call);
        EXPECT_EQ(lv.hook.log, c.log) << c.what;
        if (c.log.empty()) {
            EXPECT_EQ(lv.Env("Field")->orders().get_count(), orders) << c.what;
        }
    }
    OrderLevel lv;
    lv.Script("MoveObjectsMinMax(\"Nowhere\", \"Unit\", 0, 1, 1.0, 2.0, 3.0);");
    // An unknown environment is fatal here, as it is for the other MinMax callbacks.
    EXPECT_FATAL(lv.Run(), "RTS", "Could not find environment!");
}

TEST(OrderCallbackTest, AttackObjectsMinMaxTakesTheNamedTargetElseTheMostImportant)
{
    struct Case {
        const char* what;
        const char* call;
        Log log;
    };
    // The target name is matched regardless of case ("crate"). With "None" as the name, the most
    // important Blue object is taken: Station comes before Relay as the first of equals. Green has
    // no objects, and no unit is numbered 7 or 8, so those cases send nothing.
    const Case cases[] = {
        {"by name",
         "AttackObjectsMinMax(\"Field\", \"Unit\", 1, 4, \"crate\", \"Blue\");",
         {"Attack[Unit1 Unit2][Crate]1 local"}},
        {"most important, first of equals",
         "AttackObjectsMinMax(\"Field\", \"Unit\", 1, 4, \"None\", \"blue\");",
         {"Attack[Unit1 Unit2][Station]1 local"}},
        {"no target", "AttackObjectsMinMax(\"Field\", \"Unit\", 1, 4, \"None\", \"Green\");", {}},
        {"no attacker", "AttackObjectsMinMax(\"Field\", \"Unit\", 7, 9, \"Crate\", \"Blue\");", {}},
    };
    for (const Case& c : cases) {
        OrderLevel lv;
        lv.Populate("Field", {{"Red/Fleet/Fighter", "Unit1"},
                              {"Blue/Fleet/Fighter", "Fighter"},
                              {"Blue/Junk/Crate", "Crate"},
                              {"Blue/Base/Station", "Station"},
                              {"Blue/Base/Relay", "Relay"},
                              {"Red/Fleet/Fighter", "Unit2"},
                              {"Red/Fleet/Fighter", "Unit3"}});
        // Unlike MoveObjectsMinMax, this callback takes the moving Unit2. The grouped Unit3 is
        // still left out.
        SetMoving(lv.Object("Field", "Unit2")); // moving units attack
        Group(lv, "Field", {"Unit3"});
        lv.Call(c.call);
        EXPECT_EQ(lv.hook.log, c.log) << c.what;
    }
    OrderLevel lv;
    lv.Script("AttackObjectsMinMax(\"Nowhere\", \"Unit\", 1, 4, \"Crate\", \"Blue\");");
    EXPECT_FATAL(lv.Run(), "RTS", "Could not find environment!");
}

TEST(OrderCallbackTest, MovObjectsInFormationLeadsWithTheLeaderAndFollowsAMovingOne)
{
    struct Case {
        const char* what;
        const char* call;
        bool leaderMoving;
        Log log;
    };
    // The leader comes first, found regardless of case, followed by the idle prefix units in list
    // order; the moving Wing2 is skipped. A leader whose name has the prefix is listed twice. A
    // moving leader's goal (40, 50, 60) replaces the given point.
    const Case cases[] = {
        {"the leader, then idle units of the prefix",
         "MovObjectsInFormation(\"Field\", \"lead\", \"Wing\", 1.0, 2.0, 3.0);",
         false,
         {"Move[Lead Wing1 Wing3](1 2 3) local"}},
        {"a leader whose name passes stands twice",
         "MovObjectsInFormation(\"Field\", \"Wing1\", \"Wing\", 1.0, 2.0, 3.0);",
         false,
         {"Move[Wing1 Wing1 Wing3](1 2 3) local"}},
        {"a moving leader is followed to its goal",
         "MovObjectsInFormation(\"Field\", \"Lead\", \"Wing\", 1.0, 2.0, 3.0);",
         true,
         {"Move[Lead Wing1 Wing3](40 50 60) local"}},
    };
    for (const Case& c : cases) {
        OrderLevel lv;
        lv.Populate("Field", {{"Red/Fleet/Hauler", "Wing1"},
                              {"Red/Fleet/Hauler", "Wing2"},
                              {"Red/Fleet/Hauler", "Lead"},
                              {"Red/Fleet/Hauler", "Wing3"}});
        SetMoving(lv.Object("Field", "Wing2"));
        if (c.leaderMoving)
            lv.Object("Field", "Lead")->get_body()->set_goal_point(CVector3(40.0f, 50.0f, 60.0f));
        lv.Call(c.call);
        EXPECT_EQ(lv.hook.log, c.log) << c.what;
    }
    OrderLevel lv;
    lv.Populate("Field", {{"Red/Fleet/Hauler", "Lead"}});
    // A missing leader and a missing environment are both RTS fatals.
    lv.Script("MovObjectsInFormation(\"Field\", \"Nobody\", \"Wing\", 1.0, 2.0, 3.0);");
    EXPECT_FATAL(lv.Run(), "RTS", "Could not find object!");
    lv.Script("MovObjectsInFormation(\"Nowhere\", \"Lead\", \"Wing\", 1.0, 2.0, 3.0);");
    EXPECT_FATAL(lv.Run(), "RTS", "Could not find environment!");
}

TEST(OrderCallbackTest, GuardUnitsByPrefixDealsTheGuardsOutInTurn)
{
    struct Case {
        const char* what;
        std::vector<const char*> guards;
        const char* grouped; // null: none
        const char* environment;
        Log log;
    };
    // Guards are dealt to wards in turn, and a guard goes to the ward in its place modulo the ward
    // count: Guard1 to Ward1 at 10, Guard2 to Ward2 at 20, Guard3 back to Ward1. A single guard
    // for two wards sends nothing. A grouped guard is skipped and does not use up a turn, so
    // Guard3 takes Ward2. An unknown environment sends nothing and is not fatal.
    const Case cases[] = {
        {"3 guards, 2 guarded",
         {"Guard1", "Guard2", "Guard3"},
         nullptr,
         "Field",
         {"Move[Guard1](10 0 0) local", "Move[Guard2](20 0 0) local", "Move[Guard3](10 0 0) local"}},
        {"1 guard, 2 guarded", {"Guard1"}, nullptr, "Field", {}},
        {"grouped guards skipped",
         {"Guard1", "Guard2", "Guard3"},
         "Guard2",
         "Field",
         {"Move[Guard1](10 0 0) local", "Move[Guard3](20 0 0) local"}},
        {"unknown environment", {"Guard1", "Guard2", "Guard3"}, nullptr, "Nowhere", {}},
    };
    for (const Case& c : cases) {
        OrderLevel lv;
        for (auto it = c.guards.rbegin(); it != c.guards.rend(); ++it)
            lv.Place("Field", {"Red/Fleet/Fighter", *it});
        lv.Populate("Field", {{"Blue/Base/Station", "Ward1", {10.0f, 0.0f, 0.0f}},
                              {"Blue/Base/Station", "Ward2", {20.0f, 0.0f, 0.0f}}});
        if (c.grouped != nullptr)
            Group(lv, "Field", {c.grouped});
        // The list: Ward1 Ward2 Guard1 Guard2 Guard3.
        lv.Call(std::string("GuardUnitsByPrefix(\"") + c.environment + "\", \"Ward\", \"Guard\");");
        EXPECT_EQ(lv.hook.log, c.log) << c.what;
    }
}

TEST(OrderCallbackTest, RemoveObjectsOutOfSphereRemovesAsRemoveObjectDoes)
{
    OrderLevel lv;
    lv.Populate("Field", {{"Red/Fleet/Hauler", "Out1", {0.0f, 0.0f, 101.0f}},
                          {"Red/Fleet/Hauler", "Out2", {0.0f, 102.0f, 0.0f}},
                          {"Red/Fleet/Hauler", "Edge", {60.0f, 80.0f, 0.0f}},
                          {"Red/Fleet/Hauler", "Near", {1.0f, 0.0f, 0.0f}},
                          {"Red/Fleet/Hauler", "other", {500.0f, 0.0f, 0.0f}}});
    // The Hauler class object's pool count shows how many removed objects went back to it.
    rts_object_c* hauler = lv.level.find_species("Red")->find_object_class("Fleet")->find_object("Hauler");
    rts_object_c* out1 = lv.Object("Field", "Out1");
    // Out1 is both selected and given a queued order, so removing it must clear both.
    out1->state_flags |= OBJECT_STATE_SELECTED;
    // Out1 holds an order in the queue.
    lv.Env("Field")->move_group(rts_object_array_t{out1}, CVector3(), false, false);
    const uint32_t pooled = hauler->get_pool_count();
    // An unknown environment with an empty prefix removes nothing and is not fatal.
    lv.Call("RemoveObjectsOutOfSphere(\"Nowhere\", \"\", 1.0);");
    EXPECT_EQ(lv.Env("Field")->get_object_count(), 5u);
    // "field" matches regardless of case, and the sphere is centred on the origin. Out1 at 101 and
    // Out2 at 102 are removed. Edge lies exactly at 100 from (60, 80, 0) and stays. "other" at 500
    // is outside, but the prefix "Out" is compared with case and does not match it.
    lv.Call("RemoveObjectsOutOfSphere(\"field\", \"Out\", 100.0); RemoveObjectsOutOfSphere(\"Field\", \"Edge\", "
            "100.0);");
    std::vector<std::string> left;
    for (rts_object_c* o = lv.Env("Field")->get_head(); o != nullptr; o = o->get_next())
        left.push_back(o->name.c_str());
    EXPECT_EQ(left, (std::vector<std::string>{"Edge", "Near", "other"}));
    // The two removed haulers return to the pool, and Out1's queued order and selection go with
    // it.
    EXPECT_EQ(hauler->get_pool_count(), pooled + 2);
    EXPECT_EQ(lv.Env("Field")->orders().get_count(), 0u);
    EXPECT_EQ(lv.Env("Field")->count_selected(), 0u);
}

TEST(OrderCallbackTest, AttackInEnvAndAttackNeedBothObjectsAndAttackUsesTheFirstEnvironment)
{
    OrderLevel lv;
    lv.Populate("Field", {{"Red/Fleet/Fighter", "Hunter"}, {"Blue/Base/Station", "Prey"}});
    lv.Populate("Yard", {{"Red/Fleet/Fighter", "YardHunter"}, {"Blue/Base/Station", "YardPrey"}});
    // Yard is made the active environment to show that Attack still looks only in the first one.
    lv.level.set_active_environment(lv.Env("Yard"));
    struct Case {
        const char* call;
        Log log;
    };
    // AttackInEnv needs both objects in the named environment, matched regardless of case. Hunter
    // lives in Field, so it sends nothing in Yard, and a missing target sends nothing without a
    // fatal. Attack searches Field only, so the Yard pair gets no order.
    const Case cases[] = {
        {"AttackInEnv(\"yard\", \"yardhunter\", \"YARDPREY\");", {"Attack[YardHunter][YardPrey]1 local"}},
        {"AttackInEnv(\"Yard\", \"Hunter\", \"YardPrey\");", {}},
        {"AttackInEnv(\"Yard\", \"YardHunter\", \"Nobody\");", {}},
        {"Attack(\"hunter\", \"prey\");", {"Attack[Hunter][Prey]1 local"}},
        {"Attack(\"YardHunter\", \"YardPrey\");", {}}, // the viewed environment is not searched
        {"Attack(\"Hunter\", \"Nobody\");", {}},
    };
    for (const Case& c : cases) {
        lv.Call(c.call);
        EXPECT_EQ(lv.hook.log, c.log) << c.call;
    }
    // Only the environment lookup is fatal for AttackInEnv.
    lv.Script("AttackInEnv(\"Nowhere\", \"Hunter\", \"Prey\");");
    EXPECT_FATAL(lv.Run(), "RTS", "Could not find environment!");
}

TEST(OrderCallbackTest, AttackMinImportantAndAttackObjByTypeChooseByPriorityAndType)
{
    struct Case {
        const char* call;
        Log log;
    };
    // The least important object wins, and the first of equals is taken, so Crate comes before
    // Crate2. With a type that matches nothing, AttackObjByType falls back to the most important
    // object, Station, as the first of the two 5s. "fighter" matches regardless of case, and Relay
    // is chosen by its type even though Station ties with it and comes earlier. An unknown species
    // or attacker sends nothing.
    const Case cases[] = {
        // Priorities: Station 5, Relay 5, Fighter 2, Crate 1, Crate2 1.
        {"AttackMinImportantObjectFromSpecies(\"blue\", \"Hunter\");", {"Attack[Hunter][Crate]1 local"}},
        {"AttackObjByType(\"Blue\", \"Nothing\", \"Hunter\");", {"Attack[Hunter][Station]1 local"}},
        {"AttackObjByType(\"Blue\", \"fighter\", \"Hunter\");", {"Attack[Hunter][Fighter]1 local"}},
        {"AttackObjByType(\"Blue\", \"Relay\", \"Hunter\");", {"Attack[Hunter][Relay]1 local"}},
        {"AttackMinImportantObjectFromSpecies(\"Green\", \"Hunter\");", {}},
        {"AttackMinImportantObjectFromSpecies(\"Blue\", \"Nobody\");", {}},
        {"AttackObjByType(\"Blue\", \"Station\", \"Nobody\");", {}},
        {"AttackObjByType(\"Green\", \"Station\", \"Hunter\");", {}},
    };
    OrderLevel lv;
    lv.Populate("Field", {{"Red/Fleet/Fighter", "Hunter"},
                          {"Blue/Fleet/Fighter", "Fighter"},
                          {"Blue/Base/Station", "Station"},
                          {"Blue/Junk/Crate", "Crate"},
                          {"Blue/Base/Relay", "Relay"},
                          {"Blue/Junk/Crate", "Crate2"}});
    lv.Populate("Yard", {{"Blue/Junk/Crate", "Cheap"}});
    // One level serves every case. None of these calls removes objects, and each expected log
    // holds only the orders of its own call.
    for (const Case& c : cases) {
        lv.Call(c.call);
        EXPECT_EQ(lv.hook.log, c.log) << c.call;
    }
}

TEST(OrderCallbackTest, HasStopedAnswersWhetherTheUnitIsAtRest)
{
    OrderLevel lv;
    lv.Populate("Field", {{"Red/Fleet/Hauler", "Still"}, {"Red/Fleet/Hauler", "Busy"}});
    SetMoving(lv.Object("Field", "Busy"));
    const struct {
        const char* environment;
        const char* object;
        int32_t answer;
    } cases[] = {{"field", "still", 1}, {"Field", "Busy", 0}, {"Nowhere", "Still", 0}, {"Field", "Nobody", 0}};
    for (const auto& c : cases) {
        // answer is preset to 7, so a 0 shows that the callback wrote its result. An unknown
        // environment or object answers 0 instead of being fatal.
        lv.Call(std::string("answer = 7; answer = HasStoped(\"") + c.environment + "\", \"" + c.object + "\");");
        EXPECT_EQ(lv.Long("answer"), c.answer) << c.environment << " " << c.object;
    }
}

TEST(OrderCallbackTest, ValuesThatAreNotFiniteStopTheMovingCallbacks)
{
    const struct {
        const char* call;
        const char* detail;
    } cases[] = {
        {"MoveObject(\"Ship\", \"Field\", big, 0.0, 0.0);", "MoveObject: x"},
        {"MoveObjectsMinMax(\"Field\", \"Ship\", 0, 10, 0.0, nan, 0.0);", "MoveObjectsMinMax: y"},
        {"MovObjectsInFormation(\"Field\", \"Ship\", \"S\", 0.0, 0.0, 0.0 - big);", "MovObjectsInFormation: z"},
        {"MoveObjectToPointOnSphere(\"Field\", \"Ship\", 0.0, 0.0, 0.0, nan);", "MoveObjectToPointOnSphere: radius"},
        {"MoveObjectToPointOnSphere(\"Field\", \"Ship\", 0.0, big, 0.0, 1.0);", "MoveObjectToPointOnSphere: cy"},
        {"MoveObjectToOther(\"Field\", \"Ship\", \"Home\", big);", "MoveObjectToOther: distance"},
    };
    for (const auto& c : cases) {
        OrderLevel lv;
        lv.Populate("Field", {{"Red/Fleet/Hauler", "Ship", {100.0f, 0.0f, 0.0f}}, {"Blue/Base/Station", "Home"}});
        // The calls run inside Init, so loading the script runs nothing. The log is cleared
        // afterwards so that only Init's orders count.
        CScriptLevelManager& m = lv.Script("", std::string("void Init(){ ") + kMakeBad + c.call + " }\n");
        lv.hook.log.clear();
        // The fatal carries module RTS and location orders.sss, and its message holds a fixed text
        // and the detail. With the log and the queue both empty, the values are checked before any
        // order is made.
        const auto fatal = brktest::CatchFatal([&] { m.Init(); });
        ASSERT_TRUE(fatal.has_value()) << c.call;
        EXPECT_STREQ(fatal->module(), "RTS");
        EXPECT_STREQ(fatal->location(), "orders.sss");
        const std::string message = fatal->message();
        EXPECT_NE(message.find("Zla wartosc"), std::string::npos) << message;
        EXPECT_NE(message.find(c.detail), std::string::npos) << message;
        EXPECT_TRUE(lv.hook.log.empty()) << c.call;
        EXPECT_EQ(lv.Env("Field")->orders().get_count(), 0u) << c.call;
    }
}

TEST(OrderCallbackTest, ACallbackWithAResultMustBeDeclaredWithIt)
{
    OrderLevel lv;
    // HasStoped is declared here without its int result, and loading the script is fatal with the
    // file as location and the callback named in the message.
    lv.files.Add("bad.sss", lmtest::Crlf("external void HasStoped(string e, string o);\n"));
    const auto fatal = brktest::CatchFatal([&] { lv.level.execute_command("LevelManager bad.sss"); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->module(), "RTS");
    EXPECT_STREQ(fatal->location(), "bad.sss");
    EXPECT_NE(std::string(fatal->message()).find("HasStoped"), std::string::npos) << fatal->message();
}

} // namespace

namespace {

TEST(OrderCallbackTest, TheFirstEnvironmentCallbacksDoNothingInALevelWithoutEnvironments)
{
    OrderLevel lv;
    // Both environments are removed through level commands, and the list must then be empty.
    for (const char* line : {"RemoveEnvironment Field", "RemoveEnvironment Yard"})
        ASSERT_TRUE(lv.level.execute_command(line)) << line;
    ASSERT_TRUE(lv.level.environments().empty());
    // With no first environment, the three first-environment callbacks send nothing and end
    // nothing.
    lv.Call("Attack(\"A\", \"B\"); AttackMinImportantObjectFromSpecies(\"Blue\", \"A\"); "
            "AttackObjByType(\"Blue\", \"Station\", \"A\");");
    EXPECT_TRUE(lv.hook.log.empty());
}

} // namespace
