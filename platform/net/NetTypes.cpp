/*
 * Implements the Guid comparisons and generator, builds and decodes the fixed system-message
 * layouts with ByteWriter and ByteReader, and reads the session port, loopback switch and peer
 * timeout. Every builder writes the type word first. The decoders chain their reads with &&, so a
 * read past the buffer, or a type word or closing byte that does not match, ends the decode with
 * false. The peer timeout is one process-wide atomic, so it may be set and read from different
 * threads.
 */
#include "platform/net/NetTypes.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/net/Frames.h"

namespace plat::net {

// memcmp orders byte by byte, so operator< sorts by the first differing byte of the stored array
// and not by any wider field.
bool Guid::operator==(const Guid& other) const { return std::memcmp(bytes, other.bytes, 16) == 0; }
bool Guid::operator<(const Guid& other) const { return std::memcmp(bytes, other.bytes, 16) < 0; }
// A value-initialised Guid is all zero bytes, so only an all-zero Guid counts as null.
bool Guid::IsNull() const { return *this == Guid{}; }

// {36E95EE0-8577-11CF-960C-0080C7534E82} in its in-memory byte order.
const Guid kProviderTcpIp = {
    {0xE0, 0x5E, 0xE9, 0x36, 0x77, 0x85, 0xCF, 0x11, 0x96, 0x0C, 0x00, 0x80, 0xC7, 0x53, 0x4E, 0x82}};

Guid NewGuid()
{
    std::random_device device;
    Guid g;
    // Four 32-bit draws fill the 16 bytes; each word is copied in host byte order.
    for (int i = 0; i < 16; i += 4) {
        std::uint32_t word = device();
        std::memcpy(g.bytes + i, &word, 4);
    }
    return g;
}

std::string BuildPlayerMessage(std::uint32_t type, PlayerId id, std::uint32_t flags, const std::string& name)
{
    std::string out;
    ByteWriter w(out);
    w.U32(type);
    w.U32(kPlayerTypePlayer);
    w.U32(id);
    w.U32(flags);
    w.Text(name);
    // The trailing zero byte is the one DecodePlayerMessage reads back and requires to be zero.
    w.U8(0);
    return out;
}

std::string BuildSessionDescMessage(const SessionDesc& desc)
{
    std::string out;
    ByteWriter w(out);
    w.U32(kSysSetSessionDesc);
    w.Desc(desc);
    w.U8(0);
    return out;
}

std::string BuildSessionLostMessage()
{
    std::string out;
    ByteWriter(out).U32(kSysSessionLost);
    return out;
}

bool DecodePlayerMessage(const void* buffer, std::size_t size, PlayerMessage& out)
{
    ByteReader r(buffer, size);
    std::uint32_t playerType = 0;
    std::uint8_t nul = 1;
    // The player-type word is read only to step past it and is not checked, and any type word is
    // accepted; bytes after the closing zero are not looked at, unlike
    // DecodeVersionRefusalMessage, which requires AtEnd.
    return r.U32(out.type) && r.U32(playerType) && r.U32(out.id) && r.U32(out.flags) && r.Text(out.name) && r.U8(nul) &&
           nul == 0;
}

bool DecodeSessionDescMessage(const void* buffer, std::size_t size, SessionDesc& out)
{
    ByteReader r(buffer, size);
    std::uint32_t type = 0;
    std::uint8_t nul = 1;
    return r.U32(type) && type == kSysSetSessionDesc && r.Desc(out) && r.U8(nul) && nul == 0;
}

std::string BuildVersionRefusalMessage(std::uint32_t joiner, std::uint32_t host)
{
    std::string out;
    ByteWriter w(out);
    w.U32(kSysJoinRefusedVersion);
    w.U32(joiner);
    w.U32(host);
    return out;
}

bool DecodeVersionRefusalMessage(const void* buffer, std::size_t size, std::uint32_t& joiner, std::uint32_t& host)
{
    ByteReader r(buffer, size);
    std::uint32_t type = 0;
    return r.U32(type) && type == kSysJoinRefusedVersion && r.U32(joiner) && r.U32(host) && r.AtEnd();
}

std::uint32_t SystemMessageTypeOf(const void* buffer, std::size_t size)
{
    std::uint32_t type = 0;
    ByteReader r(buffer, size);
    // 0 is not a SystemMessageType value, so a short buffer cannot pass for a real message type.
    return r.U32(type) ? type : 0;
}

std::uint16_t SessionPort()
{
    constexpr std::uint16_t kDefaultPort = 41500;
    const char* text = std::getenv("BRANDELKORUM_NET_PORT");
    if (text == nullptr || *text == '\0')
        return kDefaultPort;
    char* end = nullptr;
    long port = std::strtol(text, &end, 10);
    // The whole text must be digits in range: "41600" gives 41600, while "41600x", "0" or "70000"
    // fall back to the default.
    if (*end != '\0' || port <= 0 || port > 65535)
        return kDefaultPort;
    return static_cast<std::uint16_t>(port);
}

bool LoopbackOnly()
{
    const char* text = std::getenv("BRANDELKORUM_NET_LOOPBACK");
    // Only the exact text "1" switches it on; "true" or "yes" do not.
    return text != nullptr && std::strcmp(text, "1") == 0;
}

namespace {
std::atomic<std::uint32_t> g_peerTimeout{10000};
}

// Values below 500 are raised to 500, so SetPeerTimeout(100) stores 500.
void SetPeerTimeout(std::uint32_t milliseconds) { g_peerTimeout = milliseconds < 500 ? 500 : milliseconds; }
std::uint32_t PeerTimeout() { return g_peerTimeout; }

} // namespace plat::net
