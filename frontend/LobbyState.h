#pragma once
// The lobby's table of eight seats and the rules by which the host and the clients change it. The
// host's table is the one that counts: a client never changes its own copy, it asks the host and gets
// the whole table back. Every change the host makes ends with the lobby's broadcast of the table.
//
// The table reaches its lobby through CLobbyContext (the values it depends on, the session, the
// broadcast) and mirrors itself into the lobby's row controls when they are given (SetRowControls);
// without controls it is the bare model the rules work on.
//
// Main thread only: the lobby's commands and the executions its timer runs.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/strings/CStr.h"
#include "frontend/MenuBitmapControl.h"
#include "net/SessionInfo.h"

class CMenuEditBox;

// One seat: the player who sits in it (id 0: nobody) and its colour, team, state and side.
class CLobbySlot : public CPlayerInfo {
public:
    static constexpr std::int32_t kClosed = 0;
    static constexpr std::int32_t kComputer = 1;
    static constexpr std::int32_t kHuman = 2; // an open seat while the player id is 0

    std::int32_t colour = 0; // 0..7
    std::int32_t team = 0;   // 0..7
    std::int32_t state = kHuman;
    std::uint8_t side = 0; // 1: the side of RADIO_VAV<n>, 0: the side of RADIO_DEM<n>

    bool HoldsColour() const { return state == kComputer || (state == kHuman && GetId() != 0); }
    bool IsOpenSeat() const { return state == kHuman && GetId() == 0; }
};

// What the table needs of its lobby.
class CLobbyContext {
public:
    virtual ~CLobbyContext() = default;
    virtual bool IsHost() const = 0;
    virtual DPID LocalId() const = 0;
    // The local player's record (the host's own seat).
    virtual CPlayerInfo LocalPlayer() const = 0;
    virtual std::int32_t GameType() const = 0; // 0..2
    virtual void SetGameType(std::int32_t type) = 0;
    virtual std::int32_t MapIndex() const = 0;
    virtual std::int32_t PlayerCount() const = 0; // the selected map's
    virtual std::int32_t MapCount() const = 0;
    // Shows map k and takes its index and player count (index 0 and 2 players for a map not listed).
    virtual void SetMap(std::int32_t k) = 0;
    // The session's players, refreshed (the local one excluded).
    virtual std::vector<CPlayerInfo> SessionPlayers() = 0;
    // Sends the table to every player (host) or to the host (client).
    virtual void Broadcast() = 0;
    virtual void UpdateStartButton() = 0;
    // Client: a lobby slot change of the local player to the host (kind 0 colour, 1 side, 2 team).
    virtual void SendSlotRequest(std::uint8_t flag, std::uint32_t kind) = 0;
};

// Which of a row's controls are enabled.
struct CLobbyRowEnabling {
    bool stateArrows = false;
    bool colourArrows = false;
    bool sideRadios = false;
    bool teamArrows = false;
    bool operator==(const CLobbyRowEnabling&) const = default;
};

// The row controls of the lobby (not owned), eight per list in row order.
struct CLobbyRowControls {
    std::array<CMenuToggleButton*, 8> vav{}, dem{};
    std::array<CMenuButton*, 8> stateRight{}, stateLeft{}, colourRight{}, colourLeft{}, teamRight{}, teamLeft{};
    std::array<CMenuButton*, 8> colourButton{}, teamButton{};
    std::array<CMenuEditBox*, 8> name{};
    CMenuEditBox* gameTypeName = nullptr;
    std::array<CMenuButton*, 4> gameTypeAndMapArrows{};
};

class CLobbyState {
public:
    static constexpr int kSlots = 8;

    // Makes the eight seats: seat 0 is the local player's on the host (side 1), every other seat and a
    // client's seat 0 an open human seat with the row number as colour, team 0, side 0.
    explicit CLobbyState(CLobbyContext& lobby);

    // The three state names and three game type names: lines 0..5 of a text whose lines end in CR LF (a
    // lone CR or LF also ends a line); missing lines give empty names.
    void SetTexts(std::string_view text);
    static std::vector<CStr> ReadLines(std::string_view text, int count);
    const CStr& StateName(int state) const { return stateNames_[static_cast<std::size_t>(state)]; }
    const CStr& GameTypeName(int type) const { return gameTypeNames_[static_cast<std::size_t>(type)]; }

    void SetRowControls(const CLobbyRowControls& controls) { controls_ = controls; }
    // The colour and team images and the team masks, indexed by colour or team.
    void SetImages(const std::array<CMenuBitmap, 8>& colours, const std::array<CMenuBitmap, 8>& teams,
                   const std::array<CMenuBitmap, 8>& teamMasks);

    // ---- queries
    std::array<CLobbySlot, kSlots>& Slots() { return slots_; }
    const std::array<CLobbySlot, kSlots>& Slots() const { return slots_; }
    CLobbySlot& Slot(int k) { return slots_[static_cast<std::size_t>(k)]; }
    CStr GetSlotName(int k) const;
    int FindSlotOfPlayer(DPID id) const;
    bool IsColourUsed(int colour) const;
    int FirstFreeColour() const;
    int PrevFreeColour(int k) const;
    int NextFreeColour(int k) const;
    // The first session player who sits in no seat: true and its record, or false.
    bool FindUnseatedPlayer(CPlayerInfo& out);

    // ---- row commands (host: change and broadcast; client: ask the host, where a row command can)
    void OnStateLeft(int k);
    void OnStateRight(int k);
    void OnColourLeft(int k);
    void OnColourRight(int k);
    void OnTeamLeft(int k);
    void OnTeamRight(int k);
    void OnSideVav(int k);
    void OnSideDem(int k);
    void OnGameTypeLeft();
    void OnGameTypeRight();
    void OnMapLeft();
    void OnMapRight();

    // ---- changes from the network
    void SeatPlayer(const CPlayerInfo& player);
    void UnseatPlayer(DPID id);
    // Host: the session's players who sit in no slot (they joined while no seat was open) take the open
    // seats, in the session's order, as a player does who joins.
    void SeatWaitingPlayers();
    int NewColourForPlayer(DPID id, bool up);
    void SetPlayerColour(DPID id, int colour);
    // Host: a client's request (kind 0 colour, 1 side, 2 team).
    void OnSlotRequest(DPID id, std::uint8_t flag, std::uint32_t kind);

    // ---- display
    void UpdateColourButton(int k);
    void UpdateTeamButton(int k);
    void UpdateNameEdit(int k);
    void UpdateSideRadios(int k);
    void UpdateSlotControls(int k);
    void ShowGameTypeName();
    void RefreshAll();
    void UpdateHostControls();
    void UpdateClientControls();
    // The enabling rules of a row on the host and on a client.
    CLobbyRowEnabling HostRowEnabling(int k) const;
    CLobbyRowEnabling ClientRowEnabling(int k) const;

    // The start conditions (the host only; a client never starts).
    bool CanStart() const;

private:
    // A fresh colour for slot k, searched with the slot left out.
    int FreshColourFor(int k);
    void ApplyRowEnabling(int k, const CLobbyRowEnabling& e);

    CLobbyContext& lobby_;
    std::array<CLobbySlot, kSlots> slots_;
    std::array<CStr, 3> stateNames_;
    std::array<CStr, 3> gameTypeNames_;
    CLobbyRowControls controls_;
    std::array<CMenuBitmap, 8> colourImages_, teamImages_, teamMasks_;
};
