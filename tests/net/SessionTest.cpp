// The session's sending (one packet per destination and period, the split of a batch larger than a
// frame, a failing destination skipped alone), its worker, and the players arriving and leaving, over a
// session whose packets are recorded instead of sent.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "net/GameMessageDispatcher.h"
#include "net/GameMessages.h"
#include "net/NetSession.h"
#include "platform/net/NetTypes.h"
#include "tests/net/NetMessageSupport.h"
#include "tests/net/NetTestSupport.h"

namespace {

// A session that records its packets; sends to `failing` raise as a transport failure would.
class RecordingSession : public CNetSession {
public:
    // One recorded send: the destination and its own copy of the bytes, which stays valid after
    // SendPacket returns.
    struct Packet {
        DPID to;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Packet> packets;
    // These tests address 0, 5 and 6, so no send fails until a test sets this to one of them.
    DPID failing = 0xFFFFFFFF;

protected:
    // The throw comes before the push_back, so a failed send leaves no Packet behind; the
    // failing-destination test relies on this to see only two packets.
    void SendPacket(DPID destination, const std::uint8_t* data, std::uint32_t size) override
    {
        if (destination == failing)
            throw CDirectPlayException(plat::net::kErrInvalidPlayer);
        packets.push_back({destination, std::vector<std::uint8_t>(data, data + size)});
    }
};

// SetUp sends the dispatcher's trace output to a string stream that the fixture can still read. It
// also attaches d_ to s_, whose outgoing queue GetOutgoingCount reports.
class Session : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto stream = std::make_unique<std::ostringstream>();
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards;
        // the stream lives on inside d_.
        trace_ = stream.get();
        d_.SetTraceStream(std::move(stream));
        s_.SetDispatcher(&d_);
    }
    // Stopping the worker here also covers tests that fail before reaching their own StopWorker
    // call.
    void TearDown() override { s_.StopWorker(); }

    // Builds the system message for a created player and hands it straight to the session, with no
    // transport in between.
    void Arrive(DPID id, const char* name = "p")
    {
        std::string m = plat::net::BuildPlayerMessage(plat::net::kSysCreatePlayerOrGroup, id, 0, name);
        s_.OnCreatePlayerOrGroup(m.data(), static_cast<std::uint32_t>(m.size()));
    }
    void Leave(DPID id)
    {
        std::string m = plat::net::BuildPlayerMessage(plat::net::kSysDestroyPlayerOrGroup, id, 0, "p");
        s_.OnDestroyPlayerOrGroup(m.data(), static_cast<std::uint32_t>(m.size()));
    }
    CGameMessage* Ping() { return d_.CreatePrototypeCopy(kMsgPingGame); }
    // The ids argument goes into the CIdList; with 1 it gives the stop order whose bytes the first
    // test expects in player 5's packet.
    CGameMessage* Stop(std::uint32_t ids)
    {
        auto* m = static_cast<CStopCommandMessage*>(d_.CreatePrototypeCopy(kMsgStopCommand));
        m->SetGroup(CIdList(ids, 7));
        return m;
    }
    std::string Traces() const { return trace_->str(); }

    CGameMessageDispatcher d_;
    RecordingSession s_;
    std::ostringstream* trace_ = nullptr;
};

} // namespace

TEST_F(Session, MessagesForEveryPlayerAndForOneLeaveAsOnePacketEachAndNoneToAnIdlePlayer)
{
    Arrive(5);
    Arrive(6);
    s_.Send(Ping(), 0, false);
    s_.Send(Stop(1), 5, false);
    s_.Send(Ping(), 0, false);
    s_.SendNow();
    // Three sends to two destinations make two packets: player 5's with its one order, then
    // destination 0's with both pings together. Each packet opens with a 12-byte header (24 hex
    // digits).
    ASSERT_EQ(s_.packets.size(), 2u);
    EXPECT_EQ(s_.packets[0].to, 5u);
    EXPECT_EQ(nettest::Hex(s_.packets[0].bytes), "000000000000000000000000"
                                                 "0d00"
                                                 "01000000"
                                                 "07000000");
    EXPECT_EQ(s_.packets[1].to, 0u);
    EXPECT_EQ(nettest::Hex(s_.packets[1].bytes), "000000000000000000000000"
                                                 "1000"
                                                 "1000");
    // SendNow drains the whole queue, so a second call has nothing left to send.
    EXPECT_EQ(d_.GetOutgoingCount(), 0u);
    // Nothing queued: nothing sent.
    s_.SendNow();
    EXPECT_EQ(s_.packets.size(), 2u);
    // The packet to destination 0 is not counted for player 5, and 6 never had a packet addressed
    // to it.
    EXPECT_EQ(s_.PacketsSentTo(5), 1u);
    EXPECT_EQ(s_.PacketsSentTo(6), 0u);
}

TEST_F(Session, TheSequenceWordIsTheBatchCounterWhenTheQueueWasEmpty)
{
    s_.Send(Ping(), 0, false);
    s_.SendNow();
    s_.Send(Ping(), 0, false);
    s_.Send(Ping(), 0, false);
    s_.SendNow();
    ASSERT_EQ(s_.packets.size(), 2u);
    // The first byte counts SendNow batches, not messages: the second batch held two pings and
    // still reads 1.
    EXPECT_EQ(s_.packets[0].bytes[0], 0);
    EXPECT_EQ(s_.packets[1].bytes[0], 1);
}

TEST_F(Session, ABatchLargerThanAFrameIsSplitInOrderEachPacketWithTheHeader)
{
    // Three orders of 1.6 MB each: two fit the 4 MB frame, the third goes in a second packet.
    constexpr std::uint32_t kIds = 400000;
    std::vector<std::vector<std::uint8_t>> written;
    for (std::uint32_t i = 0; i < 3; ++i) {
        CGameMessage* m = Stop(kIds);
        // Adding a distinct id makes each of the three orders differ, so a reordered split would
        // change the joined bytes.
        static_cast<CStopCommandMessage*>(m)->AddObjectId(i);
        // The bytes are captured before Send takes the message into the session's queue.
        written.push_back(nettest::Write(*m).bytes);
        s_.Send(m, 0, false);
    }
    s_.SendQueuedTo(0, false);
    ASSERT_EQ(s_.packets.size(), 2u);
    std::vector<std::uint8_t> joined;
    for (const auto& p : s_.packets) {
        EXPECT_LE(p.bytes.size(), plat::net::kMaxFrameSize);
        ASSERT_GE(p.bytes.size(), 12u);
        // Every packet, the second one included, starts with the same 12 zero header bytes.
        EXPECT_EQ(std::vector<std::uint8_t>(p.bytes.begin(), p.bytes.begin() + 12), std::vector<std::uint8_t>(12, 0));
        joined.insert(joined.end(), p.bytes.begin() + 12, p.bytes.end());
    }
    std::vector<std::uint8_t> expected;
    for (const auto& w : written)
        expected.insert(expected.end(), w.begin(), w.end());
    // With the headers stripped, the packets concatenate to exactly the three messages in send
    // order: no byte is dropped, repeated or moved.
    EXPECT_TRUE(joined == expected);
    // Each packet reads back whole.
    for (const auto& p : s_.packets)
        EXPECT_NE(d_.ReceiveToPacket(p.bytes.data(), static_cast<std::uint32_t>(p.bytes.size()), 0), nullptr);
}

TEST_F(Session, AFailingDestinationIsSkippedAndNotRetriedTheOthersGetTheirsOnce)
{
    Arrive(5);
    Arrive(6);
    s_.failing = 5;
    s_.Send(Ping(), 5, false);
    s_.Send(Ping(), 6, false);
    s_.Send(Stop(2), 0, false);
    s_.SendNow();
    ASSERT_EQ(s_.packets.size(), 2u);
    EXPECT_EQ(s_.packets[0].to, 6u);
    EXPECT_EQ(s_.packets[1].to, 0u);
    // The throw from player 5's send is counted and traced, and sending goes on to 6 and then to
    // 0.
    EXPECT_EQ(s_.FailedSends(), 1u);
    EXPECT_NE(Traces().find("Send to 5 failed"), std::string::npos);
    // Player 5's ping was dropped along with the failure, not left queued, so this call sends
    // nothing.
    s_.SendNow();
    EXPECT_EQ(s_.packets.size(), 2u);
    EXPECT_EQ(d_.GetOutgoingCount(), 0u);
}

TEST_F(Session, ASecondStartWorkerChangesNothingAndTheWorkerSendsWhileSendingIsOn)
{
    EXPECT_TRUE(s_.StartWorker(5));
    // The second call returns false even with a different argument; the first worker keeps
    // running.
    EXPECT_FALSE(s_.StartWorker(40));
    EXPECT_TRUE(s_.IsWorkerRunning());
    // Sending off: the queue waits.
    s_.Send(Ping(), 0, false);
    s_.StopWorker();
    EXPECT_FALSE(s_.IsWorkerRunning());
    // Sending is off until SetSendingEnabled(true), so the running worker left the ping queued.
    EXPECT_TRUE(s_.packets.empty());
    s_.SetSendingEnabled(true);
    EXPECT_TRUE(s_.StartWorker(5));
    EXPECT_TRUE(nettest::WaitUntil([&] {
        // The count is read under the session's message lock, so it is never read while the worker
        // is changing the queue.
        CSemaphoreHold hold(s_.MessageLock());
        return d_.GetOutgoingCount() == 0;
    }));
    s_.StopWorker();
    ASSERT_EQ(s_.packets.size(), 1u);
    EXPECT_EQ(s_.packets[0].to, 0u);
    EXPECT_EQ(d_.GetOutgoingCount(), 0u);
}

TEST_F(Session, TheHostsDepartureKeepsItListedAnOthersRemovesIt)
{
    Arrive(5, "host");
    Arrive(6, "other");
    s_.SetHostId(5);
    // Two arrivals give a count of 3, so the session lists one entry before any player arrives
    // (see also the single arrival giving 2 below).
    EXPECT_EQ(s_.PlayerCount(), 3u);
    Leave(5);
    EXPECT_NE(Traces().find("usunieto hosta!!"), std::string::npos);
    // When the host leaves, a trace line is written and the host stays listed; only a non-host
    // departure lowers the count.
    EXPECT_EQ(s_.PlayerCount(), 3u);
    EXPECT_TRUE(s_.FindPlayer(5));
    Leave(6);
    EXPECT_EQ(s_.PlayerCount(), 2u);
    EXPECT_FALSE(s_.FindPlayer(6));
    // Both left the ready table; the notices wait for the main thread: two arrivals, two departures.
    EXPECT_TRUE(s_.ReadyTable().empty());
    CList<CPacketRecord> taken;
    // TakeReceived moves the queued notices into taken, walked below from its head node up to the
    // sentinel.
    s_.TakeReceived(taken);
    ASSERT_EQ(taken.GetCount(), 4);
    std::vector<std::string> kinds;
    for (TListNode<CPacketRecord>* n = taken.GetHeadNode(); n != taken.GetSentinel(); n = n->next) {
        const CGameMessage* m = n->element->messages.GetHeadElement();
        // Any notice that is not a join is counted as a departure.
        kinds.push_back(dynamic_cast<const CPlayerJoinedNotice*>(m) ? "joined" : "left");
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"joined", "joined", "left", "left"}));
}

TEST_F(Session, AKnownPlayerIsAddedOnceWithOneReadyRecord)
{
    Arrive(5);
    // A second create for a known id neither adds the player again nor makes a second ready
    // record.
    Arrive(5);
    EXPECT_EQ(s_.PlayerCount(), 2u);
    ASSERT_EQ(s_.ReadyTable().size(), 1u);
    EXPECT_FALSE(s_.AllReady(0));
    // MarkReady returns false for 6, which never arrived, and AllReady becomes true once 5, the
    // only record, is marked.
    EXPECT_TRUE(s_.MarkReady(5));
    EXPECT_FALSE(s_.MarkReady(6));
    EXPECT_TRUE(s_.AllReady(0));
    // No ping entries: every player counts as answered.
    EXPECT_TRUE(s_.AllAnswered());
    EXPECT_EQ(s_.LargestRoundTrip(), 0.0f);
}
