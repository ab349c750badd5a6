#pragma once
// The game program's command line, for tests and for players who script the game:
//   --level KIND SIDE N   start a level without the menu: KIND campaign, multiplayer or tutorial, SIDE vav
//                         or stone, N the level number within its row of the tables (0 = the first)
//   --level NAME          start the level whose layout file is NAME.layout (vav_01); a level that the
//                         tables do not list (a test level) is played once under that name
//   --ticks N             quit after N ticks of game time (N >= 1)
//   --dt SECONDS          make every frame that long instead of the wall clock (> 0, at most 1)
//   --screenshot FILE     write the last frame as PNG
//   --digest              print the world's digest lines
//   --draw-every N        draw only every N-th frame of a level (0: none; 1, every frame, unless given);
//                         the frames between run the same, world and interface, and skip only the
//                         drawing: for runs that read no picture (not with --screenshot)
//   --headless            offscreen video and no sound device, 640 x 480 unless --size
//   --size WxH            the window's size (2 to 8192 each, at most 7680 x 4320 pixels in all)
//   --replay FILE         replay a recording of input (UI_REGISTER) into the level
//   --record FILE         record the level's input into FILE (written to the disk)
//   --skip-setup          no setup dialog: the stored display mode and settings, as after "Play"
//   --skip-intro          no intro film
//   --frame-times TICKS   time the frames after the first TICKS world ticks and print, when the run ends,
//                         one "frame-times" line: wall and processor milliseconds per frame and the
//                         shares of the world's ticks, the HUD, the scene's walk and the renderer
//                         (base/timer/FrameProfile.h)
//   --help                print the usage and the levels' names on the standard output and end (exit 0)
// --headless and --level imply both --skip-setup and --skip-intro.
//   --seed N              the world's seed (decimal, 0 to 4294967295); without it 0 when --dt is given,
//                         else a seed from the clock at each level start
// Each option at most once. Bad arguments: the program prints the reason and the usage line and ends
// with kBadArgumentsExitCode.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr int kBadArgumentsExitCode = 2;
extern const char* const kCommandLineUsage;

struct GameCommandLine {
    enum class LevelBy { None, Table, Name };
    LevelBy levelBy = LevelBy::None;
    int gameKind = 0; // with LevelBy::Table: game kind index, side index and level number
    int side = 0;
    int level = 0;
    std::string layoutName; // with LevelBy::Name
    std::int64_t ticks = 0; // 0: no limit
    double dt = 0.0;        // 0: the wall clock
    std::string screenshot; // empty: none
    bool digest = false;
    std::int64_t drawEvery = 1; // 0: no frame of a level is drawn
    bool headless = false;
    bool sizeGiven = false;
    int width = 640;
    int height = 480;
    std::string replay;     // empty: none
    std::string record;     // empty: none
    bool skipSetup = false; // given, or implied by --headless or --level
    bool skipIntro = false;
    bool help = false; // --help: the usage and the levels, nothing runs
    bool seedGiven = false;
    std::uint32_t seed = 0;
    bool frameTimesGiven = false;
    std::int64_t frameTimesAfter = 0; // ticks run before the frames timed
};

struct CommandLineParse {
    bool ok = false;
    GameCommandLine options;
    std::string error; // why the arguments are bad
};

// Parses the arguments after the program's name.
CommandLineParse ParseCommandLine(const std::vector<std::string>& args);
CommandLineParse ParseCommandLine(int argc, const char* const* argv);
// The world's seed: --seed N; else 0 with --dt (repeatable runs); else none, each level start takes a
// seed from the clock.
std::optional<std::uint32_t> WorldSeed(const GameCommandLine& options);
// The text printed for bad arguments: "brandelkorum: <reason>" and the usage line, each ending a line.
std::string BadArgumentsText(const CommandLineParse& parse);
