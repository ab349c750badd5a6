// The recording `./run` replays into "VAV 1" (tools/run/select-army.rec), through the program's main
// window in this process, on the game's archive and its OpenGL renderer on the offscreen display: once
// the opening cut scene is over, its lasso selects the player's army, the five ships and nothing else,
// at the frame steps of a slow and of a quick machine; the pictures `./run` takes from 5 seconds on
// show them selected.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <set>
#include <string>

#include "app/GameRun.h"
#include "app/LevelSession.h"
#include "app/MainWindow.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "interface/Selection.h"
#include "tests/app/QuietDevices.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"

namespace {

using namespace plat;

const std::string kRunArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
const std::string kRunRecording = std::string(BRK_SOURCE_DIR) + "/tools/run/select-army.rec";
// The frame time of ./run's first picture.
constexpr double kFirstPicture = 5.0;

// The names of the selected objects of the level's active environment after `seconds` of frames of
// `step`, the recording replayed.
std::set<std::string> SelectedAfter(double step, double seconds)
{
    GameCommandLine options;
    options.dt = step;
    options.replay = kRunRecording;
    ProgramRun().Configure(options);
    SetLevelEndsRun(false);
    MainWindowDevices devices;
    devices.windowedRenderer = true;
    devices.makeAudio = brktest::MakeNoAudioDevice;
    SetMainWindowDevices(devices);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    std::set<std::string> selected;
    WindowHandle window = CreateMessageWindow("brandelkorum", 320, 240, false, MainWindowProc);
    EXPECT_NE(window, nullptr);
    if (window == nullptr)
        return selected;
    ShowMessageWindow(window);
    SetStartLevel(LevelSession{0, 0, 0});
    SendMessage(window, WM_START_LEVEL, 0, 0);
    rts_layout_c* level = MainWindowLevel();
    EXPECT_NE(level, nullptr);
    const int frames = static_cast<int>(std::lround(seconds / step));
    for (int frame = 0; level != nullptr && frame < frames; ++frame)
        SendMessage(window, WM_FRAME, 0, 0);
    if (level != nullptr && level == MainWindowLevel())
        if (rts_environment_c* environment = level->get_active_environment())
            for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
                if (hud_selection::is_selected(o))
                    selected.insert(o->name.c_str());
    DestroyMessageWindow(window);
    WindowMessage message;
    while (PeekMessage(message))
        if (message.message == WM_QUIT)
            break;
    SetMainWindowDevices(MainWindowDevices());
    ProgramRun().Configure(GameCommandLine());
    return selected;
}

TEST(RunRecording, AfterTheOpeningTheRunsLassoSelectsThePlayersArmy)
{
    startup::register_all();
    CArchivePair archives(kRunArchive.c_str(), nullptr);
    if (!archives.Exists("vav_01.layout"))
        GTEST_SKIP() << "the archive holds no VAV 1";
    const std::set<std::string> army = {"VAV Army 1", "VAV Army 2", "VAV Army 3", "VAV Army 4", "VAV Army 5"};
    for (double step : {0.05, 0.1})
        EXPECT_EQ(SelectedAfter(step, kFirstPicture), army) << "frames of " << step << " s";
}

} // namespace
