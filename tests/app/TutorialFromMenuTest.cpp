// The tutorial as a new player starts it: the program's main window in this process, on the game's
// archive with the game's own menus, its OpenGL renderer on the offscreen display. The pointer moves
// onto TUTORIAL and clicks it through the window's messages; the menu sets the tutorial's game kind and
// the lesson starts. The tutorial's synthetic player (TutorialLesson.h) then goes through the whole
// lesson under that kind: every one of its objective lines in order, then its outcome, won. With no sound
// device, frame by frame: each stage's objective is drawn from the frame after it was selected until the
// stage is passed, and every line the instructor says is drawn as text.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/FrontEndScreens.h"
#include "app/GameRun.h"
#include "app/LevelSession.h"
#include "app/LevelTables.h"
#include "app/MainWindow.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "frontend/MenuScreen.h"
#include "interface/Messages.h"
#include "script/ScriptHost.h"
#include "tests/app/QuietDevices.h"
#include "tests/app/TutorialLesson.h"
#include "tests/support/SyntheticPointer.h"
#include "tests/support/TestSupport.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"
#include "world/sound/Speech.h"

namespace {

using namespace plat;

const std::string kMenuTutorialArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
constexpr const char* kMenuTutorialScript = "menu\\script_menu.sss";
constexpr int kMenuTutorialWidth = 320, kMenuTutorialHeight = 240;

// What the level's text windows drew in the frames of one objective.
struct ObjectiveFrames {
    int frames = 0;  // frames after the one that selected it
    int missing = 0; // of those, frames that did not draw it
};

// The objective's text as the display wraps it, its breaks back to blanks.
std::string Unwrapped(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// Records what the objective display and the announcements drew in the frame just rendered.
void WatchTextWindows(std::map<int, ObjectiveFrames>& objectives, int& lastObjective, std::set<std::string>& said)
{
    rts_layout_c* level = MainWindowLevel();
    if (level == nullptr)
        return;
    auto* display = dynamic_cast<rts_objective_display_c*>(level->find_or_null("Objectives"));
    auto* announcements = dynamic_cast<rts_announcement_system_c*>(level->find_or_null("Announcements"));
    ASSERT_NE(display, nullptr);
    ASSERT_NE(announcements, nullptr);
    if (const rts_speech_c* speech = announcements->shown_speech())
        said.insert(speech->get_name().c_str());
    const int index = level->get_objective_index();
    if (index != lastObjective) {
        lastObjective = index; // the display fades in from nothing in this frame
        return;
    }
    ObjectiveFrames& seen = objectives[index];
    ++seen.frames;
    if (!display->is_shown() || Unwrapped(display->text()) != level->get_current_objective().c_str())
        ++seen.missing;
}

// The main menu's runs: the first is the game's own; any later one (after the lesson) leaves the program.
int g_menuTutorialMenus = 0;
int MenuTutorialMainMenu(const MainMenuRequest& request)
{
    return g_menuTutorialMenus++ == 0 ? ShowMainMenu(request) : 0;
}

// The middle of TUTORIAL on the window, where the game's menu script places it on its frame (the frame
// centred on the menus' screen, which is the window's own at this size).
bool TutorialButtonOnWindow(int& x, int& y)
{
    CScriptHost host;
    LoadMenuScript(host, kMenuTutorialScript);
    CStr frame("MAIN_MENU_FRAME"), control("BUTTON_TUTORIAL");
    float fx = 0, fy = 0, width = 0, height = 0;
    if (!MenuQuery(&host, "getButtonData", nullptr, &frame, &control, &fx, &fy, &width, &height))
        return false;
    const plat::ui::Point screen = MenuScreenSize(kMenuTutorialWidth, kMenuTutorialHeight);
    if (screen.x != kMenuTutorialWidth || screen.y != kMenuTutorialHeight)
        return false; // a scaled menu would need its window points mapped
    const plat::ui::Point origin = MenuFrameOrigin(screen.x, screen.y);
    x = MenuPosition(origin.x, fx) + static_cast<int>(width / 2);
    y = MenuPosition(origin.y, fy) + static_cast<int>(height / 2);
    return x > 0 && y > 0 && x < kMenuTutorialWidth && y < kMenuTutorialHeight;
}

TEST(TutorialFromMenu, TutorialClickedInTheMenuStartsTheLessonWhichThePlayerFinishesToTheWin)
{
    startup::register_all();
    CArchivePair archives(kMenuTutorialArchive.c_str(), nullptr);
    if (!archives.Exists("vav_00.layout"))
        GTEST_SKIP() << "the archive holds no tutorial";
    const std::string folder = brktest::MakeTempDir("tutorial-menu");
    tutorial_lesson::WriteLesson(folder + "/lesson.rec");
    int buttonX = 0, buttonY = 0;
    ASSERT_TRUE(TutorialButtonOnWindow(buttonX, buttonY)) << "TUTORIAL is not on the window";

    RegisterFrontEndScreens();
    g_menuTutorialMenus = 0;
    SetMainMenu(MenuTutorialMainMenu);
    SetEndMissionScreen(nullptr); // the stand-in: to the menu at once
    MainWindowDevices devices;
    devices.windowedRenderer = true;
    devices.makeAudio = brktest::MakeNoAudioDevice; // what the instructor says can only be read
    SetMainWindowDevices(devices);
    // The lesson's run as TutorialTest gives it to the program: frames of five ticks, the digest and
    // objective lines (into a file here), the lesson's recording replayed into the level.
    GameCommandLine options;
    options.dt = tutorial_lesson::kFrame;
    options.ticks = 24000;
    options.digest = true;
    options.replay = folder + "/lesson.rec";
    ProgramRun().Configure(options);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ProgramRun().SetOutput(out);
    SetLevelEndsRun(false);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    WindowHandle window =
        CreateMessageWindow("brandelkorum", kMenuTutorialWidth, kMenuTutorialHeight, false, MainWindowProc);
    ASSERT_NE(window, nullptr);
    ShowMessageWindow(window);
    ASSERT_NE(MainWindowRenderer(), nullptr) << "no OpenGL on the offscreen display";
    // TUTORIAL, pointed at and clicked; a close request after it ends the menu should the click miss.
    brktest::PushPointerClick(buttonX, buttonY);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    brktest::PushDesktopEvent(quit);
    EXPECT_EQ(SendMessage(window, WM_START_LEVEL, 1, 0), 0) << "the menu started no level";
    ASSERT_NE(MainWindowLevel(), nullptr);
    ASSERT_NE(MainWindowSetup(), nullptr);
    EXPECT_EQ(MainWindowSetup()->kind, static_cast<std::uint32_t>(kSetupKindTutorial));
    EXPECT_EQ(MainWindowSession().gameKind, kGameKindTutorial);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); // the close request the menu did not need

    // The lesson, frame by frame, until its level has ended and the menu after it left the program
    // (or the run's ticks are spent).
    std::map<int, ObjectiveFrames> shownObjectives;
    std::set<std::string> said;
    int lastObjective = -1;
    for (int frame = 0; frame < 6000 && IsMessageWindow(window) && g_menuTutorialMenus < 2; ++frame) {
        SendMessage(window, WM_FRAME, 0, 0);
        WatchTextWindows(shownObjectives, lastObjective, said);
    }
    if (IsMessageWindow(window))
        DestroyMessageWindow(window);
    WindowMessage message;
    while (PeekMessage(message))
        if (message.message == WM_QUIT)
            break;

    std::fflush(out);
    std::rewind(out);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        text.append(buffer, n);
    std::fclose(out);
    ProgramRun().SetOutput(stdout);
    std::vector<int> objectives;
    int outcome = 0;
    std::size_t at = 0;
    while ((at = text.find(" objective ", at)) != std::string::npos)
        objectives.push_back(std::atoi(text.c_str() + (at += 11)));
    if (const std::size_t o = text.find(" outcome "); o != std::string::npos)
        outcome = std::atoi(text.c_str() + o + 9);
    std::vector<int> expected;
    for (int objective = 1; objective <= 18; ++objective)
        expected.push_back(objective);
    EXPECT_EQ(objectives, expected) << text;
    EXPECT_EQ(outcome, 1) << text;

    // Every objective stayed on screen all the while its stage ran.
    EXPECT_EQ(shownObjectives.size(), 19u);
    for (const auto& [objective, seen] : shownObjectives) {
        EXPECT_GT(seen.frames, 0) << "objective " << objective;
        EXPECT_EQ(seen.missing, 0) << "objective " << objective << " missing in " << seen.missing << " of "
                                   << seen.frames << " frames";
    }
    // Every line of the instructor was shown as text, with no sound device to hear it.
    const std::set<std::string> lines = {"Welcome", "Camera", "Click",    "Lasso",   "Group", "Tab",     "Move",
                                         "Stop",    "Attack", "Research", "Harvest", "Dock",  "Rally",   "Build",
                                         "Toolbar", "Radar",  "Places",   "Leave",   "Pause", "Waiting", "Done"};
    EXPECT_EQ(said, lines);

    SetMainMenu(nullptr);
    SetEndMissionScreen(nullptr);
    SetLoadingWindowMaker(nullptr);
    SetSavegameNameMeasure(nullptr);
    SetMainWindowDevices(MainWindowDevices());
    ProgramRun().Configure(GameCommandLine());
}

} // namespace
