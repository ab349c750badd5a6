#pragma once
// The frames that travel between the host and its joiners, and the bounded byte reader and writer
// they are built and read with. Everything read here came from another machine: every read checks
// the bytes left, and a frame that fails any check is dropped whole.
//
// A frame is one kind byte, then the fields of its kind (little-endian words, GUIDs as 16 bytes,
// strings as a u32 length and the bytes, at most kMaxNameLength). Used by the session's service thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/NetTypes.h"

namespace plat::net {

constexpr std::uint32_t kMaxNameLength = 1024;
constexpr std::uint32_t kMaxPlayersListed = 4096;

enum class FrameKind : std::uint8_t {
    JoinRequest = 1,   // joiner -> host: application, instance, protocol version (0 when absent)
    JoinAccept = 2,    // host -> joiner: description, players (id, flags, name) in joining order
    JoinRefused = 3,   // host -> joiner: result code, the host's protocol version (0 when absent)
    CreatePlayer = 4,  // joiner -> host: flags, name
    PlayerCreated = 5, // host -> joiner: id of the joiner's new player
    DestroyPlayer = 6, // joiner -> host: id
    Data = 7,          // joiner -> host: to, payload; host -> joiner: from, to, payload
    SysCreate = 8,     // host -> joiner: id, flags, name
    SysDestroy = 9,    // host -> joiner: id, flags, name
    SysDesc = 10,      // host -> joiner: description
};

class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : out_(out) {}
    void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void U32(std::uint32_t v);
    void Id(const Guid& g) { out_.append(reinterpret_cast<const char*>(g.bytes), 16); }
    void Text(const std::string& s); // u32 length, bytes (cut to kMaxNameLength)
    void Bytes(const void* data, std::size_t n) { out_.append(static_cast<const char*>(data), n); }
    void Desc(const SessionDesc& d);

private:
    std::string& out_;
};

class ByteReader {
public:
    ByteReader(const void* data, std::size_t size) : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
    bool U8(std::uint8_t& v);
    bool U32(std::uint32_t& v);
    bool Id(Guid& g);
    bool Text(std::string& s);
    bool Desc(SessionDesc& d);
    std::size_t Left() const { return size_ - at_; }
    const std::uint8_t* Here() const { return data_ + at_; }
    bool AtEnd() const { return at_ == size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A decoded frame; which fields hold depends on the kind. `payload` points into the decoded bytes.
struct Frame {
    FrameKind kind{};
    Guid application;
    Guid instance;
    SessionDesc desc;
    std::vector<PlayerRecord> players;
    PlayerRecord player;
    Result code = 0;
    std::uint32_t version = 0; // JoinRequest: the joiner's; JoinRefused: the host's
    PlayerId from = 0;
    PlayerId to = 0;
    const std::uint8_t* payload = nullptr;
    std::size_t payloadSize = 0;
};

// Decodes a frame. `fromHost` tells which direction it travelled (a data frame from the host carries
// its sender). False, with nothing to rely on in `out`, for any malformed frame: unknown kind, a field
// past the end, a name too long, bytes left over, a payload over kMaxFrameSize.
bool DecodeFrame(const void* data, std::size_t size, bool fromHost, Frame& out);

// The word of the host's disconnect when it lets a connection that waits for its join go to make room
// for a newer connect: a joiner that hears it before the answer to its join connects again at once.
constexpr std::uint32_t kDisconnectForRoom = 0x424B5231;

// The enumeration query and answer datagrams (see Connection::EnumSessions).
constexpr char kQueryMagic[8] = {'B', 'R', 'K', 'N', 'E', 'T', 'Q', '1'};
constexpr char kAnswerMagic[8] = {'B', 'R', 'K', 'N', 'E', 'T', 'A', '1'};
std::string BuildQuery(const Guid& application, const Guid& instance);
bool DecodeQuery(const void* data, std::size_t size, Guid& application, Guid& instance);
std::string BuildAnswer(const SessionDesc& desc);
bool DecodeAnswer(const void* data, std::size_t size, SessionDesc& desc);

} // namespace plat::net
