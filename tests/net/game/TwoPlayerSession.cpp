/*
 * Brings two test processes into one two-player session and gives the derived test machines a
 * shared base for driving it. OpenTwoPlayerSession sets up the TCP/IP transport and a fixed
 * application id. The host then creates the session and polls until a second player is present.
 * The client polls enumeration until the head entry has the wanted name, then joins. Both sides
 * then stop the session's worker and process what arrived. TwoPlayerMachine holds the game and
 * level that its derived class creates, reads ids and packet counters from the session, and steps
 * the start protocol and frame gate. Close must run before the game object goes.
 */
#include "tests/net/game/TwoPlayerSession.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "net/MultiplayerGame.h"
#include "net/SessionInfo.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"

namespace brktest {

GUID TwoPlayerApplicationGuid()
{
    // All sixteen bytes are copied into the GUID: the thirteen listed, then three zeros from the
    // array's zero-fill, so both processes build the same id.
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
    // One deadline covers the whole call, so the client's search and its later wait share
    // `seconds`; with 10 s, a search taking 8 s leaves 2 s to learn the host's id.
    const auto deadline = clock::now() + std::chrono::duration<double>(seconds);
    // Processes what came until `done`, or answers false at the deadline.
    const auto wait_for = [&](auto done) {
        while (!done()) {
            if (clock::now() > deadline)
                return false;
            // Received messages are pumped between checks, and the 5 ms sleep keeps the loop from
            // spinning.
            game.ProcessReceived();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    if (host) {
        CSessionInfo info;
        info.SetGuid(application);
        info.SetName(session_name);
        // Two seats with the host in one of them, so the wait below ends once one other player has
        // joined.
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
            // Enumeration repeats on each pass and only the head of the list is compared, so the
            // loop only ends once the named session is listed first or the deadline passes.
            session.EnumSessions(nullptr, 0);
            CList<CSessionInfo>* list = session.GetSessionList();
            if (!list->IsEmpty() && std::strcmp(list->GetHeadElement()->GetName(), session_name) == 0)
                found = list->GetHeadElement();
        }
        session.JoinSession(found, player_name);
        // A nonzero host id is taken as a completed join; 0 means it is not yet known.
        if (!wait_for([&] { return session.GetHostId() != 0; }))
            return false;
    }
    // With the worker stopped, queued data goes out only when Flush calls SendNow; the final
    // ProcessReceived handles what arrived during setup.
    session.StopWorker();
    game.ProcessReceived();
    return true;
}

namespace {
using link_clock = std::chrono::steady_clock;
} // namespace

TwoPlayerMachine::TwoPlayerMachine(bool host, const char* sessionName, const char* hostPlayer, const char* clientPlayer)
    : host_(host), sessionName_(sessionName), player_(host ? hostPlayer : clientPlayer)
{}

TwoPlayerMachine::~TwoPlayerMachine() = default;

void TwoPlayerMachine::Close()
{
    if (game_ == nullptr)
        return;
    // Only with a level loaded, the dispatcher's level is cleared while the session's execution
    // lock is held for this block, before the level itself is destroyed.
    if (level_ != nullptr) {
        CSemaphoreHold hold(game_->GetSession()->ExecutionLock());
        game_->GetDispatcher()->SetLevel(nullptr);
    }
    level_.reset();
    // A CDirectPlayException from closing is swallowed so that the game object is still released.
    try {
        game_->GetSession()->CloseSession();
    } catch (const CDirectPlayException&) {
    }
    game_.reset();
}

bool TwoPlayerMachine::Open(double seconds)
{
    return OpenTwoPlayerSession(*game_, host_, sessionName_, player_, seconds);
}

std::uint32_t TwoPlayerMachine::LocalId() const { return game_->GetSession()->GetLocalId(); }

// The client takes the peer from the host id; the host scans the players for the first id other
// than its own and returns 0 while none has joined.
std::uint32_t TwoPlayerMachine::PeerId() const
{
    if (!host_)
        return game_->GetSession()->GetHostId();
    for (DPID id : game_->GetSession()->PlayerIds())
        if (id != LocalId())
            return id;
    return 0;
}

void TwoPlayerMachine::Flush() { game_->GetSession()->SendNow(); }

std::uint64_t TwoPlayerMachine::SentToPeer() const
{
    // Packets addressed to DPID_ALLPLAYERS also reach the peer, so both counters are summed.
    return game_->GetSession()->PacketsSentTo(PeerId()) + game_->GetSession()->PacketsSentTo(DPID_ALLPLAYERS);
}

std::uint64_t TwoPlayerMachine::ReceivedFromPeer() const { return game_->GetSession()->PacketsReceivedFrom(PeerId()); }

bool TwoPlayerMachine::WaitReceived(std::uint64_t count, double seconds) const
{
    const auto deadline = link_clock::now() + std::chrono::duration<double>(seconds);
    // Only the transport's counter is polled, without ProcessReceived, so waiting does not advance
    // game state.
    while (ReceivedFromPeer() < count) {
        if (link_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void TwoPlayerMachine::Leave()
{
    try {
        game_->GetSession()->CloseSession();
    } catch (const CDirectPlayException&) {
    }
}

std::string TwoPlayerMachine::LastNotice() const
{
    // Empty when no level is loaded, the level has no environments, or the first environment's
    // speech log is empty.
    if (level_ == nullptr || level_->environments().empty())
        return "";
    const auto& log = level_->environments().front()->speech_log();
    return log.empty() ? "" : log.back().text.c_str();
}

bool TwoPlayerMachine::LevelEnded() const { return level_ != nullptr && level_->has_ended(); }

bool TwoPlayerMachine::ShareWorldSeed(double seconds)
{
    // The host sends startGame with both ids, flushes and returns at once; the client pumps
    // messages every millisecond until the game reports a nonzero seed.
    if (host_) {
        game_->SendStartGame({LocalId(), PeerId()});
        Flush();
        return true;
    }
    const auto deadline = link_clock::now() + std::chrono::duration<double>(seconds);
    while (!game_->SessionSeed()) {
        if (link_clock::now() > deadline)
            return false;
        game_->ProcessReceived();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool TwoPlayerMachine::RunStartProtocol(double seconds)
{
    const auto deadline = link_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        game_->ProcessReceived();
        game_->UpdateStart();
        const bool open = game_->FrameGate();
        // The flush also runs on the pass where the gate opens, so what that pass queued is sent
        // before returning.
        Flush();
        if (open)
            return true;
        if (link_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A single-pass form of the start loop that does not flush; a held-back frame returns before the
// clock is touched, so tick 0 starts the clock at 0.0 only once its gate passes.
bool TwoPlayerMachine::OpenFrame(int tick)
{
    game_->ProcessReceived();
    game_->UpdateStart();
    if (!game_->FrameGate())
        return false;
    if (tick == 0)
        game_->GetSession()->StartClock(0.0);
    return true;
}

bool TwoPlayerMachine::SeatIds(std::uint32_t& host, std::uint32_t& client, std::string& error) const
{
    // The roles swap on host_: on the client, host is PeerId() (the host id) and client is
    // LocalId().
    host = host_ ? LocalId() : PeerId();
    client = host_ ? PeerId() : LocalId();
    if (host == 0 || client == 0) {
        error = "the players' ids are not known";
        return false;
    }
    return true;
}

CSavegameCatalogue::lobby_seat_t HumanSeat(std::uint32_t player, const char* name, int colour, int team, int side)
{
    CSavegameCatalogue::lobby_seat_t s;
    s.player_id = player;
    s.name = name;
    s.colour = colour;
    s.team = team;
    s.state = 2; // a human player
    // side is narrowed to uint8_t, so values outside 0 to 255 wrap.
    s.side = static_cast<std::uint8_t>(side);
    return s;
}

} // namespace brktest
