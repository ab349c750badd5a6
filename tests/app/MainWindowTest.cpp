// The main window procedure with recording devices: the order of its creation and destruction, the
// frame clock (the first frame at 0, inactive time dropped), a level's start from the tables and
// through the menu, the level-end table through the end-of-mission seam, and input reaching the level.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/GameRun.h"
#include "app/HotkeyTable.h"
#include "app/LevelSession.h"
#include "app/MainWindow.h"
#include "app/PlayerSettings.h"
#include "app/startup/Startup.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "base/registry/RegistryKey.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Window.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"

namespace {

using namespace plat;
using brktest::RecordingAudioDevice;
using brktest::RecordingRenderer;

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

class LoggedRenderer : public RecordingRenderer {
public:
    ~LoggedRenderer() override { Log().push_back("renderer deleted"); }
};

class LoggedAudio : public RecordingAudioDevice {
public:
    ~LoggedAudio() override { Log().push_back("audio deleted"); }
};

renderer_c* MakeRenderer(WindowHandle)
{
    Log().push_back(MainWindowSetup() == nullptr ? "renderer made" : "renderer made after the setup");
    return new LoggedRenderer;
}

CAudioDevice* MakeAudio(WindowHandle)
{
    Log().push_back(MainWindowRenderer() != nullptr ? "audio made after the renderer" : "audio made");
    return new LoggedAudio;
}

struct Frame {
    float time;
    float dt;
};

// A window in the level that records its frames and input, and ends the level when told.
class ProbeWindow : public rts_window_c {
public:
    explicit ProbeWindow(rts_layout_c* level) : rts_window_c("Probe"), level_(level) {}
    ~ProbeWindow() override { Log().push_back("level deleted"); }

    bool update(float time, float dt) override
    {
        frames.push_back({time, dt});
        if (endWith) {
            level_->set_outcome(*endWith);
            return false;
        }
        return true;
    }
    bool left_button_click() override
    {
        Log().push_back("left click");
        return true;
    }
    bool key_hit(uint32_t code) override
    {
        Log().push_back("key hit " + std::to_string(code));
        return true;
    }

    std::vector<Frame> frames;
    std::optional<int> endWith;

private:
    rts_layout_c* level_;
};

// What the end-of-mission seam and the menu seam were asked.
std::vector<EndMissionRequest> g_endScreens;
int g_endScreenAnswer = 0;
int EndScreen(const EndMissionRequest& request)
{
    g_endScreens.push_back(request);
    return g_endScreenAnswer;
}

int g_menuRuns = 0;
std::vector<int> g_menuChoices; // level words the menu chooses in turn (a campaign of the first side); then leave
int Menu(const MainMenuRequest& request)
{
    ++g_menuRuns;
    if (g_menuChoices.empty())
        return 0;
    CSavegameCatalogue* setup = MainWindowSetup();
    setup->kind = 0;
    setup->side = 0;
    setup->level = static_cast<uint32_t>(g_menuChoices.front());
    if (g_menuChoices.front() < 0) { // the tutorial
        setup->kind = GAME_KIND_TUTORIAL;
        setup->level = 0;
    }
    g_menuChoices.erase(g_menuChoices.begin());
    return 1;
}

class MainWindowTest : public testing::Test {
protected:
    MainWindowTest()
    {
        startup::register_all();
        std::filesystem::remove(SettingsFilePath());
        for (const char* name : {"vav_00.layout", "vav_01.layout", "vav_02.layout", "vav_11.layout", "vav_mp_01.layout",
                                 "stone_03.layout"})
            files.Add(name, "LAYOUT\n");
        Log().clear();
        g_endScreens.clear();
        g_endScreenAnswer = 0;
        g_menuRuns = 0;
        g_menuChoices.clear();
        SetEndMissionScreen(EndScreen);
        SetMainMenu(Menu);
        MainWindowDevices devices;
        devices.makeRenderer = MakeRenderer;
        devices.makeAudio = MakeAudio;
        SetMainWindowDevices(devices);
        GameCommandLine options;
        options.dt = 0.25;
        ProgramRun().Configure(options);
        SetLevelEndsRun(false);
    }
    ~MainWindowTest() override
    {
        Close();
        SetEndMissionScreen(nullptr);
        SetMainMenu(nullptr);
        SetMainWindowDevices(MainWindowDevices());
        ProgramRun().Configure(GameCommandLine());
        ProgramHotkeys() = DefaultHotkeys();
    }

    void Open()
    {
        window = CreateMessageWindow("main", 65, 49, false, MainWindowProc);
        ASSERT_NE(window, nullptr);
        ShowMessageWindow(window);
    }
    // Destroys the window if it still lives and runs the queue to the quit; answers the quit's code.
    int Close()
    {
        if (window != nullptr && IsMessageWindow(window))
            DestroyMessageWindow(window);
        window = nullptr;
        WindowMessage message;
        while (PeekMessage(message))
            if (message.message == WM_QUIT)
                return static_cast<int>(message.wParam);
        return -1;
    }
    ProbeWindow* Start(LevelSession session)
    {
        SetStartLevel(session);
        EXPECT_EQ(SendMessage(window, WM_START_LEVEL, 0, 0), 0);
        return Probe();
    }
    // A probe in the running level (a new one for a new level).
    ProbeWindow* Probe()
    {
        rts_layout_c* level = MainWindowLevel();
        if (level == nullptr)
            return nullptr;
        if (auto* probe = dynamic_cast<ProbeWindow*>(level->find_or_null("Probe")))
            return probe;
        auto* probe = new ProbeWindow(level);
        level->add(probe);
        return probe;
    }
    LRESULT Frame() { return SendMessage(window, WM_FRAME, 0, 0); }

    CMemoryFileProvider files;
    brktest::ErrorCapture warnings;
    WindowHandle window = nullptr;
};

TEST_F(MainWindowTest, CreationBuildsTheDevicesThenReadsTheSettingsAndDestructionUndoesItInOrder)
{
    {
        CRegistryWriter writer(HKEY_CURRENT_USER, kSettingsKey);
        writer.WriteDword("MouseSensitivity", 200);
    }
    Open();
    EXPECT_EQ(Log(), (std::vector<std::string>{"renderer made", "audio made after the renderer"}));
    ASSERT_NE(MainWindowSetup(), nullptr);
    CSavegameCatalogue& setup = *MainWindowSetup();
    EXPECT_FLOAT_EQ(setup.options.mouse_sensitivity, 0.78125f); // read after the defaults
    EXPECT_FLOAT_EQ(setup.options.wheel_sensitivity, 0.5f);
    ASSERT_EQ(setup.maps.size(), 7u);
    EXPECT_STREQ(setup.maps[5].name.c_str(), "ROOT (6)");
    EXPECT_FALSE(setup.application_folder.IsEmpty());
    // Between the creation and the first level, frames answer 0 at once.
    EXPECT_EQ(Frame(), 0);

    Start({0, 0, 0});
    setup.options.mouse_sensitivity = 0.25f;
    setup.AddSavegame("Kept", 3, 1, "kept.sav");
    Log().clear();
    DestroyMessageWindow(window);
    window = nullptr;
    EXPECT_EQ(Log(), (std::vector<std::string>{"level deleted", "audio deleted", "renderer deleted"}));
    EXPECT_EQ(MainWindowLevel(), nullptr);
    EXPECT_EQ(MainWindowSetup(), nullptr);
    EXPECT_EQ(Close(), 0); // the quit posted by the destruction
    CRegistryReader reader(HKEY_CURRENT_USER, kSettingsKey);
    std::uint32_t stored = 0;
    ASSERT_TRUE(reader.ReadDword("MouseSensitivity", &stored));
    EXPECT_EQ(stored, 64u);
    CRegistryReader savegame(HKEY_CURRENT_USER, (std::string(kSettingsKey) + "\\Savegame 0").c_str());
    std::uint32_t layout = 0;
    ASSERT_TRUE(savegame.ReadDword("Layout", &layout));
    EXPECT_EQ(layout, 3u);
}

TEST_F(MainWindowTest, TheFirstFrameRunsAtZeroAndInactiveFramesStepNothing)
{
    Open();
    ProbeWindow* probe = Start({0, 0, 0});
    ASSERT_NE(probe, nullptr);
    EXPECT_STREQ(MainWindowLevel()->get_name().c_str(), "VAV 1");
    EXPECT_EQ(Frame(), 0);
    EXPECT_TRUE(MainWindowLevel()->is_active());
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(Frame(), 0);
    SendMessage(window, WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(Frame(), 1);
    SendMessage(window, WM_ENTERMENULOOP, 0, 0);
    SendMessage(window, WM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(Frame(), 1); // a menu loop also stops the frames
    SendMessage(window, WM_EXITMENULOOP, 0, 0);
    EXPECT_EQ(Frame(), 0);
    ASSERT_EQ(probe->frames.size(), 4u);
    const float expected[4][2] = {{0.0f, 0.0f}, {0.25f, 0.25f}, {0.5f, 0.25f}, {0.75f, 0.25f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(probe->frames[i].time, expected[i][0]) << "frame " << i;
        EXPECT_FLOAT_EQ(probe->frames[i].dt, expected[i][1]) << "frame " << i;
    }
}

TEST_F(MainWindowTest, TimeSpentInactiveIsNoFrameStep)
{
    ProgramRun().Configure(GameCommandLine()); // the wall clock
    Open();
    ProbeWindow* probe = Start({0, 0, 0});
    ASSERT_NE(probe, nullptr);
    Frame();
    SendMessage(window, WM_ACTIVATEAPP, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    SendMessage(window, WM_ACTIVATEAPP, 1, 0);
    Frame();
    Frame();
    ASSERT_EQ(probe->frames.size(), 3u);
    EXPECT_EQ(probe->frames[0].time, 0.0f);
    EXPECT_EQ(probe->frames[0].dt, 0.0f);
    EXPECT_LT(probe->frames[2].time, 0.3f) << "the inactive 0.4 s went into the frame clock";
    EXPECT_LT(probe->frames[2].dt, 0.3f);
}

struct EndCase {
    const char* name;
    LevelSession session;
    int outcome;
    int screenAnswer;
    bool screenShown;
    std::optional<LevelSession> next; // the level that follows without the menu; none: the menu
};

TEST_F(MainWindowTest, TheLevelEndTable)
{
    const EndCase cases[] = {
        {"campaign won", {0, 0, 0}, 1, 0, true, LevelSession{0, 0, 1}},
        {"campaign lost", {0, 0, 1}, -1, 0, true, LevelSession{0, 0, 1}},
        {"campaign lost, the menu chosen", {0, 0, 0}, -1, kEndMissionToMenu, true, std::nullopt},
        {"last campaign level won", {0, 0, 10}, 1, 0, false, std::nullopt},
        {"left without a result", {0, 0, 0}, 0, 0, false, std::nullopt},
        {"multiplayer", {1, 0, 0}, 1, 0, true, std::nullopt},
        {"tutorial", {2, 0, 0}, -1, 0, true, std::nullopt},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        g_endScreens.clear();
        g_endScreenAnswer = c.screenAnswer;
        g_menuRuns = 0;
        ProbeWindow* probe = Start(c.session);
        ASSERT_NE(probe, nullptr);
        MainWindowSetup()->level = static_cast<uint32_t>(c.session.level);
        probe->endWith = c.outcome;
        EXPECT_EQ(Frame(), 0); // the window ends the level
        EXPECT_EQ(Frame(), 0); // the level answers false: it ends, and what follows starts
        EXPECT_EQ(g_endScreens.size(), c.screenShown ? 1u : 0u);
        if (c.screenShown && !g_endScreens.empty()) {
            EXPECT_EQ(g_endScreens[0].won, c.outcome > 0);
            EXPECT_EQ(g_endScreens[0].campaignWon, c.session.gameKind == 0 && c.outcome > 0);
            EXPECT_TRUE(g_endScreens[0].firstSide);
        }
        if (c.next) {
            EXPECT_EQ(g_menuRuns, 0);
            ASSERT_NE(MainWindowLevel(), nullptr);
            EXPECT_EQ(MainWindowSession().level, c.next->level);
            EXPECT_EQ(static_cast<int>(MainWindowSetup()->level), c.next->level);
            // The next level starts at time 0 again.
            ProbeWindow* next = Probe();
            Frame();
            ASSERT_EQ(next->frames.size(), 1u);
            EXPECT_EQ(next->frames[0].time, 0.0f);
        } else {
            EXPECT_EQ(g_menuRuns, 1); // the menu, which leaves: the window is gone
            EXPECT_FALSE(IsMessageWindow(window));
        }
        Close();
    }
}

TEST_F(MainWindowTest, TheOutcomeLineAndTheRunThatEndsWithItsLevel)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    GameCommandLine options;
    options.dt = 0.05;
    options.digest = true;
    ProgramRun().Configure(options);
    ProgramRun().SetOutput(out);
    SetLevelEndsRun(true);
    Open();
    ProbeWindow* probe = Start({0, 0, 0});
    ASSERT_NE(probe, nullptr);
    probe->endWith = -1;
    Frame();
    Frame();
    EXPECT_EQ(g_menuRuns, 0);
    EXPECT_EQ(MainWindowLevel(), nullptr);
    EXPECT_TRUE(g_endScreens.empty()); // no end screen waits for a player on a command-line run
    EXPECT_EQ(Close(), 0);             // the window closes, and the run ends with 0
    std::rewind(out);
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    EXPECT_STREQ(line, "tick 1 outcome -1\n");
    std::fclose(out);
    ProgramRun().SetOutput(stdout);
}

TEST_F(MainWindowTest, TheMenuChoosesTheLevelAndALevelOutOfTheTablesGoesBackToIt)
{
    Open();
    g_menuChoices = {11, 1}; // the twelfth campaign level does not exist; the second does
    EXPECT_EQ(SendMessage(window, WM_START_LEVEL, 1, 0), 0);
    EXPECT_EQ(g_menuRuns, 2);
    EXPECT_NE(warnings.Text().find("Level not found!"), std::string::npos) << warnings.Text();
    ASSERT_NE(MainWindowLevel(), nullptr);
    EXPECT_STREQ(MainWindowLevel()->get_name().c_str(), "VAV 2");
    g_menuChoices = {-1}; // the tutorial
    EXPECT_EQ(SendMessage(window, WM_START_LEVEL, 1, 0), 0);
    ASSERT_NE(MainWindowLevel(), nullptr);
    EXPECT_STREQ(MainWindowLevel()->get_name().c_str(), "Tutorial");
    EXPECT_EQ(MainWindowSession().gameKind, 2);
    // Leaving from the menu destroys the window and answers -1.
    EXPECT_EQ(SendMessage(window, WM_START_LEVEL, 1, 0), -1);
    EXPECT_FALSE(IsMessageWindow(window));
    EXPECT_EQ(Close(), 0);
}

TEST_F(MainWindowTest, InputReachesTheLevelThroughTheTranslation)
{
    Open();
    // Without a level every input message is answered 0 and dropped.
    EXPECT_EQ(SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(10, 10)), 0);
    EXPECT_EQ(SendMessage(window, WM_LBUTTONUP, 0, MakeLParam(10, 10)), 0);
    ProbeWindow* probe = Start({0, 0, 0});
    ASSERT_NE(probe, nullptr);
    Frame(); // activates the level, so that its windows take input
    SendMessage(window, WM_SIZE, SIZE_RESTORED, MakeLParam(65, 49));
    Log().clear();
    SendMessage(window, WM_MOUSEMOVE, MK_CONTROL, MakeLParam(10, 10));
    SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MakeLParam(10, 10));
    SendMessage(window, WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, MakeLParam(18, 10));
    SendMessage(window, WM_LBUTTONUP, MK_CONTROL, MakeLParam(18, 10));
    SendMessage(window, WM_KEYDOWN, 'A', 0);
    SendMessage(window, WM_KEYUP, 'A', 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"left click", "key hit 65"}));
    // A minimised window's size is ignored: the scales stay finite.
    SendMessage(window, WM_SIZE, SIZE_MINIMIZED, MakeLParam(0, 0));
    SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MakeLParam(10, 10));
    SendMessage(window, WM_LBUTTONUP, MK_CONTROL, MakeLParam(10, 10));
    EXPECT_EQ(Log().back(), "left click");
}

// The window's place on the desktop through the window layer's recorded calls (a virtual display has
// no window manager to show it): topmost while the player is in the game once a game has started, over
// the whole new desktop after a display change, and the desktop's display mode given back at the end.
class MainWindowDesktopTest : public MainWindowTest {
protected:
    MainWindowDesktopTest() { RecordWindowLayerCalls(&calls); }
    ~MainWindowDesktopTest() override { RecordWindowLayerCalls(nullptr); }
    std::vector<std::string> Calls(WindowHandle of) const
    {
        std::vector<std::string> named;
        for (const WindowLayerCall& call : calls)
            if (call.window == of)
                named.push_back(call.name + " " + std::to_string(call.values[0]) + " " +
                                std::to_string(call.values[1]) + " " + std::to_string(call.values[2]) + " " +
                                std::to_string(call.values[3]));
        return named;
    }
    std::vector<WindowLayerCall> calls;
};

TEST_F(MainWindowDesktopTest, TheWindowIsTopmostWhileActiveOnceAGameHasStarted)
{
    Open();
    SendMessage(window, WM_ACTIVATEAPP, 0, 0); // no game yet: the stacking stays as it is
    SendMessage(window, WM_ACTIVATEAPP, 1, 0);
    EXPECT_TRUE(Calls(window).empty());
    ASSERT_NE(Start({0, 0, 0}), nullptr);
    SendMessage(window, WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(IsWindowTopmost(window));
    SendMessage(window, WM_ACTIVATEAPP, 1, 0);
    EXPECT_TRUE(IsWindowTopmost(window));
    EXPECT_EQ(Calls(window), (std::vector<std::string>{"SetWindowTopmost 0 0 0 0", "SetWindowTopmost 1 0 0 0"}));
}

TEST_F(MainWindowDesktopTest, ADisplayChangeCoversTheNewDesktopAndTheEndGivesTheDisplayModeBack)
{
    Open();
    ASSERT_NE(Start({0, 0, 0}), nullptr);
    EXPECT_EQ(SendMessage(window, WM_DISPLAYCHANGE, 32, MakeLParam(800, 600)), 0);
    EXPECT_EQ(Calls(window), (std::vector<std::string>{"MoveWindow 0 0 800 600"}));
    const WindowHandle closed = window;
    EXPECT_EQ(Close(), 0);
    ASSERT_EQ(Calls(closed).size(), 2u);
    EXPECT_EQ(Calls(closed)[1], "RestoreDesktopDisplayMode 0 0 0 0");
}

} // namespace
