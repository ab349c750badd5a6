// A game saved from the menus, as a player does it: the program's main window in this process, on the
// game's archive with the game's own menus. VAV 1 is won; on the end-of-mission screen the pointer
// clicks SAVE, the player types a name and saves, then clicks CONTINUE; VAV 2 starts and writes the
// saved game's file at its start. The level is left for the main menu, where SAVE GAME is live now; LOAD
// GAME, the saved game's line and LOAD start VAV 2 from that file, which gives back the game as it was
// written: the same world digest, and a save of it writes the same text. And a quick save in VAV 1, made
// after the opening flight with the camera turned elsewhere, loaded from the menu's LOAD GAME, shows the
// view that was saved, not the opening's.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "app/FrontEndScreens.h"
#include "app/GameRun.h"
#include "app/LevelSession.h"
#include "app/MainWindow.h"
#include "app/WorldDigest.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "frontend/GameLoadSaveDialogs.h"
#include "frontend/MainMenu.h"
#include "frontend/MenuScreen.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Presenter.h"
#include "script/ScriptHost.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/EndingWindow.h"
#include "tests/support/QuitWatchdog.h"
#include "tests/support/SyntheticPointer.h"
#include "tests/support/TestSupport.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"

namespace {

using namespace plat;

const std::string kMenuSaveArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
constexpr const char* kMenuSaveScript = "menu\\script_menu.sss";
constexpr int kMenuSaveWidth = 640, kMenuSaveHeight = 480; // the menus' own screen: window points are theirs

renderer_c* MakeMenuSaveRenderer(WindowHandle) { return new brktest::RecordingRenderer; }
CAudioDevice* MakeMenuSaveAudio(WindowHandle) { return new brktest::RecordingAudioDevice; }

// The middle of a control on the window, where the game's menu script places it on its frame.
bool MenuSaveButton(const char* frameName, const char* controlName, int& x, int& y)
{
    CScriptHost host;
    LoadMenuScript(host, kMenuSaveScript);
    CStr frame(frameName), control(controlName);
    float fx = 0, fy = 0, width = 0, height = 0;
    if (!MenuQuery(&host, "getButtonData", nullptr, &frame, &control, &fx, &fy, &width, &height))
        return false;
    const plat::ui::Point origin = MenuFrameOrigin(kMenuSaveWidth, kMenuSaveHeight);
    x = MenuPosition(origin.x, fx) + static_cast<int>(width / 2);
    y = MenuPosition(origin.y, fy) + static_cast<int>(height / 2);
    return x > 0 && y > 0 && x < kMenuSaveWidth && y < kMenuSaveHeight;
}

void MenuSaveClick(const char* frame, const char* control)
{
    int x = 0, y = 0;
    ASSERT_TRUE(MenuSaveButton(frame, control, x, y)) << frame << " " << control;
    brktest::PushPointerClick(x, y);
}

void MenuSaveType(const char* text)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    brktest::PushDesktopEvent(e);
}

// The main menu after a level: what it showed, and the clicks it was given as its screens came to the
// front (the desktop takes waiting input before it paints, so the load screen's list is read once it
// is shown): LOAD GAME, then the first line that begins with `line`, then LOAD.
struct MenuSaveMenus {
    int runs = 0;
    bool saveGameLive = false;
    bool loadScreenShown = false;
    std::string line = "Mine";
};
MenuSaveMenus g_menuSaveMenus;

class MenuSavePresenter final : public plat::ui::Presenter {
public:
    void Present(const plat::ui::Surface&, const plat::ui::Rect&) override
    {
        plat::ui::Desktop* desktop = plat::ui::Desktop::Current();
        if (desktop == nullptr || desktop->ModalStack().empty())
            return;
        plat::ui::Dialog* top = desktop->ModalStack().back();
        if (auto* menu = dynamic_cast<CMainMenuDialog*>(top); menu != nullptr && !menuClicked_) {
            menuClicked_ = true;
            g_menuSaveMenus.saveGameLive = menu->saveGame.IsWindowEnabled();
            MenuSaveClick("MAIN_MENU_FRAME", "BUTTON_LOADGAME");
        } else if (auto* load = dynamic_cast<CGameLoadDialog*>(top); load != nullptr && !loadClicked_) {
            loadClicked_ = true;
            g_menuSaveMenus.loadScreenShown = true;
            // The line of the saved game: its first pixel row in the list.
            int line = -1;
            for (int i = 0; i < load->list.GetItemCount() && line < 0; ++i)
                if (std::string(load->list.GetItemText(i).c_str()).rfind(g_menuSaveMenus.line, 0) == 0)
                    line = i;
            const plat::ui::Rect list = load->list.GetWindowRect();
            for (int y = 0; y < list.Height() && line >= 0; ++y)
                if (load->list.ItemFromY(y) == line) {
                    brktest::PushPointerClick(list.left + 20, list.top + y + 3);
                    break;
                }
            MenuSaveClick("GAMELOAD_FRAME", "BUTTON_LOAD");
        }
    }

private:
    bool menuClicked_ = false;
    bool loadClicked_ = false;
};

int MenuSaveMainMenu(const MainMenuRequest& request)
{
    if (g_menuSaveMenus.runs++ > 0)
        return 0; // after the loaded game: the program ends
    const MenuDesktopScope scope;
    MenuSavePresenter presenter;
    if (plat::ui::Desktop* desktop = plat::ui::Desktop::Current())
        desktop->SetPresenter(&presenter);
    const int code = ShowMainMenu(request);
    if (plat::ui::Desktop* desktop = plat::ui::Desktop::Current())
        desktop->SetPresenter(nullptr);
    return code;
}

std::string MenuSaveBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const CSavegameCatalogue::savegame_t* MenuSaveRecord(const char* name)
{
    for (const auto& record : MainWindowSetup()->savegames)
        if (std::strcmp(record.name.c_str(), name) == 0)
            return &record;
    return nullptr;
}

// The program's main window in this process over the game's archive and menus, at frames of 0.25 s, the
// main menu answered by MenuSaveMainMenu, which loads the first line that begins with `line`;
// CloseMenuSaveWindow undoes it all.
WindowHandle OpenMenuSaveWindow(const std::string& line)
{
    RegisterFrontEndScreens();
    g_menuSaveMenus = MenuSaveMenus();
    g_menuSaveMenus.line = line;
    SetMainMenu(MenuSaveMainMenu);
    MainWindowDevices devices;
    devices.makeRenderer = MakeMenuSaveRenderer;
    devices.makeAudio = MakeMenuSaveAudio;
    SetMainWindowDevices(devices);
    GameCommandLine options;
    options.dt = 0.25;
    ProgramRun().Configure(options);
    SetLevelEndsRun(false);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    WindowHandle window = CreateMessageWindow("brandelkorum", kMenuSaveWidth, kMenuSaveHeight, false, MainWindowProc);
    if (window != nullptr)
        ShowMessageWindow(window);
    return window;
}

void CloseMenuSaveWindow(WindowHandle window)
{
    DestroyMessageWindow(window);
    WindowMessage message;
    while (PeekMessage(message))
        if (message.message == WM_QUIT)
            break;
    SetMainMenu(nullptr);
    SetEndMissionScreen(nullptr);
    SetLoadingWindowMaker(nullptr);
    SetSavegameNameMeasure(nullptr);
    SetMainWindowDevices(MainWindowDevices());
    ProgramRun().Configure(GameCommandLine());
}

// The running level is left for the main menu, whose clicks (LOAD GAME, the line, LOAD) continue the
// saved game: the setup's kind is "continue" once its level is made.
void LeaveForTheMenuAndLoad(WindowHandle window, const CSavegameCatalogue& setup)
{
    MainWindowLevel()->add(new brktest::EndingWindow(MainWindowLevel(), 0));
    // Should the clicks miss, the menu is closed instead of waited for.
    brktest::QuitWatchdog watchdog{std::chrono::seconds(30)};
    for (int frame = 0; frame < 2 && MainWindowLevel() != nullptr && setup.kind != GAME_KIND_CONTINUE; ++frame)
        SendMessage(window, WM_FRAME, 0, 0);
    EXPECT_FALSE(watchdog.Stop()) << "the menu was closed by the watchdog";
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST(MenuSave, AGameSavedAfterAWonLevelIsWrittenAtTheNextLevelsStartAndLoadsBack)
{
    startup::register_all();
    CArchivePair archives(kMenuSaveArchive.c_str(), nullptr);
    if (!archives.Exists("vav_02.layout"))
        GTEST_SKIP() << "the archive holds no second level";
    std::filesystem::remove(plat::SettingsFilePath());

    WindowHandle window = OpenMenuSaveWindow("Mine");
    ASSERT_NE(window, nullptr);
    CSavegameCatalogue& setup = *MainWindowSetup();

    // VAV 1, won at once. On the end screen: SAVE, the name, SAVE, then CONTINUE.
    SetStartLevel({0, 0, 0});
    ASSERT_EQ(SendMessage(window, WM_START_LEVEL, 0, 0), 0);
    ASSERT_NE(MainWindowLevel(), nullptr);
    MainWindowLevel()->add(new brktest::EndingWindow(MainWindowLevel(), 1));
    MenuSaveClick("ENDMISSIONHUMAN_FRAME", "BUTTON_SAVE");
    MenuSaveType("Mine");
    MenuSaveClick("GAMESAVE_FRAME", "BUTTON_SAVE");
    MenuSaveClick("ENDMISSIONHUMAN_FRAME", "BUTTON_START");
    // Should a click miss, the screens are closed instead of waited for.
    brktest::QuitWatchdog endScreenWatchdog{std::chrono::seconds(30)};
    for (int frame = 0;
         frame < 4 && MainWindowLevel() != nullptr && std::strcmp(MainWindowLevel()->get_name().c_str(), "VAV 2") != 0;
         ++frame)
        SendMessage(window, WM_FRAME, 0, 0);
    EXPECT_FALSE(endScreenWatchdog.Stop()) << "the end screen was closed by the watchdog";
    ASSERT_TRUE(IsMessageWindow(window));
    ASSERT_NE(MainWindowLevel(), nullptr);
    ASSERT_STREQ(MainWindowLevel()->get_name().c_str(), "VAV 2");
    EXPECT_EQ(setup.kind, 2u) << "CONTINUE";
    const CSavegameCatalogue::savegame_t* mine = MenuSaveRecord("Mine");
    ASSERT_NE(mine, nullptr) << "the save screen named no game";
    EXPECT_EQ(mine->layout, 1u) << "the level after the won one";
    EXPECT_TRUE(mine->awaiting_file);
    EXPECT_TRUE(mine->data_file.IsEmpty());

    // VAV 2 writes the file at its start (once its opening lets it save).
    for (int frame = 0; frame < 400 && MenuSaveRecord("Mine")->data_file.IsEmpty(); ++frame)
        SendMessage(window, WM_FRAME, 0, 0);
    mine = MenuSaveRecord("Mine");
    ASSERT_FALSE(mine->data_file.IsEmpty()) << "VAV 2 never wrote the saved game";
    EXPECT_FALSE(mine->awaiting_file);
    const std::string file = mine->data_file.c_str();
    const std::string path = std::string(setup.application_folder.c_str()) + file;
    const std::string written = MenuSaveBytes(path);
    ASSERT_FALSE(written.empty()) << path;
    const std::uint64_t digest = ComputeWorldDigest(*MainWindowLevel()).hash;
    // The game as that frame left it (the frame's later windows may have changed what is only shown,
    // such as the camera's focus distance, after the file was written).
    const std::string folder = brktest::MakeTempDir("menu-save");
    ASSERT_FALSE(MainWindowLevel()->save_game((folder + "/then.sav").c_str(), file.c_str()).has_value());
    const std::string then = MenuSaveBytes(folder + "/then.sav");

    // The game goes on a while, then the level is left for the main menu.
    for (int frame = 0; frame < 40; ++frame)
        SendMessage(window, WM_FRAME, 0, 0);
    EXPECT_NE(ComputeWorldDigest(*MainWindowLevel()).hash, digest) << "the game moved on";
    LeaveForTheMenuAndLoad(window, setup);
    EXPECT_TRUE(g_menuSaveMenus.saveGameLive) << "SAVE GAME is live after a campaign level";
    EXPECT_TRUE(g_menuSaveMenus.loadScreenShown);
    ASSERT_TRUE(IsMessageWindow(window));
    ASSERT_NE(MainWindowLevel(), nullptr);
    EXPECT_STREQ(MainWindowLevel()->get_name().c_str(), "VAV 2");
    EXPECT_EQ(setup.kind, GAME_KIND_CONTINUE);
    EXPECT_EQ(setup.savegame_file.c_str(), file);

    // Its first frame loads the file: the game as it was when the file was written.
    SendMessage(window, WM_FRAME, 0, 0);
    EXPECT_EQ(ComputeWorldDigest(*MainWindowLevel()).hash, digest);
    ASSERT_FALSE(MainWindowLevel()->save_game((folder + "/again.sav").c_str(), file.c_str()).has_value());
    EXPECT_TRUE(MenuSaveBytes(folder + "/again.sav") == then) << "the loaded game is another game";

    CloseMenuSaveWindow(window);
}

// VAV 1 is played through its opening flight; the player turns the camera elsewhere and quick-saves (F5).
// Back in the main menu, LOAD GAME, the quick save's line and LOAD start VAV 1 from that file: its
// opening begins again as the level starts, and the load ends it, so the view is the one that was saved,
// as it is after VAV 2's load above (where no flight was playing).
TEST(MenuSave, AQuickSaveLoadedFromTheMenuShowsTheViewThatWasSaved)
{
    startup::register_all();
    CArchivePair archives(kMenuSaveArchive.c_str(), nullptr);
    if (!archives.Exists("vav_01.layout"))
        GTEST_SKIP() << "the archive holds no campaign";
    std::filesystem::remove(plat::SettingsFilePath());

    WindowHandle window = OpenMenuSaveWindow("VAV 1 quick save");
    ASSERT_NE(window, nullptr);
    CSavegameCatalogue& setup = *MainWindowSetup();

    // VAV 1 through its opening flight (it begins with the level's first tick).
    SetStartLevel({0, 0, 0});
    ASSERT_EQ(SendMessage(window, WM_START_LEVEL, 0, 0), 0);
    ASSERT_NE(MainWindowLevel(), nullptr);
    bool flown = false;
    for (int frame = 0; frame < 200 && !(flown && MainWindowLevel()->get_active_cut_scene() == nullptr); ++frame) {
        SendMessage(window, WM_FRAME, 0, 0);
        flown = flown || MainWindowLevel()->get_active_cut_scene() != nullptr;
    }
    ASSERT_TRUE(flown) << "no opening flight";
    ASSERT_EQ(MainWindowLevel()->get_active_cut_scene(), nullptr) << "the opening never ended";
    rts_environment_c* highland = MainWindowLevel()->get_active_environment();
    ASSERT_NE(highland, nullptr);
    const CVector3 opening = highland->get_camera_position();

    // The camera turned elsewhere, then F5: the quick save is written once its message has faded in.
    highland->update_camera(opening + CVector3(-40.0f, 10.0f, 60.0f), CVector3(0.6f, 0.5f, 0.0f), 0.0f);
    SendMessage(window, WM_FRAME, 0, 0);
    const CVector3 position = highland->get_camera_position();
    const CVector3 rotation = highland->get_camera_rotation();
    ASSERT_GT((position - opening).Length(), 20.0f);
    constexpr WPARAM kF5 = 0x74;
    SendMessage(window, WM_KEYDOWN, kF5, 0);
    SendMessage(window, WM_KEYUP, kF5, 0);
    for (int frame = 0; frame < 100 && setup.savegame_file.IsEmpty(); ++frame)
        SendMessage(window, WM_FRAME, 0, 0);
    ASSERT_STREQ(setup.savegame_file.c_str(), "earth_forces_01.sav") << "no quick save";
    EXPECT_LT((highland->get_camera_position() - position).Length(), 0.01f) << "the view moved by itself";

    // The level is left for the main menu; LOAD GAME, the quick save's line, LOAD.
    LeaveForTheMenuAndLoad(window, setup);
    EXPECT_TRUE(g_menuSaveMenus.loadScreenShown);
    ASSERT_TRUE(IsMessageWindow(window));
    ASSERT_NE(MainWindowLevel(), nullptr);
    EXPECT_STREQ(MainWindowLevel()->get_name().c_str(), "VAV 1");
    ASSERT_EQ(setup.kind, GAME_KIND_CONTINUE);

    // The first frame loads the file; the view is the saved one, and stays so.
    for (int frame = 0; frame < 20; ++frame) {
        SendMessage(window, WM_FRAME, 0, 0);
        rts_environment_c* loaded = MainWindowLevel()->get_active_environment();
        ASSERT_NE(loaded, nullptr);
        EXPECT_LT((loaded->get_camera_position() - position).Length(), 0.01f) << "frame " << frame;
        EXPECT_LT((loaded->get_camera_rotation() - rotation).Length(), 0.001f) << "frame " << frame;
        EXPECT_EQ(MainWindowLevel()->get_active_cut_scene(), nullptr) << "frame " << frame;
    }

    CloseMenuSaveWindow(window);
}

} // namespace
