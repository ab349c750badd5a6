// Two machines play one level: this test program hosts the session on a port of its own and starts the
// helper program (helper/GamePeer.cpp), which joins over 127.0.0.1; their standard streams are the
// control pipe. Both load the tests' own level of two sides, run the real start protocol and then the
// frames tick by tick in lockstep, each side giving its orders (moves, stop, an attack on a fort that
// survives, builds and a cancel, research, tactics, a sale, rally points). Each packet a machine waits
// for is counted by the transport before the frame runs. After every tick the client's digest must
// equal the host's, and at the end both must have run the same world operations in the same order. The
// client also sends malformed packets, which the host drops, and well-formed messages a hostile client
// would send (orders for units it does not hold, the host's own kinds), which the host refuses. When
// either machine leaves, the other shows it; a client whose host left ends its level.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/MultiplayerGame.h"
#include "platform/net/NetTypes.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/game/DuelMachine.h"
#include "tests/support/TestSupport.h"
#include "world/level/Layout.h"
#include "world/level/LevelSeed.h"

namespace {

using nettest::PeerProcess;
using nettest::Words;

constexpr double kLimit = 60.0;
constexpr int kTicks = 40;

// The words of an answer after its first `skip` words.
std::vector<std::string> Tail(const std::string& line, std::size_t skip)
{
    auto words = Words(line);
    return std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(std::min(skip, words.size())),
                                    words.end());
}

std::uint64_t Number(const std::string& word) { return std::stoull(word); }

// The log line without its issued-locally mark.
std::string Operation(const std::string& entry)
{
    const std::string mark = " local";
    return entry.size() > mark.size() && entry.compare(entry.size() - mark.size(), mark.size(), mark) == 0
               ? entry.substr(0, entry.size() - mark.size())
               : entry;
}

class TwoProcessGame : public ::testing::Test {
protected:
    void SetUp() override { nettest::UseFreshPort(); }
};

} // namespace

TEST_F(TwoProcessGame, BothMachinesRunTheSameOrdersAndKeepTheSameWorldTickByTick)
{
    // The session carries the host's world seed: the client's own setting (424242) gives way to it.
    const world_seed_scope_c seed(17u);
    const std::string fixtures = brktest::FixturePath("net/duel");
    duel::Machine host(true);
    PeerProcess client("net_game_peer", {fixtures});

    // The session: the client joins once the host has made it.
    client.Command("join");
    ASSERT_TRUE(host.Open(kLimit));
    const std::string joined = client.Expect("join");
    ASSERT_EQ(Words(joined).size(), 4u) << joined;
    ASSERT_EQ(Words(joined)[1], "ok") << joined;
    EXPECT_EQ(Number(Words(joined)[2]), host.PeerId());
    EXPECT_EQ(Number(Words(joined)[3]), host.LocalId());

    std::string error;
    ASSERT_TRUE(host.Load(fixtures, error)) << error;
    EXPECT_EQ(level_seed(), 17u);
    ASSERT_EQ(client.Ask("load", "load"), "load ok 17");

    // The real start protocol on both at once.
    client.Command("start");
    ASSERT_TRUE(host.RunStartProtocol(kLimit));
    const std::string started = client.Expect("start");
    ASSERT_EQ(Words(started).size(), 4u) << started;
    ASSERT_EQ(Words(started)[1], "ok") << started;
    // What each has sent so far and the other has received: a packet lost while the client's player was
    // being made is never waited for.
    nettest::StartLosses lost;
    ASSERT_TRUE(nettest::SettleStartCounts(host, client, lost));
    const std::uint64_t lostToClient = lost.toClient;
    const std::uint64_t lostFromClient = lost.fromClient;

    std::uint64_t badPackets = 0;
    std::vector<std::string> firstDigest;
    // A hostile client's messages (orders for the host's, a third side's and a mixed group of units,
    // research and tactics for the host's side, every kind only the host builds) come at this tick.
    constexpr int kHostileTick = 5;
    std::vector<std::string> hostileKinds;
    brktest::ErrorCapture refusals;
    for (int tick = 0; tick < kTicks; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        // (1) Both give their orders (none before both have stepped tick 0) and flush.
        const int orderTick = tick > 0 ? tick : -1;
        const auto input = Words(client.Ask("input " + std::to_string(orderTick), "input"));
        ASSERT_EQ(input.size(), 3u);
        host.GiveInputs(orderTick);
        host.Flush();
        if (tick == 3) {
            const auto bad = Words(client.Ask("bad", "bad"));
            ASSERT_EQ(bad.size(), 3u);
            badPackets += Number(bad[1]);
        }
        if (tick == kHostileTick) {
            const auto hostile = Words(client.Ask("hostile", "hostile"));
            ASSERT_GE(hostile.size(), 2u);
            hostileKinds.assign(hostile.begin() + 2, hostile.end());
            ASSERT_EQ(hostileKinds.size(), Number(hostile[1]));
            badPackets += hostileKinds.size();
            refusals.Clear();
        }
        // (2) Once the client's packets are here, the host's frame through the render.
        const std::uint64_t fromClient = Number(input[2]) + badPackets - lostFromClient;
        ASSERT_TRUE(host.WaitReceived(fromClient, kLimit))
            << host.ReceivedFromPeer() << " of " << fromClient << " packets from the client";
        ASSERT_TRUE(host.Frame(tick));
        host.Flush();
        // (3) Once the host's packets are there, the client's whole frame and its digest.
        const std::string answer = client.Ask(
            "frame " + std::to_string(tick) + " " + std::to_string(host.SentToPeer() - lostToClient), "frame");
        ASSERT_EQ(answer.rfind("frame " + std::to_string(tick) + " ok ", 0), 0u) << answer;
        const std::vector<std::string> digest = host.Digest();
        ASSERT_EQ(duel::FirstDifference(digest, Tail(answer, 3)), "");
        if (tick == kHostileTick) {
            // Each hostile message was refused with one warning naming the sender and the kind; the
            // host's world is the client's, which never saw them (nothing was relayed).
            std::string expected;
            for (const std::string& kind : hostileKinds)
                expected += "refused a message from player " + std::to_string(host.PeerId()) + ": " + kind + "\n";
            std::string refused;
            std::istringstream lines(refusals.Text());
            for (std::string line; std::getline(lines, line);)
                if (line.find("refused a message") != std::string::npos)
                    refused += line.substr(line.find("refused a message")) + "\n";
            EXPECT_EQ(refused, expected);
        }
        if (tick == 0)
            firstDigest = digest;
        // (4) The host's synchronisation.
        host.Synchronize(tick);
        host.Flush();
    }

    // The orders had their effect: units moved or turned, a product is queued, research runs.
    std::set<std::string> before(firstDigest.begin(), firstDigest.end());
    std::set<std::string> moved;
    bool queued = false;
    bool researching = false;
    for (const std::string& word : host.Digest()) {
        if ((word.find(".position=") != std::string::npos || word.find(".angles=") != std::string::npos) &&
            before.count(word) == 0)
            moved.insert(word.substr(0, word.find('.')));
        queued = queued || (word.find(".production=") != std::string::npos && word.back() != '=');
        researching = researching || (word.find(".research=") != std::string::npos && word.back() != '=');
    }
    EXPECT_GE(moved.size(), 3u); // the two tanks of the host's move and the one of the client's
    EXPECT_TRUE(queued);
    EXPECT_TRUE(researching);

    // The same world operations in the same order on both: every machine ran every order as the host
    // ran and sent it, the host's own at its next frame.
    const std::string head = client.Ask("log", "log ");
    const std::size_t n = Number(Words(head)[1]);
    std::vector<std::string> clientLog;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string line = client.Expect("entry ");
        clientLog.push_back(line.substr(6));
    }
    const std::vector<std::string>& hostLog = host.WorldLog();
    ASSERT_EQ(hostLog.size(), clientLog.size());
    int hostOwn = 0;
    for (std::size_t i = 0; i < hostLog.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Operation(hostLog[i]), Operation(clientLog[i]));
        EXPECT_EQ(clientLog[i], Operation(clientLog[i])) << "the client ran its own order before the host's copy";
        hostOwn += hostLog[i] != Operation(hostLog[i]) ? 1 : 0;
    }
    // Every order of both sides ran once: nine of the host's own and eight of the client's (whose build
    // runs under the id the host draws for it).
    EXPECT_EQ(hostOwn, 9);
    // Nothing more: the malformed packets (moves, rally points, a fund of the host's side) and the hostile
    // client's messages ran nowhere.
    EXPECT_EQ(hostLog.size(), 17u);
    EXPECT_EQ(hostileKinds,
              (std::vector<std::string>{"moveGroup", "moveGroup", "moveGroup", "startResearch", "setTactics",
                                        "startGame", "setHostID", "pingInfo", "timeSync", "synchronizeObject",
                                        "synchronizeGlobalData", "setTrackObj"}));
}

namespace {

// Both machines joined, loaded the level of `layout` and through the start protocol, then `ticks` frames
// in lockstep without orders.
void StartAndPlay(duel::Machine& host, PeerProcess& client, const std::string& fixtures, int ticks,
                  nettest::StartLosses& lost, const std::string& layout = "duel.layout")
{
    client.Command("join");
    ASSERT_TRUE(host.Open(kLimit));
    ASSERT_EQ(Words(client.Expect("join"))[1], "ok");
    std::string error;
    ASSERT_TRUE(host.Load(fixtures, error, layout)) << error;
    ASSERT_EQ(Words(client.Ask("load " + layout, "load"))[1], "ok");
    client.Command("start");
    ASSERT_TRUE(host.RunStartProtocol(kLimit));
    ASSERT_EQ(Words(client.Expect("start"))[1], "ok");
    ASSERT_TRUE(nettest::SettleStartCounts(host, client, lost));
    for (int tick = 0; tick < ticks; ++tick) {
        ASSERT_TRUE(host.Frame(tick)) << "tick " << tick;
        host.Flush();
        const std::string answer = client.Ask(
            "frame " + std::to_string(tick) + " " + std::to_string(host.SentToPeer() - lost.toClient), "frame");
        ASSERT_EQ(answer.rfind("frame " + std::to_string(tick) + " ok ", 0), 0u) << answer;
        ASSERT_EQ(duel::FirstDifference(host.Digest(), Tail(answer, 3)), "") << "tick " << tick;
    }
}

// The tick at which a machine leaves: ten seconds into the game.
constexpr int kPlayedTicks = 200;

} // namespace

// The same two machines through a battle on a level of its own: each depot builds a harvester, which
// harvests the stone at its side's back and brings the loads home; at tick kBattleTick each side sends
// its tanks at the other's tanks and guard, and the guns, the guards (which shoot at the other side's
// shells) and the guard searches run on both machines alike for 2,000 ticks. The digests agree after
// every tick, and the shells destroy objects of both sides.
TEST_F(TwoProcessGame, ABattleOfTwoThousandTicksKeepsOneWorldOnBothMachines)
{
    constexpr int kBattleTicks = 2000;
    const std::string fixtures = brktest::FixturePath("net/duel");
    duel::Machine host(true);
    PeerProcess client("net_game_peer", {fixtures});
    nettest::StartLosses lost;
    ASSERT_NO_FATAL_FAILURE(StartAndPlay(host, client, fixtures, 0, lost, duel::kBattleLayout));
    const char* const kSides[] = {"Red", "Blue"};
    int before[2] = {};
    double fundBefore[2] = {};
    for (int s = 0; s < 2; ++s) {
        before[s] = host.Standing(kSides[s]);
        fundBefore[s] = host.Fund(kSides[s]);
        ASSERT_EQ(host.Standing(kSides[s], "Tank"), 3) << kSides[s];
    }

    int harvesters[2] = {};
    bool guarding[2] = {};
    for (int tick = 0; tick < kBattleTicks; ++tick) {
        const int orderTick = tick > 0 ? tick : -1;
        const auto input = Words(client.Ask("input " + std::to_string(orderTick), "input"));
        ASSERT_EQ(input.size(), 3u);
        host.GiveInputs(orderTick);
        host.Flush();
        ASSERT_TRUE(host.WaitReceived(Number(input[2]) - lost.fromClient, kLimit)) << "tick " << tick;
        ASSERT_TRUE(host.Frame(tick)) << "tick " << tick;
        host.Flush();
        const std::string answer = client.Ask(
            "frame " + std::to_string(tick) + " " + std::to_string(host.SentToPeer() - lost.toClient), "frame");
        ASSERT_EQ(answer.rfind("frame " + std::to_string(tick) + " ok ", 0), 0u) << answer;
        ASSERT_EQ(duel::FirstDifference(host.Digest(), Tail(answer, 3)), "") << "tick " << tick;
        host.Synchronize(tick);
        host.Flush();
        for (int s = 0; s < 2; ++s) {
            harvesters[s] = std::max(harvesters[s], host.Standing(kSides[s], "Harvester"));
            guarding[s] = guarding[s] || host.Engaged(kSides[s], "Guard") > 0;
        }
    }
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(kSides[s]);
        const int tanks = host.Standing(kSides[s], "Tank");
        const int standing = host.Standing(kSides[s]);
        std::printf("battle: %s %d -> %d standing (%d tanks), fund %+.1f after %d ticks\n", kSides[s], before[s],
                    standing, tanks, host.Fund(kSides[s]) - fundBefore[s], kBattleTicks);
        // The depot built its harvester, whose loads came home: more than the harvester cost.
        EXPECT_EQ(harvesters[s], 1);
        EXPECT_GT(host.Fund(kSides[s]), fundBefore[s]);
        // The guard took up the fight by itself (no order gives it one).
        EXPECT_TRUE(guarding[s]);
        // The other side's shells destroyed tanks of this side (no order removes any).
        EXPECT_LT(tanks, 3);
        // Both machines count the same standing objects per side.
        EXPECT_EQ(client.Ask(std::string("standing ") + kSides[s], "standing"), "standing " + std::to_string(standing));
        EXPECT_EQ(client.Ask(std::string("standing ") + kSides[s] + " Tank", "standing"),
                  "standing " + std::to_string(tanks));
    }
}

TEST_F(TwoProcessGame, AClientThatLeavesIsNamedOnTheHostWhoseGameGoesOn)
{
    const std::string fixtures = brktest::FixturePath("net/duel");
    duel::Machine host(true);
    PeerProcess client("net_game_peer", {fixtures});
    nettest::StartLosses lost;
    ASSERT_NO_FATAL_FAILURE(StartAndPlay(host, client, fixtures, kPlayedTicks, lost));

    ASSERT_EQ(client.Ask("leave", "leave"), "leave ok");
    int tick = kPlayedTicks;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (host.LastNotice().empty() && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(host.Frame(tick++));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(host.LastNotice(), "blue has left the game");
    // The game goes on without the leaver.
    for (int more = 0; more < 20; ++more)
        ASSERT_TRUE(host.Frame(tick++));
    EXPECT_FALSE(host.LevelEnded());
}

TEST_F(TwoProcessGame, WhenTheHostLeavesTheClientShowsItAndItsLevelEndsWithinTheDisconnectTimeout)
{
    const std::string fixtures = brktest::FixturePath("net/duel");
    duel::Machine host(true);
    PeerProcess client("net_game_peer", {fixtures});
    nettest::StartLosses lost;
    ASSERT_NO_FATAL_FAILURE(StartAndPlay(host, client, fixtures, kPlayedTicks, lost));

    const auto left = std::chrono::steady_clock::now();
    host.Leave();
    // The client keeps stepping its frames alone until its level has ended.
    const auto limit = std::chrono::milliseconds(plat::net::PeerTimeout()) +
                       std::chrono::duration<double>(CMultiplayerGame::kHostGoneNoticeSeconds + 1.0);
    std::string ended;
    for (int tick = kPlayedTicks; std::chrono::steady_clock::now() - left < limit; ++tick) {
        client.Ask("frame " + std::to_string(tick) + " 0", "frame");
        ended = client.Ask("ended", "ended");
        if (ended.rfind("ended 1 ", 0) == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(ended, "ended 1 The host red has left: the game ends");
}
