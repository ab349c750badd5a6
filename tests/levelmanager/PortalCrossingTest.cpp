// Crossings through linked portals in whole levels: the fixture levels "portals", "portals_quiet",
// "portals_queue" and "portals_held" (two fields, the game's own portal object, a pair of linked gates
// and a gate that leads nowhere; the last with a second side's unit on the far gate's exit), run
// in this process over the trial level's archives and by the game program. A unit ordered through a gate
// comes out beside the linked gate in the other field and takes further orders there, in both
// directions; a gate without a destination takes the unit out of the level; a save in the middle of a
// crossing loads into a level that completes it, with no unit lost or doubled. Units waiting for a gate
// stand apart; a unit held inside a gate by another side's idle unit on the exit comes out beside it in
// time, and a save during that hold loads into a level that goes on alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "tests/support/LevelRun.h"
#include "tests/support/TestSupport.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/level/Savegame.h"
#include "world/objects/Object.h"

namespace {

constexpr float kTick = 0.05f;
// How far from a gate's centre a unit it launched stands: the launch place lies 23.3 from the centre.
constexpr float kBesideGate = 26.0f;

// The object of that name in the environment, or null.
rts_object_c* Find(rts_environment_c* environment, const char* name)
{
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (o->name == name)
            return o;
    return nullptr;
}

float FlatDistance(const CVector3& a, const CVector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A level of the trial archives, loaded and activated in this process, stepped by ticks of 0.05 s.
class LevelRun : public brktest::LevelRun {
public:
    using brktest::LevelRun::LevelRun;
    void Step()
    {
        ++ticks_;
        Frame(kTick, false);
    }
    // Steps until the condition holds, the level has an outcome or `most` more ticks have run; answers
    // whether the condition held.
    template <class F> bool StepUntil(F&& done, long most)
    {
        for (long i = 0; i < most && level().get_outcome() == 0; ++i) {
            if (done())
                return true;
            Step();
        }
        return done();
    }
    // A loaded level takes up the frame's step first: its first frame runs no tick.
    void TakeUpStep() { Frame(kTick, false); }
    rts_environment_c* Near() { return level().find_environment("Near"); }
    rts_environment_c* Far() { return level().find_environment("Far"); }
    rts_object_c* InNear(const char* name) { return Find(Near(), name); }
    rts_object_c* InFar(const char* name) { return Find(Far(), name); }
    // How many of the named units stand in either field (a unit in both counts twice).
    int Count(const char* name) { return (InNear(name) != nullptr) + (InFar(name) != nullptr); }
};

class PortalCrossing : public ::testing::Test {
protected:
    PortalCrossing() { startup::register_all(); }

    brktest::ErrorCapture errors_;
    CArchivePair archives_{(std::string(BRK_FIXTURE_GAME) + "/brandelkorum.zrk").c_str(),
                           (std::string(BRK_FIXTURE_GAME) + "/patch.zrk").c_str()};
};

// A player's orders (the calls the interface's actions make): through the near gate, a move in the far
// field, back through the far gate, a move in the near field.
TEST_F(PortalCrossing, APlayersUnitCrossesBothWaysAndTakesOrdersOnEachSide)
{
    LevelRun run("portals_quiet");
    run.Step();
    rts_object_c* runner = run.InNear("Runner 1");
    rts_object_c* nearGate = run.InNear("Near Gate");
    rts_object_c* farGate = run.InFar("Far Gate");
    ASSERT_NE(runner, nullptr);
    ASSERT_NE(nearGate, nullptr);
    ASSERT_NE(farGate, nullptr);

    run.Near()->teleport_objects(nearGate, {runner}, true);
    EXPECT_EQ(runner->get_behaviour()->get_mode(), rts_behaviour_c::kTeleporting);
    ASSERT_TRUE(run.StepUntil([&] { return run.InFar("Runner 1") != nullptr; }, 600)) << "never reached the far field";
    EXPECT_EQ(run.InNear("Runner 1"), nullptr);
    EXPECT_EQ(run.InFar("Runner 1"), runner); // the same object, not a copy
    EXPECT_LT(FlatDistance(runner->get_position(), farGate->get_position()), kBesideGate);
    EXPECT_NE(runner->get_behaviour()->get_mode(), rts_behaviour_c::kTeleporting);
    EXPECT_FLOAT_EQ(runner->energy, 1.0f); // nothing on the way hurt it

    const CVector3 there(40.0f, 2.0f, 40.0f);
    run.Far()->move_group({runner}, there, false, true);
    ASSERT_TRUE(run.StepUntil([&] { return FlatDistance(runner->get_position(), there) < 6.0f; }, 600))
        << "the move in the far field never got there: at " << runner->get_position().x << " "
        << runner->get_position().z << " mode " << runner->get_behaviour()->get_mode() << " tick " << run.ticks();

    run.Far()->teleport_objects(farGate, {runner}, true);
    ASSERT_TRUE(run.StepUntil([&] { return run.InNear("Runner 1") != nullptr; }, 600)) << "never came back";
    EXPECT_EQ(run.InFar("Runner 1"), nullptr);
    EXPECT_LT(FlatDistance(runner->get_position(), nearGate->get_position()), kBesideGate);

    const CVector3 home(-20.0f, 2.0f, 10.0f);
    run.Near()->move_group({runner}, home, false, true);
    ASSERT_TRUE(run.StepUntil([&] { return FlatDistance(runner->get_position(), home) < 6.0f; }, 600));
    // The gates served their traveller and are free again; the unit ordered nowhere stayed.
    EXPECT_FALSE(nearGate->get_behaviour()->is_portal_busy());
    EXPECT_FALSE(farGate->get_behaviour()->is_portal_busy());
    EXPECT_EQ(run.Count("Runner 2"), 1);
    EXPECT_NE(run.InNear("Runner 2"), nullptr);
    EXPECT_FLOAT_EQ(runner->energy, 1.0f);
    EXPECT_EQ(errors_.Text(), "");
}

// Two travellers at one gate pass one at a time and both arrive, each beside the far gate as it comes
// out (from there it drives on, out of the way of the next).
TEST_F(PortalCrossing, TwoUnitsOrderedTogetherBothArrive)
{
    LevelRun run("portals_quiet");
    run.Step();
    rts_object_c* a = run.InNear("Runner 1");
    rts_object_c* b = run.InNear("Runner 2");
    const CVector3 farGate = run.InFar("Far Gate")->get_position();
    run.Near()->teleport_objects(run.InNear("Near Gate"), {a, b}, true);
    float cameOut[2] = {-1.0f, -1.0f};
    ASSERT_TRUE(run.StepUntil(
        [&] {
            const char* names[] = {"Runner 1", "Runner 2"};
            for (int k = 0; k < 2; ++k)
                if (cameOut[k] < 0.0f && run.InFar(names[k]) != nullptr)
                    cameOut[k] = FlatDistance(run.InFar(names[k])->get_position(), farGate);
            return run.InFar("Runner 1") && run.InFar("Runner 2");
        },
        900));
    EXPECT_EQ(run.Count("Runner 1") + run.Count("Runner 2"), 2);
    for (float d : cameOut)
        EXPECT_LT(d, kBesideGate);
    // The second never came out on the first, nor do they meet afterwards.
    rts_object_c* outA = run.InFar("Runner 1");
    rts_object_c* outB = run.InFar("Runner 2");
    for (int tick = 0; tick < 200; ++tick) {
        EXPECT_GE((outA->get_position() - outB->get_position()).Length(), outA->radius + outB->radius)
            << "tick " << tick;
        run.Step();
    }
}

// The ring (the game's own portal object) is an obstacle without damage: its contact with a moving unit
// counts but takes nothing, and a unit driven straight through it, its avoidance off, comes out whole
// on the other side.
TEST_F(PortalCrossing, AUnitDrivenThroughTheRingIsNotHurt)
{
    LevelRun run("portals_quiet");
    run.Step();
    rts_object_c* unit = run.InNear("Hauler 1");
    rts_object_c* gate = run.InNear("Near Gate");
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(gate, nullptr);
    unit->get_body()->set_goal_point(unit->get_position() + CVector3(0.0f, 0.0f, 50.0f)); // moving
    EXPECT_TRUE(unit->apply_impact(gate, 0.2f));
    EXPECT_FLOAT_EQ(unit->energy, 1.0f) << "the ring's contact hurts";
    const CVector3 beyond(0.0f, 2.0f, 110.0f); // from (0, -20) through the gate at (0, 60)
    run.Near()->move_group({unit}, beyond, true, true);
    unit->get_behaviour()->hold_motion_flag(false);
    float nearest = 1e9f;
    run.StepUntil(
        [&] {
            nearest = std::min(nearest, FlatDistance(unit->get_position(), gate->get_position()));
            return unit->is_destroyed() || unit->get_position().z > 90.0f;
        },
        900);
    EXPECT_LT(nearest, gate->radius) << "never touched the ring";
    EXPECT_FALSE(unit->is_destroyed());
    EXPECT_FLOAT_EQ(unit->energy, 1.0f);
    EXPECT_EQ(errors_.Text(), "");
}

// A unit behind or beside a gate reaches the docking place in front of it and crosses, unhurt by the
// ring on its way.
TEST_F(PortalCrossing, AUnitBehindOrBesideTheGateReachesTheDockingPlaceAndCrossesUnhurt)
{
    struct Case {
        const char* what;
        const char* unit;
        bool moveFirst; // to `from`, before the order
        CVector3 from;
    };
    // The near gate stands at (0, 60), its docking place towards +z; the hauler starts straight behind.
    const Case cases[] = {{"straight behind", "Hauler 1", false, {}},
                          {"beside, away from the docking place", "Runner 2", true, {28.0f, 2.0f, 60.0f}},
                          {"beside, on the docking place's side", "Runner 1", true, {-28.0f, 2.0f, 58.0f}},
                          {"behind, a little aside", "Runner 2", true, {6.0f, 2.0f, 30.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelRun run("portals_quiet");
        run.Step();
        rts_object_c* unit = run.InNear(c.unit);
        rts_object_c* gate = run.InNear("Near Gate");
        ASSERT_NE(unit, nullptr);
        if (c.moveFirst) {
            run.Near()->move_group({unit}, c.from, true, true);
            ASSERT_TRUE(
                run.StepUntil([&] { return unit->get_body()->has_arrived() && unit->get_body()->is_settled(); }, 600));
            ASSERT_LT(FlatDistance(unit->get_position(), c.from), 6.0f);
        }
        ASSERT_FLOAT_EQ(unit->energy, 1.0f);
        run.Near()->teleport_objects(gate, {unit}, true);
        const bool over = run.StepUntil([&] { return run.InFar(c.unit) != nullptr; }, 900);
        ASSERT_TRUE(over) << "never reached the far field; energy " << unit->energy;
        EXPECT_FLOAT_EQ(unit->energy, 1.0f);
    }
    EXPECT_EQ(errors_.Text(), "");
}

// Waiting for the gate, entering it or inside its window (a unit still approaching sets out afresh).
bool PastItsApproach(const rts_object_c* o)
{
    const int32_t state = o->get_behaviour()->get_teleport_state();
    return o->get_behaviour()->get_mode() == rts_behaviour_c::kTeleporting && state >= 1 && state <= 3;
}

// Six units at one gate, the order repeated every three seconds for most of them, as an impatient player
// does: every repeat leaves the travellers that wait for the gate or pass it where they were, and the
// queue drains.
TEST_F(PortalCrossing, RepeatedOrdersKeepTheQueueAndEveryUnitCrosses)
{
    LevelRun run("portals_queue");
    run.Step();
    const char* names[] = {"Runner 1", "Runner 2", "Runner 3", "Runner 4", "Runner 5", "Runner 6"};
    rts_object_c* gate = run.InNear("Near Gate");
    const auto waiting = [&] {
        rts_object_array_t units;
        for (const char* name : names)
            if (rts_object_c* o = run.InNear(name))
                units.push_back(o);
        return units;
    };
    const auto allOver = [&] {
        for (const char* name : names)
            if (run.InFar(name) == nullptr)
                return false;
        return true;
    };
    bool stateKept = true;
    long repeats = 0;
    for (long i = 0; i < 3000 && !allOver(); ++i) {
        if (i % 60 == 0) {
            // All go first; each repeat sends those that still wait but one, another one each time (a
            // player's selection that misses a unit), so the travellers come in ever other records.
            rts_object_array_t units = waiting();
            if (i > 0 && units.size() > 1)
                units.erase(units.begin() + repeats % static_cast<long>(units.size()));
            std::vector<int32_t> before;
            for (rts_object_c* o : units)
                before.push_back(PastItsApproach(o) ? o->get_behaviour()->get_teleport_state() : -1);
            run.Near()->teleport_objects(gate, units, true);
            if (i > 0) {
                ++repeats;
                for (size_t k = 0; k < units.size(); ++k)
                    if (before[k] >= 0 && before[k] != units[k]->get_behaviour()->get_teleport_state())
                        stateKept = false;
            }
        }
        run.Step();
    }
    EXPECT_TRUE(allOver()) << "by tick " << run.ticks() << " still waiting: " << waiting().size();
    EXPECT_GT(repeats, 2);
    EXPECT_TRUE(stateKept) << "a repeated order put a traveller back";
    for (const char* name : names) {
        EXPECT_EQ(run.Count(name), 1) << name;
        if (rts_object_c* o = run.InFar(name)) {
            EXPECT_FLOAT_EQ(o->energy, 1.0f) << name;
        }
    }
    EXPECT_FALSE(gate->get_behaviour()->is_portal_busy());
    EXPECT_EQ(errors_.Text(), "");
}

// A gate linked to nothing takes its traveller out of the level; the gate is free again and the linked
// gates still serve.
TEST_F(PortalCrossing, AGateWithoutDestinationTakesTheUnitOutOfTheLevel)
{
    LevelRun run("portals_quiet");
    run.Step();
    rts_object_c* lone = run.InNear("Lone Gate");
    ASSERT_EQ(lone->get_behaviour()->get_portal_link(), nullptr);
    run.Near()->teleport_objects(lone, {run.InNear("Hauler 1")}, true);
    ASSERT_TRUE(run.StepUntil([&] { return run.Count("Hauler 1") == 0; }, 900)) << "the hauler never left";
    for (int i = 0; i < 40; ++i)
        run.Step();
    EXPECT_EQ(run.Count("Hauler 1"), 0);
    EXPECT_FALSE(lone->get_behaviour()->is_portal_busy());
    EXPECT_EQ(run.Count("Runner 1") + run.Count("Runner 2"), 2);

    run.Near()->teleport_objects(run.InNear("Near Gate"), {run.InNear("Runner 1")}, true);
    EXPECT_TRUE(run.StepUntil([&] { return run.InFar("Runner 1") != nullptr; }, 600));
}

// The mission script's orders (TeleportToEnvirnoment, MoveObject): over, a move on the far side, back,
// and the hauler into the lone gate; the level is won, and no runner is ever lost or doubled.
TEST_F(PortalCrossing, TheScriptsOrdersCarryTheUnitsOverAndBackAndTheLevelIsWon)
{
    LevelRun run("portals");
    bool bothOver = false;
    bool movedThere = false;
    bool cameOut[2] = {false, false};
    const char* runners[] = {"Runner 1", "Runner 2"};
    for (long i = 0; i < 1600 && run.level().get_outcome() == 0; ++i) {
        run.Step();
        ASSERT_EQ(run.Count("Runner 1"), 1) << "tick " << run.ticks();
        ASSERT_EQ(run.Count("Runner 2"), 1) << "tick " << run.ticks();
        // Each comes out beside the far gate.
        for (int k = 0; k < 2; ++k)
            if (!cameOut[k] && run.InFar(runners[k]) != nullptr) {
                cameOut[k] = true;
                const CVector3 gate = run.InFar("Far Gate")->get_position();
                EXPECT_LT(FlatDistance(run.InFar(runners[k])->get_position(), gate), kBesideGate)
                    << runners[k] << " at tick " << run.ticks();
            }
        bothOver = bothOver || (run.InFar("Runner 1") && run.InFar("Runner 2"));
        if (rts_object_c* r = run.InFar("Runner 1"))
            movedThere = movedThere || FlatDistance(r->get_position(), CVector3(40.0f, 2.0f, 40.0f)) < 5.0f;
    }
    EXPECT_EQ(run.level().get_outcome(), 1) << "not won by tick " << run.ticks();
    EXPECT_TRUE(bothOver);
    EXPECT_TRUE(movedThere);
    EXPECT_NE(run.InNear("Runner 1"), nullptr);
    EXPECT_NE(run.InNear("Runner 2"), nullptr);
    EXPECT_EQ(run.Count("Hauler 1"), 0);
    EXPECT_EQ(errors_.Text(), "");
}

// A save while a unit is on its way into a gate, and one while a unit waits inside the gate's window,
// each loaded into a fresh level: the crossings complete there and the level is won.
TEST_F(PortalCrossing, ASaveInTheMiddleOfACrossingLoadsIntoALevelThatCompletesIt)
{
    struct Moment {
        const char* what;
        int teleportState; // of the first runner still in the near field
    };
    const Moment moments[] = {{"approaching the gate", 0}, {"inside the gate's window", 3}};
    const std::string folder = brktest::MakeTempDir("portal-save");
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.what);
        const std::string savegame = folder + "/crossing.sav";
        LevelRun first("portals");
        const auto inMoment = [&] {
            rts_object_c* r = first.InNear("Runner 1");
            if (r == nullptr)
                r = first.InNear("Runner 2");
            return r != nullptr && r->get_behaviour()->get_mode() == rts_behaviour_c::kTeleporting &&
                   r->get_behaviour()->get_teleport_state() == m.teleportState && first.ticks() > 30;
        };
        ASSERT_TRUE(first.StepUntil(inMoment, 1200));
        const int inNear = (first.InNear("Runner 1") != nullptr) + (first.InNear("Runner 2") != nullptr);
        const auto saved = first.level().save_game(savegame.c_str(), "savegame.txt");
        ASSERT_FALSE(saved.has_value()) << saved->message << " " << saved->location;

        LevelRun second("portals");
        const auto loaded = second.level().load_game(savegame.c_str(), "savegame.txt");
        ASSERT_FALSE(loaded.has_value()) << loaded->message << " " << loaded->location;
        second.ContinueFrom(first);
        EXPECT_EQ((second.InNear("Runner 1") != nullptr) + (second.InNear("Runner 2") != nullptr), inNear);
        for (long i = 0; i < 1600 && second.level().get_outcome() == 0; ++i) {
            second.Step();
            ASSERT_EQ(second.Count("Runner 1"), 1) << "tick " << second.ticks();
            ASSERT_EQ(second.Count("Runner 2"), 1) << "tick " << second.ticks();
        }
        EXPECT_EQ(second.level().get_outcome(), 1) << "not won after the load by tick " << second.ticks();
    }
    EXPECT_EQ(errors_.Text(), "");
}

// The teleport state of a unit on its way through a gate; -1 for one that is not.
int32_t TeleportState(const rts_object_c* o)
{
    const rts_behaviour_c* b = o->get_behaviour();
    return b->get_mode() == rts_behaviour_c::kTeleporting ? b->get_teleport_state() : -1;
}

// The game's portal object lets its traveller out half a second into its window.
constexpr long kTransferTicks = 10;
// A traveller whose exit is taken comes out within ten seconds of its due time.
constexpr long kMostHeldTicks = 200;

// Rival 1 stands idle on the far gate's exit. A runner of Vav's sent through the near gate is held
// inside by it and comes out within ten seconds of its due time, beside the exit and not on Rival 1,
// which is left where it stands; Rival 2, sent through the same gate two seconds after the runner went
// inside, comes out too.
TEST_F(PortalCrossing, ATravellerHeldAtItsExitByAnotherSidesIdleUnitComesOutAndSoDoesTheNextOne)
{
    LevelRun run("portals_held");
    run.Step();
    rts_object_c* gate = run.InNear("Near Gate");
    rts_object_c* blocker = run.InFar("Rival 1");
    struct Crossing {
        const char* name;
        rts_object_c* unit;
        long inside = -1; // the first tick inside the gate (teleport state 3)
        long out = -1;    // the first tick in the far field
    } crossings[] = {{"Runner 1", run.InNear("Runner 1")}, {"Rival 2", run.InNear("Rival 2")}};
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(blocker, nullptr);
    for (const Crossing& c : crossings)
        ASSERT_NE(c.unit, nullptr) << c.name;
    const CVector3 blockerAt = blocker->get_position();
    const CVector3 exit = run.InFar("Far Gate")->to_world_point(run.InFar("Far Gate")->launch_place.position);
    ASSERT_LT((blockerAt - exit).Length(), blocker->radius + crossings[0].unit->radius) << "the exit is not taken";

    run.Near()->teleport_objects(gate, {crossings[0].unit}, true);
    ASSERT_TRUE(run.StepUntil([&] { return TeleportState(crossings[0].unit) == 3; }, 600));
    crossings[0].inside = run.ticks();
    for (int i = 0; i < 40; ++i)
        run.Step();
    ASSERT_NE(run.InNear("Runner 1"), nullptr);
    run.Near()->teleport_objects(gate, {crossings[1].unit}, true);
    CVector3 blockerWhenOut;
    const bool bothOut = run.StepUntil(
        [&] {
            for (Crossing& c : crossings) {
                if (c.inside < 0 && run.InNear(c.name) != nullptr && TeleportState(c.unit) == 3)
                    c.inside = run.ticks();
                if (c.out < 0 && run.InFar(c.name) != nullptr) {
                    c.out = run.ticks();
                    if (&c == &crossings[0])
                        blockerWhenOut = blocker->get_position();
                }
            }
            return crossings[0].out >= 0 && crossings[1].out >= 0;
        },
        1800);
    for (const Crossing& c : crossings) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.inside, 0) << "never went inside";
        ASSERT_GE(c.out, 0) << "still inside the gate at tick " << run.ticks();
        EXPECT_LE(c.out - (c.inside + kTransferTicks), kMostHeldTicks) << "held inside past its due time";
    }
    EXPECT_TRUE(bothOut);
    // The runner came out beside Rival 1, which stood where it was: nobody of Vav's side sends it off.
    EXPECT_LT((blockerWhenOut - blockerAt).Length(), 0.01f);
    // Once all have come to rest in the far field, nobody stands on anybody.
    const auto movers = [&] {
        std::vector<rts_object_c*> out;
        for (rts_object_c* o = run.Far()->get_head(); o != nullptr; o = o->get_next())
            if (!o->cannot_move())
                out.push_back(o);
        return out;
    };
    EXPECT_TRUE(run.StepUntil(
        [&] {
            for (const rts_object_c* o : movers())
                if (!o->get_body()->has_arrived() || !o->get_body()->is_settled())
                    return false;
            return true;
        },
        600));
    const std::vector<rts_object_c*> resting = movers();
    EXPECT_EQ(resting.size(), 3u);
    for (std::size_t i = 0; i < resting.size(); ++i)
        for (std::size_t j = i + 1; j < resting.size(); ++j)
            EXPECT_GE((resting[i]->get_position() - resting[j]->get_position()).Length(),
                      resting[i]->radius + resting[j]->radius)
                << resting[i]->name.c_str() << " and " << resting[j]->name.c_str();
    EXPECT_FALSE(gate->get_behaviour()->is_portal_busy());
    EXPECT_EQ(errors_.Text(), "");
}

// Six runners sent through one gate at once each wait for their turn at a place of their own about its
// docking place: no two that wait (teleport state 1) stand closer than the sum of their radii, nor does
// one that waits to the one inside the gate, and all six cross.
TEST_F(PortalCrossing, TravellersQueuedAtAGateNeverStandOnOneAnother)
{
    LevelRun run("portals_queue");
    run.Step();
    const char* names[] = {"Runner 1", "Runner 2", "Runner 3", "Runner 4", "Runner 5", "Runner 6"};
    rts_object_array_t units;
    for (const char* name : names)
        units.push_back(run.InNear(name));
    for (const rts_object_c* o : units)
        ASSERT_NE(o, nullptr);
    run.Near()->teleport_objects(run.InNear("Near Gate"), units, true);
    std::size_t mostQueued = 0;
    const bool allOver = run.StepUntil(
        [&] {
            std::size_t queued = 0;
            for (const rts_object_c* a : units) {
                if (run.InNear(a->name.c_str()) == nullptr || TeleportState(a) != 1)
                    continue;
                ++queued;
                for (const rts_object_c* b : units)
                    if (b != a && run.InNear(b->name.c_str()) != nullptr &&
                        (TeleportState(b) == 3 || (TeleportState(b) == 1 && b > a))) {
                        EXPECT_GE((a->get_position() - b->get_position()).Length(), a->radius + b->radius)
                            << a->name.c_str() << " (waiting) and " << b->name.c_str() << " (state " << TeleportState(b)
                            << ") at tick " << run.ticks();
                    }
            }
            mostQueued = std::max(mostQueued, queued);
            for (const char* name : names)
                if (run.InFar(name) == nullptr)
                    return false;
            return true;
        },
        3000);
    EXPECT_TRUE(allOver) << "not all crossed by tick " << run.ticks();
    EXPECT_GE(mostQueued, 3u) << "the runners never queued together";
    EXPECT_EQ(errors_.Text(), "");
}

// A save while the runner is held inside the near gate by Rival 1 on the far exit, loaded into a fresh
// level: both games go on alike tick for tick (their savegame texts the same at every tick), and the
// runner comes out in both at the same tick, within ten seconds of its due time.
TEST_F(PortalCrossing, ASaveWhileATravellerIsHeldInsideLoadsIntoALevelThatGoesOnAlike)
{
    const std::string savegame = brktest::MakeTempDir("portal-held") + "/held.sav";
    LevelRun first("portals_held");
    first.Step();
    rts_object_c* runner = first.InNear("Runner 1");
    ASSERT_NE(runner, nullptr);
    first.Near()->teleport_objects(first.InNear("Near Gate"), {runner}, true);
    ASSERT_TRUE(first.StepUntil([&] { return TeleportState(runner) == 3; }, 600));
    const long due = first.ticks() + kTransferTicks;
    // Held two seconds past its due time.
    while (first.ticks() < due + 40)
        first.Step();
    ASSERT_NE(first.InNear("Runner 1"), nullptr) << "not held";
    const auto saved = first.level().save_game(savegame.c_str(), "savegame.txt");
    ASSERT_FALSE(saved.has_value()) << saved->message << " " << saved->location;

    LevelRun second("portals_held");
    const auto loaded = second.level().load_game(savegame.c_str(), "savegame.txt");
    ASSERT_FALSE(loaded.has_value()) << loaded->message << " " << loaded->location;
    second.ContinueFrom(first);
    second.TakeUpStep();
    const auto text = [](LevelRun& run) {
        std::string t;
        EXPECT_FALSE(build_savegame_text(run.level(), t).has_value());
        return t;
    };
    ASSERT_EQ(text(second), text(first)) << "the text saved right after the load";
    long out[2] = {-1, -1};
    for (int i = 0; i < kMostHeldTicks + 40; ++i) {
        first.Step();
        second.Step();
        ASSERT_EQ(text(second), text(first)) << "the first difference " << i + 1 << " ticks after the load";
        LevelRun* runs[] = {&first, &second};
        for (int k = 0; k < 2; ++k)
            if (out[k] < 0 && runs[k]->InFar("Runner 1") != nullptr)
                out[k] = runs[k]->ticks();
    }
    EXPECT_GE(out[0], 0) << "still held";
    EXPECT_LE(out[0] - due, kMostHeldTicks);
    EXPECT_EQ(out[1], out[0]);
    EXPECT_EQ(errors_.Text(), "");
}

// The game program plays the same level to its end.
TEST(PortalCrossingProgram, TheGameProgramPlaysTheCrossingsToAWin)
{
    const brktest::GameProgramRun run =
        brktest::RunGameProgram(std::string(BRK_FIXTURE_GAME) + "/brandelkorum",
                                "--headless --level portals --ticks 1600 --dt 0.05 --digest", "portals");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back().rfind("tick ", 0), 0u) << run.lines.back();
    EXPECT_NE(run.lines.back().find(" outcome 1"), std::string::npos) << run.lines.back();
}

} // namespace
