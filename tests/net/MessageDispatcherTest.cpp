// The message table, packets built and read, the received queue and its execution, and malformed
// packets, which are dropped whole.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "net/MessageDispatcher.h"
#include "tests/support/TestSupport.h"
#include "tests/net/TestMessages.h"

namespace {

using nettest::LoggingDispatcher;
using nettest::NamesMessage;
using nettest::NumberMessage;

// The sender id written into every test header; it is the "42:" that starts each log line and byte
// 8 of a built packet, and a packet received from any other id is dropped (the "claimed sender id"
// case).
constexpr DPID kDispatchSender = 42;

// Each test gets a dispatcher that traces into a string and knows NumberMessage as id 1 and
// NamesMessage as id 2, so the Number and Names helpers can stamp those ids by hand.
class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto stream = std::make_unique<std::ostringstream>();
        trace_ = stream.get();
        // The dispatcher takes ownership of the stream; trace_ is only a view used to read and
        // clear what was traced, valid while d_ lives.
        d_.SetTraceStream(std::move(stream));
        // After Reset the next two registrations must answer 1 and 2; the helpers and every packet
        // below depend on those ids.
        d_.Reset();
        // Passing false hands the object to the table, which stores it itself (or deletes it when
        // the table is full).
        ASSERT_EQ(d_.Register(new NumberMessage, false), 1);
        ASSERT_EQ(d_.Register(new NamesMessage, false), 2);
    }
    CPacketHeader Header(std::uint32_t sequence = 5) const
    {
        CPacketHeader h;
        h.sequence = sequence;
        h.reserved = 99; // never written
        h.sender = kDispatchSender;
        return h;
    }
    // A message of each kind, with the ids the table gave them.
    NumberMessage* Number(std::uint32_t value, const char* name)
    {
        auto* m = new NumberMessage(value, name);
        m->SetId(1);
        return m;
    }
    NamesMessage* Names(std::vector<CStr> names)
    {
        auto* m = new NamesMessage(std::move(names));
        m->SetId(2);
        return m;
    }
    // Serialises the outgoing messages queued for `destination` behind the 12-byte header;
    // building leaves them queued, so a second call carries them again.
    std::vector<std::uint8_t> Packet(DPID destination = 0, std::uint32_t sequence = 5)
    {
        std::vector<std::uint8_t> out;
        d_.BuildPacket(out, destination, Header(sequence));
        return out;
    }
    // The good packet of the malformed-packet table: three messages of three kinds.
    std::vector<std::uint8_t> GoodPacket(std::vector<std::uint32_t>* boundaries = nullptr)
    {
        // Clears first so messages a test left queued cannot enter the packet, and again after
        // building so the outgoing queue is empty on return.
        d_.ClearOutgoing();
        d_.Enqueue(Number(1, "a"), 0, false);
        d_.Enqueue(Names({"x", "yy"}), 0, false);
        auto* plain = new CGameMessage;
        d_.Enqueue(plain, 0, false);
        // Worked offsets: header 12; NumberMessage(1,"a") is 2 id + 4 value + "a\0" = 8, so 20;
        // the list is 2 + 4 count + "x\0" + "yy\0" = 11, so 31; the plain message is its 2-byte
        // wire id, so 33, the packet's size.
        if (boundaries != nullptr) {
            *boundaries = {12};
            boundaries->push_back(boundaries->back() + NumberMessage(1, "a").GetSize());
            boundaries->push_back(boundaries->back() + 2 + 4 + 2 + 3);
            boundaries->push_back(boundaries->back() + 2);
        }
        std::vector<std::uint8_t> packet = Packet();
        d_.ClearOutgoing();
        return packet;
    }
    // Answers the queued record, or nullptr when the packet is dropped; by default the transport
    // sender matches the header's sender.
    CPacketRecord* Receive(const std::vector<std::uint8_t>& packet, DPID from = kDispatchSender)
    {
        return d_.ReceiveToPacket(packet.data(), static_cast<std::uint32_t>(packet.size()), from);
    }

    LoggingDispatcher d_;
    std::ostringstream* trace_ = nullptr;
};

// A full table answers 0 to every further registration and changes nothing: neither its count, nor
// its prototype 0, nor the id of a message offered for cloning.
TEST_F(Dispatcher, FirstRegistrationAnswersZeroAndSoDoesThe1025thWhichChangesNothing)
{
    CMessageDispatcher table;
    // A dispatcher that was never Reset answers 0 to its first registration, unlike the fixture's.
    EXPECT_EQ(table.Register(new CGameMessage, false), 0);
    // Fills slots 1 to kTableSize-1, so the table is full when the clone request below arrives.
    for (std::uint32_t i = 1; i < CMessageDispatcher::kTableSize; ++i)
        ASSERT_EQ(table.Register(new NumberMessage, false), i);
    const CGameMessage* first = table.GetPrototype(0);
    NumberMessage extra;
    extra.SetId(77);
    EXPECT_EQ(table.Register(&extra, true), 0);
    EXPECT_EQ(table.GetRegisteredCount(), CMessageDispatcher::kTableSize);
    EXPECT_EQ(table.GetPrototype(0), first);
    EXPECT_EQ(extra.GetId(), 77);                           // untouched
    EXPECT_EQ(table.Register(new NumberMessage, false), 0); // an owned one is deleted, not stored
    EXPECT_EQ(table.GetRegisteredCount(), CMessageDispatcher::kTableSize);
}

// With true the table stores a clone, and both the clone and the caller's prototype receive id 3
// and wire id 3.
TEST_F(Dispatcher, RegisteringACloneGivesTheIdToBoth)
{
    NamesMessage prototype;
    EXPECT_EQ(d_.Register(&prototype, true), 3);
    EXPECT_EQ(prototype.GetId(), 3);
    EXPECT_EQ(prototype.GetWireId(), 3);
    EXPECT_NE(d_.GetPrototype(3), &prototype);
    EXPECT_EQ(d_.GetPrototype(3)->GetId(), 3);
}

TEST_F(Dispatcher, APacketOfSeveralMessagesIsOneRecordExecutedInOrder)
{
    d_.Enqueue(Number(7, "seven"), 0, false);
    d_.Enqueue(Names({"p", "q"}), 0, false);
    d_.Enqueue(Number(8, ""), 0, false);
    std::vector<std::uint8_t> packet = Packet();
    // 12 header + Number(7,"seven") 2+4+6 + Names{p,q} 2+4+2+2 + Number(8,"") 2+4+1 = 41 bytes.
    ASSERT_EQ(packet.size(), 12u + (2 + 4 + 6) + (2 + 4 + 2 + 2) + (2 + 4 + 1));
    // The header: sequence, a zero word, the sender, little-endian.
    EXPECT_EQ(packet[0], 5);
    // The header's reserved 99 is not carried: bytes 4 to 7 stay zero.
    EXPECT_EQ(packet[4] | packet[5] | packet[6] | packet[7], 0);
    EXPECT_EQ(packet[8], kDispatchSender);

    CPacketRecord* record = Receive(packet);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->messages.GetCount(), 3);
    EXPECT_EQ(record->header.sequence, 5u);
    // One record is queued per packet, however many messages it holds.
    EXPECT_EQ(d_.GetQueuedCount(), 1u);
    EXPECT_TRUE(d_.log.empty()); // queued, not executed
    d_.ExecuteQueued();
    EXPECT_EQ(d_.log, (std::vector<std::string>{"42:n:7:seven", "42:l:p:q", "42:n:8:"}));
    EXPECT_EQ(d_.GetQueuedCount(), 0u);
}

// A packet of just a header is still accepted and queued as a record with no messages, and
// PacketSize gives back the 12 bytes.
TEST_F(Dispatcher, AHeaderOnlyPacketIsAnEmptyRecord)
{
    std::vector<std::uint8_t> packet = Packet();
    ASSERT_EQ(packet.size(), 12u);
    CPacketRecord* record = Receive(packet);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->messages.GetCount(), 0);
    EXPECT_EQ(d_.GetQueuedCount(), 1u);
    EXPECT_EQ(d_.PacketSize(*record), 12u);
}

TEST_F(Dispatcher, MessagesForOnePlayerNeverRideInThePacketForAllNorTheReverse)
{
    d_.Enqueue(Number(1, "all"), 0, false);
    d_.Enqueue(Number(2, "seven"), 7, false);
    d_.Enqueue(Number(3, "all"), 0, false);
    NumberMessage kept(4, "nine");
    kept.SetId(1);
    d_.Enqueue(&kept, 9, true); // a clone is queued; the caller keeps its message
    // Messages for all four destinations share one outgoing queue; the destination only chooses
    // which packet picks them up.
    EXPECT_EQ(d_.GetOutgoingCount(), 4u);

    // Reads a packet back with a fresh dispatcher that knows only NumberMessage, as id 1, and
    // answers what it executed.
    auto readBack = [&](DPID destination) {
        std::vector<std::uint8_t> packet = Packet(destination);
        LoggingDispatcher reader;
        reader.Reset();
        reader.Register(new NumberMessage, false);
        EXPECT_TRUE(
            reader.ReceiveAndExecute(packet.data(), static_cast<std::uint32_t>(packet.size()), kDispatchSender));
        return reader.log;
    };
    EXPECT_EQ(readBack(0), (std::vector<std::string>{"42:n:1:all", "42:n:3:all"}));
    EXPECT_EQ(readBack(7), (std::vector<std::string>{"42:n:2:seven"}));
    EXPECT_EQ(readBack(9), (std::vector<std::string>{"42:n:4:nine"}));
    EXPECT_TRUE(readBack(8).empty());
    d_.ClearOutgoing();
    EXPECT_EQ(d_.GetOutgoingCount(), 0u);
    // Enqueue with true queued a clone, so the destination 9 went to the clone and the caller's
    // message keeps destination 0.
    EXPECT_EQ(kept.GetDestination(), 0u);
}

TEST_F(Dispatcher, TakePacketsHandsOverEveryRecordAndEmptiesTheQueue)
{
    d_.Enqueue(Number(1, "one"), 0, false);
    // The outgoing message is not cleared between builds, so both packets carry Number(1,"one")
    // and each execution logs it.
    std::vector<std::uint8_t> first = Packet(0, 1);
    std::vector<std::uint8_t> second = Packet(0, 2);
    ASSERT_NE(Receive(first), nullptr);
    ASSERT_NE(Receive(second), nullptr);

    CList<CPacketRecord> taken;
    // A record already in `taken` is removed before the queued ones are moved in.
    taken.AddElement(new CPacketRecord, true); // emptied first
    EXPECT_EQ(d_.TakePackets(taken), 2u);
    EXPECT_EQ(taken.GetCount(), 2);
    EXPECT_EQ(d_.GetQueuedCount(), 0u);
    // Records come out in the order they were received.
    EXPECT_EQ(taken.GetHeadElement()->header.sequence, 1u);
    EXPECT_EQ(taken.GetTailElement()->header.sequence, 2u);
    d_.ExecuteAll(taken);
    EXPECT_EQ(d_.log, (std::vector<std::string>{"42:n:1:one", "42:n:1:one"}));
    // The current header is that of the last record executed.
    EXPECT_EQ(d_.GetCurrentHeader().sequence, 2u);
    // With nothing queued, TakePackets answers 0 and still empties `taken`.
    EXPECT_EQ(d_.TakePackets(taken), 0u);
    EXPECT_EQ(taken.GetCount(), 0);
}

// Copying a record clones each message: a different object carrying the same value.
TEST_F(Dispatcher, ACopiedRecordHoldsClonesOfItsMessages)
{
    d_.Enqueue(Number(5, "five"), 0, false);
    CPacketRecord* record = Receive(Packet());
    ASSERT_NE(record, nullptr);
    CPacketRecord copy(*record);
    ASSERT_EQ(copy.messages.GetCount(), 1);
    EXPECT_NE(copy.messages.GetHeadElement(), record->messages.GetHeadElement());
    EXPECT_EQ(static_cast<NumberMessage*>(copy.messages.GetHeadElement())->value_, 5u);
}

// A trace line starts with "t: <time> " when the time given is not negative; with -1 the text
// stands alone.
TEST_F(Dispatcher, TraceLinesCarryTheTimeOnlyWhenNotNegative)
{
    d_.Trace("with time", 1.5);
    d_.Trace("without", -1.0);
    EXPECT_EQ(trace_->str(), "t: 1.5 with time\nwithout\n");
    CMessageDispatcher silent;
    EXPECT_FALSE(silent.IsTraceEnabled());
    // A dispatcher without a trace stream reports tracing off, and Trace does nothing.
    silent.Trace("nowhere", 1.0); // no stream: nothing happens
}

// Little-endian u16 / u32 into a packet at `at`.
void Put16(std::vector<std::uint8_t>& p, std::size_t at, std::uint16_t v)
{
    // Little-endian writers that overwrite single fields of the good packet to build the malformed
    // cases.
    p[at] = static_cast<std::uint8_t>(v);
    p[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& p, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST_F(Dispatcher, MalformedPacketsAreDroppedWholeAndTheNextGoodOneExecutes)
{
    std::vector<std::uint32_t> boundaries;
    const std::vector<std::uint8_t> good = GoodPacket(&boundaries);
    // Confirms the hand-computed offsets: the last boundary is the packet's length, 33.
    ASSERT_EQ(boundaries.back(), good.size());
    // With the offsets above, `second` is 20 and `third` is 31.
    const std::size_t second = boundaries[1]; // where the list message starts
    const std::size_t third = boundaries[2];  // where the plain message starts

    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        DPID from = kDispatchSender;
    };
    std::vector<Case> cases;
    // A valid packet cut at every length that is not a message boundary.
    for (std::size_t length = 0; length < good.size(); ++length) {
        bool boundary = false;
        for (std::uint32_t b : boundaries)
            boundary = boundary || b == length;
        if (!boundary)
            cases.push_back({"cut at " + std::to_string(length), {good.begin(), good.begin() + length}});
    }
    auto with = [&](const std::string& name, auto change) {
        Case c{name, good};
        change(c.bytes);
        cases.push_back(c);
    };
    // Per the case names, a wire id equal to the registered count, past it, or past the table
    // makes the packet drop; offset 12 is the first message's wire id.
    with("wire id at the count", [&](auto& p) { Put16(p, third, 3); });
    with("wire id past the count", [&](auto& p) { Put16(p, third, 1000); });
    with("wire id past the table", [&](auto& p) { Put16(p, 12, 0xFFFF); });
    // second + 2 is the list's count, just after its 2-byte wire id; 2^30 claims far more names
    // than bytes exist, and 3 claims one name more than the two present.
    with("count of 2^30", [&](auto& p) { Put32(p, second + 2, 1u << 30); });
    with("count one too many", [&](auto& p) { Put32(p, second + 2, 3); });
    // Cut at `third` the packet ends with "yy\0"; replacing that last byte leaves the final name
    // running off the end of the packet.
    with("string without NUL", [&](auto& p) {
        p.resize(third); // drop the plain message
        p.back() = 'z';  // the last name loses its NUL
    });
    cases.push_back({"claimed sender id", good, kDispatchSender + 1});
    cases.push_back({"oversized", std::vector<std::uint8_t>(CMessageDispatcher::kMaxPacketSize + 1, 0)});

    std::uint64_t dropped = 0;
    // Each bad packet goes through both entry points, so the dropped count rises by two per case;
    // afterwards the good packet must still queue and run, showing a drop leaves no partial state
    // behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace_->str("");
        d_.log.clear();
        EXPECT_EQ(Receive(c.bytes, c.from), nullptr);
        EXPECT_EQ(d_.GetDroppedCount(), ++dropped);
        EXPECT_EQ(d_.GetQueuedCount(), 0u);
        // rfind with position 0 tests whether the trace, cleared above, starts with this text.
        EXPECT_EQ(trace_->str().rfind("Packet dropped: ", 0), 0u) << trace_->str();
        EXPECT_FALSE(d_.ReceiveAndExecute(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), c.from));
        EXPECT_TRUE(d_.log.empty()); // nothing of it executed
        ++dropped;
        ASSERT_NE(Receive(good), nullptr);
        d_.ExecuteQueued();
        // Only the number and list messages appear; the plain message adds no log line.
        EXPECT_EQ(d_.log, (std::vector<std::string>{"42:n:1:a", "42:l:x:yy"}));
    }
    // Cut at a boundary, the packet is shorter but whole.
    for (std::size_t i = 0; i < boundaries.size(); ++i) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + boundaries[i]);
        CPacketRecord* record = Receive(cut);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->messages.GetCount(), static_cast<int>(i));
    }
}

// A dropped packet is a warning naming its sender and the reason, written when the main thread takes
// the received packets; a sender that keeps sending them writes a burst, then one line each spacing,
// and the next line says how many were left out; another sender has an allowance of its own.
TEST_F(Dispatcher, DropsWarnNamingTheSenderWithinItsAllowance)
{
    const std::vector<std::uint8_t> good = GoodPacket();
    double now = 100.0;
    // The injected clock lets the test move time forward without waiting.
    d_.SetWarningClock([&] { return now; });
    brktest::ErrorCapture warnings;
    const int burst = static_cast<int>(CMessageDispatcher::kWarningBurst);
    // The header names 42 while the transport says 43, so all burst+10 packets drop.
    for (int i = 0; i < burst + 10; ++i)
        EXPECT_EQ(Receive(good, kDispatchSender + 1), nullptr); // its header names another sender
    // Three bytes cannot hold the 12-byte header.
    EXPECT_EQ(Receive({1, 2, 3}, kDispatchSender + 2), nullptr);
    EXPECT_EQ(warnings.Text(), ""); // not yet: a drop is read on the receiving thread
    CList<CPacketRecord> taken;
    d_.TakePackets(taken);
    auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    const std::string first = warnings.Text();
    // Only kWarningBurst of player 43's burst+10 drops are written; the other 10 are counted.
    // Player 44's single drop comes from its own allowance.
    EXPECT_EQ(count(first, "dropped a packet from player 43: header names another sender"), burst) << first;
    EXPECT_EQ(count(first, "dropped a packet from player 44: header past the end of the packet"), 1) << first;
    warnings.Clear();
    // Two more drops half a spacing apart write one line between them; it reports 11 left out, the
    // 10 from the burst plus the other of these two.
    now += CMessageDispatcher::kWarningSpacingSeconds / 2;
    Receive(good, kDispatchSender + 1);
    now += CMessageDispatcher::kWarningSpacingSeconds / 2;
    Receive(good, kDispatchSender + 1);
    d_.TakePackets(taken);
    EXPECT_EQ(count(warnings.Text(), "dropped a packet from player 43"), 1) << warnings.Text();
    EXPECT_NE(warnings.Text().find("(11 more from player 43 left out before)"), std::string::npos) << warnings.Text();
}

} // namespace
