// The savegame list across starts of the game program: each run is a program of its own on one home
// folder (BRANDELKORUM_HOME), as a player starts the game again. The list each run leaves in the settings
// is read back as the next start reads it. A quick save in VAV 1 and the start of VAV 2 leave VAV 1's
// records listed, with their file, which loads; VAV 1 started again keeps one start record; a name
// longer than the settings keep (written by an older game), between two short ones, is listed cut and
// the list goes on. A quick save still fading in when the player leaves VAV 1 (Esc, Esc) or the window is
// asked to close is written then, listed after the restart, and loads the game of that moment; these
// runs go through the program's main window and message loop in this process, so that the close request
// comes at a frame of the test's choosing.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "app/MainWindow.h"
#include "app/MessageLoop.h"
#include "app/PlayerSettings.h"
#include "app/WorldDigest.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "base/registry/RegistryKey.h"
#include "interface/SaveGameSystem.h"
#include "tests/app/FakeGameSetup.h"
#include "tests/app/QuietDevices.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/SyntheticPointer.h"
#include "tests/support/TestSupport.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"
#include "world/level/LevelSeed.h"
#include "world/level/Savegame.h"

namespace {

const std::string kListGame = std::string(BRK_BINARY_DIR) + "/brandelkorum";
const std::string kListArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";

// While it lives, this process's settings and user files are those of `home` (as the program's runs).
class HomeScope {
public:
    explicit HomeScope(const std::string& home)
    {
        const char* earlier = std::getenv("BRANDELKORUM_HOME");
        earlier_ = earlier != nullptr ? earlier : "";
        ::setenv("BRANDELKORUM_HOME", home.c_str(), 1);
    }
    ~HomeScope() { ::setenv("BRANDELKORUM_HOME", earlier_.c_str(), 1); }
    HomeScope(const HomeScope&) = delete;
    HomeScope& operator=(const HomeScope&) = delete;

private:
    std::string earlier_;
};

// One run of the game program on the home folder; `keys` is a recording's text after its header.
void RunOnHome(const std::string& home, const std::string& level, int ticks, const std::string& keys = "")
{
    std::string replay;
    if (!keys.empty()) {
        FILE* f = std::fopen((home + "/keys.rec").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(("UI_REGISTER\n\n" + keys).c_str(), f);
        std::fclose(f);
        replay = " --replay ./keys.rec";
    }
    const HomeScope scope(home);
    const brktest::GameProgramRun run = brktest::RunGameProgram(
        kListGame,
        "--headless --level " + level + " --size 64x48 --draw-every 20 --dt 0.05 --seed 1 --ticks " +
            std::to_string(ticks) + replay,
        "savegame-list", home);
    ASSERT_EQ(run.exitCode, 0) << level << ": " << run.err;
}

// The list as the program's next start reads it from the home folder.
std::vector<SavegameEntry> ListedOn(const std::string& home)
{
    const HomeScope scope(home);
    brktest::FakeGameSetup setup;
    LoadSavegameIndex(&setup);
    return setup.savegames;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// VAV 1 (a level of the tables bears its title as its name) with a savegame file loaded into it, on the
// archives the caller opened.
struct LoadedVavOne {
    LoadedVavOne(const std::string& path, const std::string& entry)
    {
        renderer.log.recording = false;
        audio.log.recording = false;
        level.load("vav_01.layout");
        level.activate();
        const auto failure = level.load_game(path.c_str(), entry.c_str());
        ok = !failure.has_value();
        error = failure ? savegame_error_text(*failure) : "";
    }
    brktest::RecordingRenderer renderer;
    brktest::RecordingAudioDevice audio;
    rts_layout_c level{"VAV 1", &renderer, &audio, nullptr, nullptr, nullptr, ""};
    bool ok = false;
    std::string error;
};

TEST(SavegameListAfterRestart, AQuickSaveInVavOneStaysListedAfterVavTwoStartsAndLoads)
{
    const std::string home = brktest::MakeTempDir("list-home");
    // F5 at 40 s of VAV 1 (after its opening cut scene), as a player presses it.
    RunOnHome(home, "vav_01", 1000, "KeyDown 40 CODE=116\nKeyUp 40.05 CODE=116\nKeyHit 40.05 CODE=116\n");
    RunOnHome(home, "vav_02", 20);
    const std::vector<SavegameEntry> list = ListedOn(home);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(StartsWith(list[0].name, "VAV 1 start: ")) << list[0].name;
    EXPECT_EQ(list[0].data, "");
    EXPECT_TRUE(StartsWith(list[1].name, "VAV 1 quick save: ")) << list[1].name;
    EXPECT_EQ(list[1].data, "earth_forces_01.sav");
    EXPECT_TRUE(StartsWith(list[2].name, "VAV 2 start: ")) << list[2].name;
    EXPECT_EQ(list[2].layout, 1);
    // The game's own descriptions fit the settings whole: the mission and the time kept, the objective
    // shortened between them.
    for (const SavegameEntry& e : list)
        EXPECT_LE(e.name.size(), SAVEGAME_NAME_BYTES) << e.name;
    EXPECT_TRUE(list[1].name.size() > 9 && list[1].name.compare(list[1].name.size() - 9, 4, " 00:") == 0)
        << list[1].name;

    // VAV 1 started again (its start record is made after its opening cut scene of 3 s): the record of
    // its earlier start is replaced, not doubled, and the new one comes last.
    RunOnHome(home, "vav_01", 120);
    const std::vector<SavegameEntry> again = ListedOn(home);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].name, list[1].name);
    EXPECT_EQ(again[0].data, list[1].data);
    EXPECT_EQ(again[1].name, list[2].name);
    EXPECT_EQ(again[2].name, list[0].name);

    // The quick save's file loads into VAV 1.
    startup::register_all();
    const world_seed_scope_c seed(1u);
    brktest::ErrorCapture errors;
    CArchivePair archives(kListArchive.c_str(), nullptr);
    LoadedVavOne loaded(home + "/" + list[1].data, list[1].data);
    EXPECT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(errors.Text(), "");
}

TEST(SavegameListAfterRestart, ALongNameBetweenTwoShortOnesIsListedCutAndTheListGoesOn)
{
    const std::string home = brktest::MakeTempDir("list-home");
    const std::string longName = "A game named at length, " + std::string(200, 'x');
    struct Stored {
        std::string name;
        const char* file;
    };
    const Stored stored[] = {{"Short one", "a.sav"}, {longName, "b.sav"}, {"Short two", "c.sav"}};
    {
        const HomeScope scope(home);
        for (int i = 0; i < 3; ++i) {
            CRegistryWriter writer(HKEY_CURRENT_USER,
                                   (std::string(kSettingsKey) + "\\Savegame " + std::to_string(i)).c_str());
            ASSERT_TRUE(writer.WriteString(nullptr, stored[i].name.c_str()));
            ASSERT_TRUE(writer.WriteDword("Species", 0));
            ASSERT_TRUE(writer.WriteDword("Layout", static_cast<std::uint32_t>(i)));
            ASSERT_TRUE(writer.WriteString("Data", stored[i].file));
        }
    }
    RunOnHome(home, "vav_02", 20);
    const std::vector<SavegameEntry> list = ListedOn(home);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, "Short one");
    EXPECT_EQ(list[1].name, longName.substr(0, SAVEGAME_NAME_BYTES));
    EXPECT_EQ(list[2].name, "Short two");
    EXPECT_TRUE(StartsWith(list[3].name, "VAV 2 start: ")) << list[3].name;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].data, stored[i].file);
        EXPECT_EQ(list[i].layout, i);
    }
}

// ---- a quick save still fading in when the level is left or the window closed

// The layouts' FADE_TIME of the save message: F5's save would run this long after the key.
constexpr double kSaveFadeIn = 1.5;

// A player's presses of a key (down, up and hit at one stamp) from `from` on, every 0.1 s, `count` times.
std::string Presses(int code, double from, int count)
{
    std::string text;
    char line[160];
    for (int i = 0; i < count; ++i) {
        const double at = from + 0.1 * i;
        std::snprintf(line, sizeof line, "KeyDown %.2f CODE=%d\nKeyUp %.2f CODE=%d\nKeyHit %.2f CODE=%d\n", at, code,
                      at, code, at, code);
        text += line;
    }
    return text;
}

struct QuickSaveCut {
    const char* name;
    std::string keys; // the recording after its header: F5 at 40 s of VAV 1, and what follows
    double closeAt;   // the frame time of the window's close request; 0: none, the recording leaves
};

void PrintTo(const QuickSaveCut& cut, std::ostream* os) { *os << cut.name; }

class QuickSaveCutShort : public ::testing::TestWithParam<QuickSaveCut> {};

// The program as the player runs it, through its main window and message loop, in this process: VAV 1
// on the recording, F5 at 40 s, then the level left or the window's close request before the save
// message has faded in. The game of that moment (its tick and digest) is kept; then the program ends as
// it would, the settings written. After a restart the quick save is listed, and its file loads that game.
TEST_P(QuickSaveCutShort, TheSaveIsWrittenAtOnceListedAfterARestartAndLoadsTheGameOfThatTick)
{
    const QuickSaveCut& cut = GetParam();
    startup::register_all();
    CArchivePair archives(kListArchive.c_str(), nullptr);
    if (!archives.Exists("vav_01.layout"))
        GTEST_SKIP() << "the archive holds no VAV 1";
    const std::string home = brktest::MakeTempDir("list-home");
    {
        FILE* f = std::fopen((home + "/keys.rec").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(("UI_REGISTER\n\n" + cut.keys).c_str(), f);
        std::fclose(f);
    }
    std::int64_t tick = -1; // the game as the level was left or the window asked to close
    std::string digest;
    {
        const HomeScope scope(home);
        const world_seed_scope_c seed(1u);
        GameCommandLine options;
        options.dt = 0.05;
        options.drawEvery = 0;
        options.replay = home + "/keys.rec";
        ProgramRun().Configure(options);
        SetLevelEndsRun(true);
        MainWindowDevices devices;
        devices.makeRenderer = brktest::MakeQuietRenderer;
        devices.makeAudio = brktest::MakeNoAudioDevice;
        SetMainWindowDevices(devices);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        plat::WindowHandle window = plat::CreateMessageWindow("brandelkorum", 64, 48, false, MainWindowProc);
        ASSERT_NE(window, nullptr);
        plat::ShowMessageWindow(window);
        SetStartLevel(LevelSession{0, 0, 0});
        plat::SendMessage(window, WM_START_LEVEL, 0, 0);
        rts_layout_c* level = MainWindowLevel();
        ASSERT_NE(level, nullptr);
        const auto* saving = dynamic_cast<const rts_save_game_system_c*>(level->find_window("Saving"));
        ASSERT_NE(saving, nullptr);
        // (The frame clock starts over at the level's first frame.)
        int frames = 0;
        const auto due = [&] { return cut.closeAt > 0.0 && frames > 0 && MainWindowTime() + 1e-6 >= cut.closeAt; };
        for (; frames < 1200 && !level->has_ended() && !due(); ++frames)
            plat::SendMessage(window, WM_FRAME, 0, 0);
        ASSERT_TRUE(cut.closeAt > 0.0 ? due() : level->has_ended()) << MainWindowTime();
        // F5 was taken, and its message had not faded in by the last frame.
        const double last = MainWindowTime() - MainWindowDelta();
        EXPECT_LE(saving->get_message_start(), last);
        EXPECT_LT(last, saving->get_message_start() + kSaveFadeIn);
        tick = GameRunControl::TicksRun(*level);
        digest = DigestLines(tick, ComputeWorldDigest(*level));
        if (cut.closeAt > 0.0) {
            SDL_Event close{};
            close.type = SDL_WINDOWEVENT;
            close.window.event = SDL_WINDOWEVENT_CLOSE; // the main window's (window id 0)
            brktest::PushDesktopEvent(close);
        }
        // The program's loop runs on until the quit: after the leave the level fades out (Esc skips it)
        // and the run ends with it; the close request ends it at once.
        EXPECT_EQ(RunMessageLoop(window), 0);
        EXPECT_FALSE(plat::IsMessageWindow(window));
        SetMainWindowDevices(MainWindowDevices());
        ProgramRun().Configure(GameCommandLine());
        SetLevelEndsRun(false);
    }
    EXPECT_GE(tick, 800); // at or after F5
    const std::vector<SavegameEntry> list = ListedOn(home);
    const auto quick = std::find_if(list.begin(), list.end(), [](const SavegameEntry& e) {
        return StartsWith(e.name, "VAV 1 quick save: ") && e.data == "earth_forces_01.sav";
    });
    ASSERT_NE(quick, list.end()) << "not listed after the restart";
    const world_seed_scope_c seed(1u);
    brktest::ErrorCapture errors;
    LoadedVavOne loaded(home + "/" + quick->data, quick->data);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(GameRunControl::TicksRun(loaded.level), tick);
    EXPECT_EQ(DigestLines(tick, ComputeWorldDigest(loaded.level)), digest);
    EXPECT_EQ(errors.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    VavOne, QuickSaveCutShort,
    ::testing::Values(QuickSaveCut{"EscPressesFromATenthOfASecondLater", Presses(116, 40.0, 1) + Presses(27, 40.1, 20),
                                   0.0},
                      QuickSaveCut{"TheWindowsCloseRequestATwentiethOfASecondLater", Presses(116, 40.0, 1), 40.05}),
    [](const ::testing::TestParamInfo<QuickSaveCut>& info) { return std::string(info.param.name); });

} // namespace
