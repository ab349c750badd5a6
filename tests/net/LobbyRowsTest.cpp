// What the lobby's messages do on the host and on a client with a lobby registered with the session:
// which lobby call each reaches, that a received table with a value that indexes nothing is ignored
// whole, that the host answers a table request to its sender, and that the host's departure reaches a
// client's lobby through the queued notice.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/NetLobby.h"
#include "tests/net/GameTestSupport.h"

using namespace nettest;

namespace {

// Writes each lobby call the session makes into `calls` as one text line, in arrival order.
// `table` and `maps` are what HasTable and MapCount answer, so a test can flip them to see what a
// lobby without its table, or with fewer maps, is given.
class RecordingLobby final : public CNetLobby {
public:
    bool HasTable() const override { return table; }
    int MapCount() const override { return maps; }
    void OnSlotRequest(DPID player, std::uint8_t flag, std::uint32_t kind) override
    {
        calls.push_back("request " + std::to_string(player) + " " + std::to_string(flag) + " " + std::to_string(kind));
    }
    void ApplySlotColour(DPID player, std::int32_t colour) override
    {
        calls.push_back("colour " + std::to_string(player) + " " + std::to_string(colour));
    }
    void ApplyPlayersInfo(const CSetDialogPlayersInfoMessage& info) override
    {
        // Logs the entry count and option words 4 and 5, which the tests treat as game type and
        // map (see Table).
        calls.push_back("table " + std::to_string(info.GetEntries().size()) + " type " +
                        std::to_string(info.Options().Word(4)) + " map " + std::to_string(info.Options().Word(5)));
    }
    // Adds one seat with id 77 and sets word 4 to 2, so the answer the host queues can be told
    // apart from the empty request that caused it.
    void FillPlayersInfo(CSetDialogPlayersInfoMessage& info) override
    {
        CPlayerEntry e;
        e.playerId = 77;
        e.colour = 5;
        e.state = 2;
        info.AddPlayer(e, "seat");
        info.Options().SetWord(4, 2);
        calls.push_back("fill");
    }
    void StartGame(const CIdList& players) override
    {
        std::string text = "start";
        for (std::uint32_t id : players)
            text += " " + std::to_string(id);
        calls.push_back(text);
    }
    void OnPlayerJoined(const CPlayerInfo& player) override
    {
        calls.push_back("joined " + std::to_string(player.GetId()));
    }
    void OnPlayerGone(const CPlayerInfo& player) override { calls.push_back("gone " + std::to_string(player.GetId())); }
    void OnHostLeft() override { calls.push_back("host left"); }

    bool table = true;
    // With 3 maps the valid map words are 0 to 2: map 2 is accepted and map 3 is rejected in
    // AReceivedTableWithAValueOutOfRangeIsIgnoredWhole.
    int maps = 3;
    std::vector<std::string> calls;
};

class LobbyRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT failure here ends the test before any lobby is registered, so no test runs on
        // an unconnected pair.
        ASSERT_TRUE(pair_.Connect());
        pair_.host.GetSession()->SetLobby(&hostLobby_);
        pair_.client.GetSession()->SetLobby(&clientLobby_);
    }
    // The lobbies are declared after pair_ and are therefore destroyed before it. Unregistering
    // them here keeps the sessions from holding dangling lobby pointers while GamePair closes
    // them.
    void TearDown() override
    {
        pair_.host.GetSession()->SetLobby(nullptr);
        pair_.client.GetSession()->SetLobby(nullptr);
    }
    // Runs the message through ExecutePacket as if it came from the other game's local id. The
    // message takes the receive path without the network or the stopped workers.
    void Receive(CMultiplayerGame& game, CGameMessage* message)
    {
        CMultiplayerGame& other = &game == &pair_.host ? pair_.client : pair_.host;
        CPacketRecord record;
        record.header.sender = other.GetSession()->GetLocalId();
        record.messages.AddElement(message, true);
        game.GetSession()->ExecutePacket(record);
    }
    // Both games' messages are copied from the host dispatcher's prototypes. The static_cast holds
    // only while `id` is the wire id of Kind.
    template <class Kind> Kind* Make(std::uint16_t id)
    {
        return static_cast<Kind*>(pair_.host.GetDispatcher()->CreatePrototypeCopy(id));
    }
    CLobbySlotMessage* Slot(DPID id, std::uint8_t flag, std::uint32_t kind, std::uint32_t value)
    {
        auto* m = Make<CLobbySlotMessage>(kMsgLobbySlot);
        m->Set(id, flag, kind, value);
        return m;
    }
    // A sound table of two seats on map 1 in game type 1.
    CSetDialogPlayersInfoMessage* Table()
    {
        auto* m = Make<CSetDialogPlayersInfoMessage>(kMsgSetDialogPlayersInfo);
        // Colour 7, team 7, state 2 and side 1 are each the highest value still accepted: the next
        // value up of each is rejected below. Entry b sets only state and colour.
        CPlayerEntry a;
        a.playerId = 11;
        a.colour = 7;
        a.team = 7;
        a.state = 2;
        a.side = 1;
        CPlayerEntry b;
        b.state = 1;
        b.colour = 0;
        m->AddPlayer(a, "ann");
        m->AddPlayer(b, "");
        m->Options().SetWord(4, 1);
        m->Options().SetWord(5, 1);
        return m;
    }
    DPID HostId() { return pair_.host.GetSession()->GetLocalId(); }
    DPID ClientId() { return pair_.client.GetSession()->GetLocalId(); }

    GamePair pair_;
    RecordingLobby hostLobby_;
    RecordingLobby clientLobby_;
};

TEST_F(LobbyRows, SlotChangesReachTheHostsTableAndTheClientsColour)
{
    const DPID c = ClientId();
    // Four kinds are sent with flag 1, but the expected log holds only kinds 0 to 2, so kind 3
    // reaches no lobby call on the host.
    for (std::uint32_t kind : {0u, 1u, 2u, 3u})
        Receive(pair_.host, Slot(c, 1, kind, 0));
    Receive(pair_.host, Slot(c, 0, 0, 0));
    const std::string id = std::to_string(c);
    EXPECT_EQ(hostLobby_.calls, (std::vector<std::string>{"request " + id + " 1 0", "request " + id + " 1 1",
                                                          "request " + id + " 1 2", "request " + id + " 0 0"}));
    // On a client the value is the colour the host gave; one that names no colour is ignored.
    const DPID h = HostId();
    // Only 7 gives a colour call. 8 and 0xFFFFFFFF fall outside colours 0 to 7 and are dropped.
    Receive(pair_.client, Slot(h, 0, 0, 7));
    Receive(pair_.client, Slot(h, 0, 0, 8));
    Receive(pair_.client, Slot(h, 0, 0, 0xFFFFFFFFu));
    EXPECT_EQ(clientLobby_.calls, (std::vector<std::string>{"colour " + std::to_string(h) + " 7"}));
}

TEST_F(LobbyRows, NothingReachesALobbyWithoutItsTable)
{
    // With HasTable false, neither the slot, the host's table request nor the client's table
    // reaches a lobby. The host also queues no answer to the client.
    hostLobby_.table = false;
    clientLobby_.table = false;
    Receive(pair_.host, Slot(ClientId(), 1, 0, 0));
    Receive(pair_.host, Make<CSetDialogPlayersInfoMessage>(kMsgSetDialogPlayersInfo));
    Receive(pair_.client, Table());
    EXPECT_TRUE(hostLobby_.calls.empty());
    EXPECT_TRUE(clientLobby_.calls.empty());
    EXPECT_TRUE(Queued(pair_.host, ClientId()).empty());
}

TEST_F(LobbyRows, TheHostAnswersATableRequestToItsSender)
{
    // An empty table arriving at the host counts as a request: the host fills it through its lobby
    // and queues it for the sender.
    Receive(pair_.host, Make<CSetDialogPlayersInfoMessage>(kMsgSetDialogPlayersInfo));
    EXPECT_EQ(hostLobby_.calls, (std::vector<std::string>{"fill"}));
    const auto queued = Queued(pair_.host, ClientId());
    ASSERT_EQ(queued.size(), 1u);
    const auto* answer = dynamic_cast<const CSetDialogPlayersInfoMessage*>(queued[0]);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->GetWireId(), kMsgSetDialogPlayersInfo); // it reads as its kind on the wire
    ASSERT_EQ(answer->GetEntries().size(), 1u);
    EXPECT_EQ(answer->GetEntries()[0].playerId, 77u);
    EXPECT_EQ(answer->Options().Word(4), 2u);
    // Nothing is queued for destination 0, so the answer is not sent to everyone.
    EXPECT_TRUE(Queued(pair_.host, 0).empty());
}

TEST_F(LobbyRows, AClientTakesASoundTableAndTracesTheLevel)
{
    Receive(pair_.client, Table());
    EXPECT_EQ(clientLobby_.calls, (std::vector<std::string>{"table 2 type 1 map 1"}));
    // The client's dispatcher trace records the map word (1) under this text.
    EXPECT_NE(pair_.clientTrace->str().find("numer levelu : 1"), std::string::npos);
    // A table without entries changes nothing.
    clientLobby_.calls.clear();
    // An empty table sent to the client is not a request there, and no lobby call follows.
    Receive(pair_.client, Make<CSetDialogPlayersInfoMessage>(kMsgSetDialogPlayersInfo));
    EXPECT_TRUE(clientLobby_.calls.empty());
}

TEST_F(LobbyRows, AReceivedTableWithAValueOutOfRangeIsIgnoredWhole)
{
    // Each case spoils one field of an otherwise sound table. The expectation is that the whole
    // table is dropped, not just the bad entry.
    struct Case {
        const char* what;
        void (*spoil)(CSetDialogPlayersInfoMessage&);
    };
    const Case cases[] = {
        {"colour 8", [](CSetDialogPlayersInfoMessage& m) { m.Entries()[1].colour = 8; }},
        {"colour -1", [](CSetDialogPlayersInfoMessage& m) { m.Entries()[0].colour = -1; }},
        {"team 8", [](CSetDialogPlayersInfoMessage& m) { m.Entries()[0].team = 8; }},
        {"team -3", [](CSetDialogPlayersInfoMessage& m) { m.Entries()[1].team = -3; }},
        {"state 3", [](CSetDialogPlayersInfoMessage& m) { m.Entries()[0].state = 3; }},
        {"state -1", [](CSetDialogPlayersInfoMessage& m) { m.Entries()[1].state = -1; }},
        {"side 2", [](CSetDialogPlayersInfoMessage& m) { m.Entries()[0].side = 2; }},
        {"game type 3", [](CSetDialogPlayersInfoMessage& m) { m.Options().SetWord(4, 3); }},
        {"game type -1", [](CSetDialogPlayersInfoMessage& m) { m.Options().SetWord(4, 0xFFFFFFFFu); }},
        {"map 3 of 3", [](CSetDialogPlayersInfoMessage& m) { m.Options().SetWord(5, 3); }},
        {"map -1", [](CSetDialogPlayersInfoMessage& m) { m.Options().SetWord(5, 0xFFFFFFFFu); }},
        {"nine entries",
         [](CSetDialogPlayersInfoMessage& m) {
             // Two entries plus seven makes nine, one more than the eight a table may carry.
             for (int i = 0; i < 7; ++i)
                 m.AddPlayer(CPlayerEntry{}, "");
         }},
    };
    for (const Case& c : cases) {
        CSetDialogPlayersInfoMessage* m = Table();
        c.spoil(*m);
        Receive(pair_.client, m);
        EXPECT_TRUE(clientLobby_.calls.empty()) << c.what;
        clientLobby_.calls.clear();
    }
    // Eight entries and the last map are still taken; so is map 0 while the list is empty.
    CSetDialogPlayersInfoMessage* full = Table();
    // Two entries plus six reaches the limit of eight, and map word 2 is the last of the 3 maps,
    // so this table is applied.
    for (int i = 0; i < 6; ++i)
        full->AddPlayer(CPlayerEntry{}, "");
    full->Options().SetWord(5, 2);
    Receive(pair_.client, full);
    // With MapCount 0, map 0 is still accepted, but noMapsBad keeps Table's map 1 and is dropped.
    // The log therefore gains only "table 2 type 1 map 0".
    clientLobby_.maps = 0;
    CSetDialogPlayersInfoMessage* noMaps = Table();
    noMaps->Options().SetWord(5, 0);
    Receive(pair_.client, noMaps);
    CSetDialogPlayersInfoMessage* noMapsBad = Table();
    Receive(pair_.client, noMapsBad);
    EXPECT_EQ(clientLobby_.calls, (std::vector<std::string>{"table 8 type 1 map 2", "table 2 type 1 map 0"}));
}

TEST_F(LobbyRows, StartGameAndThePlayerNoticesReachTheLobby)
{
    // The lobby's StartGame receives the player ids in the order they were set in the message.
    auto* start = Make<CStartGameMessage>(kMsgStartGame);
    start->SetValues({HostId(), ClientId()});
    Receive(pair_.client, start);
    EXPECT_EQ(clientLobby_.calls,
              (std::vector<std::string>{"start " + std::to_string(HostId()) + " " + std::to_string(ClientId())}));
    clientLobby_.calls.clear();

    CPlayerInfo other;
    other.SetId(4242);
    // The notices are executed directly rather than through a packet. Each make_unique temporary
    // lives until the end of its statement.
    pair_.client.GetSession()->ExecuteMessage(*std::make_unique<CPlayerJoinedNotice>(other));
    pair_.client.GetSession()->ExecuteMessage(*std::make_unique<CPlayerLeftNotice>(other));
    EXPECT_EQ(clientLobby_.calls, (std::vector<std::string>{"joined 4242", "gone 4242"}));
}

TEST_F(LobbyRows, TheHostLeavingEndsTheClientsLobbyOnTheMainThread)
{
    const std::string gone = "gone " + std::to_string(HostId());
    pair_.host.GetSession()->SetLobby(nullptr);
    pair_.host.GetSession()->CloseSession();
    // The client logs nothing until ProcessReceived runs on the test thread, which shows the
    // departure is queued and then handled there.
    ASSERT_TRUE(WaitUntil([&] {
        pair_.client.ProcessReceived();
        return !clientLobby_.calls.empty();
    }));
    // The host's departure gives two calls in order: OnPlayerGone for the host id, then
    // OnHostLeft.
    EXPECT_EQ(clientLobby_.calls, (std::vector<std::string>{gone, "host left"}));
}

} // namespace
