/*
 * Turns raw packets into records of fresh message objects, and queued messages back into packets.
 * Register fills a prototype table indexed by wire id, and CreateMessage makes each incoming
 * message from the prototype of its kind. ReadPacket checks the size, the header, the sender and
 * each message. Any failure goes through Drop, which counts it, traces it and queues a warning
 * limited per sender. A record then either runs at once (ReceiveAndExecute) or waits in received_
 * until ExecuteQueued or TakePackets; TakePackets also writes the waiting warnings. Outgoing
 * messages wait in outgoing_ until BuildPacket packs those for one destination behind a header.
 */
#include "net/MessageDispatcher.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "base/errors/ErrorLog.h"

namespace {

// Every node of the list, head to tail.
template <class T, class F> void ForEach(const CList<T>& list, F&& f)
{
    // The walk stops at the sentinel node rather than at null; null elements are passed to f as
    // they are.
    for (TListNode<T>* node = list.GetHeadNode(); node != list.GetSentinel(); node = node->next)
        f(node->element);
}

} // namespace

CPacketRecord::CPacketRecord(const CPacketRecord& other) : header(other.header)
{
    // Each message is cloned into a list the copy owns; a null entry stays null, so the copy keeps
    // the same count and order.
    ForEach(other.messages, [&](CGameMessage* m) { messages.AddElement(m ? m->Clone() : nullptr, true); });
}

CMessageDispatcher::CMessageDispatcher() = default;

CMessageDispatcher::~CMessageDispatcher() { ClearTable(); }

void CMessageDispatcher::ClearTable()
{
    // Only slots below count_ are filled by Register, so this frees every stored prototype;
    // nulling the slot leaves no stale pointer in the table.
    for (std::uint32_t i = 0; i < count_; ++i) {
        delete table_[i];
        table_[i] = nullptr;
    }
    count_ = 0;
}

void CMessageDispatcher::Reset()
{
    ClearTable();
    // Registered without cloning on an empty table, so the plain message takes id 0 and the table
    // owns it.
    Register(new CGameMessage, false);
}

std::uint16_t CMessageDispatcher::Register(CGameMessage* prototype, bool clone)
{
    if (prototype == nullptr)
        return 0;
    // With clone the caller still owns the prototype, so only an owned one is deleted here; either
    // way 0 comes back.
    if (count_ >= kTableSize) {
        if (!clone)
            delete prototype;
        return 0;
    }
    CGameMessage* stored = clone ? prototype->Clone() : prototype;
    // The id is the slot index: with three kinds registered, the next one gets id 3 and count_
    // becomes 4. kTableSize 1024 fits in 16 bits.
    auto id = static_cast<std::uint16_t>(count_);
    stored->SetId(id);
    // The caller's prototype gets the same id as its stored clone, so both report one id.
    if (clone)
        prototype->SetId(id);
    table_[count_++] = stored;
    return id;
}

void CMessageDispatcher::QueuePacket(CPacketRecord* record)
{
    if (record != nullptr)
        received_.AddElement(record, true);
}

std::uint16_t CMessageDispatcher::ReadId(CPacketReader& reader)
{
    // Reading from a copy leaves the caller's reader at the id.
    CPacketReader peek = reader;
    std::uint16_t id = 0;
    return peek.ReadU16(id) ? id : 0;
}

bool CMessageDispatcher::ReadHeader(CPacketReader& reader, CPacketHeader& header)
{
    return reader.ReadU32(header.sequence) && reader.ReadU32(header.reserved) && reader.ReadU32(header.sender);
}

std::uint32_t CMessageDispatcher::WriteHeader(std::uint8_t* buffer, const CPacketHeader& header)
{
    return CGameMessage::WriteU32(buffer, header.sequence) + CGameMessage::WriteU32(buffer, 0) +
           CGameMessage::WriteU32(buffer, header.sender);
}

CGameMessage* CMessageDispatcher::CreatePrototypeCopy(std::uint16_t id) const
{
    const CGameMessage* prototype = GetPrototype(id);
    return prototype ? prototype->CreateEmpty() : nullptr;
}

CGameMessage* CMessageDispatcher::CreateMessage(CPacketReader& reader)
{
    std::uint16_t id = 0;
    // The id is peeked on a copy, so CreateFromBuffer gets the reader still at the message start.
    // Each failure sets the reader's failure text, which ReadPacket passes on to Drop.
    CPacketReader peek = reader;
    if (!peek.ReadU16(id)) {
        reader.Fail("message id past the end of the packet");
        return nullptr;
    }
    const CGameMessage* prototype = GetPrototype(id);
    if (prototype == nullptr) {
        reader.Fail("wire id not registered");
        return nullptr;
    }
    CGameMessage* made = prototype->CreateFromBuffer(reader);
    if (made == nullptr)
        reader.Fail("message does not fit in the packet");
    return made;
}

void CMessageDispatcher::Drop(const char* why, DPID from, std::uint32_t size)
{
    ++dropped_;
    char text[160];
    // snprintf truncates a longer line to fit text. The value -1 makes Trace leave out its time
    // prefix.
    std::snprintf(text, sizeof text, "Packet dropped: %s (from %u, %u bytes)", why, from, size);
    Trace(text, -1.0);
    std::snprintf(text, sizeof text, "dropped a packet from player %u: %s (%u bytes)", from, why, size);
    WarnAbout(from, text);
}

void CMessageDispatcher::WarnAbout(DPID sender, const std::string& text)
{
    // The clock is read before the lock is taken.
    const double now = warningClock_
                           ? warningClock_()
                           : std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::lock_guard<std::mutex> lock(warningMutex_);
    SWarningAllowance& allowance = warningAllowances_[sender];
    if (allowance.started)
        allowance.lines = std::min(kWarningBurst, allowance.lines + (now - allowance.at) / kWarningSpacingSeconds);
    allowance.started = true;
    allowance.at = now;
    // A left-out line is only counted; its text is not kept.
    if (allowance.lines < 1.0) {
        ++allowance.leftOut;
        return;
    }
    allowance.lines -= 1.0;
    std::string line = text;
    if (allowance.leftOut != 0) {
        line += " (" + std::to_string(allowance.leftOut) + " more from player " + std::to_string(sender) +
                " left out before)";
        allowance.leftOut = 0;
    }
    pendingWarnings_.push_back(std::move(line));
}

void CMessageDispatcher::FlushWarnings()
{
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(warningMutex_);
        // Swapping under the lock and logging outside it keeps ErrorLog calls from holding
        // warningMutex_ while WarnAbout waits on it.
        lines.swap(pendingWarnings_);
    }
    for (const std::string& line : lines)
        ErrorLog::Warn("net", line.c_str());
}

CPacketRecord* CMessageDispatcher::ReadPacket(const std::uint8_t* buffer, std::uint32_t size, DPID from)
{
    // A null buffer is reported under the same reason as an oversized one.
    if (buffer == nullptr || size > kMaxPacketSize) {
        Drop("packet too large", from, size);
        return nullptr;
    }
    CPacketReader reader(buffer, size);
    // On any early return the unique_ptr frees the record and every message already added to it;
    // only full success releases it to the caller.
    auto record = std::make_unique<CPacketRecord>();
    if (!ReadHeader(reader, record->header)) {
        Drop("header past the end of the packet", from, size);
        return nullptr;
    }
    // The sender word must equal the transport's own idea of who sent the packet.
    if (record->header.sender != from) {
        Drop("header names another sender", from, size);
        return nullptr;
    }
    // Messages are read until no byte is left, so one bad or partial trailing message drops the
    // whole packet.
    while (reader.Left() > 0) {
        CGameMessage* message = CreateMessage(reader);
        if (message == nullptr) {
            Drop(reader.Failure(), from, size);
            return nullptr;
        }
        // The message is added before the IsValidFrom check, so a rejected one is freed with the
        // record.
        record->messages.AddElement(message, true);
        if (!message->IsValidFrom(from)) {
            Drop("message names another player than its sender", from, size);
            return nullptr;
        }
    }
    return record.release();
}

CPacketRecord* CMessageDispatcher::ReceiveToPacket(const std::uint8_t* buffer, std::uint32_t size, DPID from)
{
    CPacketRecord* record = ReadPacket(buffer, size, from);
    // QueuePacket ignores null, so a dropped packet queues nothing. The returned record belongs to
    // the queue.
    QueuePacket(record);
    return record;
}

bool CMessageDispatcher::ReceiveAndExecute(const std::uint8_t* buffer, std::uint32_t size, DPID from)
{
    // The record here is executed and freed, never queued.
    std::unique_ptr<CPacketRecord> record(ReadPacket(buffer, size, from));
    if (!record)
        return false;
    ExecutePacket(*record);
    return true;
}

std::uint32_t CMessageDispatcher::ExecuteMessage(CGameMessage& message)
{
    message.Execute(*this);
    return message.GetSize();
}

void CMessageDispatcher::ExecutePacket(CPacketRecord& record)
{
    // currentHeader_ keeps the last packet's header after return; messages can read it through
    // GetCurrentHeader while they execute.
    currentHeader_ = record.header;
    ForEach(record.messages, [&](CGameMessage* m) {
        if (m != nullptr)
            ExecuteMessage(*m);
    });
}

void CMessageDispatcher::ExecuteAll(CList<CPacketRecord>& records)
{
    ForEach(records, [&](CPacketRecord* r) {
        if (r != nullptr)
            ExecutePacket(*r);
    });
}

void CMessageDispatcher::ExecuteQueued()
{
    // The queue is emptied only after every record has run.
    ExecuteAll(received_);
    ClearQueue();
}

void CMessageDispatcher::ClearQueue() { received_.RemoveAllElements(); }

std::uint32_t CMessageDispatcher::TakePackets(CList<CPacketRecord>& out)
{
    FlushWarnings();
    out.RemoveAllElements();
    std::uint32_t count = 0;
    // Hand the records over without copying: the queue's nodes give up their ownership.
    for (TListNode<CPacketRecord>* node = received_.GetHeadNode(); node != received_.GetSentinel();
         node = node->next, ++count) {
        out.AddElement(node->element, node->owns);
        node->owns = false;
    }
    ClearQueue();
    return count;
}

void CMessageDispatcher::Enqueue(CGameMessage* message, DPID destination, bool clone)
{
    if (message == nullptr)
        return;
    // With clone the caller keeps its message; without, the queue owns it. The destination is set
    // on the queued object only.
    CGameMessage* queued = clone ? message->Clone() : message;
    queued->SetDestination(destination);
    outgoing_.AddElement(queued, true);
}

void CMessageDispatcher::SelectByDestination(std::vector<const CGameMessage*>& out, DPID destination) const
{
    out.clear();
    ForEach(outgoing_, [&](CGameMessage* m) {
        // Equality only: a message queued for 0 is picked only when destination 0 is asked for.
        if (m != nullptr && m->GetDestination() == destination)
            out.push_back(m);
    });
}

std::uint32_t CMessageDispatcher::BuildPacket(std::vector<std::uint8_t>& out, DPID destination,
                                              const CPacketHeader& header)
{
    // outgoing_ is not emptied here, so one queue can be packed for each destination before
    // ClearOutgoing.
    SelectByDestination(selected_, destination);
    // The size is summed first so out is resized once. Example: messages of 8 and 20 bytes give 12
    // + 28 = 40 bytes.
    std::uint32_t size = kHeaderSize;
    for (const CGameMessage* m : selected_)
        size += m->GetSize();
    out.resize(size);
    std::uint8_t* at = out.data();
    // Each write answers its byte count, which moves at forward.
    at += WriteHeader(at, header);
    for (const CGameMessage* m : selected_)
        at += m->Serialize(at);
    return static_cast<std::uint32_t>(selected_.size());
}

void CMessageDispatcher::ClearOutgoing() { outgoing_.RemoveAllElements(); }

std::uint32_t CMessageDispatcher::PacketSize(const CPacketRecord& record) const
{
    std::uint32_t size = kHeaderSize;
    // A null entry counts as 0 bytes.
    ForEach(record.messages, [&](CGameMessage* m) { size += m ? m->GetSize() : 0; });
    return size;
}

void CMessageDispatcher::SetTraceStream(std::unique_ptr<std::ostream> stream)
{
    std::lock_guard<std::mutex> lock(traceMutex_);
    trace_ = std::move(stream);
}

void CMessageDispatcher::Trace(const char* text, double value)
{
    std::lock_guard<std::mutex> lock(traceMutex_);
    if (!trace_)
        return;
    // A negative value leaves out the time prefix. Writing and flushing under traceMutex_ keeps
    // lines from different threads from mixing.
    if (value >= 0.0)
        *trace_ << "t: " << value << " ";
    *trace_ << text << '\n';
    trace_->flush();
}
