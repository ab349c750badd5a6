#pragma once
// The main menu, the black background behind the menus, and RunMainMenu, through which the shell
// shows the menu before a game and learns what to start:
//   0 leave the program (the exit prompt answered OK),
//   1 a new campaign game (the side choice) or a multiplayer game (the session screen),
//   3 load the savegame written into the setup record,
//   7 the tutorial (game kind 7).
// A close request of the desktop also answers 0. RESUME is always greyed (the shell ends a level before
// the menu shows); SAVE GAME is greyed until a campaign level has been played in this run (the setup
// record's campaign_played), since until then there is no game to save. A notice left in the setup
// record is shown by this menu and cleared, so that it is shown once.
//
// Main thread only.

#include <memory>
#include <string>

#include "frontend/MenuScreen.h"
#include "platform/ui/UiFont.h"

class CNetSession;

// What the main menu needs of the multiplayer network object: whether a session is open, and
// closing it (returning to the main menu always leaves a session).
class CMenuNetwork {
public:
    virtual ~CMenuNetwork() = default;
    virtual bool IsInSession() = 0;
    virtual void CloseSession() = 0;
    // The session object the session screen works with (null: none).
    virtual CNetSession* Session() { return nullptr; }
};

// The session screen ("BUTTON_MULTIPLAYER"): it comes with the lobby, which registers it here; without
// one the button does nothing. Answers nonzero when a multiplayer game is to start.
using SessionScreen = int (*)(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, plat::ui::Window* parent,
                              CAudioDevice* audio, CSoundStream* music, CSound* click, CMenuNetwork* network);
// Installs the screen; answers the previous one.
SessionScreen SetSessionScreen(SessionScreen screen);

// What the shell does with the options the player has just applied on the options screen (it writes
// them to the settings at once, so that nothing applied is lost should the program end badly); null:
// nothing. Answers the previous one.
using OptionsApplied = void (*)(CSavegameCatalogue* setup);
OptionsApplied SetOptionsApplied(OptionsApplied applied);

class CMenuBackground : public plat::ui::Dialog {
public:
    static constexpr int kTemplate = 204;
    CMenuBackground();
    bool OnInitDialog() override;
    plat::ui::LRESULT WindowProc(std::uint32_t message, plat::ui::WPARAM wParam, plat::ui::LPARAM lParam) override;
};

class CMainMenuDialog : public CMenuScreen {
public:
    static constexpr int kTemplate = 202;
    static constexpr int kNewGame = 1148;
    static constexpr int kResume = 1150;
    static constexpr int kTutorial = 1152;
    static constexpr int kMultiplayer = 1154;
    static constexpr int kExit = 1153;
    static constexpr int kLoadGame = 1155;
    static constexpr int kSaveGame = 1157;
    static constexpr int kOptions = 1160;
    static constexpr std::uintptr_t kTimer = 1;

    // Closes the network object's session when one is open.
    CMainMenuDialog(CScriptHost* host, CMenuNetwork* network, CSavegameCatalogue* setup, int cursorId,
                    const MenuSounds& sounds);
    ~CMainMenuDialog() override;

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::ui::Window* control) override;
    // Enter does nothing; Esc asks as "BUTTON_EXIT" does.
    void OnOK() override {}
    void OnCancel() override { AskExit(); }

    bool Started() const { return MusicStarted(); }
    float MusicLoopTime() const { return musicLoopTime_; }
    void SetMusicLoopTime(float seconds) { musicLoopTime_ = seconds; }

    CMenuButton newGame, resume, tutorial, multiplayer, exit, loadGame, saveGame, options;

    // The notice the menu took from the setup record and shows below its buttons (empty: none).
    const std::string& Notice() const { return notice_; }

protected:
    // The frame, then the notice, if any, on a dark band along the frame's foot.
    void PaintScreen(plat::ui::Canvas& dc) override;

private:
    void AskExit();
    // Runs a sub-screen (sounds off meanwhile) and ends the menu with `endCode` when its answer
    // qualifies; a close request ends nothing here (the loop ends on its own).
    template <class Run, class Ends> void SubScreen(Run&& run, Ends&& ends, int endCode);

    CMenuNetwork* network_;
    float musicLoopTime_ = 0.0f;
    std::string notice_;
    std::unique_ptr<plat::ui::UiFont> noticeFont_;
};

// Runs the main menu with a script host of its own over `scriptPath`, the background and, with an
// audio device, the menu music and click.
int RunMainMenu(CSavegameCatalogue* setup, CMenuNetwork* network, const char* scriptPath, int cursorId,
                plat::ui::Window* parent, CAudioDevice* audio);
