#include "tests/net/game/TwoPlayerSession.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "net/MultiplayerGame.h"
#include "net/SessionInfo.h"

namespace brktest {

GUID TwoPlayerApplicationGuid()
{
    static const std::uint8_t kVersion[16] = {'A', 'B', 'C', 'F', 'A', 'B', 'S', ' ', '5', '.', '2', '.', '8'};
    GUID g;
    std::memcpy(g.bytes, kVersion, 16);
    return g;
}

bool OpenTwoPlayerSession(CMultiplayerGame& game, bool host, const char* session_name, const char* player_name,
                          double seconds)
{
    using clock = std::chrono::steady_clock;
    CNetSession& session = *game.GetSession();
    session.Initialize(&DPSPGUID_TCPIP, nullptr);
    const GUID application = TwoPlayerApplicationGuid();
    session.SetApplicationGuid(&application);
    const auto deadline = clock::now() + std::chrono::duration<double>(seconds);
    // Processes what came until `done`, or answers false at the deadline.
    const auto wait_for = [&](auto done) {
        while (!done()) {
            if (clock::now() > deadline)
                return false;
            game.ProcessReceived();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    if (host) {
        CSessionInfo info;
        info.SetGuid(application);
        info.SetName(session_name);
        info.SetMaxPlayers(2);
        info.SetFlags(DPSESSION_KEEPALIVE);
        session.CreateSession(&info, player_name);
        if (!wait_for([&] { return session.PlayerCount() >= 2; }))
            return false;
    } else {
        const CSessionInfo* found = nullptr;
        while (found == nullptr) {
            if (clock::now() > deadline)
                return false;
            session.EnumSessions(nullptr, 0);
            CList<CSessionInfo>* list = session.GetSessionList();
            if (!list->IsEmpty() && std::strcmp(list->GetHeadElement()->GetName(), session_name) == 0)
                found = list->GetHeadElement();
        }
        session.JoinSession(found, player_name);
        if (!wait_for([&] { return session.GetHostId() != 0; }))
            return false;
    }
    session.StopWorker();
    game.ProcessReceived();
    return true;
}

} // namespace brktest
