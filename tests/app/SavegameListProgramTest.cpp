// The savegame list across starts of the game program: each run is a program of its own on one home
// folder (BRANDELKORUM_HOME), as a player starts the game again. The list each run leaves in the settings
// is read back as the next start reads it. A quick save in VAV 1 and the start of VAV 2 leave VAV 1's
// records listed, with their file, which loads; VAV 1 started again keeps one start record; a name
// longer than the settings keep (written by an older game), between two short ones, is listed cut and
// the list goes on.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/PlayerSettings.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "base/registry/RegistryKey.h"
#include "tests/app/FakeGameSetup.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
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

    // The quick save's file loads into VAV 1 (a level of the tables bears its title as its name).
    startup::register_all();
    const world_seed_scope_c seed(1u);
    brktest::ErrorCapture errors;
    CArchivePair archives(kListArchive.c_str(), nullptr);
    brktest::RecordingRenderer renderer;
    brktest::RecordingAudioDevice audio;
    renderer.log.recording = false;
    audio.log.recording = false;
    rts_layout_c level("VAV 1", &renderer, &audio, nullptr, nullptr, nullptr, "");
    level.load("vav_01.layout");
    level.activate();
    const std::string file = home + "/" + list[1].data;
    const auto loaded = level.load_game(file.c_str(), list[1].data.c_str());
    EXPECT_FALSE(loaded.has_value()) << savegame_error_text(*loaded);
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

} // namespace
