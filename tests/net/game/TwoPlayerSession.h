#pragma once
// The session of the two-process game tests' machines on 127.0.0.1: the host creates it for two players
// and waits until the other has joined; the client enumerates until it finds it by name, joins and waits
// for the host's id. Then the session's worker stops (the machines flush with SendNow) and what came is
// processed.

#include <cstdint>
#include <memory>
#include <string>

#include "net/DirectPlayTypes.h"
#include "world/hooks/GameSetup.h"

class CMultiplayerGame;
class rts_layout_c;

namespace brktest {

// The application id both machines use.
GUID TwoPlayerApplicationGuid();

// False when `seconds` pass before the session is complete.
bool OpenTwoPlayerSession(CMultiplayerGame& game, bool host, const char* session_name, const char* player_name,
                          double seconds);

// The base of the machines of the two-process tests: the multiplayer game object with its session (the
// host in one process, the client in the other) and the level it runs. The derived machine makes the
// game object and the level; this part opens the session, counts the packets to and from the other
// machine, runs the start protocol and the frame gate, and closes.
class TwoPlayerMachine {
public:
    TwoPlayerMachine(const TwoPlayerMachine&) = delete;
    TwoPlayerMachine& operator=(const TwoPlayerMachine&) = delete;

    // ---- the session
    // Host: creates the session and waits until the client has joined. Client: enumerates until it
    // finds it (at most `seconds`) and joins.
    bool Open(double seconds);
    std::uint32_t LocalId() const;
    // The other machine's player id (0 until known).
    std::uint32_t PeerId() const;
    // Sends everything queued now.
    void Flush();
    // Packets sent to the other machine so far (to it alone and to every player).
    std::uint64_t SentToPeer() const;
    std::uint64_t ReceivedFromPeer() const;
    // Waits until the transport has delivered `count` packets from the other machine (at most `seconds`).
    bool WaitReceived(std::uint64_t count, double seconds) const;

    // The session's world seed, before a level loads: the host chooses it and sends it with startGame
    // (to both players); the client waits for it (at most `seconds`). False when none came.
    bool ShareWorldSeed(double seconds);

    rts_layout_c* Level() const { return level_.get(); }

    // ---- departures
    // This machine's player leaves the session (the level stays).
    void Leave();
    // The last line of the first environment's messages ("" for none), where a departure is told.
    std::string LastNotice() const;
    bool LevelEnded() const;
    // The start protocol: frames of ProcessReceived, UpdateStart and FrameGate, each followed by a flush,
    // until the gate opens (at most `seconds`). Steps nothing.
    bool RunStartProtocol(double seconds);

protected:
    // The session `sessionName`; this machine's player is `hostPlayer` or `clientPlayer`.
    TwoPlayerMachine(bool host, const char* sessionName, const char* hostPlayer, const char* clientPlayer);
    ~TwoPlayerMachine();

    // The head of the frame of tick T: ProcessReceived, UpdateStart and the gate; false when the gate
    // holds the frame back. The first frame that passes starts the session's clock.
    bool OpenFrame(int tick);
    // The host's and the client's ids, or false with the reason in `error` while one is not known.
    bool SeatIds(std::uint32_t& host, std::uint32_t& client, std::string& error) const;
    // Takes the level from the game's dispatcher, drops it, closes the session and drops the game object;
    // the derived machine's destructor calls it before its own parts go.
    void Close();

    bool host_;
    std::unique_ptr<CMultiplayerGame> game_;
    std::unique_ptr<rts_layout_c> level_;

private:
    const char* sessionName_;
    const char* player_;
};

// A human player's seat of the game-setup record as the lobby fills it.
CSavegameCatalogue::lobby_seat_t HumanSeat(std::uint32_t player, const char* name, int colour, int team, int side);

} // namespace brktest
