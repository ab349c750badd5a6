// The environment's six order operations over the command hook's four situations, with a recording
// world simulation; and the order queue they append to.
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/Scene.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/environment/Environment.h"
#include "world/environment/OrderQueue.h"
#include "world/level/Layout.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/objects/Species.h"

using namespace brktest;

namespace {

// The four situations of a machine and what an order does there.
struct situation_t {
    const char* name;
    // has_hook chooses between the RecordingHook and nullptr, and mode sets the hook's mode.
    // issued_locally is passed as the last argument of every order call. runs and sent say whether
    // the world's log and the hook's log should hold all six calls.
    bool has_hook;
    hook_mode_e mode;
    bool issued_locally;
    bool runs;
    bool sent;
};
// With no session an order runs and is not sent. A host runs and sends it. A client issuing sends
// without running. An order a client receives runs and is not sent again.
const situation_t kSituations[] = {
    {"no session", false, hook_mode_e::host, true, true, false},
    {"host issuing", true, hook_mode_e::host, true, true, true},
    {"client issuing", true, hook_mode_e::client, true, false, true},
    {"received", true, hook_mode_e::client, false, true, false},
};

// Each test builds its environment through make_environment. Objects made by unit are owned by
// `objects`, and the loop test clears them only after resetting the environment.
class OrderTest : public ::testing::Test {
protected:
    // The hook is nullptr for a machine with no session. `world` is read through
    // RecordingWorld::last right after the constructor, so it is valid only after this call, and a
    // new call is needed each time `environment` is replaced.
    void make_environment(CNetCommandFront* hook)
    {
        environment = std::make_unique<rts_environment_c>("E", &level, &renderer, nullptr, hook);
        world = RecordingWorld::last();
        auto* scene = new scene_c("S", &renderer);
        // In the first test, the world logs the move to (200, 0, 0) as (100 0 0), while the order
        // record keeps 200.
        scene->far_clip_plane = 200.0f; // radius 100
        environment->set_scene(scene);
    }

    // The object is owned by `objects`. A null side_of leaves it without a species.
    rts_object_c* unit(const char* name, uint32_t flags = 0, rts_species_c* side_of = nullptr)
    {
        objects.push_back(std::make_unique<rts_object_c>(name));
        rts_object_c* o = objects.back().get();
        o->class_flags = flags;
        o->side = side_of;
        return o;
    }

    // One gun with a missile as its shot makes an object armed.
    static void arm(rts_object_c* o)
    {
        auto* shot = new rts_object_c("shot");
        shot->class_flags = OBJECT_MISSILE;
        o->get_behaviour()->add_gun("gun", "BULLET_GUN", 0.0f, CVector3(), CVector3(0, 0, 1), 1.0f, 100.0f, 0.0f, 0.0f,
                                    0.0f, 0.0f, shot, o, 0.0f);
    }

    // Declared before `environment`, so members are destroyed in reverse order. The environment
    // goes first, before the objects, level and renderer it was given pointers to.
    std::vector<std::unique_ptr<rts_object_c>> objects;
    rts_species_c red{"Red"};
    rts_species_c blue{"Blue"};
    RecordingWorldScope worlds;
    RecordingRenderer renderer;
    // The level takes &renderer, and renderer is constructed first because it is declared above.
    rts_layout_c level{"L", &renderer, nullptr, nullptr, nullptr, nullptr, ""};
    std::unique_ptr<rts_environment_c> environment;
    // Stays null until make_environment runs.
    RecordingWorld* world = nullptr;
};

} // namespace

TEST_F(OrderTest, EachSituationRunsAndSendsAsTheHookSays)
{
    for (const situation_t& s : kSituations) {
        SCOPED_TRACE(s.name);
        // The hook lives for one iteration, which is why the environment is reset at the end of
        // the loop body, before the hook goes out of scope.
        RecordingHook hook(s.mode);
        make_environment(s.has_hook ? &hook : nullptr);
        rts_object_c* a = unit("a");
        rts_object_c* gunner = unit("g");
        arm(gunner);
        rts_object_c* target = unit("t");

        // The stop and the move share `a`, so the move takes it and the emptied stop leaves one
        // record.
        environment->stop({a}, s.issued_locally);
        environment->move_group({a}, CVector3(200, 0, 0), true, s.issued_locally);
        // The records: always appended, as given (unclamped); the move took `a` from the stop.
        rts_order_queue_c& q = environment->orders();
        ASSERT_EQ(q.get_count(), 1u);
        EXPECT_EQ(q.get(0).type, ORDER_MOVE);
        EXPECT_EQ(q.get(0).destination, CVector3(200, 0, 0));
        EXPECT_EQ(q.get(0).flags, ORDER_MOVE_OPTION | (s.issued_locally ? ORDER_ISSUED_LOCALLY : 0));

        // The attack takes `a` from the move record. That record is left empty, so the attack's
        // add drops it and the count stays 1.
        environment->attack_group_to_group({target}, {gunner, a}, true, s.issued_locally);
        ASSERT_EQ(q.get_count(), 1u);
        EXPECT_EQ(q.get(0).type, ORDER_ATTACK);
        EXPECT_EQ(names(q.get(0).sources), "[g a]"); // unfiltered

        red.ferrum_quality = 1.0f;
        rts_object_c* depot = unit("depot", OBJECT_DEPOT, &red);
        depot->dock_radius = 5;
        rts_object_c* h = unit("h", OBJECT_HARVESTER, &red);
        rts_object_c* ore = unit("ore");
        ore->resource_kind = 2;
        rts_object_c* portal = unit("portal", OBJECT_PORTAL);
        portal->portal_radius = 5;
        rts_object_c* traveller = unit("h2", 0, &red);
        environment->dock_object(depot, {h}, s.issued_locally);
        environment->harvest({ore}, {h}, s.issued_locally);
        // The teleport's add drops the dock record that the harvest emptied, leaving the attack,
        // harvest and teleport records.
        environment->teleport_objects(portal, {traveller}, s.issued_locally);
        EXPECT_EQ(q.get_count(), 3u); // the harvest took `h` from the dock

        event_log_t runs, sent;
        if (s.runs)
            runs = {"stop[a]",         "move_group[a](100 0 0)01", "attack[g][t]1", "dock_object h depot",
                    "harvest[h][ore]", "teleport[h2] portal"};
        if (s.sent)
            sent = {"Stop[a]",      "Move[a](100 0 0)", "Attack[g][t]1",
                    "Dock depot h", "Harvest[h][ore]",  "Teleport[h2] portal"};
        EXPECT_EQ(world->log, runs);
        EXPECT_EQ(hook.log, sent);
        // Reset before clearing `objects`, so the environment never outlives the objects it was
        // given.
        environment.reset();
        objects.clear();
    }
}

TEST_F(OrderTest, AnOrderWithNoObjectsOnlyAppendsItsRecord)
{
    RecordingHook hook(hook_mode_e::host);
    make_environment(&hook);
    environment->move_group({}, CVector3(1, 2, 3), false, true);
    EXPECT_TRUE(world->log.empty());
    EXPECT_TRUE(hook.log.empty());
    ASSERT_EQ(environment->orders().get_count(), 1u);
    // The record had no objects from the start, so it is finished at once and nothing ran or was
    // sent.
    EXPECT_TRUE(environment->orders().get(0).is_finished());
    // The next add of any kind drops it.
    environment->stop({unit("a")}, true);
    ASSERT_EQ(environment->orders().get_count(), 1u);
    EXPECT_EQ(environment->orders().get(0).type, ORDER_STOP);
}

TEST_F(OrderTest, DockTeleportAndHarvestTakeOnlyTheObjectsThatFit)
{
    RecordingHook hook(hook_mode_e::host);
    make_environment(&hook);
    red.collect_allies({}); // blue is an enemy
    red.ferrum_quality = 1.0f;

    rts_object_c* depot = unit("depot", OBJECT_DEPOT, &red);
    depot->dock_radius = 5;
    rts_object_c* harvester = unit("h", OBJECT_HARVESTER, &red);
    harvester->radius = 4;
    rts_object_c* big = unit("big", OBJECT_HARVESTER, &red);
    big->radius = 6;
    rts_object_c* foreign = unit("f", OBJECT_HARVESTER, &blue);
    foreign->radius = 1;
    rts_object_c* plain = unit("p", 0, &red);

    // Only `h` is expected to dock. It has radius 4, against `big` at 6, with a dock radius of 5.
    // `f` is of the enemy side, and `p` is not a harvester.
    environment->dock_object(depot, {harvester, big, foreign, plain}, true);
    environment->dock_object(plain, {harvester}, true); // not a carrier: nothing runs
    EXPECT_EQ(world->log, (event_log_t{"dock_object h depot"}));
    EXPECT_EQ(hook.log, (event_log_t{"Dock depot h"}));
    // The second dock took `h` away from the first record, which keeps the others.
    ASSERT_EQ(environment->orders().get_count(), 2u);
    EXPECT_EQ(names(environment->orders().get(0).sources), "[big f p]");

    world->log.clear();
    hook.log.clear();
    rts_object_c* portal = unit("portal", OBJECT_PORTAL);
    portal->portal_radius = 5;
    rts_object_c* single = unit("s", OBJECT_SINGLE, &red);
    // Only `h` is expected to teleport. `big` and the OBJECT_SINGLE object do not.
    environment->teleport_objects(portal, {harvester, big, single}, true);
    EXPECT_EQ(world->log, (event_log_t{"teleport[h] portal"}));

    world->log.clear();
    rts_object_c* ore = unit("ore");
    ore->resource_kind = 2;
    rts_object_c* rock = unit("rock"); // no resource: only a parasitic harvester takes it
    rts_object_c* fast = unit("fast");
    fast->resource_kind = 2;
    fast->get_body()->set_speed_limit(1.0f); // faster than the harvester can follow
    // `ore` is listed twice but is expected to run once, and `plain`, not being a harvester, gets
    // no harvest.
    environment->harvest({ore, rock, fast, ore}, {harvester, plain}, true);
    EXPECT_EQ(world->log, (event_log_t{"harvest[h][ore]"}));
}

TEST_F(OrderTest, AnObjectThatLeavesIsGoneFromUnitsWorldAndOrdersInTheSameTick)
{
    make_environment(nullptr);
    // These objects live on the stack, so the environment is reset at the end of the test before
    // they are destroyed.
    TickObject leaver("leaver");
    leaver.side = &red;
    // The first update, at 0.05, keeps the leaver. The second, at 0.10, reaches leave_at and
    // removes it.
    leaver.leave_at = 0.1f;
    TickObject stayer("stayer");
    stayer.side = &red;
    environment->add_object(&leaver);
    environment->add_object(&stayer);
    EXPECT_EQ(environment->units().size(), 2u);
    EXPECT_EQ(environment->get_head(), &stayer); // ordinary objects go in at the head

    environment->move_group({&leaver}, CVector3(), false, true);
    environment->dock_object(&leaver, {&stayer}, true);
    // Cleared so that the log below holds only what the two updates caused.
    world->log.clear();
    environment->update(0.05f, 0.05f);
    environment->update(0.10f, 0.05f);
    EXPECT_EQ(environment->get_object_count(), 1u);
    EXPECT_EQ(environment->units(), (rts_object_array_t{&stayer}));
    EXPECT_EQ(world->log, (event_log_t{"remove leaver"}));
    EXPECT_EQ(environment->orders().get_count(), 0u); // the move lost its source, the dock its target
    // The removal releases the leaver exactly once.
    EXPECT_EQ(leaver.releases, 1);
    environment.reset();
}

TEST_F(OrderTest, ADestroyedObjectLeavesTheWorldsOrdersAtOnce)
{
    make_environment(nullptr);
    TickObject wreck("wreck");
    environment->add_object(&wreck);
    // Marked destroyed after being added, so the next update is the first to see it.
    wreck.state_flags |= OBJECT_STATE_DESTROYED;
    environment->update(0.0f, 0.05f);
    EXPECT_EQ(world->log, (event_log_t{"stop[wreck]", "remove wreck"}));
    EXPECT_EQ(environment->get_object_count(), 1u); // still exploding in the environment
    environment.reset();
}

TEST(OrderQueueTest, NewerOrdersTakeTheirObjectsFromOlderOnes)
{
    rts_object_c a("a"), b("b"), dock("dock");
    rts_order_queue_c q;
    // Both moves hold `a`. The newer one takes it, so the older keeps only `b`.
    q.add_move({&a, &b}, CVector3(1, 0, 0), false, true);
    q.add_move({&a}, CVector3(2, 0, 0), false, true);
    ASSERT_EQ(q.get_count(), 2u);
    EXPECT_EQ(names(q.get(0).sources), "[b]");
    EXPECT_EQ(names(q.get(1).sources), "[a]");

    // The stop takes `a` and empties the second move, so the stop's add drops that move and takes
    // index 1. Its flags are 0 because it was not issued locally.
    q.add_stop({&a}, false);
    ASSERT_EQ(q.get_count(), 2u);
    EXPECT_EQ(q.get(1).type, ORDER_STOP);
    EXPECT_EQ(q.get(1).flags, 0u);

    // The dock takes `b` and empties the first move.
    q.add_dock(&dock, {&b}, true);
    q.purge_objects({&dock});
    ASSERT_EQ(q.get_count(), 1u); // the dock lost its target; the move lost `b` to the dock before
    EXPECT_EQ(q.get(0).type, ORDER_STOP);
    q.clear();
    EXPECT_EQ(q.get_count(), 0u);
}

TEST(OrderQueueTest, AStopTakesTheOnlySourceOfAMoveAndAnEmptyAddIsDroppedByTheNext)
{
    rts_object_c a("a"), b("b"), portal("portal");
    rts_order_queue_c q;
    q.add_move({&a}, CVector3(5, 0, 0), true, true);
    q.add_stop({&a}, true);
    ASSERT_EQ(q.get_count(), 1u);
    EXPECT_EQ(q.get(0).type, ORDER_STOP);
    // The move's option flag is gone with it, and the stop carries only the local flag.
    EXPECT_EQ(q.get(0).flags, ORDER_ISSUED_LOCALLY);

    q.add_move({}, CVector3(1, 2, 3), false, false); // finished from the start
    ASSERT_EQ(q.get_count(), 2u);
    EXPECT_TRUE(q.get(1).is_finished());
    // The teleport's add drops the finished record at index 1, then appends in its place.
    q.add_teleport(&portal, {&b}, false);
    ASSERT_EQ(q.get_count(), 2u);
    EXPECT_EQ(q.get(0).type, ORDER_STOP);
    EXPECT_EQ(q.get(1).type, ORDER_TELEPORT);
    EXPECT_EQ(names(q.get(1).targets), "[portal]");

    // A move order loses only the objects that leave; the dock order goes with its dock.
    rts_object_c dock("dock"), c("c");
    // These adds take `a` from the stop and `b` from the teleport, so only the move is left at the
    // end.
    q.add_move({&a, &c}, CVector3(), false, true);
    q.add_dock(&dock, {&b}, true);
    q.purge_objects({&c});
    q.purge_objects({&dock});
    ASSERT_EQ(q.get_count(), 1u);
    EXPECT_EQ(q.get(0).type, ORDER_MOVE);
    EXPECT_EQ(names(q.get(0).sources), "[a]");
}

TEST(OrderQueueTest, ClearKeepsTheBlocksAndTheNextAddReusesThem)
{
    rts_object_c a("a"), b("b"), c("c"), d("d");
    rts_order_queue_c q;
    // The second list supplies the record's sources (a, b). The harvest takes `c`, which is only a
    // target of the attack, so both records stay.
    q.add_attack({&c, &d}, {&a, &b}, true, true);
    q.add_harvest({&d}, {&c}, false);
    EXPECT_EQ(q.get(0).flags, ORDER_ATTACK_OPTION | ORDER_ISSUED_LOCALLY);
    // Records the storage of the first record's source list, to check its reuse after clear.
    const rts_object_c* const* block = q.get(0).sources.data();
    q.clear();
    EXPECT_EQ(q.get_count(), 0u);
    // Clear empties the queue but keeps its two records, reset to ORDER_NONE with empty lists that
    // keep their capacity.
    EXPECT_EQ(q.get_capacity(), 2u);
    EXPECT_EQ(q.get(0).type, ORDER_NONE);
    EXPECT_TRUE(q.get(0).sources.empty());
    EXPECT_GE(q.get(0).sources.capacity(), 2u);

    q.add_move({&b}, CVector3(7, 0, 0), false, true);
    ASSERT_EQ(q.get_count(), 1u);
    // The new move fills the first kept record, so its sources are written into the same storage.
    EXPECT_EQ(q.get(0).sources.data(), block); // the record's old block holds the new source
    EXPECT_TRUE(q.get(0).targets.empty());
    EXPECT_EQ(q.get(0).destination.x, 7.0f);
    EXPECT_EQ(q.get_capacity(), 2u);
}
