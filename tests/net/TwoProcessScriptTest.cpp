// Two machines run one multiplayer map's mission script: this test program hosts the session on a port
// of its own and starts the helper program (helper/ArenaPeer.cpp), which joins over 127.0.0.1; their
// standard streams are the control pipe. Each seats its game-setup record as the lobby seats a game of
// two human players (colours 0 and 1, teams 0 and 1) and loads the arena level, whose script checks the
// seats, sets the teams, gives its orders only where it hosts and ends when the death match is over.
// The frames run in lockstep, each machine's frame only once the other's packets have arrived. Each
// script order must run once on each machine, and both must end at the same step with the same outcome
// and the same objects and teams.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/net/NetTestSupport.h"
#include "tests/net/game/ArenaMachine.h"
#include "tests/support/TestSupport.h"

namespace {

using nettest::PeerProcess;
using nettest::Words;

constexpr double kScriptLimit = 60.0;
// The script ends the match at its step 60 (tick 241); far more ticks than that fail the test.
constexpr int kMaxTicks = 400;

std::uint64_t ScriptNumber(const std::string& word) { return std::stoull(word); }

std::vector<std::string> Tail(const std::string& line)
{
    auto words = Words(line);
    return std::vector<std::string>(words.begin() + (words.empty() ? 0 : 1), words.end());
}

// The log line without its issued-locally mark.
std::string ScriptOperation(const std::string& entry)
{
    const std::string mark = " local";
    return entry.size() > mark.size() && entry.compare(entry.size() - mark.size(), mark.size(), mark) == 0
               ? entry.substr(0, entry.size() - mark.size())
               : entry;
}

class TwoProcessScript : public ::testing::Test {
protected:
    void SetUp() override { nettest::UseFreshPort(); }
};

} // namespace

TEST_F(TwoProcessScript, TheHostsScriptOrdersRunOnceOnEachMachineAndBothEndTheMatchAlike)
{
    const std::string fixtures = brktest::FixturePath("net/arena");
    arena::Machine host(true);
    PeerProcess client("net_script_peer", {fixtures});

    client.Command("join");
    ASSERT_TRUE(host.Open(kScriptLimit));
    const std::string joined = client.Expect("join");
    ASSERT_EQ(Words(joined).size(), 4u) << joined;
    ASSERT_EQ(Words(joined)[1], "ok") << joined;
    const std::uint32_t clientId = static_cast<std::uint32_t>(ScriptNumber(Words(joined)[2]));
    EXPECT_EQ(clientId, host.PeerId());
    EXPECT_EQ(ScriptNumber(Words(joined)[3]), host.LocalId());

    // Both seat their records and run the script's Init, whose checks of the seats hold or end the run.
    std::string error;
    ASSERT_TRUE(host.Load(fixtures, error)) << error;
    ASSERT_EQ(client.Ask("load", "load"), "load ok");
    EXPECT_EQ(host.ScriptView(), (std::vector<std::string>{"host=1", "me=" + std::to_string(host.LocalId())}));
    EXPECT_EQ(Tail(client.Ask("script", "script")),
              (std::vector<std::string>{"host=0", "me=" + std::to_string(clientId)}));
    // Each side alone on its team, numbered from 1, on both machines.
    const std::vector<std::string> teams = {"MP_VAV1.team=1", "MP_VAV1.allies=", "MP_Stone2.team=2",
                                            "MP_Stone2.allies="};
    const std::vector<std::string> hostStart = host.State();
    for (const std::string& word : teams)
        EXPECT_NE(std::find(hostStart.begin(), hostStart.end(), word), hostStart.end()) << word;
    EXPECT_EQ(Tail(client.Ask("state", "state")), hostStart) << "the objects made on both have the same ids";

    client.Command("start");
    ASSERT_TRUE(host.RunStartProtocol(kScriptLimit));
    ASSERT_EQ(client.Expect("start"), "start ok");
    // A packet lost while the client's player was being made is never waited for.
    nettest::StartLosses lost;
    ASSERT_TRUE(nettest::SettleStartCounts(host, client, lost));
    const std::uint64_t lostToClient = lost.toClient;
    const std::uint64_t lostFromClient = lost.fromClient;

    std::uint64_t fromClient = lost.clientSent;
    int clientEnd = -1;
    std::int32_t clientOutcome = 0;
    for (int tick = 0; tick < kMaxTicks && clientEnd < 0; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        // The host's frame once the client's packets are here (were the client's script to order, its
        // orders would reach the host before the host's next step).
        ASSERT_TRUE(host.WaitReceived(fromClient - lostFromClient, kScriptLimit))
            << host.ReceivedFromPeer() << " of " << fromClient - lostFromClient << " packets from the client";
        ASSERT_TRUE(host.Frame(tick));
        host.Flush();
        // The client's frame once the host's packets are there.
        const std::string answer = client.Ask(
            "frame " + std::to_string(tick) + " " + std::to_string(host.SentToPeer() - lostToClient), "frame");
        const auto words = Words(answer);
        ASSERT_EQ(words.size(), 6u) << answer;
        ASSERT_EQ(words[2], "ok") << answer;
        fromClient = ScriptNumber(words[5]);
        if (words[3] == "1") {
            clientEnd = tick;
            clientOutcome = static_cast<std::int32_t>(std::stol(words[4]));
        }
        host.Synchronize(tick);
        host.Flush();
    }

    // Both ended the match at the same step: Stone's tanks went into the pit on both, VAV stands.
    ASSERT_TRUE(host.Ended());
    EXPECT_EQ(host.EndTick(), 241); // the script's step 60 on its 0.2 s clock
    EXPECT_EQ(host.EndTick(), clientEnd);
    EXPECT_EQ(host.Outcome(), 1);
    EXPECT_EQ(clientOutcome, host.Outcome());
    const std::vector<std::string> hostEnd = host.State();
    EXPECT_EQ(Tail(client.Ask("state", "state")), hostEnd);
    for (const std::string& word : hostEnd)
        EXPECT_EQ(word.find(":MP_Stone2:"), std::string::npos) << word;

    // Each of the host script's three orders ran once on each machine: on the host as its own, on the
    // client as it came from the host; the client's script gave none.
    const std::string head = client.Ask("log", "log ");
    const std::size_t n = ScriptNumber(Words(head)[1]);
    std::vector<std::string> clientLog;
    for (std::size_t i = 0; i < n; ++i)
        clientLog.push_back(client.Expect("entry ").substr(6));
    const std::vector<std::string>& hostLog = host.WorldLog();
    ASSERT_EQ(hostLog.size(), 3u) << ::testing::PrintToString(hostLog);
    ASSERT_EQ(clientLog.size(), hostLog.size()) << ::testing::PrintToString(clientLog);
    for (std::size_t i = 0; i < hostLog.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(hostLog[i], ScriptOperation(hostLog[i])) << "the host ran an order it did not give";
        EXPECT_EQ(clientLog[i], ScriptOperation(clientLog[i])) << "the client ran an order of its own";
        EXPECT_EQ(ScriptOperation(hostLog[i]), clientLog[i]);
    }
    EXPECT_EQ(ScriptOperation(hostLog[0]).rfind("move [", 0), 0u) << hostLog[0];
    EXPECT_EQ(ScriptOperation(hostLog[1]).rfind("move [", 0), 0u) << hostLog[1];
    EXPECT_EQ(ScriptOperation(hostLog[2]).rfind("tactics ", 0), 0u) << hostLog[2];
}
