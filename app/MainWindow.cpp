#include "app/MainWindow.h"

#include <memory>
#include <string>
#include <utility>

#include "app/GameRenderer.h"
#include "app/GameRun.h"
#include "app/HotkeyTable.h"
#include "app/InputTranslation.h"
#include "app/LevelTables.h"
#include "app/NetworkGame.h"
#include "app/PlayerSettings.h"
#include "app/SavegameCatalogueAccess.h"
#include "audio/dsound/DirectSoundAudio.h"
#include "base/errors/ErrorLog.h"
#include "base/timer/FrameProfile.h"
#include "base/timer/Timer.h"
#include "engine/opengl/GlRendererSettings.h"
#include "engine/scene/SceneDrawing.h"
#include "net/MultiplayerGame.h"
#include "platform/window/Window.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"

using namespace plat;

namespace {

constexpr const char* kCompany = "Tarn Hollows";
constexpr const char* kProduct = "Brandelkorum";
constexpr const char* kMenuScript = "menu\\script_menu.sss";
constexpr const char* kCharsetFile = "text\\charset.txt";
constexpr int kGameCursorResource = 902;
constexpr WPARAM SC_SCREENSAVE = 0xF140;
constexpr WPARAM SC_MONITORPOWER = 0xF170;

// The program-wide state of the main window: one window per program.
struct MainWindowState {
    bool gameStarted = false;
    bool applicationActive = false;
    bool inMenuLoop = false;
    std::unique_ptr<renderer_c> renderer;
    std::unique_ptr<CAudioDevice> audio;
    std::unique_ptr<rts_layout_c> level;
    std::unique_ptr<CTimer> frameTimer; // exists while a level steps
    double time = 0.0;
    double delta = 0.0;
    std::unique_ptr<CSavegameCatalogue> setup;
    std::unique_ptr<CSavegameCatalogueAccess> setupAccess;
    CMultiplayerGame* game = nullptr;  // owned (NetworkGame.h)
    CNetSession* netSession = nullptr; // the game object's
    CGameMessageDispatcher* dispatcher = nullptr;
    LoadingWindow* loadingWindow = nullptr;
    LevelSession session;
    std::string startLayout; // a level outside the tables to start without the menu
    WindowHandle window = nullptr;
    int clientWidth = 0;
    int clientHeight = 0;
    CursorHandle cursor = nullptr;
    InputTranslator input;
    std::uint32_t systemKeys = 0; // the system-key lock's state word
};

MainWindowState g_state;
MainWindowDevices g_devices;
MainMenu g_mainMenu = nullptr;
SavegameNameMeasure g_nameMeasure = nullptr;

renderer_c* MakeRenderer(WindowHandle window)
{
    if (g_devices.makeRenderer != nullptr)
        return g_devices.makeRenderer(window);
    gl_renderer_settings_c settings;
    settings.load(kCompany, kProduct);
    gl_display_mode_c mode;
    mode.load(kCompany, kProduct);
    if (mode.is_empty() || g_devices.windowedRenderer)
        return new game_window_renderer_c(window, settings, 0, 0);
    return new game_fullscreen_renderer_c(window, settings, mode);
}

CAudioDevice* MakeAudio(WindowHandle window)
{
    if (g_devices.makeAudio != nullptr)
        return g_devices.makeAudio(window);
    return new CDirectSoundAudio(window, 2, 44100, 16, 0x101A);
}

void ReportProgress(void* window, double fraction) { LoadingProgressCallback(window, static_cast<float>(fraction)); }

void DestroyGame() { DestroyMultiplayerGame(g_state.game, g_state.netSession, g_state.dispatcher); }

// The dispatcher lets go of the level (under the execution lock, so that no received order runs against
// it) before the level is deleted.
void DeleteLevel()
{
    if (g_state.dispatcher != nullptr) {
        CSemaphoreHold hold(g_state.netSession->ExecutionLock());
        g_state.dispatcher->SetLevel(nullptr);
    }
    g_state.level.reset();
}

LRESULT OnCreate(WindowHandle window)
{
    g_state.window = window;
    LockSystemKeys(true, &g_state.systemKeys);
    ErrorLog::SetWindow(window);
    g_state.renderer.reset(MakeRenderer(window));
    g_state.audio.reset(MakeAudio(window));
    g_state.cursor = LoadGameCursor();
    g_state.input.SetGameCursor(g_state.cursor);
    g_state.setup = std::make_unique<CSavegameCatalogue>();
    g_state.setupAccess = std::make_unique<CSavegameCatalogueAccess>(*g_state.setup);
    GameSetupAccess* setup = g_state.setupAccess.get();
    StoreAppDataFolder(setup);
    SetDefaultOptions(setup);
    LoadOptions(setup);
    if (g_nameMeasure != nullptr)
        g_state.setup->savegame_name_shows = g_nameMeasure(kMenuScript);
    LoadSavegameIndex(setup);
    LoadMultiplayerMaps(setup);
    LoadHotkeys();
    return 0;
}

LRESULT OnDestroy(WindowHandle window)
{
    g_state.window = nullptr;
    g_state.gameStarted = false;
    ErrorLog::SetWindow(nullptr);
    DeleteLevel();
    g_state.frameTimer.reset();
    DestroyGame();
    DestroyLoadingWindow(g_state.loadingWindow);
    SaveSavegameIndex(g_state.setupAccess.get());
    SaveOptions(g_state.setupAccess.get());
    g_state.setupAccess.reset();
    g_state.setup.reset();
    if (g_state.cursor != nullptr) {
        DestroyCursor(g_state.cursor);
        g_state.cursor = nullptr;
        g_state.input.SetGameCursor(nullptr);
    }
    g_state.audio.reset();
    g_state.renderer.reset();
    LockSystemKeys(false, &g_state.systemKeys);
    RestoreDesktopDisplayMode(window);
    PostQuitMessage(0);
    return 0;
}

void OnActivateApp(bool active)
{
    g_state.applicationActive = active;
    // Once a game has started the window stays above the others only while the player is in it.
    if (g_state.gameStarted)
        SetWindowTopmost(g_state.window, active);
    if (g_state.frameTimer)
        g_state.frameTimer->GetDelta(); // the time spent inactive is no frame step
    if (g_state.level)
        g_state.level->pause_soundtrack(active);
}

LRESULT OnFrame(WindowHandle window)
{
    if (!g_state.applicationActive || g_state.inMenuLoop)
        return 1;
    if (!g_state.level)
        return 0;
    rts_layout_c& level = *g_state.level;
    if (!level.is_active())
        level.activate();
    if (CMultiplayerGame* game = g_state.game) {
        game->ProcessReceived();
        game->UpdateStart();
        if (!game->FrameGate())
            return 0; // the frame timer is not read: the wait falls into the next step
    }
    if (!g_state.frameTimer) {
        g_state.frameTimer = std::make_unique<CTimer>();
        g_state.time = 0.0;
        g_state.delta = 0.0;
        if (g_state.netSession != nullptr)
            g_state.netSession->StartClock(0.0);
    }
    GameRunControl& run = ProgramRun();
    run.FrameStarts(level);
    bool running;
    {
        frame_part_scope_c world(frame_part_t::world);
        running = level.update(static_cast<float>(g_state.time), static_cast<float>(g_state.delta));
    }
    if (running) {
        run.ArmCapture(true);
        set_scenes_drawing(run.DrawsNextFrame());
        level.render(static_cast<float>(g_state.time), static_cast<float>(g_state.delta), 0.0f);
        run.ArmCapture(false);
        set_scenes_drawing(true); // the menus and the loading screen draw whatever the level did
        if (g_state.game != nullptr)
            g_state.game->SynchronizeWorld(static_cast<float>(g_state.time));
        g_state.delta = run.FrameStep(g_state.frameTimer->GetDelta());
        g_state.time += g_state.delta;
        if (run.AfterFrame(level))
            PostMessage(window, WM_CLOSE, 0, 0); // the run's tick limit
        return 0;
    }
    // The level has ended.
    level.deactivate();
    g_state.frameTimer.reset();
    run.LevelEnded(level);
    const LRESULT next = SendMessage(window, WM_END_LEVEL, 0, 0);
    if (run.LevelEndsRun())
        PostMessage(window, WM_CLOSE, 0, 0);
    else
        SendMessage(window, WM_START_LEVEL, next == 0 ? 1 : 0, 0);
    return 0;
}

LRESULT StartLevelFile(const char* title, const char* layout, const char* loaderScript);

LRESULT OnStartLevel(WindowHandle window, bool throughMenu)
{
    g_state.gameStarted = true;
    ClearScreen(g_state.renderer.get());
    GameSetupAccess* setup = g_state.setupAccess.get();
    if (throughMenu && setup != nullptr) {
        // A new game object for this menu (construction clears its start state). A level still running
        // on the old one goes first: no level outlives its command hook.
        if (g_state.game != nullptr && g_state.level) {
            DeleteLevel();
            g_state.frameTimer.reset();
        }
        DestroyGame();
        CreateMultiplayerGame(g_state.game, g_state.netSession, g_state.dispatcher);
        for (;;) {
            MainMenuRequest request;
            request.setup = setup;
            request.menuScript = kMenuScript;
            request.cursorResource = kGameCursorResource;
            request.audio = g_state.audio.get();
            request.session = g_state.netSession;
            const int answer = g_mainMenu != nullptr ? g_mainMenu(request) : 0;
            SaveOptions(setup); // the menu may have changed them
            if (answer == 0) {
                DestroyGame();
                DestroyMessageWindow(window);
                return -1;
            }
            g_state.session = SessionFromSetup(*setup);
            // A level number out of the tables (from the savegame index) goes back to the menu.
            if (CheckLevelChoice(g_state.session.gameKind, g_state.session.side, g_state.session.level))
                break;
        }
        // A multiplayer game has rewritten the side and level words: the menu has no campaign to save
        // until a campaign level is played again.
        if (g_state.session.gameKind == kGameKindMultiplayer)
            g_state.setup->campaign_played = false;
        // The game object lives on only into a multiplayer level whose session is open.
        if (g_state.session.gameKind != kGameKindMultiplayer ||
            (g_state.netSession != nullptr && !g_state.netSession->IsInSession()))
            DestroyGame();
    } else if (!g_state.startLayout.empty()) {
        // A level outside the tables (a test level named on the command line): played once, by its name.
        const std::string name = std::move(g_state.startLayout);
        g_state.startLayout.clear();
        return StartLevelFile(name.c_str(), (name + ".layout").c_str(), nullptr);
    } else if (!IsLevelAvailable(g_state.session.gameKind, g_state.session.side, g_state.session.level)) {
        CheckLevelChoice(g_state.session.gameKind, g_state.session.side, g_state.session.level); // the warning
        DestroyMessageWindow(window);
        return -1;
    }
    const LevelSession& s = g_state.session;
    const int entry = LevelEntryIndex(s.gameKind, s.side, s.level);
    return StartLevelFile(LevelTitle(entry), LevelLayout(entry), LoaderScript(LevelRow(s.gameKind, s.side)));
}

// Makes and loads the level (title, layout file) behind a loading window of the loader script (none
// for null).
LRESULT StartLevelFile(const char* title, const char* layout, const char* loaderScript)
{
    if (loaderScript != nullptr)
        CreateLoadingWindow(g_state.loadingWindow, loaderScript);
    g_state.level = std::make_unique<rts_layout_c>(title, g_state.renderer.get(), g_state.audio.get(), g_state.game,
                                                   g_state.setup.get(), ProgramHotkeys().data(), kCharsetFile);
    g_state.level->load(layout, ReportProgress, g_state.loadingWindow);
    const bool cancelled = g_state.loadingWindow != nullptr && g_state.loadingWindow->Cancelled();
    DestroyLoadingWindow(g_state.loadingWindow);
    if (cancelled) {
        // Esc on the loading screen: the level goes, whole, before it ran a frame; the player is back in
        // the main menu (a run that plays one level only ends instead).
        DeleteLevel();
        DestroyGame();
        g_state.frameTimer.reset();
        ClearScreen(g_state.renderer.get());
        if (ProgramRun().LevelEndsRun()) {
            DestroyMessageWindow(g_state.window);
            return -1;
        }
        return SendMessage(g_state.window, WM_START_LEVEL, 1, 0);
    }
    if (g_state.dispatcher != nullptr)
        g_state.dispatcher->SetLevel(g_state.level.get());
    // A level's script chooses the environment shown; a level without one shows its first.
    if (g_state.level->get_level_manager() == nullptr && g_state.level->get_active_environment() == nullptr &&
        !g_state.level->environments().empty())
        g_state.level->set_active_environment(g_state.level->environments().front().get());
    ProgramRun().AddInputWindows(*g_state.level);
    return 0;
}

LRESULT OnEndLevel()
{
    LevelResult result;
    if (g_state.level) {
        result.outcome = g_state.level->get_outcome();
        result.clock = static_cast<float>(g_state.level->get_level_time());
        result.parTime = static_cast<float>(g_state.level->get_par_time());
    }
    DeleteLevel();
    DestroyGame();
    ClearScreen(g_state.renderer.get());
    // From now on the menu's SAVE GAME has a campaign to save: the side and level words name where it
    // goes on (the next level after a win).
    if (g_state.setup && g_state.session.gameKind == kGameKindCampaign)
        g_state.setup->campaign_played = true;
    // A level started from the command line ends the run whatever its outcome: no end-of-mission screen
    // waits for a player there (EndLevel shows none without a game-setup record).
    GameSetupAccess* setup = ProgramRun().LevelEndsRun() ? nullptr : g_state.setupAccess.get();
    return EndLevel(g_state.session, result, setup, g_state.audio.get());
}

} // namespace

LRESULT MainWindowProc(WindowHandle window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return OnCreate(window);
    case WM_DESTROY: return OnDestroy(window);
    case WM_ACTIVATEAPP: OnActivateApp(wParam != 0); break;
    case WM_ENTERMENULOOP: g_state.inMenuLoop = true; break;
    case WM_EXITMENULOOP: g_state.inMenuLoop = false; break;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER)
            return 0;
        break;
    case WM_DISPLAYCHANGE:
        // The desktop changed its mode: the window covers the new desktop (its WM_SIZE follows).
        MoveWindow(window, 0, 0, static_cast<int>(LowWord(static_cast<std::uintptr_t>(lParam))),
                   static_cast<int>(HighWord(static_cast<std::uintptr_t>(lParam))));
        break;
    case WM_CLOSE:
        // The program is asked to end (the window's close, a stop signal, the run's tick limit): a running
        // level is left as the player leaves it, so that what the player asked of it is done (a quick save
        // still fading in is written) before the window's destruction takes the level down and writes the
        // settings. The default then destroys the window.
        if (g_state.level)
            g_state.level->leave();
        break;
    case WM_FRAME: return OnFrame(window);
    case WM_START_LEVEL: return OnStartLevel(window, wParam != 0);
    case WM_END_LEVEL: return OnEndLevel();
    case WM_SIZE: {
        const int width = static_cast<int>(LowWord(static_cast<std::uintptr_t>(lParam)));
        const int height = static_cast<int>(HighWord(static_cast<std::uintptr_t>(lParam)));
        g_state.input.Resize(width, height);
        if (width > 1 && height > 1) {
            ProgramRun().SetClientSize(width, height);
            g_state.clientWidth = width;
            g_state.clientHeight = height;
        }
        break;
    }
    case WM_SETCURSOR:
        if (g_state.input.SetCursor(g_state.applicationActive, g_state.inMenuLoop))
            return 1;
        break;
    default:
        if (g_state.input.Deliver(g_state.level.get(), message, wParam, lParam))
            return 0;
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

void SetMainWindowDevices(const MainWindowDevices& devices) { g_devices = devices; }

MainMenu SetMainMenu(MainMenu menu)
{
    MainMenu previous = g_mainMenu;
    g_mainMenu = menu;
    return previous;
}
bool HasMainMenu() { return g_mainMenu != nullptr; }

SavegameNameMeasure SetSavegameNameMeasure(SavegameNameMeasure measure)
{
    const SavegameNameMeasure previous = g_nameMeasure;
    g_nameMeasure = measure;
    return previous;
}

void SetStartLevel(const LevelSession& session)
{
    g_state.session = session;
    // The game is set up as the menus set it up for that level: a new campaign game on its side and
    // level (its quick saves named after them), the tutorial (no quick saves) or a multiplayer map, with
    // no savegame to load.
    if (CSavegameCatalogue* setup = g_state.setup.get()) {
        setup->kind = session.gameKind == kGameKindTutorial      ? GAME_KIND_TUTORIAL
                      : session.gameKind == kGameKindMultiplayer ? GAME_KIND_MULTIPLAYER
                                                                 : kSetupKindNewCampaign;
        setup->side = static_cast<uint32_t>(session.side);
        setup->level = static_cast<uint32_t>(session.level);
        setup->savegame_file = "";
        setup->savegame_description = "";
    }
}
void SetStartLayout(const char* name) { g_state.startLayout = name != nullptr ? name : ""; }
void SetLevelEndsRun(bool ends) { ProgramRun().SetLevelEndsRun(ends); }

rts_layout_c* MainWindowLevel() { return g_state.level.get(); }
renderer_c* MainWindowRenderer() { return g_state.renderer.get(); }
CAudioDevice* MainWindowAudio() { return g_state.audio.get(); }
CSavegameCatalogue* MainWindowSetup() { return g_state.setup.get(); }
GameSetupAccess* MainWindowSetupAccess() { return g_state.setupAccess.get(); }
LevelSession MainWindowSession() { return g_state.session; }
CMultiplayerGame* MainWindowGame() { return g_state.game; }
WindowHandle MainWindowHandle() { return g_state.window; }
void MainWindowClientSize(int& width, int& height)
{
    width = g_state.clientWidth;
    height = g_state.clientHeight;
}
bool MainWindowActive() { return g_state.applicationActive; }
double MainWindowTime() { return g_state.time; }
double MainWindowDelta() { return g_state.delta; }
