#pragma once
// What the lobby row messages need of the lobby screen. The lobby registers itself with the session
// (CNetSession::SetLobby) while it runs; the executors of the lobby slot change, setDialogPlayersInfo,
// startGame and the two player notices reach it through the session and do nothing while none is
// registered or it has no table.
//
// Main thread only: every call comes from an execution, which the lobby's own timer runs.

#include <cstdint>

#include "net/DirectPlayTypes.h"
#include "net/GameMessages.h"
#include "net/SessionInfo.h"

class CNetLobby {
public:
    static constexpr int kSlotCount = 8;

    virtual ~CNetLobby() = default;

    // False while the table of seats does not exist.
    virtual bool HasTable() const = 0;
    // The number of maps of the game-setup record's map list.
    virtual int MapCount() const = 0;

    // Host: a client asks for a change of its own seat (kind 0 colour, 1 side, 2 team; flag: direction
    // or side).
    virtual void OnSlotRequest(DPID player, std::uint8_t flag, std::uint32_t kind) = 0;
    // Client: the host gave the player's seat this colour.
    virtual void ApplySlotColour(DPID player, std::int32_t colour) = 0;
    // Client: the host's table with the options head (game type in word 4, map index in word 5), checked
    // already.
    virtual void ApplyPlayersInfo(const CSetDialogPlayersInfoMessage& info) = 0;
    // Host: the current table and options into a message for one player.
    virtual void FillPlayersInfo(CSetDialogPlayersInfoMessage& info) = 0;
    // Client: the host started the game with these players.
    virtual void StartGame(const CIdList& players) = 0;
    // The session's notices of players arriving and leaving.
    virtual void OnPlayerJoined(const CPlayerInfo& player) = 0;
    virtual void OnPlayerGone(const CPlayerInfo& player) = 0;
    // The host's player left the session (reported on the main thread).
    virtual void OnHostLeft() = 0;
};

// Whether a received table is sound: at most eight entries, each colour and team in 0..7, state in 0..2,
// side 0 or 1, the game type (word 4) in 0..2 and the map index (word 5) within a list of `mapCount` maps
// (0 when the list is empty).
bool IsValidPlayersInfo(const CSetDialogPlayersInfoMessage& info, int mapCount);
