// The program holds up against what a modder, the system or the player's command line does, through the
// program itself (a copy of the trial program beside a patch archive of the trial level with files
// changed): a mission script that never returns ends the run with a script error naming its procedure
// and line; SIGTERM during a long script call, during a level and at the main menu ends it with the
// status a death by the signal has (143, 130 for SIGINT), at the setup dialog too; two stop signals a few
// milliseconds apart keep the quick save and the settings the first one's end writes; command-line files
// named from the current folder ("./", "../") are files of the disk; a damaged file of the level (an
// empty or cut environment, a cut model or object file), a damaged archive, a garbage recording
// and a menu script that never returns are named in the first line of the error, before anything the
// teardown says, and a damaged name a mission gives a helper of a shared file it includes with the
// mission's line before the helper's.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/PlayerSettings.h"
#include "script/ScriptProgram.h"
#include "tests/app/FakeGameSetup.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kTrialGame = BRK_FIXTURE_GAME;

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The first report of an error output: its first two lines that are not empty (the module, kind and
// location, then the message).
std::string FirstReport(const std::string& text)
{
    std::istringstream lines(text);
    std::string report;
    int taken = 0;
    for (std::string line; taken < 2 && std::getline(lines, line);)
        if (line.find_first_not_of(" \r\t") != std::string::npos) {
            report += (taken++ == 0 ? "" : " / ") + line;
        }
    return report;
}

// A copy of the trial program (linked where the file system allows) beside the game's archive and a
// patch archive of the trial level as `change` leaves its files.
class PatchedGame {
public:
    PatchedGame(const std::string& tag, const std::function<void(const std::string& stage)>& change)
        : folder_(brktest::MakeTempDir(tag))
    {
        const std::string stage = folder_ + "/stage";
        fs::copy(std::string(BRK_SOURCE_DIR) + "/tests/fixtures/game", stage, fs::copy_options::recursive);
        change(stage);
        const std::string zrk = std::string(BRK_BINARY_DIR) + "/tools/zrk";
        packed_ =
            std::system((Quote(zrk) + " pack " + Quote(stage) + " " + Quote(folder_ + "/patch.zrk") + " > /dev/null")
                            .c_str()) == 0;
        std::error_code error;
        fs::create_symlink(kTrialGame + "/brandelkorum.zrk", folder_ + "/brandelkorum.zrk", error);
        fs::create_hard_link(kTrialGame + "/brandelkorum", program(), error);
        if (error)
            fs::copy_file(kTrialGame + "/brandelkorum", program());
    }
    bool packed() const { return packed_; }
    const std::string& folder() const { return folder_; }
    std::string program() const { return folder_ + "/brandelkorum"; }

private:
    std::string folder_;
    bool packed_ = false;
};

// The trial mission with `procedures` added before its Idle and `idle` at the start of Idle's body;
// false when the mission has no Idle to change.
bool ChangeMission(const std::string& stage, const std::string& procedures, const std::string& idle)
{
    const std::string path = stage + "/vav_01/mission.sss";
    std::string text = brktest::ReadWholeFile(path).value_or("");
    const std::size_t at = text.find("long Idle(float t)");
    const std::size_t body = at == std::string::npos ? at : text.find('{', at);
    if (body == std::string::npos)
        return false;
    text.insert(body + 1, "\n" + idle + "\n");
    text.insert(at, procedures + "\n");
    WriteFile(path, text);
    return true;
}

// A started run of a program whose output goes to files of its folder.
class StartedRun {
public:
    // `offscreen`: on the offscreen video driver and the null sound output without --headless (which
    // skips the setup dialog).
    // `ignoreHangup`: started with SIGHUP ignored, as `nohup` starts a program.
    StartedRun(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
               bool offscreen = false, bool ignoreHangup = false)
        : out_(folder + "/out.txt"), err_(folder + "/err.txt")
    {
        pid_ = fork();
        if (pid_ == 0) {
            if (ignoreHangup)
                ::signal(SIGHUP, SIG_IGN);
            if (chdir(folder.c_str()) != 0 || std::freopen(out_.c_str(), "w", stdout) == nullptr ||
                std::freopen(err_.c_str(), "w", stderr) == nullptr)
                _exit(127);
            ::setenv("BRANDELKORUM_HOME", folder.c_str(), 1);
            ::setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
            if (offscreen) {
                ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
                ::setenv("ALSOFT_DRIVERS", "null", 1);
            }
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ~StartedRun()
    {
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    std::string out() const { return brktest::ReadWholeFile(out_).value_or(""); }
    std::string err() const { return brktest::ReadWholeFile(err_).value_or(""); }
    // Waits (a bound, not a measurement) until `ready` holds of the output.
    bool WaitFor(const std::function<bool(const std::string&)>& ready, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (ready(out()))
                return true;
            if (Ended(std::chrono::milliseconds(0)))
                return ready(out());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Whether the run ended within `limit`; its status then.
    bool Ended(std::chrono::milliseconds limit)
    {
        if (done_)
            return true;
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            if (waitpid(pid_, &status_, WNOHANG) == pid_) {
                done_ = true;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    int exitCode() const { return done_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    void Signal(int signal) const { kill(pid_, signal); }

private:
    std::string out_, err_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool done_ = false;
};

// Whether the game started again on `home` lists the file `save` (the list is in the settings the end wrote).
bool ListedAfterARestart(const std::string& home, const std::string& save)
{
    const char* const earlier = std::getenv("BRANDELKORUM_HOME");
    const std::string restore = earlier != nullptr ? earlier : "";
    ::setenv("BRANDELKORUM_HOME", home.c_str(), 1);
    brktest::FakeGameSetup setup;
    LoadSavegameIndex(&setup);
    ::setenv("BRANDELKORUM_HOME", restore.c_str(), 1);
    return std::any_of(setup.savegames.begin(), setup.savegames.end(),
                       [&](const SavegameEntry& e) { return e.data == save; });
}

bool Digesting(const std::string& out) { return out.find("tick 20 digest ") != std::string::npos; }

TEST(ProgramEnd, AMissionProcedureThatNeverReturnsEndsTheRunWithAScriptErrorNamingIt)
{
    bool changed = false;
    PatchedGame game("runaway", [&](const std::string& stage) {
        changed = ChangeMission(stage,
                                "long calls;\n"
                                "void Linger()\n{\n    float x;\n    float z;\n    z = 0.0;\n"
                                "    for(x = 0.0; x > -1.0; x += 0.0){ z += 1.0; }\n}\n",
                                "    calls += 1;\n    if(calls == 10){\n        Linger();\n    }");
    });
    ASSERT_TRUE(changed) << "the trial mission has no Idle";
    ASSERT_TRUE(game.packed());
    StartedRun run(game.program(), {"--headless", "--level", "vav_01", "--dt", "0.05", "--digest"}, game.folder());
    ASSERT_TRUE(run.started());
    // Within the budget's few seconds of script (the bound leaves room for a loaded machine).
    ASSERT_TRUE(run.Ended(std::chrono::seconds(60))) << "the endless loop was not stopped";
    EXPECT_NE(run.exitCode(), 0);
    const std::string first = FirstReport(run.err());
    EXPECT_NE(first.find("RTS Error"), std::string::npos) << run.err();
    EXPECT_NE(first.find("step budget exceeded in procedure Linger"), std::string::npos) << run.err();
    // The loop's line of the mission file.
    const std::string mission = brktest::ReadWholeFile(game.folder() + "/stage/vav_01/mission.sss").value_or("");
    std::size_t line = 1;
    for (std::size_t i = 0; i < mission.find("for(x = 0.0"); ++i)
        line += mission[i] == '\n' ? 1 : 0;
    EXPECT_NE(first.find("line " + std::to_string(line) + " "), std::string::npos) << run.err();
}

TEST(ProgramEnd, AStopSignalEndsTheRunWithinMomentsInAScriptCallInALevelAtTheMenuAndAtTheSetupDialog)
{
    // Every Idle after the twentieth tick runs a loop of over half the budget's steps (seconds of script).
    const std::string iterations = std::to_string(kScriptGameStepBudget / 8);
    bool changed = false;
    PatchedGame game("sigterm", [&](const std::string& stage) {
        changed = ChangeMission(stage,
                                "long calls;\n"
                                "void Dawdle()\n{\n    long i;\n    float z;\n    z = 0.0;\n"
                                "    for(i = 0; i < " +
                                    iterations + "; i += 1){ z += 1.0; }\n}\n",
                                "    calls += 1;\n    if(calls > 21){\n        Dawdle();\n    }");
    });
    ASSERT_TRUE(changed) << "the trial mission has no Idle";
    ASSERT_TRUE(game.packed());
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::string> args;
        bool digests; // waits for the level's digest lines, else a moment for the menu or dialog
        int signal = SIGTERM;
        bool offscreen = false; // run without --headless, so that the setup dialog shows
        // A quick save the run makes (F5 a second in) before the signal, listed when the game starts again.
        const char* quickSave = nullptr;
        bool ignoreHangup = false; // started as `nohup` starts it: SIGHUP changes nothing, SIGTERM ends it
    };
    const std::vector<std::string> savingLevel = {"--headless", "--level",  "vav_01",   "--dt",
                                                  "0.05",       "--digest", "--replay", "save.rec"};
    const Case cases[] = {
        {"a long script call", game.program(), {"--headless", "--level", "vav_01", "--dt", "0.05", "--digest"}, true},
        {"a level",
         kTrialGame + "/brandelkorum",
         {"--headless", "--level", "vav_01", "--dt", "0.05", "--digest"},
         true},
        {"the main menu", kTrialGame + "/brandelkorum", {"--headless", "--skip-setup", "--skip-intro"}, false},
        {"the setup dialog", kTrialGame + "/brandelkorum", {"--skip-intro"}, false, SIGTERM, true},
        {"the setup dialog, SIGINT", kTrialGame + "/brandelkorum", {"--skip-intro"}, false, SIGINT, true},
        {"a level after a quick save, SIGHUP", kTrialGame + "/brandelkorum", savingLevel, true, SIGHUP, false,
         "earth_forces_01.sav"},
        {"a level started with SIGHUP ignored", kTrialGame + "/brandelkorum", savingLevel, true, SIGHUP, false, nullptr,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = brktest::MakeTempDir("sigterm-run");
        WriteFile(folder + "/save.rec",
                  "UI_REGISTER\n\nKeyDown 1 CODE=116\nKeyUp 1.05 CODE=116\nKeyHit 1.05 CODE=116\n");
        StartedRun run(c.program, c.args, folder, c.offscreen, c.ignoreHangup);
        ASSERT_TRUE(run.started());
        if (c.digests) {
            ASSERT_TRUE(run.WaitFor(Digesting, std::chrono::seconds(60))) << run.err();
        }
        if (c.quickSave != nullptr) {
            ASSERT_TRUE(run.WaitFor([&](const std::string&) { return fs::exists(folder + "/" + c.quickSave); },
                                    std::chrono::seconds(60)))
                << run.err();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(c.digests ? 300 : 3000));
        ASSERT_FALSE(run.Ended(std::chrono::milliseconds(0))) << run.err();
        run.Signal(c.signal);
        if (c.ignoreHangup) {
            // Not ended by it: a bound, not a measurement (the program would end within a second).
            EXPECT_FALSE(run.Ended(std::chrono::seconds(2))) << run.err();
            run.Signal(SIGTERM);
        }
        // A bound, not a measurement: the program ends within a second of the signal; a loaded machine
        // gets some more.
        ASSERT_TRUE(run.Ended(std::chrono::seconds(5))) << "the signal did not end the run";
        EXPECT_EQ(run.exitCode(), 128 + (c.ignoreHangup ? SIGTERM : c.signal)) << run.err();
        if (c.quickSave != nullptr) {
            EXPECT_TRUE(ListedAfterARestart(folder, c.quickSave))
                << brktest::ReadWholeFile(folder + "/settings.reg").value_or("");
        }
    }
}

// The files of `folder` a write left beside its target (`settings.reg.tmpNNN`, `x.sav.tmp`).
std::vector<std::string> TemporaryFiles(const std::string& folder)
{
    std::vector<std::string> left;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp") != std::string::npos)
            left.push_back(entry.path().string());
    }
    return left;
}

// A closed terminal sends SIGHUP twice a few milliseconds apart (the shell passes one on, the kernel sends
// another as the shell exits), a stopped session SIGTERM and then SIGHUP, an impatient player Ctrl+C
// twice: the second signal lets the first one's leave finish. The quick save still fading in (its message
// made to fade in for ever, so that it waits for the leave) or written a moment before is on the disk and
// listed in the settings after a restart, no temporary file is left, and the status is that of a death by
// one of the two signals.
TEST(ProgramEnd, TwoStopSignalsAFewMillisecondsApartKeepTheQuickSaveAndTheSettings)
{
    bool changed = false;
    PatchedGame lingering("slow-save", [&](const std::string& stage) {
        const std::string path = stage + "/vav_01.layout";
        std::string text = brktest::ReadWholeFile(path).value_or("");
        const std::size_t window = text.find("AddWindow QuickSave SAVE_GAME_SYSTEM");
        const std::size_t fade = window == std::string::npos ? window : text.find("FADE_TIME=0.4", window);
        if (fade == std::string::npos || fade > text.find('\n', window))
            return;
        text.replace(fade, std::string("FADE_TIME=0.4").size(), "FADE_TIME=100000");
        WriteFile(path, text);
        changed = true;
    });
    ASSERT_TRUE(changed) << "the trial layout's save message has no FADE_TIME=0.4";
    ASSERT_TRUE(lingering.packed());
    const std::string save = "earth_forces_01.sav";
    struct Case {
        const char* name;
        bool pending; // the save waits for the leave; else it was written a moment before the signals
        int first, second;
    };
    const Case cases[] = {
        {"a pending quick save, SIGHUP twice", true, SIGHUP, SIGHUP},
        {"a pending quick save, SIGTERM then SIGHUP", true, SIGTERM, SIGHUP},
        {"a pending quick save, SIGINT twice", true, SIGINT, SIGINT},
        {"a quick save written a moment before, SIGHUP twice", false, SIGHUP, SIGHUP},
        {"a quick save written a moment before, SIGTERM then SIGHUP", false, SIGTERM, SIGHUP},
        {"a quick save written a moment before, SIGINT twice", false, SIGINT, SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = brktest::MakeTempDir("two-signals");
        // F5 a second in.
        WriteFile(folder + "/save.rec",
                  "UI_REGISTER\n\nKeyDown 1 CODE=116\nKeyUp 1.05 CODE=116\nKeyHit 1.05 CODE=116\n");
        StartedRun run(c.pending ? lingering.program() : kTrialGame + "/brandelkorum",
                       {"--headless", "--level", "vav_01", "--dt", "0.05", "--digest", "--replay", "save.rec"}, folder);
        ASSERT_TRUE(run.started());
        if (c.pending) {
            // A second of game time after F5: taken, its save still waiting.
            ASSERT_TRUE(
                run.WaitFor([](const std::string& out) { return out.find("tick 40 digest ") != std::string::npos; },
                            std::chrono::seconds(60)))
                << run.err();
            ASSERT_FALSE(fs::exists(folder + "/" + save)) << "the save did not wait for the leave";
        } else {
            ASSERT_TRUE(run.WaitFor([&](const std::string&) { return fs::exists(folder + "/" + save); },
                                    std::chrono::seconds(60)))
                << run.err();
        }
        ASSERT_FALSE(run.Ended(std::chrono::milliseconds(0))) << run.err();
        run.Signal(c.first);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        run.Signal(c.second);
        // A bound, not a measurement: the program ends within a second of the first signal.
        ASSERT_TRUE(run.Ended(std::chrono::seconds(5))) << "the signals did not end the run";
        // Two signals pending at once are taken lowest number first.
        EXPECT_TRUE(run.exitCode() == 128 + c.first || run.exitCode() == 128 + c.second) << run.exitCode() << "\n"
                                                                                         << run.err();
        EXPECT_TRUE(fs::exists(folder + "/" + save));
        EXPECT_TRUE(ListedAfterARestart(folder, save)) << brktest::ReadWholeFile(folder + "/settings.reg").value_or("");
        EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>());
    }
}

TEST(ProgramEnd, ARecordingNamedFromTheCurrentFolderIsAFileOfTheDisk)
{
    // A recording of nothing but its header, in the run's folder and in a folder beside it.
    const std::string folder = brktest::MakeTempDir("replay-path");
    fs::create_directories(folder + "/run");
    WriteFile(folder + "/run/x.rec", "UI_REGISTER\n\n");
    WriteFile(folder + "/x.rec", "UI_REGISTER\n\n");
    for (const char* path : {"./x.rec", "../x.rec", "x.rec"}) {
        SCOPED_TRACE(path);
        const brktest::GameProgramRun run = brktest::RunGameProgram(
            kTrialGame + "/brandelkorum", std::string("--headless --level vav_01 --dt 0.05 --ticks 3 --replay ") + path,
            "replay-path", folder + "/run");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("Invalid path!"), std::string::npos) << run.err;
    }
}

// The first half of a file of the game's content (as the archive's build stages it) at `to`.
void WriteCutContent(const std::string& name, const std::string& to)
{
    const std::string text =
        brktest::ReadWholeFile(std::string(BRK_BINARY_DIR) + "/content/brandelkorum/" + name).value_or("");
    fs::create_directories(fs::path(to).parent_path());
    WriteFile(to, text.substr(0, text.size() / 2));
}

// The first half of a file of the trial level.
void CutFile(const std::string& path)
{
    const std::string text = brktest::ReadWholeFile(path).value_or("");
    WriteFile(path, text.substr(0, text.size() / 2));
}

// The trial level's skimmer with the game's destroyer model and engine sound, as a unit of the game has
// them.
void GiveSkimmerTheGamesModelAndSound(const std::string& stage)
{
    WriteFile(stage + "/vav_01/skimmer.obj", "OBJECT\nNickname \"Skimmer\"\nShape \\models\\vav\\destroyer.lws\n"
                                             "Sound \\sounds\\engine.wav\nMilitary 1\nManeuverable 1\nCost 40\n"
                                             "LinearVelocity 12\nArmor 1\n");
}

// The line (from 1) of the first place `what` stands in `text`; 0 when it is not there.
std::size_t LineIn(const std::string& text, const std::string& what)
{
    const std::size_t at = text.find(what);
    if (at == std::string::npos)
        return 0;
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// The same of the file at `path`.
std::size_t LineOf(const std::string& path, const std::string& what)
{
    return LineIn(brktest::ReadWholeFile(path).value_or(""), what);
}

const std::string kMissionSource = std::string(BRK_SOURCE_DIR) + "/tests/fixtures/game/vav_01/mission.sss";

// The trial mission placing its first skimmer as the game's missions place their objects: a procedure of
// its own calls a helper of a file it includes, shared by many missions, that calls AddObject, with
// `cls` and `type` for the skimmer's class and type.
struct MissionWithASharedHelper {
    MissionWithASharedHelper(const std::string& cls, const std::string& type)
        : mission(brktest::ReadWholeFile(kMissionSource).value_or(""))
    {
        const std::size_t declared = mission.find("/* What the dock may build");
        if (declared != std::string::npos)
            mission.insert(declared, "#include \"\\vav_01\\shared.sss\"\n\n"
                                     "void PlaceShip(string name, string cls, string type, float x, float z)\n"
                                     "{\n"
                                     "    Place(\"Meadow\", name, \"Vav\", cls, type, x, z);\n"
                                     "}\n\n");
        const std::size_t call = mission.find("AddObject(\"Skimmer 1\"");
        const std::size_t end = call == std::string::npos ? call : mission.find(");", call);
        if (end != std::string::npos)
            mission.replace(call, end - call, "PlaceShip(\"Skimmer 1\", \"" + cls + "\", \"" + type + "\", -6.0, 12.0");
    }
    // The mission's call and the helper's, as the first line of an error raised in the helper's call names
    // them.
    std::string Location() const
    {
        return "mission.sss line " + std::to_string(LineIn(mission, "PlaceShip(\"Skimmer 1\"")) +
               " > \\vav_01\\shared.sss line " + std::to_string(LineIn(helper, "AddObject(")) + ": ";
    }
    void Write(const std::string& stage) const
    {
        WriteFile(stage + "/vav_01/mission.sss", mission);
        WriteFile(stage + "/vav_01/shared.sss", helper);
    }

    std::string mission;
    std::string helper = "/* What missions share: placing a unit on the ground. */\n"
                         "void Place(string env, string name, string side, string cls, string type, float x, float z)\n"
                         "{\n"
                         "    AddObject(name, env, side, cls, type, x, 2.0, z, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, "
                         "0.0, 1.0);\n"
                         "}\n";
};

TEST(ProgramEnd, AnEmptyOrCutFileOfTheLevelIsNamedInTheFirstLineOfTheError)
{
    const std::string level = "--headless --level vav_01 --dt 0.05 --ticks 3";
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        std::vector<std::string> first; // texts of the first report: the file it names, the message ...
        std::string args = "--headless --level vav_01 --dt 0.05 --ticks 3";
        // Run on the packed game's folder before the run.
        std::function<void(const std::string&)> damage = nullptr;
    };
    const MissionWithASharedHelper damagedType("Ships", "Skim?er"), damagedClass("Sh?ps", "Skimmer");
    const Case cases[] = {
        {"an empty environment",
         [](const std::string& stage) { WriteFile(stage + "/meadow/meadow.env", ""); },
         {"meadow.env", "The file holds no command!"}},
        {"a cut environment", [](const std::string& stage) { CutFile(stage + "/meadow/meadow.env"); }, {"meadow.env"}},
        {"a cut model", [](const std::string& stage) { CutFile(stage + "/vav_01/hull.ase"); }, {"hull.ase"}},
        {"a cut object file",
         [](const std::string& stage) { CutFile(stage + "/vav_01/dredger.obj"); },
         {"dredger.obj"}},
        {"a cut unit model scene",
         [](const std::string& stage) {
             GiveSkimmerTheGamesModelAndSound(stage);
             WriteCutContent("models/vav/destroyer.lws", stage + "/models/vav/destroyer.lws");
         },
         {"destroyer.lws"}},
        {"a cut unit model mesh",
         [](const std::string& stage) {
             GiveSkimmerTheGamesModelAndSound(stage);
             WriteCutContent("models/vav/destroyer.ase", stage + "/models/vav/destroyer.ase");
         },
         {"destroyer.ase"}},
        {"a damaged archive",
         [](const std::string&) {},
         {"patch.zrk"},
         level,
         [](const std::string& folder) {
             std::string bytes = brktest::ReadWholeFile(folder + "/patch.zrk").value_or("");
             for (std::size_t i = bytes.size() / 2; i < bytes.size(); i += 7)
                 bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
             WriteFile(folder + "/patch.zrk", bytes);
         }},
        {"a menu script's endless loop",
         [](const std::string& stage) {
             std::string text =
                 brktest::ReadWholeFile(std::string(BRK_BINARY_DIR) + "/content/brandelkorum/menu/script_menu.sss")
                     .value_or("");
             const std::size_t at = text.find("void getModelResolution(long& width, long& height)");
             const std::size_t body = at == std::string::npos ? at : text.find('{', at);
             if (body != std::string::npos)
                 text.insert(body + 1, "\n    float x;\n    for(x = 0.0; x > -1.0; x += 0.0){ width = 640; }\n");
             fs::create_directories(stage + "/menu");
             WriteFile(stage + "/menu/script_menu.sss", text);
         },
         // Placed as a level script's error is: its row, then the message, a blank and the detail.
         {"script_menu.sss", "row: ", "Blad skladni step budget exceeded in procedure getModelResolution"},
         "--headless --skip-setup --skip-intro"},
        {"a garbage recording",
         [](const std::string&) {},
         {"garbage.rec"},
         level + " --replay garbage.rec",
         [](const std::string& folder) {
             WriteFile(folder + "/garbage.rec", "\x7f\x01zq#\xff\xfe garbage\n\x02\x03");
         }},
        {"a recording's line without its parameter",
         [](const std::string&) {},
         {"short.rec", "CODE", "Parameter not found!"},
         level + " --replay short.rec",
         [](const std::string& folder) { WriteFile(folder + "/short.rec", "UI_REGISTER\n\nKeyDown 0.5\n"); }},
        {"a damaged command of a scene",
         [](const std::string& stage) {
             std::string text = brktest::ReadWholeFile(stage + "/meadow/meadow.scene").value_or("");
             const std::size_t at = text.find("AddCamera Eye");
             if (at != std::string::npos)
                 text.replace(at, std::string("AddCamera").size(), "AddCam");
             WriteFile(stage + "/meadow/meadow.scene", text);
         },
         {"meadow.scene", "AddCam", "Unknown command!"}},
        {"an object's type damaged in the level's script",
         [](const std::string& stage) {
             std::string text = brktest::ReadWholeFile(stage + "/vav_01/mission.sss").value_or("");
             const std::string type = "\"Ships\", \"Skimmer\"";
             const std::size_t at = text.find(type);
             if (at != std::string::npos)
                 text.replace(at, type.size(), "\"Ships\", \"Skim?er\"");
             WriteFile(stage + "/vav_01/mission.sss", text);
         },
         {"mission.sss line " + std::to_string(LineOf(kMissionSource, "AddObject(\"Skimmer 1\"")), "Skim?er",
          "Could not find object!"}},
        // The mission's line before the shared helper's, where the helper's line alone is the same for
        // every object of every mission.
        {"an object's type damaged in a mission's call of a shared helper",
         [&](const std::string& stage) { damagedType.Write(stage); },
         {damagedType.Location() + "Skim?er", "Could not find object!"}},
        {"an object's class damaged in a mission's call of a shared helper",
         [&](const std::string& stage) { damagedClass.Write(stage); },
         {damagedClass.Location() + "Sh?ps", "Could not find object class!"}},
        {"an empty level script",
         [](const std::string& stage) { WriteFile(stage + "/vav_01/mission.sss", ""); },
         {"mission.sss", "The script defines none of Init, Done, Idle, Load and Save!"}},
        {"an empty menu script",
         [](const std::string& stage) {
             fs::create_directories(stage + "/menu");
             WriteFile(stage + "/menu/script_menu.sss", "");
         },
         {"script_menu.sss", "The script defines none of the queries the menus make!"},
         "--headless --skip-setup --skip-intro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchedGame game("bad-file", c.change);
        ASSERT_TRUE(game.packed());
        if (c.damage)
            c.damage(game.folder());
        const brktest::GameProgramRun run =
            brktest::RunGameProgram(game.program(), c.args, "bad-file-run", game.folder());
        EXPECT_NE(run.exitCode, 0);
        const std::string first = FirstReport(run.err);
        EXPECT_NE(first.find("Error"), std::string::npos) << run.err;
        for (const std::string& text : c.first)
            EXPECT_NE(first.find(text), std::string::npos) << text << "\n" << run.err;
        EXPECT_EQ(run.err.find("Could not free cache"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("is not empty"), std::string::npos) << run.err;
    }
}

} // namespace
