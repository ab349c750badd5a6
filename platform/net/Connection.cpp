#include "platform/net/Connection.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net/Frames.h"

namespace plat::net {

namespace {

constexpr std::size_t kHostPeers = 64;
constexpr std::size_t kChannels = 2;
constexpr std::uint8_t kReliableChannel = 0;
constexpr std::uint8_t kUnreliableChannel = 1;
// The longest the service thread sleeps without traffic or work (milliseconds): ENet's own timers
// (acknowledgements, resends, keep-alive pings) are looked at least this often. Work handed to the
// connection and datagrams arriving wake it at once.
constexpr int kServiceIdleMs = 5;
// How long Close keeps servicing to deliver what is queued and say goodbye (milliseconds).
constexpr std::uint32_t kCloseGraceMs = 2000;
// Connect data that marks our own joiners.
constexpr enet_uint32 kConnectMagic = 0x424B4E31;
// How often a joiner connects, the first time and again after being let go for room, within its wait.
constexpr int kConnectTries = 8;
// A connection has this long to send its join request before the host drops it, and at most this many
// connections from one address wait for theirs at once, those still in ENet's handshake counted: a
// connect that would make one more lets the one of that address go that has waited longest, one still
// in the handshake first, so that a machine that opens connections and says nothing, or never finishes
// the handshake, holds a few of the host's peers for a while, the peers beyond the players and those
// few stay free for a joiner, or for its refusal, and a joiner from that same address (its own machine,
// others behind its router, or connects forged with its address, which need no answer) still gets in.
constexpr std::chrono::milliseconds kJoinDeadline{3000};
constexpr std::size_t kWaitingPerAddress = 4;
// Whatever the number of addresses they come from, the connections waiting for their join (in ENet's
// handshake or connected and not joined) leave this many peers free beyond the seats still open: a
// connect that finds fewer free takes the peer of the connection that has waited longest, one still
// in the handshake first. A session without a player limit keeps the lobby's eight seats open.
constexpr std::size_t kFreeBeyondSeats = 4;
constexpr std::size_t kSeatsOfAnOpenSession = 8;

// Whether an ENet datagram brings a connect: addressed to no peer yet, its first command a connect
// (the host checks no checksum and takes no compressed datagram).
bool IsConnectDatagram(const enet_uint8* data, std::size_t size)
{
    enet_uint16 word = 0;
    if (data == nullptr || size < sizeof word)
        return false;
    std::memcpy(&word, data, sizeof word);
    const enet_uint16 header = ENET_NET_TO_HOST_16(word);
    if ((header & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0 ||
        (header & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK)) !=
            ENET_PROTOCOL_MAXIMUM_PEER_ID)
        return false;
    const std::size_t commandAt = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? 4 : 2;
    return size > commandAt && (data[commandAt] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_CONNECT;
}

void InitializeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() == 0)
            std::atexit(enet_deinitialize);
    });
}

using Clock = std::chrono::steady_clock;

} // namespace

// The records Connection::Impl holds: named, since a class other files can name must not hold types of
// this file's anonymous namespace.
namespace connection_detail {

struct Message {
    PlayerId from = 0;
    PlayerId to = 0;
    std::string bytes;
};

struct Player {
    PlayerId id = 0;
    std::uint32_t flags = 0;
    std::string name;
    ENetPeer* peer = nullptr; // host side: the joiner's connection; null for the host's own player
};

// Work handed to the service thread.
struct Command {
    enum class To { Player, AllExcept, AllJoined, Host };
    To to = To::Host;
    PlayerId target = 0; // Player: the player; AllExcept / AllJoined: the one left out (0 none)
    std::uint8_t channel = kReliableChannel;
    std::string bytes;
};

// Host side: what a connection has done so far (kept in peer->data).
struct PeerState {
    bool joined = false;
    PlayerId player = 0;
    std::chrono::steady_clock::time_point joinDeadline; // while not joined
};

enum class Role { None, Host, Client };
enum class JoinState { Connecting, Joined, Refused };

} // namespace connection_detail

using namespace connection_detail;

namespace {

thread_local Connection::Impl* t_servicing = nullptr;

} // namespace

struct Connection::Impl {
    mutable std::mutex mutex;
    std::condition_variable changed; // a join, a created player or a lost session

    Role role = Role::None;
    SessionDesc desc;
    std::vector<Player> players; // joining order, host first
    PlayerId nextId = 1;
    PlayerId localId = 0;
    Event* receiveEvent = nullptr;
    std::deque<Message> queue;
    std::deque<Command> commands;
    std::map<Guid, ENetAddress> found; // the last enumeration: instance -> host address
    std::uint32_t members = 0;         // host: joined connections + the host itself
    std::uint32_t protocolVersion = 0;
    std::uint32_t refusingHostVersion = 0; // client: the host's version when it refused for it

    // Client side.
    JoinState joinState = JoinState::Connecting;
    Result refusal = kOk;
    PlayerId createdId = 0;
    bool lost = false;

    std::atomic<std::uint32_t> enetPending{0};
    // Commands taken off `commands` by the service thread and not yet counted in `enetPending`: the
    // send queue must not read empty while they are being handed over.
    std::atomic<std::uint32_t> handingOver{0};
    std::atomic<std::uint64_t> dropped{0};
    std::atomic<bool> stop{false};
    std::thread service;
    int wake = -1; // eventfd that wakes the service thread (changed and written under `mutex`)
    ENetHost* host = nullptr;
    ENetPeer* hostPeer = nullptr;
    // Client, service thread: the host's address and the connects made to it so far.
    ENetAddress hostAddress{};
    int connectTries = 0;
    // Host, service thread: when the service thread first saw each peer's connection waiting for its
    // join (a count, 0 for none), and which connection that was (ENet's connect id and the address).
    struct WaitingSince {
        std::uint64_t order = 0;
        enet_uint32 connectID = 0;
        ENetAddress address{};
    };
    std::vector<WaitingSince> waitingSince;
    std::uint64_t waitingCount = 0;

    // --- under `mutex` ---
    Player* FindPlayer(PlayerId id)
    {
        for (Player& p : players)
            if (p.id == id)
                return &p;
        return nullptr;
    }
    void Deliver(PlayerId from, PlayerId to, std::string bytes)
    {
        if (localId == 0)
            return;
        queue.push_back(Message{from, to, std::move(bytes)});
        if (receiveEvent != nullptr)
            receiveEvent->Set();
    }
    void DeliverSystem(std::string bytes) { Deliver(kSystemPlayer, localId, std::move(bytes)); }
    void Post(Command::To to, PlayerId target, std::uint8_t channel, std::string bytes)
    {
        commands.push_back(Command{to, target, channel, std::move(bytes)});
        Wake();
    }
    void Wake() const
    {
        std::uint64_t one = 1;
        if (wake >= 0 && write(wake, &one, sizeof one) < 0) {
            // The counter is full: the thread is awake already.
        }
    }
    bool Full() const { return desc.maxPlayers != 0 && members >= desc.maxPlayers; }
    void RemovePlayer(PlayerId id)
    {
        players.erase(std::remove_if(players.begin(), players.end(), [&](const Player& p) { return p.id == id; }),
                      players.end());
        desc.currentPlayers = static_cast<std::uint32_t>(players.size());
    }
    std::string SysFrame(FrameKind kind, const Player& p) const
    {
        std::string out;
        ByteWriter w(out);
        w.U8(static_cast<std::uint8_t>(kind));
        w.U32(p.id);
        w.U32(p.flags);
        w.Text(p.name);
        return out;
    }
    // Host: a player left (its own request, its connection dropped, or the host's own player).
    void HostPlayerGone(PlayerId id, ENetPeer* leaver)
    {
        Player* p = FindPlayer(id);
        if (p == nullptr)
            return;
        Player copy = *p;
        RemovePlayer(id);
        std::string frame = SysFrame(FrameKind::SysDestroy, copy);
        if (leaver != nullptr)
            SendToJoined(frame, leaver);
        else
            Post(Command::To::AllJoined, 0, kReliableChannel, frame);
        if (localId != 0 && localId != id)
            DeliverSystem(BuildPlayerMessage(kSysDestroyPlayerOrGroup, copy.id, copy.flags, copy.name));
    }

    // --- service thread only (ENet) ---
    void SendPeer(ENetPeer* peer, std::uint8_t channel, const std::string& bytes)
    {
        if (peer == nullptr || peer->state != ENET_PEER_STATE_CONNECTED)
            return;
        ENetPacket* packet =
            enet_packet_create(bytes.data(), bytes.size(), channel == kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (packet != nullptr && enet_peer_send(peer, channel, packet) != 0)
            enet_packet_destroy(packet);
    }
    // Every joined connection but `except`, one shared packet.
    void SendToJoined(const std::string& bytes, ENetPeer* except, std::uint8_t channel = kReliableChannel,
                      PlayerId exceptPlayer = 0)
    {
        ENetPacket* packet =
            enet_packet_create(bytes.data(), bytes.size(), channel == kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (packet == nullptr)
            return;
        for (std::size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer* peer = &host->peers[i];
            auto* state = static_cast<PeerState*>(peer->data);
            if (peer == except || peer->state != ENET_PEER_STATE_CONNECTED || state == nullptr || !state->joined)
                continue;
            if (exceptPlayer != 0 && state->player == exceptPlayer)
                continue;
            enet_peer_send(peer, channel, packet);
        }
        if (packet->referenceCount == 0)
            enet_packet_destroy(packet);
    }
    void RunCommands()
    {
        std::deque<Command> work;
        {
            std::lock_guard<std::mutex> lock(mutex);
            work.swap(commands);
            handingOver = static_cast<std::uint32_t>(work.size());
        }
        for (const Command& c : work) {
            switch (c.to) {
            case Command::To::Host: SendPeer(hostPeer, c.channel, c.bytes); break;
            case Command::To::Player: {
                ENetPeer* peer = nullptr;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (Player* p = FindPlayer(c.target))
                        peer = p->peer;
                }
                SendPeer(peer, c.channel, c.bytes);
                break;
            }
            case Command::To::AllExcept:
            case Command::To::AllJoined: SendToJoined(c.bytes, nullptr, c.channel, c.target); break;
            }
        }
    }
    void CountPending()
    {
        std::uint32_t pending = 0;
        for (std::size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer* peer = &host->peers[i];
            if (peer->state == ENET_PEER_STATE_DISCONNECTED)
                continue;
            pending += static_cast<std::uint32_t>(enet_list_size(&peer->outgoingCommands) +
                                                  enet_list_size(&peer->sentReliableCommands));
        }
        enetPending = pending;
        handingOver = 0;
    }

    // Host: whether a connection is still in ENet's handshake: the connect taken, its verification
    // not yet acknowledged (no state until the connection is announced).
    static bool InHandshake(const ENetPeer& peer)
    {
        return peer.data == nullptr && peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT;
    }
    // Host: whether a connection waits for its join: connected (or its connection acknowledged and not
    // yet announced) and not joined, or still in the handshake.
    static bool WaitingForJoin(const ENetPeer& peer)
    {
        if (const auto* state = static_cast<const PeerState*>(peer.data))
            return !state->joined;
        return peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
               peer.state == ENET_PEER_STATE_CONNECTION_PENDING || peer.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
    }
    void HostConnect(ENetPeer* peer)
    {
        std::uint32_t timeout = PeerTimeout();
        enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, timeout, timeout);
        auto* state = new PeerState;
        state->joinDeadline = Clock::now() + kJoinDeadline;
        peer->data = state;
        // Never refused for its address's bound: one that answered the handshake is no machine that
        // only sends connects. Each connect made room for itself; should its address hold more all the
        // same, the others give way.
        NoteWaiting();
        KeepTheBound(peer->address.host, kWaitingPerAddress, peer);
    }
    // Host: lets a connection waiting for its join go, telling the other side (a joiner in the middle
    // of its join connects again). Nothing of it is announced on this side: no event follows.
    void LetGo(ENetPeer* peer)
    {
        waitingSince[static_cast<std::size_t>(peer - host->peers)].order = 0;
        if (auto* state = static_cast<PeerState*>(peer->data)) {
            peer->data = nullptr;
            delete state;
        }
        enet_peer_disconnect_now(peer, kDisconnectForRoom);
    }
    // Host: whether `a` has waited longer for its join than `b` by the order they were first seen in,
    // one still in the handshake before one that finished it (a joiner finishes it within a round trip
    // and asks to join at once).
    bool GoesFirst(const ENetPeer& a, const ENetPeer& b) const
    {
        const bool handshakeA = InHandshake(a), handshakeB = InHandshake(b);
        if (handshakeA != handshakeB)
            return handshakeA;
        return waitingSince[static_cast<std::size_t>(&a - host->peers)].order <
               waitingSince[static_cast<std::size_t>(&b - host->peers)].order;
    }
    // Host: while more than `most` connections from `address` wait for their join, the one of them that
    // goes first gives its peer up; `keep` (may be null) never does. Waiting ones as NoteWaiting saw them.
    void KeepTheBound(enet_uint32 address, std::size_t most, const ENetPeer* keep)
    {
        for (;;) {
            std::size_t waiting = 0;
            ENetPeer* first = nullptr;
            for (std::size_t i = 0; i < host->peerCount; ++i) {
                ENetPeer* peer = &host->peers[i];
                if (peer->state == ENET_PEER_STATE_DISCONNECTED || peer->address.host != address ||
                    waitingSince[i].order == 0)
                    continue;
                ++waiting;
                if (peer != keep && (first == nullptr || GoesFirst(*peer, *first)))
                    first = peer;
            }
            if (waiting <= most || first == nullptr)
                return;
            LetGo(first);
        }
    }
    // Host: whether a connect is one ENet already holds a connection for (sent again before its
    // verification arrived): ENet passes it over, and it needs no room.
    bool HeldAlready(const ENetAddress& from, const enet_uint8* data, std::size_t size) const
    {
        enet_uint16 word = 0;
        std::memcpy(&word, data, sizeof word);
        const std::size_t commandAt = (ENET_NET_TO_HOST_16(word) & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? 4 : 2;
        if (size < commandAt + sizeof(ENetProtocolConnect))
            return false;
        ENetProtocolConnect connect;
        std::memcpy(&connect, data + commandAt, sizeof connect);
        for (std::size_t i = 0; i < host->peerCount; ++i) {
            const ENetPeer& peer = host->peers[i];
            if (peer.state != ENET_PEER_STATE_DISCONNECTED && peer.address.host == from.host &&
                peer.address.port == from.port && peer.connectID == connect.connectID)
                return true;
        }
        return false;
    }
    // Host: the peers a connect must find free (under `mutex`).
    std::size_t PeersKeptFree() const
    {
        std::size_t open = kSeatsOfAnOpenSession;
        if (desc.maxPlayers != 0)
            open = desc.maxPlayers > members ? desc.maxPlayers - members : 0;
        return std::min(open, kHostPeers / 2) + kFreeBeyondSeats;
    }
    // Host: notes the connections waiting for their join that the service thread sees for the first
    // time, and forgets the others.
    void NoteWaiting()
    {
        waitingSince.resize(host->peerCount);
        for (std::size_t i = 0; i < host->peerCount; ++i) {
            const ENetPeer& peer = host->peers[i];
            WaitingSince& since = waitingSince[i];
            if (peer.state == ENET_PEER_STATE_DISCONNECTED || !WaitingForJoin(peer)) {
                since.order = 0;
                continue;
            }
            if (since.order == 0 || since.connectID != peer.connectID || since.address.host != peer.address.host ||
                since.address.port != peer.address.port)
                since = WaitingSince{++waitingCount, peer.connectID, peer.address};
        }
    }
    // Host, before ENet takes a connect: while fewer than `keptFree` peers are free, the connection
    // waiting for its join that goes first gives its peer up.
    void MakeRoomForAConnect(std::size_t keptFree)
    {
        for (;;) {
            std::size_t free = 0;
            ENetPeer* first = nullptr;
            for (std::size_t i = 0; i < host->peerCount; ++i) {
                ENetPeer* peer = &host->peers[i];
                if (peer->state == ENET_PEER_STATE_DISCONNECTED)
                    ++free;
                else if (waitingSince[i].order != 0 && (first == nullptr || GoesFirst(*peer, *first)))
                    first = peer;
            }
            if (free >= keptFree || first == nullptr)
                return;
            LetGo(first);
        }
    }
    // Host: drops the connections whose join request is overdue (and refused ones still lingering).
    void DropLateJoiners()
    {
        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer* peer = &host->peers[i];
            auto* state = static_cast<PeerState*>(peer->data);
            if (state == nullptr || state->joined || now < state->joinDeadline)
                continue;
            peer->data = nullptr;
            delete state;
            enet_peer_disconnect_now(peer, 0);
        }
    }
    void HostDisconnect(ENetPeer* peer)
    {
        auto* state = static_cast<PeerState*>(peer->data);
        peer->data = nullptr;
        if (state == nullptr)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        if (state->player != 0)
            HostPlayerGone(state->player, peer);
        if (state->joined && members > 0)
            --members;
        delete state;
    }
    void HostJoin(ENetPeer* peer, PeerState& state, const Frame& f)
    {
        std::string reply;
        ByteWriter w(reply);
        std::lock_guard<std::mutex> lock(mutex);
        Result code = kOk;
        if (f.application != desc.application)
            code = kErrWrongApplication;
        else if (f.version != protocolVersion)
            code = kErrWrongVersion;
        else if (f.instance != desc.instance)
            code = kErrNoSessions;
        else if (desc.flags & kSessionJoinDisabled)
            code = kErrJoinDisabled;
        else if (Full())
            code = kErrSessionFull;
        if (code != kOk) {
            w.U8(static_cast<std::uint8_t>(FrameKind::JoinRefused));
            w.U32(code);
            w.U32(protocolVersion);
            SendPeer(peer, kReliableChannel, reply);
            enet_peer_disconnect_later(peer, 0);
            if (code == kErrWrongVersion)
                DeliverSystem(BuildVersionRefusalMessage(f.version, protocolVersion));
            return;
        }
        state.joined = true;
        ++members;
        w.U8(static_cast<std::uint8_t>(FrameKind::JoinAccept));
        w.Desc(desc);
        w.U32(static_cast<std::uint32_t>(players.size()));
        for (const Player& p : players) {
            w.U32(p.id);
            w.U32(p.flags);
            w.Text(p.name);
        }
        SendPeer(peer, kReliableChannel, reply);
    }
    void HostCreatePlayer(ENetPeer* peer, PeerState& state, const Frame& f)
    {
        std::lock_guard<std::mutex> lock(mutex);
        Player p{nextId++, f.player.flags, f.player.name, peer};
        players.push_back(p);
        desc.currentPlayers = static_cast<std::uint32_t>(players.size());
        state.player = p.id;
        std::string reply;
        ByteWriter w(reply);
        w.U8(static_cast<std::uint8_t>(FrameKind::PlayerCreated));
        w.U32(p.id);
        SendPeer(peer, kReliableChannel, reply);
        SendToJoined(SysFrame(FrameKind::SysCreate, p), peer);
        DeliverSystem(BuildPlayerMessage(kSysCreatePlayerOrGroup, p.id, p.flags, p.name));
    }
    // Host: a frame from a joiner's player, forwarded with the joiner's id as its sender.
    void HostRoute(PlayerId from, const Frame& f, std::uint8_t channel)
    {
        std::string out;
        ByteWriter w(out);
        w.U8(static_cast<std::uint8_t>(FrameKind::Data));
        w.U32(from);
        w.U32(f.to);
        w.Bytes(f.payload, f.payloadSize);
        std::lock_guard<std::mutex> lock(mutex);
        std::string payload(reinterpret_cast<const char*>(f.payload), f.payloadSize);
        if (f.to == kAllPlayers) {
            SendToJoined(out, nullptr, channel, from);
            Deliver(from, localId, std::move(payload));
            return;
        }
        Player* target = FindPlayer(f.to);
        if (target == nullptr || f.to == from)
            return;
        if (target->peer == nullptr)
            Deliver(from, f.to, std::move(payload));
        else
            SendPeer(target->peer, channel, out);
    }
    void HostReceive(ENetPeer* peer, const ENetPacket* packet, std::uint8_t channel)
    {
        auto* state = static_cast<PeerState*>(peer->data);
        Frame f;
        if (state == nullptr || !DecodeFrame(packet->data, packet->dataLength, false, f)) {
            ++dropped;
            return;
        }
        bool ok = true;
        switch (f.kind) {
        case FrameKind::JoinRequest:
            ok = !state->joined;
            if (ok)
                HostJoin(peer, *state, f);
            break;
        case FrameKind::CreatePlayer:
            ok = state->joined && state->player == 0;
            if (ok)
                HostCreatePlayer(peer, *state, f);
            break;
        case FrameKind::DestroyPlayer:
            ok = state->player != 0 && f.player.id == state->player;
            if (ok) {
                std::lock_guard<std::mutex> lock(mutex);
                HostPlayerGone(state->player, peer);
                state->player = 0;
            }
            break;
        case FrameKind::Data:
            ok = state->player != 0;
            if (ok)
                HostRoute(state->player, f, channel);
            break;
        default: ok = false;
        }
        if (!ok)
            ++dropped;
    }

    void ClientConnect()
    {
        std::string out;
        ByteWriter w(out);
        w.U8(static_cast<std::uint8_t>(FrameKind::JoinRequest));
        {
            std::lock_guard<std::mutex> lock(mutex);
            w.Id(desc.application);
            w.Id(desc.instance);
            w.U32(protocolVersion);
        }
        SendPeer(hostPeer, kReliableChannel, out);
    }
    // The host let the connection go before it answered the join to make room for a newer connect
    // (one of many from this machine's address, perhaps): connects again, within the join's wait.
    bool ClientConnectAgain()
    {
        if (connectTries >= kConnectTries)
            return false;
        ++connectTries;
        hostPeer = enet_host_connect(host, &hostAddress, kChannels, kConnectMagic);
        if (hostPeer == nullptr)
            return false;
        std::uint32_t timeout = PeerTimeout();
        enet_peer_timeout(hostPeer, ENET_PEER_TIMEOUT_LIMIT, timeout, timeout);
        return true;
    }
    void ClientDisconnect(enet_uint32 word)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (joinState == JoinState::Connecting && word == kDisconnectForRoom && ClientConnectAgain())
            return;
        hostPeer = nullptr;
        if (joinState == JoinState::Connecting) {
            joinState = JoinState::Refused;
            refusal = kErrNoConnection;
        } else if (joinState == JoinState::Joined && !lost) {
            lost = true;
            // The host's player (listed first) goes with it, then the session.
            if (!players.empty() && players.front().id != localId) {
                Player host = players.front();
                RemovePlayer(host.id);
                DeliverSystem(BuildPlayerMessage(kSysDestroyPlayerOrGroup, host.id, host.flags, host.name));
            }
            DeliverSystem(BuildSessionLostMessage());
        }
        changed.notify_all();
    }
    void ClientReceive(const ENetPacket* packet)
    {
        Frame f;
        if (!DecodeFrame(packet->data, packet->dataLength, true, f)) {
            ++dropped;
            return;
        }
        std::lock_guard<std::mutex> lock(mutex);
        bool joined = joinState == JoinState::Joined;
        switch (f.kind) {
        case FrameKind::JoinAccept:
            if (joinState != JoinState::Connecting)
                break;
            desc = f.desc;
            players.clear();
            for (const PlayerRecord& r : f.players)
                players.push_back(Player{r.id, r.flags, r.name, nullptr});
            desc.currentPlayers = static_cast<std::uint32_t>(players.size());
            joinState = JoinState::Joined;
            changed.notify_all();
            return;
        case FrameKind::JoinRefused:
            if (joinState != JoinState::Connecting)
                break;
            joinState = JoinState::Refused;
            refusal = f.code;
            refusingHostVersion = f.version;
            changed.notify_all();
            return;
        case FrameKind::PlayerCreated:
            if (!joined || createdId != 0 || FindPlayer(f.player.id) != nullptr)
                break;
            createdId = f.player.id;
            changed.notify_all();
            return;
        case FrameKind::Data:
            if (!joined || localId == 0)
                return; // no player yet: nothing to hand it to
            Deliver(f.from, f.to == kAllPlayers ? localId : f.to,
                    std::string(reinterpret_cast<const char*>(f.payload), f.payloadSize));
            return;
        case FrameKind::SysCreate:
            if (!joined || FindPlayer(f.player.id) != nullptr)
                break;
            players.push_back(Player{f.player.id, f.player.flags, f.player.name, nullptr});
            desc.currentPlayers = static_cast<std::uint32_t>(players.size());
            DeliverSystem(BuildPlayerMessage(kSysCreatePlayerOrGroup, f.player.id, f.player.flags, f.player.name));
            return;
        case FrameKind::SysDestroy:
            if (!joined || FindPlayer(f.player.id) == nullptr)
                break;
            RemovePlayer(f.player.id);
            DeliverSystem(BuildPlayerMessage(kSysDestroyPlayerOrGroup, f.player.id, f.player.flags, f.player.name));
            return;
        case FrameKind::SysDesc: {
            if (!joined)
                break;
            std::uint32_t current = desc.currentPlayers;
            desc = f.desc;
            desc.currentPlayers = current;
            DeliverSystem(BuildSessionDescMessage(desc));
            return;
        }
        default: break;
        }
        ++dropped;
    }

    void Handle(const ENetEvent& ev)
    {
        bool isHost = role == Role::Host;
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            if (isHost)
                HostConnect(ev.peer);
            else
                ClientConnect();
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (isHost)
                HostDisconnect(ev.peer);
            else if (ev.peer == hostPeer)
                ClientDisconnect(ev.data);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (isHost)
                HostReceive(ev.peer, ev.packet, ev.channelID);
            else
                ClientReceive(ev.packet);
            enet_packet_destroy(ev.packet);
            break;
        case ENET_EVENT_TYPE_NONE: break;
        }
    }
    void ServiceOnce(enet_uint32 waitMs)
    {
        RunCommands();
        ENetEvent ev;
        int r = enet_host_service(host, &ev, waitMs);
        if (r < 0) // a socket error: do not spin on it
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (r > 0) {
            Handle(ev);
            r = enet_host_check_events(host, &ev);
        }
        CountPending();
    }
    bool AnyConnected() const
    {
        for (std::size_t i = 0; i < host->peerCount; ++i)
            if (host->peers[i].state != ENET_PEER_STATE_DISCONNECTED)
                return true;
        return false;
    }
    // Sleeps until a datagram arrives, work is posted, or the idle time passes.
    void Sleep()
    {
        pollfd fds[2] = {{host->socket, POLLIN, 0}, {wake, POLLIN, 0}};
        if (poll(fds, 2, kServiceIdleMs) > 0 && (fds[1].revents & POLLIN)) {
            std::uint64_t count = 0;
            if (read(wake, &count, sizeof count) < 0) {
                // Nothing to take: another read took it.
            }
        }
    }
    void Run()
    {
        t_servicing = this;
        while (!stop) {
            ServiceOnce(0);
            if (role == Role::Host)
                DropLateJoiners();
            Sleep();
        }
        // Deliver what is queued, then say goodbye to every connection, within a bound.
        RunCommands();
        for (std::size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer* peer = &host->peers[i];
            if (peer->state == ENET_PEER_STATE_CONNECTED)
                enet_peer_disconnect_later(peer, 0);
            else if (peer->state != ENET_PEER_STATE_DISCONNECTED)
                enet_peer_reset(peer); // still connecting: nothing to deliver
        }
        auto deadline = Clock::now() + std::chrono::milliseconds(kCloseGraceMs);
        while (AnyConnected() && Clock::now() < deadline) {
            ENetEvent ev;
            if (enet_host_service(host, &ev, 5) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(ev.packet);
        }
        for (std::size_t i = 0; i < host->peerCount; ++i) {
            delete static_cast<PeerState*>(host->peers[i].data);
            host->peers[i].data = nullptr;
        }
        t_servicing = nullptr;
    }

    // The host's answer to an enumeration query, on its own socket.
    // A connect is let through once its address has room for one more waiting connection and the
    // peers kept free are free.
    static int ENET_CALLBACK Intercept(ENetHost* enetHost, ENetEvent*)
    {
        Impl* self = t_servicing;
        if (self == nullptr)
            return 0;
        Guid application, instance;
        if (!DecodeQuery(enetHost->receivedData, enetHost->receivedDataLength, application, instance)) {
            if (IsConnectDatagram(enetHost->receivedData, enetHost->receivedDataLength) &&
                !self->HeldAlready(enetHost->receivedAddress, enetHost->receivedData, enetHost->receivedDataLength)) {
                std::size_t keptFree = 0;
                {
                    std::lock_guard<std::mutex> lock(self->mutex);
                    keptFree = self->PeersKeptFree();
                }
                self->NoteWaiting();
                self->KeepTheBound(enetHost->receivedAddress.host, kWaitingPerAddress - 1, nullptr);
                self->MakeRoomForAConnect(keptFree);
            }
            return 0;
        }
        std::string answer;
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            const SessionDesc& d = self->desc;
            bool wanted =
                (application.IsNull() || application == d.application) && (instance.IsNull() || instance == d.instance);
            if (!wanted || (d.flags & kSessionJoinDisabled) || self->Full())
                return 1;
            answer = BuildAnswer(d);
        }
        ENetBuffer buffer;
        buffer.data = answer.data();
        buffer.dataLength = answer.size();
        enet_socket_send(enetHost->socket, &enetHost->receivedAddress, &buffer, 1);
        return 1;
    }

    void StartService()
    {
        stop = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        }
        service = std::thread([this] { Run(); });
    }
    void StopService()
    {
        stop = true;
        {
            std::lock_guard<std::mutex> lock(mutex);
            Wake();
        }
        if (service.joinable())
            service.join();
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (wake >= 0)
                close(wake);
            wake = -1;
        }
        if (host != nullptr)
            enet_host_destroy(host);
        host = nullptr;
        hostPeer = nullptr;
        waitingSince.clear();
    }
    void ResetState()
    {
        std::lock_guard<std::mutex> lock(mutex);
        role = Role::None;
        desc = SessionDesc{};
        players.clear();
        nextId = 1;
        localId = 0;
        receiveEvent = nullptr;
        queue.clear();
        commands.clear();
        members = 0;
        joinState = JoinState::Connecting;
        refusal = kOk;
        createdId = 0;
        lost = false;
        enetPending = 0;
        handingOver = 0;
    }
    ENetHost* MakeHost(const ENetAddress* address, std::size_t peers)
    {
        ENetHost* made = enet_host_create(address, peers, kChannels, 0, 0);
        if (made != nullptr) {
            made->maximumPacketSize = kMaxFrameSize + 64;
            made->intercept = address != nullptr ? &Impl::Intercept : nullptr;
        }
        return made;
    }
    Result OpenHost(const SessionDesc& wanted)
    {
        ENetAddress address;
        address.host = ENET_HOST_ANY;
        if (LoopbackOnly())
            enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = SessionPort();
        host = MakeHost(&address, kHostPeers);
        if (host == nullptr)
            return kErrCantCreateSession;
        {
            std::lock_guard<std::mutex> lock(mutex);
            role = Role::Host;
            desc = wanted;
            desc.instance = NewGuid();
            desc.currentPlayers = 0;
            members = 1;
        }
        StartService();
        return kOk;
    }
    Result OpenClient(const SessionDesc& wanted)
    {
        ENetAddress address;
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = found.find(wanted.instance);
            if (it == found.end())
                return kErrNoSessions;
            address = it->second;
        }
        host = MakeHost(nullptr, 1);
        if (host == nullptr)
            return kErrGeneric;
        hostAddress = address;
        connectTries = 1;
        hostPeer = enet_host_connect(host, &address, kChannels, kConnectMagic);
        if (hostPeer == nullptr) {
            StopService();
            return kErrGeneric;
        }
        std::uint32_t timeout = PeerTimeout();
        enet_peer_timeout(hostPeer, ENET_PEER_TIMEOUT_LIMIT, timeout, timeout);
        {
            std::lock_guard<std::mutex> lock(mutex);
            role = Role::Client;
            desc = wanted;
            joinState = JoinState::Connecting;
            refusingHostVersion = 0;
        }
        StartService();
        std::unique_lock<std::mutex> lock(mutex);
        bool answered = changed.wait_for(lock, std::chrono::milliseconds(timeout + kCloseGraceMs),
                                         [&] { return joinState != JoinState::Connecting; });
        Result result = !answered ? kErrTimedOut : joinState == JoinState::Refused ? refusal : kOk;
        lock.unlock();
        if (result != kOk) {
            StopService();
            ResetState();
        }
        return result;
    }
};

Connection::Connection() : impl_(std::make_unique<Impl>()) { InitializeOnce(); }

Connection::~Connection() { Close(); }

Result Connection::EnumSessions(const Guid& instance, const Guid& application, std::uint32_t timeoutMs,
                                const EnumCallback& callback)
{
    if (IsOpen())
        return kErrAlreadyOpen;
    int sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0)
        return kErrGeneric;
    std::string query = BuildQuery(application, instance);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(SessionPort());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(sock, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (!LoopbackOnly()) {
        int on = 1;
        setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        sendto(sock, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    std::map<Guid, ENetAddress> found;
    bool goOn = true;
    while (goOn) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                break;
            pollfd pf{sock, POLLIN, 0};
            if (poll(&pf, 1, static_cast<int>(left)) <= 0)
                continue;
            char datagram[2048];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            ssize_t n = recvfrom(sock, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            SessionDesc desc;
            if (n <= 0 || !DecodeAnswer(datagram, static_cast<std::size_t>(n), desc))
                continue;
            if (found.count(desc.instance) != 0)
                continue; // heard twice (broadcast and loopback)
            ENetAddress address;
            address.host = from.sin_addr.s_addr;
            address.port = ntohs(from.sin_port);
            found[desc.instance] = address;
            if (!callback(&desc, 0)) {
                goOn = false;
                break;
            }
        }
        if (goOn)
            goOn = callback(nullptr, kEnumTimedOut);
    }
    close(sock);
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->found = std::move(found);
    return kOk;
}

Result Connection::Open(const SessionDesc& desc, std::uint32_t flags)
{
    if (IsOpen())
        return kErrAlreadyOpen;
    if (flags & kOpenCreate)
        return impl_->OpenHost(desc);
    if (flags & kOpenJoin)
        return impl_->OpenClient(desc);
    return kErrInvalidParams;
}

Result Connection::Close()
{
    if (!IsOpen())
        return kOk;
    impl_->StopService();
    impl_->ResetState();
    return kOk;
}

Result Connection::GetSessionDesc(SessionDesc& out) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->role == Role::None)
        return kErrNotInSession;
    out = impl_->desc;
    return kOk;
}

Result Connection::SetSessionDesc(const SessionDesc& desc)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& s = *impl_;
    if (s.role == Role::None)
        return kErrNotInSession;
    if (s.role != Role::Host)
        return kErrAccessDenied;
    s.desc.flags = desc.flags;
    s.desc.maxPlayers = desc.maxPlayers;
    s.desc.name = desc.name.substr(0, kMaxNameLength);
    std::copy(std::begin(desc.user), std::end(desc.user), std::begin(s.desc.user));
    std::string frame;
    ByteWriter w(frame);
    w.U8(static_cast<std::uint8_t>(FrameKind::SysDesc));
    w.Desc(s.desc);
    s.Post(Command::To::AllJoined, 0, kReliableChannel, std::move(frame));
    s.DeliverSystem(BuildSessionDescMessage(s.desc));
    return kOk;
}

Result Connection::CreatePlayer(PlayerId& id, const std::string& name, Event* receiveEvent, std::uint32_t flags)
{
    std::unique_lock<std::mutex> lock(impl_->mutex);
    Impl& s = *impl_;
    if (s.role == Role::None)
        return kErrNotInSession;
    if (s.localId != 0)
        return kErrInvalidParams; // one local player per connection
    if (s.lost)
        return kErrSessionLost;
    std::string shortName = name.substr(0, kMaxNameLength);
    if (s.role == Role::Host) {
        Player p{s.nextId++, flags, shortName, nullptr};
        s.players.push_back(p);
        s.desc.currentPlayers = static_cast<std::uint32_t>(s.players.size());
        s.Post(Command::To::AllJoined, 0, kReliableChannel, s.SysFrame(FrameKind::SysCreate, p));
        s.localId = p.id;
        s.receiveEvent = receiveEvent;
        id = p.id;
        return kOk;
    }
    std::string frame;
    ByteWriter w(frame);
    w.U8(static_cast<std::uint8_t>(FrameKind::CreatePlayer));
    w.U32(flags);
    w.Text(shortName);
    s.createdId = 0;
    s.Post(Command::To::Host, 0, kReliableChannel, std::move(frame));
    bool answered = s.changed.wait_for(lock, std::chrono::milliseconds(PeerTimeout() + kCloseGraceMs),
                                       [&] { return s.createdId != 0 || s.lost; });
    if (!answered)
        return kErrTimedOut;
    if (s.createdId == 0)
        return kErrSessionLost;
    s.players.push_back(Player{s.createdId, flags, shortName, nullptr});
    s.desc.currentPlayers = static_cast<std::uint32_t>(s.players.size());
    s.localId = s.createdId;
    s.receiveEvent = receiveEvent;
    id = s.localId;
    return kOk;
}

Result Connection::DestroyPlayer(PlayerId id)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& s = *impl_;
    if (s.role == Role::None)
        return kErrNotInSession;
    if (id == 0 || id != s.localId)
        return kErrInvalidPlayer;
    if (s.role == Role::Host) {
        s.HostPlayerGone(id, nullptr);
    } else {
        std::string frame;
        ByteWriter w(frame);
        w.U8(static_cast<std::uint8_t>(FrameKind::DestroyPlayer));
        w.U32(id);
        s.Post(Command::To::Host, 0, kReliableChannel, std::move(frame));
        s.RemovePlayer(id);
    }
    s.localId = 0;
    s.receiveEvent = nullptr;
    s.queue.clear();
    return kOk;
}

Result Connection::EnumPlayers(const Guid* instance, const PlayerCallback& callback)
{
    std::vector<PlayerRecord> listed;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->role == Role::None)
            return kErrNotInSession;
        if (instance != nullptr && !instance->IsNull() && *instance != impl_->desc.instance)
            return kErrInvalidParams;
        for (const Player& p : impl_->players)
            listed.push_back(PlayerRecord{p.id, p.flags, p.name});
    }
    for (const PlayerRecord& p : listed)
        if (!callback(p))
            break;
    return kOk;
}

Result Connection::Send(PlayerId from, PlayerId to, std::uint32_t flags, const void* data, std::uint32_t size)
{
    if (size > kMaxFrameSize)
        return kErrSendTooBig;
    if (size > 0 && data == nullptr)
        return kErrInvalidParams;
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& s = *impl_;
    if (s.role == Role::None)
        return kErrNotInSession;
    if (s.lost)
        return kErrSessionLost;
    if (from == 0 || from != s.localId)
        return kErrInvalidPlayer;
    if (to != kAllPlayers && s.FindPlayer(to) == nullptr)
        return kErrInvalidPlayer;
    std::uint8_t channel = (flags & kSendGuaranteed) ? kReliableChannel : kUnreliableChannel;
    std::string frame;
    frame.reserve(size + 16);
    ByteWriter w(frame);
    w.U8(static_cast<std::uint8_t>(FrameKind::Data));
    if (s.role == Role::Client) {
        w.U32(to);
        w.Bytes(data, size);
        s.Post(Command::To::Host, 0, channel, std::move(frame));
        return kOk;
    }
    w.U32(from);
    w.U32(to);
    w.Bytes(data, size);
    if (to == kAllPlayers) {
        s.Post(Command::To::AllExcept, from, channel, std::move(frame));
    } else if (to == from) {
        s.Deliver(from, to, std::string(static_cast<const char*>(data), size));
    } else {
        s.Post(Command::To::Player, to, channel, std::move(frame));
    }
    return kOk;
}

Result Connection::GetMessageCount(PlayerId player, std::uint32_t& count)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->role == Role::None)
        return kErrNotInSession;
    if (player == 0 || player != impl_->localId)
        return kErrInvalidPlayer;
    count = static_cast<std::uint32_t>(impl_->queue.size());
    return kOk;
}

Result Connection::GetSendQueueCount(std::uint32_t& count)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->role == Role::None)
        return kErrNotInSession;
    count = static_cast<std::uint32_t>(impl_->commands.size()) + impl_->handingOver.load() + impl_->enetPending.load();
    return kOk;
}

Result Connection::Receive(PlayerId& from, PlayerId& to, std::uint32_t flags, void* buffer, std::uint32_t& size)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& s = *impl_;
    if (s.role == Role::None)
        return kErrNotInSession;
    if ((flags & kReceiveToPlayer) && to != s.localId)
        return kErrInvalidPlayer;
    if (s.queue.empty())
        return kErrNoMessages;
    const Message& m = s.queue.front();
    auto needed = static_cast<std::uint32_t>(m.bytes.size());
    if (buffer == nullptr || size < needed) {
        size = needed;
        return kErrBufferTooSmall;
    }
    std::memcpy(buffer, m.bytes.data(), needed);
    size = needed;
    from = m.from;
    to = m.to;
    s.queue.pop_front();
    return kOk;
}

void Connection::SetProtocolVersion(std::uint32_t version)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->protocolVersion = version;
}

std::uint32_t Connection::GetProtocolVersion() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->protocolVersion;
}

std::uint32_t Connection::RefusingHostVersion() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->refusingHostVersion;
}

bool Connection::IsOpen() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->role != Role::None;
}

bool Connection::IsHost() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->role == Role::Host;
}

std::uint64_t Connection::DroppedFrames() const { return impl_->dropped.load(); }

} // namespace plat::net
