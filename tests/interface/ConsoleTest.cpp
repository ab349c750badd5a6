// The console: its keys, the editing of the input line, the history, the path, the file runners over the
// level and the environment, its drawing through the recording renderer, and console lines replayed by
// the input player that add and remove the level's windows.
#include <gtest/gtest.h>

#include "interface/Console.h"
#include "interface/UiPlayer.h"
#include "interface/UiRecorder.h"
#include "tests/interface/InputTestSupport.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

using namespace brktest;

namespace {

constexpr uint32_t kEnter = 13, kBackspace = 8, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39, kDown = 40,
                   kDelete = 46, kF1 = 112;

std::string console_line(int lines)
{
    return "AddWindow Con CONSOLE FONT_NAME=Sans FONT_SIZE=0.03 FONT_BOLD=0 POSITION_X=0.125 POSITION_Y=0.5 "
           "COLOR={1 1 1} TRANSPARENCY_INACTIVE=0.5 TRANSPARENCY_ACTIVE=0.25 CURSOR_FLASH_FREQUENCY=2 LINES=" +
           std::to_string(lines) + ".7";
}

class ConsoleTest : public InputTest {
protected:
    ConsoleTest()
    {
        files.Add("more.lay", "LAYOUT\nParTime 42\n");
        files.Add("broken.lay", "LAYOUT\nParTime 1\nJump 3\n");
        files.Add("cave.env", "ENVIRONMENT\nAudioEnvironment CAVE\n");
        files.Add("data\\deep.lay", "LAYOUT\nParTime 7\n");
        console = add_console(4);
    }

    rts_console_c* add_console(int lines)
    {
        EXPECT_TRUE(level.execute_command(console_line(lines).c_str()));
        auto* c = dynamic_cast<rts_console_c*>(level.find_window("Con"));
        c->activate();
        return c;
    }
    // Types the text, then Enter, through the level.
    void enter(const std::string& text)
    {
        for (char c : text)
            level.key_char(static_cast<uint8_t>(c));
        level.key_down(kEnter);
    }
    void open()
    {
        if (!console->is_open())
            level.key_hit(rts_console_c::kToggleKey);
    }

    rts_console_c* console = nullptr;
};

} // namespace

TEST_F(ConsoleTest, TheToggleKeyOpensAndClosesAndAnOpenConsoleTakesEveryKey)
{
    // Closed: every key passes, the toggle key's hit excepted.
    EXPECT_TRUE(level.key_down('A'));
    EXPECT_TRUE(level.key_up('A'));
    EXPECT_TRUE(level.key_hit('A'));
    EXPECT_TRUE(level.key_char('a'));
    EXPECT_TRUE(level.key_down(rts_console_c::kToggleKey));
    EXPECT_EQ(console->get_input(), "");
    EXPECT_FALSE(level.key_hit(rts_console_c::kToggleKey));
    EXPECT_TRUE(console->is_open());
    // Open: consumed, F-keys without effect, the backquote the toggle key types never inserted.
    for (uint32_t code : {kF1, 7u, 47u, 65u})
        EXPECT_FALSE(level.key_down(code)) << code;
    EXPECT_FALSE(level.key_up(65));
    EXPECT_FALSE(level.key_hit(65));
    EXPECT_FALSE(level.key_char('`'));
    EXPECT_FALSE(level.key_char(127));
    EXPECT_FALSE(level.key_char(31));
    EXPECT_FALSE(level.key_char('x'));
    EXPECT_EQ(console->get_input(), "x");
    EXPECT_FALSE(level.key_hit(rts_console_c::kToggleKey));
    EXPECT_FALSE(console->is_open());
    EXPECT_EQ(console->get_input(), "x"); // kept while closed
}

TEST_F(ConsoleTest, EditingKeysAtBothEndsOfTheInput)
{
    open();
    for (char c : std::string("abc"))
        level.key_char(static_cast<uint8_t>(c));
    struct step_t {
        uint32_t key;
        const char* input;
        int32_t cursor;
    } steps[] = {
        {kRight, "abc", 3},     {kDelete, "abc", 3}, {kHome, "abc", 0},    {kLeft, "abc", 0},
        {kBackspace, "abc", 0}, {kDelete, "bc", 0},  {kRight, "bc", 1},    {kEnd, "bc", 2},
        {kBackspace, "b", 1},   {kLeft, "b", 0},     {kBackspace, "b", 0}, {kDelete, "", 0},
        {kBackspace, "", 0},    {kLeft, "", 0},      {kRight, "", 0},      {kDelete, "", 0},
    };
    for (const step_t& s : steps) {
        EXPECT_FALSE(level.key_down(s.key));
        EXPECT_EQ(console->get_input(), s.input) << s.key;
        EXPECT_EQ(console->get_cursor(), s.cursor) << s.key;
    }
    level.key_char('z');
    level.key_down(kHome);
    level.key_char('y');
    EXPECT_EQ(console->get_input(), "yz");
    EXPECT_EQ(console->get_cursor(), 1);
}

TEST_F(ConsoleTest, HistoryBrowsesFromTheNewestAndStopsAtBothEnds)
{
    open();
    level.key_down(kUp);
    EXPECT_EQ(console->get_input(), "");
    level.key_char('q');
    level.key_down(kDown);
    EXPECT_EQ(console->get_history_index(), 0);
    EXPECT_EQ(console->get_input(), "");
    enter("one");
    enter("two");
    struct step_t {
        uint32_t key;
        int32_t index;
        const char* input;
    } steps[] = {{kUp, -1, "two"}, {kUp, -2, "one"}, {kUp, -2, "one"}, {kDown, -1, "two"}, {kDown, 0, ""}};
    for (const step_t& s : steps) {
        level.key_down(s.key);
        EXPECT_EQ(console->get_history_index(), s.index);
        EXPECT_EQ(console->get_input(), s.input);
        EXPECT_EQ(console->get_cursor(), static_cast<int32_t>(std::string(s.input).size()));
    }
}

TEST_F(ConsoleTest, PathChanges)
{
    struct case_t {
        const char* from;
        const char* argument;
        const char* to; // the path after; an impossible path keeps `from` and adds a line
        bool invalid;
    } cases[] = {
        {"\\", "Sea", "\\Sea\\", false},
        {"\\A\\", "B\\C", "\\A\\B\\C\\", false},
        {"\\A\\", "\\X", "\\X\\", false},
        {"\\A\\", "..\\", "\\", false},
        {"\\A\\B\\", "...\\", "\\", false},
        {"\\A\\B\\", "..", "\\A\\", false},
        {"\\A\\B\\", ".\\..\\C", "\\A\\C\\", false},
        {"\\A\\", ".", "\\A\\", false},
        {"\\A\\", ".x", "\\A\\", true},
        {"\\A\\", "..x", "\\A\\", true},
        {"\\", "..\\", "\\", true},
        {"\\A\\", "...\\", "\\A\\", true},
    };
    for (const case_t& c : cases) {
        console->change_path(c.from);
        const std::size_t lines = console->scroll_lines().size();
        console->change_path(c.argument);
        EXPECT_EQ(console->get_path(), c.to) << c.from << " " << c.argument;
        EXPECT_EQ(console->scroll_lines().size(), lines + (c.invalid ? 1u : 0u)) << c.argument;
        if (c.invalid) {
            EXPECT_EQ(console->scroll_lines().back(), "Invalid path!");
        }
    }
}

TEST_F(ConsoleTest, ALineRunsAFileOfItsMembersKindOrChangesThePath)
{
    open();
    enter("more.lay"); // a LAYOUT file run by the level
    EXPECT_EQ(level.get_par_time(), 42.0);
    EXPECT_EQ(console->get_path(), "\\");
    enter("nothing"); // no file: a path change
    EXPECT_EQ(console->get_path(), "\\nothing\\");
    enter("..");
    enter("cave.env"); // a file of another kind: a path change
    EXPECT_EQ(console->get_path(), "\\cave.env\\");
    enter("..\\Sea"); // the environment, by a path
    EXPECT_EQ(console->get_path(), "\\Sea\\");
    enter("cave.env"); // run by the environment as its own kind
    EXPECT_EQ(environment->get_audio_environment(), 8);
    EXPECT_EQ(console->get_path(), "\\Sea\\");
    enter("more.lay"); // a LAYOUT file is no ENVIRONMENT file
    EXPECT_EQ(console->get_path(), "\\Sea\\more.lay\\");
    enter("\\");
    enter("data\\deep.lay"); // "data" is no member: a path change, the name kept in the path
    EXPECT_EQ(console->get_path(), "\\data\\deep.lay\\");
    enter(".x"); // a dot followed by a letter: a line, the path kept
    EXPECT_EQ(console->get_path(), "\\data\\deep.lay\\");
    EXPECT_EQ(console->scroll_lines().back(), "Invalid path!");
    const std::vector<CCountedString>& lines = console->scroll_lines();
    EXPECT_EQ(lines.front(), "\\more.lay");
    EXPECT_EQ(lines[lines.size() - 2], "\\data\\deep.lay\\.x");
    EXPECT_EQ(console->history().size(), 10u);
}

// A file whose first command is taken but that fails later (a command its kind does not know, a missing
// parameter, a word out of a command's list) ends there: what ran before stays, the line becomes a path
// change with the report as a scroll line, and the level goes on.
TEST_F(ConsoleTest, AFileThatFailsAfterItsFirstCommandBecomesAPathWithItsReport)
{
    files.Add("rock.obj", "OBJECT\nNickname Rock\n");
    files.Add("bogus.obj", "OBJECT\nNickname X\nBogus 1\nNickname Late\n");
    files.Add("short.obj", "OBJECT\nNickname Y\nAddGun G shell.obj RANGE=5\n");
    files.Add("word.obj", "OBJECT\nNickname Z\nResource GOLD\n");
    files.Add("bare.obj", "OBJECT\nNickname W\nArmor\n");
    ASSERT_TRUE(level.execute_command("AddObject Rock rock.obj"));
    open();
    struct failing_file_t {
        const char* line;
        const char* nickname; // of the rock after the run
        const char* report;
    };
    const failing_file_t cases[] = {
        {"Rock\\bogus.obj", "X", "Unknown command!"},
        {"Rock\\short.obj", "Y", "Parameter not found!"},
        {"Rock\\word.obj", "Z", "Unknown resource!"},
        {"Rock\\bare.obj", "W", "Invalid number of parameters!"},
    };
    for (const failing_file_t& c : cases) {
        SCOPED_TRACE(c.line);
        enter("\\");
        enter(c.line);
        EXPECT_EQ(console->get_path(), ("\\" + std::string(c.line) + "\\").c_str());
        ASSERT_FALSE(console->scroll_lines().empty());
        EXPECT_EQ(console->scroll_lines().back(), c.report);
        EXPECT_EQ(std::string(level.find_object("Rock")->nickname.c_str()), c.nickname);
    }
    // A level file: its first command ran.
    enter("\\");
    enter("broken.lay");
    EXPECT_EQ(console->get_path(), "\\broken.lay\\");
    EXPECT_EQ(console->scroll_lines().back(), "Unknown command!");
    EXPECT_EQ(level.get_par_time(), 1.0);
    // The console goes on working.
    enter("\\");
    enter("more.lay");
    EXPECT_EQ(level.get_par_time(), 42.0);
    EXPECT_EQ(console->get_path(), "\\");
}

TEST_F(ConsoleTest, DrawsTheInputLineThePulsingCursorAndTheNewestLines)
{
    auto text_calls = [&] {
        std::vector<std::string> out;
        for (const std::string& line : renderer.log.lines("draw_text_f"))
            out.push_back(line);
        return out;
    };
    renderer.set_screen_size(800, 600);
    auto y_of = [](const std::string& call) {
        float x = 0, y = 0;
        std::sscanf(call.c_str(), "draw_text_f(#%*d, %f, %f", &x, &y);
        return y;
    };
    console->render(0.25f, 0.1f, 0.0f);
    EXPECT_TRUE(text_calls().empty()); // closed
    open();
    enter("a");
    enter("b");
    enter("c");
    enter("d");
    for (char c : std::string("xy"))
        level.key_char(static_cast<uint8_t>(c));
    renderer.log.clear();
    console->render(0.25f, 0.1f, 0.0f); // sin^2(2 * 0.25 * pi) = 1: the cursor at the active transparency
    std::vector<std::string> calls = text_calls();
    ASSERT_EQ(calls.size(), 5u); // input, cursor, LINES - 1 = 3 scrolled lines (4.7 truncates to 4)
    EXPECT_NE(calls[0].find("\"\\a\\b\\c\\d\\xy\""), std::string::npos) << calls[0];
    EXPECT_NE(calls[1].find("|"), std::string::npos);
    EXPECT_NE(calls[1].find(" 0.25, 0)"), std::string::npos) << calls[1];
    EXPECT_NE(calls[2].find("\"\\a\\b\\c\\d\""), std::string::npos) << calls[2];
    EXPECT_NE(calls[3].find("\"\\a\\b\\c\""), std::string::npos) << calls[3];
    EXPECT_NE(calls[4].find("\"\\a\\b\""), std::string::npos) << calls[4];
    // One line height apart, upward from the input line; the cursor after the text.
    const float step = y_of(calls[0]) - y_of(calls[2]);
    EXPECT_GT(step, 0.0f);
    EXPECT_NEAR(y_of(calls[2]) - y_of(calls[3]), step, 1e-6f);
    EXPECT_NEAR(y_of(calls[3]) - y_of(calls[4]), step, 1e-6f);
    EXPECT_EQ(y_of(calls[1]), y_of(calls[0]));

    renderer.log.clear();
    console->render(0.0f, 0.1f, 0.0f); // the cursor fully transparent
    EXPECT_NE(text_calls()[1].find(" 1, 0)"), std::string::npos) << text_calls()[1];

    // LINES 1: the input line alone; an inactive console draws nothing.
    level.remove(console);
    delete console;
    console = add_console(1);
    open();
    enter("a");
    renderer.log.clear();
    console->render(0.25f, 0.1f, 0.0f);
    EXPECT_EQ(text_calls().size(), 2u);
    console->deactivate();
    renderer.log.clear();
    console->render(0.25f, 0.1f, 0.0f);
    EXPECT_TRUE(text_calls().empty());
}

TEST_F(ConsoleTest, AReplayedLineThatAddsAndRemovesWindowsKeepsTheRenderWalk)
{
    // The file removes the window drawn after the player, the player itself, and adds a window.
    files.Add("swap.lay", "RemoveWindow Log\nRemoveWindow Play\nAddWindow Extra FADE IN_TIME=0 OUT_TIME=0\n");
    std::string recording = "UI_REGISTER\n\nKeyHit 0 CODE=192\n";
    for (char c : std::string("swap.lay"))
        recording += "KeyChar 0 CODE=" + std::to_string(static_cast<int>(c)) + "\n";
    recording += "KeyDown 0 CODE=13\n";
    files.Add("swap.rec", recording);
    // Order: console, player, logger.
    ASSERT_TRUE(level.execute_command("AddWindow Play UI_PLAYER swap.rec"));
    std::vector<std::string> log;
    auto* logger = new EventWindow("Log", &log);
    logger->log_renders = true;
    level.add(logger);

    frame(0.0f, 0.1f);
    // Removed at the frame's end: the logger still drew in this frame; the new window is there.
    std::vector<std::string> expected = {"key_hit 192"};
    for (char c : std::string("swap.lay"))
        expected.push_back("key_char " + std::to_string(static_cast<int>(c)));
    expected.push_back("key_down 13");
    expected.push_back("render Log");
    EXPECT_EQ(log, expected);
    EXPECT_EQ(level.find_or_null("Log"), nullptr);
    EXPECT_EQ(level.find_or_null("Play"), nullptr);
    EXPECT_NE(level.find_or_null("Extra"), nullptr);
    EXPECT_EQ(console->get_path(), "\\");
    frame(0.1f, 0.1f);
}

TEST_F(ConsoleTest, AReplayMatchesTheRecordedRunEventForEvent)
{
    // The live run: a logger behind the console, the recorder last.
    const std::string path = MakeTempDir("rec") + "/live.rec";
    std::vector<std::string> live;
    level.add(new EventWindow("Log", &live));
    level.find_window("Log")->activate();
    ASSERT_TRUE(level.execute_command(("AddWindow Rec UI_RECORDER " + path).c_str()));
    auto between_frames = [&](int i) {
        level.mouse_move(0.1f * static_cast<float>(i % 7), 0.3f, 0.01f, -0.02f);
        if (i % 5 == 0) {
            level.left_button_down();
            level.left_button_up();
            level.left_button_click();
        }
        if (i % 3 == 0)
            level.mouse_wheel(i % 2 ? 1.0f : -1.0f);
        if (i == 4)
            level.key_hit(rts_console_c::kToggleKey);
        if (i == 6)
            enter("more.lay");
        if (i == 8)
            level.key_hit(rts_console_c::kToggleKey);
        environment->update_camera(CVector3(static_cast<float>(i), 1, 2), CVector3(0.01f * i, 0, 0), 0.0f);
    };
    float time = 0.0f;
    for (int i = 0; i < 12; ++i) {
        frame(time, 0.02f);
        between_frames(i);
        time += 0.02f;
    }
    frame(time, 0.02f);
    rts_window_c* live_recorder = level.find_window("Rec");
    level.remove(live_recorder);
    delete live_recorder;

    // The replay into a fresh level of the same windows, with the player first and a recorder last.
    const std::string again = MakeTempDir("rec") + "/again.rec";
    rts_layout_c replay("R", &renderer, nullptr, nullptr, nullptr, nullptr, "");
    auto* sea = new rts_environment_c("Sea", &replay, &renderer, nullptr, nullptr);
    replay.add_environment(sea);
    auto* scene = new scene_c("S", &renderer);
    scene->far_clip_plane = 10000.0f;
    scene->add_camera(new camera_c("C"));
    sea->set_scene(scene);
    ASSERT_TRUE(replay.execute_command(("AddWindow Play UI_PLAYER " + path).c_str()));
    ASSERT_TRUE(replay.execute_command(console_line(4).c_str()));
    std::vector<std::string> replayed;
    replay.add(new EventWindow("Log", &replayed));
    ASSERT_TRUE(replay.execute_command(("AddWindow Rec UI_RECORDER " + again).c_str()));
    replay.activate();
    replay.set_active_environment(sea);
    time = 0.0f;
    for (int i = 0; i <= 12; ++i) {
        replay.update(time, 0.02f);
        replay.render(time, 0.02f, 0.0f);
        time += 0.02f;
    }
    EXPECT_EQ(replayed, live);
    EXPECT_EQ(replay.get_par_time(), 42.0); // the console line ran its file
    EXPECT_EQ(sea->get_camera_position(), environment->get_camera_position());
    auto without_cameras = [](const std::string& file) {
        std::string out;
        std::istringstream in(ReadWholeFile(file).value_or(""));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Camera ", 0) != 0)
                out += line + "\n";
        return out;
    };
    // The replay's own recording, written after the replay's frames, holds every event.
    rts_window_c* replay_recorder = replay.find_window("Rec");
    replay.remove(replay_recorder);
    delete replay_recorder;
    EXPECT_EQ(without_cameras(again), without_cameras(path));
}

TEST_F(ConsoleTest, ASidesCharactersClassesAndObjectsRunTheirOwnFiles)
{
    files.Add("vav.species", "SPECIES\nAddCharacter Hero hero.chr\nAddObjectClass Tanks tanks.cls\n");
    files.Add("hero.chr", "CHARACTER\nNickname Bob\n");
    files.Add("tanks.cls", "OBJECT_CLASS\nPriority 1\n");
    files.Add("rock.obj", "OBJECT\nNickname Rock\n");
    files.Add("paint.spc", "SPECIES\nColor {0.5 0.25 1}\n");
    files.Add("rename.chr", "CHARACTER\nNickname Ann\n");
    files.Add("rank.cls", "OBJECT_CLASS\nPriority 7\n");
    files.Add("pebble.obj", "OBJECT\nNickname Pebble\n");
    ASSERT_TRUE(level.execute_command("AddSpecies VAV vav.species"));
    ASSERT_TRUE(level.execute_command("AddObject Rock rock.obj"));
    rts_species_c* side = level.find_species("VAV");
    open();
    enter("VAV"); // no LAYOUT file of that name: the side's path
    EXPECT_EQ(console->get_path(), "\\VAV\\");
    enter("paint.spc"); // a SPECIES file of that side
    EXPECT_EQ(side->color, CVector3(0.5f, 0.25f, 1.0f));
    enter("hero\\rename.chr"); // a character's file; names in any letter case
    EXPECT_EQ(std::string(side->find_character("Hero")->nickname.c_str()), "Ann");
    enter("Tanks\\rank.cls");
    EXPECT_EQ(side->find_object_class("Tanks")->priority, 7.0f);
    EXPECT_EQ(console->get_path(), "\\VAV\\");
    enter("Hero\\x\\rename.chr"); // a character has no children
    EXPECT_EQ(console->get_path(), "\\VAV\\Hero\\x\\rename.chr\\");
    enter("\\VAV");
    enter("hero.chr"); // a CHARACTER file is no SPECIES file
    EXPECT_EQ(console->get_path(), "\\VAV\\hero.chr\\");
    // An object prototype of the level, which runs what follows it as its own file.
    enter("\\");
    enter("Rock\\pebble.obj");
    EXPECT_EQ(std::string(level.find_object("Rock")->nickname.c_str()), "Pebble");
    EXPECT_EQ(console->get_path(), "\\");
}
