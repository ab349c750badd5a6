// The host's 100 ms lobby tick with seven clients on 127.0.0.1: a burst of requests from every client
// (a colour step, a side choice and a table request each), executed by the tick (each colour request
// refreshes every row and broadcasts the table, each side choice broadcasts, each table request is
// answered), then the worker's pass that sends it all. The lobby runs without its modal loop on a
// headless desktop and without a menu script (its controls stay undrawn).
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

#include "frontend/LobbyDialog.h"
#include "net/GameMessageDispatcher.h"
#include "net/MultiplayerGame.h"
#include "net/NetSession.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/EventSource.h"
#include "world/hooks/GameSetup.h"

#include "tests/net/LoopbackPort.h"

namespace {

// Builds a host with seven joined clients over loopback, then packs each client's three requests
// once, so that the timed loop only injects, ticks and sends.
struct LobbyTick {
    static constexpr int kClients = 7;
    plat::ui::ManualEventSource events;
    plat::ui::Desktop desktop{800, 600, events};
    CSavegameCatalogue setup;
    CMultiplayerGame host;
    std::vector<std::unique_ptr<CMultiplayerGame>> clients;
    std::unique_ptr<CLobbyDialog> lobby;
    // Indexed like clients: bursts[i] holds the packet built by clients[i].
    std::vector<std::vector<std::uint8_t>> bursts; // one packet per client
    bool ok = false;

    LobbyTick()
    {
        // Set before any session is initialized, so every session below uses the loopback port.
        brktest::UseLoopbackPort();
        setup.AddMap({"field", 8});
        GUID application;
        // The host and all the clients set the same application GUID.
        std::memcpy(application.bytes, "ABCFABS 5.2.8", 13);
        host.GetSession()->Initialize(&DPSPGUID_TCPIP, nullptr);
        host.GetSession()->SetApplicationGuid(&application);
        CSessionInfo info;
        info.SetGuid(application);
        info.SetName("bench");
        host.GetSession()->CreateSession(&info, "host");
        lobby = std::make_unique<CLobbyDialog>(&setup, host.GetSession(), nullptr, 902, nullptr, MenuSounds{});
        // If the dialog cannot be created, ok stays false and the benchmark is skipped.
        if (!lobby->CreateModeless())
            return;
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<CMultiplayerGame>());
            CNetSession* s = clients.back()->GetSession();
            s->Initialize(&DPSPGUID_TCPIP, nullptr);
            s->SetApplicationGuid(&application);
            const CSessionInfo* found = nullptr;
            // Up to 100 enumeration rounds; the first session listed is the one joined.
            for (int attempt = 0; attempt < 100 && found == nullptr; ++attempt) {
                s->EnumSessions(nullptr, 0);
                if (!s->GetSessionList()->IsEmpty())
                    found = s->GetSessionList()->GetHeadElement();
            }
            if (found == nullptr)
                return;
            s->JoinSession(found, ("client" + std::to_string(i)).c_str());
        }
        // Every client seated at the host.
        for (int wait = 0; wait < 1000; ++wait) {
            lobby->OnTimer();
            int seated = 0;
            for (const CLobbySlot& slot : lobby->GetLobbyState()->Slots())
                seated += slot.GetId() != 0 ? 1 : 0;
            if (seated == kClients + 1)
                break;
            usleep(10000);
        }
        // From here on nothing is sent in the background; the benchmark sends only through its
        // explicit SendNow.
        host.GetSession()->StopWorker();
        for (auto& c : clients) {
            c->GetSession()->StopWorker();
            CGameMessageDispatcher& d = *c->GetDispatcher();
            // The colour step and the side choice are the same slot message with different fields
            // set: (1, 0, 0) and (0, 1, 0).
            auto* colour = static_cast<CLobbySlotMessage*>(d.CreatePrototypeCopy(kMsgLobbySlot));
            colour->Set(c->GetSession()->GetLocalId(), 1, 0, 0);
            d.Enqueue(colour, 0, false);
            auto* side = static_cast<CLobbySlotMessage*>(d.CreatePrototypeCopy(kMsgLobbySlot));
            side->Set(c->GetSession()->GetLocalId(), 0, 1, 0);
            d.Enqueue(side, 0, false);
            d.Enqueue(d.CreatePrototypeCopy(kMsgSetDialogPlayersInfo), 0, false);
            CPacketHeader header;
            header.sender = c->GetSession()->GetLocalId();
            bursts.emplace_back();
            d.BuildPacket(bursts.back(), 0, header);
            // The messages live on only in the saved packet bytes; clearing them keeps them out of
            // the client's own outgoing queue.
            d.ClearOutgoing();
        }
        int seated = 0;
        for (const CLobbySlot& slot : lobby->GetLobbyState()->Slots())
            seated += slot.GetId() != 0 ? 1 : 0;
        // Counted again after the bursts are built, so ok reflects the final seating.
        ok = seated == kClients + 1;
    }
    ~LobbyTick()
    {
        if (lobby)
            lobby->DestroyWindow();
    }
};

void HostLobbyTick(benchmark::State& state)
{
    // Static, so the costly setup runs once and every repetition reuses the same seated lobby.
    static LobbyTick t;
    if (!t.ok) {
        state.SkipWithError("no loopback lobby");
        return;
    }
    CNetSession* session = t.host.GetSession();
    for (auto _ : state) {
        for (int i = 0; i < LobbyTick::kClients; ++i) {
            // The packets are injected under the session's message lock, one client at a time.
            CSemaphoreHold hold(session->MessageLock());
            t.host.GetDispatcher()->ReceiveToPacket(t.bursts[i].data(), static_cast<std::uint32_t>(t.bursts[i].size()),
                                                    t.clients[i]->GetSession()->GetLocalId());
        }
        t.lobby->OnTimer();
        session->SendNow();
        // The clients' queues are emptied each pass, so host traffic does not pile up across
        // iterations.
        for (auto& c : t.clients)
            c->GetSession()->ClearQueue();
    }
    // Three requests per client per tick: 7 × 3 = 21 items.
    state.SetItemsProcessed(state.iterations() * LobbyTick::kClients * 3);
}
BENCHMARK(HostLobbyTick)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
