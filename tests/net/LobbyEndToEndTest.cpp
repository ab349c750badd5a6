// End to end through two programs: each runs the game's shell headless (helper/ShellPeer.cpp) with the
// menu of the staged game content (build/content/brandelkorum) and a map of the tests' own, on a session port of this test; synthetic input
// makes one create a game from the menu and the other find it, join, change its colour and take the VAV
// side; the host starts. Both must load map 0's level with the same seats in their game-setup records
// and step past the common start, also when a hostile member has been in the game before the client.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/net/NetTestSupport.h"

namespace {

using nettest::PeerProcess;
using nettest::Words;

struct Outcome {
    std::vector<std::string> setup; // setup KIND SIDE LEVEL LOCAL TYPE MAP...
    std::vector<std::string> seats; // "ID COLOUR TEAM STATE SIDE NAME"
    std::string lobby;              // the lobby's rows when the time ran out there
    std::string end;
};

Outcome Collect(PeerProcess& peer)
{
    Outcome out;
    for (;;) {
        const std::string line = peer.Expect("", std::chrono::seconds(120));
        if (line.empty() || line.rfind("failed", 0) == 0 || line == "gate passed") {
            out.end = line;
            return out;
        }
        if (line.rfind("setup ", 0) == 0)
            out.setup = Words(line);
        else if (line.rfind("seat ", 0) == 0)
            out.seats.push_back(line.substr(5));
        else if (line.rfind("lobby ", 0) == 0)
            out.lobby += line + "\n";
    }
}

class LobbyEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { nettest::UseFreshPort(); }
};

} // namespace

TEST_F(LobbyEndToEnd, AGameCreatedFromTheMenuIsJoinedAndBothProgramsStartItsLevelWithTheSameSeats)
{
    const std::string data = std::string(BRK_BINARY_DIR) + "/content/brandelkorum";
    PeerProcess host("shell_peer", {"host", data});
    PeerProcess client("shell_peer", {"client", data});
    const Outcome h = Collect(host);
    const Outcome c = Collect(client);
    ASSERT_EQ(h.end, "gate passed");
    ASSERT_EQ(c.end, "gate passed");

    // Both: a multiplayer game (kind 4) of map 0, played on the first side (both sit on VAV), game type 0.
    ASSERT_GE(h.setup.size(), 7u);
    ASSERT_GE(c.setup.size(), 7u);
    for (const auto* s : {&h.setup, &c.setup}) {
        EXPECT_EQ((*s)[1], "4");
        EXPECT_EQ((*s)[2], "0");
        EXPECT_EQ((*s)[3], "0");
        EXPECT_EQ((*s)[5], "0");
        EXPECT_EQ((*s)[6], "DEBRIS");
    }
    // The same seats on both, in row order: the host on colour 0, the client moved from 1 to 2, both VAV.
    EXPECT_EQ(h.seats, c.seats);
    ASSERT_EQ(h.seats.size(), 2u);
    const std::string hostId = h.setup[4];
    const std::string clientId = c.setup[4];
    EXPECT_NE(hostId, clientId);
    EXPECT_EQ(h.seats[0], hostId + " 0 0 2 1 red");
    EXPECT_EQ(h.seats[1], clientId + " 2 0 2 1 blue");
}

// A member that joins the host's game, names other senders in its packets, sends a frame of the largest
// size and a larger one, a flood of junk datagrams and reliable frames, and drops its connection without a
// word (helper/MemberPeer.cpp): the client that comes next, while the host still seats the dropped member
// (until the connection times out), takes the member's seat once it is gone, and both programs start the
// level with the same seats.
TEST_F(LobbyEndToEnd, AClientAfterAHostileMemberWhoDroppedTakesItsSeatAndBothStartTheLevel)
{
    const std::string data = std::string(BRK_BINARY_DIR) + "/content/brandelkorum";
    PeerProcess host("shell_peer", {"host", data});
    {
        PeerProcess member("member_peer", {});
        ASSERT_EQ(member.Expect("joined", std::chrono::seconds(60)).rfind("joined ", 0), 0u);
        ASSERT_EQ(member.Expect("done", std::chrono::seconds(120)), "done");
    }
    PeerProcess client("shell_peer", {"client", data});
    const Outcome h = Collect(host);
    const Outcome c = Collect(client);
    ASSERT_EQ(h.end, "gate passed") << "host:\n" << h.lobby << "client:\n" << c.lobby;
    ASSERT_EQ(c.end, "gate passed") << "host:\n" << h.lobby << "client:\n" << c.lobby;
    EXPECT_EQ(h.seats, c.seats);
    ASSERT_EQ(h.seats.size(), 2u);
    ASSERT_GE(c.setup.size(), 7u);
    EXPECT_EQ(h.seats[1], c.setup[4] + " 2 0 2 1 blue");
}
