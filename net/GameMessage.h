#pragma once
// CGameMessage: the base of every game command that travels between players, and CPacketReader, the
// bounded reader every received message is read through.
//
// On the wire a message is its u16 wire id (little-endian) followed by the fields of its kind; the
// base writes and reads only the wire id. Serialize with a null buffer only counts. Deserialize reads
// from a CPacketReader, which refuses (and stays failed after) any read past the packet, so a message
// never reads outside the bytes received; a kind answers false when a field cannot be read or holds an
// impossible value.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/containers/CList.h"
#include "base/strings/CStr.h"
#include "net/DirectPlayTypes.h"

using CIdList = std::vector<std::uint32_t>;

class CMessageDispatcher;

// Reads little-endian fields from a received packet, never past its end. After the first failed read
// every later read fails too, and Failure() names what failed.
class CPacketReader {
public:
    CPacketReader(const std::uint8_t* data, std::uint32_t size) : data_(data), size_(size) {}

    bool ReadBytes(void* field, std::uint32_t n);
    bool ReadU8(std::uint8_t& value);
    bool ReadU16(std::uint16_t& value);
    bool ReadU32(std::uint32_t& value);
    bool ReadI32(std::int32_t& value);
    bool ReadFloat(float& value);
    bool ReadDouble(double& value);
    // Characters up to and including a NUL that lies inside the packet.
    bool ReadString(CStr& value);
    // A u32 count of elements that take at least `minElementSize` bytes each (at least 1): refused when
    // the bytes left cannot hold that many.
    bool ReadCount(std::uint32_t& count, std::uint32_t minElementSize);
    // A u32 count followed by that many strings.
    bool ReadStringList(std::vector<CStr>& values);
    // Marks the read failed (a kind that finds an impossible value).
    bool Fail(const char* why);

    std::uint32_t GetOffset() const { return offset_; }
    std::uint32_t Left() const { return size_ - offset_; }
    bool Failed() const { return failure_ != nullptr; }
    const char* Failure() const { return failure_ ? failure_ : ""; }

private:
    const std::uint8_t* data_;
    std::uint32_t size_;
    std::uint32_t offset_ = 0;
    const char* failure_ = nullptr;
};

class CGameMessage {
public:
    CGameMessage() = default;
    CGameMessage(const CGameMessage&) = default;
    CGameMessage& operator=(const CGameMessage&) = default;
    virtual ~CGameMessage() = default;

    // Writes the message at `buffer` (null: only counts) and answers the bytes it takes.
    virtual std::uint32_t Serialize(std::uint8_t* buffer) const;
    // Reads the message (wire id first) from the reader; false when the packet cannot hold it.
    virtual bool Deserialize(CPacketReader& reader);
    // A new message of this kind read from the reader, or null (nothing made) when it cannot be read.
    virtual CGameMessage* CreateFromBuffer(CPacketReader& reader) const;
    virtual std::uint32_t GetSize() const { return Serialize(nullptr); }
    virtual std::uint16_t GetId() const { return id_; }
    // Sets both the id and the wire id.
    virtual void SetId(std::uint16_t id);
    virtual CGameMessage* Clone() const { return new CGameMessage(*this); }
    // A new message of this kind with the same id and default fields.
    virtual CGameMessage* CreateEmpty() const;
    // Copies the wire id, the id and the destination.
    virtual void Assign(const CGameMessage& other);
    // Runs the command on the main thread; the base does nothing.
    virtual void Execute(CMessageDispatcher& dispatcher) {}
    // The kind's name in the execution traces ("moveGroup" ...); null for kinds without one.
    virtual const char* GetKindName() const { return nullptr; }
    // False when a message read from a packet of player `sender` names another player where only its
    // own id may stand (the whole packet is then dropped).
    virtual bool IsValidFrom(DPID sender) const { return true; }

    // What the host checks of a message from another player before it runs it. True for the kinds only
    // the host builds (the start, the host's id, the ping table, the time synchronisation, the
    // synchronisation of objects and sides, an object's motion).
    virtual bool IsHostOnly() const { return false; }
    // True for the orders and commands a player gives its own units and side: with the ids of the
    // objects it orders appended to `objects` (not its targets) and, for a side's command, the side's id
    // in `side`.
    virtual bool GetOrdered(CIdList& objects, std::optional<std::uint32_t>& side) const { return false; }

    std::uint16_t GetWireId() const { return wireId_; }
    DPID GetDestination() const { return destination_; }
    void SetDestination(DPID destination) { destination_ = destination; }

    // Field writers for the kinds: each writes at `buffer` and advances it (a null buffer only counts)
    // and answers the bytes the field takes. A kind's Serialize starts with WriteWireId:
    //     std::uint32_t n = WriteWireId(buffer);
    //     n += WriteU32(buffer, value_);
    //     return n;
    std::uint32_t WriteWireId(std::uint8_t*& buffer) const { return WriteU16(buffer, wireId_); }
    static std::uint32_t WriteBytes(std::uint8_t*& buffer, const void* source, std::uint32_t n);
    static std::uint32_t WriteU8(std::uint8_t*& buffer, std::uint8_t value);
    static std::uint32_t WriteU16(std::uint8_t*& buffer, std::uint16_t value);
    static std::uint32_t WriteU32(std::uint8_t*& buffer, std::uint32_t value);
    static std::uint32_t WriteI32(std::uint8_t*& buffer, std::int32_t value);
    static std::uint32_t WriteFloat(std::uint8_t*& buffer, float value);
    static std::uint32_t WriteDouble(std::uint8_t*& buffer, double value);
    // The characters and a terminating NUL.
    static std::uint32_t WriteString(std::uint8_t*& buffer, const CStr& value);
    // A u32 count followed by the strings.
    static std::uint32_t WriteStringList(std::uint8_t*& buffer, const std::vector<CStr>& values);

private:
    std::uint16_t id_ = 0;     // index in the dispatcher's prototype table
    std::uint16_t wireId_ = 0; // the value written on the wire
    DPID destination_ = 0;     // the player it is queued for; 0: every player
};

// The Clone, CreateEmpty and Assign of a kind, made from its copy and default constructors and its
// copy assignment. `Base` is the kind it derives from (CGameMessage or one of the base kinds).
template <class Kind, class Base = CGameMessage> class CGameMessageKind : public Base {
public:
    CGameMessage* Clone() const override { return new Kind(static_cast<const Kind&>(*this)); }
    CGameMessage* CreateEmpty() const override
    {
        Kind* made = new Kind;
        made->SetId(this->GetId());
        return made;
    }
    // Copies every field of another message of this kind (element by element); of another kind only the
    // ids and the destination. Assigning a message to itself changes nothing.
    void Assign(const CGameMessage& other) override
    {
        if (&other == this)
            return;
        if (const auto* same = dynamic_cast<const Kind*>(&other))
            static_cast<Kind&>(*this) = *same;
        else
            CGameMessage::Assign(other);
    }
};
