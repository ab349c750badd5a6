// A new player's first hour with the game program, headless: the command line's help and the values it
// refuses (a frame step no float holds, a window no renderer allocates, a recording that cannot be
// written), the end of a run on SIGTERM, the leave prompt of a level answered by Escape as a player
// presses it (recordings on VAV 1), and the energy bars over a selected fighter near and far (pixels of
// the tutorial's picture).

#include <gtest/gtest.h>

#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

const std::string kFirstHourGame = std::string(BRK_BINARY_DIR) + "/brandelkorum";

using GameRun = brktest::GameProgramRun;

GameRun RunFirstHour(const std::string& arguments, const std::string& folder = "")
{
    return brktest::RunGameProgram(kFirstHourGame, arguments, "first-hour", folder);
}

bool HasOutcome(const GameRun& run)
{
    for (const std::string& line : run.lines)
        if (line.find(" outcome ") != std::string::npos)
            return true;
    return false;
}

// ---- the command line

TEST(FirstHour, HelpPrintsTheUsageAndTheLevelsAndEndsWellAnUnknownOptionStillFails)
{
    const GameRun help = RunFirstHour("--help");
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_EQ(help.err, "");
    EXPECT_NE(help.out.find("usage: brandelkorum"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--help"), std::string::npos) << help.out;
    for (const char* level : {"vav_00", "vav_01", "stone_11", "vav_mp_01", "Tutorial", "VAV 1"})
        EXPECT_NE(help.out.find(level), std::string::npos) << level << " is not listed:\n" << help.out;

    const GameRun unknown = RunFirstHour("--helpme");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("unknown argument --helpme"), std::string::npos) << unknown.err;
}

TEST(FirstHour, ValuesThatWouldHangTheRunAreRefusedAndARecordingThatCannotBeWrittenFails)
{
    // Each of these once ran for ever (an infinite frame step, a window of a gigabyte).
    for (const char* arguments :
         {"--headless --level vav_01 --dt 1e300 --ticks 20", "--headless --level vav_01 --dt 5 --ticks 20",
          "--headless --level vav_01 --size 16384x16384 --ticks 20"}) {
        const GameRun run = RunFirstHour(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments << ": " << run.err;
        EXPECT_NE(run.err.find("bad value for"), std::string::npos) << arguments << ": " << run.err;
        EXPECT_TRUE(run.lines.empty()) << arguments;
    }
    const std::string folder = brktest::MakeTempDir("first-hour");
    const GameRun record =
        RunFirstHour("--headless --level vav_01 --dt 0.05 --ticks 20 --record '" + folder + "/no/such/folder/a.rec'");
    EXPECT_NE(record.exitCode, 0);
    EXPECT_NE(record.exitCode, -1);
    EXPECT_NE(record.err.find("cannot be written"), std::string::npos) << record.err;
    // A writable one is written.
    const GameRun written = RunFirstHour("--headless --level vav_01 --dt 0.05 --ticks 20 --record a.rec", folder);
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_TRUE(brktest::ReadWholeFile(folder + "/a.rec").has_value());
}

// A file of the command line that the run could not use, or a level the tables do not hold, is refused
// before anything is loaded, in one line of its own (the bad arguments' usage line after it); a
// screenshot checked so leaves no file behind.
TEST(FirstHour, BadFilesAndLevelsOfTheCommandLineAreRefusedAtOnceInOneLine)
{
    const std::string folder = brktest::MakeTempDir("first-hour");
    const std::string run = "--headless --level vav_01 --dt 0.05 --ticks 20 --digest ";
    struct Case {
        std::string arguments;
        int exitCode;
        std::string line; // what the first line of the errors holds
        std::size_t lines;
    };
    const Case cases[] = {
        {run + "--replay no_such.rec", 1, "the recording no_such.rec cannot be read", 1},
        {run + "--replay './gone/a.rec' --screenshot shot.png", 1, "gone/a.rec cannot be read", 1},
        {run + "--screenshot '" + folder + "/no/such/folder/a.png'", 1, "the screenshot", 1},
        {run + "--screenshot .", 1, "the screenshot", 1},
        {"--headless --level campaign vav 99 --ticks 20", 2,
         "no such level in the tables: campaign vav has levels 0 to 10 (0 is VAV 1)", 2},
        {"--headless --level campaign stone 11 --ticks 20", 2,
         "no such level in the tables: campaign stone has levels 0 to 10 (0 is Stone 1)", 2},
    };
    for (const Case& c : cases) {
        const GameRun bad = RunFirstHour(c.arguments, folder);
        EXPECT_EQ(bad.exitCode, c.exitCode) << c.arguments << ": " << bad.err;
        std::vector<std::string> errors;
        for (std::size_t at = 0; at < bad.err.size();) {
            const std::size_t end = bad.err.find('\n', at);
            errors.push_back(bad.err.substr(at, end - at));
            at = end == std::string::npos ? bad.err.size() : end + 1;
        }
        EXPECT_EQ(errors.size(), c.lines) << c.arguments << ":\n" << bad.err;
        ASSERT_FALSE(errors.empty()) << c.arguments;
        EXPECT_EQ(errors[0].rfind("brandelkorum: ", 0), 0u) << c.arguments << ": " << errors[0];
        EXPECT_NE(errors[0].find(c.line), std::string::npos) << c.arguments << ": " << errors[0];
        EXPECT_TRUE(bad.lines.empty()) << c.arguments << ": " << bad.out;
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/shot.png")) << "the screenshot's check left a file";
    // A recording on the disk still plays; a screenshot of a writable name is still written.
    std::FILE* recording = std::fopen((folder + "/a.rec").c_str(), "wb");
    ASSERT_NE(recording, nullptr);
    std::fputs("UI_REGISTER\n\nKeyDown 0.1 CODE=8\nKeyUp 0.15 CODE=8\n", recording);
    std::fclose(recording);
    const GameRun good = RunFirstHour(run + "--replay a.rec --screenshot shot.png", folder);
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_TRUE(std::filesystem::exists(folder + "/shot.png"));
}

TEST(FirstHour, SigtermEndsARunningLevel)
{
    const std::string folder = brktest::MakeTempDir("first-hour");
    const std::string out = folder + "/out.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (std::freopen(out.c_str(), "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(127);
        ::setenv("BRANDELKORUM_HOME", folder.c_str(), 1);
        execl(kFirstHourGame.c_str(), kFirstHourGame.c_str(), "--headless", "--level", "vav_01", "--dt", "0.05",
              "--digest", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Once the level runs (its first digest line is out), the signal; the run ends within moments. The
    // waits are bounds, not measurements: a run that does not end fails after them.
    bool running = false;
    for (int i = 0; i < 600 && !running; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        running = brktest::ReadWholeFile(out).value_or("").find(" digest ") != std::string::npos;
    }
    EXPECT_TRUE(running) << "the level did not start";
    ASSERT_EQ(kill(child, SIGTERM), 0);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 300 && done == 0; ++i) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "SIGTERM did not end the run";
    }
    EXPECT_TRUE(WIFEXITED(status) || WIFSIGNALED(status));
}

// ---- the leave prompt, by recordings

// A recording of key presses: each a press, its release and the hit a frame later.
class KeyRecording {
public:
    void Key(double t, int code)
    {
        Line(t, "KeyDown", code);
        Line(t + 0.05, "KeyUp", code);
        Line(t + 0.05, "KeyHit", code);
    }
    void Write(const std::string& path) const
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(("UI_REGISTER\n\n" + text_).c_str(), f);
        std::fclose(f);
    }

private:
    void Line(double t, const char* name, int code)
    {
        char line[96];
        std::snprintf(line, sizeof line, "%s %.4f CODE=%d\n", name, t, code);
        text_ += line;
    }
    std::string text_;
};

constexpr int kEscape = 27, kShift = 16;

TEST(FirstHour, TheLeavePromptTakesASecondEscapeOnlyWhileItIsUpAndNotFading)
{
    // VAV 1's prompt: TIME 6, REMAIN_TIME 0.25, FADE_TIME 0.5. Its opening cut scene (3 s), during which
    // Escape does not open the prompt, is over by the first press at 6 s.
    struct Press {
        double after; // seconds after the first Escape
        int code;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses;
        bool ends;
    };
    const Case cases[] = {
        {"a second Escape too soon", {{0.1, kEscape}}, false},
        {"a second Escape while the prompt is up", {{1.0, kEscape}}, true},
        {"a second Escape late, while the prompt is still up", {{5.0, kEscape}}, true},
        {"a second Escape after the prompt has gone shows it again", {{6.5, kEscape}}, false},
        {"the prompt shown again takes its second Escape", {{6.5, kEscape}, {7.5, kEscape}}, true},
        {"another key puts the prompt away: Escape while it fades does nothing",
         {{0.6, kShift}, {1.0, kEscape}},
         false},
    };
    const std::string folder = brktest::MakeTempDir("first-hour");
    for (const Case& c : cases) {
        KeyRecording recording;
        recording.Key(6.0, kEscape);
        for (const Press& p : c.presses)
            recording.Key(6.0 + p.after, p.code);
        recording.Write(folder + "/esc.rec");
        // Sixteen seconds: the last press at 13.5 s, then the level's fade-out of 1.5 s.
        const GameRun run = RunFirstHour(
            "--headless --level vav_01 --size 160x120 --dt 0.05 --ticks 320 --draw-every 20 --digest --seed 1 "
            "--replay esc.rec",
            folder);
        EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        EXPECT_EQ(HasOutcome(run), c.ends) << c.name << ":\n" << run.out;
    }
}

// ---- the level of the command line, set up as the menus set it up

constexpr int kQuickSaveKey = 0x74; // F5

TEST(FirstHour, TheCommandLinesLevelIsSetUpAsTheMenusSetItUpAndQuickSavesUnderItsSideAndLevel)
{
    // F5 six seconds in (after the opening cut scenes). A campaign level quick-saves in the file of its
    // side and level and keeps the record of its start for that side and level; the tutorial, as from
    // the menu, neither quick-saves nor keeps a record.
    struct Case {
        const char* level;
        const char* saved; // the quick save's file, or none
        int side, number;  // the level-start record's side and level words
    };
    const Case cases[] = {
        {"campaign vav 2", "earth_forces_03.sav", 0, 2},
        {"campaign stone 10", "daemons_11.sav", 1, 10},
        {"vav_02", "earth_forces_02.sav", 0, 1},
        {"stone_11", "daemons_11.sav", 1, 10},
        {"vav_01", "earth_forces_01.sav", 0, 0}, // its record is made once the opening cut scene lets it
        {"vav_00", nullptr, 0, 0},
    };
    KeyRecording recording;
    recording.Key(6.0, kQuickSaveKey);
    const char* const earlierHome = std::getenv("BRANDELKORUM_HOME");
    const std::string restoreHome = earlierHome != nullptr ? earlierHome : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const std::string folder = brktest::MakeTempDir("first-hour");
        recording.Write(folder + "/save.rec");
        ::setenv("BRANDELKORUM_HOME", folder.c_str(), 1); // the settings and savegames of this run alone
        const GameRun run = RunFirstHour(std::string("--headless --level ") + c.level +
                                             " --size 160x120 --dt 0.05 --ticks 160 --seed 1 --replay save.rec",
                                         folder);
        ::setenv("BRANDELKORUM_HOME", restoreHome.c_str(), 1);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> saves;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".sav")
                saves.push_back(entry.path().filename().string());
        const std::string settings = brktest::ReadWholeFile(folder + "/settings.reg").value_or("");
        if (c.saved == nullptr) {
            EXPECT_TRUE(saves.empty()) << saves.front();
            EXPECT_EQ(settings.find("Savegame 0"), std::string::npos) << settings;
            continue;
        }
        EXPECT_EQ(saves, std::vector<std::string>{c.saved});
        char side[40], number[40];
        std::snprintf(side, sizeof side, "\"Species\"=dword:%08x", c.side);
        std::snprintf(number, sizeof number, "\"Layout\"=dword:%08x", c.number);
        const std::size_t record = settings.find("Savegame 0]");
        ASSERT_NE(record, std::string::npos) << settings;
        EXPECT_NE(settings.find(side, record), std::string::npos) << settings;
        EXPECT_NE(settings.find(number, record), std::string::npos) << settings;
    }
}

// ---- the energy bars, by pixels

struct HourPicture {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(unsigned x, unsigned y) const
    {
        return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
};

bool ReadPicture(const std::string& file, HourPicture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr))
        return false;
    picture.width = image.width;
    picture.height = image.height;
    return true;
}

// The energy bar's bright green (the HUD's bar model), far from the highland's grass.
bool BarGreen(const unsigned char* p) { return p[1] > 200 && p[0] < 140 && p[2] < 150 && p[1] - p[0] > 90; }

TEST(FirstHour, TheEnergyBarOfASelectedFighterStaysWithinTwelvePercentOfTheScreenNearAndReadableFar)
{
    // The tutorial's first fighter, S5 at (-8, 5, 30): selected with a click in the middle of the
    // screen from 20 units away, then seen from `distance` units in front (near, the bar is the widest
    // drawn; far, as wide as the fighter's size there asks, still two hundredths of the screen or more).
    // The window has the shape of 1280 x 1024 at half its size.
    const std::string folder = brktest::MakeTempDir("first-hour");
    constexpr unsigned kWidth = 640, kHeight = 512;
    for (const float distance : {5.0f, 30.0f, 200.0f}) {
        std::string text = "UI_REGISTER\n\n";
        char line[160];
        auto look = [&](double t, float d) {
            std::snprintf(line, sizeof line, "Camera %.4f POSITION={-8 5 %.4f} ROTATION={0 0 0}\n", t, 30.0f - d);
            text += line;
        };
        look(1.0, 20.0f);
        text += "MouseMove 1.0000 X=0.5 Y=0.5 DELTA_X=0 DELTA_Y=0\n";
        text += "LeftMouseButtonDown 1.2500\nLeftMouseButtonUp 1.5000\nLeftMouseButtonClick 1.5000\n";
        look(2.0, distance);
        FILE* f = std::fopen((folder + "/bars.rec").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
        const std::string shot = folder + "/bars.png";
        const GameRun run = RunFirstHour("--headless --level vav_00 --size 640x512 --dt 0.05 --ticks 60 --replay "
                                         "bars.rec --screenshot bars.png",
                                         folder);
        ASSERT_EQ(run.exitCode, 0) << distance << ": " << run.err;
        HourPicture picture;
        ASSERT_TRUE(ReadPicture(shot, picture)) << distance;
        ASSERT_EQ(picture.width, kWidth);
        ASSERT_EQ(picture.height, kHeight);
        // The longest run of the bar's green in any row, and the rows that hold one of at least 8 pixels.
        unsigned longest = 0, rows = 0, shortestRow = kWidth;
        for (unsigned y = 0; y < kHeight; ++y) {
            unsigned run = 0, rowLongest = 0;
            for (unsigned x = 0; x < kWidth; ++x) {
                run = BarGreen(picture.at(x, y)) ? run + 1 : 0;
                rowLongest = std::max(rowLongest, run);
            }
            if (rowLongest >= 8) {
                ++rows;
                shortestRow = std::min(shortestRow, rowLongest);
            }
            longest = std::max(longest, rowLongest);
        }
        ASSERT_GT(rows, 0u) << "no energy bar at " << distance;
        EXPECT_LE(longest, static_cast<unsigned>(0.12 * kWidth) + 2) << "at " << distance;
        EXPECT_GE(shortestRow, static_cast<unsigned>(0.02 * kWidth) - 2) << "at " << distance;
    }
}

} // namespace

namespace {

// ---- the camera over the ground, the HUD over the world

TEST(FirstHour, TheCameraFlownAtTheGroundStaysAboveItAndTheHudStaysOverIt)
{
    // Up held four seconds at the start of the tutorial flies the camera down its view into the plain:
    // it stops above the ground (the picture's middle shows the grass, not the sky seen from below), and
    // the HUD's plates are drawn over the grass near the camera (the instructor's dark plate, the
    // toolbar's buttons).
    const std::string folder = brktest::MakeTempDir("first-hour");
    FILE* f = std::fopen((folder + "/up.rec").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("UI_REGISTER\n\nKeyDown 0.5 CODE=38\nKeyUp 4.5 CODE=38\n", f);
    std::fclose(f);
    const GameRun run = RunFirstHour(
        "--headless --level vav_00 --size 320x240 --dt 0.05 --ticks 100 --replay up.rec --screenshot up.png", folder);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    HourPicture picture;
    ASSERT_TRUE(ReadPicture(folder + "/up.png", picture));
    // The middle of the picture, where no HUD element stands: grass (green above blue), not sky.
    int grass = 0, sky = 0;
    for (unsigned y = 110; y < 130; ++y)
        for (unsigned x = 150; x < 170; ++x) {
            const unsigned char* p = picture.at(x, y);
            grass += p[1] > p[2] + 20;
            sky += p[2] > p[1] + 10;
        }
    EXPECT_GT(grass, 300) << "the middle is not the ground";
    EXPECT_EQ(sky, 0) << "the sky shows in the middle";
    // The instructor's plate (its text area, 0.72 to 0.8 down) and the toolbar's sell button: dark, not
    // grass.
    for (const auto& at : {std::pair<float, float>{0.4f, 0.77f}, std::pair<float, float>{0.54f, 0.92f}}) {
        const unsigned char* p =
            picture.at(static_cast<unsigned>(at.first * 320), static_cast<unsigned>(at.second * 240));
        EXPECT_FALSE(p[1] > p[0] + 30 && p[1] > p[2] + 30) << "grass over the HUD at " << at.first << " " << at.second
                                                           << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    }
}

} // namespace
