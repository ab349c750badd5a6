// What received game commands do on the host and on a client: the world operations they run (with
// issued-locally false), what the host relays and whether before or after the order, what is dropped
// when nothing is found, the start-protocol steps, and the exact trace lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/net/GameTestSupport.h"
#include "world/behaviour/Behaviour.h"
#include "tests/net/NetMessageSupport.h"
#include "tests/support/TestSupport.h"
#include "world/level/LevelSeed.h"

using namespace nettest;

namespace {

// The trace lines since the last call, each without its time prefix.
std::vector<std::string> TakeLines(std::ostringstream* trace)
{
    std::vector<std::string> lines;
    std::istringstream in(trace->str());
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("t: ", 0) == 0)
            line = line.substr(line.find(' ', 3) + 1);
        if (line.rfind("Msg: setHostId", 0) != 0)
            lines.push_back(line);
    }
    trace->str("");
    return lines;
}

class Execution : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pair_.Connect());
        for (CMultiplayerGame* g : {&pair_.host, &pair_.client}) {
            auto& level = g == &pair_.host ? hostLevel_ : clientLevel_;
            level = std::make_unique<TestLevel>(g, g == &pair_.host ? "" : "c");
            Populate(*level);
            g->GetDispatcher()->SetLevel(level->level.get());
            g->GetDispatcher()->SetWorldCommands(&commands_);
        }
        // The client's seat holds side 2 (every object of Populate but 108); the host's holds side 3.
        pair_.host.GetDispatcher()->AssignSeatSide(pair_.client.GetSession()->GetLocalId(), 2);
        pair_.host.GetDispatcher()->AssignSeatSide(pair_.host.GetSession()->GetLocalId(), 3);
        commands_.prototypes[40] = &prototype_;
        prototype_.id = 40;
        WorldLog::probe() = [this] { return "queued " + std::to_string(Relayed().size()); };
        TakeLines(pair_.hostTrace);
        TakeLines(pair_.clientTrace);
    }
    void TearDown() override
    {
        WorldLog::probe() = nullptr;
        for (CMultiplayerGame* g : {&pair_.host, &pair_.client})
            g->GetDispatcher()->SetLevel(nullptr);
    }

    // E1: 101 (armed), 102, 103 (a resource), 104 (a harvester), 105 (a portal), 106 (a depot), 107 (a
    // factory), 108 (of side 3, the host's). E2: 201, 202.
    static void Populate(TestLevel& level)
    {
        // One gun with a missile as its shot makes an object armed; the gun owns the shot's prototype.
        auto* shot = new rts_object_c("shot");
        shot->class_flags = OBJECT_MISSILE;
        rts_object_c* armed = level.add(0, 101);
        armed->get_behaviour()->add_gun("gun", "BULLET_GUN", 0.0f, CVector3(), CVector3(0, 0, 1), 1.0f, 100.0f, 0.0f,
                                        0.0f, 0.0f, 0.0f, shot, armed, 0.0f);
        level.add(0, 102);
        rts_object_c* resource = level.add(0, 103);
        resource->resource_kind = RESOURCE_FERRUM;
        resource->side = nullptr;
        level.add(0, 104, OBJECT_HARVESTER);
        level.side(0)->ferrum_quality = 1.0f;
        level.add(0, 105, OBJECT_PORTAL)->portal_radius = 10.0f;
        level.add(0, 106, OBJECT_DEPOT)->dock_radius = 10.0f;
        level.add(0, 107, OBJECT_FACTORY);
        level.add(0, 108)->side = level.side(1);
        level.add(1, 201);
        level.add(1, 202);
    }

    // Executes the message on `game` as received from the other machine.
    void Receive(CMultiplayerGame& game, CGameMessage* message)
    {
        CMultiplayerGame& other = &game == &pair_.host ? pair_.client : pair_.host;
        CPacketRecord record;
        record.header.sender = other.GetSession()->GetLocalId();
        record.messages.AddElement(message, true);
        game.GetSession()->ExecutePacket(record);
    }
    std::vector<const CGameMessage*> Relayed() { return Queued(pair_.host, 0); }
    template <class Kind> Kind* Make(std::uint16_t id)
    {
        return static_cast<Kind*>(pair_.host.GetDispatcher()->CreatePrototypeCopy(id));
    }

    GamePair pair_;
    LoggingWorldScope worlds_;
    LoggingCommands commands_;
    rts_object_c prototype_{"proto"};
    std::unique_ptr<TestLevel> hostLevel_;
    std::unique_ptr<TestLevel> clientLevel_;
};

struct OrderCase {
    const char* name;
    std::function<CGameMessage*()> make;
    std::vector<std::string> world; // what reached the world (with the relayed count at that moment)
    bool relayed;
};

} // namespace

TEST_F(Execution, OrdersOnTheHostRunInOneEnvironmentAndAreRelayedBeforeOrAfter)
{
    auto move = [this](CIdList ids) {
        auto* m = Make<CMoveGroupMessage>(kMsgMoveGroup);
        m->SetGroup(ids);
        m->SetDestination(1, 2, 3);
        return m;
    };
    auto stop = [this](CIdList ids) {
        auto* m = Make<CStopCommandMessage>(kMsgStopCommand);
        m->SetGroup(ids);
        return m;
    };
    auto attack = [this](CIdList attackers, CIdList targets) {
        auto* m = Make<CAttackGroupToGroupMessage>(kMsgAttackGroupToGroup);
        m->SetGroup(attackers);
        m->SetSecondGroup(targets);
        m->SetAttackFlag(1);
        return m;
    };
    auto harvest = [this](CIdList targets, CIdList harvesters) {
        auto* m = Make<CHarvestMessage>(kMsgHarvest);
        m->SetFirst(targets);
        m->SetSecond(harvesters);
        return m;
    };
    auto teleport = [this](CIdList objects, CIdList portal) {
        auto* m = Make<CTeleportObjectsMessage>(kMsgTeleportObjects);
        m->SetObjects(objects);
        m->SetSecondGroup(portal);
        return m;
    };
    auto dock = [this](CIdList objects, CIdList target) {
        auto* m = Make<CDockObjectMessage>(kMsgDockObject);
        m->SetObjects(objects);
        m->SetSecondGroup(target);
        return m;
    };
    const std::vector<OrderCase> cases = {
        {"move: the first object's environment",
         [&] {
             return move({201, 101, 202, 999});
         },
         {"E2 move[201 202](1 2 3) queued 1"},
         true},
        {"move: nothing found",
         [&] {
             return move({998, 999});
         },
         {},
         false},
        {"move: no ids", [&] { return move({}); }, {}, false},
        {"stop: the last object's environment",
         [&] {
             return stop({201, 102});
         },
         {"E1 stop[201 102] queued 1"},
         true},
        {"stop: nothing found", [&] { return stop({999}); }, {}, false},
        {"attack",
         [&] {
             return attack({101, 102}, {201});
         },
         {"E1 attack[101][201] only queued 0"},
         true},
        {"attack: no targets", [&] { return attack({101}, {}); }, {}, false},
        {"attack: targets not found", [&] { return attack({101}, {998}); }, {}, false},
        {"harvest", [&] { return harvest({103}, {104}); }, {"E1 harvest[104][103] queued 0"}, true},
        {"harvest: no harvesters", [&] { return harvest({103}, {}); }, {}, false},
        {"harvest: harvesters not found", [&] { return harvest({103}, {999}); }, {}, false},
        {"teleport: the portal's environment only",
         [&] {
             return teleport({201, 101}, {105});
         },
         {"E1 teleport[101] by 105 queued 0"},
         true},
        {"teleport: portal not found", [&] { return teleport({101}, {999}); }, {}, false},
        {"teleport: nothing in the portal's environment", [&] { return teleport({201}, {105}); }, {}, false},
        {"dock", [&] { return dock({104}, {106}); }, {"E1 dock 104 at 106 queued 0"}, true},
        {"dock: dock not found", [&] { return dock({104}, {999}); }, {}, false},
        {"dock: no dock", [&] { return dock({104}, {}); }, {}, false},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        WorldLog::lines().clear();
        pair_.host.GetDispatcher()->ClearOutgoing();
        std::unique_ptr<CGameMessage> sent(c.make());
        Receive(pair_.host, sent->Clone());
        EXPECT_EQ(WorldLog::lines(), c.world);
        auto relayed = Relayed();
        ASSERT_EQ(relayed.size(), c.relayed ? 1u : 0u);
        if (c.relayed) {
            EXPECT_EQ(Hex(Write(*relayed[0]).bytes), Hex(Write(*sent).bytes));
        }
        const std::string name = sent->GetKindName();
        EXPECT_EQ(TakeLines(pair_.hostTrace),
                  (std::vector<std::string>{"execute message - " + name, "end execute message - " + name}));
        // The environment's order queue has the order as received, not issued here.
        EXPECT_EQ(pair_.host.GetDispatcher()->GetOutgoingCount(), c.relayed ? 1u : 0u);
    }
}

TEST_F(Execution, OnAClientOrdersRunAndNothingIsRelayed)
{
    auto* m = Make<CMoveGroupMessage>(kMsgMoveGroup);
    m->SetGroup({101});
    Receive(pair_.client, m);
    EXPECT_EQ(WorldLog::lines(), (log_t{"cE1 move[101](0 0 0) queued 0"}));
    EXPECT_EQ(pair_.client.GetDispatcher()->GetOutgoingCount(), 0u);
}

TEST_F(Execution, AClientsOwnOrderRunsThereOnlyWhenTheHostsCopyComesBack)
{
    CMultiplayerGame& host = pair_.host;
    CMultiplayerGame& client = pair_.client;
    rts_object_c* unit = nullptr;
    FindObjectById(clientLevel_->level.get(), 102, unit);
    clientLevel_->env(0)->move_group({unit}, CVector3(5, 0, 0), false, true);
    clientLevel_->env(0)->stop({unit}, true);
    EXPECT_TRUE(WorldLog::lines().empty());
    ASSERT_EQ(Queued(client, host.GetSession()->GetLocalId()).size(), 2u);

    // The host runs both, each after relaying it.
    ASSERT_TRUE(pair_.Deliver(client, host, [] { return WorldLog::lines().size() == 2; }));
    EXPECT_EQ(WorldLog::lines(), (log_t{"E1 move[102](5 0 0) queued 1", "E1 stop[102] queued 2"}));
    // The client runs them when the copies arrive, in order, and sends nothing more.
    ASSERT_TRUE(pair_.Deliver(host, client, [] { return WorldLog::lines().size() == 4; }));
    EXPECT_EQ(WorldLog::lines()[2], "cE1 move[102](5 0 0) queued 0");
    EXPECT_EQ(WorldLog::lines()[3], "cE1 stop[102] queued 0");
    EXPECT_EQ(client.GetDispatcher()->GetOutgoingCount(), 0u);
    // The host's own order waits for the host's next frame, then runs there and goes to every player.
    WorldLog::lines().clear();
    FindObjectById(hostLevel_->level.get(), 101, unit);
    hostLevel_->env(0)->move_group({unit}, CVector3(1, 1, 1), false, true);
    EXPECT_TRUE(WorldLog::lines().empty());
    EXPECT_TRUE(Relayed().empty());
    host.ProcessReceived();
    EXPECT_EQ(WorldLog::lines(), (log_t{"E1 move[101](1 1 1) queued 1"}));
    EXPECT_EQ(Relayed().size(), 1u);
}

TEST_F(Execution, ObjectCommandsRunOnTheObjectThenAreRelayedAndNotWhenItIsMissing)
{
    struct Case {
        std::uint16_t kind;
        std::string world;
    };
    const Case cases[] = {
        {kMsgSetTactics, "tactics 102 3 queued 0"},
        {kMsgDestroyObject, "destroy 102 queued 0"},
        {kMsgSellObject, "sell 102 queued 0"},
        {kMsgRepairObject, "repair 102 queued 0"},
        {kMsgDisrepairObject, "stop_repair 102 queued 0"},
        {kMsgBlast, "blast 102 queued 0"},
        {kMsgUnload, "unload 102 queued 0"},
        {kMsgSetRallyPoint, "rally 102 (4 5 6) queued 0"},
    };
    for (const Case& c : cases) {
        for (std::uint32_t id : {102u, 999u}) {
            SCOPED_TRACE(std::to_string(c.kind) + " on " + std::to_string(id));
            WorldLog::lines().clear();
            pair_.host.GetDispatcher()->ClearOutgoing();
            auto* m = Make<CObjectMessage>(c.kind);
            m->SetObjectId(id);
            if (auto* t = dynamic_cast<CSetTacticsMessage*>(m))
                t->SetTactics(3);
            if (auto* r = dynamic_cast<CSetRallyPointMessage*>(m))
                r->SetPoint(CVector3(4, 5, 6));
            const std::string name = m->GetKindName();
            Receive(pair_.host, m);
            EXPECT_EQ(WorldLog::lines(), id == 102 ? log_t{c.world} : log_t{});
            EXPECT_EQ(Relayed().size(), id == 102 ? 1u : 0u);
            EXPECT_EQ(TakeLines(pair_.hostTrace),
                      (std::vector<std::string>{"execute message - " + name, "end execute message - " + name}));
        }
    }
}

TEST_F(Execution, BuildObjectTheHostDrawsTheIdTheClientBuildsWithTheHostsIdAboveItsCounterBothUnderItsName)
{
    auto build = [this](std::uint32_t prototype) {
        auto* m = Make<CBuildObjectMessage>(kMsgBuildObject);
        m->Set(0x20000011, prototype, 107);
        m->Name() = "Recruit 3";
        return m;
    };
    Receive(pair_.host, build(40));
    // The host draws the id (0: a fresh one); its copy with the drawn id goes out once the factory
    // queued it (this fake world queues nothing).
    EXPECT_EQ(WorldLog::lines(), (log_t{"build 40 in 107 id 0 as Recruit 3 queued 0"}));
    EXPECT_TRUE(Relayed().empty());
    EXPECT_EQ(TakeLines(pair_.hostTrace), (std::vector<std::string>{"execute message - buildObject id: 536870929",
                                                                    "end execute message - buildObject"}));
    WorldLog::lines().clear();
    Receive(pair_.client, build(40));
    EXPECT_EQ(WorldLog::lines(),
              (log_t{"raise ids 17 queued 0", "build 40 in 107 id 536870929 as Recruit 3 queued 0"}));
    WorldLog::lines().clear();
    Receive(pair_.client, build(41)); // no such prototype
    EXPECT_TRUE(WorldLog::lines().empty());
}

TEST_F(Execution, CancelBuildObjectTheHostRelaysTheCancelledIdAClientReleasesThatObject)
{
    commands_.cancelAnswer = 202;
    auto* m = Make<CCancelBuildObjectMessage>(kMsgCancelBuildObject);
    m->Set(107, 40, 0);
    Receive(pair_.host, m);
    EXPECT_EQ(WorldLog::lines(), (log_t{"cancel_build 40 in 107 queued 0"}));
    auto relayed = Relayed();
    ASSERT_EQ(relayed.size(), 1u);
    const auto* carried = dynamic_cast<const CCancelBuildObjectMessage*>(relayed[0]);
    EXPECT_EQ(carried->GetCancelledId(), 202u);

    // The client holds 202: it leaves the world and the environment and goes back to its pool.
    WorldLog::lines().clear();
    const std::uint32_t before = clientLevel_->env(1)->get_object_count();
    Receive(pair_.client, carried->Clone());
    EXPECT_EQ(WorldLog::lines(), (log_t{"world remove 202 queued 1", "release 202 queued 1"}));
    EXPECT_EQ(clientLevel_->env(1)->get_object_count(), before - 1);
    // Not held: the factory cancels.
    WorldLog::lines().clear();
    Receive(pair_.client, carried->Clone());
    EXPECT_EQ(WorldLog::lines(), (log_t{"cancel_build 40 in 107 queued 1"}));
}

TEST_F(Execution, ResearchAndFundsFindTheSideById)
{
    auto research = [this](std::uint16_t kind, std::uint32_t side, std::uint32_t invention) {
        auto* m = Make<CStartResearchMessage>(kMsgStartResearch);
        if (kind == kMsgTerminateResearch) {
            delete m;
            auto* t = Make<CTerminateResearchMessage>(kind);
            t->SetResearch(side, invention);
            return static_cast<CGameMessage*>(t);
        }
        m->SetResearch(side, invention);
        return static_cast<CGameMessage*>(m);
    };
    // The client's seat holds side 2: its research for side 3 (the host's) and for a side that does not
    // exist is refused.
    Receive(pair_.host, research(kMsgStartResearch, 2, 70));
    Receive(pair_.host, research(kMsgTerminateResearch, 2, 70));
    Receive(pair_.host, research(kMsgStartResearch, 3, 70));
    Receive(pair_.host, research(kMsgStartResearch, 9, 70));
    Receive(pair_.host, research(kMsgStartResearch, 2, 71));
    EXPECT_EQ(WorldLog::lines(), (log_t{"start_research 2 queued 0", "terminate_research 2 queued 1"}));
    EXPECT_EQ(Relayed().size(), 2u);
    EXPECT_EQ(pair_.host.GetDispatcher()->RefusedCount(), 2u);
    // The host's own research for its side runs.
    WorldLog::lines().clear();
    pair_.host.GetSession()->ExecuteOwnMessage(*std::unique_ptr<CGameMessage>(research(kMsgStartResearch, 3, 70)));
    EXPECT_EQ(WorldLog::lines(), (log_t{"start_research 3 queued 2"}));

    WorldLog::lines().clear();
    auto* fund = Make<CSynchronizeGlobalDataMessage>(kMsgSynchronizeGlobalData);
    fund->Fill(3, 1500.25);
    Receive(pair_.client, fund->Clone());
    EXPECT_EQ(WorldLog::lines(), (log_t{"fund 3 1500.25 queued 3"}));
    // Only the host sets a fund: the same from the client changes nothing on the host.
    WorldLog::lines().clear();
    Receive(pair_.host, fund);
    EXPECT_TRUE(WorldLog::lines().empty());
}

TEST_F(Execution, TheHostRefusesAClientsMessagesForWhatItDoesNotHoldAndTheHostsOwnKinds)
{
    const DPID clientId = pair_.client.GetSession()->GetLocalId();
    auto move = [this](CIdList ids) {
        auto* m = Make<CMoveGroupMessage>(kMsgMoveGroup);
        m->SetGroup(ids);
        return static_cast<CGameMessage*>(m);
    };
    auto object = [this](std::uint16_t kind, std::uint32_t id) {
        auto* m = Make<CObjectMessage>(kind);
        m->SetObjectId(id);
        return static_cast<CGameMessage*>(m);
    };
    auto twoGroups = [this](std::uint16_t kind, CIdList first, CIdList second) {
        auto* m = Make<CGroupToGroupMessage>(kind);
        m->SetGroup(first);
        m->SetSecondGroup(second);
        return static_cast<CGameMessage*>(m);
    };
    auto build = [this](std::uint32_t factory) {
        auto* m = Make<CBuildObjectMessage>(kMsgBuildObject);
        m->Set(0, 40, factory);
        return static_cast<CGameMessage*>(m);
    };
    auto research = [this](std::uint32_t side) {
        auto* m = Make<CStartResearchMessage>(kMsgStartResearch);
        m->SetResearch(side, 70);
        return static_cast<CGameMessage*>(m);
    };
    struct Case {
        const char* name;
        std::function<CGameMessage*()> make;
    };
    const std::vector<Case> refused = {
        {"a move of the host's unit", [&] { return move({108}); }},
        {"a move of a mixed group",
         [&] {
             return move({102, 108});
         }},
        {"a stop of the host's unit",
         [&] {
             auto* m = Make<CStopCommandMessage>(kMsgStopCommand);
             m->SetGroup({108});
             return static_cast<CGameMessage*>(m);
         }},
        {"an attack by the host's unit", [&] { return twoGroups(kMsgAttackGroupToGroup, {108}, {102}); }},
        {"a harvest by the host's unit", [&] { return twoGroups(kMsgHarvest, {103}, {108}); }},
        {"a dock of the host's unit", [&] { return twoGroups(kMsgDockObject, {108}, {106}); }},
        {"a teleport of a mixed group",
         [&] {
             return twoGroups(kMsgTeleportObjects, {101, 108}, {105});
         }},
        {"a resource ordered (no side)", [&] { return move({103}); }},
        {"tactics for the host's unit", [&] { return object(kMsgSetTactics, 108); }},
        {"the host's unit destroyed", [&] { return object(kMsgDestroyObject, 108); }},
        {"the host's unit sold", [&] { return object(kMsgSellObject, 108); }},
        {"a rally point of the host's unit", [&] { return object(kMsgSetRallyPoint, 108); }},
        {"a build at the host's factory", [&] { return build(108); }},
        {"research for the host's side", [&] { return research(3); }},
        {"startGame", [&] { return Make<CGameMessage>(kMsgStartGame); }},
        {"setHostID", [&] { return object(kMsgSetHostId, clientId); }},
        {"pingInfo", [&] { return Make<CGameMessage>(kMsgPingInfo); }},
        {"timeSync", [&] { return Make<CGameMessage>(kMsgTimeSync); }},
        {"synchronizeObject", [&] { return object(kMsgSynchronizeObject, 102); }},
        {"synchronizeGlobalData", [&] { return object(kMsgSynchronizeGlobalData, 2); }},
        {"setTrackObj", [&] { return object(kMsgSetTrackObj, 102); }},
    };
    brktest::ErrorCapture warnings;
    const DPID hostBefore = pair_.host.GetSession()->GetHostId();
    // A minute between the cases: each one's warning is within the sender's allowance.
    double now = 0.0;
    pair_.host.GetDispatcher()->SetWarningClock([&] { return now; });
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        now += 60.0;
        WorldLog::lines().clear();
        pair_.host.GetDispatcher()->ClearOutgoing();
        warnings.Clear();
        std::unique_ptr<CGameMessage> sent(c.make());
        Receive(pair_.host, sent->Clone());
        EXPECT_TRUE(WorldLog::lines().empty());
        EXPECT_TRUE(Relayed().empty());
        EXPECT_NE(warnings.Text().find("refused a message from player " + std::to_string(clientId) + ": " +
                                       sent->GetKindName()),
                  std::string::npos)
            << warnings.Text();
        const std::string text = warnings.Text();
        EXPECT_EQ(text.find("refused"), text.rfind("refused")) << "one line only: " << text;
    }
    EXPECT_EQ(pair_.host.GetDispatcher()->RefusedCount(), refused.size());
    // A client that sends refused messages without pause fills no log: a burst of lines, then one each
    // spacing, and the next line says how many were left out.
    {
        warnings.Clear();
        now += 600.0;
        const int burst = static_cast<int>(CMessageDispatcher::kWarningBurst);
        for (int i = 0; i < burst + 15; ++i)
            Receive(pair_.host, refused.front().make());
        const std::string flood = warnings.Text();
        auto count = [](const std::string& text, const std::string& what) {
            int n = 0;
            for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(count(flood, "refused a message from player " + std::to_string(clientId)), burst) << flood;
        warnings.Clear();
        now += CMessageDispatcher::kWarningSpacingSeconds;
        Receive(pair_.host, refused.front().make());
        EXPECT_NE(warnings.Text().find("(15 more from player " + std::to_string(clientId) + " left out before)"),
                  std::string::npos)
            << warnings.Text();
        pair_.host.GetDispatcher()->SetWarningClock(nullptr);
    }
    EXPECT_EQ(pair_.host.GetSession()->GetHostId(), hostBefore);
    EXPECT_FALSE(pair_.host.GetStartState().startTimeKnown);

    // Its orders for its own units still run and go to every player; an object already gone is no
    // reason to refuse.
    WorldLog::lines().clear();
    Receive(pair_.host, move({102, 999}));
    EXPECT_EQ(WorldLog::lines(), (log_t{"E1 move[102](0 0 0) queued 1"}));
    EXPECT_EQ(Relayed().size(), 1u);

    // A client takes orders and the host's kinds only from the host: the same from another player
    // (a third machine the host forwarded) runs nowhere.
    WorldLog::lines().clear();
    for (CGameMessage* m : {move({102}), object(kMsgSynchronizeObject, 102), object(kMsgSetHostId, 77)}) {
        CPacketRecord record;
        record.header.sender = clientId + 50;
        record.messages.AddElement(m, true);
        pair_.client.GetSession()->ExecutePacket(record);
    }
    EXPECT_TRUE(WorldLog::lines().empty());
    EXPECT_EQ(pair_.client.GetDispatcher()->RefusedCount(), 3u);
    EXPECT_NE(pair_.client.GetSession()->GetHostId(), 77u);
}

TEST_F(Execution, SynchronizeObjectAppliesTheBlockAndTracesTheIdWithoutAnEndLine)
{
    auto* m = Make<CSynchronizeObjectMessage>(kMsgSynchronizeObject);
    m->SetObjectId(102);
    m->Block().position = CVector3(7, 0, 0);
    Receive(pair_.client, m);
    auto* missing = Make<CSynchronizeObjectMessage>(kMsgSynchronizeObject);
    missing->SetObjectId(999);
    Receive(pair_.client, missing);
    EXPECT_EQ(WorldLog::lines(), (log_t{"apply 102 x 7 queued 0"}));
    EXPECT_EQ(TakeLines(pair_.clientTrace), (std::vector<std::string>{"execute message - synchronizeObject: 102",
                                                                      "execute message - synchronizeObject: 999"}));
}

TEST_F(Execution, PingInfoGivesTheRoundTripsAndTheTimeSynchronisationTheStart)
{
    CMultiplayerGame& client = pair_.client;
    const DPID self = client.GetSession()->GetLocalId();
    auto* info = Make<CPingInfoMessage>(kMsgPingInfo);
    info->AddEntry(self, 0.2f);
    info->AddEntry(self + 100, 0.4f);
    Receive(client, info);
    EXPECT_FLOAT_EQ(client.GetStartState().ownRoundTrip, 0.2f);
    EXPECT_FLOAT_EQ(client.GetStartState().largestRoundTrip, 0.4f);
    client.GetSession()->StartClock(50.0);
    Receive(client, Make<CTimeSyncMessage>(kMsgTimeSync));
    EXPECT_TRUE(client.GetStartState().startTimeKnown);
    EXPECT_NEAR(client.GetStartState().startTime, 50.1f, 0.05f);
    EXPECT_EQ(TakeLines(pair_.clientTrace),
              (std::vector<std::string>{"execute message - pingInfo", "end execute message - pingInfo"}));
}

TEST_F(Execution, ReadyToGameCountsAKnownPlayersChangeOnTheHostOnly)
{
    const DPID clientId = pair_.client.GetSession()->GetLocalId();
    auto ready = [this](DPID id) {
        auto* m = Make<CReadyToGameMessage>(kMsgReadyToGame);
        m->SetObjectId(id);
        return m;
    };
    Receive(pair_.client, ready(clientId));
    EXPECT_EQ(pair_.client.GetStartState().readyCount, 0u);
    Receive(pair_.host, ready(clientId + 50)); // nobody known
    EXPECT_EQ(pair_.host.GetStartState().readyCount, 0u);
    Receive(pair_.host, ready(clientId));
    Receive(pair_.host, ready(clientId)); // a copy
    EXPECT_EQ(pair_.host.GetStartState().readyCount, 1u);
    EXPECT_TRUE(pair_.host.GetSession()->AllReady(pair_.host.GetSession()->GetLocalId()));
}

TEST_F(Execution, TheRemainingKindsAndTheirTraces)
{
    auto* cancel = Make<CCancelCommandMessage>(kMsgCancelCommand);
    cancel->SetObjectId(101);
    Receive(pair_.client, cancel);
    // The host's start carries the world's seed, which becomes the client's seed setting.
    auto* start = Make<CStartGameMessage>(kMsgStartGame);
    start->SetSeed(5);
    Receive(pair_.client, start);
    EXPECT_EQ(pair_.client.SessionSeed(), std::optional<std::uint32_t>(5u));
    EXPECT_EQ(get_world_seed(), std::optional<std::uint32_t>(5u));
    Receive(pair_.client, Make<CLobbySlotMessage>(kMsgLobbySlot));
    Receive(pair_.client, Make<CSetDialogPlayersInfoMessage>(kMsgSetDialogPlayersInfo));
    // The host's id last: from then on only the new id counts as the host's.
    auto* host = Make<CSetHostIdMessage>(kMsgSetHostId);
    host->SetObjectId(pair_.host.GetSession()->GetLocalId() + 7);
    Receive(pair_.client, host);
    EXPECT_EQ(pair_.client.GetSession()->GetHostId(), pair_.host.GetSession()->GetLocalId() + 7);
    EXPECT_TRUE(WorldLog::lines().empty());
    EXPECT_EQ(TakeLines(pair_.clientTrace),
              (std::vector<std::string>{"execute message - cancelCommand", "end execute message - cancelCommand",
                                        "execute message - startGame", "the session's world seed: 5",
                                        "execute msg setDialogPlayersInfo", "end execute msg setDialogPlayersInfo",
                                        "execute message - setHostID", "end execute message - setHostID"}));
}

namespace {

// The lines of an environment's speech log, where the level's message windows find them.
std::vector<std::string> Notices(const rts_environment_c* environment)
{
    std::vector<std::string> lines;
    for (const auto& line : environment->speech_log())
        lines.push_back(line.text.c_str());
    return lines;
}

} // namespace

TEST_F(Execution, AClientThatLeavesIsNamedOnTheHostAndItsSeatTakesNoMoreOrders)
{
    const DPID clientId = pair_.client.GetSession()->GetLocalId();
    pair_.client.GetSession()->CloseSession();
    ASSERT_TRUE(WaitUntil([&] {
        pair_.host.ProcessReceived();
        return !Notices(hostLevel_->env(0)).empty();
    }));
    EXPECT_EQ(Notices(hostLevel_->env(0)), (std::vector<std::string>{"cid has left the game"}));
    // The game goes on; an order in the leaver's name (its own unit) no longer runs.
    WorldLog::lines().clear();
    auto* m = Make<CMoveGroupMessage>(kMsgMoveGroup);
    m->SetGroup({102});
    CPacketRecord record;
    record.header.sender = clientId;
    record.messages.AddElement(m, true);
    pair_.host.GetSession()->ExecutePacket(record);
    EXPECT_TRUE(WorldLog::lines().empty());
    EXPECT_EQ(pair_.host.GetDispatcher()->RefusedCount(), 1u);
    EXPECT_FALSE(hostLevel_->level->has_ended());
    EXPECT_FALSE(pair_.host.HostGone());
}

TEST_F(Execution, WhenTheHostLeavesTheClientShowsItAndItsLevelEndsAfterTheNotice)
{
    pair_.client.GetSession()->StartClock(0.0);
    pair_.host.GetSession()->CloseSession();
    ASSERT_TRUE(WaitUntil([&] {
        pair_.client.ProcessReceived();
        return pair_.client.HostGone();
    }));
    EXPECT_EQ(Notices(clientLevel_->env(0)), (std::vector<std::string>{"The host hal has left: the game ends"}));
    EXPECT_FALSE(clientLevel_->level->has_ended()); // the notice is on screen first
    const float told = pair_.client.GetSession()->ClockSeconds();
    ASSERT_TRUE(WaitUntil([&] {
        pair_.client.ProcessReceived();
        return clientLevel_->level->has_ended();
    }));
    EXPECT_GE(pair_.client.GetSession()->ClockSeconds() - told, CMultiplayerGame::kHostGoneNoticeSeconds - 0.1f);
    EXPECT_EQ(clientLevel_->level->get_outcome(), 0); // no result: back to the menu
}
