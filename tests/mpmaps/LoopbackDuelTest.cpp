// A death match (game type 0) of two players over loopback on DEBRIS and FENIX: this test program hosts
// the session and plays Vav in the first seat; the helper program (tests/net/helper/DuelPeer.cpp) joins
// and plays Stone in the second. Each machine loads its own side's layout, a test layout of the game's
// data whose wrapper script plays the local seat as a player would (its orders go out as the player's,
// through the game's network orders), and the frames run in lockstep, each machine's frame only once the
// other's packets have arrived. Every machine makes the automatic decisions (harvest, return to the depot,
// guard and heal searches) alike and runs every order at the same frame, so the two worlds are one: the
// digests agree at every tick to the end of the duel (the first object that differs is shown when they
// do not), both end at the same tick with one winner (outcome 1 on the one, -1 on the other), and every
// object stands on both machines under one id, name and side.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "base/archive/ArchivePair.h"
#include "tests/mpmaps/DuelMachine.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WrapperCheck.h"

namespace {

using nettest::PeerProcess;
using nettest::Words;

const std::string kArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
constexpr double kLimit = 60.0;
constexpr int kMostTicks = 24000;

const std::string kData = std::string(BRK_SOURCE_DIR) + "/data/brandelkorum";

std::uint64_t Number(const std::string& word) { return std::stoull(word); }

// The entries of an object list ("a;b;...") split at ";".
std::vector<std::string> Entries(const std::string& list)
{
    std::vector<std::string> entries;
    std::stringstream in(list);
    for (std::string entry; std::getline(in, entry, ';');)
        entries.push_back(entry);
    return entries;
}

// The first entry where two object lists differ, both sides shown; empty when they agree.
std::string FirstObjectDifference(const std::string& host, const std::string& client)
{
    const auto a = Entries(host);
    const auto b = Entries(client);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "(none)";
        const std::string y = i < b.size() ? b[i] : "(none)";
        if (x != y)
            return "object " + std::to_string(i) + ": host " + x + ", client " + y;
    }
    return "";
}

// ---- the wrappers' check

// What a seat's wrapper may call besides its own procedures and the map's renamed ones: a player's orders
// and a build at its own factories, and the queries of objects and distances.
const std::set<std::string> kAllowed = {"AttackForEnvironment", "BuidObjectExt", "ExistObject", "GetObjectInfo",
                                        "GetObjectsDistance",   "MissionInit",   "MissionIdle"};

// What is wrong with the texts of a wrapper and the play it includes: a call of anything else than the
// allowed and their own procedures, a directive other than #include and #define, an order or build for
// another side than the local seat's. Empty when they pass.
std::vector<std::string> WrapperFaults(const std::string& text)
{
    const std::string code = brktest::ScriptCode(text);
    std::vector<std::string> faults = brktest::ScriptCallFaults(code, kAllowed);
    // Orders and builds name the local seat's side (the map script's localSide) as theirs.
    const std::string calls = std::regex_replace(code, std::regex(R"(external[^;]*;)"), "");
    const std::regex order(R"((AttackForEnvironment|BuidObjectExt)\s*\(([^;]*)\);)");
    for (std::sregex_iterator m(calls.begin(), calls.end(), order), end; m != end; ++m) {
        std::vector<std::string> args;
        std::stringstream list((*m)[2].str());
        for (std::string arg; std::getline(list, arg, ',');)
            args.push_back(std::regex_replace(arg, std::regex(R"(^\s+|\s+$)"), ""));
        const std::size_t side = (*m)[1].str() == "BuidObjectExt" ? 1 : 3;
        if (args.size() <= side || args[side] != "localSide")
            faults.push_back("orders for another side: " + (*m)[0].str());
    }
    return faults;
}

TEST(LoopbackDuelWrappers, PlayEachSeatWithAPlayersOrdersAndQueriesOnly)
{
    const auto play = brktest::ReadWholeFile(kData + "/win/duel_play.sss");
    ASSERT_TRUE(play.has_value());
    for (const char* wrapper : {"duel_vav_mp_01", "duel_stone_mp_01", "duel_vav_mp_07", "duel_stone_mp_07"}) {
        const auto text = brktest::ReadWholeFile(kData + "/win/" + wrapper + ".sss");
        ASSERT_TRUE(text.has_value()) << wrapper;
        EXPECT_EQ(WrapperFaults(*text + *play), std::vector<std::string>{}) << wrapper;
        EXPECT_NE(text->find("#include \"\\win\\duel_play.sss\""), std::string::npos) << wrapper;
    }
    // The check catches what no player could do.
    EXPECT_EQ(WrapperFaults("void Idle()\r\n{\r\n    SetSpeciesFund(localSide, 99);\r\n}\r\n"),
              std::vector<std::string>{"calls SetSpeciesFund"});
    EXPECT_EQ(
        WrapperFaults("void Idle()\r\n{\r\n    AttackForEnvironment(t, \"En\", \"Fighter\", \"MP_Stone2\");\r\n}\r\n"),
        std::vector<std::string>{"orders for another side: AttackForEnvironment(t, \"\", \"\", \"\");"});
}

struct DuelMap {
    const char* name;  // the map's name in the lobby
    const char* vav;   // the host's layout
    const char* stone; // the client's layout
};

void PrintTo(const DuelMap& map, std::ostream* out) { *out << map.name; }

// The CPU time of this process so far.
double CpuSeconds()
{
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    return static_cast<double>(self.ru_utime.tv_sec + self.ru_stime.tv_sec) +
           (self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e6;
}

class LoopbackDuel : public ::testing::TestWithParam<DuelMap> {
protected:
    void SetUp() override { nettest::UseFreshPort(); }
};

TEST_P(LoopbackDuel, BothMachinesNameTheSameWinner)
{
    const DuelMap& map = GetParam();
    {
        CArchivePair archives(kArchive.c_str(), nullptr);
        if (!archives.Exists((std::string(map.vav) + ".layout").c_str()))
            GTEST_SKIP() << "the archive holds no " << map.vav;
    }
    const double cpuBefore = CpuSeconds();
    duel::Machine host(true, kArchive);
    PeerProcess client("net_duel_peer", {kArchive});

    client.Command("join");
    ASSERT_TRUE(host.Open(kLimit));
    const std::string joined = client.Expect("join");
    ASSERT_EQ(Words(joined).size(), 4u) << joined;
    ASSERT_EQ(Words(joined)[1], "ok") << joined;

    std::string error;
    ASSERT_TRUE(host.Load(map.vav, error)) << error;
    ASSERT_EQ(client.Ask(std::string("load ") + map.stone, "load"), "load ok");

    client.Command("start");
    ASSERT_TRUE(host.RunStartProtocol(kLimit));
    ASSERT_EQ(client.Expect("start"), "start ok");
    nettest::StartLosses lost;
    ASSERT_TRUE(nettest::SettleStartCounts(host, client, lost));
    const std::uint64_t lostToClient = lost.toClient;
    const std::uint64_t lostFromClient = lost.fromClient;

    std::uint64_t fromClient = lost.clientSent;
    int clientEnd = -1;
    std::int32_t clientOutcome = 0;
    int firstDifference = -1;
    int tick = 0;
    for (; tick < kMostTicks && (clientEnd < 0 || !host.Ended()); ++tick) {
        ASSERT_TRUE(host.WaitReceived(fromClient - lostFromClient, kLimit))
            << "tick " << tick << ": " << host.ReceivedFromPeer() << " of " << fromClient - lostFromClient
            << " packets from the client";
        ASSERT_TRUE(host.Frame(tick)) << "tick " << tick;
        host.Flush();
        const std::string answer = client.Ask(
            "frame " + std::to_string(tick) + " " + std::to_string(host.SentToPeer() - lostToClient), "frame");
        const auto words = Words(answer);
        ASSERT_EQ(words.size(), 7u) << answer;
        ASSERT_EQ(words[2], "ok") << answer;
        fromClient = Number(words[5]);
        if (words[3] == "1" && clientEnd < 0) {
            clientEnd = tick;
            clientOutcome = static_cast<std::int32_t>(std::stol(words[4]));
        }
        if (firstDifference < 0 && Number(words[6]) != host.Digest()) {
            firstDifference = tick;
            const std::string clientObjects = client.Ask("objects detail", "objects");
            ADD_FAILURE() << map.name << ": the digests differ at tick " << tick << "; "
                          << FirstObjectDifference(host.Objects(true), clientObjects.substr(8));
        }
        host.Synchronize(tick);
        host.Flush();
    }
    const std::string hostStanding = host.Standing();
    const std::string clientStanding = client.Ask("standing", "standing");
    const auto clientCpu = Words(client.Ask("cpu", "cpu"));
    std::printf("%s: host (Vav) outcome %d at tick %d, client (Stone) outcome %d at tick %d; CPU seconds: host "
                "%.1f, client %s\n",
                map.name, host.Outcome(), host.EndTick(), clientOutcome, clientEnd, CpuSeconds() - cpuBefore,
                clientCpu.size() > 1 ? clientCpu[1].c_str() : "?");
    if (firstDifference < 0)
        std::printf("%s: digests agree through tick %d of %d\n", map.name, tick - 1, std::max(host.EndTick(), clientEnd));
    std::printf("  standing on the host: %s; on the client: %s\n", hostStanding.c_str(), clientStanding.c_str());

    // One world: the same objects, names and sides on both machines to the end.
    const std::string clientObjects = client.Ask("objects", "objects");
    EXPECT_EQ(FirstObjectDifference(host.Objects(), clientObjects.substr(8)), "");
    EXPECT_EQ(host.Objects(), clientObjects.substr(8));

    // Each seat's wrapper ordered as its player: its orders went out through the game's network orders.
    EXPECT_GT(host.SentOrders(), 0);
    EXPECT_GT(Number(Words(client.Ask("orders", "orders"))[1]), 0u);
    ASSERT_TRUE(host.Ended()) << "no end on the host by tick " << tick;
    ASSERT_GE(clientEnd, 0) << "no end on the client by tick " << tick;
    // One winner: the one machine's side won, the other's lost, at the same tick.
    EXPECT_EQ(host.Outcome() * clientOutcome, -1) << "host " << host.Outcome() << ", client " << clientOutcome;
    EXPECT_EQ(host.EndTick(), clientEnd);
    EXPECT_EQ(firstDifference, -1) << "the digests differ from tick " << firstDifference;
    client.Command("quit");
}

std::string MapName(const ::testing::TestParamInfo<DuelMap>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Maps, LoopbackDuel,
                         ::testing::Values(DuelMap{"DEBRIS", "duel_vav_mp_01", "duel_stone_mp_01"},
                                           DuelMap{"FENIX", "duel_vav_mp_07", "duel_stone_mp_07"}),
                         MapName);

} // namespace
