// The session screen over real sessions on 127.0.0.1 with a stand-in lobby: the nickname enabling
// create and join, the list following the enumeration by name, the lobby's answer deciding whether the
// screen ends or closes the session, and joins to games that are gone.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "frontend/SessionDialog.h"
#include "net/MultiplayerGame.h"
#include "net/NetSession.h"
#include "platform/net/NetTypes.h"
#include "tests/frontend/MenuScreenTestSupport.h"

namespace {

using namespace plat::ui;
using menutest::kMenuScript;

// Binding to port 0 lets the system choose a free loopback UDP port. getsockname reads that port
// back, and it is exported for the sessions before the socket is closed.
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

// What the stand-in lobby answers and what it saw.
int g_lobbyAnswer = 0;
// Counts FakeLobby calls; the fixture's constructor resets it to 0.
int g_lobbyRuns = 0;
// Records whether our session was open while the lobby ran.
bool g_inSessionDuringLobby = false;

// Stands in for the lobby screen: it records the call and answers g_lobbyAnswer.
int FakeLobby(CSavegameCatalogue*, CNetSession* session, CScriptHost*, int, Window*, CAudioDevice*, CSoundStream*,
              CSound*)
{
    ++g_lobbyRuns;
    g_inSessionDuringLobby = session->IsInSession();
    return g_lobbyAnswer;
}

class SessionScreen : public menutest::MenuTest {
public:
    // All three games use the TCP/IP provider and share one application GUID, so each can
    // enumerate the others' sessions. The dialog is made modeless, so tests call OnCommand and
    // Refresh directly.
    SessionScreen()
    {
        LoadMenuScript(host, kMenuScript);
        UseFreshPort();
        // Fills the first 13 bytes of the GUID; the remaining bytes keep the zeros from its
        // initializer.
        std::memcpy(application.bytes, "ABCFABS 5.2.8", 13);
        for (CMultiplayerGame* g : {&us, &other1, &other2}) {
            g->GetSession()->Initialize(&DPSPGUID_TCPIP, nullptr);
            g->GetSession()->SetApplicationGuid(&application);
        }
        // The runner that was set before is kept, so the destructor can put it back.
        previous_ = SetLobbyRunner(&FakeLobby);
        g_lobbyRuns = 0;
        dialog = std::make_unique<CSessionDialog>(&setup, us.GetSession(), &host, 902, nullptr, MenuSounds{});
        EXPECT_TRUE(dialog->CreateModeless());
    }
    // Any CDirectPlayException from CloseSession is swallowed, so every game gets its close
    // attempt and teardown goes on.
    ~SessionScreen() override
    {
        dialog->DestroyWindow();
        SetLobbyRunner(previous_);
        for (CMultiplayerGame* g : {&us, &other1, &other2}) {
            try {
                g->GetSession()->CloseSession();
            } catch (const CDirectPlayException&) {
            }
        }
        ForgetScriptPath(&host);
    }
    // Creates a session for up to 8 players, named name, under the shared application GUID.
    void Host(CMultiplayerGame& g, const char* name)
    {
        CSessionInfo info;
        info.SetGuid(application);
        info.SetName(name);
        info.SetMaxPlayers(8);
        g.GetSession()->CreateSession(&info, name);
    }
    // After setting the text, the EN_CHANGE notification is sent by hand so that the dialog
    // re-checks the nickname.
    void Name(const char* text)
    {
        dialog->nickname.SetWindowText(text);
        dialog->OnCommand(CSessionDialog::kNickname, EN_CHANGE, nullptr);
    }
    // Answers the list index of the first item whose text is name, or -1 if there is none.
    int Find(const char* name)
    {
        for (int i = 0; i < dialog->list.GetItemCount(); ++i)
            if (dialog->list.GetItemText(i) == CStr(name))
                return i;
        return -1;
    }
    // Refreshes until the game is listed (or not), a few times at most.
    bool RefreshUntil(const char* name, bool listed)
    {
        // Enumeration over the network can lag behind a host that is opening or closing, so the
        // list is refreshed up to 50 times.
        for (int attempt = 0; attempt < 50; ++attempt) {
            dialog->Refresh();
            if ((Find(name) >= 0) == listed)
                return true;
        }
        return false;
    }
    void Select(int index)
    {
        dialog->list.SetCurSel(index);
        dialog->OnCommand(CSessionDialog::kList, LBN_SELCHANGE, nullptr);
    }

    CScriptHost host;
    GUID application{};
    CMultiplayerGame us, other1, other2;
    std::unique_ptr<CSessionDialog> dialog;

private:
    LobbyRunner previous_ = nullptr;
};

// Up at offset 0 stays at 0. Each Down moves the thumb further on, and each Up steps it back until
// it reaches 0.
TEST_F(SessionScreen, DownStepsTheListForwardAndUpBackTowardsItsTop)
{
    std::vector<int> offsets;
    for (int button : {CSessionDialog::kUp, CSessionDialog::kDown, CSessionDialog::kDown, CSessionDialog::kUp,
                       CSessionDialog::kUp}) {
        dialog->OnCommand(button, BN_CLICKED, nullptr);
        offsets.push_back(dialog->thumb.GetThumbOffset());
    }
    EXPECT_EQ(offsets[0], 0); // at the top Up stays
    EXPECT_GT(offsets[1], 0);
    EXPECT_GT(offsets[2], offsets[1]);
    EXPECT_EQ(offsets[3], offsets[1]);
    EXPECT_EQ(offsets[4], 0);
}

TEST_F(SessionScreen, AnEmptyNicknameAllowsNeitherCreateNorJoin)
{
    Host(other1, "alpha");
    ASSERT_TRUE(RefreshUntil("alpha", true));
    Select(Find("alpha"));
    EXPECT_FALSE(dialog->create.IsWindowEnabled());
    EXPECT_FALSE(dialog->join.IsWindowEnabled());
    dialog->OnCommand(CSessionDialog::kCreate, BN_CLICKED, nullptr);
    dialog->OnCommand(CSessionDialog::kJoin, BN_CLICKED, nullptr);
    EXPECT_EQ(g_lobbyRuns, 0);
    EXPECT_FALSE(us.GetSession()->IsInSession());
    Name("neo");
    EXPECT_TRUE(dialog->create.IsWindowEnabled());
    EXPECT_TRUE(dialog->join.IsWindowEnabled());
}

TEST_F(SessionScreen, TheListFollowsTheEnumerationAndTheSelectionTheName)
{
    Name("neo");
    Host(other1, "alpha");
    ASSERT_TRUE(RefreshUntil("alpha", true));
    Select(Find("alpha"));
    // One game per session port: the selection is kept by name over further refreshes.
    dialog->Refresh();
    dialog->Refresh();
    ASSERT_GE(dialog->list.GetCurSel(), 0);
    EXPECT_EQ(dialog->list.GetItemText(dialog->list.GetCurSel()), CStr("alpha"));
    other1.GetSession()->CloseSession();
    ASSERT_TRUE(RefreshUntil("alpha", false));
    EXPECT_EQ(dialog->list.GetCurSel(), -1);
    EXPECT_FALSE(dialog->join.IsWindowEnabled());
}

// With answers 0 and 2, the lobby runs while our session is open, but the session is closed
// afterwards and Result stays -1. Answer 1 from a join ends the screen, keeps the session and
// stores the local id. The 3 lobby runs are the two creates plus the join.
TEST_F(SessionScreen, OnlyALobbyAnswerOfOneEndsTheScreen)
{
    Name("neo");
    for (int answer : {0, 2}) {
        g_lobbyAnswer = answer;
        dialog->OnCommand(CSessionDialog::kCreate, BN_CLICKED, nullptr);
        EXPECT_TRUE(g_inSessionDuringLobby);
        EXPECT_FALSE(us.GetSession()->IsInSession()) << answer;
        EXPECT_EQ(dialog->Result(), -1);
    }
    g_lobbyAnswer = 1;
    Host(other1, "alpha");
    ASSERT_TRUE(RefreshUntil("alpha", true));
    Select(Find("alpha"));
    dialog->OnCommand(CSessionDialog::kJoin, BN_CLICKED, nullptr);
    EXPECT_EQ(g_lobbyRuns, 3);
    EXPECT_EQ(dialog->Result(), 1);
    EXPECT_TRUE(us.GetSession()->IsInSession());
    EXPECT_EQ(setup.local_player_id, static_cast<std::int32_t>(us.GetSession()->GetLocalId()));
}

TEST_F(SessionScreen, AJoinToAGameThatIsGoneOpensNoLobbyAndTheScreenStays)
{
    Name("neo");
    Host(other1, "alpha");
    ASSERT_TRUE(RefreshUntil("alpha", true));
    Select(Find("alpha"));
    other1.GetSession()->CloseSession();
    // Nobody answers at the gone game's address: the join gives up when the peer's timeout has passed,
    // here the shortest one rather than the game's ten seconds.
    const std::uint32_t peerTimeout = plat::net::PeerTimeout();
    // The old timeout is saved above and restored right after the join, so later tests keep the
    // usual value.
    plat::net::SetPeerTimeout(500);
    dialog->OnCommand(CSessionDialog::kJoin, BN_CLICKED, nullptr);
    plat::net::SetPeerTimeout(peerTimeout);
    EXPECT_EQ(g_lobbyRuns, 0);
    EXPECT_EQ(dialog->Result(), -1);
    EXPECT_FALSE(us.GetSession()->IsInSession());
    // It goes on refreshing: a new game shows.
    Host(other2, "beta");
    EXPECT_TRUE(RefreshUntil("beta", true));
}

} // namespace
