// Quick save and load (permissions, file names, records, failures), the page layout, the announcements'
// pages and typewriter, the objective display and the message lines.
#include <gtest/gtest.h>

#include <functional>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <signal.h>
#include <sys/resource.h>

#include "audio/AudioVolume.h"
#include "engine/opengl/TextureFont.h"
#include "interface/Messages.h"
#include "interface/Presentation.h"
#include "interface/PromptWindows.h"
#include "interface/SaveGameSystem.h"
#include "platform/codepage/CodePage.h"
#include "tests/interface/HudTestSupport.h"
#include "tests/support/TestSupport.h"
#include "world/hooks/GameSetup.h"
#include "world/sound/Speech.h"

using namespace brktest;

namespace {

constexpr uint32_t kF5 = 0x74, kF8 = 0x77;

class QuickSaveTest : public ::testing::Test, public HudFixture {
protected:
    QuickSaveTest()
    {
        folder = TempHome() + "/quick/";
        std::filesystem::create_directories(folder);
        setup.application_folder = folder.c_str();
        setup.side = 0;
        setup.level = 2;
        level.set_objectives({CCountedString("  Hold the ridge \nthen the pass")});
    }
    ~QuickSaveTest() override { std::filesystem::remove_all(folder); }
    std::unique_ptr<rts_save_game_system_c> make_system()
    {
        rts_save_game_system_c::config_t c;
        c.fade_time = 0.5f;
        c.quick_save_text = "Saving";
        c.quick_load_text = "Loading";
        c.auto_save_prefix = "Start";
        c.quick_save_prefix = "Quick";
        return std::make_unique<rts_save_game_system_c>("Save", &level, nullptr, &setup, c);
    }
    // The key, then frames until the work is done and the message gone.
    void run(rts_save_game_system_c& system, uint32_t key, float from)
    {
        system.update(from, 0.1f);
        EXPECT_FALSE(system.key_hit(key));
        for (float t = from + 0.1f; t < from + 2.0f; t += 0.1f)
            system.update(t, 0.1f);
    }
    int records_of(const char* file) const
    {
        int n = 0;
        for (const auto& r : setup.savegames)
            n += r.data_file == file ? 1 : 0;
        return n;
    }
    std::string folder;
};

std::string bytes_of(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What ends a level while the message of a quick save or a quick load still fades in.
struct ending_t {
    const char* name;
    uint32_t key;    // F5 or F8
    int32_t outcome; // 0: the player leaves through the END_DIALOG prompt (Escape, Escape); else won or lost
};

void PrintTo(const ending_t& ending, std::ostream* os) { *os << ending.name; }

class QuickSaveEndTest : public QuickSaveTest, public ::testing::WithParamInterface<ending_t> {};

} // namespace

TEST(QuickSaveNames, FileNamesAndTimeSuffix)
{
    EXPECT_EQ(rts_save_game_system_c::file_name(0, 2), "earth_forces_03.sav");
    EXPECT_EQ(rts_save_game_system_c::file_name(1, 10), "daemons_11.sav");
    EXPECT_EQ(rts_save_game_system_c::time_suffix(3725.9), " 01:02:05");
    EXPECT_EQ(rts_save_game_system_c::time_suffix(0.0), " 00:00:00");
}

TEST(QuickSaveNames, DescriptionsFitTheSettingsKeepingTheirPrefixAndTime)
{
    // The settings keep 126 bytes of a name: a longer title is cut between the prefix and the time and
    // ends in "...", without the blanks before the cut; in the two-byte code page (0x82 leads a
    // character of two bytes) a character is never split.
    const std::string prefix = "VAV 1 quick save:";
    const std::string time = " 00:00:38";
    const std::string fits(126 - prefix.size() - 1 - time.size(), 'f'); // exactly 126 bytes in all
    struct Case {
        plat::codepage::Mode mode;
        std::string prefix, title, suffix;
        std::string description;
    };
    const std::size_t room = 126 - prefix.size() - 1 - 3 - time.size(); // the title's bytes before "..."
    const Case cases[] = {
        {plat::codepage::Mode::SingleByte1250, "Start", "Hold the ridge", "", "Start Hold the ridge"},
        {plat::codepage::Mode::SingleByte1250, "Start", "", "", "Start"},
        {plat::codepage::Mode::SingleByte1250, prefix, fits, time, prefix + " " + fits + time},
        {plat::codepage::Mode::SingleByte1250, prefix, fits + "g", time,
         prefix + " " + fits.substr(0, room) + "..." + time},
        {plat::codepage::Mode::SingleByte1250, "VAV 1 start:", std::string(200, 'h'), "",
         "VAV 1 start: " + std::string(126 - 13 - 3, 'h') + "..."},
        {plat::codepage::Mode::SingleByte1250, prefix, std::string(room - 2, 'w') + "  and more" + std::string(99, 'm'),
         time, prefix + " " + std::string(room - 2, 'w') + "..." + time},
        {plat::codepage::Mode::DoubleByte, prefix, std::string(room - 1, 'k') + "\x82\x60" + std::string(50, 'k'), time,
         prefix + " " + std::string(room - 1, 'k') + "..." + time},
        // No room for a character of the title: the prefix and the time alone.
        {plat::codepage::Mode::SingleByte1250, std::string(116, 'p'), "title", time, std::string(116, 'p') + time},
        {plat::codepage::Mode::SingleByte1250, std::string(130, 'p'), "title", time, std::string(126, 'p')},
    };
    for (const Case& c : cases) {
        const plat::codepage::ScopedMode mode(c.mode);
        const std::string made = rts_save_game_system_c::fitted_description(c.prefix, c.title, c.suffix);
        EXPECT_EQ(made, c.description) << c.title;
        EXPECT_LE(made.size(), SAVEGAME_NAME_BYTES);
    }
}

// Where the screens' lists would cut a description (here: beyond 40 characters), the objective is shortened
// further, a character at a time and without the blanks before the cut, so that the prefix and the time
// show whole; a list too narrow even for the prefix and the time keeps them alone.
TEST(QuickSaveNames, DescriptionsShortenTheirObjectiveToWhatTheListsShow)
{
    std::size_t widest = 40;
    const std::function<bool(const std::string&)> shows = [&widest](const std::string& name) {
        return name.size() <= widest;
    };
    struct Case {
        std::size_t widest;
        std::string prefix, title, suffix, description;
    };
    const Case cases[] = {
        {40, "VAV 1 quick save:", "Hold the base", " 00:00:43", "VAV 1 quick save: Hold the base 00:00:43"},
        {40, "VAV 1 quick save:", "Hold the base against the Stone army", " 00:00:43",
         "VAV 1 quick save: Hold the b... 00:00:43"},
        {39, "VAV 1 quick save:", "Hold the base against the Stone army", " 00:00:43",
         "VAV 1 quick save: Hold the... 00:00:43"},
        {40, "VAV 1 start:", "Hold the base against the Stone army", "", "VAV 1 start: Hold the base against th..."},
        {31, "VAV 1 quick save:", "Hold the base against the Stone army", " 00:00:43",
         "VAV 1 quick save: H... 00:00:43"},
        {30, "VAV 1 quick save:", "Hold the base against the Stone army", " 00:00:43", "VAV 1 quick save: 00:00:43"},
    };
    for (const Case& c : cases) {
        widest = c.widest;
        const std::string made = rts_save_game_system_c::fitted_description(c.prefix, c.title, c.suffix, shows);
        EXPECT_EQ(made, c.description) << c.widest << " " << c.title;
    }
}

TEST_F(QuickSaveTest, ALongObjectiveGivesRecordsThatFitAndAStartRecordThatReplacesItsLast)
{
    const std::string title = "Break the army on the plain, then carry the fight north to the headquarters and "
                              "destroy it before the reserve by its walls can come south to relieve the army";
    level.set_objectives({CCountedString(title.c_str())});
    const std::string other = "VAV 1 start: " + std::string(90, 'o');
    CSavegameCatalogue::savegame_t record;
    record.name = other.c_str();
    setup.savegames.push_back(record); // another level's record
    auto system = make_system();
    system->update(0.0f, 0.0f);
    ASSERT_EQ(setup.savegames.size(), 2u);
    const std::string start = setup.savegames[1].name.c_str();
    // 117 bytes of the title would end in a blank: it goes.
    EXPECT_EQ(start, "Start " + title.substr(0, 116) + "...");
    level.set_level_time(38.5);
    run(*system, kF5, 0.5f);
    ASSERT_EQ(setup.savegames.size(), 3u);
    const std::string quick = setup.savegames[2].name.c_str();
    EXPECT_EQ(quick.size(), 126u);
    EXPECT_EQ(quick.substr(0, 6), "Quick ");
    EXPECT_EQ(quick.substr(quick.size() - 12), "... 00:00:38");

    // The level started again (a new save-game system over the same list): one start record still.
    auto again = make_system();
    again->update(0.0f, 0.0f);
    ASSERT_EQ(setup.savegames.size(), 3u);
    EXPECT_STREQ(setup.savegames[0].name.c_str(), other.c_str());
    EXPECT_STREQ(setup.savegames[1].name.c_str(), quick.c_str());
    EXPECT_STREQ(setup.savegames[2].name.c_str(), start.c_str());
}

TEST_F(QuickSaveTest, AFreshLevelGetsItsStartRecordAndNoLoad)
{
    auto system = make_system();
    system->update(0.0f, 0.0f);
    ASSERT_EQ(setup.savegames.size(), 1u);
    EXPECT_STREQ(setup.savegames[0].name.c_str(), "Start Hold the ridge");
    EXPECT_TRUE(setup.savegames[0].data_file.IsEmpty());
    system->update(0.1f, 0.1f);
    EXPECT_EQ(setup.savegames.size(), 1u);
}

TEST_F(QuickSaveTest, TheSaveRunsAfterTheFadeInAndTwoSavesLeaveOneRecord)
{
    auto system = make_system();
    system->update(0.0f, 0.0f);
    EXPECT_FALSE(system->key_hit(kF5));
    EXPECT_FALSE(system->key_hit(kF5)); // a second key while the message is up is ignored
    system->update(0.4f, 0.1f);         // still fading in
    EXPECT_FALSE(std::filesystem::exists(folder + "earth_forces_03.sav"));
    system->update(0.6f, 0.1f);
    EXPECT_TRUE(std::filesystem::exists(folder + "earth_forces_03.sav"));
    EXPECT_STREQ(setup.savegame_file.c_str(), "earth_forces_03.sav");
    EXPECT_EQ(system->get_message_end(), FLT_MAX);
    system->update(0.7f, 0.1f); // the fade-out starts
    EXPECT_FLOAT_EQ(system->get_message_end(), 1.2f);
    EXPECT_EQ(records_of("earth_forces_03.sav"), 1);
    EXPECT_STREQ(setup.savegames.back().name.c_str(), "Quick Hold the ridge 00:00:00");

    level.set_level_time(3725.9);
    run(*system, kF5, 2.0f);
    EXPECT_EQ(records_of("earth_forces_03.sav"), 1);
    EXPECT_STREQ(setup.savegames.back().name.c_str(), "Quick Hold the ridge 01:02:05");
}

// The player who leaves while the save message still fades in gets the save then, of the game as it
// stands, listed as any quick save, and the message fades out; a level ended by its outcome drops the
// pending save, and no end carries out a pending load.
TEST_P(QuickSaveEndTest, OnlyTheLeaveWritesAPendingSaveAndNoEndRunsAPendingLoad)
{
    constexpr uint32_t kEscape = 0x1B;
    const ending_t& ending = GetParam();
    make("u", OBJECT_MILITARY, own, {0, 0, 0});
    auto* system = make_system().release();
    level.add(system); // the level's window, which hears of the leave
    auto* prompt = new rts_end_dialog_c("End", &level, nullptr, 0.5f, 0.5f, 0.0f, nullptr, 6.0f, 0.25f, 0.5f, "Leave?");
    level.add(prompt);
    const auto frame = [&](float t) {
        system->update(t, 0.1f);
        prompt->update(t, 0.1f);
    };
    frame(0.0f);
    const std::string path = folder + "earth_forces_03.sav";
    if (ending.key == kF8) {
        run(*system, kF5, 1.0f); // the file a load would read
        ASSERT_TRUE(std::filesystem::exists(path));
    }
    const std::string earlier = bytes_of(path);
    make("v", OBJECT_MILITARY, own, {5, 0, 5}); // the game has moved on since
    level.set_level_time(38.5);
    const std::string as_left = folder + "as_left.sav";
    ASSERT_FALSE(level.save_game(as_left.c_str(), "earth_forces_03.sav").has_value());
    const uint32_t generation = level.get_generation();
    const auto records = setup.savegames;

    frame(5.0f);
    EXPECT_FALSE(system->key_hit(ending.key));
    frame(5.1f);
    if (ending.outcome == 0) {
        prompt->key_hit(kEscape);
        frame(5.4f); // after the prompt's REMAIN_TIME, the message (FADE_TIME 0.5) still fading in
        prompt->key_hit(kEscape);
    } else {
        level.set_outcome(ending.outcome);
    }
    ASSERT_TRUE(level.has_ended());
    for (float t = 5.5f; t < 8.0f; t += 0.1f)
        frame(t);

    EXPECT_EQ(level.get_generation(), generation) << "no load";
    EXPECT_EQ(environment->get_object_count(), 2u);
    if (ending.key == kF5 && ending.outcome == 0) {
        EXPECT_EQ(bytes_of(path), bytes_of(as_left));
        EXPECT_STREQ(setup.savegame_file.c_str(), "earth_forces_03.sav");
        EXPECT_EQ(records_of("earth_forces_03.sav"), 1);
        EXPECT_STREQ(setup.savegames.back().name.c_str(), "Quick Hold the ridge 00:00:38");
        EXPECT_FLOAT_EQ(system->get_message_end(), 5.9f); // fading out from the leave on
    } else {
        EXPECT_EQ(bytes_of(path), earlier);
        EXPECT_EQ(setup.savegames.size(), records.size());
    }
    EXPECT_EQ(system->visibility(8.0f), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Ends, QuickSaveEndTest,
                         ::testing::Values(ending_t{"SaveThenLeave", kF5, 0}, ending_t{"SaveThenWon", kF5, 1},
                                           ending_t{"SaveThenLost", kF5, -1}, ending_t{"LoadThenLeave", kF8, 0},
                                           ending_t{"LoadThenLost", kF8, -1}),
                         [](const ::testing::TestParamInfo<ending_t>& info) { return std::string(info.param.name); });

TEST_F(QuickSaveTest, NoSaveInMultiplayerTutorialCutSceneOrAnEndedLevelButTheKeyIsTaken)
{
    auto check_refused = [&](const char* what) {
        auto system = make_system();
        system->update(0.0f, 0.0f);
        EXPECT_FALSE(system->key_hit(kF5)) << what;
        EXPECT_EQ(system->get_message_start(), FLT_MAX) << what;
    };
    setup.kind = GAME_KIND_MULTIPLAYER;
    check_refused("multiplayer");
    setup.kind = GAME_KIND_TUTORIAL;
    check_refused("tutorial");
    setup.kind = 0;
    ASSERT_TRUE(level.execute_command("AddCutScene Intro intro.sss"));
    level.set_active_cut_scene(level.find_cut_scene("Intro"));
    check_refused("cut scene");
    level.set_active_cut_scene(nullptr);
    level.set_ended();
    check_refused("ended");
    // Loading needs a file name as well.
    auto system = make_system();
    EXPECT_TRUE(system->key_hit('Q'));
}

TEST_F(QuickSaveTest, ASaveIntoAMissingFolderWarnsAddsNoRecordAndPlaysOn)
{
    auto system = make_system();
    system->update(0.0f, 0.0f);
    setup.savegame_file = "earlier.sav";
    setup.application_folder = (folder + "missing/deeper/").c_str();
    const std::size_t records = setup.savegames.size();
    ErrorCapture capture;
    run(*system, kF5, 1.0f);
    EXPECT_NE(capture.Text().find("RTS"), std::string::npos) << capture.Text();
    EXPECT_EQ(setup.savegames.size(), records);
    EXPECT_STREQ(setup.savegame_file.c_str(), "earlier.sav");
}

// A save that cannot be written shows why instead of the save message; the earlier file, its bytes
// and the record stay, and no temporary file is left behind.
TEST_F(QuickSaveTest, AFailedSaveShowsWhyAndKeepsTheEarlierFileAndRecord)
{
    make("u", OBJECT_MILITARY, own, {0, 0, 0});
    auto system = make_system();
    system->update(0.0f, 0.0f);
    run(*system, kF5, 1.0f);
    const std::string path = folder + "earth_forces_03.sav";
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(system->get_shown_text(), "Saving");
    const std::string earlier = bytes_of(path);
    make("v", OBJECT_MILITARY, own, {5, 0, 5}); // a save now would write other bytes
    {
        std::ofstream plain(folder + "plain");
        plain << "x";
    }
    struct case_t {
        const char* name;
        std::string application_folder;
        std::string blocker; // a folder made where the temporary file would go
        const char* message; // the file system's message the player reads
        bool full = false;   // the file system takes no more than a few bytes of a file
    };
    const case_t cases[] = {
        {"temporary name taken", folder, path + ".tmp", "Could not create file!"},
        {"folder is a file", folder + "plain/", "", "Could not create file!"},
        {"missing folder", folder + "missing/deeper/", "", "Invalid path!"},
        {"full file system", folder, "", "Disk full!", true},
    };
    float from = 10.0f;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.blocker.empty())
            std::filesystem::create_directories(c.blocker + "/inside");
        setup.application_folder = c.application_folder.c_str();
        const auto records = setup.savegames;
        ErrorCapture capture;
        system->update(from, 0.1f);
        EXPECT_FALSE(system->key_hit(kF5));
        // A full disk as the save meets it: a limit on a file's size that the save's write crosses (the
        // program, not this test, keeps the limit's signal from killing the process).
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit unlimited = limit;
        if (c.full) {
            limit.rlim_cur = 64;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
        for (float t = from + 0.1f; t < from + 1.0f; t += 0.1f)
            system->update(t, 0.1f);
        if (c.full)
            ::setrlimit(RLIMIT_FSIZE, &unlimited);
        EXPECT_EQ(system->get_shown_text().rfind("Could not save: ", 0), 0u) << system->get_shown_text();
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
        EXPECT_GT(system->get_message_end(), from + 4.0f); // long enough to be read
        EXPECT_NE(capture.Text().find("RTS"), std::string::npos);
        EXPECT_EQ(bytes_of(path), earlier);
        EXPECT_EQ(setup.savegames.size(), records.size());
        EXPECT_STREQ(setup.savegame_file.c_str(), "earth_forces_03.sav");
        if (!c.blocker.empty()) {
            std::filesystem::remove_all(c.blocker);
        } else {
            EXPECT_FALSE(std::filesystem::exists(c.application_folder + "earth_forces_03.sav.tmp"));
        }
        from += 10.0f;
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // With the folder back the save is written.
    setup.application_folder = folder.c_str();
    run(*system, kF5, from);
    EXPECT_EQ(system->get_shown_text(), "Saving");
    EXPECT_NE(bytes_of(path), earlier);
}

TEST_F(QuickSaveTest, ALoadOfATruncatedSavegameWarnsAndKeepsTheRunningLevel)
{
    make("u", OBJECT_MILITARY, own, {0, 0, 0});
    auto system = make_system();
    system->update(0.0f, 0.0f);
    run(*system, kF5, 1.0f);
    const std::string path = folder + "earth_forces_03.sav";
    ASSERT_TRUE(std::filesystem::exists(path));
    const auto size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, size / 2);
    const uint32_t generation = level.get_generation();
    ErrorCapture capture;
    run(*system, kF8, 3.0f);
    EXPECT_NE(capture.Text().find("RTS"), std::string::npos);
    EXPECT_EQ(level.get_generation(), generation);  // nothing was read
    EXPECT_NE(system->get_shown_text(), "Loading"); // the failure is shown instead
    EXPECT_EQ(environment->get_object_count(), 1u);
    EXPECT_EQ(std::filesystem::file_size(path), size / 2); // the file as it was
}

TEST_F(QuickSaveTest, ALevelStartedFromASavegameLoadsItAtItsFirstUpdate)
{
    {
        auto writer = make_system();
        writer->update(0.0f, 0.0f);
        run(*writer, kF5, 1.0f);
    }
    setup.savegames.clear();
    setup.kind = GAME_KIND_CONTINUE;
    const uint32_t generation = level.get_generation();
    auto system = make_system();
    system->update(0.0f, 0.0f);
    EXPECT_EQ(level.get_generation(), generation + 1);
    EXPECT_TRUE(setup.savegames.empty()); // no start record
    run(*system, kF8, 1.0f);
    EXPECT_EQ(level.get_generation(), generation + 2);
}

// The records the save screen named: written at their level's start, to a file of their own.
TEST(QuickSaveNames, ARecordTheSaveScreenNamedGetsAFileOfItsOwn)
{
    CSavegameCatalogue setup;
    setup.AddSavegame("Mine", 0, 0, "");
    setup.AddSavegame("a b/../c", 0, 0, "");
    setup.AddSavegame("Taken", 0, 0, "menu_Mine.sav"); // an older record already names that file
    EXPECT_EQ(rts_save_game_system_c::awaiting_file_name(setup, 0), "menu_Mine_2.sav");
    EXPECT_EQ(rts_save_game_system_c::awaiting_file_name(setup, 1), "menu_a_b____c.sav");
    EXPECT_EQ(rts_save_game_system_c::awaiting_file_name(setup, 2), "menu_Taken.sav");
}

TEST_F(QuickSaveTest, RecordsTheSaveScreenNamedForThisLevelAreWrittenAtItsStartAndLoadBackItsGame)
{
    own->set_fund(40.0);
    struct case_t {
        const char* name;
        uint32_t kind;            // the kind word the level starts with
        const char* current_file; // the setup's savegame file
        bool cut_scene;           // an opening cut scene holds the start back for a while
        bool written;             // the record for this level gets its file
        bool start_record;        // a level-start record is made
    };
    const case_t cases[] = {
        {"the end screen's CONTINUE after the save screen", 2, "", false, true, true},
        {"a new campaign game", 1, "", false, true, true},
        {"after the opening cut scene", 2, "", true, true, true},
        {"the save screen's own record chosen on the load screen", GAME_KIND_CONTINUE, "", false, true, false},
        {"a savegame file continued", GAME_KIND_CONTINUE, "earlier.sav", false, false, false},
        {"the tutorial", GAME_KIND_TUTORIAL, "", false, false, false},
    };
    ASSERT_TRUE(level.execute_command("AddCutScene Intro intro.sss"));
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        setup.savegames.clear();
        setup.kind = c.kind;
        setup.savegame_file = c.current_file;
        setup.AddSavegame("Mine", 2, 0, "");        // this level (side 0, level 2)
        setup.AddSavegame("Later", 3, 0, "");       // the next level
        setup.AddSavegame("Stone", 2, 1, "");       // the other side's level of that number
        setup.AddSavegame("Plain start", 2, 0, ""); // not named by the save screen
        for (std::size_t i = 0; i < 3; ++i)
            setup.savegames[i].awaiting_file = true;
        level.set_active_cut_scene(c.cut_scene ? level.find_cut_scene("Intro") : nullptr);
        ErrorCapture capture; // the continued file is missing: its load fails
        auto system = make_system();
        system->update(0.0f, 0.0f);
        if (c.cut_scene) {
            EXPECT_TRUE(setup.savegames[0].awaiting_file) << "nothing is written while saving is not allowed";
            level.set_active_cut_scene(nullptr);
            system->update(0.1f, 0.1f);
        }
        EXPECT_EQ(std::filesystem::exists(folder + "menu_Mine.sav"), c.written);
        EXPECT_STREQ(setup.savegames[0].data_file.c_str(), c.written ? "menu_Mine.sav" : "");
        EXPECT_EQ(setup.savegames[0].awaiting_file, !c.written);
        for (std::size_t i : {1u, 2u}) {
            EXPECT_TRUE(setup.savegames[i].awaiting_file) << setup.savegames[i].name.c_str();
            EXPECT_TRUE(setup.savegames[i].data_file.IsEmpty());
        }
        EXPECT_TRUE(setup.savegames[3].data_file.IsEmpty());
        EXPECT_EQ(setup.savegames.size(), c.start_record ? 5u : 4u);
        if (c.current_file[0] == '\0') {
            EXPECT_EQ(system->get_message_start(), FLT_MAX) << "a written record shows no message";
        }
        system->update(5.0f, 0.1f); // one start only
        EXPECT_EQ(setup.savegames.size(), c.start_record ? 5u : 4u);
    }

    // The record loads back the game its level started with: a save of the loaded game is the same
    // text, though the game had moved on in between.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    setup.savegames.clear();
    setup.kind = 2;
    setup.savegame_file = "";
    setup.AddSavegame("Mine", 2, 0, "");
    setup.savegames[0].awaiting_file = true;
    make_system()->update(0.0f, 0.0f);
    const std::string written = bytes_of(folder + "menu_Mine.sav");
    ASSERT_FALSE(written.empty());
    own->set_fund(75.0);
    for (int i = 0; i < 10; ++i)
        level.update(0.0f, 0.05f);
    setup.kind = GAME_KIND_CONTINUE;
    setup.savegame_file = setup.savegames[0].data_file;
    make_system()->update(0.0f, 0.0f);
    EXPECT_EQ(level.find_species("Own")->get_fund(), 40.0);
    ASSERT_FALSE(level.save_game((folder + "again.sav").c_str(), "menu_Mine.sav").has_value());
    EXPECT_EQ(bytes_of(folder + "again.sav"), written);
}

TEST_F(QuickSaveTest, ARecordWhoseFileCannotBeWrittenKeepsWaitingAndThePlayerIsTold)
{
    setup.kind = 2;
    setup.AddSavegame("Mine", 2, 0, "");
    setup.savegames[0].awaiting_file = true;
    setup.application_folder = (folder + "missing/deeper/").c_str();
    ErrorCapture capture;
    auto system = make_system();
    system->update(1.0f, 0.0f);
    EXPECT_TRUE(setup.savegames[0].awaiting_file);
    EXPECT_TRUE(setup.savegames[0].data_file.IsEmpty());
    EXPECT_EQ(system->get_shown_text().rfind("Could not save: ", 0), 0u) << system->get_shown_text();
    EXPECT_FLOAT_EQ(system->get_message_start(), 1.0f);
    EXPECT_GT(system->visibility(2.0f), 0.0f);
    EXPECT_NE(capture.Text().find("RTS"), std::string::npos);
}

// A notice the shell left (the settings that could not be written) is shown once, when the level shows
// its side and no cut scene runs.
TEST_F(QuickSaveTest, ANoticeOfTheShellIsShownOnceWhenTheLevelCanShowIt)
{
    setup.notice = "Could not save the settings: Permission denied";
    ASSERT_TRUE(level.execute_command("AddCutScene Intro intro.sss"));
    level.set_active_cut_scene(level.find_cut_scene("Intro"));
    auto system = make_system();
    system->update(0.0f, 0.0f);
    EXPECT_EQ(system->get_message_start(), FLT_MAX) << "not under the cut scene";
    level.set_active_cut_scene(nullptr);
    system->update(1.0f, 0.1f);
    EXPECT_EQ(system->get_shown_text(), "Could not save the settings: Permission denied");
    EXPECT_GT(system->visibility(2.0f), 0.0f);
    EXPECT_TRUE(setup.notice.empty());
    for (float t = 1.1f; t < 20.0f; t += 0.1f)
        system->update(t, 0.1f);
    EXPECT_EQ(system->visibility(20.0f), 0.0f) << "shown for a while, then gone";
    auto next = make_system();
    next->update(0.0f, 0.0f);
    EXPECT_EQ(next->get_message_start(), FLT_MAX) << "shown once";
}

// ---- page layout

namespace {

class TextTest : public ::testing::Test, public HudFixture {
protected:
    TextTest() { renderer.set_screen_size(1024, 768); }
    std::unique_ptr<texture_font_c> font{texture_font_c::create("Sans", 0.05f, 0, 32, 126, true, &renderer)};
};

} // namespace

TEST_F(TextTest, WrapsAtBlanksBreaksLongWordsAndAlwaysPlacesOneCharacter)
{
    const float two_words = font->text_width_mb("aa aa");
    ASSERT_GT(two_words, 0.0f);
    EXPECT_EQ(text_pages::wrap(font.get(), "aa aa aa", two_words * 0.99f, '\r'), "aa\raa\raa");
    EXPECT_EQ(text_pages::wrap(font.get(), "aa aa aa", two_words * 1.01f, '\r'), "aa aa\raa");
    EXPECT_EQ(text_pages::wrap(font.get(), "aa\naa", 10.0f, '\r'), "aa\naa");
    const float three = font->text_width_mb("abc");
    EXPECT_EQ(text_pages::wrap(font.get(), "abcabc", three * 1.01f, '\r'), "abc\nabc");
    // Narrower than one character: one character per line, never stuck.
    EXPECT_EQ(text_pages::wrap(font.get(), "abc", 0.0f, '\r'), "a\nb\nc");
}

TEST(TextPages, PagesEndAfterTheirLinesOrAtAnEmptyLine)
{
    std::vector<std::string> pages;
    text_pages::paginate("l1\rl2\nl3", 2, pages);
    EXPECT_EQ(pages, (std::vector<std::string>{"l1\nl2", "l3"}));
    text_pages::paginate("\n\nl1\n\nl2\nl3", 5, pages);
    EXPECT_EQ(pages, (std::vector<std::string>{"l1", "l2\nl3"}));
    text_pages::paginate("l1\nl2", 0, pages); // at least one line a page
    EXPECT_EQ(pages, (std::vector<std::string>{"l1", "l2"}));
}

// ---- announcements

namespace {

class AnnouncementTest : public TextTest {
protected:
    std::unique_ptr<rts_announcement_system_c> make_system(float fade = 1.0f)
    {
        rts_announcement_system_c::config_t c;
        c.font = texture_font_c::create("Sans", 0.05f, 0, 32, 126, true, &renderer);
        c.personal.width = c.impersonal.width = 10.0f;
        c.personal.lines = c.impersonal.lines = 1;
        c.personal.transparency = c.impersonal.transparency = 0.5f;
        c.impersonal.x = 0.25f;
        c.tail = 2;
        c.speed = 10.0f;
        c.fade_time = fade;
        return std::make_unique<rts_announcement_system_c>("Announcements", &level, c);
    }
    // Frames of `dt` up to the level clock `until`.
    void run_to(double until)
    {
        for (int i = 0; i < 1000 && level.get_level_clock() < until - 1e-6; ++i)
            level.update(0.0f, 0.05f);
        level.update(0.0f, 0.0f);
    }
};

} // namespace

TEST_F(AnnouncementTest, AnImpersonalAnnouncementTypesOutItsPagesAfterAPauseToo)
{
    rts_speech_c speech("S", &level, &audio, "one\n\ntwo two", "", 6.0f, false);
    auto system = make_system();
    level.add_announcement(nullptr, &speech);
    run_to(0.1);
    system->update(0.0f, 0.0f);
    ASSERT_EQ(system->pages(), (std::vector<std::string>{"one", "two two"}));
    EXPECT_TRUE(system->speaker_name().empty());
    // Pages by characters: 3 of 10 end at 1.8, at least 2 x fade after the start.
    float s = 0.0f, e = 0.0f;
    EXPECT_EQ(system->page_at(1.0f, s, e), 0);
    EXPECT_FLOAT_EQ(e, 2.0f);
    EXPECT_EQ(system->page_at(3.0f, s, e), 1);
    EXPECT_FLOAT_EQ(s, 2.0f);
    EXPECT_FLOAT_EQ(e, 6.0f);

    // The typewriter: 0.25 s at 10 characters a second reveals 2; the newest is the most opaque.
    std::vector<float> t;
    system->reveal("abcd", 0.0f, 0.25f, 1.0f, 1.0f, 0.5f, t);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_FLOAT_EQ(t[1], 0.0f);  // k = 0
    EXPECT_FLOAT_EQ(t[0], 0.25f); // k = 1: 1 - (1 - 0.5 x 1/2)
    EXPECT_FLOAT_EQ(t[2], 1.0f);  // not yet revealed
    system->reveal("abcd", 0.0f, 10.0f, 1.0f, 1.0f, 0.5f, t);
    EXPECT_FLOAT_EQ(t[3], 0.5f); // the tail has passed: the normal transparency

    // Paused: the frame time runs on, the tick clock does not; the subtitle still shows.
    level.set_paused(true);
    for (int i = 0; i < 5; ++i)
        level.update(0.0f, 100.0f);
    renderer.log.clear();
    system->render(500.0f, 0.1f, 1.0f);
    ASSERT_EQ(renderer.log.count("draw_text_mb"), 1) << renderer.log.text(); // no name, the page
    EXPECT_NE(renderer.log.lines("draw_text_mb")[0].find("\"one\""), std::string::npos);
    EXPECT_EQ(system->shown_speech(), &speech);
    // In play (no cut scene, the curtain open) what is said shows as text too: it may not be heard.
    renderer.log.clear();
    system->render(500.0f, 0.1f, 0.0f);
    EXPECT_EQ(renderer.log.count("draw_text_mb"), 1) << renderer.log.text();
    EXPECT_EQ(system->shown_speech(), &speech);
    // A cut scene's lines wait for its curtain: while it is still open nothing shows.
    ASSERT_TRUE(level.execute_command("AddCutScene Intro intro.sss"));
    level.set_active_cut_scene(level.find_cut_scene("Intro"));
    renderer.log.clear();
    system->render(500.0f, 0.1f, 0.0f);
    EXPECT_EQ(renderer.log.count("draw_text_mb"), 0);
    EXPECT_EQ(system->shown_speech(), nullptr);
    level.set_active_cut_scene(nullptr);
}

TEST_F(AnnouncementTest, ALineRunningWhenItsCutSceneEndsFadesTextAndVoiceWithTheOpeningCurtain)
{
    ASSERT_TRUE(level.execute_command("SpeechVolume -6"));
    rts_speech_c speech("S", &level, &audio, "abc", "line.wav", 30.0f, false);
    auto system = make_system(0.1f);
    rts_curtain_c curtain("Curtain", &level, nullptr, 0.5f);
    curtain.activate();
    level.add_announcement(nullptr, &speech);
    run_to(2.0); // "abc" is typed out long before the cut scene ends
    ASSERT_TRUE(level.execute_command("AddCutScene Intro intro.sss"));
    level.set_active_cut_scene(level.find_cut_scene("Intro"));
    curtain.update(10.0f, 0.0f);
    curtain.update(10.6f, 0.0f);
    ASSERT_EQ(level.get_first_factor(), 1.0f);
    system->update(10.6f, 0.0f);
    ASSERT_NE(audio.log.count("line.wav.Play()"), 0);
    // The cut scene ends (or is skipped) with the line running: the curtain opens over its 0.5 s, and the
    // text and the voice go with it.
    level.set_active_cut_scene(nullptr);
    const float full = AudioLinearFromDb(level.get_speech_volume());
    for (float t : {20.0f, 20.125f, 20.25f, 20.375f, 20.49f}) {
        SCOPED_TRACE(t);
        curtain.update(t, 0.0f);
        const float c = level.get_first_factor(); // what the level hands its windows
        audio.log.clear();
        system->update(t, 0.0f);
        system->render(t, 0.0f, c);
        ASSERT_EQ(system->shown_speech(), &speech);
        ASSERT_EQ(system->shown_transparencies().size(), 3u);
        for (float transparency : system->shown_transparencies())
            EXPECT_NEAR(transparency, 1.0f - 0.5f * c, 1e-6f);
        const std::vector<std::string> volume = audio.log.lines_with("line.wav.SetVolume(");
        ASSERT_EQ(volume.size(), 1u);
        EXPECT_NEAR(std::stof(volume[0].substr(volume[0].find('(') + 1)), AudioDbFromLinear(full * c), 1e-3f);
    }
    // Open: the line is gone.
    curtain.update(20.6f, 0.0f);
    system->update(20.6f, 0.0f);
    system->render(20.6f, 0.0f, level.get_first_factor());
    EXPECT_EQ(system->shown_speech(), nullptr);
    EXPECT_EQ(audio.log.count("line.wav.Stop()"), 1);
}

TEST_F(AnnouncementTest, WithoutAFadeTimeNothingIsNaN)
{
    rts_speech_c speech("S", &level, &audio, "abc", "", 2.0f, false);
    auto system = make_system(0.0f);
    level.add_announcement(nullptr, &speech);
    run_to(0.1);
    system->update(0.0f, 0.0f);
    std::vector<float> t;
    float s = 0.0f, e = 0.0f;
    ASSERT_EQ(system->page_at(0.1f, s, e), 0);
    renderer.log.clear();
    system->render(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(renderer.log.text().find("nan"), std::string::npos) << renderer.log.text();
}

// ---- objective

namespace {

class ObjectiveTest : public TextTest {
protected:
    std::unique_ptr<rts_objective_display_c> make_display()
    {
        rts_objective_display_c::config_t c;
        c.font = texture_font_c::create("Sans", 0.05f, 0, 32, 126, true, &renderer);
        c.width = 0.8f;
        c.delay = 1.0f, c.time = 5.0f, c.remain_time = 2.0f, c.fade_time = 0.5f;
        return std::make_unique<rts_objective_display_c>("Objective", &level, c);
    }
};

} // namespace

TEST_F(ObjectiveTest, AChangedObjectiveWaitsForTheCutSceneThenShowsAtOnce)
{
    level.set_objectives({CCountedString("Hold"), CCountedString("Run")});
    ASSERT_TRUE(level.execute_command("AddCutScene Intro intro.sss"));
    level.set_active_cut_scene(level.find_cut_scene("Intro"));
    auto display = make_display();
    display->update(1.0f, 0.1f);
    EXPECT_TRUE(display->is_pending());
    EXPECT_FALSE(display->is_visible());
    level.set_active_cut_scene(nullptr);
    display->update(2.0f, 0.1f);
    EXPECT_TRUE(display->is_visible());
    EXPECT_EQ(display->text(), "Hold");
    renderer.log.clear();
    display->render(2.0f, 0.1f, 0.0f);
    EXPECT_EQ(renderer.log.count("draw_text_mb_f"), 1) << renderer.log.text();
}

TEST_F(ObjectiveTest, MovingTheMouseDismissesOnlyAfterTheRemainTimeAndTheKeyShowsItAgain)
{
    level.set_objectives({CCountedString("Hold")});
    auto display = make_display();
    display->update(1.0f, 0.1f);
    ASSERT_TRUE(display->is_visible());
    display->update(2.0f, 0.1f);
    EXPECT_TRUE(display->mouse_move(0.3f, 0.3f, 0.1f, 0.0f));
    EXPECT_TRUE(display->is_visible()); // within the remain time
    display->update(3.5f, 0.1f);
    display->mouse_move(0.3f, 0.3f, 0.0f, 0.0f); // did not move
    EXPECT_TRUE(display->is_visible());
    display->mouse_move(0.4f, 0.3f, 0.1f, 0.0f);
    EXPECT_FALSE(display->is_visible());
    EXPECT_FALSE(display->key_hit('I'));
    EXPECT_TRUE(display->is_visible());
    EXPECT_TRUE(display->key_hit('Q'));
}

// ---- message lines

namespace {

class MessageLinesTest : public TextTest {
protected:
    std::unique_ptr<rts_short_message_system_c> make_system(float frequency)
    {
        rts_short_message_system_c::config_t c;
        c.font = texture_font_c::create("Sans", 0.05f, 0, 32, 126, true, &renderer);
        c.x = 0.1f, c.y = 0.1f, c.lines = 3, c.line_space = 0.05f;
        c.transparency = 0.2f, c.flash_frequency = frequency, c.flash_time = 2.0f;
        return std::make_unique<rts_short_message_system_c>("Messages", &level, c);
    }
};

} // namespace

TEST_F(MessageLinesTest, TheNewestMessageSitsInTheLastRowAndFlashesByTickTime)
{
    make("u", OBJECT_MILITARY, own, {0, 0, 0});
    rts_speech_c a("A", &level, &audio, "first", "", 1.0f, false);
    rts_speech_c b("B", &level, &audio, "second", "", 1.0f, false);
    level.set_level_time(3725.0);
    environment->play_speech(&a);
    environment->play_speech(&b);
    auto system = make_system(1.0f);
    renderer.log.clear();
    system->render(1000.0f, 0.1f, 0.0f);
    // The lines in their colour (each over a black outline of itself).
    std::vector<std::string> lines;
    for (const std::string& line : renderer.log.lines("draw_text_mb_f"))
        if (line.find("(0 0 0)") == std::string::npos)
            lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << renderer.log.text();
    EXPECT_NE(lines[0].find("01:02:05 first"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("01:02:05 second"), std::string::npos);
    // Rows 1 and 2 of three: y = 0.1 + 0.05 and 0.1 + 0.1.
    EXPECT_NE(lines[0].find("0.15"), std::string::npos) << lines[0];

    // Flashing counts from the arrival in tick time, whatever the frame time: sin²(0.25 pi) at 0.25 s.
    EXPECT_FLOAT_EQ(system->visibility(0.25f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(system->visibility(2.5f, 0.0f), 0.8f);
    auto steady = make_system(0.0f); // no frequency: no flashing
    EXPECT_FLOAT_EQ(steady->visibility(0.25f, 0.0f), 0.8f);
}
