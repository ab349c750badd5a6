/*
 * Keeps two hooks that other code installs (the session screen and the options-applied callback),
 * draws the black full-screen background, and runs the main menu. CMainMenuDialog loads its frame,
 * builds its buttons inside it, greys the ones that cannot be used, and takes a one-time notice
 * from the setup record. Each button runs a sub-screen, and that sub-screen's answer decides
 * whether the menu ends and with which code. RunMainMenu builds the script host, the background,
 * the music and the click, then runs the dialog modally. It turns a close request or a failed run
 * into 0 and takes the background down afterwards.
 */
#include "frontend/MainMenu.h"

#include <algorithm>

#include "audio/Sound.h"
#include "audio/SoundStream.h"
#include "frontend/MenuRunners.h"
#include "platform/ui/Desktop.h"
#include "world/hooks/GameSetup.h"

using namespace plat::ui;

namespace {

// The frame that LoadFrameBitmap loads and that every BuildButton call places its button in.
constexpr const char* kFrame = "MAIN_MENU_FRAME";
// The notice's band and text (0xRRGGBB).
constexpr std::uint32_t kNoticeBand = 0x200808;
constexpr std::uint32_t kNoticeText = 0xFFD040;
// Both hooks are shared by every menu and start null. OnCommand checks each one for null at the
// moment it is used.
SessionScreen g_sessionScreen = nullptr;
OptionsApplied g_optionsApplied = nullptr;

} // namespace

// Answers the hook it replaces, so a caller can put the old one back later.
OptionsApplied SetOptionsApplied(OptionsApplied applied)
{
    const OptionsApplied previous = g_optionsApplied;
    g_optionsApplied = applied;
    return previous;
}

SessionScreen SetSessionScreen(SessionScreen screen)
{
    const SessionScreen previous = g_sessionScreen;
    g_sessionScreen = screen;
    return previous;
}

// ---- CMenuBackground ---------------------------------------------------------------------------------

CMenuBackground::CMenuBackground() : Dialog(CMenuScreen::Template(kTemplate), nullptr) {}

// Without a desktop the window keeps its template size; either way it stays above other windows.
bool CMenuBackground::OnInitDialog()
{
    if (Desktop* desktop = GetDesktop())
        MoveWindow(0, 0, desktop->GetScreenWidth(), desktop->GetScreenHeight(), true);
    SetTopmost(true);
    return true;
}

LRESULT CMenuBackground::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Fills the whole client area black. Erasing returns 1 so that no default erase runs before
    // this fill.
    case WM_PAINT: {
        Canvas dc = BeginPaint();
        FillRect(dc, GetClientRect(), kBlack);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    default: return Dialog::WindowProc(message, wParam, lParam);
    }
}

// ---- CMainMenuDialog ---------------------------------------------------------------------------------

CMainMenuDialog::CMainMenuDialog(CScriptHost* host, CMenuNetwork* network, CSavegameCatalogue* setup, int cursorId,
                                 const MenuSounds& sounds)
    : CMenuScreen(Template(kTemplate), nullptr, host, setup, cursorId, sounds), network_(network)
{
    if (network_ != nullptr && network_->IsInSession())
        network_->CloseSession();
}

CMainMenuDialog::~CMainMenuDialog() { DestroyWindow(); }

bool CMainMenuDialog::OnInitDialog()
{
    CMenuScreen::OnInitDialog();
    // The frame is loaded before InitScreen and the buttons, which refer to it by the same name.
    firstPaint_ = true;
    LoadFrameBitmap(kFrame, 0, nullptr, true);
    InitScreen();
    StartMusicTimer(kTimer);
    PlaceFullScreen();
    BuildButton(kFrame, "BUTTON_NEW_GAME", newGame, kNewGame);
    BuildButton(kFrame, "BUTTON_RESUME", resume, kResume);
    BuildButton(kFrame, "BUTTON_TUTORIAL", tutorial, kTutorial);
    BuildButton(kFrame, "BUTTON_MULTIPLAYER", multiplayer, kMultiplayer);
    BuildButton(kFrame, "BUTTON_EXIT", exit, kExit);
    BuildButton(kFrame, "BUTTON_LOADGAME", loadGame, kLoadGame);
    BuildButton(kFrame, "BUTTON_SAVEGAME", saveGame, kSaveGame);
    BuildButton(kFrame, "BUTTON_OPTIONS", options, kOptions);
    // With no network object, Multiplayer is greyed; OnCommand ignores it as well.
    if (network_ == nullptr)
        multiplayer.EnableWindow(false);
    // The shell ends a level before it shows the menu: there is never a game to resume, so RESUME is
    // drawn with its disabled picture and takes no pointer. SAVE GAME likewise until a campaign level
    // has been played: before that the setup names no game to save.
    resume.EnableWindow(false);
    // Without a setup record Save Game stays greyed.
    saveGame.EnableWindow(setup_ != nullptr && setup_->campaign_played);
    // The notice is moved out of the setup record, so a later run of the menu over the same record
    // does not show it again. The font is made only in that case, and PaintScreen draws nothing
    // when either the notice or the font is missing.
    if (setup_ != nullptr && !setup_->notice.empty()) {
        notice_ = setup_->notice;
        setup_->notice.clear();
        noticeFont_ = UiFont::Create("Sans", -14, 400);
    }
    newGame.ShowWindow(true);
    exit.ShowWindow(true);
    return true;
}

void CMainMenuDialog::PaintScreen(Canvas& dc)
{
    CMenuScreen::PaintScreen(dc);
    if (notice_.empty() || !noticeFont_)
        return;
    constexpr int kBand = 24;
    // The band sits on the frame's last 24 pixels. For example, text 16 pixels high is drawn at
    // top + 4.
    const int top = y0_ + kMenuFrameHeight - kBand;
    FillRect(dc, {x0_, top, x0_ + kMenuFrameWidth, top + kBand}, kNoticeBand);
    const TextSize size = noticeFont_->GetTextExtent(notice_.c_str());
    // The text is centred and kept at least 4 pixels from the left edge. In a frame 640 wide, text
    // 200 wide starts at x0_ + 220, while text 700 wide would give -30 and so starts at x0_ + 4.
    const int x = x0_ + std::max(4, (kMenuFrameWidth - size.cx) / 2);
    noticeFont_->DrawText(dc, x, top + (kBand - size.cy) / 2, notice_.c_str(), kNoticeText);
}

template <class Run, class Ends> void CMainMenuDialog::SubScreen(Run&& run, Ends&& ends, int endCode)
{
    const int answer = RunSubScreen(run);
    // A close request, whether it comes as the answer or as the flag, returns without ending the
    // dialog.
    if (answer == kEndCodeCloseRequest || CloseRequested())
        return;
    if (ends(answer))
        EndDialog(endCode);
}

// The prompt is centred on the screen. Answer 1 ends the menu with 0 (leave the program), and any
// other answer keeps it open. Both Exit and Esc come here.
void CMainMenuDialog::AskExit()
{
    SubScreen(
        [&] {
            return RunPromptDialog(screenWidth_ / 2, screenHeight_ / 2, "PROMPT_FRAME", host_, cursorId_, sounds_.audio,
                                   sounds_.music, sounds_.click);
        },
        [](int answer) { return answer == 1; }, 0);
}

bool CMainMenuDialog::OnCommand(int id, int code, Window*)
{
    // Only clicks are handled; every other notification goes back as unhandled.
    if (code != BN_CLICKED)
        return false;
    // Copied into locals so that the lambdas below can capture them by reference.
    CAudioDevice* audio = sounds_.audio;
    CSoundStream* music = sounds_.music;
    CSound* click = sounds_.click;
    switch (id) {
    case kExit: AskExit(); return true;
    case kNewGame:
        // Any nonzero answer from the side choice ends the menu with 1.
        SubScreen([&] { return RunSideSelectDialog(setup_, host_, cursorId_, this, audio, music, click); },
                  [](int answer) { return answer != 0; }, 1);
        return true;
    case kMultiplayer:
        // The click is consumed even when there is nothing to run.
        if (g_sessionScreen == nullptr || network_ == nullptr)
            return true;
        SubScreen([&] { return g_sessionScreen(setup_, host_, cursorId_, this, audio, music, click, network_); },
                  [](int answer) { return answer != 0; }, 1);
        return true;
    case kLoadGame:
        SubScreen([&] { return RunGameLoadDialog(setup_, host_, cursorId_, this, audio, music, click); },
                  [](int answer) { return answer == 3; }, 3);
        return true;
    case kSaveGame:
        // Saving never ends the menu; its answer is ignored.
        RunSubScreen([&] { return RunGameSaveDialog(setup_, host_, cursorId_, this, audio, music, click); });
        return true;
    case kOptions:
        // The hook runs only on answer 1, and only when one is installed.
        if (RunSubScreen([&] { return RunOptionsDialog(setup_, host_, cursorId_, this, audio, music, click); }) == 1 &&
            g_optionsApplied != nullptr)
            g_optionsApplied(setup_);
        return true;
    case kTutorial:
        // No sub-screen here: the game kind is stored in the setup record, if there is one, and
        // the menu ends with 7.
        if (setup_ != nullptr)
            setup_->kind = 7;
        EndDialog(7);
        return true;
    default: return false; // "BUTTON_RESUME" has no command
    }
}

int RunMainMenu(CSavegameCatalogue* setup, CMenuNetwork* network, const char* scriptPath, int cursorId, Window* parent,
                CAudioDevice* audio)
{
    (void)parent; // the menus are top-level windows of the layer
    CScriptHost host;
    LoadMenuScript(host, scriptPath);
    CMenuBackground background;
    // Created before the dialog so that it lies behind it. The menu still runs if creation fails.
    background.CreateModeless();
    if (background.IsCreated())
        background.UpdateWindow();
    int code = 0;
    {
        // Without a setup record both volumes are full.
        const float musicVolume = setup != nullptr ? setup->options.music_volume : 1.0f;
        const float effectsVolume = setup != nullptr ? setup->options.sfx_volume : 1.0f;
        std::unique_ptr<CSoundStream> music(
            MakeMenuMusic(audio, &host, "getMusicName", "getMusicNameLooptime", musicVolume));
        std::unique_ptr<CSound> click(MakeMenuClick(audio, &host, effectsVolume));
        // Declared after the music and the click, so the dialog is destroyed before the sounds its
        // MenuSounds points to.
        CMainMenuDialog dialog(&host, network, setup, cursorId, {audio, music.get(), click.get()});
        // Only a music stream that was made sets the loop time; otherwise it stays 0.
        if (music)
            dialog.SetMusicLoopTime(music->GetLoopStart());
        code = dialog.DoModal();
        dialog.DestroyWindow();
    }
    // A close request or a negative code (a failed modal run) becomes 0, which means leave the
    // program.
    if (code == kEndCodeCloseRequest || code < 0)
        code = 0;
    background.Invalidate(true);
    background.UpdateWindow();
    background.DestroyWindow();
    // Called while the host still exists; the host is destroyed when the function returns.
    ForgetScriptPath(&host);
    return code;
}
