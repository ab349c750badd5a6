#pragma once
// plat::net::Connection: one machine's part in a network session, over ENet.
//
// The host runs the session on the session port (SessionPort()); every joiner holds one connection to
// the host, which forwards frames between players, so "to a player" and "to every other player" mean
// the same on every machine. Guaranteed frames travel on one reliable ordered channel, the others on a
// second, unreliable one. The host stamps every frame it forwards with the player of the connection it
// came from. System messages (create and destroy player, session description, session lost) are built
// locally and queued like frames, with sender 0.
//
// Threads: from Open to Close a service thread of the connection alone calls ENet. Every operation here
// may be called from any thread; they meet the service thread under the connection's lock. Received
// frames wait in the local player's queue, and each one queued signals the player's receive event.
//
// Every operation answers kOk or a nonzero failure code (NetTypes.h). The operations are virtual so
// that a test can stand in for one of them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/Event.h"
#include "platform/net/NetTypes.h"

namespace plat::net {

class Connection {
public:
    Connection();
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Called with each session found (flags 0), then once with null and kEnumTimedOut; answering true
    // to the timed-out call waits another `timeoutMs` for answers, false ends the enumeration. Answering
    // false to a session ends it at once.
    using EnumCallback = std::function<bool(const SessionDesc* desc, std::uint32_t flags)>;
    // Asks the local network for sessions of `application` (of one instance unless `instance` is null):
    // a UDP query to the broadcast address (unless LoopbackOnly()) and to 127.0.0.1 on the session port.
    // Hosts answer while their session is joinable and not full. Only outside a session.
    virtual Result EnumSessions(const Guid& instance, const Guid& application, std::uint32_t timeoutMs,
                                const EnumCallback& callback);

    // kOpenCreate: hosts a new session described by `desc` (a fresh instance GUID is drawn whatever desc
    // holds). kOpenJoin: joins the session whose instance GUID the last enumeration found; refused with
    // kErrNoSessions (not found), kErrSessionFull, kErrJoinDisabled, kErrWrongApplication, or
    // kErrTimedOut / kErrNoConnection (the host did not answer).
    virtual Result Open(const SessionDesc& desc, std::uint32_t flags);
    // Leaves the session (a host ends it for everybody): queued frames are sent first, within a bound.
    virtual Result Close();

    virtual Result GetSessionDesc(SessionDesc& out) const;
    // Host only (else kErrAccessDenied): takes flags, player limit, name and user words; every player
    // gets a set-session-description message.
    virtual Result SetSessionDesc(const SessionDesc& desc);

    // Creates the local player (one per connection); frames and system messages for it are queued from
    // now on and signal `receiveEvent` (not owned; must outlive the player).
    virtual Result CreatePlayer(PlayerId& id, const std::string& name, Event* receiveEvent, std::uint32_t flags);
    virtual Result DestroyPlayer(PlayerId id);
    // Every player of the current session in joining order, host first (`instance` null or the
    // session's). The callback answers false to stop.
    using PlayerCallback = std::function<bool(const PlayerRecord& player)>;
    virtual Result EnumPlayers(const Guid* instance, const PlayerCallback& callback);

    // Sends `size` bytes (at most kMaxFrameSize) from the local player to one player or to every other
    // player (to = kAllPlayers).
    virtual Result Send(PlayerId from, PlayerId to, std::uint32_t flags, const void* data, std::uint32_t size);
    // Frames and system messages waiting for the local player.
    virtual Result GetMessageCount(PlayerId player, std::uint32_t& count);
    // Frames handed to this connection and not yet delivered to (acknowledged by) the other side.
    virtual Result GetSendQueueCount(std::uint32_t& count);
    // Takes the oldest waiting message. With a null buffer, or one smaller than the message, answers
    // kErrBufferTooSmall with the size needed in `size` and leaves the message waiting. kErrNoMessages
    // when none waits.
    virtual Result Receive(PlayerId& from, PlayerId& to, std::uint32_t flags, void* buffer, std::uint32_t& size);

    // The protocol version this machine speaks (0 at first). A host refuses a joiner of another
    // version with kErrWrongVersion and queues a kSysJoinRefusedVersion message for its own player;
    // the joiner's Open answers kErrWrongVersion and RefusingHostVersion() the host's version.
    void SetProtocolVersion(std::uint32_t version);
    std::uint32_t GetProtocolVersion() const;
    std::uint32_t RefusingHostVersion() const;

    bool IsOpen() const;
    bool IsHost() const;
    // Frames from other machines dropped as malformed or out of place since construction.
    std::uint64_t DroppedFrames() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace plat::net
