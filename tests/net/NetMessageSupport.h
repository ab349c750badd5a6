#pragma once
// Byte strings for the message tests: a little-endian builder written field by field, independent of
// the messages' own writers, a hex view, and a message's bytes.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "net/GameMessage.h"

namespace nettest {

class Bytes {
public:
    Bytes() = default;
    // From hex digits ("0a00ff"); anything else is skipped.
    explicit Bytes(const char* hex)
    {
        int high = -1;
        for (const char* c = hex; *c; ++c) {
            int v = *c >= '0' && *c <= '9' ? *c - '0' : *c >= 'a' && *c <= 'f' ? *c - 'a' + 10 : -1;
            if (v < 0)
                continue;
            if (high < 0) {
                high = v;
            } else {
                bytes.push_back(static_cast<std::uint8_t>(high << 4 | v));
                high = -1;
            }
        }
    }
    Bytes& u8(std::uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    Bytes& u16(std::uint16_t v) { return raw(&v, 2); }
    Bytes& u32(std::uint32_t v) { return raw(&v, 4); }
    Bytes& f(float v) { return raw(&v, 4); }
    Bytes& raw(const void* data, std::size_t n)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
        return *this;
    }
    Bytes& append(const Bytes& other) { return raw(other.bytes.data(), other.bytes.size()); }
    const std::uint8_t* data() const { return bytes.data(); }
    std::uint32_t size() const { return static_cast<std::uint32_t>(bytes.size()); }

    std::vector<std::uint8_t> bytes;
};

inline std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// The message's bytes as its Serialize writes them.
inline Bytes Write(const CGameMessage& message)
{
    Bytes b;
    b.bytes.resize(message.GetSize());
    message.Serialize(b.bytes.data());
    return b;
}

} // namespace nettest
