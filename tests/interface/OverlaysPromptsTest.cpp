// World overlays (routes, ranges, volumes, highlight), the curtain, the environment selector, the jukebox
// and the spoken prompts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/objects/GeomObject.h"
#include "engine/objects/ObjectFlags.h"
#include "interface/Overlays.h"
#include "interface/Presentation.h"
#include "interface/Prompt.h"
#include "interface/Selection.h"
#include "tests/interface/HudTestSupport.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "tests/support/TestSupport.h"
#include "world/body/PhysicalBody.h"
#include "world/sound/Speech.h"

using namespace brktest;

namespace {

bool prompt_shown(const geom_object_c* o) { return (o->flags & OBJECT_SHOWN) != 0; }

// Fixture for the overlay and prompt tests, combining a plain gtest test with HudFixture, which
// supplies the level, the environment, the own and foe sides, the renderer, the audio and helpers
// such as make, attack, vec and spoken.
class OverlayTest : public ::testing::Test, public HudFixture {
protected:
    // Creates an empty null object and adds it to the environment's scene. Each overlay takes such
    // a model as its template, then shows, scales and places it, and the route tracer also clones
    // it when it needs more lines.
    geom_object_c* model(const char* name)
    {
        auto* o = new null_object_c(name);
        environment->add_scene_object(o);
        return o;
    }
    // Registers the cut scene Intro from intro.sss and makes it the active one. The level keeps
    // the registration afterwards, so the curtain test calls this only once and re-activates Intro
    // by name on its second pass.
    void start_cut_scene()
    {
        ASSERT_TRUE(level.execute_command("AddCutScene Intro intro.sss"));
        level.set_active_cut_scene(level.find_cut_scene("Intro"));
    }
};

} // namespace

// The mover stands at z 10 with its goal at z 40, so it needs a line of length 30. The parked
// unit's goal equals its own position, so it gets no line.
TEST_F(OverlayTest, RouteLinesRunFromTravellingUnitsToTheirGoalsAndToggle)
{
    rts_object_c* mover = make("mover", OBJECT_MILITARY, own, {0, 0, 10});
    mover->get_body()->set_position(mover->position);
    mover->get_body()->set_goal_point(CVector3(0, 0, 40));
    rts_object_c* parked = make("parked", OBJECT_MILITARY, own, {5, 0, 10});
    parked->get_body()->set_position(parked->position);
    parked->get_body()->set_goal_point(parked->position);
    rts_route_tracer_c tracer("Routes", environment, model("Line"), true);
    tracer.activate();
    tracer.update(0.0f, 0.1f);
    ASSERT_EQ(tracer.lines().used(), 1u); // the unit that arrived shows none
    const geom_object_c* line = tracer.lines().at(0);
    EXPECT_TRUE(prompt_shown(line));
    // The line's x scale carries the route's length, 40 - 10 = 30, and the line starts at the
    // mover.
    EXPECT_FLOAT_EQ(line->scale.x, 30.0f);
    EXPECT_EQ(vec(line->position), vec(CVector3(0, 0, 10)));

    // A second traveller grows the pool by a clone.
    parked->get_body()->set_goal_point(CVector3(5, 0, 0));
    // Once the parked unit has a goal of its own there are two travellers. The pool grows to two
    // entries, and the one it had is reused.
    tracer.update(0.1f, 0.1f);
    EXPECT_EQ(tracer.lines().size(), 2u);
    // Key 220 switches the route lines off and is consumed, so key_hit returns false. The next
    // update hides both pooled lines. Key 221 is not handled, so it passes through and key_hit
    // returns true.
    EXPECT_FALSE(tracer.key_hit(220));
    tracer.update(0.2f, 0.1f);
    EXPECT_FALSE(prompt_shown(tracer.lines().at(0)));
    EXPECT_FALSE(prompt_shown(tracer.lines().at(1)));
    EXPECT_TRUE(tracer.key_hit(221));
}

TEST_F(OverlayTest, RangesOfASelectedUnitWithBlinkingGunSphereAndConesOnlyBelowAHalfCircle)
{
    own->sensor_range = 5.0f; // radius 2: sensor range 10
    rts_object_c* unit = make("unit", OBJECT_MILITARY, own, {0, 0, 10});
    const float pi = 3.14159265f;
    // The three guns have fields of fire of a quarter, a half and a whole circle. Only the one
    // below a half circle gets a cone, so GUN_CONE ends up with a single entry.
    for (float fof : {pi / 2.0f, pi, 2.0f * pi})
        unit->get_behaviour()->add_gun("g", "Bullet_Gun", 0.0f, CVector3(1, 0, 0), CVector3(0, 0, 1), fof, 8.0f, 1.0f,
                                       1.0f, 1.0f, 1.0f, nullptr, unit, 0.0f);
    // Each model sits at the index of its pool: 0 is SPHERE, 4 is the gun sphere and 5 is
    // GUN_CONE, as the checks below read them.
    geom_object_c* const models[rts_range_display_c::POOLS] = {model("Sphere"),        model("Sensor Sphere"),
                                                               model("Radioactivity"), model("Shock Wave"),
                                                               model("Gun Sphere"),    model("Gun Cone")};
    rts_range_display_c ranges("Ranges", environment, models, true);
    ranges.activate();
    ranges.update(0.1f, 0.1f);
    EXPECT_EQ(ranges.pool(rts_range_display_c::SPHERE).used(), 0u); // not selected, not pointed

    hud_selection::select(unit);
    ranges.update(0.1f, 0.1f);
    // The unit's own sphere scales to its radius, 2, and the sensor sphere scales to the side's
    // sensor range, 10. No radioactivity sphere is used.
    EXPECT_FLOAT_EQ(models[0]->scale.x, 2.0f);
    EXPECT_FLOAT_EQ(models[1]->scale.x, 10.0f);
    EXPECT_EQ(ranges.pool(rts_range_display_c::RADIOACTIVITY_SPHERE).used(), 0u);
    EXPECT_FLOAT_EQ(models[4]->scale.x, 8.0f);
    // The gun sphere of reach 8 blinks because it falls short of the sensor range of 10. Its
    // dissolve is sin² of the time, 0.1, times kBlinkRate.
    const float blink = std::pow(std::sin(0.1f * rts_range_display_c::kBlinkRate), 2.0f);
    EXPECT_FLOAT_EQ(models[4]->dissolve, blink); // reaches less far than the sensors
    ASSERT_EQ(ranges.pool(rts_range_display_c::GUN_CONE).used(), 1u);
    // The cone's half angle is half of pi/2, which is pi/4. Its base radius is tan(pi/4) × 8 = 8
    // and its depth is the reach, 8. It stands at the gun's offset (1, 0, 0) from the unit at (0,
    // 0, 10).
    EXPECT_NEAR(models[5]->scale.x, 8.0f, 1e-4f); // tan(45 degrees) x 8
    EXPECT_FLOAT_EQ(models[5]->scale.z, 8.0f);
    EXPECT_EQ(vec(models[5]->position), vec(CVector3(1, 0, 10)));
    EXPECT_FALSE(std::isnan(models[5]->scale.y));

    // With a sensor range of 2 the guns' reach of 8 goes farther than the sensors, so the gun
    // sphere stops blinking and its dissolve returns to exactly 0.
    own->sensor_range = 1.0f; // sensor 2: the guns reach farther, no blinking
    ranges.update(0.1f, 0.1f);
    EXPECT_EQ(models[4]->dissolve, 0.0f);
    // Key 111 is consumed and turns the ranges off, so after the next update the selected unit's
    // sphere is hidden.
    EXPECT_FALSE(ranges.key_hit(111));
    ranges.update(0.2f, 0.1f);
    EXPECT_FALSE(prompt_shown(models[0]));
}

namespace {

// A range display whose pointed object the test chooses.
class PointedRanges : public rts_range_display_c {
public:
    using rts_range_display_c::rts_range_display_c;
    // Set by the test. The override below returns it as the pointed object in place of the base
    // class's own choice.
    const rts_object_c* target = nullptr;

protected:
    const rts_object_c* pointed() const override { return target; }
};

} // namespace

TEST_F(OverlayTest, RangeMarkersShowForThePointedObjectEvenUnselected)
{
    // A foe unit of radius 3 that is never selected. Only pointing at it brings its markers up.
    rts_object_c* unit = make("unit", OBJECT_MILITARY, foe, {0, 0, 10}, 3.0f);
    geom_object_c* const models[rts_range_display_c::POOLS] = {model("Sphere"), model("Sensor"), model("Radio"),
                                                               model("Shock"),  model("Gun"),    model("Cone")};
    PointedRanges ranges("Ranges", environment, models, true);
    ranges.activate();
    ranges.target = unit;
    ranges.update(0.0f, 0.1f);
    EXPECT_TRUE(prompt_shown(models[0]));
    // The sphere takes the pointed unit's radius, 3. Clearing target hides the sphere again at the
    // next update.
    EXPECT_FLOAT_EQ(models[0]->scale.x, 3.0f);
    ranges.target = nullptr;
    ranges.update(0.1f, 0.1f);
    EXPECT_FALSE(prompt_shown(models[0]));
}

TEST_F(OverlayTest, TheWireFrameKeySwitchesTheScenesBoundsDrawing)
{
    // The first press of key 186 sets SCENE_DRAW_BOUNDS and the second clears it; both presses are
    // consumed. Key 222 is consumed too, while key 223 passes through.
    rts_volume_display_c volumes("Volumes", environment, model("Box"), model("Clash Box"), true);
    EXPECT_FALSE(volumes.key_hit(186));
    EXPECT_NE(environment->get_scene()->flags & SCENE_DRAW_BOUNDS, 0u);
    EXPECT_FALSE(volumes.key_hit(186));
    EXPECT_EQ(environment->get_scene()->flags & SCENE_DRAW_BOUNDS, 0u);
    EXPECT_FALSE(volumes.key_hit(222));
    EXPECT_TRUE(volumes.key_hit(223));
}

TEST_F(OverlayTest, HighlightMarkersGrowForSmallUnitsAndAPriorityOfZeroGivesNoNaN)
{
    objects.push_back(std::make_unique<rts_object_c>("p", &level, own, own_class.get()));
    rts_object_c* unit = objects.back().get();
    unit->position = CVector3(0, 0, 20);
    unit->radius = 2.0f;
    environment->add_object(unit);
    // The last three arguments are 0.1, 0.5 and 1.0. The first two are the on-screen sizes that
    // the 0.2 below falls between.
    rts_highlight_c highlight("Highlight", &level, environment, 0.1f, 0.5f, 1.0f);
    // Zoom 2 x radius 2 / depth 20: 0.2 on screen, between 0.1 and 0.5.
    own_class->priority = 1.0f;
    auto m = highlight.measure(unit);
    EXPECT_FLOAT_EQ(m.scale, 2.0f);
    // With priority 1 the closeness of 0.75 equals (0.5 - 0.2) / (0.5 - 0.1), the size's place
    // between the two bounds counted from the upper one.
    EXPECT_FLOAT_EQ(m.closeness, 0.75f);
    // With priority 0 the closeness is exactly 0 and the scale must still be a number, not NaN.
    own_class->priority = 0.0f;
    m = highlight.measure(unit);
    EXPECT_FALSE(std::isnan(m.scale));
    EXPECT_EQ(m.closeness, 0.0f);
    // Behind the camera the marker keeps the scale 2 and gets no closeness.
    unit->position = CVector3(0, 0, -5); // behind the camera
    m = highlight.measure(unit);
    EXPECT_EQ(m.scale, 2.0f);
    EXPECT_EQ(m.closeness, 0.0f);
}

TEST_F(OverlayTest, TheHighlightKeyStartsAFlashAndDoesNothingDuringACutScene)
{
    rts_highlight_c highlight("Highlight", &level, environment, 0.1f, 0.5f, 1.0f);
    // Activating starts a flash. The update at 1.0 ends it, so FLASH_TIME is no more than one
    // second.
    highlight.activate();
    EXPECT_TRUE(highlight.is_flashing());
    highlight.update(0.0f, 0.1f);
    highlight.update(1.0f, 0.1f);
    EXPECT_FALSE(highlight.is_flashing()); // over after FLASH_TIME
    // Insert switches the level's highlight on, is consumed and restarts the flash. During a cut
    // scene the same key passes through and leaves the switch as it was.
    EXPECT_FALSE(highlight.key_hit(0x2D)); // Insert
    EXPECT_TRUE(level.get_highlight());
    EXPECT_TRUE(highlight.is_flashing());
    start_cut_scene();
    EXPECT_TRUE(highlight.key_hit(0x2D));
    EXPECT_TRUE(level.get_highlight());
    highlight.deactivate();
    level.set_highlight(false);
    highlight.activate(); // a cut scene with the switch off: no flash
    EXPECT_FALSE(highlight.is_flashing());
}

// ---- curtain, environment selector, jukebox

TEST_F(OverlayTest, TheCurtainClosesForACutSceneSwallowsInputAndReachesExactlyItsEnds)
{
    // Runs once with a two-second fade and once with none. The zero fade checks that the curtain
    // jumps straight to its ends without producing NaN.
    for (float fade : {2.0f, 0.0f}) {
        rts_curtain_c curtain("Curtain", &level, nullptr, fade);
        curtain.activate();
        level.set_active_cut_scene(nullptr);
        // With no cut scene the curtain is open, its factor is 0, and keys pass through.
        curtain.update(0.0f, 0.0f);
        EXPECT_EQ(level.get_first_factor(), 0.0f);
        EXPECT_TRUE(curtain.key_hit('A'));
        if (level.cut_scenes().empty())
            start_cut_scene();
        else
            level.set_active_cut_scene(level.find_cut_scene("Intro"));
        // Closing starts at 10. From that frame on, keys and clicks are swallowed, while
        // left_button_up still returns true.
        curtain.update(10.0f, 0.0f);
        EXPECT_FALSE(curtain.key_hit('A')); // swallowed from the start
        EXPECT_FALSE(curtain.left_button_click());
        EXPECT_TRUE(curtain.left_button_up());
        EXPECT_FALSE(std::isnan(level.get_first_factor()));
        // With a fade of 2 the factor is still 0 at the start of closing. One second later it is
        // sin²(pi/4) = 0.5.
        if (fade > 0.0f) {
            EXPECT_EQ(level.get_first_factor(), 0.0f);
            curtain.update(11.0f, 0.0f);
            EXPECT_FLOAT_EQ(level.get_first_factor(), 0.5f); // sin²(pi / 4)
        }
        // Just past the fade the factor is exactly 1, not merely close to it.
        curtain.update(10.0f + fade + 0.01f, 0.0f);
        EXPECT_EQ(level.get_first_factor(), 1.0f);
        level.set_active_cut_scene(nullptr);
        // Opening starts at 20. Just past 20 + fade the factor is exactly 0 and keys pass through
        // again.
        curtain.update(20.0f, 0.0f);
        curtain.update(20.0f + fade + 0.01f, 0.0f);
        EXPECT_EQ(level.get_first_factor(), 0.0f);
        EXPECT_TRUE(curtain.key_hit('A'));
    }
}

TEST_F(OverlayTest, TheCurtainDropsTheAnnouncementsOnceWhenItOpensAfterACutScene)
{
    rts_speech_c line("Line", &level, &audio, "A line of the mission.", "", 30.0f, false);
    rts_curtain_c curtain("Curtain", &level, nullptr, 0.5f);
    curtain.activate();
    // In play the mission's lines stay queued, frame after frame.
    level.add_announcement(nullptr, &line);
    for (float t : {0.0f, 1.0f, 2.0f})
        curtain.update(t, 0.0f);
    EXPECT_EQ(level.announcements().size(), 1u);
    // A cut scene closes the curtain; when it has opened again the queue is dropped, once.
    start_cut_scene();
    curtain.update(3.0f, 0.0f);
    curtain.update(4.0f, 0.0f);
    level.set_active_cut_scene(nullptr);
    // The curtain opens from 5 on. By 6 it has dropped the queue. The announcement added
    // afterwards survives the update at 7, so the drop happens only once.
    curtain.update(5.0f, 0.0f);
    curtain.update(6.0f, 0.0f);
    EXPECT_TRUE(level.announcements().empty());
    level.add_announcement(nullptr, &line);
    curtain.update(7.0f, 0.0f);
    EXPECT_EQ(level.announcements().size(), 1u);
    // Empties the queue so the level holds nothing that refers to the local line when that object
    // is destroyed.
    level.clear_announcements();
}

TEST_F(OverlayTest, AnEnvironmentWithoutSelectableObjectsIsChosenOnlyWithTweakAndAlt)
{
    // With a single environment, the cycle key (space) has nothing to switch to and passes
    // through.
    rts_environment_selector_c single("Single", &level, nullptr, nullptr, 3, false);
    EXPECT_TRUE(single.key_hit(0x20)); // one environment: the cycle key passes through

    auto* second = new rts_environment_c("E2", &level, &renderer, &audio, nullptr);
    level.add_environment(second);
    rts_environment_selector_c selector("Selector", &level, nullptr, nullptr, 3, false);
    // The second environment has no selectable objects. F2 passes through and space is consumed,
    // and neither one moves the level away from the first environment.
    EXPECT_TRUE(selector.key_hit(0x71)); // F2: nothing selectable there; passed on
    EXPECT_EQ(level.get_active_environment(), environment);
    EXPECT_FALSE(selector.key_hit(0x20));
    EXPECT_EQ(level.get_active_environment(), environment);

    // The last argument is true here, and with it Alt (key 18) held, F2 does reach the empty
    // environment. Without Alt it stays put.
    rts_environment_selector_c tweak("Tweak", &level, nullptr, nullptr, 3, true);
    tweak.activate();
    tweak.key_hit(0x71);
    EXPECT_EQ(level.get_active_environment(), environment); // Alt not held
    tweak.key_down(18);
    tweak.key_hit(0x71);
    EXPECT_EQ(level.get_active_environment(), second);
    tweak.key_up(18);
    make("u", OBJECT_MILITARY, own, {0, 0, 0});
    // Once the first environment has a unit, space cycles back to it.
    EXPECT_FALSE(tweak.key_hit(0x20)); // back to the first, which has a unit
    EXPECT_EQ(level.get_active_environment(), environment);
    level.set_active_environment(environment);
    // Removes the head of second's list until get_head returns null, leaving second with no
    // objects.
    while (rts_object_c* o = second->get_head())
        second->remove_object(o);
}

TEST_F(OverlayTest, TheJukeboxKeepsTheActionSoundtrackUpWhileFightingGoesOn)
{
    ASSERT_TRUE(level.execute_command("MusicVolume -10 ACTION=-6"));
    ASSERT_TRUE(level.execute_command("Soundtrack music.ogg ACTION=action.ogg"));
    ASSERT_NE(level.get_action_soundtrack(), nullptr);
    rts_object_c* a = make("a", OBJECT_MILITARY, own, {0, 0, 10});
    rts_object_c* b = make("b", OBJECT_MILITARY, foe, {0, 0, 12});
    // The last argument is the fade time: 2 here, so fading in takes 2 s. The hard jukebox below
    // passes 0 and has no fade.
    rts_jukebox_c jukebox("Jukebox", &level, 50.0f, 10.0f, 2.0f);
    jukebox.activate();
    jukebox.update(0.0f, 0.1f);
    EXPECT_EQ(jukebox.get_factor(), 0.0f);
    EXPECT_TRUE(level.get_soundtrack()->IsPlaying());
    EXPECT_FALSE(level.get_action_soundtrack()->IsPlaying());

    attack(a, b);
    jukebox.update(1.0f, 0.1f);
    // The action starts at the first update that sees fighting. Later updates keep that start
    // while the stretch of action continues.
    EXPECT_EQ(jukebox.get_action_start(), 1.0f);
    jukebox.update(2.0f, 0.1f); // fading in: 1 s of 2
    EXPECT_FLOAT_EQ(jukebox.get_factor(), 0.5f);
    EXPECT_TRUE(level.get_action_soundtrack()->IsPlaying());
    for (float t = 3.0f; t <= 30.0f; t += 1.0f)
        jukebox.update(t, 0.1f);
    EXPECT_EQ(jukebox.get_action_start(), 1.0f); // one stretch of action
    // The action end is 40, ten seconds after the last fighting seen at 30. The action soundtrack
    // stays fully up and the normal one is stopped.
    EXPECT_FLOAT_EQ(jukebox.get_action_end(), 40.0f);
    EXPECT_EQ(jukebox.get_factor(), 1.0f);
    EXPECT_FALSE(level.get_soundtrack()->IsPlaying());

    a->get_behaviour()->clear_mode(); // the fighting ends at 30: the soundtrack fades from 38 to 40
    jukebox.update(37.0f, 0.1f);
    EXPECT_EQ(jukebox.get_factor(), 1.0f);
    jukebox.update(39.0f, 0.1f);
    // The fade out runs from 40 - 2 = 38 to 40, so at 39 the factor is 0.5. After 40 the action
    // track stops and the normal soundtrack plays again.
    EXPECT_FLOAT_EQ(jukebox.get_factor(), 0.5f);
    jukebox.update(41.0f, 0.1f);
    EXPECT_EQ(jukebox.get_factor(), 0.0f);
    EXPECT_FALSE(level.get_action_soundtrack()->IsPlaying());
    EXPECT_TRUE(level.get_soundtrack()->IsPlaying());

    rts_jukebox_c hard("Hard", &level, 50.0f, 10.0f, 0.0f); // no fade: straight up
    hard.activate();
    attack(a, b);
    // With no fade the factor goes straight to 1. Deactivating stops the action soundtrack.
    hard.update(50.0f, 0.1f);
    EXPECT_EQ(hard.get_factor(), 1.0f);
    hard.deactivate();
    EXPECT_FALSE(level.get_action_soundtrack()->IsPlaying());
}

// ---- spoken prompts

namespace {

class SpokenPromptTest : public OverlayTest {
protected:
    // Each cue speaks its own name, so said() can count how often each one was spoken. The texts
    // are in the order of the prompt's cue slots.
    std::unique_ptr<rts_prompt_c> make_prompt()
    {
        const char* texts[rts_prompt_c::CUES] = {"battleplan", "options", "research",  "build",
                                                 "destroy",    "charge",  "low power", "no funds"};
        rts_speech_c* cues[rts_prompt_c::CUES];
        for (int i = 0; i < rts_prompt_c::CUES; ++i)
            cues[i] = new rts_speech_c(texts[i], &level, &audio, texts[i], "", 0.0f, false);
        return std::make_unique<rts_prompt_c>("Prompt", &level, environment, cues);
    }
    // Counts how often the given text appears in the speech log returned by spoken().
    int said(const std::string& text) const
    {
        const auto s = spoken();
        return static_cast<int>(std::count(s.begin(), s.end(), text));
    }
};

} // namespace

TEST_F(SpokenPromptTest, AnArmyOnTheFieldAtTheStartIsReadyOnceAndIsNotNew)
{
    make("a", OBJECT_MILITARY, own, {0, 0, 0});
    auto prompt = make_prompt();
    // A unit already on the field at the first update gives "battleplan" once and is not announced
    // as new.
    prompt->update(0.0f, 0.1f);
    prompt->update(0.1f, 0.1f);
    EXPECT_EQ(spoken(), (std::vector<std::string>{"battleplan"}));
    make("b", OBJECT_MILITARY, own, {0, 0, 0});
    make("c", OBJECT_MILITARY, foe, {0, 0, 0});
    // The two units added after seeding give a single "build".
    prompt->update(0.2f, 0.1f);
    EXPECT_EQ(said("build"), 1);
}

TEST_F(SpokenPromptTest, LossesChargesPowerAndFunds)
{
    rts_object_c* u = make("u", OBJECT_MILITARY, own, {0, 0, 0});
    u->charge_efficiency = 1.0f;
    own->set_fund(5.0);
    auto prompt = make_prompt();
    prompt->update(0.0f, 0.1f);
    u->charged = 1.0f;
    // The prompt tells "charge" once the unit is fully charged. Dropping to 0.5 and filling up
    // again tells it a second time.
    prompt->update(0.1f, 0.1f);
    prompt->update(0.2f, 0.1f);
    EXPECT_EQ(said("charge"), 1);
    u->charged = 0.5f;
    prompt->update(0.3f, 0.1f);
    u->charged = 1.0f;
    prompt->update(0.4f, 0.1f);
    EXPECT_EQ(said("charge"), 2); // charged up again

    // Funds falling below 1 with nothing being spent: silent, also when spending starts afterwards.
    own->set_fund(0.5);
    // Funds fall below 1 while nothing is being spent, and the prompt stays silent even after
    // repairing starts. Only going from 3 to 0 while repairing gives "no funds".
    prompt->update(0.5f, 0.1f);
    u->state_flags |= OBJECT_STATE_REPAIRING;
    prompt->update(0.6f, 0.1f);
    EXPECT_EQ(said("no funds"), 0);
    own->set_fund(3.0);
    prompt->update(0.7f, 0.1f);
    own->set_fund(0.0);
    prompt->update(0.8f, 0.1f);
    EXPECT_EQ(said("no funds"), 1);

    u->power = -5.0f;
    // Updating the side takes in the unit's negative power before the prompt looks at it, and the
    // prompt then says "low power" once.
    own->update(0.0f, 0.05f);
    prompt->update(0.9f, 0.1f);
    prompt->update(1.0f, 0.1f);
    EXPECT_EQ(said("low power"), 1);

    // Marking the unit destroyed gives "destroy" once over the two updates that follow.
    u->state_flags |= OBJECT_STATE_DESTROYED;
    prompt->update(1.1f, 0.1f);
    prompt->update(1.2f, 0.1f);
    EXPECT_EQ(said("destroy"), 1);
}

TEST_F(SpokenPromptTest, NewBuildOptionsAreToldFromTheSecondChangeOn)
{
    CMemoryFileProvider files;
    files.Add("works.cls", "OBJECT_CLASS\nAddObject Yard yard.obj\n");
    files.Add("yard.obj", "OBJECT\nFactory 1\n");
    ASSERT_TRUE(own->execute_command("AddObjectClass Works works.cls"));
    rts_object_c* yard = own->find_object_class("Works")->get_head();
    ASSERT_NE(yard, nullptr);
    // A clone of the Yard object, with Factory 1, is put into the environment as the producer
    // whose build options the prompt counts.
    rts_object_c* producer = yard->clone();
    environment->add_object(producer);
    auto prompt = make_prompt();
    prompt->update(0.0f, 0.1f); // the counts are taken: nothing to tell
    producer->product_templates().push_back(yard);
    prompt->update(0.1f, 0.1f); // the first change is only counted
    EXPECT_EQ(said("options"), 0);
    prompt->update(0.2f, 0.1f);
    producer->product_templates().push_back(yard);
    prompt->update(0.3f, 0.1f);
    EXPECT_EQ(said("options"), 1);
    // A drop in the number of options is never told, only a rise after the first change.
    producer->product_templates().pop_back(); // fewer options: nothing
    prompt->update(0.4f, 0.1f);
    EXPECT_EQ(said("options"), 1);
    // Clears the borrowed templates, takes the clone out of the environment and releases it.
    producer->product_templates().clear();
    environment->remove_object(producer);
    producer->release();
}

TEST_F(SpokenPromptTest, AnInventionDoneBeforeTheFirstUpdateIsKnownAndALaterOneIsTold)
{
    CMemoryFileProvider files;
    files.Add("lab.icl", "INVENTION_CLASS\nAddInvention Lens lens.inv\nAddInvention Coil coil.inv\n");
    files.Add("lens.inv", "INVENTION\n");
    files.Add("coil.inv", "INVENTION\n");
    ASSERT_TRUE(own->execute_command("AddInventionClass Lab lab.icl"));
    const auto& inventions = own->invention_classes().front()->inventions();
    ASSERT_EQ(inventions.size(), 2u);
    // Lens is already researched before the first update, so it counts as known. Only Coil,
    // researched later, gives "research".
    inventions[0]->set_researched(true);
    auto prompt = make_prompt();
    prompt->update(0.0f, 0.1f);
    EXPECT_EQ(said("research"), 0);
    inventions[1]->set_researched(true);
    prompt->update(0.1f, 0.1f);
    prompt->update(0.2f, 0.1f);
    EXPECT_EQ(said("research"), 1);
}

TEST_F(SpokenPromptTest, ALoadedSavegameReseedsThePromptsInsteadOfAnnouncingEveryUnit)
{
    const std::string path = TempHome() + "/prompt_reseed.sav";
    auto prompt = make_prompt();
    prompt->update(0.0f, 0.1f); // seeded with nothing
    // Both calls report success with false. Loading raises the level's generation by one, which
    // tells the prompt to reseed.
    ASSERT_FALSE(level.save_game(path.c_str(), "prompt_reseed.sav"));
    const uint32_t generation = level.get_generation();
    ASSERT_FALSE(level.load_game(path.c_str(), "prompt_reseed.sav"));
    EXPECT_EQ(level.get_generation(), generation + 1);
    make("a", OBJECT_MILITARY, own, {0, 0, 0}); // as if the load had brought it
    // Because of the new generation, the prompt reseeds and treats the unit as already present. It
    // says "battleplan" again rather than announcing "build".
    prompt->update(0.1f, 0.1f);
    EXPECT_EQ(said("build"), 0);
    EXPECT_EQ(said("battleplan"), 1);
    std::filesystem::remove(path);
}
