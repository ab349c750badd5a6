#pragma once
// CSessionDialog: the first multiplayer screen. The player types a nickname, sees the games of this
// program open on the network (refreshed every 2 s) and creates one or joins the selected one; both
// lead into the lobby. The screen ends with 1 when the lobby starts the game (the session stays open
// for it) and with 0 after "BUTTON_BACK"; a lobby left any other way closes the session and the screen
// stays.
//
// Each listed game keeps its session's instance GUID: a join takes the game of that GUID from the
// latest enumeration, so a list that changed in between never joins another game, and a game no
// longer listed is not joined. Set-up errors of the network (a game gone, full or closed) are caught:
// no lobby, and the screen stays.

#include <string>
#include <utility>
#include <vector>

#include "frontend/MenuEditBox.h"
#include "frontend/MenuListBox.h"
#include "frontend/MenuScreen.h"
#include "frontend/MenuSlider.h"
#include "net/DirectPlayTypes.h"

class CMenuNetwork;
class CNetSession;

// The lobby the screen runs (RunLobbyDialog unless a test installs its own); answers the lobby's code.
using LobbyRunner = int (*)(CSavegameCatalogue* setup, CNetSession* session, CScriptHost* host, int cursorId,
                            plat::ui::Window* parent, CAudioDevice* audio, CSoundStream* music, CSound* click);
LobbyRunner SetLobbyRunner(LobbyRunner runner);

class CSessionDialog : public CMenuScreen {
public:
    static constexpr int kTemplate = 208;
    static constexpr int kCreate = 1016;
    static constexpr int kJoin = 1017;
    static constexpr int kBack = 1015;
    static constexpr int kUp = 1000;
    static constexpr int kDown = 1001;
    static constexpr int kSearch = 1173;
    static constexpr int kList = 1012;
    static constexpr int kThumb = 1013;
    static constexpr int kNickname = 1014;
    static constexpr int kAddress = 1172;
    static constexpr std::uintptr_t kTimer = kTemplate;
    static constexpr std::uint32_t kRefreshMs = 2000;

    CSessionDialog(CSavegameCatalogue* setup, CNetSession* network, CScriptHost* host, int cursorId,
                   plat::ui::Window* parent, const MenuSounds& sounds);
    ~CSessionDialog() override;

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::ui::Window* control) override;
    void OnOK() override {}
    plat::ui::LRESULT WindowProc(std::uint32_t message, plat::ui::WPARAM wParam, plat::ui::LPARAM lParam) override;

    // The 2 s refresh: enumerate, rebuild the list, select the name selected before.
    void Refresh();
    void OnCreate();
    void OnJoin();
    void UpdateButtons();
    int Result() const { return result_; }

    CMenuButton create, join, back, up, down, search;
    CMenuListBox list;
    CMenuSlider thumb;
    CMenuEditBox nickname, address;

private:
    int RunLobby();
    void AfterLobby(int code);

    CNetSession* network_;
    std::vector<GUID> instances_; // per list item
    // The games whose host refused this program's version, with its text; shown in their rows.
    std::vector<std::pair<GUID, std::string>> refusals_;
    int result_ = -1;
};

int RunSessionDialog(CSavegameCatalogue* setup, CNetSession* network, CScriptHost* host, int cursorId,
                     plat::ui::Window* parent, CAudioDevice* audio, CSoundStream* music, CSound* click);
// The main menu's session screen: the network object's session through the menu's network.
int RunSessionScreen(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, plat::ui::Window* parent,
                     CAudioDevice* audio, CSoundStream* music, CSound* click, CMenuNetwork* network);
// Installs RunSessionScreen as the main menu's session screen.
void RegisterSessionScreen();
