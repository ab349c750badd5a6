#pragma once
// CMessageDispatcher: the table of message kinds, the outgoing queue, and the queue of received
// packets.
//
// A packet (one frame between players) is a 12-byte header {sequence word of the sender's session,
// a word written as 0, the sender's player id} followed by messages back to back. The dispatcher
// keeps one prototype per kind in a table indexed by id (at most kTableSize), collects outgoing
// messages until the session's worker packs one packet per destination (BuildPacket), turns a received
// packet into a packet record of fresh messages and queues it (ReceiveToPacket), and executes queued
// records when the main thread asks.
//
// A received packet is untrusted: it is read through CPacketReader; its header must name the player it
// came from, every wire id must be a registered one, and every message must lie inside it. Any failure
// drops the whole packet before any of it is queued, with a trace line, a count (GetDroppedCount) and a
// warning naming the sender and the reason. The warnings about one sender's packets and messages (drops
// here, refusals of the game's dispatcher) are limited per sender: a burst of kWarningBurst lines, then
// one line each kWarningSpacingSeconds (ten a minute); the next line written says how many were left
// out. A drop is read on the receiving thread: its warning waits until the main thread takes the
// received packets.
//
// Threads and locks: the dispatcher has no lock of its own. The session's message lock guards the
// outgoing and received queues (Enqueue, BuildPacket, ClearOutgoing, ReceiveToPacket, QueuePacket,
// TakePackets, ClearQueue); its execution lock guards execution. Trace may be called from any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "base/containers/CList.h"
#include "net/GameMessage.h"

struct CPacketHeader {
    std::uint32_t sequence = 0; // the sender session's batch sequence word
    std::uint32_t reserved = 0; // always written as 0; nothing reads it
    DPID sender = 0;            // the player the packet came from
};

// A received (or built) packet: its header and its messages in order (owned).
class CPacketRecord {
public:
    CPacketRecord() = default;
    // A copy with clones of the messages.
    CPacketRecord(const CPacketRecord& other);
    CPacketRecord& operator=(const CPacketRecord&) = delete;

    CPacketHeader header;
    CList<CGameMessage> messages;
};

class CMessageDispatcher {
public:
    static constexpr std::uint32_t kTableSize = 1024;
    static constexpr std::uint32_t kHeaderSize = 12;
    // The largest packet read; larger ones are dropped (the transport refuses them anyway).
    static constexpr std::uint32_t kMaxPacketSize = 4u << 20;

    CMessageDispatcher();
    virtual ~CMessageDispatcher();
    CMessageDispatcher(const CMessageDispatcher&) = delete;
    CMessageDispatcher& operator=(const CMessageDispatcher&) = delete;

    // Empties the table, then registers a plain base message (id 0).
    virtual void Reset();
    // Deletes every prototype; the count becomes 0.
    virtual void ClearTable();
    // Appends a record to the received queue (owned from now on).
    virtual void QueuePacket(CPacketRecord* record);
    // Stores the prototype (owned from now on) or, with `clone`, a clone of it (the caller keeps the
    // prototype) at index = count, gives both that id and answers it. With the table full: answers 0
    // and changes nothing (an owned prototype is deleted).
    virtual std::uint16_t Register(CGameMessage* prototype, bool clone);
    // Reads a whole packet from player `from` and executes its messages; false (nothing executed) when
    // it is malformed.
    virtual bool ReceiveAndExecute(const std::uint8_t* buffer, std::uint32_t size, DPID from);
    // Makes the record's header current and executes its messages in order.
    virtual void ExecutePacket(CPacketRecord& record);
    virtual void ExecuteAll(CList<CPacketRecord>& records);
    virtual void ExecuteQueued();
    virtual void ClearQueue();
    // Executes one message and answers its size.
    virtual std::uint32_t ExecuteMessage(CGameMessage& message);
    // A new empty message of kind `id`; null for an id that is not registered.
    virtual CGameMessage* CreatePrototypeCopy(std::uint16_t id) const;
    // Reads one message (wire id and fields) at the reader's position; null when the id is not a
    // registered one or the message does not fit.
    virtual CGameMessage* CreateMessage(CPacketReader& reader);
    // Reads a packet from player `from` into a record and queues it; answers the record, or null when the
    // packet was dropped. Not executed here (receive thread).
    virtual CPacketRecord* ReceiveToPacket(const std::uint8_t* buffer, std::uint32_t size, DPID from);
    // The outgoing messages queued for `destination` (0: those for every player), in queue order.
    virtual void SelectByDestination(std::vector<const CGameMessage*>& out, DPID destination) const;
    // Writes the packet for `destination` into `out` (resized to the packet; its capacity is kept for the
    // next call) and answers the number of messages in it.
    virtual std::uint32_t BuildPacket(std::vector<std::uint8_t>& out, DPID destination, const CPacketHeader& header);
    virtual void ClearOutgoing();
    // Queues the message (owned from now on) or a clone of it for `destination` (0: every player).
    virtual void Enqueue(CGameMessage* message, DPID destination, bool clone);
    // Moves every queued record to the end of `out` (emptied first) and empties the queue; answers the
    // count.
    virtual std::uint32_t TakePackets(CList<CPacketRecord>& out);
    virtual void Trace(const char* text, double value);

    std::uint32_t HeaderSize() const { return kHeaderSize; }
    const CPacketHeader& GetCurrentHeader() const { return currentHeader_; }
    // Executes one message as if it came in a packet with that header (the current header is put back
    // afterwards).
    void ExecuteAs(const CPacketHeader& header, CGameMessage& message)
    {
        const CPacketHeader saved = currentHeader_;
        currentHeader_ = header;
        ExecuteMessage(message);
        currentHeader_ = saved;
    }
    static bool ReadHeader(CPacketReader& reader, CPacketHeader& header);
    static std::uint32_t WriteHeader(std::uint8_t* buffer, const CPacketHeader& header);
    // Bytes of the record as a packet.
    std::uint32_t PacketSize(const CPacketRecord& record) const;
    std::uint32_t GetOutgoingCount() const { return static_cast<std::uint32_t>(outgoing_.GetCount()); }
    std::uint32_t GetQueuedCount() const { return static_cast<std::uint32_t>(received_.GetCount()); }
    std::uint32_t GetRegisteredCount() const { return count_; }
    const CGameMessage* GetPrototype(std::uint16_t id) const { return id < count_ ? table_[id] : nullptr; }
    // The wire id at the reader's position (0 when none can be read).
    static std::uint16_t ReadId(CPacketReader& reader);
    // Received packets dropped as malformed.
    std::uint64_t GetDroppedCount() const { return dropped_; }

    // The trace stream (owned; null: tracing writes nothing). Lines: "t: <value> " when the value is
    // not negative, then the text and a line end.
    void SetTraceStream(std::unique_ptr<std::ostream> stream);
    bool IsTraceEnabled() const { return trace_ != nullptr; }

    static constexpr double kWarningBurst = 20.0;
    static constexpr double kWarningSpacingSeconds = 6.0;
    // The clock of the warnings' limit, in seconds (tests set one; default the steady clock).
    void SetWarningClock(std::function<double()> clock) { warningClock_ = std::move(clock); }

protected:
    // A warning about what `sender` sent ("net" module), within the sender's limit; written by
    // FlushWarnings on the main thread.
    void WarnAbout(DPID sender, const std::string& text);
    void FlushWarnings();

private:
    // Reads the whole packet into a new record, or answers null (and traces why).
    CPacketRecord* ReadPacket(const std::uint8_t* buffer, std::uint32_t size, DPID from);
    void Drop(const char* why, DPID from, std::uint32_t size);

    std::unique_ptr<std::ostream> trace_;
    std::mutex traceMutex_;
    std::uint32_t count_ = 0;
    CGameMessage* table_[kTableSize] = {};
    CList<CPacketRecord> received_;
    CList<CGameMessage> outgoing_;
    CPacketHeader currentHeader_;
    std::uint64_t dropped_ = 0;
    std::vector<const CGameMessage*> selected_; // BuildPacket's scratch list
    struct SWarningAllowance {
        double lines = kWarningBurst; // lines the sender may still have written
        double at = 0.0;              // when `lines` was last brought up to date
        bool started = false;
        std::uint64_t leftOut = 0;
    };
    std::mutex warningMutex_; // the senders' allowances and the waiting lines
    std::map<DPID, SWarningAllowance> warningAllowances_;
    std::vector<std::string> pendingWarnings_;
    std::function<double()> warningClock_;
};
