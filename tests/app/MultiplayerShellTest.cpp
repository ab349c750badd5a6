// The multiplayer game object in the main window: made for every start through the menu (its session
// prepared with the application GUID and handed to the menu), kept only into a multiplayer level whose
// session is open (the menu hosts one on loopback), the level's command hook and its dispatcher's level
// while it lives; a frame's steps in order around the level's update and render, a frame held back
// stepping nothing, the session clock restarted on the first stepped frame; and the dispatcher letting
// go of the level before the level is deleted, the game object after it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/GameRun.h"
#include "app/HotkeyTable.h"
#include "app/LevelSession.h"
#include "app/MainWindow.h"
#include "app/NetworkGame.h"
#include "app/PlayerSettings.h"
#include "app/startup/Startup.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "net/MultiplayerGame.h"
#include "net/SessionInfo.h"
#include "platform/settings/SettingsStore.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"

namespace {

using namespace plat;
using shell_log_t = std::vector<std::string>;

shell_log_t& ShellLog()
{
    static shell_log_t log;
    return log;
}

std::string Num(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// The game object of the shell, logging its frame steps (and forwarding them); it can hold frames back.
class RecordingGame : public CMultiplayerGame {
public:
    RecordingGame() { ShellLog().push_back("game made"); }
    ~RecordingGame() override
    {
        ShellLog().push_back(MainWindowLevel() == nullptr ? "game deleted" : "game deleted while the level lives");
    }
    void ProcessReceived() override
    {
        ShellLog().push_back("ProcessReceived");
        CMultiplayerGame::ProcessReceived();
    }
    void UpdateStart() override
    {
        ShellLog().push_back("UpdateStart");
        CMultiplayerGame::UpdateStart();
    }
    bool FrameGate() override
    {
        bool open = CMultiplayerGame::FrameGate();
        if (holdFrames > 0) {
            --holdFrames;
            open = false;
        }
        ShellLog().push_back(open ? "FrameGate open" : "FrameGate shut");
        return open;
    }
    void SynchronizeWorld(float time) override
    {
        ShellLog().push_back("SynchronizeWorld " + Num(time));
        CMultiplayerGame::SynchronizeWorld(time);
    }

    static CMultiplayerGame* Make() { return new RecordingGame; }
    static inline int holdFrames = 0;
};

RecordingGame* Game() { return static_cast<RecordingGame*>(MainWindowGame()); }

// A window in the level that logs its update and render and ends the level when told.
class ShellProbeWindow : public rts_window_c {
public:
    explicit ShellProbeWindow(rts_layout_c* level) : rts_window_c("Probe"), level_(level) {}
    ~ShellProbeWindow() override
    {
        const CMultiplayerGame* game = MainWindowGame();
        ShellLog().push_back(game == nullptr                                ? "level deleted"
                        : game->GetDispatcher()->GetLevel() == nullptr ? "level deleted, the dispatcher let go"
                                                                       : "level deleted, the dispatcher holds it");
    }
    bool update(float time, float dt) override
    {
        ShellLog().push_back("update " + Num(time) + " " + Num(dt));
        if (endWith) {
            level_->set_outcome(*endWith);
            return false;
        }
        return true;
    }
    void render(float, float, float) override { ShellLog().push_back("render"); }

    std::optional<int> endWith;

private:
    rts_layout_c* level_;
};

// What the menu does: the game it sets up, whether it hosts a session first; what it was given.
struct MenuPlan {
    bool leave = false;
    std::uint32_t kind = 0; // the setup's game kind
    bool host = false;
};
std::vector<MenuPlan> g_plans;
std::vector<CNetSession*> g_menuSessions;

// Keeps sessions on 127.0.0.1 and gives the process a session port that no socket holds now.
void UseFreshPort()
{
    setenv("BRANDELKORUM_NET_LOOPBACK", "1", 1);
    int sock = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    close(sock);
    setenv("BRANDELKORUM_NET_PORT", std::to_string(ntohs(address.sin_port)).c_str(), 1);
}

int ShellMenu(const MainMenuRequest& request)
{
    ShellLog().push_back("menu");
    g_menuSessions.push_back(request.session);
    if (g_plans.empty() || g_plans.front().leave)
        return 0;
    const MenuPlan plan = g_plans.front();
    g_plans.erase(g_plans.begin());
    CSavegameCatalogue* setup = MainWindowSetup();
    setup->kind = plan.kind;
    setup->side = 0;
    setup->level = 0;
    if (plan.host && request.session != nullptr) {
        UseFreshPort();
        CSessionInfo info;
        info.SetGuid(*request.session->GetApplicationGuidAddress());
        info.SetName("shell");
        info.SetFlags(DPSESSION_KEEPALIVE);
        request.session->CreateSession(&info, "hal");
    }
    return 1;
}

class MultiplayerShell : public testing::Test {
protected:
    MultiplayerShell()
    {
        startup::register_all();
        std::filesystem::remove(SettingsFilePath());
        for (const char* name : {"vav_01.layout", "vav_mp_01.layout"})
            files.Add(name, "LAYOUT\n");
        ShellLog().clear();
        g_plans.clear();
        g_menuSessions.clear();
        RecordingGame::holdFrames = 0;
        previousMaker = SetMultiplayerGameMaker(RecordingGame::Make);
        SetMainMenu(ShellMenu);
        SetEndMissionScreen(nullptr); // straight back to the menu
        MainWindowDevices devices;
        devices.makeRenderer = [](WindowHandle) -> renderer_c* { return new brktest::RecordingRenderer; };
        devices.makeAudio = [](WindowHandle) -> CAudioDevice* { return new brktest::RecordingAudioDevice; };
        SetMainWindowDevices(devices);
        GameCommandLine options;
        options.dt = 0.25;
        ProgramRun().Configure(options);
        SetLevelEndsRun(false);
        Open();
    }
    ~MultiplayerShell() override
    {
        Close();
        SetMultiplayerGameMaker(previousMaker);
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
        SendMessage(window, WM_ACTIVATEAPP, 1, 0);
    }
    // Destroys the window if it still lives and runs the queue to the quit.
    void Close()
    {
        if (window != nullptr && IsMessageWindow(window))
            DestroyMessageWindow(window);
        window = nullptr;
        WindowMessage message;
        while (PeekMessage(message))
            if (message.message == WM_QUIT)
                break;
    }
    // Starts through the menu; the probe in the level that follows (null when none).
    ShellProbeWindow* StartThroughMenu(LRESULT expected = 0)
    {
        EXPECT_EQ(SendMessage(window, WM_START_LEVEL, 1, 0), expected);
        rts_layout_c* level = MainWindowLevel();
        if (level == nullptr)
            return nullptr;
        auto* probe = new ShellProbeWindow(level);
        level->add(probe);
        return probe;
    }
    LRESULT Frame() { return SendMessage(window, WM_FRAME, 0, 0); }

    CMemoryFileProvider files;
    brktest::ErrorCapture warnings;
    WindowHandle window = nullptr;
    MultiplayerGameMaker previousMaker = nullptr;
};

} // namespace

TEST_F(MultiplayerShell, TheGameObjectIsMadeForTheMenuAndKeptOnlyIntoAMultiplayerLevelWithAnOpenSession)
{
    struct Case {
        const char* name;
        MenuPlan plan;
        bool kept;
    };
    const Case cases[] = {
        {"a campaign", {false, 0, false}, false},
        {"a campaign with a session", {false, 0, true}, false},
        {"a multiplayer level without a session", {false, GAME_KIND_MULTIPLAYER, false}, false},
        {"a multiplayer level with an open session", {false, GAME_KIND_MULTIPLAYER, true}, true},
    };
    const auto application = NetworkApplicationId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (window == nullptr)
            Open();
        ShellLog().clear();
        g_menuSessions.clear();
        g_plans = {c.plan, MenuPlan{true}}; // then the menu after the level leaves the program
        ShellProbeWindow* probe = StartThroughMenu();
        ASSERT_NE(probe, nullptr);
        ASSERT_EQ(g_menuSessions.size(), 1u);
        ASSERT_NE(g_menuSessions[0], nullptr) << "the menu gets the game object's session";
        if (c.kept) {
            EXPECT_EQ(ShellLog(), (shell_log_t{"game made", "menu"}));
            ASSERT_NE(Game(), nullptr);
            EXPECT_EQ(Game()->GetSession(), g_menuSessions[0]);
            EXPECT_EQ(std::memcmp(Game()->GetSession()->GetApplicationGuidAddress()->bytes, application.data(), 16), 0);
            EXPECT_TRUE(Game()->GetSession()->IsHost());
            EXPECT_EQ(MainWindowLevel()->get_hook(), Game());
            EXPECT_EQ(Game()->GetDispatcher()->GetLevel(), MainWindowLevel());
        } else {
            // Deleted before the level is made; the level has no hook.
            EXPECT_EQ(ShellLog(), (shell_log_t{"game made", "menu", "game deleted"}));
            EXPECT_EQ(Game(), nullptr);
            EXPECT_EQ(MainWindowLevel()->get_hook(), nullptr);
        }
        // The level ends without a result: it goes, then the game object; the menu gets a new one.
        probe->endWith = 0;
        ShellLog().clear();
        while (MainWindowLevel() != nullptr && ShellLog().size() < 20)
            Frame();
        // (The window ends the level in one frame; the level answers false in the next.)
        const shell_log_t ended = c.kept
                                ? shell_log_t{"ProcessReceived",
                                        "UpdateStart",
                                        "FrameGate shut",
                                        "ProcessReceived",
                                        "UpdateStart",
                                        "FrameGate open",
                                        "update 0 0",
                                        "render",
                                        "SynchronizeWorld 0",
                                        "ProcessReceived",
                                        "UpdateStart",
                                        "FrameGate open",
                                        "level deleted, the dispatcher let go",
                                        "game deleted",
                                        "game made",
                                        "menu",
                                        "game deleted"}
                                : shell_log_t{"update 0 0", "render", "level deleted", "game made", "menu", "game deleted"};
        EXPECT_EQ(ShellLog(), ended);
        EXPECT_EQ(Game(), nullptr);
        EXPECT_FALSE(IsMessageWindow(window)); // the menu left the program
        Close();
    }
}

TEST_F(MultiplayerShell, AFrameRunsTheGamesStepsAroundTheLevelsAndAFrameHeldBackStepsNothing)
{
    g_plans = {MenuPlan{false, GAME_KIND_MULTIPLAYER, true}};
    ShellProbeWindow* probe = StartThroughMenu();
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(Game(), nullptr);
    CNetSession* session = Game()->GetSession();
    ShellLog().clear();
    // The host alone: the first frame starts the ping round and waits for the start time.
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(ShellLog(), (shell_log_t{"ProcessReceived", "UpdateStart", "FrameGate shut"}));
    // The session clock runs on meanwhile; the first stepped frame restarts it at 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ShellLog().clear();
    EXPECT_EQ(Frame(), 0);
    EXPECT_LT(session->ClockSeconds(), 0.5f);
    EXPECT_TRUE(Game()->GetStartState().started);
    EXPECT_EQ(ShellLog(), (shell_log_t{"ProcessReceived", "UpdateStart", "FrameGate open", "update 0 0", "render",
                            "SynchronizeWorld 0"}));
    EXPECT_NE(warnings.Text().find("oto ping max:"), std::string::npos) << warnings.Text();

    // A frame held back steps and draws nothing; the next goes on with the next step.
    ShellLog().clear();
    RecordingGame::holdFrames = 1;
    Frame();
    Frame();
    EXPECT_EQ(ShellLog(), (shell_log_t{"ProcessReceived", "UpdateStart", "FrameGate shut", "ProcessReceived", "UpdateStart",
                            "FrameGate open", "update 0.25 0.25", "render", "SynchronizeWorld 0.25"}));
    EXPECT_EQ(MainWindowTime(), 0.5);
}

TEST_F(MultiplayerShell, TheWindowsDestructionLetsTheDispatcherGoOfTheLevelThenDeletesTheGame)
{
    g_plans = {MenuPlan{false, GAME_KIND_MULTIPLAYER, true}};
    ASSERT_NE(StartThroughMenu(), nullptr);
    ASSERT_NE(Game(), nullptr);
    ShellLog().clear();
    DestroyMessageWindow(window);
    EXPECT_EQ(ShellLog(), (shell_log_t{"level deleted, the dispatcher let go", "game deleted"}));
    EXPECT_EQ(Game(), nullptr);
}

TEST_F(MultiplayerShell, ALevelStillRunningOnTheGameObjectGoesBeforeItWhenTheMenuStartsAgain)
{
    g_plans = {MenuPlan{false, GAME_KIND_MULTIPLAYER, true}, MenuPlan{false, 0, false}};
    ASSERT_NE(StartThroughMenu(), nullptr);
    ShellLog().clear();
    ASSERT_NE(StartThroughMenu(), nullptr);
    EXPECT_EQ(ShellLog(),
              (shell_log_t{"level deleted, the dispatcher let go", "game deleted", "game made", "menu", "game deleted"}));
    EXPECT_EQ(MainWindowLevel()->get_hook(), nullptr);
}
