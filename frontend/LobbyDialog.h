#pragma once
// CLobbyDialog: the multiplayer lobby, opened by the session screen once the player has created or
// joined a session. It shows the eight seats of the lobby table (CLobbyState), the game type and the
// map, keeps every player's copy of the table in step over the session, lets the host start the game
// and writes the outcome (seats, side, map, game type, options) into the game-setup record.
//
// A 100 ms timer drives it: a client's first request for the host's table, the host's start button,
// and the execution of what the session received since the last tick (so every lobby message and
// player notice is handled here, on the main thread).
//
// RunLobbyDialog answers 1 when the game starts, 0 when the player went back, the host left or the
// player was not taken into the game, 2 on Escape.

#include <memory>
#include <vector>

#include "frontend/LobbyState.h"
#include "frontend/MenuEditBox.h"
#include "frontend/MenuScreen.h"
#include "net/NetLobby.h"

class CNetSession;

class CLobbyOptionsDialog;

class CLobbyDialog : public CMenuScreen, public CLobbyContext, public CNetLobby {
public:
    static constexpr int kTemplate = 209;
    static constexpr int kBack = 1023;
    static constexpr int kStart = 1022;
    static constexpr int kOptions = 1174;
    static constexpr int kStateLeft = 1175;   // + k
    static constexpr int kStateRight = 1183;  // + k
    static constexpr int kColourLeft = 1191;  // + k
    static constexpr int kColourRight = 1199; // + k
    static constexpr int kTeamLeft = 1207;    // + k
    static constexpr int kTeamRight = 1215;   // + k
    static constexpr int kGameTypeLeft = 1223;
    static constexpr int kGameTypeRight = 1224;
    static constexpr int kMapLeft = 1225;
    static constexpr int kMapRight = 1226;
    static constexpr int kName = 1227; // + k
    static constexpr int kGameTypeName = 1235;
    static constexpr int kMapName = 1236;
    static constexpr int kVav = 1237;    // + k
    static constexpr int kDem = 1245;    // + k
    static constexpr int kColour = 1254; // + k
    static constexpr int kTeam = 1262;   // + k
    static constexpr std::uintptr_t kTimer = 1;
    static constexpr std::uint32_t kTimerMs = 100;

    CLobbyDialog(CSavegameCatalogue* setup, CNetSession* session, CScriptHost* host, int cursorId,
                 plat::ui::Window* parent, const MenuSounds& sounds);
    ~CLobbyDialog() override;

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::ui::Window* control) override;
    void OnOK() override {}
    plat::ui::LRESULT WindowProc(std::uint32_t message, plat::ui::WPARAM wParam, plat::ui::LPARAM lParam) override;

    // The 100 ms tick (the tests call it in turn for several lobbies in one process).
    void OnTimer();
    void OnStart();
    void OnBack();
    void OnOptions();
    void UpdateStartButtonNow();

    CLobbyState* GetLobbyState() { return state_.get(); }
    CSavegameCatalogue* GetGameSetup() { return setup_; }
    // The end code once the lobby ended (-1 while it runs).
    int Result() const { return result_; }
    // The open options dialog (set while it runs), which the lobby asks to close.
    CLobbyOptionsDialog*& OpenOptions() { return options_; }

    // ---- CLobbyContext
    bool IsHost() const override;
    DPID LocalId() const override;
    CPlayerInfo LocalPlayer() const override;
    std::int32_t GameType() const override { return gameType_; }
    void SetGameType(std::int32_t type) override { gameType_ = type; }
    std::int32_t MapIndex() const override { return mapIndex_; }
    std::int32_t PlayerCount() const override { return playerCount_; }
    std::int32_t MapCount() const override;
    void SetMap(std::int32_t k) override;
    std::vector<CPlayerInfo> SessionPlayers() override;
    void Broadcast() override;
    void UpdateStartButton() override { UpdateStartButtonNow(); }
    void SendSlotRequest(std::uint8_t flag, std::uint32_t kind) override;

    // ---- CNetLobby
    bool HasTable() const override { return state_ != nullptr; }
    void OnSlotRequest(DPID player, std::uint8_t flag, std::uint32_t kind) override;
    void ApplySlotColour(DPID player, std::int32_t colour) override;
    void ApplyPlayersInfo(const CSetDialogPlayersInfoMessage& info) override;
    void FillPlayersInfo(CSetDialogPlayersInfoMessage& info) override;
    void StartGame(const CIdList& players) override;
    void OnPlayerJoined(const CPlayerInfo& player) override;
    void OnPlayerGone(const CPlayerInfo& player) override;
    void OnHostLeft() override;

    // Writes the seats, the local side, the player id, the level, the map name and the game type into
    // the record.
    void FillGameSetup(CSavegameCatalogue& setup);

    CMenuButton back, start, optionsButton;
    std::array<CMenuButton, 8> stateLeft, stateRight, colourLeft, colourRight, teamLeft, teamRight, colour, team;
    CMenuButton gameTypeLeft, gameTypeRight, mapLeft, mapRight;
    std::array<CMenuToggleButton, 8> vav, dem;
    std::array<CMenuEditBox, 8> names;
    CMenuEditBox gameTypeName, mapName;

private:
    void LoadTexts();
    void LoadImages();
    void End(int code);
    void AskOptionsToClose();

    CNetSession* session_;
    std::unique_ptr<CLobbyState> state_;
    CLobbyOptionsDialog* options_ = nullptr;
    std::uint8_t tableRequested_ = 0;
    std::int32_t gameType_ = 0;
    std::int32_t mapIndex_ = 0;
    std::int32_t playerCount_ = 8;
    int result_ = -1;
    bool timerRunning_ = false;
    bool registered_ = false;
};

int RunLobbyDialog(CSavegameCatalogue* setup, CNetSession* session, CScriptHost* host, int cursorId,
                   plat::ui::Window* parent, CAudioDevice* audio, CSoundStream* music, CSound* click);
