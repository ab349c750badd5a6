/*
 * Reads and writes message fields in little-endian order. CPacketReader walks the packet by an
 * offset, and its first failure sticks, so every later read returns false and a caller can check
 * once at the end. The Write helpers advance a caller's buffer pointer and return the bytes they
 * account for; with a null buffer they write nothing but still count. The base message's body is
 * only its 16-bit wire id, and CreateFromBuffer makes an empty message of the same kind through
 * CreateEmpty before filling it from the reader.
 */
#include "net/GameMessage.h"

#include <cstring>
#include <memory>

// Only the first reason is kept, and the result is always false so callers can return it directly.
bool CPacketReader::Fail(const char* why)
{
    if (failure_ == nullptr)
        failure_ = why;
    return false;
}

bool CPacketReader::ReadBytes(void* field, std::uint32_t n)
{
    if (Failed())
        return false;
    // Checking against the bytes left before copying keeps a short packet from being read past its
    // end; the offset moves only when the read succeeds.
    if (n > Left())
        return Fail("field past the end of the packet");
    if (n > 0)
        std::memcpy(field, data_ + offset_, n);
    offset_ += n;
    return true;
}

bool CPacketReader::ReadU8(std::uint8_t& value) { return ReadBytes(&value, 1); }

bool CPacketReader::ReadU16(std::uint16_t& value)
{
    std::uint8_t b[2];
    if (!ReadBytes(b, 2))
        return false;
    // The low byte comes first: bytes 0x34, 0x12 give 0x1234.
    value = static_cast<std::uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool CPacketReader::ReadU32(std::uint32_t& value)
{
    std::uint8_t b[4];
    if (!ReadBytes(b, 4))
        return false;
    value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return true;
}

bool CPacketReader::ReadI32(std::int32_t& value)
{
    std::uint32_t bits = 0;
    if (!ReadU32(bits))
        return false;
    value = static_cast<std::int32_t>(bits);
    return true;
}

bool CPacketReader::ReadFloat(float& value)
{
    std::uint32_t bits = 0;
    if (!ReadU32(bits))
        return false;
    // The bit pattern is copied unchanged rather than converted as a number.
    std::memcpy(&value, &bits, 4);
    return true;
}

bool CPacketReader::ReadDouble(double& value)
{
    std::uint32_t low = 0, high = 0;
    // The low word is read first, the order WriteDouble writes.
    if (!ReadU32(low) || !ReadU32(high))
        return false;
    std::uint64_t bits = static_cast<std::uint64_t>(high) << 32 | low;
    std::memcpy(&value, &bits, 8);
    return true;
}

bool CPacketReader::ReadString(CStr& value)
{
    if (Failed())
        return false;
    // The search covers only the remaining bytes, so the NUL must lie inside the packet; with "ab"
    // and its NUL at offset 10, the offset moves to 13.
    const void* nul = std::memchr(data_ + offset_, 0, Left());
    if (nul == nullptr)
        return Fail("string without NUL inside the packet");
    value = CStr(reinterpret_cast<const char*>(data_ + offset_));
    offset_ = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(nul) - data_) + 1;
    return true;
}

bool CPacketReader::ReadCount(std::uint32_t& count, std::uint32_t minElementSize)
{
    if (!ReadU32(count))
        return false;
    // A zero size counts as 1 so the division below cannot be by zero.
    if (minElementSize == 0)
        minElementSize = 1;
    // With 10 bytes left and elements of at least 4 bytes, any count above 2 fails before anything
    // is reserved.
    if (count > Left() / minElementSize)
        return Fail("count larger than the packet can hold");
    return true;
}

bool CPacketReader::ReadStringList(std::vector<CStr>& values)
{
    std::uint32_t count = 0;
    if (!ReadCount(count, 1))
        return false;
    values.clear();
    // This reserve is bounded by ReadCount, since every string takes at least its NUL byte.
    values.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        CStr value;
        if (!ReadString(value))
            return false;
        values.push_back(value);
    }
    return true;
}

std::uint32_t CGameMessage::Serialize(std::uint8_t* buffer) const { return WriteWireId(buffer); }

bool CGameMessage::Deserialize(CPacketReader& reader) { return reader.ReadU16(wireId_); }

CGameMessage* CGameMessage::CreateFromBuffer(CPacketReader& reader) const
{
    std::unique_ptr<CGameMessage> made(CreateEmpty());
    // Failed() is checked as well, so a failure that Deserialize did not report still drops the
    // message; the unique_ptr frees it.
    if (!made->Deserialize(reader) || reader.Failed())
        return nullptr;
    return made.release();
}

void CGameMessage::SetId(std::uint16_t id)
{
    id_ = id;
    wireId_ = id;
}

CGameMessage* CGameMessage::CreateEmpty() const
{
    auto* made = new CGameMessage;
    made->SetId(id_);
    return made;
}

void CGameMessage::Assign(const CGameMessage& other)
{
    wireId_ = other.wireId_;
    id_ = other.id_;
    destination_ = other.destination_;
}

std::uint32_t CGameMessage::WriteBytes(std::uint8_t*& buffer, const void* source, std::uint32_t n)
{
    // With a null buffer nothing is written and the pointer stays null, yet n is returned, so
    // summing the calls gives the size.
    if (buffer != nullptr) {
        if (n > 0)
            std::memcpy(buffer, source, n);
        buffer += n;
    }
    return n;
}

std::uint32_t CGameMessage::WriteU8(std::uint8_t*& buffer, std::uint8_t value) { return WriteBytes(buffer, &value, 1); }

std::uint32_t CGameMessage::WriteU16(std::uint8_t*& buffer, std::uint16_t value)
{
    std::uint8_t b[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    return WriteBytes(buffer, b, 2);
}

std::uint32_t CGameMessage::WriteU32(std::uint8_t*& buffer, std::uint32_t value)
{
    std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                         static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return WriteBytes(buffer, b, 4);
}

std::uint32_t CGameMessage::WriteI32(std::uint8_t*& buffer, std::int32_t value)
{
    return WriteU32(buffer, static_cast<std::uint32_t>(value));
}

std::uint32_t CGameMessage::WriteFloat(std::uint8_t*& buffer, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return WriteU32(buffer, bits);
}

std::uint32_t CGameMessage::WriteDouble(std::uint8_t*& buffer, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    // The low word goes first, eight bytes in all.
    return WriteU32(buffer, static_cast<std::uint32_t>(bits)) +
           WriteU32(buffer, static_cast<std::uint32_t>(bits >> 32));
}

std::uint32_t CGameMessage::WriteString(std::uint8_t*& buffer, const CStr& value)
{
    // The NUL is written too, so "abc" takes 4 bytes, which ReadString needs to find the end.
    return WriteBytes(buffer, value.c_str(), static_cast<std::uint32_t>(value.GetLength()) + 1);
}

std::uint32_t CGameMessage::WriteStringList(std::uint8_t*& buffer, const std::vector<CStr>& values)
{
    // The count goes first as a 32-bit word, and the total includes its 4 bytes.
    std::uint32_t n = WriteU32(buffer, static_cast<std::uint32_t>(values.size()));
    for (const CStr& value : values)
        n += WriteString(buffer, value);
    return n;
}
