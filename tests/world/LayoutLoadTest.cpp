// Loading "LAYOUT" and "ENVIRONMENT" files, the window-block factory's checks over every kind, and the
// text files.
#include <gtest/gtest.h>

#include <sstream>

#include "app/startup/Startup.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "base/strings/StrUtil.h"
#include "engine/scene/Scene.h"
#include "interface/Fade.h"
#include "script/loader/ScriptParameters.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/blocks/WindowBlocks.h"
#include "world/environment/Environment.h"
#include "world/level/CutScene.h"
#include "world/level/Layout.h"
#include "world/level/TextFile.h"
#include "world/view/CameraMotion.h"
#include "engine/scene/Light.h"
#include <cstring>

using namespace brktest;

namespace {

// Names are matched without regard to case: "RemoveCutScene outro" removes Outro, "RemoveWindow
// spare" removes Spare, and the kinds are written as "fade", "FADE" and "pause". Of the three
// windows added only Fader and Quiet remain, which is why the load test expects a count of 2.
// Paths use backslashes and are relative to the layout's own folder.
const char* kLayout = "LAYOUT\n"
                      "; every command that needs no sides or objects\n"
                      "DopplerFactor 0.5\n"
                      "RolloffFactor 2\n"
                      "SfxPriority 0.7\n"
                      "SfxVolume -3\n"
                      "SfxRange MIN=10 MAXIMUM=200\n"
                      "SfxBoost 1.5 OPERATION=2\n"
                      "SpeechPriority 0.9\n"
                      "SpeechVolume -2\n"
                      "MusicVolume -4 ACTION=-8\n"
                      "Soundtrack music\\main.ogg ACTION=music\\action.ogg LOOP_START=12.5\n"
                      "LevelManager mission.sss\n"
                      "AddCutScene Intro intro.sss\n"
                      "AddCutScene Outro outro.sss\n"
                      "RemoveCutScene outro\n"
                      "AddWindow Fader fade IN_TIME=2 OUT_TIME=1\n"
                      "AddWindow Spare FADE IN_TIME=0 OUT_TIME=0\n"
                      "RemoveWindow spare\n"
                      "AddWindow Quiet pause TEXT=texts\\paused.txt FONT_NAME=Sans FONT_SIZE=0.03 FONT_BOLD=1 "
                      "POSITION_X=0.5 POSITION_Y=0.5 TRANSPARENCY=0 BACKGROUND=back.png FADE_TIME=0.5\n"
                      "Objective texts\\one.txt texts\\two.txt\n"
                      "AddEnvironment Sea sea\\sea.env\n"
                      "ParTime 300\n";

// Three motions and windows are added and one of each removed by an upper- or lower-case name,
// leaving motion Fly and the windows Glow and Route.
const char* kEnvironment = "ENVIRONMENT\n"
                           "AudioEnvironment forest\n"
                           "Video sea.scene\n"
                           "AddMotion Fly sea.scene\n"
                           "AddMotion Gone sea.scene\n"
                           "RemoveMotion GONE\n"
                           "AddWindow Glow HIGHLIGHT SCALE_MIN=1 SCALE_MAX=2 FLASH_TIME=0.5\n"
                           "AddWindow Route ROUTE_TRACER route.scene ACTIVE=1\n"
                           "AddWindow Extra HIGHLIGHT SCALE_MIN=1 SCALE_MAX=2 FLASH_TIME=0.5\n"
                           "RemoveWindow extra\n";

// Two distant lights that both shine, of intensity 1 and 0.5, give the "2 shining lights!" warning
// and make Sun, the brighter, the sun.
const char* kScene = "SCENE\n"
                     "NearClipPlane 1\n"
                     "FarClipPlane 400\n"
                     "EndTime 3\n"
                     "AddCamera Main\n"
                     "CameraPosition Main {0 10 -50}\n"
                     "AddLight Sun DISTANT\n"
                     "LightIntensity Sun 1\n"
                     "AddLight Fill DISTANT\n"
                     "LightIntensity Fill 0.5\n";

class LayoutLoadTest : public ::testing::Test {
protected:
    LayoutLoadTest()
    {
        // The order matters: register_all installs the real level manager maker, and the line
        // after it replaces it with the logging one.
        startup::register_all();
        // The start-up registrations bring the real level manager; these tests watch the logging one.
        world_hooks::register_level_manager_maker(&LoggingLevelManager::make);
        files.Add("level\\layout.txt", kLayout);
        files.Add("level\\sea\\sea.env", kEnvironment);
        files.Add("level\\sea\\sea.scene", kScene);
        // Leading spaces, a CRLF, a tab, a blank line and trailing blank lines, so that joining
        // must trim, join and break; the load test expects "Take the hill. \nHold it.".
        files.Add("level\\texts\\one.txt", "  Take the\r\n\thill.  \n\nHold it.\n\n");
        files.Add("level\\texts\\two.txt", "Second\n");
        files.Add("level\\texts\\paused.txt", "Paused\n");
        // A header-only recording, so that the UI_PLAYER kind reads it too.
        files.Add("t.txt", "UI_REGISTER\n");
    }
    // Puts the current directory back at the root so a load that stopped partway cannot leave the
    // next test in another folder.
    ~LayoutLoadTest() override { FileShell::SetCurrentDirectory("\\"); }

    CMemoryFileProvider files;
    LevelManagerScope managers;
    ErrorCapture warnings;
    RecordingRenderer renderer;
    RecordingAudioDevice audio;
    // Declared last, so it is destroyed first, while the files, capture, renderer and audio device
    // it uses or logs to still exist.
    rts_layout_c level{"Test", &renderer, &audio, nullptr, nullptr, nullptr, "text\\charset.txt"};
};

void record_progress(void* argument, double fraction)
{
    // The progress argument is the test's vector of fractions; each call appends one.
    static_cast<std::vector<double>*>(argument)->push_back(fraction);
}

// The file of a kind that takes one: the recorder writes to the disk, into this process's own folder.
std::string file_argument(const window_kind_c& kind)
{
    // Every other kind that takes a file reads t.txt, which holds only a header line.
    return StrCmpNoCase(kind.kind, "UI_RECORDER") == 0 ? TempHome() + "/kinds.rec" : "t.txt";
}

// A full "AddWindow" line for a kind: every parameter with a value of its type, less `omit`.
std::string window_line(const window_kind_c& kind, const std::string& omit = "")
{
    std::string line = std::string("AddWindow W ") + kind.kind + (kind.takes_file ? " " + file_argument(kind) : "");
    std::istringstream words(kind.parameters);
    std::string word;
    while (words >> word) {
        // Without a ':' find returns npos and substr keeps the whole word.
        const std::string key = word.substr(0, word.find(':'));
        if (key == omit)
            continue;
        switch (word.back()) {
        case 'F':
        case 'I': line += " " + key + "=1"; break;
        case 'C': line += " " + key + "={1 1 1}"; break;
        case 'X': line += " " + key + "=t.txt"; break;
        default: line += " " + key + "=t";
        }
    }
    return line;
}

// Splits the parameter string the same way as window_line and keeps only the keys, in their order.
std::vector<std::string> keys_of(const window_kind_c& kind)
{
    std::vector<std::string> keys;
    std::istringstream words(kind.parameters);
    std::string word;
    while (words >> word)
        keys.push_back(word.substr(0, word.find(':')));
    return keys;
}

} // namespace

TEST_F(LayoutLoadTest, ALayoutAndItsEnvironmentLoadWithEveryCommand)
{
    std::vector<double> progress;
    level.load("level\\layout.txt", record_progress, &progress);

    ASSERT_FALSE(progress.empty());
    // Progress reaches nearly 1, never goes back, and the current directory is the root again once
    // the load is over.
    EXPECT_GT(progress.back(), 0.99);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(FileShell::GetCurrentDirectory(), "\\");

    EXPECT_FLOAT_EQ(level.get_doppler_factor(), 0.5f);
    EXPECT_FLOAT_EQ(level.get_rolloff_factor(), 2.0f);
    EXPECT_FLOAT_EQ(level.get_sfx_priority(), 0.7f);
    EXPECT_FLOAT_EQ(level.get_sfx_volume(), -3.0f);
    EXPECT_FLOAT_EQ(level.get_sfx_range_min(), 10.0f);
    EXPECT_FLOAT_EQ(level.get_sfx_range_max(), 200.0f);
    EXPECT_FLOAT_EQ(level.get_sfx_boost(), 1.5f);
    EXPECT_FLOAT_EQ(level.get_operation_boost(), 2.0f);
    // ExplosionBoost is not in the layout, so it stays at 1.
    EXPECT_FLOAT_EQ(level.get_explosion_boost(), 1.0f);
    EXPECT_FLOAT_EQ(level.get_speech_priority(), 0.9f);
    EXPECT_FLOAT_EQ(level.get_speech_volume(), -2.0f);
    EXPECT_FLOAT_EQ(level.get_music_volume(), -4.0f);
    EXPECT_FLOAT_EQ(level.get_action_music_volume(), -8.0f);
    EXPECT_FLOAT_EQ(level.get_par_time(), 300.0f);

    // Both streams are made with the same settings; LOOP_START applies to the main stream alone,
    // so the action stream gets a loop start of 0.
    EXPECT_EQ(audio.log.lines_with("Create"),
              (std::vector<std::string>{"CreateOggStream(\"music\\main.ogg\", 4, 512, 0x102)",
                                        "CreateOggStream(\"music\\action.ogg\", 4, 512, 0x102)"}));
    EXPECT_EQ(audio.log.lines_with("music\\main.ogg."),
              (std::vector<std::string>{"music\\main.ogg.SetLoopStart(12.5)"}));
    EXPECT_EQ(audio.log.lines_with("music\\action.ogg."),
              (std::vector<std::string>{"music\\action.ogg.SetLoopStart(0)"}));

    ASSERT_NE(level.get_level_manager(), nullptr);
    ASSERT_EQ(level.cut_scenes().size(), 1u);
    EXPECT_EQ(level.cut_scenes()[0]->get_name(), "Intro");

    ASSERT_EQ(level.get_count(), 2u);
    EXPECT_NE(dynamic_cast<rts_fade_c*>(level.find_window("fader")), nullptr);
    EXPECT_NE(level.find_window("Quiet"), nullptr); // a plain window until the pause window lands

    // Lines are trimmed and joined with a space, the blank line becomes the break " \n", and the
    // trailing blank lines are dropped.
    EXPECT_EQ(level.get_string_at(0), "Take the hill. \nHold it.");
    EXPECT_EQ(level.get_string_at(1), "Second");

    rts_environment_c* sea = level.find_environment("SEA");
    // The audio environment "forest" is read as 15, which activation later hands to
    // SetEnvironment.
    EXPECT_EQ(sea->get_audio_environment(), 15);
    EXPECT_FLOAT_EQ(sea->get_radius(), 200.0f);
    EXPECT_FLOAT_EQ(sea->get_far_clip(), 400.0f);
    EXPECT_FLOAT_EQ(sea->get_camera_position().z, -50.0f);
    ASSERT_NE(sea->get_sun(), nullptr);
    EXPECT_STREQ(sea->get_sun()->get_name(), "Sun");
    EXPECT_NE(warnings.Text().find("2 shining lights!"), std::string::npos);
    EXPECT_EQ(sea->get_motion_count(), 1u);
    EXPECT_EQ(sea->find_motion("fly")->get_name(), "Fly");
    // Gone was removed, so looking it up is fatal.
    EXPECT_FATAL(sea->find_motion("Gone"), "RTS", "Could not find motion!");
    EXPECT_EQ(sea->hud().get_count(), 2u);
    EXPECT_EQ(sea->hud().get_name(), "Sea");

    // Activation hands the audio settings over and starts the level script.
    audio.log.clear();
    level.activate();
    // Activation hands over only the doppler and rolloff factors; the environment's audio setting
    // follows only when the environment becomes active.
    EXPECT_EQ(audio.log.lines(), (std::vector<std::string>{"SetDopplerFactor(0.5)", "SetRolloffFactor(2)"}));
    level.set_active_environment(sea);
    EXPECT_EQ(audio.log.count("SetEnvironment(15)"), 1);
    EXPECT_EQ(LoggingLevelManager::log().back(), "mission.sss.Init");
}

TEST_F(LayoutLoadTest, UnknownCommandsAndMissingThingsAreFatal)
{
    // The good first line is accepted; the unknown one is fatal, with the command's name as the
    // location.
    files.Add("bad.txt", "LAYOUT\nDopplerFactor 1\nBogus 1\n");
    auto fatal = CatchFatal([&] { level.load("bad.txt"); });
    ASSERT_TRUE(fatal);
    EXPECT_STREQ(fatal->module(), "RTS");
    EXPECT_STREQ(fatal->location(), "Bogus");
    EXPECT_STREQ(fatal->message(), "Unknown command!");

    files.Add("bad.env", "ENVIRONMENT\nWhatever\n");
    auto* e = new rts_environment_c("E", &level, &renderer, nullptr, nullptr);
    level.add_environment(e);
    EXPECT_FATAL(e->load("bad.env"), "RTS", "Unknown command!");
    files.Add("flat.scene", "SCENE\nAddCamera C\n");
    // A scene without a far clip plane cannot be used as an environment's video.
    EXPECT_FATAL(e->execute_command("Video flat.scene"), "RTS", "Far clip plane not defined!");

    // The console path reports nothing and answers false.
    EXPECT_FALSE(level.execute_command("Bogus 1"));
    EXPECT_FALSE(level.execute_command(""));
    EXPECT_FALSE(e->execute_command("Bogus"));
    EXPECT_TRUE(level.execute_command("ParTime 3"));

    EXPECT_FATAL(level.execute_command("DopplerFactor"), "SCRIPT", "Invalid number of parameters!");
    EXPECT_FATAL(level.execute_command("RemoveWindow Nobody"), "RTS", "Could not find window!");
    EXPECT_FATAL(level.execute_command("RemoveSpecies Nobody"), "RTS", "Could not find species!");
    EXPECT_FATAL(level.execute_command("RemoveObject Nothing"), "RTS", "Could not find object!");
    EXPECT_FATAL(e->execute_command("RemoveWindow Nobody"), "RTS", "Could not find window!");
}

TEST_F(LayoutLoadTest, EveryWindowKindChecksEveryParameter)
{
    auto* e = new rts_environment_c("E", &level, &renderer, nullptr, nullptr);
    level.add_environment(e);
    // register_all brings 34 window kinds.
    ASSERT_EQ(window_blocks::kinds().size(), 34u);
    // The lasso reads its third parameter as a shape, which the recording given here is not; what is
    // tested is the factory's checking, so the lasso is made as a plain window.
    window_blocks::register_window_kind(
        "LASSO", [](const window_block_c& block) -> rts_window_c* { return new rts_window_c(block.name); });
    int checked = 0;
    for (const window_kind_c& kind : window_blocks::kinds()) {
        SCOPED_TRACE(kind.kind);
        // Each kind belongs either to the layout or to an environment; the command and the list
        // whose count grows are chosen to match.
        const bool in_layout = kind.file == WINDOW_BLOCK_LAYOUT;
        auto run = [&](const std::string& line) {
            return in_layout ? level.execute_command(line.c_str()) : e->execute_command(line.c_str());
        };
        rts_window_list_c& list = in_layout ? static_cast<rts_window_list_c&>(level) : e->hud();
        const uint32_t before = list.get_count();
        ASSERT_TRUE(run(window_line(kind)));
        ASSERT_EQ(list.get_count(), before + 1);

        // Leaving out any single key is fatal at the SCRIPT level, naming that key as the
        // location.
        for (const std::string& key : keys_of(kind)) {
            auto fatal = CatchFatal([&] { run(window_line(kind, key)); });
            ASSERT_TRUE(fatal) << key;
            EXPECT_STREQ(fatal->module(), "SCRIPT");
            EXPECT_STREQ(fatal->message(), "Parameter not found!");
            EXPECT_STREQ(fatal->location(), key.c_str());
            ++checked;
        }
        if (kind.takes_file) {
            std::string line = window_line(kind);
            const std::string file = " " + file_argument(kind);
            line.erase(line.find(file), file.size());
            // An empty parameter string starts with the terminating zero; such a kind's line then
            // ends at the kind name and must fail on the parameter count.
            if (kind.parameters[0] == 0)
                EXPECT_FATAL(run(line), "SCRIPT", "Invalid number of parameters!");
        }
        // A kind of the other file is unknown here.
        std::string other = window_line(kind);
        EXPECT_FATAL(in_layout ? e->execute_command(other.c_str()) : level.execute_command(other.c_str()), "RTS",
                     "Unknown window type!");
    }
    // All kinds together check more than 300 omitted parameters.
    EXPECT_GT(checked, 300);
    EXPECT_FATAL(level.execute_command("AddWindow W NOSUCHKIND"), "RTS", "Unknown window type!");
    EXPECT_FATAL(level.execute_command("AddWindow W"), "SCRIPT", "Invalid number of parameters!");
}

TEST_F(LayoutLoadTest, AKindWithoutARegisteredMakerIsFatal)
{
    // A null maker replaces FADE's registration; the kind stays known, so the factory reports it
    // as not registered instead of unknown, and register_all puts the maker back.
    window_blocks::register_window_kind("FADE", nullptr);
    EXPECT_FATAL(level.execute_command("AddWindow F Fade IN_TIME=1 OUT_TIME=1"), "RTS", "Window kind not registered!");
    startup::register_all();
    EXPECT_TRUE(level.execute_command("AddWindow F Fade IN_TIME=1 OUT_TIME=1"));
}

TEST(TextFileTest, LinesJoinIntoParagraphs)
{
    struct case_t {
        const char* in;
        const char* out;
    } cases[] = {
        {"one\ntwo\n", "one two"},    {"one\n\ntwo\n", "one \ntwo"}, {"  padded\t\r\n", "padded"},
        {"\n\nlate\n", "\n\nlate"},   {"end\n\n\n", "end"},          {"", ""},
        {"no newline", "no newline"},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(rts_join_text_lines(c.in, std::strlen(c.in)), c.out) << c.in;
    const std::string longLine(5000, 'x');
    // 5000 characters come back as 5001, so exactly one break is inserted.
    EXPECT_EQ(rts_join_text_lines(longLine.c_str(), longLine.size()).GetLength(), 5001u); // split once
}

namespace {

// A window that notes, when it leaves the screen, whether the level it belongs to is still a whole level
// (a level already half torn down answers only as its window list).
class level_probe_window_c : public rts_window_c {
public:
    level_probe_window_c(rts_window_list_c* level, int& whole, int& torn)
        : rts_window_c("Probe"), level_(level), whole_(whole), torn_(torn)
    {}
    void deactivate() override
    {
        // Once rts_layout_c's destructor has finished and its base's destructor runs, the dynamic
        // type is the base and the cast gives null, so the count tells which stage the level was
        // at; a window that was not active counts nothing.
        if (is_active())
            ++(dynamic_cast<rts_layout_c*>(level_) != nullptr ? whole_ : torn_);
        rts_window_c::deactivate();
    }

private:
    rts_window_list_c* level_;
    int& whole_;
    int& torn_;
};

} // namespace

// A level deleted while it is active takes its windows off the screen while it is still whole: windows
// such as the jukebox ask the level for its soundtracks as they go.
TEST(LayoutLifetime, ALevelDeletedWhileActiveDeactivatesItsWindowsWhileWhole)
{
    brktest::RecordingRenderer renderer;
    int whole = 0, torn = 0;
    auto level = std::make_unique<rts_layout_c>("L", &renderer, nullptr, nullptr, nullptr, nullptr, "");
    level->add(new level_probe_window_c(level.get(), whole, torn));
    level->activate();
    // Destroying the active level must deactivate the probe exactly once, before the layout part
    // is gone.
    level.reset();
    EXPECT_EQ(whole, 1);
    EXPECT_EQ(torn, 0);
}
