/*
 * Runs the multiplayer lobby: eight seat rows (state, colour, team, side, name) plus game type and
 * map, laid out from the frame script and kept in a CLobbyState that the dialog owns and drives.
 * The dialog registers with the network session as its lobby, so joins, departures, slot requests,
 * colour changes, table updates, the game start and the host's loss arrive through its methods.
 * The host seats players and broadcasts the table to all; a guest asks for the table once from the
 * timer, which also runs the session's queued messages. Start, Back or a start from the host write
 * the table into the game-setup record when needed and end the modal loop with 1 or 0.
 */
#include "frontend/LobbyDialog.h"

#include <cstring>
#include <tuple>

#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFile.h"
#include "frontend/LobbyOptionsDialog.h"
#include "net/GameMessageDispatcher.h"
#include "net/MultiplayerGame.h"
#include "net/NetSession.h"
#include "world/hooks/GameSetup.h"
#include "world/level/LevelSeed.h"

using namespace plat::ui;

namespace {

constexpr const char* kLobbyFrame = "MULTIPLAYER2_FRAME";

// A new message of a kind from the session's registered prototypes (which give it its wire id); null
// without a dispatcher.
template <class Kind> Kind* Made(CNetSession* session, std::uint16_t id)
{
    if (session == nullptr || session->GetDispatcher() == nullptr)
        return nullptr;
    CGameMessage* made = session->GetDispatcher()->CreatePrototypeCopy(id);
    auto* kind = dynamic_cast<Kind*>(made);
    // A prototype of another kind is deleted here, so callers only ever get a message of the asked
    // type or null.
    if (kind == nullptr)
        delete made;
    return kind;
}

// Control names number rows from 1: RowName("BUTTON_COLOR", 0) gives "BUTTON_COLOR1".
std::string RowName(const char* base, int k) { return std::string(base) + std::to_string(k + 1); }

} // namespace

CLobbyDialog::CLobbyDialog(CSavegameCatalogue* setup, CNetSession* session, CScriptHost* host, int cursorId,
                           Window* parent, const MenuSounds& sounds)
    : CMenuScreen(Template(kTemplate), parent, host, setup, cursorId, sounds), session_(session)
{}

CLobbyDialog::~CLobbyDialog()
{
    // Unregisters only when OnInitDialog registered and WM_DESTROY has not already undone it.
    if (registered_ && session_ != nullptr)
        session_->SetLobby(nullptr);
}

// ---- set-up

bool CLobbyDialog::OnInitDialog()
{
    CMenuScreen::OnInitDialog();
    options_ = nullptr;
    soundsEnabled_ = 1;
    tableRequested_ = 0;
    gameType_ = 0;
    playerCount_ = 8;
    // state_ must exist before LoadTexts, LoadImages and the row wiring, which all hand their
    // results to it.
    state_ = std::make_unique<CLobbyState>(*this);
    LoadTexts();
    // Frame bitmap variant 0 is used for the host, 1 for a guest.
    LoadFrameBitmap(kLobbyFrame, IsHost() ? 0 : 1);
    InitScreen();
    SetTimer(kTimer, kTimerMs);
    timerRunning_ = true;

    BuildButton(kLobbyFrame, "BUTTON_BACK", back, kBack);
    BuildButton(kLobbyFrame, "BUTTON_START", start, kStart);
    BuildButton(kLobbyFrame, "BUTTON_OPTIONS", optionsButton, kOptions);
    // rows collects pointers to the member controls so CLobbyState can enable and update them;
    // they live as long as the dialog that owns state_.
    CLobbyRowControls rows;
    for (int k = 0; k < 8; ++k) {
        const auto i = static_cast<std::size_t>(k);
        BuildButton(kLobbyFrame, RowName("BUTTON_LEFTARROWP", k).c_str(), stateLeft[i], kStateLeft + k);
        BuildButton(kLobbyFrame, RowName("BUTTON_LEFTARROWPR", k).c_str(), stateRight[i], kStateRight + k);
        BuildButton(kLobbyFrame, RowName("BUTTON_LEFTARROWPP", k).c_str(), colourLeft[i], kColourLeft + k);
        BuildButton(kLobbyFrame, RowName("BUTTON_LEFTARROWPRP", k).c_str(), colourRight[i], kColourRight + k);
        BuildButton(kLobbyFrame, RowName("BUTTON_LEFTARROWPPP", k).c_str(), teamLeft[i], kTeamLeft + k);
        BuildButton(kLobbyFrame, RowName("BUTTON_LEFTARROWPRPP", k).c_str(), teamRight[i], kTeamRight + k);
        BuildButton(kLobbyFrame, RowName("BUTTON_COLOR", k).c_str(), colour[i], kColour + k);
        BuildButton(kLobbyFrame, RowName("BUTTON_TEAM", k).c_str(), team[i], kTeam + k);
        BuildButton(kLobbyFrame, RowName("RADIO_VAV", k).c_str(), vav[i], kVav + k);
        BuildButton(kLobbyFrame, RowName("RADIO_DEM", k).c_str(), dem[i], kDem + k);
        AddControl(names[i], kName + k);
        CreateFrameEditBox(kLobbyFrame, RowName("EDITBOX_PNAME", k).c_str(), names[i], x0_, y0_);
        names[i].CreateEditFont();
        // Name, colour and team controls only display values; they change through the arrow
        // buttons.
        names[i].EnableWindow(false);
        colour[i].EnableWindow(false);
        team[i].EnableWindow(false);
        rows.stateLeft[i] = &stateLeft[i];
        rows.stateRight[i] = &stateRight[i];
        rows.colourLeft[i] = &colourLeft[i];
        rows.colourRight[i] = &colourRight[i];
        rows.teamLeft[i] = &teamLeft[i];
        rows.teamRight[i] = &teamRight[i];
        rows.colourButton[i] = &colour[i];
        rows.teamButton[i] = &team[i];
        rows.vav[i] = &vav[i];
        rows.dem[i] = &dem[i];
        rows.name[i] = &names[i];
    }
    BuildButton(kLobbyFrame, "BUTTON_GAMETYPELEFT", gameTypeLeft, kGameTypeLeft);
    BuildButton(kLobbyFrame, "BUTTON_GAMETYPERIGHT", gameTypeRight, kGameTypeRight);
    BuildButton(kLobbyFrame, "BUTTON_MAPLEFT", mapLeft, kMapLeft);
    BuildButton(kLobbyFrame, "BUTTON_MAPRIGHT", mapRight, kMapRight);
    for (auto [edit, id, name] : {std::tuple{&gameTypeName, kGameTypeName, "EDITBOX_GAMETYPE"},
                                  std::tuple{&mapName, kMapName, "EDITBOX_MAP"}}) {
        AddControl(*edit, id);
        CreateFrameEditBox(kLobbyFrame, name, *edit, x0_, y0_);
        edit->CreateEditFont();
        edit->EnableWindow(false);
    }
    rows.gameTypeName = &gameTypeName;
    rows.gameTypeAndMapArrows = {&gameTypeLeft, &gameTypeRight, &mapLeft, &mapRight};
    state_->SetRowControls(rows);
    LoadImages();
    PlaceFullScreen();

    // Host or guest.
    if (session_ != nullptr && IsHost()) {
        session_->SetUserData(1, 100, 0, 0);
        // The host's Start begins disabled and is enabled later by UpdateStartButtonNow once the
        // state allows a start.
        start.EnableWindow(false);
    } else {
        start.EnableWindow(true);
    }
    // Registering makes the session deliver lobby events here; registered_ lets WM_DESTROY or the
    // destructor undo it exactly once.
    if (session_ != nullptr) {
        session_->SetLobby(this);
        registered_ = true;
    }
    // The first map is set before the refresh so playerCount_ matches it, or is 2 when there are
    // no maps.
    SetMap(0);
    state_->RefreshAll();
    if (IsHost())
        state_->UpdateHostControls();
    else
        state_->UpdateClientControls();
    return true;
}

void CLobbyDialog::LoadTexts()
{
    CStr file;
    // The script names a text file relative to its own folder; no name, an empty one or a missing
    // file leaves the state's texts unset.
    if (!MenuQuery(host_, "getStringLocalize", &file) || file.IsEmpty())
        return;
    const CStr path = host_->GetScriptDirectory() + file;
    if (!FileShell::FileExists(path.c_str()))
        return;
    const CMemoryFile text(path.c_str());
    // The view points into text, which is destroyed when this method returns.
    state_->SetTexts(std::string_view(reinterpret_cast<const char*>(text.GetData()), text.GetSize()));
}

void CLobbyDialog::LoadImages()
{
    std::array<CMenuBitmap, 8> colours, teams, masks;
    for (std::size_t i = 0; i < 8; ++i) {
        // Frame bitmaps 2 to 9 fill colours, 10 to 17 teams and 18 to 25 masks; row i = 3 loads 5,
        // 13 and 21.
        LoadFrameBitmap(kLobbyFrame, static_cast<int>(2 + i), &colours[i]);
        LoadFrameBitmap(kLobbyFrame, static_cast<int>(10 + i), &teams[i]);
        LoadFrameBitmap(kLobbyFrame, static_cast<int>(18 + i), &masks[i]);
    }
    state_->SetImages(colours, teams, masks);
}

// ---- the context of the table

bool CLobbyDialog::IsHost() const { return session_ != nullptr && session_->IsHost(); }

DPID CLobbyDialog::LocalId() const { return session_ != nullptr ? session_->GetLocalId() : 0; }

CPlayerInfo CLobbyDialog::LocalPlayer() const
{
    return session_ != nullptr ? session_->GetLocalPlayer() : CPlayerInfo();
}

std::int32_t CLobbyDialog::MapCount() const
{
    return setup_ != nullptr ? static_cast<std::int32_t>(setup_->maps.size()) : 0;
}

void CLobbyDialog::SetMap(std::int32_t k)
{
    // A missing record or an index out of range clears the map name and falls back to index 0 with
    // 2 players.
    if (setup_ != nullptr && k >= 0 && k < MapCount()) {
        const auto& map = setup_->maps[static_cast<std::size_t>(k)];
        if (mapName.IsCreated())
            mapName.SetWindowText(map.name.c_str());
        mapIndex_ = k;
        playerCount_ = static_cast<std::int32_t>(map.players);
    } else {
        if (mapName.IsCreated())
            mapName.SetWindowText("");
        mapIndex_ = 0;
        playerCount_ = 2;
    }
}

std::vector<CPlayerInfo> CLobbyDialog::SessionPlayers()
{
    std::vector<CPlayerInfo> out;
    if (session_ == nullptr)
        return out;
    for (DPID id : session_->PlayerIds()) {
        CPlayerInfo p;
        // The local player is left out, and so is an id the session cannot resolve.
        if (id != session_->GetLocalId() && session_->FindPlayer(id, &p))
            out.push_back(p);
    }
    return out;
}

void CLobbyDialog::Broadcast()
{
    if (!state_ || session_ == nullptr || session_->GetDispatcher() == nullptr)
        return;
    auto* info = Made<CSetDialogPlayersInfoMessage>(session_, kMsgSetDialogPlayersInfo);
    if (info == nullptr)
        return;
    FillPlayersInfo(*info);
    // The host sends the table to everyone and a guest only to a known host; with no host id the
    // message was never sent and is freed here.
    if (IsHost()) {
        session_->Send(info, DPID_ALLPLAYERS, false);
    } else if (session_->GetHostId() != 0) {
        session_->Send(info, session_->GetHostId(), false);
    } else {
        delete info;
        return;
    }
    session_->GetDispatcher()->Trace("------- bradcast send -------------", -1.0);
}

void CLobbyDialog::SendSlotRequest(std::uint8_t flag, std::uint32_t kind)
{
    // Nothing is sent until the host is known; the request carries the local id, the flag, the
    // kind and 0.
    if (session_ == nullptr || session_->GetHostId() == 0)
        return;
    auto* m = Made<CLobbySlotMessage>(session_, kMsgLobbySlot);
    if (m == nullptr)
        return;
    m->Set(session_->GetLocalId(), flag, kind, 0);
    session_->Send(m, session_->GetHostId(), false);
}

void CLobbyDialog::UpdateStartButtonNow()
{
    if (!start.IsCreated())
        return;
    // Start is enabled only for the host, and only while the state allows a start.
    start.EnableWindow(state_ != nullptr && IsHost() && state_->CanStart());
}

// ---- messages from the session

void CLobbyDialog::OnSlotRequest(DPID player, std::uint8_t flag, std::uint32_t kind)
{
    if (state_)
        state_->OnSlotRequest(player, flag, kind);
}

void CLobbyDialog::ApplySlotColour(DPID player, std::int32_t c)
{
    // Finds the seat holding the player and repaints its colour button; an unknown player or id 0
    // changes nothing.
    if (!state_ || player == 0)
        return;
    for (int k = 0; k < CLobbyState::kSlots; ++k)
        if (state_->Slot(k).GetId() == player) {
            state_->Slot(k).colour = c;
            state_->UpdateColourButton(k);
            return;
        }
}

void CLobbyDialog::ApplyPlayersInfo(const CSetDialogPlayersInfoMessage& info)
{
    if (!state_)
        return;
    // The options head and the two values the table depends on come first.
    if (setup_ != nullptr) {
        // The options travel as raw bytes, sizeof(CGameOptions) of them; word 5 holds the map
        // index, also stored as the level, and word 4 the game type.
        std::memcpy(&setup_->game_options, info.Options().bytes.data(), sizeof(CGameOptions));
        setup_->level = info.Options().Word(5);
    }
    gameType_ = static_cast<std::int32_t>(info.Options().Word(4));
    mapIndex_ = static_cast<std::int32_t>(info.Options().Word(5));
    const auto& entries = info.GetEntries();
    // Entries past kSlots are ignored, and seats past the message's entries keep their old values.
    for (std::size_t i = 0; i < entries.size() && i < CLobbyState::kSlots; ++i) {
        CLobbySlot& s = state_->Slot(static_cast<int>(i));
        s.SetId(entries[i].playerId);
        s.SetName(info.GetNames()[i].c_str());
        s.colour = entries[i].colour;
        s.team = entries[i].team;
        s.state = entries[i].state;
        s.side = entries[i].side;
    }
    state_->RefreshAll();
}

void CLobbyDialog::FillPlayersInfo(CSetDialogPlayersInfoMessage& info)
{
    // Every slot goes into the message, closed ones included; words 4 and 5 are written after the
    // raw copy so they take the dialog's game type and map over what the options held.
    info.ClearPlayers();
    if (state_) {
        for (const CLobbySlot& s : state_->Slots()) {
            CPlayerEntry e;
            e.playerId = s.GetId();
            e.colour = s.colour;
            e.state = s.state;
            e.team = s.team;
            e.side = s.side;
            info.AddPlayer(e, s.GetName());
        }
    }
    if (setup_ != nullptr)
        std::memcpy(info.Options().bytes.data(), &setup_->game_options, sizeof(CGameOptions));
    info.Options().SetWord(4, static_cast<std::uint32_t>(gameType_));
    info.Options().SetWord(5, static_cast<std::uint32_t>(mapIndex_));
}

void CLobbyDialog::StartGame(const CIdList& players)
{
    AskOptionsToClose();
    // The game starts for this player only when its nonzero id is in the list; otherwise the
    // record is left alone and the dialog ends with 0.
    bool listed = false;
    for (std::uint32_t id : players)
        listed = listed || (id != 0 && id == LocalId());
    if (listed && setup_ != nullptr) {
        setup_->kind = 4;
        FillGameSetup(*setup_);
    }
    End(listed ? 1 : 0);
}

void CLobbyDialog::OnPlayerJoined(const CPlayerInfo& player)
{
    if (!state_)
        return;
    if (!IsHost()) {
        Broadcast(); // the host answers with its current table
    } else {
        // The host seats the newcomer first so the table it then sends includes him.
        state_->SeatPlayer(player);
        Broadcast();
    }
    UpdateStartButtonNow();
}

void CLobbyDialog::OnPlayerGone(const CPlayerInfo& player)
{
    if (!state_ || !IsHost())
        return;
    state_->UnseatPlayer(player.GetId());
    // One who joined while every seat was taken takes the seat the leaver freed (no other command would
    // seat him where the map has no seat to open).
    state_->SeatWaitingPlayers();
    Broadcast();
}

void CLobbyDialog::OnHostLeft()
{
    // A host stays on the screen with Start disabled; a guest closes any options screen and leaves
    // with 0.
    if (IsHost()) {
        start.EnableWindow(false);
        return;
    }
    AskOptionsToClose();
    End(0);
}

// ---- commands

void CLobbyDialog::OnTimer()
{
    // A guest asks for the table once: the first tick with a known host sends a table message, and
    // tableRequested_ becomes 1 even when no copy could be made.
    if (session_ != nullptr && !IsHost() && tableRequested_ == 0 && session_->GetHostId() != 0 &&
        session_->GetDispatcher() != nullptr) {
        CGameMessage* request = session_->GetDispatcher()->CreatePrototypeCopy(kMsgSetDialogPlayersInfo);
        if (request != nullptr)
            session_->Send(request, session_->GetHostId(), false);
        tableRequested_ = 1;
    }
    if (IsHost())
        UpdateStartButtonNow();
    // Queued session messages are run from each timer tick, which is where the lobby events reach
    // this dialog.
    if (session_ != nullptr)
        session_->ExecuteQueued();
}

void CLobbyDialog::FillGameSetup(CSavegameCatalogue& setup)
{
    setup.ClearMultiplayerPlayers();
    auto& seats = setup.multiplayer_game.seats;
    const DPID local = LocalId();
    // Requires state_. Closed seats are left out; the local human seat sets setup.side to 1 when
    // its side is 0 and to 0 otherwise.
    for (const CLobbySlot& s : state_->Slots()) {
        if (s.state == CLobbySlot::kClosed)
            continue;
        seats.push_back({s.GetId(), CStr(s.GetName()), s.colour, s.team, s.state, s.side});
        if (s.state == CLobbySlot::kHuman && s.GetId() == local && local != 0)
            setup.side = s.side == 0 ? 1u : 0u;
    }
    setup.local_player_id = static_cast<std::int32_t>(local);
    if (mapIndex_ >= 0 && mapIndex_ < MapCount()) {
        setup.level = static_cast<std::uint32_t>(mapIndex_);
        setup.multiplayer_game.name = setup.maps[static_cast<std::size_t>(mapIndex_)].name;
        setup.game_options.game_type = gameType_;
    } else {
        setup.level = 0;
    }
    // The savegame fields are emptied so the record names no savegame for this game.
    setup.savegame_file = "";
    setup.savegame_description = "";
}

void CLobbyDialog::OnStart()
{
    if (!IsHost() || !state_)
        return;
    CIdList players;
    // Only human seats with a nonzero id are listed; the table is broadcast before the start so
    // guests receive it first.
    for (const CLobbySlot& s : state_->Slots())
        if (s.state == CLobbySlot::kHuman && s.GetId() != 0)
            players.push_back(s.GetId());
    Broadcast();
    // The game object chooses the session's world seed and sends it with the start.
    auto* game = dynamic_cast<CGameMessageDispatcher*>(session_->GetDispatcher());
    if (game != nullptr && game->GetGameObject() != nullptr) {
        game->GetGameObject()->SendStartGame(players);
    } else if (auto* startGame = Made<CStartGameMessage>(session_, kMsgStartGame)) {
        startGame->SetValues(players);
        const std::uint32_t seed = choose_world_seed();
        set_world_seed(seed);
        startGame->SetSeed(seed);
        session_->Send(startGame, DPID_ALLPLAYERS, false);
    }
    start.EnableWindow(false);
    if (setup_ != nullptr) {
        setup_->kind = 4;
        FillGameSetup(*setup_);
    }
    // The session stops taking joins before the dialog ends.
    session_->SetSessionJoinable(false);
    if (gameType_ == 2) {
        // Alone against the computer: the session ends once the table and the start are sent.
        session_->SendNow();
        session_->CloseSession();
    }
    End(1);
}

void CLobbyDialog::OnBack()
{
    AskOptionsToClose();
    End(0);
}

void CLobbyDialog::OnOptions()
{
    // Lobby sounds are off while the options screen runs; on a result of 1 the table, which
    // carries the options, is sent again.
    soundsEnabled_ = 0;
    const int code =
        RunLobbyOptionsDialog(setup_, session_, host_, gameType_ == 2, cursorId_, this, &options_, sounds_);
    if (code == 1)
        Broadcast();
    soundsEnabled_ = 1;
}

void CLobbyDialog::AskOptionsToClose()
{
    if (options_ != nullptr)
        options_->RequestClose();
}

void CLobbyDialog::End(int code)
{
    // The timer is killed once, by End or by WM_DESTROY, whichever comes first; result_ keeps the
    // code.
    if (timerRunning_) {
        KillTimer(kTimer);
        timerRunning_ = false;
    }
    result_ = code;
    EndDialog(code);
}

bool CLobbyDialog::OnCommand(int id, int code, Window*)
{
    // Only button clicks are handled, and none before state_ exists. Each row family spans 8
    // consecutive ids, so id minus the base is the row: kTeamLeft + 3 goes to OnTeamLeft(3).
    if (code != BN_CLICKED || !state_)
        return false;
    if (id == kBack)
        OnBack();
    else if (id == kStart)
        OnStart();
    else if (id == kOptions)
        OnOptions();
    else if (id >= kStateLeft && id < kStateLeft + 8)
        state_->OnStateLeft(id - kStateLeft);
    else if (id >= kStateRight && id < kStateRight + 8)
        state_->OnStateRight(id - kStateRight);
    else if (id >= kColourLeft && id < kColourLeft + 8)
        state_->OnColourLeft(id - kColourLeft);
    else if (id >= kColourRight && id < kColourRight + 8)
        state_->OnColourRight(id - kColourRight);
    else if (id >= kTeamLeft && id < kTeamLeft + 8)
        state_->OnTeamLeft(id - kTeamLeft);
    else if (id >= kTeamRight && id < kTeamRight + 8)
        state_->OnTeamRight(id - kTeamRight);
    else if (id >= kVav && id < kVav + 8)
        state_->OnSideVav(id - kVav);
    else if (id >= kDem && id < kDem + 8)
        state_->OnSideDem(id - kDem);
    else if (id == kGameTypeLeft)
        state_->OnGameTypeLeft();
    else if (id == kGameTypeRight)
        state_->OnGameTypeRight();
    else if (id == kMapLeft)
        state_->OnMapLeft();
    else if (id == kMapRight)
        state_->OnMapRight();
    else
        return false;
    return true;
}

LRESULT CLobbyDialog::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kTimer) {
        OnTimer();
        return 0;
    }
    if (message == WM_DESTROY) {
        // On destroy the local id is saved in the record while still in session, and the timer and
        // registration are dropped so no later tick or session event reaches this dialog.
        if (session_ != nullptr && session_->IsInSession() && setup_ != nullptr)
            setup_->local_player_id = static_cast<std::int32_t>(session_->GetLocalId());
        if (timerRunning_) {
            KillTimer(kTimer);
            timerRunning_ = false;
        }
        if (registered_ && session_ != nullptr) {
            session_->SetLobby(nullptr);
            registered_ = false;
        }
    }
    return CMenuScreen::WindowProc(message, wParam, lParam);
}

int RunLobbyDialog(CSavegameCatalogue* setup, CNetSession* session, CScriptHost* host, int cursorId, Window* parent,
                   CAudioDevice* audio, CSoundStream* music, CSound* click)
{
    // Blocks until the lobby ends and returns DoModal's result, the code passed to EndDialog.
    CLobbyDialog dialog(setup, session, host, cursorId, parent, {audio, music, click});
    return dialog.DoModal();
}
