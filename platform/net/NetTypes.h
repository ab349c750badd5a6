#pragma once
// The records, codes and system-message layouts of the network stand-in (platform/net).
//
// A session is a star: the host runs the session on its UDP port, every joiner holds one connection to
// it, and the host forwards frames between players. Player ids are nonzero and never reused within a
// session; id 0 means "every other player" as a destination and "the system" as a sender.

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::net {

using PlayerId = std::uint32_t;
constexpr PlayerId kAllPlayers = 0;   // destination: every other player
constexpr PlayerId kSystemPlayer = 0; // sender of system messages

// 16 opaque bytes naming an application, a session instance or a provider.
struct Guid {
    std::uint8_t bytes[16] = {};
    bool operator==(const Guid& other) const;
    bool operator!=(const Guid& other) const { return !(*this == other); }
    bool operator<(const Guid& other) const;
    bool IsNull() const;
};

// The one provider this stand-in knows (the TCP/IP provider's identifier).
extern const Guid kProviderTcpIp;
// A fresh random identifier (session instances).
Guid NewGuid();

// What a session tells about itself (the session description).
struct SessionDesc {
    std::uint32_t flags = 0;
    Guid instance;
    Guid application;
    std::uint32_t maxPlayers = 0; // 0: no limit
    std::uint32_t currentPlayers = 0;
    std::string name;
    std::uint32_t user[4] = {};
};

// One player of a session as the stand-in lists it.
struct PlayerRecord {
    PlayerId id = 0;
    std::uint32_t flags = 0;
    std::string name;
};

// Session flags.
constexpr std::uint32_t kSessionJoinDisabled = 0x20;
constexpr std::uint32_t kSessionKeepAlive = 0x40;

// Open modes.
constexpr std::uint32_t kOpenJoin = 0x01;
constexpr std::uint32_t kOpenCreate = 0x02;
constexpr std::uint32_t kOpenReturnStatus = 0x80;

// Send flags: guaranteed frames travel on one reliable ordered channel, the others on a second one.
constexpr std::uint32_t kSendGuaranteed = 0x01;

// Receive flags.
constexpr std::uint32_t kReceiveAll = 0x01;
constexpr std::uint32_t kReceiveToPlayer = 0x02;

// Enumeration callback flags.
constexpr std::uint32_t kEnumTimedOut = 0x01;

// The largest frame a player may send or receive (bytes of payload); larger ones are refused on send
// and dropped on receipt.
constexpr std::uint32_t kMaxFrameSize = 4u << 20;

// Results. 0 is success; every failure is nonzero.
using Result = std::uint32_t;
constexpr Result kOk = 0;
constexpr Result kErrGeneric = 0x88770001;
constexpr Result kErrInvalidParams = 0x88770002;
constexpr Result kErrBufferTooSmall = 0x88770003;
constexpr Result kErrNoMessages = 0x88770004;
constexpr Result kErrNoSessions = 0x88770005;
constexpr Result kErrSessionFull = 0x88770006;
constexpr Result kErrJoinDisabled = 0x88770007;
constexpr Result kErrWrongApplication = 0x88770008;
constexpr Result kErrTimedOut = 0x88770009;
constexpr Result kErrInvalidPlayer = 0x8877000a;
constexpr Result kErrAccessDenied = 0x8877000b;
constexpr Result kErrSessionLost = 0x8877000c;
constexpr Result kErrNotInSession = 0x8877000d;
constexpr Result kErrAlreadyOpen = 0x8877000e;
constexpr Result kErrCantCreateSession = 0x8877000f;
constexpr Result kErrSendTooBig = 0x88770010;
constexpr Result kErrNoConnection = 0x88770011;
// The joiner speaks another protocol version than the host (Connection::SetProtocolVersion).
constexpr Result kErrWrongVersion = 0x88770012;

// System-message types (the first u32 of every system message).
enum SystemMessageType : std::uint32_t {
    kSysCreatePlayerOrGroup = 0x003,
    kSysDestroyPlayerOrGroup = 0x005,
    kSysAddPlayerToGroup = 0x007,
    kSysDeletePlayerFromGroup = 0x021,
    kSysSessionLost = 0x031,
    kSysHost = 0x101,
    kSysSetPlayerOrGroupData = 0x102,
    kSysSetPlayerOrGroupName = 0x103,
    kSysSetSessionDesc = 0x104,
    kSysAddGroupToGroup = 0x105,
    kSysDeleteGroupFromGroup = 0x106,
    kSysSecureMessage = 0x107,
    kSysStartSession = 0x108,
    kSysChat = 0x109,
    kSysSetGroupOwner = 0x10a,
    kSysSendComplete = 0x10d,
    // Host: a join was refused because the joiner speaks another protocol version.
    kSysJoinRefusedVersion = 0x1f0,
};

constexpr std::uint32_t kPlayerTypePlayer = 1;

// Layout of the create-player and destroy-player messages (little-endian u32 words):
//   type, player type (1), player id, player flags, name length N, then N name bytes and a NUL.
// The session-lost message is the type word alone. The set-session-description message is:
//   type, flags, instance (16 bytes), application (16), max players, current players, user words 1-4,
//   name length N, then N name bytes and a NUL.
// Every system message is built locally by the stand-in, so a reader may rely on these layouts; the
// decoders below still check the size.
struct PlayerMessage {
    std::uint32_t type = 0;
    PlayerId id = 0;
    std::uint32_t flags = 0;
    std::string name;
};
std::string BuildPlayerMessage(std::uint32_t type, PlayerId id, std::uint32_t flags, const std::string& name);
std::string BuildSessionDescMessage(const SessionDesc& desc);
std::string BuildSessionLostMessage();
// The host's notice of a join refused for its version: type, the joiner's version, the host's version.
std::string BuildVersionRefusalMessage(std::uint32_t joiner, std::uint32_t host);
bool DecodeVersionRefusalMessage(const void* buffer, std::size_t size, std::uint32_t& joiner, std::uint32_t& host);
bool DecodePlayerMessage(const void* buffer, std::size_t size, PlayerMessage& out);
bool DecodeSessionDescMessage(const void* buffer, std::size_t size, SessionDesc& out);
// The type word of a system message (0 when the buffer is shorter than a word).
std::uint32_t SystemMessageTypeOf(const void* buffer, std::size_t size);

// The UDP port of sessions: 41500 unless BRANDELKORUM_NET_PORT names another (read at every use).
std::uint16_t SessionPort();
// True when BRANDELKORUM_NET_LOOPBACK is "1": sessions are bound to 127.0.0.1 and enumeration asks
// 127.0.0.1 only (tests and benchmarks set it, so they never reach another machine).
bool LoopbackOnly();
// How long a silent peer stays before it is dropped (milliseconds). Default 10000; tests shorten it.
// Applies to connections made afterwards.
void SetPeerTimeout(std::uint32_t milliseconds);
std::uint32_t PeerTimeout();

} // namespace plat::net
