// The presentation, random and utility callbacks of a mission script: the random sequence of each
// level manager, number texts, the script's own fatal end, announcements, cut scenes (also one that
// stops itself from its own "Idle") and camera motions.

#include <climits>
#include <cmath>
#include <string>

#include "engine/scene/Scene.h"
#include "tests/levelmanager/LevelManagerTestSupport.h"
#include "world/level/CutScene.h"
#include "world/objects/ObjectClass.h"
#include "world/sound/Speech.h"
#include "world/view/CameraMotion.h"

using lmtest::LevelFixture;

namespace {

const char* kPresentation = "external float Random(float min, float max);\n"
                            "external string itoa(long value);\n"
                            "external void ErrorExit(string message);\n"
                            "external void SendAnnouncement(string side, string who, string speech);\n"
                            "external void PlayCutScene(string name);\n"
                            "external void StopCutScene();\n"
                            "external void PlayMotion(string env, string motion);\n"
                            "external void StopMotion(string env);\n"
                            "float x; float lo; float hi; long n; string text;\n";

class PresentationTest : public LevelFixture {
protected:
    // The level's manager over the declarations and "void run(){ body }".
    CScriptLevelManager& Body(const std::string& body, const std::string& more = "")
    {
        // The `more` text sits between the declarations and `run`, so extra globals or functions
        // such as `Init` or `stop` can be added to the same script; each call replaces the level's
        // script.
        return Script(std::string(kPresentation) + more + "void run(){ " + body + " }\n");
    }
    // Only meaningful after `Body("x = Random(lo, hi);")`: it writes the bounds into the script's
    // globals, runs `run` once and reads back the drawn `x`, so each call consumes one draw from
    // the manager's sequence.
    float Draw(float lo, float hi)
    {
        Global("lo")->F() = lo;
        Global("hi")->F() = hi;
        Run("run");
        return Global("x")->F();
    }
    // A cut scene over its own script, which counts its Init, Done and Idle calls.
    rts_cut_scene_c* CutScene(const char* name, const std::string& idle)
    {
        // The cut scene's script gets the same external declarations plus three counters, and the
        // given `idle` text becomes the body of its `Idle`, so a test chooses what `Idle` does and
        // returns.
        const std::string file = std::string(name) + ".sss";
        files.Add(file, lmtest::Crlf(std::string(kPresentation) +
                                     "long inits; long dones; long idles;\n"
                                     "void Init(){ inits += 1; }\nvoid Done(){ dones += 1; }\n"
                                     "long Idle(float t){ idles += 1; " +
                                     idle + " }\n"));
        // Registers the scene through the level's text command; the lookup below then returns the
        // scene that command created.
        EXPECT_TRUE(level.execute_command((std::string("AddCutScene ") + name + " " + file).c_str()));
        return level.find_cut_scene(name);
    }
    // Reads a long global of the cut scene's own script, such as `inits`, `dones` or `idles`; the
    // scene's manager must be a script level manager and the name must be declared in that script.
    static int32_t Count(const rts_cut_scene_c* cut_scene, const char* name)
    {
        auto* manager = dynamic_cast<CScriptLevelManager*>(cut_scene->get_level_manager());
        return manager->GetScript().GetProgram()->FindGlobal(name)->L();
    }
};

TEST_F(PresentationTest, RandomFollowsTheTwoGeneratorsOfItsOwnManager)
{
    CScriptLevelManager& m = Body("x = Random(lo, hi);");
    // Over [0, 65536) the draw is r itself.
    EXPECT_FLOAT_EQ(Draw(0.0f, 65536.0f), 56073.0f);
    EXPECT_FLOAT_EQ(Draw(0.0f, 65536.0f), 17252.0f);
    EXPECT_FLOAT_EQ(Draw(0.0f, 65536.0f), 42297.0f);

    // Clearing both words reproduces the opening sequence, so the first words were zero as well:
    // 56073 / 65536 = 0.8556061 over [0, 1), then the empty range [5, 5] uses 17252, and the third
    // draw is 42297 again.
    m.randomState[0] = m.randomState[1] = 0;
    EXPECT_FLOAT_EQ(Draw(0.0f, 1.0f), 0.8556061f);
    EXPECT_FLOAT_EQ(Draw(5.0f, 5.0f), 5.0f); // and the words still advance
    EXPECT_FLOAT_EQ(Draw(0.0f, 65536.0f), 42297.0f);

    // A cut scene's manager has a sequence of its own.
    rts_cut_scene_c* scene = CutScene("Intro", "return 0;");
    auto* own = dynamic_cast<CScriptLevelManager*>(scene->get_level_manager());
    // A new cut scene's manager starts at zero words, independent of the level manager's draws
    // above.
    EXPECT_EQ(own->randomState[0], 0u);
    EXPECT_EQ(own->randomState[1], 0u);

    // A narrow range far from 0 at r = 65535 would round up to max: the float just below it answers.
    uint32_t a = 0;
    // Searches for the smallest first word whose expression below has all low 16 bits set, that is
    // r = 65535, with the second word held at 0.
    for (uint32_t candidate = 0; candidate < 0x10000u; ++candidate)
        if (((candidate * 134775813u + 22695477u) * 134775813u & 0xFFFFu) == 0xFFFFu) {
            a = candidate;
            break;
        }
    m.randomState[0] = a;
    m.randomState[1] = 0;
    // Near 1e6 the float spacing is 0.0625, so 1000000.1f is stored as 1000000.125 and the range
    // spans two steps; 1000000 + 0.125 * 65535 / 65536 would round up to max, and the expected
    // answer is the float just below it.
    const float max = 1000000.1f;
    const float drawn = Draw(1000000.0f, max);
    EXPECT_LT(drawn, max);
    EXPECT_EQ(drawn, std::nextafter(max, 0.0f));
}

TEST_F(PresentationTest, ItoaWritesTheDecimalText)
{
    Body("text = itoa(n);");
    // The extremes check that the whole long range is written, including the sign of INT32_MIN.
    for (int32_t value : {-12, 0, 7, INT32_MIN, INT32_MAX}) {
        Global("n")->L() = value;
        Run("run");
        EXPECT_EQ(std::string(Global("text")->S().c_str()), std::to_string(value));
    }
}

TEST_F(PresentationTest, ErrorExitEndsTheProgramWithTheLevelsNameAndTheMessage)
{
    Body("ErrorExit(\"Check failed: gate\");");
    // The fatal end is caught rather than ending the test; the location is expected to be the
    // fixture level's name, and the message is passed through unchanged.
    const auto fatal = brktest::CatchFatal([&] { Run("run"); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->module(), "RTS");
    EXPECT_STREQ(fatal->location(), "Test");
    EXPECT_STREQ(fatal->message(), "Check failed: gate");
}

TEST_F(PresentationTest, AnnouncementsQueueOneAfterTheOther)
{
    // Only "Bye" is added here; "Hello" is expected to exist on the pilot already.
    ASSERT_TRUE(Side("Blue")->find_character("Pilot")->execute_command("AddSpeech Bye \"Out.\""));
    // The side, character and speech names are matched without regard to case, so "blue", "PILOT"
    // and "hello" resolve to Blue, Pilot and Hello.
    Body("SendAnnouncement(\"blue\", \"PILOT\", \"hello\"); SendAnnouncement(\"Blue\", \"Pilot\", \"Bye\");",
         "void Init(){ }\n");
    level.activate();
    // Advancing the level to one second gives the queue a nonzero current time for the first
    // announcement's start.
    RunUntil(1.0);
    Run("run");
    const auto& queue = level.announcements();
    ASSERT_EQ(queue.size(), 2u);
    rts_character_c* pilot = Side("Blue")->find_character("Pilot");
    EXPECT_EQ(queue[0].speaker, pilot);
    EXPECT_STREQ(queue[0].speech->get_name().c_str(), "Hello");
    EXPECT_STREQ(queue[1].speech->get_name().c_str(), "Bye");
    EXPECT_GT(queue[0].start, 0.9f); // at the queue's current time
    // The second announcement waits for the first one's full duration instead of starting at the
    // same time.
    EXPECT_FLOAT_EQ(queue[1].start, queue[0].start + queue[0].speech->get_duration());

    struct Case {
        const char* call;
        const char* message;
    };
    const Case cases[] = {
        {"SendAnnouncement(\"Green\", \"Pilot\", \"Hello\");", "Could not find species!"},
        {"SendAnnouncement(\"Blue\", \"Gunner\", \"Hello\");", "Could not find character!"},
        {"SendAnnouncement(\"Blue\", \"Pilot\", \"Goodbye\");", "Could not find speech!"},
    };
    // Each lookup failure (side, character, speech) ends the program with its own message, and
    // none of them adds to the queue, as the size check after the loop shows.
    for (const Case& c : cases) {
        Body(c.call);
        EXPECT_FATAL(Run("run"), "RTS", c.message);
    }
    EXPECT_EQ(level.announcements().size(), 2u);
}

TEST_F(PresentationTest, PlayCutSceneStartsTheNewOneAndStopsTheOld)
{
    rts_cut_scene_c* intro = CutScene("Intro", "return 0;");
    rts_cut_scene_c* outro = CutScene("Outro", "return 0;");
    Body("PlayCutScene(text);", "void stop(){ StopCutScene(); }\n");
    auto play = [&](const char* name) {
        Global("text")->S() = name;
        Run("run");
    };
    // With no active cut scene, `StopCutScene` does nothing and raises no error.
    Run("stop"); // nothing running: nothing
    EXPECT_EQ(level.get_active_cut_scene(), nullptr);
    play("INTRO");
    EXPECT_EQ(level.get_active_cut_scene(), intro);
    EXPECT_EQ(Count(intro, "inits"), 1);
    // Playing the scene that is already active runs neither its `Init` nor its `Done` again.
    play("Intro"); // the running one is not restarted
    EXPECT_EQ(Count(intro, "inits"), 1);
    EXPECT_EQ(Count(intro, "dones"), 0);
    // Switching scenes runs the old scene's `Done` before the new scene's `Init`.
    play("Outro");
    EXPECT_EQ(level.get_active_cut_scene(), outro);
    EXPECT_EQ(Count(intro, "dones"), 1);
    EXPECT_EQ(Count(outro, "inits"), 1);
    Run("stop");
    EXPECT_EQ(level.get_active_cut_scene(), nullptr);
    EXPECT_FALSE(outro->is_running());
    EXPECT_EQ(Count(outro, "dones"), 1);

    Global("text")->S() = "Credits";
    EXPECT_FATAL(Run("run"), "RTS", "Could not find cut scene!");
}

TEST_F(PresentationTest, ACutSceneMayStopItselfOrStartAnotherFromItsOwnIdle)
{
    // The script's "Done" runs inside its own "Idle"; the answer 1 afterwards stops nothing more.
    rts_cut_scene_c* self = CutScene("Self", "StopCutScene(); return 1;");
    rts_cut_scene_c* relay = CutScene("Relay", "PlayCutScene(\"Next\"); return 1;");
    rts_cut_scene_c* next = CutScene("Next", "return 0;");
    // The level's own script counts its `Idle` calls, to show it keeps running while cut scenes
    // stop.
    Script("long idles;\nlong Idle(float t){ idles += 1; return 0; }\n");
    level.activate();
    // The scene is activated directly here, not through `PlayCutScene`, so no `Init` call is
    // expected to be checked.
    level.set_active_cut_scene(self);
    RunUntil(1.0);
    EXPECT_EQ(level.get_active_cut_scene(), nullptr);
    EXPECT_EQ(Count(self, "idles"), 1);
    EXPECT_EQ(Count(self, "dones"), 1);
    EXPECT_GT(Global("idles")->L(), 0); // the level's script goes on

    level.set_active_cut_scene(relay);
    RunUntil(2.0);
    // Although the relay's `Idle` returns 1, that answer does not stop "Next", which the relay
    // started within the same call.
    EXPECT_EQ(level.get_active_cut_scene(), next); // still running after the relay's answer
    EXPECT_EQ(Count(relay, "dones"), 1);
    EXPECT_EQ(Count(next, "inits"), 1);
    EXPECT_EQ(Count(next, "dones"), 0);
    EXPECT_TRUE(next->is_running());
}

TEST_F(PresentationTest, PlayMotionStartsAMotionOfTheEnvironmentsViewOnce)
{
    // Each motion gets its own scene; both are handed to the environment, which is then expected
    // to hold them.
    auto* sweep = new rts_camera_motion_c("Sweep", new scene_c("M", &renderer));
    auto* orbit = new rts_camera_motion_c("Orbit", new scene_c("M", &renderer));
    Env("Deep")->add_motion(sweep);
    Env("Deep")->add_motion(orbit);
    // The lowercase "deep" in `PlayMotion` resolves to the environment "Deep", just as the motion
    // names below are matched without regard to case.
    Body("PlayMotion(\"deep\", text);", "void stop(){ StopMotion(\"Deep\"); }\n");
    auto play = [&](const char* name) {
        Global("text")->S() = name;
        Run("run");
    };
    Run("stop"); // nothing running: nothing
    EXPECT_EQ(Env("Deep")->get_motion(), nullptr);
    play("SWEEP");
    EXPECT_EQ(Env("Deep")->get_motion(), sweep);
    EXPECT_TRUE(sweep->is_running());
    // Stepping fixes the start time at 3; if the motion were restarted by the next play, that
    // start time would change.
    sweep->step(3.0f); // takes its start time
    play("Sweep");     // not restarted
    EXPECT_FLOAT_EQ(sweep->get_start_time(), 3.0f);
    play("Orbit");
    EXPECT_FALSE(sweep->is_running());
    EXPECT_TRUE(orbit->is_running());
    Run("stop");
    EXPECT_EQ(Env("Deep")->get_motion(), nullptr);
    EXPECT_FALSE(orbit->is_running());

    Global("text")->S() = "Spin";
    EXPECT_FATAL(Run("run"), "RTS", "Could not find motion!");
    // A missing environment is fatal for both `PlayMotion` and `StopMotion`, and it is checked
    // before the motion name is looked up.
    Body("PlayMotion(\"Nowhere\", \"Sweep\");");
    EXPECT_FATAL(Run("run"), "RTS", "Could not find environment!");
    Body("StopMotion(\"Nowhere\");");
    EXPECT_FATAL(Run("run"), "RTS", "Could not find environment!");
}

} // namespace
