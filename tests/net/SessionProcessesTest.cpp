// Sessions between processes on 127.0.0.1: one helper process hosts, others join (tests/net/helper).
// Every expectation waits for a line of a helper's output, within a generous limit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/NetTypes.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using nettest::PeerProcess;
using nettest::Words;

// The id in an answer "host ok ID" / "join ok ID".
std::string IdOf(const std::string& answer)
{
    auto w = Words(answer);
    return w.size() == 3 && w[1] == "ok" ? w[2] : "";
}

// Expects COUNT messages "TAG i" from `from`, in order.
void ExpectInOrder(PeerProcess& peer, const std::string& from, const std::string& tag, int count)
{
    for (int i = 0; i < count; ++i) {
        std::string line = peer.Expect("msg " + from + " " + tag + " ");
        ASSERT_EQ(line, "msg " + from + " " + tag + " " + std::to_string(i));
    }
}

class SessionProcesses : public ::testing::Test {
protected:
    void SetUp() override { nettest::UseFreshPort(); }
};

TEST_F(SessionProcesses, StarOfThreeCarriesOrderedFramesAndPlayerChanges)
{
    PeerProcess host, one, two;
    std::string h = IdOf(host.Ask("host arena 0 hal", "host"));
    ASSERT_FALSE(h.empty());
    std::string a = IdOf(one.Ask("join arena ann", "join"));
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(host.Expect("create " + a), "create " + a + " ann");
    std::string b = IdOf(two.Ask("join arena bob", "join"));
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(host.Expect("create " + b), "create " + b + " bob");
    EXPECT_EQ(one.Expect("create " + b), "create " + b + " bob");
    // Ids are distinct and nonzero; players are listed in joining order, host first.
    EXPECT_NE(a, b);
    EXPECT_NE(h, a);
    EXPECT_EQ(two.Ask("players", "players"), "players " + h + ":hal " + a + ":ann " + b + ":bob");

    // One client to the other, through the host.
    EXPECT_EQ(one.Ask("send " + b + " 40 direct", "send"), "send ok");
    ExpectInOrder(two, a, "direct", 40);
    // One client to all: the host and the other client, each in order.
    EXPECT_EQ(one.Ask("send 0 30 everyone", "send"), "send ok");
    ExpectInOrder(host, a, "everyone", 30);
    ExpectInOrder(two, a, "everyone", 30);
    // The host to one player and to all.
    EXPECT_EQ(host.Ask("send " + a + " 20 mine", "send"), "send ok");
    ExpectInOrder(one, h, "mine", 20);
    EXPECT_EQ(host.Ask("send 0 10 ours", "send"), "send ok");
    ExpectInOrder(one, h, "ours", 10);
    ExpectInOrder(two, h, "ours", 10);
    // Nobody hears its own message to all, nor one meant for another.
    for (const std::string& line : one.History())
        EXPECT_EQ(line.find("msg " + a + " "), std::string::npos) << line;
    for (const std::string& line : host.History())
        EXPECT_EQ(line.find("direct"), std::string::npos) << line;

    // A player who leaves is destroyed everywhere.
    EXPECT_EQ(two.Ask("close", "close"), "close ok");
    EXPECT_EQ(host.Expect("destroy " + b), "destroy " + b);
    EXPECT_EQ(one.Expect("destroy " + b), "destroy " + b);

    // A killed player is destroyed once its connection times out.
    one.Kill();
    EXPECT_EQ(host.Expect("destroy " + a), "destroy " + a);
    EXPECT_EQ(host.Ask("players", "players"), "players " + h + ":hal");
}

TEST_F(SessionProcesses, TheHostQuittingGivesDestroyPlayerThenSessionLost)
{
    PeerProcess host, one;
    std::string h = IdOf(host.Ask("host arena 0 hal", "host"));
    ASSERT_FALSE(h.empty());
    ASSERT_FALSE(IdOf(one.Ask("join arena ann", "join")).empty());
    EXPECT_EQ(host.Ask("close", "close"), "close ok");
    EXPECT_EQ(one.Expect("destroy " + h), "destroy " + h);
    EXPECT_EQ(one.Expect("lost"), "lost");
    std::vector<std::string> events;
    for (const std::string& line : one.History())
        if (line.rfind("destroy", 0) == 0 || line == "lost")
            events.push_back(line);
    EXPECT_EQ(events, (std::vector<std::string>{"destroy " + h, "lost"}));
    EXPECT_EQ(one.Ask("send 0 1 late", "send").rfind("send failed", 0), 0u);
}

TEST_F(SessionProcesses, JoinsAreRefusedWhenFullJoinDisabledOfAnotherApplicationOrVanished)
{
    PeerProcess host, one, two;
    ASSERT_FALSE(IdOf(host.Ask("host arena 2 hal", "host")).empty());
    auto refusal = [](const std::string& answer) {
        auto w = Words(answer);
        return w.size() == 3 && w[1] == "refused" ? std::stoul(w[2]) : 0ul;
    };

    // Full: found while there was room, joined once the other took the last seat.
    EXPECT_EQ(two.Ask("find arena", "find"), "find ok arena 2 1");
    std::string a = IdOf(one.Ask("join arena ann", "join"));
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(refusal(two.Ask("join arena bob", "join")), plat::net::kErrSessionFull);
    EXPECT_EQ(two.Ask("list", "list"), "list 0"); // a full session is not offered

    // Join-disabled.
    EXPECT_EQ(one.Ask("close", "close"), "close ok");
    EXPECT_EQ(host.Expect("destroy " + a), "destroy " + a);
    EXPECT_EQ(two.Ask("find arena", "find"), "find ok arena 2 1");
    EXPECT_EQ(host.Ask("joinable 0", "joinable"), "joinable ok");
    EXPECT_EQ(refusal(two.Ask("join arena bob", "join")), plat::net::kErrJoinDisabled);

    // Another application: not offered, and refused when claimed.
    EXPECT_EQ(host.Ask("joinable 1", "joinable"), "joinable ok");
    EXPECT_EQ(two.Ask("app other-game", "app"), "app ok");
    EXPECT_EQ(two.Ask("list", "list"), "list 0");
    EXPECT_EQ(two.Ask("app test-app", "app"), "app ok");
    EXPECT_EQ(two.Ask("find arena", "find"), "find ok arena 2 1");
    EXPECT_EQ(refusal(two.Ask("join arena bob other-game", "join")), plat::net::kErrWrongApplication);

    // Vanished between the enumeration and the join. Nobody answers the join: it gives up after the peer
    // timeout, here the shortest.
    EXPECT_EQ(two.Ask("find arena", "find"), "find ok arena 2 1");
    EXPECT_EQ(host.Ask("close", "close"), "close ok");
    EXPECT_EQ(two.Ask("timeout 500", "timeout"), "timeout ok");
    EXPECT_NE(refusal(two.Ask("join arena bob", "join")), 0ul);
}

TEST_F(SessionProcesses, EnumerationShowsNameLimitAndCountHidesJoinDisabledAndLosesClosed)
{
    PeerProcess host, one, two;
    ASSERT_FALSE(IdOf(host.Ask("host arena 5 hal", "host")).empty());
    ASSERT_FALSE(IdOf(one.Ask("join arena ann", "join")).empty());
    EXPECT_EQ(two.Ask("find arena", "find"), "find ok arena 5 2");
    EXPECT_EQ(host.Ask("joinable 0", "joinable"), "joinable ok");
    EXPECT_EQ(two.Ask("list", "list"), "list 0");
    EXPECT_EQ(host.Ask("joinable 1", "joinable"), "joinable ok");
    EXPECT_EQ(two.Ask("find arena", "find"), "find ok arena 5 2");
    EXPECT_EQ(host.Ask("close", "close"), "close ok");
    EXPECT_EQ(two.Ask("list", "list"), "list 0");
}

} // namespace
