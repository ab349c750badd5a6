#pragma once
// CLobbyOptionsDialog: the multiplayer game options, opened from the lobby. It edits the game options
// of the game-setup record (the four rules, the map size, the computer strength, the starting cash).
// On the host Apply stores them and the lobby then sends them to every player; on a client every rule
// control is locked and the dialog keeps showing the host's options as they arrive, and it closes at
// its next tick when the lobby asks.
//
// RunLobbyOptionsDialog answers 1 after Apply, 0 after Back or a close request, 2 on Escape.

#include <string>

#include "frontend/MenuEditBox.h"
#include "frontend/MenuScreen.h"
#include "world/hooks/GameSetup.h"

class CNetSession;

class CLobbyOptionsDialog : public CMenuScreen {
public:
    static constexpr int kTemplate = 214;
    static constexpr int kBack = 1271;
    static constexpr int kApply = 1270;
    static constexpr int kResearch = 1272;
    static constexpr int kRepair = 1273;
    static constexpr int kSell = 1274;
    static constexpr int kNoHarvest = 1275;
    static constexpr int kDefault = 1276;
    static constexpr int kSmall = 1277;
    static constexpr int kNormal = 1278;
    static constexpr int kHuge = 1280;
    static constexpr int kWeak = 1281;
    static constexpr int kComputerNormal = 1282;
    static constexpr int kHard = 1283;
    static constexpr int kCash = 1284;
    static constexpr std::uintptr_t kTimer = 1;
    static constexpr float kMinCash = 50.0f;
    static constexpr float kMaxCash = 50000.0f;

    CLobbyOptionsDialog(CSavegameCatalogue* setup, CNetSession* session, CScriptHost* host, bool gameTypeTwo,
                        int cursorId, plat::ui::Window* parent, const MenuSounds& sounds);

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::ui::Window* control) override;
    void OnOK() override {}
    plat::ui::LRESULT WindowProc(std::uint32_t message, plat::ui::WPARAM wParam, plat::ui::LPARAM lParam) override;

    // The 100 ms tick (the tests call it directly).
    void OnTimer();
    // The record's options into the controls, and the controls into a record.
    void ShowOptions();
    void StoreOptions(CSavegameCatalogue& record);
    // The cash of a text of digits: its value saturating, clamped to 50..50000, whole.
    static float CashOf(const std::string& text);
    static bool IsDefaultRules(const CGameOptions& o)
    {
        return o.research == 0 && o.repair == 1 && o.sell == 1 && o.no_harvest == 0;
    }
    // The lobby asks the dialog to close (a client's obeys at its next tick).
    void RequestClose() { closeRequest_ = 1; }
    int Result() const { return result_; }

    CMenuButton back, apply;
    CMenuToggleButton research, repair, sell, noHarvest, defaults, small, normal, huge, weak, computerNormal, hard;
    CMenuEditBox cash;

private:
    bool IsClient() const;
    void EnableApply();
    void UpdateDefault();
    void CheckOne(CMenuToggleButton& on, std::initializer_list<CMenuToggleButton*> group);
    void End(int code);

    CNetSession* session_;
    bool gameTypeTwo_;
    std::uint8_t firstTick_ = 0;
    std::uint8_t closeRequest_ = 0;
    std::string cashText_;
    int result_ = -1;
};

// Runs the dialog modally; `open` holds its address while it runs.
int RunLobbyOptionsDialog(CSavegameCatalogue* setup, CNetSession* session, CScriptHost* host, bool gameTypeTwo,
                          int cursorId, plat::ui::Window* parent, CLobbyOptionsDialog** open, const MenuSounds& sounds);
