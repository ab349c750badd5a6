// The multiplayer game object: where an order runs, what its senders queue, the frame gate, the start
// protocol between a host and a client on 127.0.0.1, and the host's synchronisation of the world.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "tests/net/GameTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace nettest;

namespace {

// True when `line` occurs anywhere in the trace text.
bool Has(const std::ostringstream* trace, const std::string& line)
{
    return trace->str().find(line) != std::string::npos;
}

class Game : public ::testing::Test {
protected:
    // Every test starts with a host and a client connected over loopback; setup fails if they
    // cannot connect.
    void SetUp() override { ASSERT_TRUE(pair_.Connect()); }
    GamePair pair_;
};

} // namespace

// Without a session, every order runs locally, game logic and the frame gate are on, and no
// sender, UpdateStart or SynchronizeWorld call queues anything.
TEST(GameOffline, WithoutASessionEveryOrderRunsHereAndNothingIsSent)
{
    CMultiplayerGame game;
    for (bool issued : {true, false})
        EXPECT_TRUE(game.IsExecutedLocally(issued));
    EXPECT_TRUE(game.RunsGameLogic());
    EXPECT_TRUE(game.FrameGate());
    rts_object_c a("a");
    a.id = 5;
    game.event__Move({&a}, CVector3(1, 2, 3));
    game.event__destroyObject(&a);
    game.UpdateStart();
    game.SynchronizeWorld(10.0f);
    EXPECT_EQ(game.GetDispatcher()->GetOutgoingCount(), 0u);
}

TEST_F(Game, WhereAnOrderRunsOnHostAndClient)
{
    const struct {
        const char* name;
        CMultiplayerGame* game;
        bool issued;
        bool runs;
    } cases[] = {
        {"host issuing", &pair_.host, true, false}, // it runs at the host's next frame, as everywhere
        {"host received", &pair_.host, false, true},
        {"client issuing", &pair_.client, true, false},
        {"client received", &pair_.client, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.game->IsExecutedLocally(c.issued), c.runs);
    }
    EXPECT_TRUE(pair_.host.RunsGameLogic());
    EXPECT_FALSE(pair_.client.RunsGameLogic());
    // The host sends to 0, which Queued(host, 0) below treats as every player; the client sends
    // only to the host's id.
    EXPECT_EQ(pair_.host.GetSendTarget(), 0u);
    EXPECT_EQ(pair_.client.GetSendTarget(), pair_.host.GetSession()->GetLocalId());
}

TEST_F(Game, EachSenderQueuesItsKindForTheHostOrEveryPlayer)
{
    rts_object_c a("a"), b("b"), proto("p");
    a.id = 11;
    b.id = 12;
    proto.id = 40;
    rts_species_c side("Red");
    side.id = 2;
    const rts_object_array_t both{&a, &b}, none;
    const struct {
        const char* trace;
        std::uint16_t kind;
        std::function<void(CMultiplayerGame&)> send;
    } cases[] = {
        {"event__Move", kMsgMoveGroup, [&](CMultiplayerGame& g) { g.event__Move(both, CVector3(1, 2, 3)); }},
        {"event__Attack", kMsgAttackGroupToGroup, [&](CMultiplayerGame& g) { g.event__Attack(both, {&b}, true); }},
        {"event__Teleport", kMsgTeleportObjects, [&](CMultiplayerGame& g) { g.event__Teleport(both, &b); }},
        {"event__Harvest", kMsgHarvest, [&](CMultiplayerGame& g) { g.event__Harvest({&a}, {&b}); }},
        {"event__Dock", kMsgDockObject, [&](CMultiplayerGame& g) { g.event__Dock(&b, &a); }},
        {"event__Stop", kMsgStopCommand, [&](CMultiplayerGame& g) { g.event__Stop(both); }},
        {"event__Research", kMsgStartResearch, [&](CMultiplayerGame& g) { g.event__Research(&side, nullptr); }},
        {"event__terminateResearch", kMsgTerminateResearch,
         [&](CMultiplayerGame& g) { g.event__terminateResearch(&side, nullptr); }},
        {"event__setTactic", kMsgSetTactics, [&](CMultiplayerGame& g) { g.event__setTactic(&a, 2); }},
        {"event__destroyObject", kMsgDestroyObject, [&](CMultiplayerGame& g) { g.event__destroyObject(&a); }},
        {"event__sellObject", kMsgSellObject, [&](CMultiplayerGame& g) { g.event__sellObject(&a); }},
        {"event__repairObject", kMsgRepairObject, [&](CMultiplayerGame& g) { g.event__repairObject(&a); }},
        {"event__disrepairObject", kMsgDisrepairObject, [&](CMultiplayerGame& g) { g.event__disrepairObject(&a); }},
        {"event__blast", kMsgBlast, [&](CMultiplayerGame& g) { g.event__blast(&a); }},
        {"event__setRallyPoint", kMsgSetRallyPoint,
         [&](CMultiplayerGame& g) { g.event__setRallyPoint(&a, CVector3(4, 5, 6)); }},
        {"event__unload", kMsgUnload, [&](CMultiplayerGame& g) { g.event__unload(&a); }},
        {"event__buildObject facid: 11, objid: 77", kMsgBuildObject,
         [&](CMultiplayerGame& g) { g.event__buildObject(&proto, &a, 77, nullptr); }},
        {"event__cancelBuildObject", kMsgCancelBuildObject,
         [&](CMultiplayerGame& g) { g.event__cancelBuildObject(&proto, &a, 0); }},
    };
    const DPID hostId = pair_.host.GetSession()->GetLocalId();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trace);
        // The client's go to the host at once.
        pair_.client.GetDispatcher()->ClearOutgoing();
        c.send(pair_.client);
        auto queued = Queued(pair_.client, hostId);
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0]->GetId(), c.kind);
        EXPECT_EQ(pair_.client.GetDispatcher()->GetOutgoingCount(), 1u);
        EXPECT_TRUE(Has(pair_.clientTrace, std::string(c.trace) + "\n"));
        // The host's wait for its next frame, which runs and sends them.
        const std::size_t before = pair_.host.OwnOrders().size();
        pair_.host.GetDispatcher()->ClearOutgoing();
        c.send(pair_.host);
        // On the host the order is kept among its own orders instead of being queued for sending.
        ASSERT_EQ(pair_.host.OwnOrders().size(), before + 1);
        EXPECT_EQ(pair_.host.OwnOrders().back()->GetId(), c.kind);
        EXPECT_EQ(pair_.host.GetDispatcher()->GetOutgoingCount(), 0u);
        EXPECT_TRUE(Has(pair_.hostTrace, std::string(c.trace) + "\n"));
    }
    // The fields as the senders fill them.
    pair_.client.GetDispatcher()->ClearOutgoing();
    pair_.client.event__Harvest({&a}, {&b});
    const auto* harvest = dynamic_cast<const CHarvestMessage*>(Queued(pair_.client, hostId)[0]);
    // Harvest puts its second argument (b, id 12) in the first group and the harvesters (a, id 11)
    // in the second.
    EXPECT_EQ(harvest->GetGroup(), CIdList{12}); // the targets first
    EXPECT_EQ(harvest->GetSecondGroup(), CIdList{11});
    pair_.client.GetDispatcher()->ClearOutgoing();
    pair_.client.event__buildObject(&proto, &a, 77, "Scout 7");
    const auto* build = dynamic_cast<const CBuildObjectMessage*>(Queued(pair_.client, hostId)[0]);
    // The build message carries the product id as given, the prototype's id 40 and the factory's
    // id 11, matching the traced "facid: 11, objid: 77".
    EXPECT_EQ(build->GetObjectId(), 77u);
    EXPECT_EQ(build->GetPrototypeId(), 40u);
    EXPECT_EQ(build->GetFactoryId(), 11u);
    EXPECT_STREQ(build->GetName().c_str(), "Scout 7"); // the product travels under its name

    // Group senders with an empty list send nothing.
    pair_.host.GetDispatcher()->ClearOutgoing();
    // An empty group on either side of Move, Stop, Attack, Harvest or Teleport yields neither a
    // queued message nor an own order.
    pair_.host.event__Move(none, CVector3());
    pair_.host.event__Stop(none);
    pair_.host.event__Attack(both, none, false);
    pair_.host.event__Attack(none, both, false);
    pair_.host.event__Harvest(none, both);
    const std::size_t held = pair_.host.OwnOrders().size();
    pair_.host.event__Teleport(none, &a);
    EXPECT_EQ(pair_.host.GetDispatcher()->GetOutgoingCount(), 0u);
    EXPECT_EQ(pair_.host.OwnOrders().size(), held);
}

TEST_F(Game, TheHostWaitsForEveryPlayersReadyThenPingsAndAnnouncesTheStart)
{
    CMultiplayerGame& host = pair_.host;
    CMultiplayerGame& client = pair_.client;
    brktest::ErrorCapture warnings;
    // The host waits for the client's ready.
    host.UpdateStart();
    EXPECT_FALSE(host.GetStartState().pingRoundStarted);
    EXPECT_FALSE(host.FrameGate());
    // The second call queues nothing further: the ready message goes to the host only once.
    client.UpdateStart();
    client.UpdateStart(); // once only
    auto ready = Queued(client, host.GetSession()->GetLocalId());
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0]->GetId(), kMsgReadyToGame);
    // Deliver pumps the packets from the first game to the second until the condition holds,
    // failing on timeout.
    ASSERT_TRUE(pair_.Deliver(client, host, [&] { return host.GetStartState().readyCount == 1; }));
    EXPECT_FALSE(host.FrameGate()); // the start time is not known yet

    // The ping round: one pingGame to the client, answered.
    host.UpdateStart();
    EXPECT_TRUE(host.GetStartState().pingRoundStarted);
    EXPECT_FALSE(host.GetSession()->AllAnswered());
    ASSERT_TRUE(pair_.Deliver(host, client, [&] { return client.GetDispatcher()->GetOutgoingCount() == 1; }));
    ASSERT_TRUE(pair_.Deliver(client, host, [&] { return host.GetSession()->AllAnswered(); }));

    // The start: pingInfo and the time synchronisation to every player, the start time a round trip
    // ahead, and the two warnings.
    host.UpdateStart();
    EXPECT_TRUE(host.GetStartState().startAnnounced);
    auto announced = Queued(host, 0);
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[0]->GetId(), kMsgPingInfo);
    EXPECT_EQ(announced[1]->GetId(), kMsgTimeSync);
    const float largest = host.GetSession()->LargestRoundTrip();
    EXPECT_GE(largest, 0.0f);
    EXPECT_TRUE(host.GetStartState().startTimeKnown);
    EXPECT_NEAR(host.GetStartState().startTime, host.GetSession()->ClockSeconds() + largest, 0.5);
    EXPECT_NE(warnings.Text().find("oto ping max:"), std::string::npos);
    host.UpdateStart(); // announced once
    EXPECT_EQ(Queued(host, 0).size(), 2u);

    ASSERT_TRUE(pair_.Deliver(host, client, [&] { return client.GetStartState().startTimeKnown; }));
    // The client takes both its own and the largest round trip from the host's figure; with a
    // single client these are the same number.
    EXPECT_FLOAT_EQ(client.GetStartState().largestRoundTrip, largest);
    EXPECT_FLOAT_EQ(client.GetStartState().ownRoundTrip, largest);
    // Both step once the start has come (the round trip on loopback is far below the window).
    EXPECT_TRUE(WaitUntil([&] { return host.FrameGate() && client.FrameGate(); }));
}

TEST_F(Game, AStartTwoSecondsAheadStepsAtOnceHalfASecondAheadWaits)
{
    CMultiplayerGame& client = pair_.client;
    CNetSession* session = client.GetSession();
    // Sets the session clock to 100 s so the start times below are measured against it.
    session->StartClock(100.0);
    EXPECT_FALSE(client.FrameGate()); // no start time yet
    client.GetDispatcher()->StartTimeKnown() = true;
    client.GetDispatcher()->StartTime() = session->ClockSeconds() + 2.0f;
    // With the start 2 s ahead the gate opens at once and marks the game started.
    EXPECT_TRUE(client.FrameGate());
    EXPECT_TRUE(client.GetStartState().started);

    // Reset clears the started flag so the gate is judged afresh against a start 0.5 s ahead,
    // which keeps it shut until the clock is moved 0.01 s past the start.
    client.Reset();
    client.GetDispatcher()->StartTimeKnown() = true;
    const float start = session->ClockSeconds() + 0.5f;
    client.GetDispatcher()->StartTime() = start;
    EXPECT_FALSE(client.FrameGate());
    session->StartClock(start + 0.01);
    EXPECT_TRUE(client.FrameGate());
}

TEST_F(Game, TheHostSynchronisesAtMostEveryHalfSecondWithSendingOffMeanwhile)
{
    // Notes whether sending was on while an object's state was taken.
    struct SendingWatch : LoggingCommands {
        CNetSession* session = nullptr;
        bool sendingSeen = false;
        bool FillState(rts_object_c* o, CObjectStateBlock& b) override
        {
            sendingSeen = sendingSeen || session->IsSendingEnabled();
            return LoggingCommands::FillState(o, b);
        }
    };
    LoggingWorldScope worlds;
    SendingWatch commands;
    commands.session = pair_.host.GetSession();
    TestLevel level(&pair_.host);
    level.add(0, 101)->position = CVector3(1, 0, 0);
    level.add(0, 102);
    level.add(1, 201);
    commands.funds[2] = 1234.5;
    CMultiplayerGame& host = pair_.host;
    host.GetDispatcher()->SetLevel(level.level.get());
    host.GetDispatcher()->SetWorldCommands(&commands);
    host.GetSession()->SetSendingEnabled(true);
    bool sendingAfter = true;
    // Only the calls at 0.5, 1.0 and 0.4 add a round: 0.2 and 0.9 each come less than half a
    // second after the previous round, while 0.4 follows 1.0 and still sends.
    const float times[] = {0.2f, 0.5f, 0.9f, 1.0f, 0.4f};
    const std::uint32_t sent[] = {0, 5, 5, 10, 15}; // 2 sides + 3 objects per round
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(times[i]);
        host.SynchronizeWorld(times[i]);
        EXPECT_EQ(host.GetDispatcher()->GetOutgoingCount(), sent[i]);
        sendingAfter = sendingAfter && host.GetSession()->IsSendingEnabled();
    }
    // Sending was off during every FillState yet on again after each call, so synchronisation
    // suspends sending only while states are taken.
    EXPECT_FALSE(commands.sendingSeen);
    EXPECT_TRUE(sendingAfter);
    // The last round counted three objects, which the traced object count line also records.
    EXPECT_EQ(host.LastSyncCount(), 3u);
    EXPECT_TRUE(Has(pair_.hostTrace, "t: 0 ilosc obj: 3\n"));
    // Object 101's last synchronisation time is the argument of the final round, 0.4.
    EXPECT_FLOAT_EQ(commands.lastSync[101], 0.4f);
    auto queued = Queued(host, 0);
    // A round begins with the side messages; the first is the global data for id 2 with the funds
    // set above, and queued[2] is the first object message.
    const auto* fund = dynamic_cast<const CSynchronizeGlobalDataMessage*>(queued[0]);
    ASSERT_NE(fund, nullptr);
    EXPECT_EQ(fund->GetObjectId(), 2u);
    EXPECT_FLOAT_EQ(fund->GetFund(), 1234.5f);
    const auto* first = dynamic_cast<const CSynchronizeObjectMessage*>(queued[2]);
    ASSERT_NE(first, nullptr);
    // Objects are linked at the head: the later one first.
    EXPECT_EQ(first->GetObjectId(), 102u);

    // A client does not synchronise.
    pair_.client.GetDispatcher()->SetLevel(level.level.get());
    pair_.client.GetDispatcher()->SetWorldCommands(&commands);
    pair_.client.SynchronizeWorld(5.0f);
    EXPECT_EQ(pair_.client.GetDispatcher()->GetOutgoingCount(), 0u);
    // The level belongs to this test's TestLevel, so both dispatchers drop it before that local
    // goes away.
    pair_.client.GetDispatcher()->SetLevel(nullptr);
    host.GetDispatcher()->SetLevel(nullptr);
}
