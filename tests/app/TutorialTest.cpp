// The tutorial level "vav_00" played by the game program on synthetic input, set up as the menu sets it
// up (the tutorial's game kind, which allows no quick save): the synthetic player's recording
// (TutorialLesson.h: keys, clicks at the points where the world's objects appear under cameras the
// recording places, and clicks where the build menu draws its tab and slot) passes every stage in order,
// the leave prompt (shown and put away), the build menu and research among them, and wins the lesson;
// the run recorded by the game and replayed at the same frame step does the same at the same ticks;
// without input the tutorial waits at its first stage, the same on every run. TutorialFromMenuTest
// starts the same lesson from the menu's TUTORIAL button.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/TutorialLesson.h"
#include "tests/support/TestSupport.h"

namespace {

using tutorial_lesson::kFrame;
using tutorial_lesson::WriteLesson;

const std::string kTutorialGame = std::string(BRK_BINARY_DIR) + "/brandelkorum";

using GameRun = brktest::GameProgramRun;

GameRun RunGame(const std::string& folder, const std::string& dt, const std::string& arguments,
                const std::string& size = "320x240")
{
    return brktest::RunGameProgram(kTutorialGame,
                                   "--headless --level vav_00 --size " + size + " --dt " + dt + " --digest " + arguments,
                                   "tutorial", folder);
}

// The tick at which the run selected `objective` first, or -1.
long ObjectiveTick(const GameRun& run, int objective)
{
    for (const std::string& line : run.lines)
        if (brktest::DigestField(line, "objective") == objective)
            return brktest::DigestField(" " + line, "tick");
    return -1;
}

// The objectives the run selected, in order, and its outcome (0 when it did not end).
std::vector<int> Objectives(const GameRun& run)
{
    std::vector<int> objectives;
    for (const std::string& line : run.lines) {
        const std::size_t at = line.find(" objective ");
        if (at != std::string::npos)
            objectives.push_back(std::stoi(line.substr(at + 11)));
    }
    return objectives;
}

int Outcome(const GameRun& run)
{
    if (run.lines.empty())
        return 0;
    const std::size_t at = run.lines.back().find(" outcome ");
    return at == std::string::npos ? 0 : std::stoi(run.lines.back().substr(at + 9));
}

// What a tutorial run printed, but its objective lines: the digests and the outcome.
std::vector<std::string> WorldLines(const GameRun& run)
{
    std::vector<std::string> lines;
    for (const std::string& line : run.lines)
        if (line.find(" objective ") == std::string::npos)
            lines.push_back(line);
    return lines;
}

} // namespace

TEST(Tutorial, ASyntheticPlayerPassesEveryStageInOrderAndWinsAndTheReplayDoesTheSameAtTheSameTicks)
{
    const std::string folder = brktest::MakeTempDir("tutorial");
    WriteLesson(folder + "/lesson.rec");
    const std::string frame = std::to_string(kFrame);
    const GameRun played = RunGame(folder, frame, "--ticks 24000 --replay lesson.rec --record a.rec");
    ASSERT_EQ(played.exitCode, 0) << played.err;
    EXPECT_EQ(played.err, "");
    // Camera, click, frame, group, Tab, move, stop, attack, research (started), harvest, dock, rally
    // point, the build menu, toolbar, radar, environment selector, the leave prompt, pause and the
    // invention's end are passed one after another; the instructor's last word ends the lesson, won.
    std::vector<int> expected;
    for (int objective = 1; objective <= 18; ++objective)
        expected.push_back(objective);
    EXPECT_EQ(Objectives(played), expected) << played.out;
    EXPECT_EQ(Outcome(played), 1) << played.out;

    // The game's own recording, replayed at the same step, passes the stages at the same ticks, also with
    // no frame drawn: the clicks pick and the menus answer as on drawn frames.
    const GameRun replayed = RunGame(folder, frame, "--ticks 24000 --draw-every 0 --replay a.rec --record b.rec");
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    EXPECT_EQ(replayed.lines, played.lines);
}

// The stages of the interface pass when the player has done what they teach, not when the instructor
// has finished speaking: with that one action left out of the lesson, the lesson waits at its stage well
// after the player would have done it (each later action, done before its stage began, counts for
// nothing).
TEST(Tutorial, EachInterfaceStageWaitsForItsAction)
{
    const std::string folder = brktest::MakeTempDir("tutorial");
    const int ticks = static_cast<int>((tutorial_lesson::kLastActionAt + 12.0) / 0.05);
    for (const tutorial_lesson::InterfaceStage& stage : tutorial_lesson::kInterfaceStages) {
        WriteLesson(folder + "/lesson.rec", stage.action);
        const GameRun run = RunGame(folder, std::to_string(kFrame),
                                    "--ticks " + std::to_string(ticks) + " --draw-every 0 --replay lesson.rec");
        ASSERT_EQ(run.exitCode, 0) << stage.action << ": " << run.err;
        const std::vector<int> objectives = Objectives(run);
        ASSERT_FALSE(objectives.empty()) << stage.action;
        EXPECT_EQ(objectives.back(), stage.objective) << "without the " << stage.action << ":\n" << run.out;
    }
}

TEST(Tutorial, WithoutInputItWaitsAtItsFirstStageTheSameOnEveryRun)
{
    const std::string folder = brktest::MakeTempDir("tutorial");
    // A frame in twenty drawn: the world is the same whatever is drawn.
    const GameRun first = RunGame(folder, "0.05", "--ticks 2000 --draw-every 20");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_TRUE(Objectives(first).empty()); // the camera stage, objective 0, all along
    EXPECT_EQ(Outcome(first), 0);
    ASSERT_FALSE(first.lines.empty());
    EXPECT_EQ(first.lines.back().rfind("tick 2000 ", 0), 0u) << first.lines.back();
    const GameRun second = RunGame(folder, "0.05", "--ticks 2000 --draw-every 20");
    EXPECT_EQ(WorldLines(second), WorldLines(first));
}

// The stop stage after a short move: the instructor sends the ships across the plain (and back), so
// that S, however long the player waited, stops them in flight and passes the stage, at any point of
// their flight, its last thirty units too; neither waiting, nor S while they wait between two flights,
// nor a move order that takes them off their way does.
TEST(Tutorial, SPassesTheStopStageAfterAShortFlightHasEndedAndNothingElseDoes)
{
    using tutorial_lesson::kStop;
    struct Case {
        const char* what;
        void (*then)(tutorial_lesson::Recording&); // at 22 s, after the short move at 10.5 s
        int last;                                  // the last objective selected
    };
    const Case cases[] = {
        {"S", [](tutorial_lesson::Recording& r) { r.Key(22.0, kStop); }, 7},
        {"S near a flight's end", [](tutorial_lesson::Recording& r) { r.Key(27.0, kStop); }, 7},
        // The ships rest at the end of a flight from 27.5 s to 30.5 s, before they are sent back.
        {"S between two flights", [](tutorial_lesson::Recording& r) { r.Key(29.0, kStop); }, 6},
        {"nothing", [](tutorial_lesson::Recording&) {}, 6},
        {"a move off the ships' way",
         [](tutorial_lesson::Recording& r) {
             r.LookAt(22.0, {30, 5, -30}, 20);
             r.Screen(22.0, 0.5f, 0.8f);
             r.Click(22.0);
         },
         6},
    };
    const std::string folder = brktest::MakeTempDir("tutorial");
    for (const Case& c : cases) {
        tutorial_lesson::Recording r;
        tutorial_lesson::FirstStages(r);
        tutorial_lesson::ShortMove(r, 10.5);
        c.then(r);
        r.Write(folder + "/stop.rec");
        const GameRun run = RunGame(folder, std::to_string(kFrame), "--ticks 800 --draw-every 4 --replay stop.rec");
        ASSERT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
        std::vector<int> expected;
        for (int objective = 1; objective <= c.last; ++objective)
            expected.push_back(objective);
        EXPECT_EQ(Objectives(run), expected) << c.what << ":\n" << run.out;
    }
}

// The lasso stage ("Hold Ctrl and drag a frame around all three ships") at three screen sizes: a
// Control-drag that starts on open field just right of the build menu's grid, under its fourth tab (x 300
// at 1024 x 768), or just below the grid (y 486 at 1024 x 768), frames the ships and passes the stage;
// a press on any of the menu's four tabs or on a grid cell of any of its three columns goes to the menu,
// so that the same drag from there selects nothing and the stage waits. Each run makes the presses on the
// menu first, then the drag from open field, which alone passes the stage.
TEST(Tutorial, ACtrlDragFromOpenFieldBesideTheBuildMenuPassesTheLassoStageAndOneFromTheMenuDoesNot)
{
    using tutorial_lesson::HudSpot;
    using tutorial_lesson::kControl;
    using tutorial_lesson::Recording;
    using tutorial_lesson::Spot;
    struct Size {
        int width, height;
        int besideX, belowY; // pixels: right of the grid's columns (under the fourth tab), below its last row
    };
    const Size sizes[] = {{640, 480, 190, 304}, {1024, 768, 300, 486}, {1280, 1024, 380, 648}};
    // The camera sees the three fighters (x -8, 0, 8 at y 5, z 30 to 32) level with it, in the middle
    // height of the screen, between about 0.42 and 0.74 of its width.
    const tutorial_lesson::Vec view{-4, 5, 31};
    // Where the menu draws its tabs, and a cell of each column (its last row, nearest the field below).
    std::vector<Spot> tabs, cells;
    for (const char* tab : {"Tab0", "Tab1", "Tab2", "Tab3"})
        tabs.push_back(HudSpot("build_tabs.scene", tab));
    for (const char* slot : {"Slot12", "Slot13", "Slot14"})
        cells.push_back(HudSpot("build_grid.scene", slot));
    constexpr double kFirst = 4.5, kEach = 2.5; // the first drag, and one every 2.5 s
    const std::string folder = brktest::MakeTempDir("tutorial");
    for (const Size& size : sizes) {
        const std::string screen = std::to_string(size.width) + "x" + std::to_string(size.height);
        struct Run {
            const char* what;
            std::vector<Spot> presses; // on the menu: each drag from there to `end` selects nothing
            Spot start, end;           // the drag from open field
        };
        const float besideX = static_cast<float>(size.besideX) / static_cast<float>(size.width);
        const float belowY = static_cast<float>(size.belowY) / static_cast<float>(size.height);
        const Run runs[] = {{"beside the grid", tabs, {besideX, 0.45f}, {0.85f, 0.58f}},
                            {"below the grid", cells, {cells[1].u, belowY}, {0.85f, 0.42f}}};
        for (const Run& run : runs) {
            Recording lesson;
            tutorial_lesson::CameraAndClick(lesson);
            lesson.LookAt(kFirst, view, 60);
            double t = kFirst;
            const auto drag = [&](const Spot& from, const Spot& to) {
                lesson.Down(t, kControl);
                lesson.Drag(t, from.u, from.v, to.u, to.v);
                lesson.Up(t + 9 * kFrame, kControl);
                t += kEach;
            };
            for (const Spot& press : run.presses)
                drag(press, run.end);
            const double last = t;
            drag(run.start, run.end);
            lesson.Write(folder + "/lasso.rec");
            const int ticks = static_cast<int>((t + 1.0) / 0.05);
            const GameRun played = RunGame(folder, std::to_string(kFrame),
                                           "--ticks " + std::to_string(ticks) + " --draw-every 0 --replay lasso.rec",
                                           screen);
            ASSERT_EQ(played.exitCode, 0) << screen << " " << run.what << ": " << played.err;
            // The lasso stage (objective 2) had begun before the first drag; the group stage (objective
            // 3) begins after the drag from open field has been pressed, not before.
            const long lasso = ObjectiveTick(played, 2), group = ObjectiveTick(played, 3);
            ASSERT_GE(lasso, 0) << screen << " " << run.what << ":\n" << played.out;
            EXPECT_LT(lasso, static_cast<long>(kFirst / 0.05)) << screen << " " << run.what;
            if (group == -1)
                ADD_FAILURE() << screen << " " << run.what << ": the drag from open field did not pass\n"
                              << played.out;
            else
                EXPECT_GE(group, static_cast<long>((last + kFrame) / 0.05))
                    << screen << " " << run.what << ": a drag from the menu passed the stage\n" << played.out;
        }
    }
}
