// The small records of an object: its sound set against the recording audio device, its animation
// ranges and phases, and its behaviour state with guns.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

#include "audio/AudioVolume.h"
#include "base/math/Random.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/sound/SoundEmitter.h"

using namespace brktest;

namespace {

// Sets up a layout whose sound settings the emitter tests read: the volume, the hearing range and
// the boosts of 1.5 for the main sound, 2 for operation and 0.5 for explosion.
class SoundSetTest : public ::testing::Test {
protected:
    SoundSetTest()
    {
        level.execute_command("SfxVolume 0");
        level.execute_command("SfxRange MIN=10 MAX=100");
        level.execute_command("SfxBoost 1.5 OPERATION=2 EXPLOSION=0.5");
    }
    RecordingRenderer renderer;
    RecordingAudioDevice audio;
    // The layout is declared last, so the renderer and audio device it points at are built before
    // it.
    rts_layout_c level{"L", &renderer, &audio, nullptr, nullptr, nullptr, ""};
};

bool same_clip(const rts_animation_clip_t& c, float start, float from, float to, bool looping)
{
    // All four fields are compared exactly, since phases are computed from the exact values given
    // to set.
    return c.start == start && c.from == from && c.to == to && c.looping == looping;
}

} // namespace

// ---- sound set

TEST_F(SoundSetTest, TheThreeEmittersAreMadeNamedAndPlayedOnlyWhenPresent)
{
    rts_object_sounds_c sounds(&level, &audio);
    // Before any sound is set, play and stop calls do nothing and reach the device not at all.
    sounds.play_operation(); // nothing there: nothing happens
    sounds.stop_main();
    EXPECT_TRUE(audio.log.lines().empty());

    sounds.set_main("engine.wav", 1.0f);
    sounds.set_operation("work.wav", 1.0f);
    sounds.set_explosion("bang.wav", 1.0f);
    EXPECT_STREQ(sounds.get_main()->get_name().c_str(), "Sound");
    EXPECT_STREQ(sounds.get_operation()->get_name().c_str(), "Operation Sound");
    EXPECT_STREQ(sounds.get_explosion()->get_name().c_str(), "Explosion Sound");
    // Each set call creates one source, three in all.
    EXPECT_EQ(audio.log.count("CreateSoundSource("), 3);
    sounds.play_operation();
    sounds.play_explosion();
    EXPECT_EQ(audio.log.count("work.wav.Play"), 1);
    EXPECT_EQ(audio.log.count("bang.wav.Play"), 1);
    // stop_all also stops the operation emitter started above.
    sounds.stop_all();
    EXPECT_FALSE(sounds.get_operation()->is_playing());
}

TEST_F(SoundSetTest, TheMainSoundIsHeardWithinTheBoostedRangeOfItsSize)
{
    rts_object_sounds_c sounds(&level, &audio);
    sounds.set_main("engine.wav", 1.0f);
    struct case_t {
        float radius, distance;
        bool plays;
    };
    // Reach: 100 x 1.5 x min(radius, 1).
    for (const case_t& c : {case_t{0.5f, 75.0f, true}, case_t{0.5f, 75.5f, false}, case_t{4.0f, 150.0f, true},
                            case_t{4.0f, 151.0f, false}, case_t{0.0f, -3.0f, true}}) {
        SCOPED_TRACE(c.distance);
        // Each call starts or stops the main emitter according to whether the distance is within
        // reach.
        sounds.hearing(c.radius, c.distance);
        EXPECT_EQ(sounds.get_main()->is_playing(), c.plays);
    }
}

TEST_F(SoundSetTest, PlacingGivesEachEmitterItsBoostTimesTheFadeLimitedToOne)
{
    rts_object_sounds_c sounds(&level, &audio);
    sounds.set_main("engine.wav", 1.0f);
    sounds.set_operation("work.wav", 1.0f);
    sounds.get_main()->play();
    sounds.get_operation()->play();
    audio.log.clear();
    // A fade of 3 is limited to 1, so main gets 1.5 x 1 and operation 2 x 1.
    sounds.place(CVector3(1, 2, 3), CVector3(), 3.0f);
    const auto volume = [](const char* label, float factor) {
        // The expected line converts the linear factor to decibels the way the device log prints
        // numbers.
        return std::string(label) + ".SetVolume(" + audio_log_c::number(AudioDbFromLinear(factor)) + ")";
    };
    EXPECT_EQ(audio.log.lines_with("engine.wav.SetVolume"), (std::vector<std::string>{volume("engine.wav", 1.5f)}));
    EXPECT_EQ(audio.log.lines_with("work.wav.SetVolume"), (std::vector<std::string>{volume("work.wav", 2.0f)}));
    EXPECT_EQ(audio.log.count("engine.wav.SetPosition"), 1);
    audio.log.clear();
    // A fade of 0.5 gives 1.5 x 0.5 = 0.75; the position is unchanged, so it is not sent again.
    sounds.place(CVector3(1, 2, 3), CVector3(), 0.5f);
    EXPECT_EQ(audio.log.lines_with("engine.wav.SetVolume"), (std::vector<std::string>{volume("engine.wav", 0.75f)}));
    EXPECT_EQ(audio.log.count("engine.wav.SetPosition"), 0); // unchanged
}

TEST_F(SoundSetTest, ACopiedSetOwnsItsOwnEmitters)
{
    rts_object_sounds_c sounds(&level, &audio);
    sounds.set_main("engine.wav", 1.0f);
    sounds.set_explosion("bang.wav", 1.0f);
    sounds.get_main()->play();
    {
        // The copy clones each present emitter once; the absent operation emitter stays null.
        rts_object_sounds_c copy(sounds);
        EXPECT_NE(copy.get_main(), sounds.get_main());
        EXPECT_EQ(copy.get_operation(), nullptr);
        EXPECT_EQ(audio.log.count("engine.wav.Clone"), 1);
        EXPECT_EQ(audio.log.count("bang.wav.Clone"), 1);
        copy.get_main()->play();
    }
    // Destroying the copy leaves the original's emitter playing, with no Stop logged.
    EXPECT_TRUE(sounds.get_main()->is_playing());
    EXPECT_EQ(audio.log.count("engine.wav.Stop"), 0);
}

// ---- animation ranges

TEST(AnimationRanges, ReversedLoopEndsGiveTheSameLoopAndWithoutPhasesOnlyTheBaseLoopPlays)
{
    rts_animation_ranges_c a, b;
    // The ten values come in pairs: base loop, operation range, operation loop, motion range,
    // motion loop.
    a.set(0, 10, 0, 0, 0, 0, 0, 0, 0, 0);
    b.set(10, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // Ends given high to low are put in order, so b loops 0 to 10 with period 10.
    EXPECT_FLOAT_EQ(b.get_loop_start(), 0.0f);
    EXPECT_FLOAT_EQ(b.get_loop_end(), 10.0f);
    EXPECT_FLOAT_EQ(b.get_period(), 10.0f);
    for (float t : {0.0f, 3.0f, 13.0f, 25.0f}) {
        SCOPED_TRACE(t);
        // Without operation or motion ranges, even with both flags on, only the base loop plays,
        // starting at the latest multiple of 10 not above t.
        const rts_animation_clip_t clip = a.phase(t, true, true);
        EXPECT_TRUE(same_clip(clip, t - std::fmod(t, 10.0f), 0.0f, 10.0f, true));
        EXPECT_TRUE(same_clip(b.phase(t, true, true), clip.start, clip.from, clip.to, clip.looping));
    }
}

TEST(AnimationRanges, AnOperationPlaysItsIntroLoopsAndEndsWithItsOutroAtALoopBoundary)
{
    rts_animation_ranges_c r;
    // Loop 0 .. 10; the operation 2 .. 8 with its loop 3 .. 7 (intro 1 s, loop 4 s, outro 1 s).
    r.set(0, 10, 2, 8, 3, 7, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(r.get_operation().loop_length, 4.0f);
    // FLT_MAX marks an operation that has not started.
    EXPECT_EQ(r.get_operation().phase_start, FLT_MAX);
    // Switched on at 10.5, the intro starts at 10, the start of that base cycle.
    EXPECT_TRUE(same_clip(r.phase(10.5f, true, false), 10.0f, 2.0f, 3.0f, false)); // intro, once
    // The loop clip starts at 11, after the 1 s intro.
    EXPECT_TRUE(same_clip(r.phase(12.0f, true, false), 11.0f, 3.0f, 7.0f, true));  // the loop
    // Switched off in the second loop cycle: that cycle ends at 19, the outro plays to 20.
    EXPECT_TRUE(same_clip(r.phase(16.5f, false, false), 11.0f, 3.0f, 7.0f, true));
    // The stop lands at 20, ten seconds after the start at 10.
    EXPECT_FLOAT_EQ(r.get_operation().phase_stop, 20.0f);
    EXPECT_FLOAT_EQ(r.get_operation().phase_stop - r.get_operation().phase_start, 10.0f);
    EXPECT_TRUE(same_clip(r.phase(19.5f, false, false), 19.0f, 7.0f, 8.0f, false));
    // At 20 the operation is over and the base loop resumes from 20.
    EXPECT_TRUE(same_clip(r.phase(20.0f, false, false), 20.0f, 0.0f, 10.0f, true)); // back to the base loop
    // Rewound: not running.
    r.rewind();
    // Rewinding sets the stop to -FLT_MAX, so the operation counts as not running.
    EXPECT_EQ(r.get_operation().phase_stop, -FLT_MAX);
    // 21 falls in the base cycle that began at 20.
    EXPECT_TRUE(same_clip(r.phase(21.0f, false, false), 20.0f, 0.0f, 10.0f, true));
}

TEST(AnimationRanges, AMotionPhaseOverridesAnOperationPhase)
{
    rts_animation_ranges_c r;
    // Motion range 1 to 9 with loop 4 to 6, a loop of 2 s.
    r.set(0, 10, 2, 8, 3, 7, 1, 9, 4, 6);
    const rts_animation_clip_t both = r.phase(15.5f, true, true);
    EXPECT_TRUE(same_clip(both, 13.0f, 4.0f, 6.0f, true)); // motion: starts at 10, intro of 3 s
    // Stopped: the motion finishes its loop cycle and outro, then the operation shows again.
    EXPECT_TRUE(same_clip(r.phase(15.6f, true, false), 13.0f, 4.0f, 6.0f, true));
    // At 17.5 the motion outro, 6 to 9, plays once from 17 and lasts until 20.
    EXPECT_TRUE(same_clip(r.phase(17.5f, true, false), 17.0f, 6.0f, 9.0f, false));
    // After the outro ends at 20, the operation, still on, shows its loop clip starting at 11.
    EXPECT_TRUE(same_clip(r.phase(20.5f, true, false), 11.0f, 3.0f, 7.0f, true));
}

// ---- behaviour state

namespace {

struct BehaviourTest : ::testing::Test {
    // A gun of the given name and range, shooting a missile prototype of its own.
    static void add_gun(rts_behaviour_c& b, rts_object_c* owner, const char* name, float range)
    {
        // Each gun gets a fresh shot prototype flagged as a missile.
        auto* shot = new rts_object_c("shot");
        shot->class_flags = OBJECT_MISSILE;
        b.add_gun(name, "BULLET_GUN", 0.0f, CVector3(), CVector3(0, 0, 1), 1.0f, range, 5.0f, 3.0f, 1.0f, 0.5f, shot,
                  owner, 0.0f);
    }
};

} // namespace

TEST_F(BehaviourTest, ADestroyedOwnerAnswersEveryGuardedAccessorWithItsDefault)
{
    rts_object_c owner("Owner");
    rts_object_c target("Target");
    // The test changes the owner's state through this reference.
    rts_behaviour_c& b = *owner.get_behaviour();
    b.set_mode(rts_behaviour_c::kAttacking);
    b.set_target(R<rts_object_c>(&target));
    b.set_harvest_engaged(true);
    b.set_harvest_source(R<rts_object_c>(&target));
    b.set_portal_link(&target, nullptr);
    EXPECT_TRUE(b.is_attacking());
    EXPECT_EQ(b.get_target().Get(), &target);
    EXPECT_TRUE(b.is_harvest_engaged());
    EXPECT_EQ(b.get_portal_link(), &target);

    // With the destroyed flag set, each accessor below answers its default though the stored
    // values were set above.
    owner.state_flags |= OBJECT_STATE_DESTROYED;
    EXPECT_FALSE(b.is_attacking());
    EXPECT_FALSE(b.has_fired());
    EXPECT_FALSE(b.is_harvest_engaged());
    EXPECT_FALSE(b.get_loading());
    EXPECT_FALSE(b.is_collecting());
    EXPECT_FALSE(b.in_time_window(0.0f));
    EXPECT_FALSE(b.is_transfer_started());
    EXPECT_EQ(b.get_portal_link(), nullptr);
    for (const R<rts_object_c>& h : {b.get_target(), b.get_aim_target(), b.get_harvest_source()}) {
        // The handles come back empty and flagged as owners.
        EXPECT_TRUE(h.IsEmpty());
        EXPECT_TRUE(h.IsOwner());
    }
    // After the flag is cleared, dropping the target and disengaging the harvest leave no harvest
    // source.
    owner.state_flags = 0;
    b.clear_target();
    b.set_harvest_engaged(false);
    EXPECT_TRUE(b.get_harvest_source().IsEmpty());
}

TEST_F(BehaviourTest, ACopyGetsItsOwnGunsBoundToItAndTheTemplateKeepsItsOwn)
{
    rts_object_c prototype("Tank");
    add_gun(*prototype.get_behaviour(), &prototype, "Left", 100.0f);
    add_gun(*prototype.get_behaviour(), &prototype, "Right", 100.0f);
    // Seeding twice with 7 tells the test which number the clone draws first.
    SetRandomWord(7);
    const float first_phase = RandomRange(0.0f, 3.0f);
    SetRandomWord(7);
    rts_object_c* a = prototype.clone();
    const auto& guns = a->get_behaviour()->get_guns();
    ASSERT_EQ(guns.size(), 2u);
    EXPECT_FLOAT_EQ(guns[0]->get_phase(), first_phase); // a new phase, drawn from the shared generator
    for (std::size_t i = 0; i < 2; ++i) {
        // Each copied gun is a new object bound to the copy, and its shot prototype has the
        // template's shot as its prototype.
        EXPECT_NE(guns[i].Get(), prototype.get_behaviour()->get_guns()[i].Get());
        EXPECT_EQ(guns[i]->get_owner(), a);
        EXPECT_EQ(guns[i]->get_shot_prototype()->get_prototype(),
                  prototype.get_behaviour()->get_guns()[i]->get_shot_prototype());
    }
    // The copy starts without a waypoint.
    EXPECT_EQ(a->get_behaviour()->get_waypoint(), nullptr);
    a->release(); // the copy's state goes, the template's stays
    // Releasing the copy leaves the template with its two guns, still bound to it.
    ASSERT_EQ(prototype.get_behaviour()->get_gun_count(), 2u);
    EXPECT_EQ(prototype.get_behaviour()->get_guns()[0]->get_owner(), &prototype);
}

TEST_F(BehaviourTest, GunRangeAndRemovalByName)
{
    rts_object_c owner("Owner");
    rts_behaviour_c& b = *owner.get_behaviour();
    add_gun(b, &owner, "A", 100.0f);
    add_gun(b, &owner, "B", 100.0005f);
    // 100.0005 lies within the tolerance of the first gun's 100, so the range stays 100.
    EXPECT_FLOAT_EQ(b.get_gun_range(), 100.0f); // within the tolerance of the first
    add_gun(b, &owner, "a", 120.0f);
    // The larger range, 120, becomes the range.
    EXPECT_FLOAT_EQ(b.get_gun_range(), 120.0f);
    b.remove_gun("A"); // only the first of the two named alike
    ASSERT_EQ(b.get_gun_count(), 2u);
    // B and a remain, in that order.
    EXPECT_STREQ(b.get_guns()[1]->get_name().c_str(), "a");
    // An unknown name removes nothing.
    b.remove_gun("none");
    EXPECT_EQ(b.get_gun_count(), 2u);
    EXPECT_TRUE(owner.can_attack());
}

TEST_F(BehaviourTest, ADestroyedPortalLeavesNoLinkBehindInItsPartner)
{
    rts_object_c portal("Portal");
    auto partner = std::make_unique<rts_object_c>("Partner");
    portal.get_behaviour()->set_portal_partner(R<rts_object_c>(partner.get()));
    partner->get_behaviour()->set_portal_partner(R<rts_object_c>(&portal));
    // Releasing from the unique_ptr lets the partner be deleted explicitly while the portal lives
    // on.
    rts_object_c* p = partner.release();
    delete p; // its state clears the link back to it
    EXPECT_TRUE(portal.get_behaviour()->get_portal_partner().IsEmpty());
}

TEST_F(BehaviourTest, HeldBodyFlagsComeBackAsTheyWereBeforeTheFirstHold)
{
    rts_object_c owner("Owner");
    rts_behaviour_c& b = *owner.get_behaviour();
    // Both flags start at 1.
    owner.get_body()->set_upright(1);
    owner.get_body()->set_steering_enabled(1);
    // The second hold must not save the 0 set by the first; releasing restores the value from
    // before the first hold.
    b.hold_upright(false);
    b.hold_upright(false);
    b.hold_motion_flag(false);
    EXPECT_EQ(owner.get_body()->get_upright(), 0);
    EXPECT_EQ(owner.get_body()->get_steering_enabled(), 0);
    b.release_upright();
    b.release_motion_flag();
    EXPECT_EQ(owner.get_body()->get_upright(), 1);
    EXPECT_EQ(owner.get_body()->get_steering_enabled(), 1);
}
