// The input recorder and the input player: the UI_REGISTER lines, their stamps from the frame clock, the
// camera samples, the replay frame by frame, and the reports of a damaged recording.
#include <gtest/gtest.h>

#include <fstream>

#include "interface/Console.h"
#include "interface/UiPlayer.h"
#include "interface/UiRecorder.h"
#include "tests/interface/InputTestSupport.h"

using namespace brktest;

namespace {

// Fixture for the recorder tests, built on the inherited level, environment, files and frame
// helper. It adds a recording path and a log that each EventWindow fills with one string per event
// it handles, such as "key_down 5".
class RecorderTest : public InputTest {
protected:
    RecorderTest() : path(MakeTempDir("rec") + "/input.rec") {}

    // Goes through the level's AddWindow command, so the script parsing is exercised too. The
    // dynamic_cast gives null if the window named Rec is not a recorder, which is why callers
    // assert on the result.
    rts_ui_recorder_c* add_recorder(const std::string& file)
    {
        EXPECT_TRUE(level.execute_command(("AddWindow Rec UI_RECORDER " + file).c_str()));
        return dynamic_cast<rts_ui_recorder_c*>(level.find_window("Rec"));
    }
    // Always uses the name Play, so a second player in the same level needs its own AddWindow line
    // under another name, as Play2 below shows.
    rts_ui_player_c* add_player(const std::string& file)
    {
        EXPECT_TRUE(level.execute_command(("AddWindow Play UI_PLAYER " + file).c_str()));
        return dynamic_cast<rts_ui_player_c*>(level.find_window("Play"));
    }
    std::string recorded() const { return ReadWholeFile(path).value_or("<none>"); }
    // The recording without its header and its Camera lines.
    std::string events() const
    {
        std::string out;
        std::istringstream in(recorded());
        std::string line;
        // Keeps each line that is not blank, not the header and not prefixed "Camera ", and gives
        // it back its newline, so expectations list one event per "\n"-ended line.
        while (std::getline(in, line))
            if (!line.empty() && line != "UI_REGISTER" && line.rfind("Camera ", 0) != 0)
                out += line + "\n";
        return out;
    }

    std::string path;
    std::vector<std::string> log;
};

} // namespace

TEST_F(RecorderTest, AStillCameraGivesTheHeaderAndOneCameraLine)
{
    // The transition time is 0.0, so the pose applies at once. The 0.5 rad yaw later shows up in
    // degrees, as 0.5 × 180 / π ≈ 28.6478898.
    environment->update_camera(CVector3(1, 2, 3), CVector3(0.5f, 0, 0), 0.0f);
    rts_ui_recorder_c* recorder = add_recorder(path);
    ASSERT_NE(recorder, nullptr);
    // The header is written when the recorder is created, before any frame.
    EXPECT_EQ(recorded(), "UI_REGISTER\n\n"); // at once, before any frame
    frame(0.0f, 0.02f);
    frame(0.02f, 0.02f);
    frame(0.04f, 0.02f);
    // Three frames of a still camera give one Camera line. Its stamp is the first frame's time
    // plus step, 0 + 0.02, printed to nine significant digits as 0.0199999996.
    EXPECT_EQ(recorded(), "UI_REGISTER\n\nCamera 0.0199999996 POSITION={1 2 3} ROTATION={28.6478898 0 0}\n");
}

TEST_F(RecorderTest, EveryEventHasItsLineAndPassesOn)
{
    add_recorder(path);
    level.add(new EventWindow("Behind", &log));
    // The window added later is offered input first; the recorder never consumes, so both see all.
    rts_window_c* first = level.find_window("Rec");
    level.remove(first);
    delete first;
    // Activation is done by hand below, because this recorder is built directly rather than
    // through AddWindow.
    auto* recorder = new rts_ui_recorder_c("Rec", &level, path.c_str());
    level.add(recorder);
    recorder->activate();

    EXPECT_TRUE(level.key_down(65)); // before the first update: stamp 0
    // Every event from here until the next update is stamped with time plus step: 12 + 0.375 =
    // 12.375.
    recorder->update(12.0f, 0.375f);
    EXPECT_TRUE(level.mouse_wheel(1.0f));
    EXPECT_TRUE(level.mouse_move(0.25f, 0.125f, -0.0078125f, 0.5f));
    using button_fn = bool (rts_window_c::*)();
    const button_fn buttons[] = {
        &rts_window_c::left_button_down,    &rts_window_c::left_button_up,
        &rts_window_c::left_button_click,   &rts_window_c::left_button_double_click,
        &rts_window_c::right_button_down,   &rts_window_c::right_button_up,
        &rts_window_c::right_button_click,  &rts_window_c::right_button_double_click,
        &rts_window_c::middle_button_down,  &rts_window_c::middle_button_up,
        &rts_window_c::middle_button_click, &rts_window_c::middle_button_double_click,
    };
    for (button_fn b : buttons)
        EXPECT_TRUE((level.*b)());
    // The stamp becomes 3.25 + 0.25 = 3.5. It follows the latest update even though that time is
    // earlier than the previous one.
    recorder->update(3.25f, 0.25f);
    EXPECT_TRUE(level.key_down(27));
    EXPECT_TRUE(level.key_up(27));
    EXPECT_TRUE(level.key_hit(27));
    EXPECT_TRUE(level.key_char(97));
    level.render(3.25f, 0.25f, 0.0f); // flushes

    EXPECT_EQ(events(), "KeyDown 0 CODE=65\n"
                        "MouseWheel 12.375 DELTA=1\n"
                        "MouseMove 12.375 X=0.25 Y=0.125 DELTA_X=-0.0078125 DELTA_Y=0.5\n"
                        "LeftMouseButtonDown 12.375\nLeftMouseButtonUp 12.375\nLeftMouseButtonClick 12.375\n"
                        "LeftMouseButtonDoubleClick 12.375\nRightMouseButtonDown 12.375\nRightMouseButtonUp 12.375\n"
                        "RightMouseButtonClick 12.375\nRightMouseButtonDoubleClick 12.375\n"
                        "MiddleMouseButtonDown 12.375\nMiddleMouseButtonUp 12.375\nMiddleMouseButtonClick 12.375\n"
                        "MiddleMouseButtonDoubleClick 12.375\n"
                        "KeyDown 3.5 CODE=27\nKeyUp 3.5 CODE=27\nKeyHit 3.5 CODE=27\nKeyChar 3.5 CODE=97\n");
    // 1 key + wheel + move + 12 buttons + 4 keys = 19. Each event reached the window behind as
    // well as being recorded.
    EXPECT_EQ(log.size(), 19u); // the window behind saw every event
}

TEST_F(RecorderTest, ASecondActivationKeepsCounting)
{
    rts_ui_recorder_c* recorder = add_recorder(path);
    // Sets the stamp to 5.0 + 0.5 = 5.5.
    frame(5.0f, 0.5f);
    level.deactivate();
    level.activate();
    level.set_active_environment(environment);
    EXPECT_TRUE(recorder->is_active());
    // This event is stamped 5.5 after the level was deactivated and reactivated, so reactivation
    // does not reset the stamp to 0.
    level.key_hit(13);
    frame(5.5f, 0.5f);
    EXPECT_EQ(events(), "KeyHit 5.5 CODE=13\n");
}

TEST_F(RecorderTest, CameraSamplesFollowFrameTimeInStepsOfOneHundredth)
{
    add_recorder(path);
    struct step_t {
        float time;
        float x; // the camera's x before the frame
    } steps[] = {{0.0f, 1}, {0.005f, 2}, {0.012f, 3}, {0.013f, 3}, {0.05f, 3}, {0.065f, 4}};
    for (const step_t& s : steps) {
        environment->update_camera(CVector3(s.x, 0, 0), CVector3(0, 0, 0), 0.0f);
        frame(s.time, 0.001f);
    }
    // 0.005 falls in the step of 0: its pose waits for 0.012; a still camera writes nothing.
    std::istringstream in(recorded());
    std::vector<std::string> cameras;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Camera", 0) == 0)
            cameras.push_back(line.substr(0, line.find(" ROTATION")));
    EXPECT_EQ(cameras,
              (std::vector<std::string>{"Camera 0.00100000005 POSITION={1 0 0}", "Camera 0.0130000003 POSITION={3 0 0}",
                                        "Camera 0.0659999996 POSITION={4 0 0}"}));
}

TEST_F(RecorderTest, AFileThatCannotBeCreatedIsAWarningAndRecordsNothing)
{
    ErrorCapture errors;
    // The parent folders do not exist, so creating the file fails.
    const std::string bad = MakeTempDir("rec") + "/no/such/folder/input.rec";
    rts_ui_recorder_c* recorder = add_recorder(bad);
    ASSERT_NE(recorder, nullptr);
    EXPECT_FALSE(recorder->is_recording());
    EXPECT_NE(errors.Text().find("Could not create file!"), std::string::npos) << errors.Text();
    EXPECT_NE(errors.Text().find(bad), std::string::npos);
    // Input still passes through the recorder, and the frame below runs without a file.
    EXPECT_TRUE(level.key_down(1));
    frame(0.0f, 0.1f);
}

TEST_F(RecorderTest, OnlyARecorderPlacedLastSeesWhatTheConsoleConsumes)
{
    ASSERT_TRUE(level.execute_command("AddWindow Con CONSOLE FONT_NAME=Sans FONT_SIZE=0.03 FONT_BOLD=0 "
                                      "POSITION_X=0 POSITION_Y=0.5 COLOR={1 1 1} TRANSPARENCY_INACTIVE=0.5 "
                                      "TRANSPARENCY_ACTIVE=0 CURSOR_FLASH_FREQUENCY=2 LINES=4"));
    // The recorder is added after the console and so is offered input first. It sees the toggle
    // key and the character before the console consumes them, which is why both calls return
    // false.
    add_recorder(path);
    EXPECT_FALSE(level.key_hit(rts_console_c::kToggleKey));
    EXPECT_FALSE(level.key_char('x'));
    frame(0.0f, 0.1f);
    EXPECT_EQ(events(), "KeyHit 0 CODE=192\nKeyChar 0 CODE=120\n");
}

// ---- the player

namespace {

class PlayerTest : public RecorderTest {
protected:
    // The logger goes into the level before any player and is activated here, so every replayed
    // event lands in log.
    PlayerTest()
    {
        level.add(new EventWindow("Log", &log));
        level.find_window("Log")->activate();
    }
    rts_ui_player_c* play(const std::string& text)
    {
        // The recording lives only in the in-memory file provider, under demo.rec.
        files.Add("demo.rec", text);
        rts_ui_player_c* player = add_player("demo.rec");
        // The player first, so that the logger, after it, is offered the events first: order is kept.
        return player;
    }
};

} // namespace

TEST_F(PlayerTest, AHeaderOnlyRecordingReplaysNothingAndNeverForcesTheCamera)
{
    rts_ui_player_c* player = play("UI_REGISTER\n\n");
    ASSERT_NE(player, nullptr);
    environment->update_camera(CVector3(7, 0, 0), CVector3(0, 0, 0), 0.0f);
    frame(0.0f, 0.1f);
    // Even at a frame time of 100, a header-only file yields no events and no camera pose.
    frame(100.0f, 0.1f);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(player->is_camera_read());
    EXPECT_EQ(environment->get_camera_position().x, 7.0f);
}

TEST_F(PlayerTest, CommandsRunInTheFrameWhoseTimePlusStepReachesThem)
{
    play("UI_REGISTER\n\nKeyDown 1 CODE=1\nKeyUp 1 CODE=2\nKeyHit 1.5 CODE=3\n");
    // 0.5 + 0.25 = 0.75 is short of stamp 1. The next frame reaches 0.75 + 0.25 = 1.0, and the
    // command stamped 1.5 waits until 1.25 + 0.25.
    frame(0.5f, 0.25f); // 0.75
    EXPECT_TRUE(log.empty());
    frame(0.75f, 0.25f); // 1.0: one frame early, both of the stamp, in file order
    EXPECT_EQ(log, (std::vector<std::string>{"key_down 1", "key_up 2"}));
    frame(1.0f, 0.25f);
    EXPECT_EQ(log.size(), 2u);
    frame(1.25f, 0.25f);
    EXPECT_EQ(log.back(), "key_hit 3");
}

TEST_F(PlayerTest, EveryCommandReachesItsSlotInAnyLetterCaseAndCrLfLines)
{
    play("UI_REGISTER\r\n\r\nkeydown 0 CODE=5\r\nMOUSEWHEEL 0 DELTA=-2\r\n"
         "MouseMove 0 X=0.25 Y=0.75 DELTA_X=0.0078125 DELTA_Y=-1\r\n"
         "LeftMouseButtonDoubleClick 0\r\nRightMouseButtonDoubleClick 0\r\nMiddleMouseButtonDoubleClick 0\r\n"
         "LeftMouseButtonDown 0\r\nLeftMouseButtonUp 0\r\nLeftMouseButtonClick 0\r\n"
         "RightMouseButtonDown 0\r\nRightMouseButtonUp 0\r\nRightMouseButtonClick 0\r\n"
         "MiddleMouseButtonDown 0\r\nMiddleMouseButtonUp 0\r\nMiddleMouseButtonClick 0\r\n"
         "KeyUp 0 CODE=6\r\nKeyHit 0 CODE=27\r\nKeyChar 0 CODE=96\r\n");
    // Time 0 plus step 0 reaches every stamp-0 command in one frame. The log keeps the file's
    // order, not any grouping by kind.
    frame(0.0f, 0.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"key_down 5", "mouse_wheel -2", "mouse_move 0.25 0.75 0.0078125 -1",
                                             "left_button_double_click", "right_button_double_click",
                                             "middle_button_double_click", "left_button_down", "left_button_up",
                                             "left_button_click", "right_button_down", "right_button_up",
                                             "right_button_click", "middle_button_down", "middle_button_up",
                                             "middle_button_click", "key_up 6", "key_hit 27", "key_char 96"}));
}

TEST_F(PlayerTest, TheRecordedCameraComesBackEveryFrame)
{
    rts_ui_player_c* player =
        play("UI_REGISTER\n\nCamera 1 POSITION={10 20 30} ROTATION={90 -45 180}\nKeyDown 1 CODE=1\n");
    // 0 + 0.5 falls short of the Camera stamp of 1. The following frame reaches exactly 1.
    frame(0.0f, 0.5f);
    EXPECT_FALSE(player->is_camera_read());
    frame(0.5f, 0.5f);
    ASSERT_TRUE(player->is_camera_read());
    EXPECT_EQ(environment->get_camera_position(), CVector3(10, 20, 30));
    // The degrees in the file are turned into radians by π/180.
    EXPECT_EQ(environment->get_camera_rotation().x, static_cast<float>(90 * 0.017453292519943295));
    EXPECT_EQ(environment->get_camera_rotation().y, static_cast<float>(-45 * 0.017453292519943295));
    // Steering the camera away lasts until the next frame.
    environment->update_camera(CVector3(0, 0, 0), CVector3(0, 0, 0), 0.0f);
    frame(1.0f, 0.5f);
    EXPECT_EQ(environment->get_camera_position(), CVector3(10, 20, 30));
}

TEST_F(PlayerTest, ACameraAlreadyAtTheRecordedPoseIsLeftAlone)
{
    play("UI_REGISTER\n\nCamera 0 POSITION={10 0 0} ROTATION={0 0 0}\n");
    // The camera is put exactly at the recorded pose, with no transition.
    environment->update_camera(CVector3(10, 0, 0), CVector3(0, 0, 0), 0.0f);
    // A transition toward x = 20 has just started: the camera still stands at the recorded pose.
    environment->update(0.0f, 0.05f);
    // A one-second transition toward x = 20 starts from the recorded pose.
    environment->update_camera(CVector3(20, 0, 0), CVector3(0, 0, 0), 1.0f);
    frame(0.0f, 0.1f);
    // Not retargeted: the next ticks carry it on toward 20.
    environment->update(0.5f, 0.05f);
    // After 0.5 s of the transition the camera is past x = 12. That shows the player did not
    // restart or cancel the move.
    EXPECT_GT(environment->get_camera_position().x, 12.0f);
}

TEST_F(PlayerTest, ADamagedRecordingStopsAtOnceWithItsReport)
{
    struct case_t {
        const char* text;
        const char* module;
        const char* location;
        const char* message;
    } cases[] = {
        // An unknown command is named by the file: garbage would be named by its own bytes.
        {"UI_REGISTER\n\nKeyDown 0 CODE=1\nJump 1 HEIGHT=2\n", "RTS", "bad.rec", "Unknown command!"},
        {"\x7f\x01zq#\xff\xfe\n\x02", "RTS", "bad.rec", "Unknown command!"},
        {"UI_REGISTER\n\nKeyDown 1.5\n", "SCRIPT", "CODE", "Parameter not found!"},
        {"UI_REGISTER\n\nMouseWheel\n", "SCRIPT", "MouseWheel", "Invalid number of parameters!"},
        {"UI_REGISTER\n\nCamera 2 POSITION={1 2 3}\n", "SCRIPT", "ROTATION", "Parameter not found!"},
    };
    for (const case_t& c : cases) {
        // Each case overwrites bad.rec in the file provider before the player reads it.
        files.Add("bad.rec", c.text);
        auto fatal = CatchFatal([&] { level.execute_command("AddWindow Bad UI_PLAYER bad.rec"); });
        ASSERT_TRUE(fatal) << c.text;
        EXPECT_STREQ(fatal->module(), c.module) << c.text;
        EXPECT_STREQ(fatal->location(), c.location) << c.text;
        EXPECT_STREQ(fatal->message(), c.message) << c.text;
    }
    // A name found neither in the archives nor on disk is reported by the file layer, not by the
    // recording parser.
    EXPECT_FATAL(level.execute_command("AddWindow Bad UI_PLAYER nowhere.rec"), "FSHELL", "File does not exist!");
    // None of the failed AddWindow calls left a window named Bad behind.
    EXPECT_EQ(level.find_or_null("Bad"), nullptr);
}

TEST_F(PlayerTest, ANameTheArchivesDoNotHoldIsReadFromTheDisk)
{
    const std::string disk = MakeTempDir("rec") + "/disk.rec";
    // The file is written to the real disk only, outside the in-memory provider.
    std::ofstream(disk) << "UI_REGISTER\n\nKeyDown 0 CODE=44\n";
    rts_ui_player_c* player = add_player(disk);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->commands().size(), 1u);
    EXPECT_EQ(player->commands()[0].code, 44u);
    // The archives' file wins over the disk's of the same name.
    files.Add(disk.substr(0), "UI_REGISTER\n\nKeyDown 0 CODE=45\n");
    // The first player holds the name Play, so this one is named Play2.
    level.execute_command(("AddWindow Play2 UI_PLAYER " + disk).c_str());
    auto* second = dynamic_cast<rts_ui_player_c*>(level.find_window("Play2"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->commands()[0].code, 45u);
}

TEST_F(PlayerTest, NineDigitsGiveBackEveryValueAndStampPastAThousandSeconds)
{
    // A recording made at frame times past 1,000 s with values of every size.
    rts_ui_recorder_c* recorder = add_recorder(path);
    const float angles[3] = {1.23456789f, -3.0f, 6.28318f};
    environment->update_camera(CVector3(0.1f, 1234.567f, -1e-7f), CVector3(angles[0], angles[1], angles[2]), 0.0f);
    const float t0 = 1000.37f, dt = 0.016667f;
    // Camera samples will carry the stamp t0 + dt.
    recorder->update(t0, dt);
    // The render writes out the Camera sample.
    recorder->render(t0, dt, 0.0f);
    level.mouse_move(0.333333343f, 0.1f, 1e-9f, -0.7f);
    // The mouse move above was stamped t0 + dt. The key that follows is stamped t0 + 2·dt.
    recorder->update(t0 + dt, dt);
    level.key_down(7);
    recorder->render(t0 + dt, dt, 0.0f);
    // Removing and deleting the recorder ends the recording before the player reads the same path.
    level.remove(recorder);
    delete recorder;

    log.clear();
    environment->update_camera(CVector3(0, 0, 0), CVector3(0, 0, 0), 0.0f);
    rts_ui_player_c* player = add_player(path);
    // The three commands are the Camera sample, the mouse move and the key.
    ASSERT_EQ(player->commands().size(), 3u);
    // The stamp is read back equal to the float t0 + dt, past 1000 s, with no rounding loss.
    EXPECT_EQ(player->commands()[0].stamp, t0 + dt);
    // Each in the frame it was recorded in, not one earlier.
    level.render(t0 - dt, dt, 0.0f);
    EXPECT_TRUE(log.empty());
    // This frame reaches t0 + dt, which replays the camera pose and the mouse move.
    level.render(t0, dt, 0.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"mouse_move " + exact(0.333333343f) + " " + exact(0.1f) + " " +
                                             exact(1e-9f) + " " + exact(-0.7f)}));
    EXPECT_EQ(environment->get_camera_position(), CVector3(0.1f, 1234.567f, -1e-7f));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((&environment->get_camera_rotation().x)[i], angles[i]) << i;
    // This frame reaches t0 + 2·dt, the key's stamp.
    level.render(t0 + dt, dt, 0.0f);
    EXPECT_EQ(log.back(), "key_down 7");
}
