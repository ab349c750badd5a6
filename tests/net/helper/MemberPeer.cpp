// A hostile member of a game's session, for the lobby tests: it waits until the game's session is
// offered on the session port, joins it over a raw ENet connection (so that it can send what the game's
// own connection never would), and then, in stages:
//   1. data frames to every player whose game packets name other senders than its player;
//   2. a data frame of the largest size a frame may have, and one larger still, to every player;
//   3. 20,000 unreliable datagrams of junk;
//   4. 2,000 reliable data frames of junk;
// then it leaves without a word (its connection is reset) and ends. It prints "joined ID" once its
// player is made, "stage N" as each stage begins and "done" at its end ("failed WHY" instead when the
// session is not found or not joined within a minute).
//
//   member_peer

#include <enet/enet.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "app/LevelSession.h"
#include "net/ProtocolVersion.h"
#include "platform/net/Connection.h"
#include "platform/net/Frames.h"

namespace {

using namespace plat::net;
using clock_type = std::chrono::steady_clock;

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

class Member {
public:
    ~Member()
    {
        if (host_ != nullptr)
            enet_host_destroy(host_);
    }

    bool Find()
    {
        std::memcpy(application_.bytes, NetworkApplicationId().data(), 16);
        Connection finder;
        const auto end = clock_type::now() + std::chrono::seconds(60);
        while (clock_type::now() < end) {
            bool seen = false;
            finder.EnumSessions(Guid{}, application_, 100, [&](const SessionDesc* d, std::uint32_t) {
                if (d != nullptr) {
                    instance_ = d->instance;
                    seen = true;
                }
                return false;
            });
            if (seen)
                return true;
        }
        return false;
    }

    bool Join()
    {
        host_ = enet_host_create(nullptr, 1, 2, 0, 0);
        if (host_ == nullptr)
            return false;
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = SessionPort();
        peer_ = enet_host_connect(host_, &address, 2, 0x424B4E31);
        if (peer_ == nullptr || !Await([](const ENetEvent& e) { return e.type == ENET_EVENT_TYPE_CONNECT; }))
            return false;
        std::string request;
        ByteWriter w(request);
        w.U8(static_cast<std::uint8_t>(FrameKind::JoinRequest));
        w.Id(application_);
        w.Id(instance_);
        w.U32(kProtocolVersion);
        Send(request, true);
        if (!Await([](const ENetEvent& e) { return Kind(e) == FrameKind::JoinAccept; }))
            return false;
        std::string create;
        ByteWriter c(create);
        c.U8(static_cast<std::uint8_t>(FrameKind::CreatePlayer));
        c.U32(0);
        c.Text("mallory");
        Send(create, true);
        return Await([&](const ENetEvent& e) {
            if (Kind(e) != FrameKind::PlayerCreated || e.packet->dataLength < 5)
                return false;
            std::memcpy(&id_, e.packet->data + 1, 4);
            return true;
        });
    }

    std::uint32_t Id() const { return id_; }

    void Run()
    {
        Say("stage 1");
        for (std::uint32_t sender : {1u, id_ + 1, 0u, 0xFFFFFFFFu}) {
            std::string packet;
            ByteWriter w(packet);
            w.U32(1);
            w.U32(0);
            w.U32(sender);
            w.U8(21); // the lobby's slot request, by wire id
            w.U8(0);
            for (int i = 0; i < 16; ++i)
                w.U8(static_cast<std::uint8_t>(i));
            Send(Data(0, packet), true);
        }
        Service(std::chrono::milliseconds(200));
        Say("stage 2");
        Send(Data(0, std::string(kMaxFrameSize, 'M')), true);
        Send(Data(0, std::string(kMaxFrameSize + (1u << 20), 'L')), true);
        Service(std::chrono::seconds(4));
        Say("stage 3");
        std::uint32_t word = 0x9E3779B9u;
        for (int i = 0; i < 20000; ++i) {
            std::string junk(64 + i % 512, '\0');
            for (char& ch : junk) {
                word = word * 1664525u + 1013904223u;
                ch = static_cast<char>(word >> 24);
            }
            Send(junk, false);
            if (i % 200 == 0)
                Service(std::chrono::milliseconds(20));
        }
        Service(std::chrono::seconds(1));
        Say("stage 4");
        for (int i = 0; i < 2000; ++i) {
            Send(Data(0, "junk " + std::to_string(i)), true);
            if (i % 100 == 0)
                Service(std::chrono::milliseconds(20));
        }
        Service(std::chrono::seconds(3));
        enet_peer_reset(peer_); // gone without a word
        Say("done");
    }

private:
    static FrameKind Kind(const ENetEvent& e)
    {
        if (e.type != ENET_EVENT_TYPE_RECEIVE || e.packet->dataLength == 0)
            return FrameKind{};
        return static_cast<FrameKind>(e.packet->data[0]);
    }
    static std::string Data(std::uint32_t to, const std::string& payload)
    {
        std::string frame;
        ByteWriter w(frame);
        w.U8(static_cast<std::uint8_t>(FrameKind::Data));
        w.U32(to);
        w.Bytes(payload.data(), payload.size());
        return frame;
    }
    void Send(const std::string& bytes, bool reliable)
    {
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (packet != nullptr && enet_peer_send(peer_, reliable ? 0 : 1, packet) != 0)
            enet_packet_destroy(packet);
    }
    // Services the connection for a while, reading and dropping whatever comes.
    void Service(std::chrono::milliseconds length)
    {
        const auto end = clock_type::now() + length;
        do {
            ENetEvent e;
            while (enet_host_service(host_, &e, 5) > 0)
                if (e.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(e.packet);
        } while (clock_type::now() < end);
    }
    template <class Wanted> bool Await(const Wanted& wanted)
    {
        const auto end = clock_type::now() + std::chrono::seconds(20);
        while (clock_type::now() < end) {
            ENetEvent e;
            if (enet_host_service(host_, &e, 10) <= 0)
                continue;
            const bool found = wanted(e);
            if (e.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(e.packet);
            if (found)
                return true;
            if (e.type == ENET_EVENT_TYPE_DISCONNECT)
                return false;
        }
        return false;
    }

    Guid application_;
    Guid instance_;
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    std::uint32_t id_ = 0;
};

} // namespace

int main()
{
    if (enet_initialize() != 0) {
        Say("failed enet");
        return 1;
    }
    int code = 0;
    {
        Member member;
        if (!member.Find()) {
            Say("failed no session");
            code = 1;
        } else if (!member.Join()) {
            Say("failed not joined");
            code = 1;
        } else {
            Say("joined " + std::to_string(member.Id()));
            member.Run();
        }
    }
    enet_deinitialize();
    return code;
}
