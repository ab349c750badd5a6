// The lobby over real sessions on 127.0.0.1: a host and two clients in one process, each with its own
// session and its own lobby dialog (created without its modal loop); the test runs the lobbies' 100 ms
// ticks in turn. Requests of the clients, the host's table reaching every player, the start with the
// game-setup record it fills, game type 2, the host leaving, and received tables that index nothing.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "frontend/LobbyDialog.h"
#include "frontend/LobbyOptionsDialog.h"
#include "net/GameMessageDispatcher.h"
#include "net/MultiplayerGame.h"
#include "net/NetSession.h"
#include "tests/frontend/MenuScreenTestSupport.h"

namespace {

using namespace plat::ui;
using menutest::kMenuScript;

// A session port no other socket holds now, and sessions on loopback only.
void UseFreshPort()
{
    setenv("BRANDELKORUM_NET_LOOPBACK", "1", 1);
    int sock = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    close(sock);
    setenv("BRANDELKORUM_NET_PORT", std::to_string(ntohs(address.sin_port)).c_str(), 1);
}

// The seats of a lobby as "state:id:colour:team:side" words.
std::string Seats(CLobbyDialog& lobby)
{
    std::string out;
    for (const CLobbySlot& s : lobby.GetLobbyState()->Slots())
        out += std::to_string(s.state) + ":" + std::to_string(s.GetId()) + ":" + std::to_string(s.colour) + ":" +
               std::to_string(s.team) + ":" + std::to_string(s.side) + " ";
    return out + "type " + std::to_string(lobby.GameType()) + " map " + std::to_string(lobby.MapIndex());
}

class LobbyTest : public menutest::MenuTest {
public:
    static constexpr int kPlayers = 3; // the host, then two clients

    LobbyTest()
    {
        world.procedures["getStringLocalize"] = "string getStringLocalize(){ return \"lobby.txt\"; }\n";
        world.Write();
        world.files.Add("menu\\lobby.txt", "closed\r\ncomputer\r\nopen\r\neach\r\nteams\r\ncomputers\r\n");
        LoadMenuScript(host, kMenuScript);
        UseFreshPort();
        std::memcpy(application_.bytes, "ABCFABS 5.2.8", 13);
        for (int i = 0; i < kPlayers; ++i) {
            setups[i].AddMap({"alpha", 8});
            setups[i].AddMap({"beta", 4});
            games[i] = std::make_unique<CMultiplayerGame>();
            games[i]->GetSession()->Initialize(&DPSPGUID_TCPIP, nullptr);
            games[i]->GetSession()->SetApplicationGuid(&application_);
            auto stream = std::make_unique<std::ostringstream>();
            traces[i] = stream.get();
            games[i]->GetDispatcher()->SetTraceStream(std::move(stream));
        }
    }
    ~LobbyTest() override
    {
        for (int i = kPlayers - 1; i >= 0; --i) {
            if (lobbies[i] && lobbies[i]->IsCreated())
                lobbies[i]->DestroyWindow();
            lobbies[i].reset();
            try {
                games[i]->GetSession()->CloseSession();
            } catch (const CDirectPlayException&) {
            }
        }
        ForgetScriptPath(&host);
    }

    CNetSession* Session(int i) { return games[i]->GetSession(); }
    DPID Id(int i) { return Session(i)->GetLocalId(); }

    void OpenLobby(int i)
    {
        lobbies[i] = std::make_unique<CLobbyDialog>(&setups[i], Session(i), &host, 902, nullptr, MenuSounds{});
        ASSERT_TRUE(lobbies[i]->CreateModeless());
    }
    // Runs every open lobby's tick in turn until `done` holds (false after the limit).
    bool TickUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            for (auto& lobby : lobbies)
                if (lobby && lobby->Result() < 0)
                    lobby->OnTimer();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return true;
    }
    bool AllEqual()
    {
        const std::string first = Seats(*lobbies[0]);
        for (int i = 1; i < kPlayers; ++i)
            if (lobbies[i] && lobbies[i]->Result() < 0 && Seats(*lobbies[i]) != first)
                return false;
        return true;
    }

    // The host makes the game and opens its lobby.
    void Host()
    {
        CSessionInfo info;
        info.SetGuid(application_);
        info.SetName("hal");
        info.SetMaxPlayers(8);
        info.SetFlags(0x40);
        Session(0)->CreateSession(&info, "hal");
        OpenLobby(0);
    }
    // Client i finds the game, joins it and opens its lobby.
    void Join(int i)
    {
        const CSessionInfo* found = nullptr;
        for (int attempt = 0; attempt < 200 && found == nullptr; ++attempt) {
            Session(i)->EnumSessions(nullptr, 0);
            CList<CSessionInfo>* list = Session(i)->GetSessionList();
            if (!list->IsEmpty())
                found = list->GetHeadElement();
        }
        ASSERT_NE(found, nullptr);
        Session(i)->JoinSession(found, i == 1 ? "ann" : "bob");
        OpenLobby(i);
    }
    // The host makes the game; the clients join one by one, each opening its lobby, until every table is
    // the host's with all three players seated.
    void Gather()
    {
        Host();
        for (int i = 1; i < kPlayers; ++i) {
            Join(i);
            const int seated = i + 1;
            ASSERT_TRUE(TickUntil([&] {
                int n = 0;
                for (const CLobbySlot& s : lobbies[0]->GetLobbyState()->Slots())
                    n += s.GetId() != 0 ? 1 : 0;
                return n == seated && AllEqual();
            })) << Seats(*lobbies[0])
                << " / " << Seats(*lobbies[i]) << " results " << lobbies[0]->Result() << " " << lobbies[i]->Result()
                << " host " << Session(i)->GetHostId() << " " << Id(0) << "\n"
                << traces[0]->str() << "\n----\n"
                << traces[i]->str();
        }
    }

    CScriptHost host;
    GUID application_{};
    CSavegameCatalogue setups[kPlayers];
    std::unique_ptr<CMultiplayerGame> games[kPlayers];
    std::unique_ptr<CLobbyDialog> lobbies[kPlayers];
    std::ostringstream* traces[kPlayers] = {};
};

TEST_F(LobbyTest, JoiningPlayersAreSeatedEverywhereAndRequestsWaitForTheHostsTable)
{
    Gather();
    CLobbyState& host = *lobbies[0]->GetLobbyState();
    EXPECT_EQ(host.Slot(0).GetId(), Id(0));
    EXPECT_EQ(host.Slot(1).GetId(), Id(1));
    EXPECT_EQ(host.Slot(2).GetId(), Id(2));
    EXPECT_EQ(host.GetSlotName(1), CStr("ann"));
    EXPECT_EQ(lobbies[2]->GetLobbyState()->GetSlotName(3), CStr("open"));

    // Colour, side and team requests of client 1 change nothing on it until the host's table returns.
    const std::string before = Seats(*lobbies[1]);
    lobbies[1]->OnCommand(CLobbyDialog::kColourRight + 1, BN_CLICKED, nullptr);
    lobbies[1]->OnCommand(CLobbyDialog::kVav + 1, BN_CLICKED, nullptr);
    EXPECT_EQ(Seats(*lobbies[1]), before);
    ASSERT_TRUE(TickUntil([&] { return host.Slot(1).side == 1 && host.Slot(1).colour == 3 && AllEqual(); }))
        << Seats(*lobbies[0]) << " / " << Seats(*lobbies[1]);
    // Team requests count in game type 1 only by the arrows' enabling; the host's table still takes them.
    lobbies[0]->OnCommand(CLobbyDialog::kGameTypeRight, BN_CLICKED, nullptr);
    lobbies[2]->OnCommand(CLobbyDialog::kTeamRight + 2, BN_CLICKED, nullptr);
    ASSERT_TRUE(TickUntil([&] { return host.Slot(2).team == 1 && AllEqual(); }));
    EXPECT_EQ(lobbies[1]->GameType(), 1);
    // A client's state and game type commands do nothing anywhere.
    lobbies[2]->OnCommand(CLobbyDialog::kStateLeft + 3, BN_CLICKED, nullptr);
    lobbies[2]->OnCommand(CLobbyDialog::kGameTypeRight, BN_CLICKED, nullptr);
    EXPECT_EQ(lobbies[2]->GameType(), 1);
    EXPECT_EQ(lobbies[2]->GetLobbyState()->Slot(3).state, CLobbySlot::kHuman);
}

TEST_F(LobbyTest, TheStartFillsTheListedPlayersRecordsAndEndsTheOthersWithZero)
{
    Gather();
    // The host moves to map 1 (four seats) and closes bob's seat; ann takes the VAV side.
    lobbies[0]->OnCommand(CLobbyDialog::kMapRight, BN_CLICKED, nullptr);
    lobbies[0]->OnCommand(CLobbyDialog::kStateLeft + 3, BN_CLICKED, nullptr);
    lobbies[0]->OnCommand(CLobbyDialog::kStateLeft + 2, BN_CLICKED, nullptr);
    lobbies[1]->OnCommand(CLobbyDialog::kVav + 1, BN_CLICKED, nullptr);
    CLobbyState& host = *lobbies[0]->GetLobbyState();
    ASSERT_TRUE(TickUntil([&] { return host.Slot(1).side == 1 && AllEqual(); }));
    EXPECT_TRUE(lobbies[0]->start.IsWindowEnabled());
    EXPECT_FALSE(lobbies[1]->start.IsWindowEnabled());

    lobbies[0]->OnCommand(CLobbyDialog::kStart, BN_CLICKED, nullptr);
    EXPECT_EQ(lobbies[0]->Result(), 1);
    ASSERT_TRUE(TickUntil([&] { return lobbies[1]->Result() >= 0 && lobbies[2]->Result() >= 0; }));
    EXPECT_EQ(lobbies[1]->Result(), 1);
    EXPECT_EQ(lobbies[2]->Result(), 0);

    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        const CSavegameCatalogue& s = setups[i];
        EXPECT_EQ(s.kind, 4u);
        EXPECT_EQ(s.level, 1u);
        EXPECT_EQ(s.multiplayer_game.name, CStr("beta"));
        EXPECT_EQ(s.game_options.game_type, 0);
        EXPECT_EQ(s.local_player_id, static_cast<std::int32_t>(Id(i)));
        // The host sits on side 1 and ann took it too: both play the record's side 0.
        EXPECT_EQ(s.side, 0u);
        const auto& seats = s.multiplayer_game.seats;
        ASSERT_EQ(seats.size(), 2u); // the closed seats are left out
        EXPECT_EQ(seats[0].player_id, Id(0));
        EXPECT_EQ(seats[1].player_id, Id(1));
        EXPECT_EQ(seats[1].side, 1);
    }
    EXPECT_EQ(setups[2].kind, 0u);
    EXPECT_TRUE(setups[2].multiplayer_game.seats.empty());
}

TEST_F(LobbyTest, GameTypeTwoListsOnlyTheHostAndClosesTheSession)
{
    Gather();
    lobbies[0]->OnCommand(CLobbyDialog::kGameTypeRight, BN_CLICKED, nullptr);
    lobbies[0]->OnCommand(CLobbyDialog::kGameTypeRight, BN_CLICKED, nullptr);
    ASSERT_TRUE(TickUntil([&] { return lobbies[2]->GameType() == 2 && AllEqual(); }));
    EXPECT_EQ(lobbies[1]->GetLobbyState()->Slot(1).state, CLobbySlot::kComputer);
    lobbies[0]->OnCommand(CLobbyDialog::kStart, BN_CLICKED, nullptr);
    EXPECT_EQ(lobbies[0]->Result(), 1);
    EXPECT_FALSE(Session(0)->IsInSession());
    ASSERT_TRUE(TickUntil([&] { return lobbies[1]->Result() >= 0 && lobbies[2]->Result() >= 0; }));
    EXPECT_EQ(lobbies[1]->Result(), 0);
    EXPECT_EQ(lobbies[2]->Result(), 0);
    EXPECT_EQ(setups[0].game_options.game_type, 2);
}

TEST_F(LobbyTest, TheHostLeavingEndsTheClientsLobbiesWithZero)
{
    Gather();
    lobbies[0]->DestroyWindow();
    Session(0)->CloseSession();
    ASSERT_TRUE(TickUntil([&] { return lobbies[1]->Result() >= 0 && lobbies[2]->Result() >= 0; }));
    EXPECT_EQ(lobbies[1]->Result(), 0);
    EXPECT_EQ(lobbies[2]->Result(), 0);
}

// A player who joins while every seat is taken waits in the session, seated nowhere; when a seated player
// leaves, the waiting one takes the freed seat on every table (a map's closed rows cannot be opened).
TEST_F(LobbyTest, APlayerWhoJoinedWithNoSeatOpenTakesTheSeatOfOneWhoLeaves)
{
    Host();
    for (int k = 2; k < CLobbyState::kSlots; ++k)
        lobbies[0]->OnCommand(CLobbyDialog::kStateLeft + k, BN_CLICKED, nullptr);
    CLobbyState& table = *lobbies[0]->GetLobbyState();
    Join(1);
    ASSERT_TRUE(TickUntil([&] { return table.Slot(1).GetId() == Id(1) && AllEqual(); })) << Seats(*lobbies[0]);
    Join(2);
    const auto knowsBob = [&] {
        for (DPID id : Session(0)->PlayerIds())
            if (id == Id(2))
                return true;
        return false;
    };
    // Bob has the host's table, in which he has no seat.
    ASSERT_TRUE(TickUntil([&] { return knowsBob() && AllEqual(); })) << Seats(*lobbies[0]);
    for (const CLobbySlot& slot : table.Slots())
        EXPECT_NE(slot.GetId(), Id(2)) << Seats(*lobbies[0]);

    lobbies[1]->DestroyWindow();
    lobbies[1].reset();
    Session(1)->CloseSession();
    ASSERT_TRUE(TickUntil([&] { return table.Slot(1).GetId() == Id(2) && AllEqual(); }))
        << Seats(*lobbies[0]) << " / " << Seats(*lobbies[2]);
    EXPECT_EQ(table.GetSlotName(1), CStr("bob"));
    EXPECT_EQ(table.Slot(1).state, CLobbySlot::kHuman);
}

TEST_F(LobbyTest, OutOfRangeTablesAndColoursLeaveEveryTableAsItWas)
{
    Gather();
    const std::string before = Seats(*lobbies[1]);
    struct Case {
        const char* what;
        std::function<void(CSetDialogPlayersInfoMessage&)> spoil;
    };
    const Case cases[] = {
        {"colour", [](CSetDialogPlayersInfoMessage& m) { m.Entries()[2].colour = 8; }},
        {"team", [](CSetDialogPlayersInfoMessage& m) { m.Entries()[0].team = -1; }},
        {"state", [](CSetDialogPlayersInfoMessage& m) { m.Entries()[5].state = 3; }},
        {"side", [](CSetDialogPlayersInfoMessage& m) { m.Entries()[1].side = 2; }},
        {"game type", [](CSetDialogPlayersInfoMessage& m) { m.Options().SetWord(4, 3); }},
        {"map", [](CSetDialogPlayersInfoMessage& m) { m.Options().SetWord(5, 2); }},
        {"nine", [](CSetDialogPlayersInfoMessage& m) { m.AddPlayer(CPlayerEntry{}, ""); }},
    };
    for (const Case& c : cases) {
        CSetDialogPlayersInfoMessage m;
        lobbies[0]->FillPlayersInfo(m);
        c.spoil(m);
        CPacketRecord record;
        record.header.sender = Id(0);
        record.messages.AddElement(m.Clone(), true);
        Session(1)->ExecutePacket(record);
        EXPECT_EQ(Seats(*lobbies[1]), before) << c.what;
    }
    auto* colour = new CLobbySlotMessage;
    colour->Set(Id(1), 0, 0, 9);
    CPacketRecord record;
    record.header.sender = Id(0);
    record.messages.AddElement(colour, true);
    Session(1)->ExecutePacket(record);
    EXPECT_EQ(Seats(*lobbies[1]), before);
}

} // namespace

namespace {

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(LobbyTest, OptionsThenBackSendsNothingAndApplyBroadcasts)
{
    Gather();
    const std::string broadcast = "------- bradcast send";
    const int before = Count(traces[0]->str(), broadcast);
    // The options screen runs modally over the lobby; a press of its button ends it.
    auto press = [&](int id) {
        source.At(source.Now() + 300, [this, id] {
            auto* options = dynamic_cast<CLobbyOptionsDialog*>(desktop.ModalStack().back());
            ASSERT_NE(options, nullptr);
            EXPECT_EQ(lobbies[0]->OpenOptions(), options);
            options->OnCommand(id, BN_CLICKED, nullptr);
        });
        lobbies[0]->OnCommand(CLobbyDialog::kOptions, BN_CLICKED, nullptr);
        EXPECT_EQ(lobbies[0]->OpenOptions(), nullptr);
    };
    press(CLobbyOptionsDialog::kBack);
    EXPECT_EQ(Count(traces[0]->str(), broadcast), before);
    press(CLobbyOptionsDialog::kApply);
    EXPECT_EQ(Count(traces[0]->str(), broadcast), before + 1);
}

} // namespace
