// The menus through the shell, headless: the main window with recording devices and the front end's
// screens registered, driven by synthetic SDL events on the offscreen driver. From the main menu a new
// game of the first side starts a level behind the loading screen; the level ends with an outcome; the
// end screen returns to the menu, where exit and OK end the program with 0. A close request while a
// sub-screen is open ends it with 0 too.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "app/FrontEndScreens.h"
#include "app/GameRun.h"
#include "app/MainWindow.h"
#include "app/PlayerSettings.h"
#include "app/startup/Startup.h"
#include "frontend/GameLoadSaveDialogs.h"
#include "frontend/LoadingScreen.h"
#include "frontend/MainMenu.h"
#include "frontend/MenuScreen.h"
#include "frontend/SideSelectDialog.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Desktop.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/frontend/MenuScreenTestSupport.h"
#include "tests/support/EndingWindow.h"
#include "tests/support/QuitWatchdog.h"
#include "tests/support/SyntheticPointer.h"
#include "world/level/Layout.h"

namespace {

using namespace plat;
using plat::ui::Point;

renderer_c* MakeRenderer(WindowHandle) { return new brktest::RecordingRenderer; }
CAudioDevice* MakeAudio(WindowHandle) { return new brktest::RecordingAudioDevice; }

// The loading windows made, and what they showed.
int g_loadingWindows = 0;
int g_loadingPictures = 0;
float g_loadingProgress = 0.0f;
class WatchedLoadingWindow final : public LoadingWindow {
public:
    explicit WatchedLoadingWindow(LoadingWindow* inner) : inner_(inner) {}
    ~WatchedLoadingWindow() override
    {
        auto* window = static_cast<CLoadingWindow*>(inner_.get());
        g_loadingPictures = window->Screen().PictureCount();
        g_loadingProgress = window->Screen().GetProgress();
    }
    void SetProgress(float fraction) override { inner_->SetProgress(fraction); }
    bool Cancelled() const override { return inner_->Cancelled(); }

private:
    std::unique_ptr<LoadingWindow> inner_;
};
Point g_loadingScreenSize;
LoadingWindow* WatchLoading(const char* script)
{
    LoadingWindow* inner = MakeLoadingWindow(script);
    if (inner == nullptr)
        return nullptr;
    ++g_loadingWindows;
    if (plat::ui::Desktop* desktop = plat::ui::Desktop::Current())
        g_loadingScreenSize = {desktop->GetScreenWidth(), desktop->GetScreenHeight()};
    return new WatchedLoadingWindow(inner);
}

// The main menu's runs, when a test counts them instead of showing it: each leaves the program.
int g_menuRuns = 0;
int CountedMenu(const MainMenuRequest&)
{
    ++g_menuRuns;
    return 0;
}

// The end screens shown and their answers.
std::vector<int> g_endScreenCodes;
int WatchEndScreen(const EndMissionRequest& request)
{
    const int code = ShowEndMissionScreen(request);
    g_endScreenCodes.push_back(code);
    return code;
}

// The main menu driven by what it shows: each time the desktop presents its screen, the watching
// presenter notes the screen in front and the pixels of RESUME and NEW GAME on it, then pushes the next
// pointer events (the desktop takes waiting input before it paints, so events pushed all at once would
// be handled before anything is drawn): on the first picture of the main menu the pointer goes to
// RESUME and clicks it, and the menu is redrawn; on the next, it clicks NEW GAME; on the side choice,
// the first side.
struct MenuPresents {
    std::vector<std::string> screens; // "main menu", "side choice" or "other", each when it came to the front
    int mainMenuPresents = 0;
    long resumeGrey = 0, resumeOther = 0; // RESUME's button pixels: its disabled picture, or anything else
    long newGameLive = 0;                 // NEW GAME's button pixels in its normal or highlighted picture
    Point resume, newGame, firstSide;     // where the pointer clicks, in window pixels
};
MenuPresents g_menuPresents;

void PushClick(Point p);

// The menus' screen holds the frame centred; a button's rectangle there (the test menu's buttons are
// solid pictures of one colour per state).
plat::ui::Rect ButtonOnScreen(const plat::ui::Surface& screen, const std::string& control)
{
    const Point origin = MenuFrameOrigin(screen.Width(), screen.Height());
    const menutest::Place p = menutest::ControlPlace("MAIN_MENU_FRAME", control);
    const int left = static_cast<int>(static_cast<float>(origin.x) + p.x);
    const int top = static_cast<int>(static_cast<float>(origin.y) + p.y);
    return {left, top, left + menutest::kButtonWidth, top + menutest::kButtonHeight};
}

class MenuWatchingPresenter final : public plat::ui::Presenter {
public:
    void Present(const plat::ui::Surface& screen, const plat::ui::Rect&) override
    {
        plat::ui::Desktop* desktop = plat::ui::Desktop::Current();
        if (desktop == nullptr || desktop->ModalStack().empty())
            return;
        plat::ui::Dialog* top = desktop->ModalStack().back();
        const std::string name = dynamic_cast<CMainMenuDialog*>(top) != nullptr    ? "main menu"
                                 : dynamic_cast<CSideSelectDialog*>(top) != nullptr ? "side choice"
                                                                                     : "other";
        if (g_menuPresents.screens.empty() || g_menuPresents.screens.back() != name)
            g_menuPresents.screens.push_back(name);
        if (name == "side choice" && !sideChosen_) {
            sideChosen_ = true;
            PushClick(g_menuPresents.firstSide);
        }
        if (name != "main menu")
            return;
        ++g_menuPresents.mainMenuPresents;
        const plat::ui::Rect resume = ButtonOnScreen(screen, "BUTTON_RESUME");
        for (int y = resume.top; y < resume.bottom; ++y)
            for (int x = resume.left; x < resume.right; ++x)
                ++(screen.ColourAt(x, y) == menutest::kButtonDisabled ? g_menuPresents.resumeGrey
                                                                      : g_menuPresents.resumeOther);
        const plat::ui::Rect newGame = ButtonOnScreen(screen, "BUTTON_NEW_GAME");
        for (int y = newGame.top; y < newGame.bottom; ++y)
            for (int x = newGame.left; x < newGame.right; ++x) {
                const std::uint32_t c = screen.ColourAt(x, y);
                g_menuPresents.newGameLive += c == menutest::kButtonColour || c == menutest::kButtonHighlight;
            }
        if (g_menuPresents.mainMenuPresents == 1) {
            // RESUME, with no game to resume: the pointer rests on it and clicks it twice; then the whole
            // menu is drawn again, the pointer still on RESUME.
            PushClick(g_menuPresents.resume);
            PushClick(g_menuPresents.resume);
            top->Invalidate(true);
        } else if (g_menuPresents.mainMenuPresents == 2) {
            PushClick(g_menuPresents.newGame);
        }
    }

private:
    bool sideChosen_ = false;
};

// The shell's main menu on its own desktop (the one the shell makes for a menu: the window's size, the
// pointer scaled), shown through the watching presenter.
int WatchedMainMenu(const MainMenuRequest& request)
{
    const MenuDesktopScope scope;
    MenuWatchingPresenter presenter;
    if (plat::ui::Desktop* desktop = plat::ui::Desktop::Current())
        desktop->SetPresenter(&presenter);
    const int code = ShowMainMenu(request);
    if (plat::ui::Desktop* desktop = plat::ui::Desktop::Current())
        desktop->SetPresenter(nullptr);
    return code;
}

// The main menus of a run in which SAVE GAME and the settings notice are watched: at each menu's
// first picture, what SAVE GAME and the notice band look like, then that menu's clicks.
struct SaveGameMenus {
    struct Seen {
        bool saveGameEnabled = false;
        long saveGameGrey = 0, saveGameLive = 0; // SAVE GAME's pixels: disabled picture, normal picture
        std::string notice;
        bool bandDrawn = false; // the frame's foot is not the frame's colour
    };
    std::vector<Seen> menus;
    bool saveScreenSeen = false;
    std::vector<std::vector<Point>> clicks; // per menu run
    std::vector<Point> saveScreenClicks;    // when the save screen is first shown
};
SaveGameMenus g_saveGameMenus;

class SaveGameWatchingPresenter final : public plat::ui::Presenter {
public:
    explicit SaveGameWatchingPresenter(std::size_t run) : run_(run) {}
    void Present(const plat::ui::Surface& screen, const plat::ui::Rect&) override
    {
        plat::ui::Desktop* desktop = plat::ui::Desktop::Current();
        if (desktop == nullptr || desktop->ModalStack().empty())
            return;
        plat::ui::Dialog* top = desktop->ModalStack().back();
        if (dynamic_cast<CGameSaveDialog*>(top) != nullptr && !g_saveGameMenus.saveScreenSeen) {
            g_saveGameMenus.saveScreenSeen = true;
            for (const Point& p : g_saveGameMenus.saveScreenClicks)
                PushClick(p);
        }
        auto* menu = dynamic_cast<CMainMenuDialog*>(top);
        if (menu == nullptr || seen_)
            return;
        seen_ = true;
        SaveGameMenus::Seen seen;
        seen.saveGameEnabled = menu->saveGame.IsWindowEnabled();
        const plat::ui::Rect button = ButtonOnScreen(screen, "BUTTON_SAVEGAME");
        for (int y = button.top; y < button.bottom; ++y)
            for (int x = button.left; x < button.right; ++x) {
                const std::uint32_t c = screen.ColourAt(x, y);
                seen.saveGameGrey += c == menutest::kButtonDisabled;
                seen.saveGameLive += c == menutest::kButtonColour || c == menutest::kButtonHighlight;
            }
        seen.notice = menu->Notice();
        const Point origin = MenuFrameOrigin(screen.Width(), screen.Height());
        seen.bandDrawn = screen.ColourAt(origin.x + 3, origin.y + 480 - 3) != menutest::FrameColour("MAIN_MENU_FRAME");
        g_saveGameMenus.menus.push_back(seen);
        if (run_ < g_saveGameMenus.clicks.size())
            for (const Point& p : g_saveGameMenus.clicks[run_])
                PushClick(p);
    }

private:
    std::size_t run_;
    bool seen_ = false;
};

int SaveGameWatchedMainMenu(const MainMenuRequest& request)
{
    const MenuDesktopScope scope;
    SaveGameWatchingPresenter presenter(g_saveGameMenus.menus.size());
    if (plat::ui::Desktop* desktop = plat::ui::Desktop::Current())
        desktop->SetPresenter(&presenter);
    const int code = ShowMainMenu(request);
    if (plat::ui::Desktop* desktop = plat::ui::Desktop::Current())
        desktop->SetPresenter(nullptr);
    return code;
}

void Push(SDL_Event event) { brktest::PushDesktopEvent(event); }

// The desktop's request to close the program.
void PushKey(SDL_Keycode key)
{
    for (bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        Push(e);
    }
}

void PushCloseRequest()
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
}

// A press and a release at a display point, after the pointer moved there.
void PushClick(Point p) { brktest::PushPointerClick(p.x, p.y); }

class ShellMenuRunTest : public ::testing::Test {
protected:
    ShellMenuRunTest()
    {
        startup::register_all();
        std::filesystem::remove(SettingsFilePath());
        for (const char* name : {"vav_00.layout", "vav_01.layout", "vav_02.layout", "vav_11.layout"})
            world.files.Add(name, "LAYOUT\n");
        for (int n = 1; n <= 4; ++n)
            world.AddLoader("loading_" + std::to_string(n) + ".sss",
                            "long getGfxInfo(long i, string& file, float& x, float& y){ if(i < 2){ file = "
                            "\"pic0.png\"; x = 10; y = 10; return 1; } return 0; }\n",
                            1);
        RegisterFrontEndScreens();
        SetLoadingWindowMaker(WatchLoading);
        SetEndMissionScreen(WatchEndScreen);
        g_endScreenCodes.clear();
        g_loadingWindows = 0;
        g_loadingPictures = 0;
        MainWindowDevices devices;
        devices.makeRenderer = MakeRenderer;
        devices.makeAudio = MakeAudio;
        SetMainWindowDevices(devices);
        GameCommandLine options;
        options.dt = 0.25;
        ProgramRun().Configure(options);
        SetLevelEndsRun(false);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    ~ShellMenuRunTest() override
    {
        EXPECT_FALSE(watchdog_.Stop()) << "the screens were ended by the watchdog's close requests";
        if (window != nullptr && IsMessageWindow(window))
            DestroyMessageWindow(window);
        Quit();
        SetMainMenu(nullptr);
        SetEndMissionScreen(nullptr);
        SetLoadingWindowMaker(nullptr);
        SetSavegameNameMeasure(nullptr);
        SetMainWindowDevices(MainWindowDevices());
        ProgramRun().Configure(GameCommandLine());
    }
    void Open(int width = 800, int height = 600)
    {
        windowWidth = width;
        windowHeight = height;
        window = CreateMessageWindow("main", width, height, false, MainWindowProc);
        ASSERT_NE(window, nullptr);
        ShowMessageWindow(window);
    }
    // Runs the frame in which the level ends and, while the window still lives, one more.
    void RunEndingFrames()
    {
        SendMessage(window, WM_FRAME, 0, 0);
        if (IsMessageWindow(window))
            SendMessage(window, WM_FRAME, 0, 0);
    }
    // Runs the queue to the quit; answers its code (-1 without one).
    int Quit()
    {
        WindowMessage message;
        while (PeekMessage(message))
            if (message.message == WM_QUIT)
                return static_cast<int>(message.wParam);
        return -1;
    }
    // The window point of a point of the menus' screen, which is drawn stretched over the window.
    Point OnWindow(Point screen) const
    {
        const Point size = MenuScreenSize(windowWidth, windowHeight);
        // The first window pixel whose screen pixel is this one, plus half a screen pixel.
        return {static_cast<int>((2LL * screen.x + 1) * windowWidth / (2LL * size.x)),
                static_cast<int>((2LL * screen.y + 1) * windowHeight / (2LL * size.y))};
    }
    // A control of the test menu: the middle of its button on the frame, centred on the menus' screen.
    Point At(const std::string& frame, const std::string& control) const
    {
        const menutest::Place p = menutest::ControlPlace(frame, control);
        const Point size = MenuScreenSize(windowWidth, windowHeight);
        const Point origin = MenuFrameOrigin(size.x, size.y);
        return OnWindow({static_cast<int>(static_cast<float>(origin.x) + p.x) + menutest::kButtonWidth / 2,
                         static_cast<int>(static_cast<float>(origin.y) + p.y) + menutest::kButtonHeight / 2});
    }
    Point PromptOk() const
    {
        const Point size = MenuScreenSize(windowWidth, windowHeight);
        return OnWindow({size.x / 2 - menutest::kPromptWidth / 2 + 10 + 20,
                         size.y / 2 - menutest::kPromptHeight / 2 + 30 + 10});
    }

    menutest::MenuFiles world;
    brktest::ErrorCapture warnings;
    WindowHandle window = nullptr;
    int windowWidth = 800;
    int windowHeight = 600;

private:
    // A test whose screens do not end as they must fails instead of waiting for ever.
    brktest::QuitWatchdog watchdog_{std::chrono::seconds(20)};
};

TEST_F(ShellMenuRunTest, ANewGameFromTheMenuPlaysALevelAndTheEndScreenLeadsBackToTheMenu)
{
    Open();
    PushClick(At("MAIN_MENU_FRAME", "BUTTON_NEW_GAME"));
    PushClick(At("STARTGAME_FRAME", "BUTTON_EARTH"));
    EXPECT_EQ(SendMessage(window, WM_START_LEVEL, 1, 0), 0);
    EXPECT_EQ(plat::ui::Desktop::Current(), nullptr) << "the menu's desktop went with the menu";
    ASSERT_NE(MainWindowLevel(), nullptr);
    CSavegameCatalogue& setup = *MainWindowSetup();
    EXPECT_EQ(setup.kind, 1u);
    EXPECT_EQ(setup.side, 0u);
    EXPECT_EQ(MainWindowSession().level, 0);
    EXPECT_STREQ(MainWindowLevel()->get_name().c_str(), "VAV 1");
    // The level loaded behind the loading screen, which was fed the load's progress.
    EXPECT_EQ(g_loadingWindows, 1);
    EXPECT_EQ(g_loadingPictures, 2);
    EXPECT_GT(g_loadingProgress, 0.5f);

    // The level ends won; the end screen goes to the menu, which is left through the exit prompt.
    MainWindowLevel()->add(new brktest::EndingWindow(MainWindowLevel(), 1));
    PushClick(At("ENDMISSIONHUMAN_FRAME", "BUTTON_CANCEL"));
    PushClick(At("MAIN_MENU_FRAME", "BUTTON_EXIT"));
    PushClick(PromptOk());
    // Should the screens not end as they must, this ends them instead of leaving the test waiting.
    PushCloseRequest();
    RunEndingFrames();
    EXPECT_EQ(g_endScreenCodes, std::vector<int>{kEndMissionToMenu});
    EXPECT_FALSE(IsMessageWindow(window)) << "exit and OK close the program";
    EXPECT_EQ(Quit(), 0);
    window = nullptr;
}

TEST_F(ShellMenuRunTest, ACloseRequestOnASubScreenEndsTheProgramWithZero)
{
    Open();
    PushClick(At("MAIN_MENU_FRAME", "BUTTON_NEW_GAME"));
    PushCloseRequest();
    EXPECT_EQ(SendMessage(window, WM_START_LEVEL, 1, 0), -1);
    EXPECT_FALSE(IsMessageWindow(window));
    EXPECT_EQ(MainWindowLevel(), nullptr);
    EXPECT_EQ(Quit(), 0);
    window = nullptr;
}

TEST_F(ShellMenuRunTest, ACloseRequestOnTheEndScreenEndsTheProgramThroughTheMenu)
{
    Open();
    SetStartLevel({0, 0, 0});
    ASSERT_EQ(SendMessage(window, WM_START_LEVEL, 0, 0), 0);
    ASSERT_NE(MainWindowLevel(), nullptr);
    MainWindowLevel()->add(new brktest::EndingWindow(MainWindowLevel(), -1));
    PushCloseRequest();
    RunEndingFrames();
    EXPECT_EQ(g_endScreenCodes, std::vector<int>{kEndMissionToMenu});
    EXPECT_FALSE(IsMessageWindow(window)) << "the menu that follows takes the close request and leaves";
    EXPECT_EQ(Quit(), 0);
    window = nullptr;
}

TEST_F(ShellMenuRunTest, EscOnTheLoadingScreenDropsTheLevelAndGoesBackToTheMainMenu)
{
    Open();
    g_menuRuns = 0;
    SetMainMenu(CountedMenu);
    // The loading screen takes the waiting input at its first progress: Esc leaves the load.
    PushKey(SDLK_ESCAPE);
    SetStartLevel({0, 0, 1});
    EXPECT_EQ(SendMessage(window, WM_START_LEVEL, 0, 0), -1) << "the menu that follows is left";
    EXPECT_EQ(g_loadingWindows, 1);
    EXPECT_EQ(g_menuRuns, 1) << "Esc leads back to the main menu";
    EXPECT_EQ(MainWindowLevel(), nullptr) << "nothing of the level is left";
    EXPECT_FALSE(IsMessageWindow(window));
    EXPECT_EQ(Quit(), 0);
    window = nullptr;

    // Without Esc the same start plays the level.
    Open();
    g_menuRuns = 0;
    SetStartLevel({0, 0, 1});
    EXPECT_EQ(SendMessage(window, WM_START_LEVEL, 0, 0), 0);
    ASSERT_NE(MainWindowLevel(), nullptr);
    EXPECT_STREQ(MainWindowLevel()->get_name().c_str(), "VAV 2");
    EXPECT_EQ(g_menuRuns, 0);
}

TEST_F(ShellMenuRunTest, OnLargeWindowsTheMenusFillTheHeightWithTheirAspectKeptAndClicksFindTheirButtons)
{
    struct Case {
        int width, height;
        Point screen; // the menus' own screen, stretched over the window
    };
    const Case cases[] = {
        {1280, 1024, {640, 512}},
        {1920, 1080, {853, 480}},
        {800, 600, {640, 480}},
        {640, 480, {640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(MenuScreenSize(c.width, c.height).x, c.screen.x);
        EXPECT_EQ(MenuScreenSize(c.width, c.height).y, c.screen.y);
        // The frame's 480 rows cover the window's height, within a screen pixel.
        const double scale = static_cast<double>(c.height) / c.screen.y;
        EXPECT_NEAR(static_cast<double>(c.width) / c.screen.x, scale, scale / c.screen.x);
    }
    // Smaller windows keep the frame at its pixel size.
    EXPECT_EQ(MenuScreenSize(320, 240).x, 320);
    EXPECT_EQ(MenuScreenSize(1024, 400).y, 400);

    for (const Case& c : {cases[0], cases[1]}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Open(c.width, c.height);
        g_loadingWindows = 0;
        g_loadingScreenSize = {};
        // RESUME clicked, then NEW GAME at its scaled place opens the side choice; its first side starts
        // VAV 1 (the clicks follow the menus' pictures, see MenuWatchingPresenter).
        g_menuPresents = MenuPresents();
        g_menuPresents.resume = At("MAIN_MENU_FRAME", "BUTTON_RESUME");
        g_menuPresents.newGame = At("MAIN_MENU_FRAME", "BUTTON_NEW_GAME");
        g_menuPresents.firstSide = At("STARTGAME_FRAME", "BUTTON_EARTH");
        SetMainMenu(WatchedMainMenu);
        EXPECT_EQ(SendMessage(window, WM_START_LEVEL, 1, 0), 0);
        ASSERT_NE(MainWindowLevel(), nullptr);
        EXPECT_STREQ(MainWindowLevel()->get_name().c_str(), "VAV 1");
        EXPECT_EQ(g_loadingWindows, 1);
        EXPECT_EQ(g_loadingScreenSize.x, c.screen.x) << "the loading screen is scaled the same";
        EXPECT_EQ(g_loadingScreenSize.y, c.screen.y);
        // The main menu, then straight the side choice: the clicks on RESUME opened nothing. RESUME was
        // drawn greyed all along, pointed at or not, while NEW GAME was live.
        EXPECT_EQ(g_menuPresents.screens, (std::vector<std::string>{"main menu", "side choice"}));
        EXPECT_EQ(g_menuPresents.mainMenuPresents, 2) << "drawn before and after the clicks on RESUME";
        EXPECT_GT(g_menuPresents.resumeGrey, 0);
        EXPECT_EQ(g_menuPresents.resumeOther, 0) << "RESUME drawn in its live colours";
        EXPECT_GT(g_menuPresents.newGameLive, 0);
        EXPECT_EQ(MainWindowSetup()->kind, 1u) << "a new game, not a resumed one";
        DestroyMessageWindow(window);
        EXPECT_EQ(Quit(), 0);
        window = nullptr;
    }
}


// Through the program: before a campaign level has been played SAVE GAME is greyed and a click on it
// opens nothing; after one, it is live and opens the save screen. Settings that cannot be written (the
// temporary file's place taken) are reported once: logged once, shown by the next main menu, and the
// settings file stays as it was, though the program tries to write it after the menu, at the level's
// end and at its close.
TEST_F(ShellMenuRunTest, SaveGameIsGreyedUntilALevelWasPlayedAndASettingsWriteFailureIsShownOnce)
{
    Open();
    ASSERT_TRUE(SaveOptions(MainWindowSetupAccess()));
    const auto settings = brktest::ReadWholeFile(SettingsFilePath());
    ASSERT_TRUE(settings.has_value());
    const std::string blocker = SettingsFilePath() + ".tmp" + std::to_string(::getpid());
    ASSERT_TRUE(std::filesystem::create_directory(blocker));

    g_saveGameMenus = SaveGameMenus();
    g_saveGameMenus.clicks = {
        // SAVE GAME (greyed: nothing), then a new game of the first side.
        {At("MAIN_MENU_FRAME", "BUTTON_SAVEGAME"), At("MAIN_MENU_FRAME", "BUTTON_NEW_GAME"),
         At("STARTGAME_FRAME", "BUTTON_EARTH")},
        // SAVE GAME (live: the save screen, where BACK, then exit and OK).
        {At("MAIN_MENU_FRAME", "BUTTON_SAVEGAME")},
    };
    g_saveGameMenus.saveScreenClicks = {At("GAMESAVE_FRAME", "BUTTON_BACK"), At("MAIN_MENU_FRAME", "BUTTON_EXIT"),
                                        PromptOk()};
    SetMainMenu(SaveGameWatchedMainMenu);
    EXPECT_EQ(SendMessage(window, WM_START_LEVEL, 1, 0), 0);
    ASSERT_NE(MainWindowLevel(), nullptr);
    EXPECT_STREQ(MainWindowLevel()->get_name().c_str(), "VAV 1");
    EXPECT_FALSE(g_saveGameMenus.saveScreenSeen) << "a click on the greyed SAVE GAME opened the save screen";
    EXPECT_FALSE(MainWindowSetup()->notice.empty()) << "the failed write after the menu left no notice";

    MainWindowLevel()->add(new brktest::EndingWindow(MainWindowLevel(), 1));
    PushClick(At("ENDMISSIONHUMAN_FRAME", "BUTTON_CANCEL"));
    RunEndingFrames();
    EXPECT_FALSE(IsMessageWindow(window)) << "exit and OK close the program";
    EXPECT_EQ(Quit(), 0);
    window = nullptr;

    ASSERT_EQ(g_saveGameMenus.menus.size(), 2u);
    const SaveGameMenus::Seen& first = g_saveGameMenus.menus[0];
    EXPECT_FALSE(first.saveGameEnabled);
    EXPECT_GT(first.saveGameGrey, 0);
    EXPECT_EQ(first.saveGameLive, 0);
    EXPECT_TRUE(first.notice.empty());
    EXPECT_FALSE(first.bandDrawn);
    const SaveGameMenus::Seen& second = g_saveGameMenus.menus[1];
    EXPECT_TRUE(second.saveGameEnabled);
    EXPECT_EQ(second.saveGameGrey, 0);
    EXPECT_GT(second.saveGameLive, 0);
    EXPECT_TRUE(g_saveGameMenus.saveScreenSeen);
    EXPECT_EQ(second.notice.rfind("Could not save the settings: ", 0), 0u) << second.notice;
    EXPECT_TRUE(second.bandDrawn);

    const std::string log = warnings.Text();
    std::size_t reports = 0;
    for (std::size_t at = log.find("Could not save the settings!"); at != std::string::npos;
         at = log.find("Could not save the settings!", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << log;
    EXPECT_EQ(*brktest::ReadWholeFile(SettingsFilePath()), *settings);
    std::filesystem::remove(blocker);
}

} // namespace
