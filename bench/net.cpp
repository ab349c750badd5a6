// Costs of the network path: frames through the connection on 127.0.0.1 (a host and a joiner in one
// process, each with its own service thread), as a rate and as a round trip, for a small and a large
// frame; the dispatcher's packing and reading of a 64 KB packet of game messages; and the encoding and
// decoding of the game command messages (moveGroup of 200 ids, synchronizeObject, a mixed packet of a
// frame's orders and a synchronisation round), as messages and bytes per second; and the network part
// of a host's tick with 7 players and 1,000 objects (ProcessReceived of one packet of orders from each
// client, SynchronizeWorld's round, the worker's pass that sends it). The world operations stand idle
// and the objects' states are taken by a stand-in, so only the network code is measured.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "net/GameMessageDispatcher.h"
#include "net/GameMessages.h"
#include "net/MessageDispatcher.h"
#include "net/MultiplayerGame.h"
#include "net/NetWorldCommands.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"
#include "platform/net/Connection.h"

#include "tests/net/LoopbackPort.h"

namespace {

using namespace plat::net;

// A host and a joiner connected through loopback, each with its player and receive event.
struct Pair {
    Connection host, client;
    Event hostEvent, clientEvent;
    PlayerId hostId = 0, clientId = 0;
    std::vector<char> buffer = std::vector<char>(kMaxFrameSize);
    bool ok = false;

    Pair()
    {
        brktest::UseLoopbackPort();
        SessionDesc desc;
        desc.name = "bench";
        std::memcpy(desc.application.bytes, "bench-app", 9);
        if (host.Open(desc, kOpenCreate) != kOk || host.CreatePlayer(hostId, "h", &hostEvent, 0) != kOk)
            return;
        SessionDesc found;
        bool seen = false;
        for (int attempt = 0; attempt < 100 && !seen; ++attempt)
            client.EnumSessions(Guid{}, desc.application, 100, [&](const SessionDesc* d, std::uint32_t) {
                if (d != nullptr) {
                    found = *d;
                    seen = true;
                }
                return false;
            });
        ok = seen && client.Open(found, kOpenJoin) == kOk && client.CreatePlayer(clientId, "c", &clientEvent, 0) == kOk;
    }
    // Takes `count` messages for `who`, waiting on its event.
    bool Take(Connection& who, PlayerId id, Event& event, int count)
    {
        Event* events[1] = {&event};
        while (count > 0) {
            std::uint32_t waiting = 0;
            who.GetMessageCount(id, waiting);
            if (waiting == 0) {
                if (WaitForEvents(events, 1, 10000) == kWaitTimeout)
                    return false;
                continue;
            }
            PlayerId from = 0, to = id;
            auto size = static_cast<std::uint32_t>(buffer.size());
            if (who.Receive(from, to, kReceiveToPlayer, buffer.data(), size) == kOk && from != kSystemPlayer)
                --count;
        }
        return true;
    }
};

Pair& SharedPair()
{
    static Pair pair;
    return pair;
}

// Frames from the joiner to the host, in batches, as fast as they are delivered.
void NetFrameRate(benchmark::State& state)
{
    Pair& p = SharedPair();
    if (!p.ok) {
        state.SkipWithError("no loopback session");
        return;
    }
    const auto size = static_cast<std::uint32_t>(state.range(0));
    const int batch = size <= 1024 ? 256 : 16;
    std::string frame(size, 'f');
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            p.client.Send(p.clientId, p.hostId, kSendGuaranteed, frame.data(), size);
        if (!p.Take(p.host, p.hostId, p.hostEvent, batch)) {
            state.SkipWithError("frames lost");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetBytesProcessed(state.iterations() * batch * static_cast<std::int64_t>(size));
}
BENCHMARK(NetFrameRate)->Arg(64)->Arg(64 << 10)->UseRealTime()->Unit(benchmark::kMillisecond);

// One frame from the joiner to the host and back: the time per iteration is the round trip.
void NetRoundTrip(benchmark::State& state)
{
    Pair& p = SharedPair();
    if (!p.ok) {
        state.SkipWithError("no loopback session");
        return;
    }
    const auto size = static_cast<std::uint32_t>(state.range(0));
    std::string frame(size, 'r');
    for (auto _ : state) {
        p.client.Send(p.clientId, p.hostId, kSendGuaranteed, frame.data(), size);
        if (!p.Take(p.host, p.hostId, p.hostEvent, 1)) {
            state.SkipWithError("frame lost");
            return;
        }
        p.host.Send(p.hostId, p.clientId, kSendGuaranteed, frame.data(), size);
        if (!p.Take(p.client, p.clientId, p.clientEvent, 1)) {
            state.SkipWithError("frame lost");
            return;
        }
    }
}
BENCHMARK(NetRoundTrip)->Arg(64)->Arg(64 << 10)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A group order as a typical game message: a target point and the ids of the objects ordered.
class OrderMessage : public CGameMessageKind<OrderMessage> {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override
    {
        std::uint32_t n = WriteWireId(buffer);
        n += WriteFloat(buffer, x_);
        n += WriteFloat(buffer, y_);
        n += WriteFloat(buffer, z_);
        n += WriteU32(buffer, static_cast<std::uint32_t>(ids_.size()));
        for (std::uint32_t id : ids_)
            n += WriteU32(buffer, id);
        return n;
    }
    bool Deserialize(CPacketReader& reader) override
    {
        std::uint32_t count = 0;
        if (!CGameMessage::Deserialize(reader) || !reader.ReadFloat(x_) || !reader.ReadFloat(y_) ||
            !reader.ReadFloat(z_) || !reader.ReadCount(count, 4))
            return false;
        ids_.resize(count);
        for (std::uint32_t& id : ids_)
            if (!reader.ReadU32(id))
                return false;
        return true;
    }
    float x_ = 1, y_ = 2, z_ = 3;
    std::vector<std::uint32_t> ids_ = std::vector<std::uint32_t>(12, 7);
};

// A dispatcher with the order kind and an outgoing queue of 64 KB of orders.
struct Orders {
    CMessageDispatcher dispatcher;
    std::vector<std::uint8_t> packet;
    Orders()
    {
        dispatcher.Reset();
        dispatcher.Register(new OrderMessage, false);
        std::uint32_t size = CMessageDispatcher::kHeaderSize;
        while (size < (64u << 10)) {
            auto* m = new OrderMessage;
            m->SetId(1);
            size += m->GetSize();
            dispatcher.Enqueue(m, 0, false);
        }
        CPacketHeader header;
        header.sender = 3;
        dispatcher.BuildPacket(packet, 0, header);
    }
};

void BuildPacket64K(benchmark::State& state)
{
    Orders orders;
    CPacketHeader header;
    header.sender = 3;
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        orders.dispatcher.BuildPacket(out, 0, header);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
    state.counters["messages"] = orders.dispatcher.GetOutgoingCount();
}
BENCHMARK(BuildPacket64K);

void ReceiveToPacket64K(benchmark::State& state)
{
    Orders orders;
    const auto size = static_cast<std::uint32_t>(orders.packet.size());
    for (auto _ : state) {
        CPacketRecord* record = orders.dispatcher.ReceiveToPacket(orders.packet.data(), size, 3);
        benchmark::DoNotOptimize(record);
        orders.dispatcher.ClearQueue();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(ReceiveToPacket64K);

// ---- the game command messages

// The outgoing queue of one kind of packet for the game's dispatcher, and that packet.
struct GamePacket {
    CGameMessageDispatcher dispatcher;
    std::vector<std::uint8_t> packet;
    CPacketHeader header;
    std::uint32_t messages = 0;

    explicit GamePacket(int kind)
    {
        header.sender = 3;
        if (kind == 0) {
            AddMove(200);
        } else if (kind == 1) {
            AddSync(1);
        } else {
            // A frame of a busy game: a few orders and commands, then a synchronisation round of 50
            // objects and 2 sides.
            AddMove(12);
            AddMove(40);
            auto* attack = Make<CAttackGroupToGroupMessage>(kMsgAttackGroupToGroup);
            attack->SetGroup(CIdList(8, 21));
            attack->SetSecondGroup(CIdList(2, 22));
            Add(attack);
            auto* build = Make<CBuildObjectMessage>(kMsgBuildObject);
            build->Set(0x20000011, 40, 41);
            Add(build);
            auto* tactics = Make<CSetTacticsMessage>(kMsgSetTactics);
            tactics->SetObjectId(9);
            Add(tactics);
            for (std::uint32_t side = 2; side <= 3; ++side) {
                auto* fund = Make<CSynchronizeGlobalDataMessage>(kMsgSynchronizeGlobalData);
                fund->Fill(side, 1000.0 * side);
                Add(fund);
            }
            AddSync(50);
        }
        dispatcher.BuildPacket(packet, 0, header);
    }
    template <class Kind> Kind* Make(std::uint16_t id)
    {
        return static_cast<Kind*>(dispatcher.CreatePrototypeCopy(id));
    }
    void Add(CGameMessage* m)
    {
        dispatcher.Enqueue(m, 0, false);
        ++messages;
    }
    void AddMove(std::uint32_t ids)
    {
        auto* move = Make<CMoveGroupMessage>(kMsgMoveGroup);
        for (std::uint32_t i = 0; i < ids; ++i)
            move->AddObjectId(100 + i);
        move->SetDestination(120.5f, -4.0f, 33.25f);
        Add(move);
    }
    void AddSync(std::uint32_t objects)
    {
        for (std::uint32_t i = 0; i < objects; ++i) {
            auto* sync = Make<CSynchronizeObjectMessage>(kMsgSynchronizeObject);
            sync->SetObjectId(100 + i);
            sync->Block().position = CVector3(1.0f * i, 2, 3);
            sync->Block().energy = 0.5f;
            Add(sync);
        }
    }
};

const char* const kGamePacketNames[] = {"moveGroup of 200 ids", "synchronizeObject", "mixed packet"};

// Writing the packet of the queued messages (what the worker does per destination).
void EncodeGameMessages(benchmark::State& state)
{
    GamePacket p(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        p.dispatcher.BuildPacket(out, 0, p.header);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(kGamePacketNames[state.range(0)]);
    state.SetItemsProcessed(state.iterations() * p.messages);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(EncodeGameMessages)->DenseRange(0, 2);

// Reading the packet into a record of fresh messages, with every check (what the receive thread does).
void DecodeGameMessages(benchmark::State& state)
{
    GamePacket p(static_cast<int>(state.range(0)));
    const auto size = static_cast<std::uint32_t>(p.packet.size());
    for (auto _ : state) {
        CPacketRecord* record = p.dispatcher.ReceiveToPacket(p.packet.data(), size, 3);
        if (record == nullptr) {
            state.SkipWithError("packet dropped");
            return;
        }
        benchmark::DoNotOptimize(record);
        p.dispatcher.ClearQueue();
    }
    state.SetLabel(kGamePacketNames[state.range(0)]);
    state.SetItemsProcessed(state.iterations() * p.messages);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(DecodeGameMessages)->DenseRange(0, 2);

// ---- a host's tick

// The object state as the world would give it, from what the object holds.
class StateFromPosition : public CNetWorldCommands {
public:
    bool FillState(rts_object_c* o, CObjectStateBlock& b) override
    {
        b.position = o->position;
        b.destination = o->position;
        b.energy = 1.0f;
        return true;
    }
    double GetFund(rts_species_c*) override { return 1000.0; }
};

// A host and six clients in session on 127.0.0.1, workers stopped; the host runs a level of one
// environment with 1,000 objects and two sides.
struct HostTick {
    static constexpr int kClients = 6;
    static constexpr std::uint32_t kObjects = 1000;
    CMultiplayerGame host;
    std::vector<std::unique_ptr<CMultiplayerGame>> clients;
    brktest::RecordingRenderer renderer;
    std::vector<std::unique_ptr<rts_object_c>> objects; // outlive the level
    std::unique_ptr<rts_layout_c> level;
    StateFromPosition commands;
    std::vector<std::vector<std::uint8_t>> orders; // one packet per client
    float time = 0.0f;
    bool ok = false;

    HostTick()
    {
        brktest::UseLoopbackPort();
        GUID application;
        std::memcpy(application.bytes, "ABCFABS 5.2.8", 13);
        host.GetSession()->Initialize(&DPSPGUID_TCPIP, nullptr);
        host.GetSession()->SetApplicationGuid(&application);
        CSessionInfo info;
        info.SetGuid(application);
        info.SetName("bench");
        host.GetSession()->CreateSession(&info, "host");
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<CMultiplayerGame>());
            CNetSession* s = clients.back()->GetSession();
            s->Initialize(&DPSPGUID_TCPIP, nullptr);
            s->SetApplicationGuid(&application);
            const CSessionInfo* found = nullptr;
            for (int attempt = 0; attempt < 100 && found == nullptr; ++attempt) {
                s->EnumSessions(nullptr, 0);
                if (!s->GetSessionList()->IsEmpty())
                    found = s->GetSessionList()->GetHeadElement();
            }
            if (found == nullptr)
                return;
            s->JoinSession(found, "client");
        }
        for (int wait = 0; wait < 1000 && host.GetSession()->PlayerCount() < kClients + 1; ++wait)
            usleep(10000);
        if (host.GetSession()->PlayerCount() != kClients + 1)
            return;
        host.GetSession()->StopWorker();
        for (auto& c : clients)
            c->GetSession()->StopWorker();
        host.GetSession()->SendNow();
        host.ProcessReceived();

        level.reset(new rts_layout_c("bench", &renderer, nullptr, &host, nullptr, nullptr, ""));
        auto* environment = new rts_environment_c("E", level.get(), &renderer, nullptr, &host);
        level->add_environment(environment);
        for (std::uint32_t side = 2; side <= 3; ++side) {
            level->add_species(new rts_species_c(side == 2 ? "Red" : "Blue"));
            level->species().back()->id = side;
        }
        for (std::uint32_t i = 0; i < kObjects; ++i) {
            objects.push_back(std::make_unique<rts_object_c>("unit"));
            objects.back()->id = 1000 + i;
            objects.back()->position = CVector3(1.0f * i, 0, 2);
            environment->add_object(objects.back().get());
        }
        host.GetDispatcher()->SetLevel(level.get());
        host.GetDispatcher()->SetWorldCommands(&commands);

        // A client's packet of a frame: a move of 12 units, a stop of 4, a tactic.
        for (auto& c : clients) {
            CGameMessageDispatcher& d = *c->GetDispatcher();
            auto* move = static_cast<CMoveGroupMessage*>(d.CreatePrototypeCopy(kMsgMoveGroup));
            for (std::uint32_t i = 0; i < 12; ++i)
                move->AddObjectId(1000 + 37 * i);
            move->SetDestination(10, 0, 10);
            d.Enqueue(move, 0, false);
            auto* stop = static_cast<CStopCommandMessage*>(d.CreatePrototypeCopy(kMsgStopCommand));
            stop->SetGroup({1001, 1002, 1003, 1004});
            d.Enqueue(stop, 0, false);
            auto* tactics = static_cast<CSetTacticsMessage*>(d.CreatePrototypeCopy(kMsgSetTactics));
            tactics->SetObjectId(1500);
            d.Enqueue(tactics, 0, false);
            CPacketHeader header;
            header.sender = c->GetSession()->GetLocalId();
            orders.emplace_back();
            d.BuildPacket(orders.back(), 0, header);
            d.ClearOutgoing();
        }
        ok = true;
    }
    ~HostTick() { host.GetDispatcher()->SetLevel(nullptr); }
    // What the clients received so far is thrown away (their main threads are not run here).
    void DropClientQueues()
    {
        for (auto& c : clients)
            c->GetSession()->ClearQueue();
    }
};

HostTick& SharedHostTick()
{
    static HostTick tick;
    return tick;
}

// The six clients' packets, queued as the receive thread queues them, then executed by the host's
// ProcessReceived (each order relayed to every player).
void HostTickProcessReceived(benchmark::State& state)
{
    HostTick& t = SharedHostTick();
    if (!t.ok) {
        state.SkipWithError("no loopback session");
        return;
    }
    CNetSession* session = t.host.GetSession();
    for (auto _ : state) {
        for (int i = 0; i < HostTick::kClients; ++i) {
            CSemaphoreHold hold(session->MessageLock());
            t.host.GetDispatcher()->ReceiveToPacket(t.orders[i].data(), static_cast<std::uint32_t>(t.orders[i].size()),
                                                    t.clients[i]->GetSession()->GetLocalId());
        }
        t.host.ProcessReceived();
        t.host.GetDispatcher()->ClearOutgoing();
    }
    state.SetItemsProcessed(state.iterations() * HostTick::kClients * 3);
}
BENCHMARK(HostTickProcessReceived)->Unit(benchmark::kMicrosecond);

// One synchronisation round of 1,000 objects and two sides into the outgoing queue.
void HostTickSynchronizeWorld(benchmark::State& state)
{
    HostTick& t = SharedHostTick();
    if (!t.ok) {
        state.SkipWithError("no loopback session");
        return;
    }
    for (auto _ : state) {
        t.time += 0.5f;
        t.host.SynchronizeWorld(t.time);
        t.host.GetDispatcher()->ClearOutgoing();
    }
    state.SetItemsProcessed(state.iterations() * t.host.LastSyncCount());
}
BENCHMARK(HostTickSynchronizeWorld)->Unit(benchmark::kMicrosecond);

// The worker's pass over a synchronisation round: the packet for every player built and sent.
void HostTickWorkerPass(benchmark::State& state)
{
    HostTick& t = SharedHostTick();
    if (!t.ok) {
        state.SkipWithError("no loopback session");
        return;
    }
    std::int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        t.DropClientQueues();
        t.time += 0.5f;
        t.host.SynchronizeWorld(t.time);
        bytes = CMessageDispatcher::kHeaderSize;
        for (const CGameMessage* m : [&] {
                 std::vector<const CGameMessage*> v;
                 t.host.GetDispatcher()->SelectByDestination(v, 0);
                 return v;
             }())
            bytes += m->GetSize();
        state.ResumeTiming();
        t.host.GetSession()->SendNow();
    }
    t.DropClientQueues();
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(HostTickWorkerPass)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
