// The connection stand-in itself (platform/net): receiving in two steps, the limits of a frame, the
// send queue, the frames and datagrams it refuses to read, the host's bounds on connections that never
// join, and a joiner's connect again when the host lets it go for room.

#include <gtest/gtest.h>

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/Connection.h"
#include "platform/net/Frames.h"
#include "tests/net/NetTestSupport.h"

namespace {

using namespace plat::net;
using nettest::WaitUntil;

// Enumerates the sessions of `application` up to `attempts` times (a tenth of a second each) until one
// answers; its description goes to `found`.
bool FindSession(Connection& who, const Guid& application, int attempts, SessionDesc& found)
{
    bool seen = false;
    for (int attempt = 0; attempt < attempts && !seen; ++attempt)
        who.EnumSessions(Guid{}, application, 100, [&](const SessionDesc* d, std::uint32_t) {
            if (d != nullptr) {
                found = *d;
                seen = true;
            }
            return false;
        });
    return seen;
}

class ConnectionPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        nettest::UseFreshPort();
        SessionDesc desc;
        desc.name = "pair";
        std::memcpy(desc.application.bytes, "pair-app", 8);
        ASSERT_EQ(host_.Open(desc, kOpenCreate), kOk);
        ASSERT_EQ(host_.CreatePlayer(hostId_, "h", &hostEvent_, 0), kOk);
        SessionDesc found;
        ASSERT_TRUE(FindSession(client_, desc.application, 200, found));
        ASSERT_EQ(client_.Open(found, kOpenJoin), kOk);
        ASSERT_EQ(client_.CreatePlayer(clientId_, "c", &clientEvent_, 0), kOk);
    }
    std::uint32_t Waiting(Connection& who, PlayerId id)
    {
        std::uint32_t count = 0;
        who.GetMessageCount(id, count);
        return count;
    }
    Connection host_, client_;
    Event hostEvent_, clientEvent_;
    PlayerId hostId_ = 0, clientId_ = 0;
};

TEST_F(ConnectionPair, ReceiveAnswersTheSizeFirstAndKeepsTheMessageUntilItFits)
{
    ASSERT_EQ(client_.Send(clientId_, hostId_, kSendGuaranteed, "twelve bytes", 12), kOk);
    // The host first hears of the new player, then gets the frame.
    ASSERT_TRUE(WaitUntil([&] { return Waiting(host_, hostId_) == 2; }));
    PlayerId from = 0, to = hostId_;
    std::uint32_t size = 0;
    char buffer[64];
    ASSERT_EQ(host_.Receive(from, to, kReceiveToPlayer, buffer, size = sizeof buffer), kOk);
    EXPECT_EQ(from, kSystemPlayer);
    EXPECT_EQ(SystemMessageTypeOf(buffer, size), kSysCreatePlayerOrGroup);

    EXPECT_EQ(host_.Receive(from, to, kReceiveToPlayer, nullptr, size = 0), kErrBufferTooSmall);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(host_.Receive(from, to, kReceiveToPlayer, buffer, size = 5), kErrBufferTooSmall);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(Waiting(host_, hostId_), 1u);
    ASSERT_EQ(host_.Receive(from, to, kReceiveToPlayer, buffer, size = sizeof buffer), kOk);
    EXPECT_EQ(std::string(buffer, size), "twelve bytes");
    EXPECT_EQ(from, clientId_);
    EXPECT_EQ(host_.Receive(from, to, kReceiveToPlayer, buffer, size = sizeof buffer), kErrNoMessages);
}

TEST_F(ConnectionPair, FramesOverTheLimitAndFromOrToUnknownPlayersAreRefused)
{
    std::string tooBig(kMaxFrameSize + 1, 'x');
    EXPECT_EQ(client_.Send(clientId_, hostId_, kSendGuaranteed, tooBig.data(), kMaxFrameSize + 1), kErrSendTooBig);
    EXPECT_EQ(client_.Send(hostId_, hostId_, kSendGuaranteed, "x", 1), kErrInvalidPlayer); // not ours
    EXPECT_EQ(client_.Send(clientId_, 999, kSendGuaranteed, "x", 1), kErrInvalidPlayer);
    EXPECT_EQ(host_.SetSessionDesc(SessionDesc{}), kOk);
    EXPECT_EQ(client_.SetSessionDesc(SessionDesc{}), kErrAccessDenied);
    // The largest frame goes through whole.
    EXPECT_EQ(client_.Send(clientId_, hostId_, kSendGuaranteed, tooBig.data(), kMaxFrameSize), kOk);
    std::string received(kMaxFrameSize, '\0');
    ASSERT_TRUE(WaitUntil([&] {
        PlayerId from = 0, to = hostId_;
        std::uint32_t size = kMaxFrameSize;
        return host_.Receive(from, to, kReceiveToPlayer, received.data(), size) == kOk && from == clientId_;
    }));
    EXPECT_EQ(received, tooBig.substr(0, kMaxFrameSize));
}

TEST_F(ConnectionPair, TheSendQueueEmptiesOnceTheOtherSideHasEverything)
{
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(client_.Send(clientId_, kAllPlayers, kSendGuaranteed, "payload", 7), kOk);
    std::uint32_t queued = 0;
    ASSERT_TRUE(WaitUntil([&] { return client_.GetSendQueueCount(queued) == kOk && queued == 0; }));
    // The queue empties when the host has acknowledged every frame; its service thread acknowledges a
    // datagram before it files the message, so the last few may reach the host's queue a moment later.
    EXPECT_TRUE(WaitUntil([&] { return Waiting(host_, hostId_) >= 51u; }));
    EXPECT_EQ(Waiting(host_, hostId_), 51u); // the create-player message and the 50 frames
    EXPECT_EQ(host_.DroppedFrames(), 0u);
}

// A machine at 127.0.0.2 that opens connections to the host and never asks to join: all 64 of the
// host's peers at once, or keeping them busy by connecting again whenever one is dropped. It counts the
// connections it holds (connected and not let go) and the most it ever held at once.
class SilentConnector {
public:
    SilentConnector(std::uint16_t port, bool reconnect) : reconnect_(reconnect)
    {
        ENetAddress self{};
        enet_address_set_host_ip(&self, "127.0.0.2");
        host_ = enet_host_create(&self, kPeers, 2, 0, 0);
        enet_address_set_host_ip(&target_, "127.0.0.1");
        target_.port = port;
        if (host_ == nullptr)
            return;
        for (std::size_t i = 0; i < kPeers; ++i)
            enet_host_connect(host_, &target_, 2, 0);
        thread_ = std::thread([this] { Run(); });
    }
    ~SilentConnector()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (host_ != nullptr)
            enet_host_destroy(host_);
    }
    bool Made() const { return host_ != nullptr; }
    int Connected() const { return connected_; }
    // Every connect has had its answer: each connection is held or let go, none is on its way.
    bool Settled() const { return settled_; }
    int MostHeld() const { return mostHeld_; }

private:
    static constexpr std::size_t kPeers = 64;
    void Run()
    {
        while (!stop_) {
            ENetEvent event;
            const int got = enet_host_service(host_, &event, 2);
            if (got > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                ++connected_;
            else if (got > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            else if (got > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT && reconnect_)
                enet_host_connect(host_, &target_, 2, 0);
            int held = 0;
            bool settled = true;
            for (std::size_t i = 0; i < host_->peerCount; ++i) {
                const ENetPeerState state = host_->peers[i].state;
                held += state == ENET_PEER_STATE_CONNECTED ? 1 : 0;
                settled = settled && (state == ENET_PEER_STATE_CONNECTED || state == ENET_PEER_STATE_DISCONNECTED);
            }
            mostHeld_ = std::max(mostHeld_.load(), held);
            settled_ = settled;
        }
    }
    bool reconnect_;
    ENetHost* host_ = nullptr;
    ENetAddress target_{};
    std::atomic<bool> stop_{false};
    std::atomic<int> connected_{0};
    std::atomic<bool> settled_{false};
    std::atomic<int> mostHeld_{0};
    std::thread thread_;
};

// A host on a fresh port of an eight-seat session, with its own player: `name` names the session and
// `application` (eight bytes) its application.
struct EightSeatHost {
    void Open(const char* name, const char* application)
    {
        nettest::UseFreshPort();
        desc.name = name;
        desc.maxPlayers = 8;
        std::memcpy(desc.application.bytes, application, 8);
        ASSERT_EQ(connection.Open(desc, kOpenCreate), kOk);
        ASSERT_EQ(connection.CreatePlayer(id, "h", &event, 0), kOk);
    }

    SessionDesc desc;
    Connection connection;
    Event event;
    PlayerId id = 0;
};

// A real joiner from 127.0.0.1 still joins, within the join deadline and a second.
TEST(ConnectionHost, ConnectionsThatNeverAskToJoinDoNotKeepAJoinerOut)
{
    for (const bool reconnect : {false, true}) {
        SCOPED_TRACE(reconnect ? "reconnecting" : "64 at once");
        EightSeatHost host;
        ASSERT_NO_FATAL_FAILURE(host.Open("held", "held-app"));
        SilentConnector silent(SessionPort(), reconnect);
        ASSERT_TRUE(silent.Made());
        // The host has met the silent connections before the joiner comes.
        ASSERT_TRUE(WaitUntil([&] { return silent.Connected() >= 4; }));
        const auto start = std::chrono::steady_clock::now();
        Connection joiner;
        SessionDesc found;
        ASSERT_TRUE(FindSession(joiner, host.desc.application, 50, found));
        EXPECT_EQ(joiner.Open(found, kOpenJoin), kOk);
        // A bound, not a measurement: the join deadline (3 s) and a second.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        joiner.Close();
        host.connection.Close();
    }
}

// Machines at 127.0.0.`first` upward, `addresses` of them, each sending the host `each` connects and
// never reading its answers, so that the host's verifications are never acknowledged and the
// connections never finish ENet's handshake. With `resend`, every machine sends its connects anew at
// that period (fresh connections: the host has no peer for them any more once it has let the earlier
// ones go). At 127.0.0.1 they come from the joiner's own address (another port of it), as connects
// from its own machine, from others behind its router or forged with its address do.
class HalfOpenConnector {
public:
    HalfOpenConnector(std::uint16_t port, std::size_t addresses, std::size_t each, std::chrono::milliseconds resend,
                      std::size_t first)
    {
        enet_address_set_host_ip(&target_, "127.0.0.1");
        target_.port = port;
        for (std::size_t a = 0; a < addresses; ++a) {
            ENetAddress self{};
            const std::size_t n = a + first;
            const std::string ip = "127.0." + std::to_string(n / 256) + "." + std::to_string(n % 256);
            enet_address_set_host_ip(&self, ip.c_str());
            ENetHost* host = enet_host_create(&self, each, 2, 0, 0);
            if (host == nullptr) {
                made_ = false;
                continue;
            }
            hosts_.push_back(host);
        }
        SendConnects();
        if (resend.count() > 0)
            thread_ = std::thread([this, resend] {
                while (!stop_) {
                    std::this_thread::sleep_for(resend);
                    SendConnects();
                }
            });
    }
    ~HalfOpenConnector()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (ENetHost* host : hosts_)
            enet_host_destroy(host);
    }
    HalfOpenConnector(const HalfOpenConnector&) = delete;
    HalfOpenConnector& operator=(const HalfOpenConnector&) = delete;
    bool Made() const { return made_ && !hosts_.empty(); }

private:
    void SendConnects()
    {
        for (ENetHost* host : hosts_) {
            for (std::size_t i = 0; i < host->peerCount; ++i)
                enet_peer_reset(&host->peers[i]);
            for (std::size_t i = 0; i < host->peerCount; ++i)
                enet_host_connect(host, &target_, 2, 0);
            enet_host_flush(host); // sends the connects; nothing is ever received
        }
    }
    ENetAddress target_{};
    std::vector<ENetHost*> hosts_;
    bool made_ = true;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(ConnectionHost, ConnectsThatNeverFinishTheHandshakeDoNotKeepAJoinerOut)
{
    constexpr std::size_t kOthers = 2, kJoinersOwn = 1; // the first address: 127.0.0.2, 127.0.0.1
    struct Case {
        const char* name;
        std::size_t addresses, each;
        std::chrono::milliseconds resend{0};
        std::size_t first = kOthers;
    };
    const auto again = std::chrono::milliseconds(200);
    const Case cases[] = {
        {"64 from one address", 1, 64},
        {"4 from each of 16 addresses", 16, 4},
        {"1 from each of 64 addresses", 64, 1},
        {"4 from each of 16 addresses, sent again every 0.2 s", 16, 4, again},
        {"4 from the joiner's address", 1, 4, {}, kJoinersOwn},
        {"4 from the joiner's address, sent again every 0.2 s", 1, 4, again, kJoinersOwn},
        {"64 from the joiner's address", 1, 64, {}, kJoinersOwn},
        {"4 from each of 16 addresses with the joiner's, sent again every 0.2 s", 16, 4, again, kJoinersOwn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EightSeatHost host;
        ASSERT_NO_FATAL_FAILURE(host.Open("half-open", "half-app"));
        HalfOpenConnector halfOpen(SessionPort(), c.addresses, c.each, c.resend, c.first);
        ASSERT_TRUE(halfOpen.Made());
        // The host reads its datagrams in turn: once it answers the joiner's query it has taken the
        // connects.
        const auto start = std::chrono::steady_clock::now();
        Connection joiner;
        SessionDesc found;
        ASSERT_TRUE(FindSession(joiner, host.desc.application, 50, found));
        EXPECT_EQ(joiner.Open(found, kOpenJoin), kOk);
        PlayerId joinerId = 0;
        Event joinerEvent;
        EXPECT_EQ(joiner.CreatePlayer(joinerId, "j", &joinerEvent, 0), kOk);
        // A bound, not a measurement: without a bound on them the connects hold every peer for half a
        // minute.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        joiner.Close();
        host.connection.Close();
    }
}

// However many connections one address opens, it holds no more of the host's peers than its bound of
// connections waiting for their join: 64 from 127.0.0.2 that finish the handshake and never ask to
// join, all sent at once, each one the host takes letting the one of that address go that has waited
// longest.
TEST(ConnectionHost, OneAddressHoldsNoMoreThanItsBoundOfThePeers)
{
    EightSeatHost host;
    ASSERT_NO_FATAL_FAILURE(host.Open("bound", "boundapp"));
    SilentConnector silent(SessionPort(), false);
    ASSERT_TRUE(silent.Made());
    ASSERT_TRUE(WaitUntil([&] { return silent.Connected() >= 4 && silent.Settled(); }));
    EXPECT_LE(silent.MostHeld(), 4);
    host.connection.Close();
}

// A stand-in host on the session port that answers the enumeration for one session, lets the first
// connection go as soon as it is made, with `word` in its disconnect, and refuses the join of every
// later one as full.
class LettingGoHost {
public:
    explicit LettingGoHost(enet_uint32 word) : word_(word)
    {
        desc_.name = "let go";
        desc_.maxPlayers = 8;
        std::memcpy(desc_.application.bytes, "letgoapp", 8);
        desc_.instance = NewGuid();
        ENetAddress self{};
        enet_address_set_host_ip(&self, "127.0.0.1");
        self.port = SessionPort();
        host_ = enet_host_create(&self, 4, 2, 0, 0);
        if (host_ == nullptr)
            return;
        host_->intercept = &Intercept;
        thread_ = std::thread([this] { Run(); });
    }
    ~LettingGoHost()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (host_ != nullptr)
            enet_host_destroy(host_);
    }
    LettingGoHost(const LettingGoHost&) = delete;
    LettingGoHost& operator=(const LettingGoHost&) = delete;
    bool Made() const { return host_ != nullptr; }
    const SessionDesc& Desc() const { return desc_; }
    int Connects() const { return connects_; }

private:
    static thread_local LettingGoHost* t_self;
    static int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*)
    {
        Guid application, instance;
        if (!DecodeQuery(host->receivedData, host->receivedDataLength, application, instance))
            return 0;
        std::string answer = BuildAnswer(t_self->desc_);
        ENetBuffer buffer;
        buffer.data = answer.data();
        buffer.dataLength = answer.size();
        enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
        return 1;
    }
    void Run()
    {
        t_self = this;
        while (!stop_) {
            ENetEvent event;
            if (enet_host_service(host_, &event, 2) <= 0)
                continue;
            if (event.type == ENET_EVENT_TYPE_CONNECT && ++connects_ == 1)
                enet_peer_disconnect_now(event.peer, word_);
            if (event.type != ENET_EVENT_TYPE_RECEIVE)
                continue;
            Frame f;
            if (DecodeFrame(event.packet->data, event.packet->dataLength, false, f) &&
                f.kind == FrameKind::JoinRequest) {
                std::string refusal;
                ByteWriter w(refusal);
                w.U8(static_cast<std::uint8_t>(FrameKind::JoinRefused));
                w.U32(kErrSessionFull);
                w.U32(0);
                ENetPacket* packet = enet_packet_create(refusal.data(), refusal.size(), ENET_PACKET_FLAG_RELIABLE);
                if (enet_peer_send(event.peer, 0, packet) != 0)
                    enet_packet_destroy(packet);
            }
            enet_packet_destroy(event.packet);
        }
    }
    enet_uint32 word_;
    SessionDesc desc_;
    ENetHost* host_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<int> connects_{0};
    std::thread thread_;
};
thread_local LettingGoHost* LettingGoHost::t_self = nullptr;

// A joiner whose connection the host lets go to make room for a newer connect before it answers the
// join (one of many connects from the joiner's address) connects again within its wait, and hears
// the answer; one dropped for anything else gives up at once.
TEST(ConnectionJoiner, AJoinerLetGoForRoomBeforeItsAnswerConnectsAgain)
{
    struct Case {
        const char* name;
        enet_uint32 word;
        Result open;
        int connects;
    };
    const Case cases[] = {
        {"let go for room", kDisconnectForRoom, kErrSessionFull, 2},
        {"dropped", 0, kErrNoConnection, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nettest::UseFreshPort();
        LettingGoHost host(c.word);
        ASSERT_TRUE(host.Made());
        Connection joiner;
        SessionDesc found;
        ASSERT_TRUE(FindSession(joiner, host.Desc().application, 50, found));
        EXPECT_EQ(joiner.Open(found, kOpenJoin), c.open);
        EXPECT_EQ(host.Connects(), c.connects);
    }
}

TEST(ConnectionOutsideASession, OperationsNeedASessionAndAJoinNeedsAnEnumeratedOne)
{
    nettest::UseFreshPort();
    Connection c;
    PlayerId id = 0;
    std::uint32_t count = 0;
    EXPECT_EQ(c.Send(1, 0, kSendGuaranteed, "x", 1), kErrNotInSession);
    EXPECT_EQ(c.CreatePlayer(id, "p", nullptr, 0), kErrNotInSession);
    EXPECT_EQ(c.GetMessageCount(1, count), kErrNotInSession);
    SessionDesc unknown;
    unknown.instance = NewGuid();
    EXPECT_EQ(c.Open(unknown, kOpenJoin), kErrNoSessions);
    EXPECT_EQ(c.Open(unknown, 0), kErrInvalidParams);
    // Nothing answers on this port: the enumeration ends with the timed-out call alone.
    int offers = 0, timeouts = 0;
    EXPECT_EQ(c.EnumSessions(Guid{}, Guid{}, 50,
                             [&](const SessionDesc* d, std::uint32_t flags) {
                                 (d ? offers : timeouts) += 1;
                                 EXPECT_EQ(flags, d ? 0u : kEnumTimedOut);
                                 return false;
                             }),
              kOk);
    EXPECT_EQ(offers, 0);
    EXPECT_EQ(timeouts, 1);
}

TEST(ConnectionFrames, MalformedFramesAreRefused)
{
    auto frame = [](std::initializer_list<int> bytes) {
        std::string s;
        for (int b : bytes)
            s.push_back(static_cast<char>(b));
        return s;
    };
    std::string created = frame({5, 9, 0, 0, 0});   // PlayerCreated, id 9
    std::string data = frame({7, 3, 0, 0, 0, 'x'}); // joiner -> host: to 3, payload "x"
    std::string join(1, 1);
    join += std::string(32, 'g');
    struct Case {
        const char* name;
        std::string bytes;
        bool fromHost;
        bool ok;
    };
    const Case cases[] = {
        {"player created", created, true, true},
        {"player created, cut", created.substr(0, 4), true, false},
        {"player created, wrong direction", created, false, false},
        {"player created, id 0", frame({5, 0, 0, 0, 0}), true, false},
        {"player created, bytes left over", created + "z", true, false},
        {"data to the host", data, false, true},
        {"data, cut in its header", data.substr(0, 3), false, false},
        {"join request", join, false, true},
        {"join request, cut", join.substr(0, 20), false, false},
        {"join request with its version", join + frame({2, 0, 0, 0}), false, true},
        {"join request, version cut", join + frame({2, 0}), false, false},
        {"join request, bytes after its version", join + frame({2, 0, 0, 0, 0}), false, false},
        {"join refused with the host's version", frame({3, 0x12, 0, 0x77, 0x88, 1, 0, 0, 0}), true, true},
        {"join refused, version cut", frame({3, 0x12, 0, 0x77, 0x88, 1}), true, false},
        {"unknown kind", frame({99}), false, false},
        {"empty", "", false, false},
        {"name longer than allowed", frame({4, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0}), false, false},
        {"name past the end", frame({4, 0, 0, 0, 0, 3, 0, 0, 0, 'a'}), false, false},
        {"destroy player without its id", frame({6}), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        EXPECT_EQ(DecodeFrame(c.bytes.data(), c.bytes.size(), c.fromHost, f), c.ok);
    }
    // The versions read as sent; a join request of an older build, without one, reads as version 0.
    Frame versioned;
    const std::string withVersion = join + frame({2, 0, 0, 0});
    ASSERT_TRUE(DecodeFrame(withVersion.data(), withVersion.size(), false, versioned));
    EXPECT_EQ(versioned.version, 2u);
    versioned.version = 7;
    ASSERT_TRUE(DecodeFrame(join.data(), join.size(), false, versioned));
    EXPECT_EQ(versioned.version, 0u);
    // A join accept that claims more players than its bytes can hold.
    std::string accept(1, 2);
    ByteWriter w(accept);
    w.Desc(SessionDesc{});
    w.U32(1000000);
    Frame f;
    EXPECT_FALSE(DecodeFrame(accept.data(), accept.size(), true, f));
}

} // namespace
