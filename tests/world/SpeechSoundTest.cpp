// Speech cues, sound emitters and the environment's speech queue against the recording audio device.
#include <gtest/gtest.h>

#include "base/filesystem/MemoryFileProvider.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/CutScene.h"
#include "world/level/Layout.h"
#include "world/sound/SoundEmitter.h"
#include "world/sound/Speech.h"

using namespace brktest;

namespace {

class SoundTest : public ::testing::Test {
protected:
    SoundTest()
    {
        level.execute_command("SpeechVolume -6");
        level.execute_command("SpeechPriority 0.5");
        level.execute_command("SfxVolume -6");
        level.execute_command("SfxPriority 0.5");
        level.execute_command("SfxRange MIN=10 MAX=100");
    }
    RecordingRenderer renderer;
    RecordingAudioDevice audio;
    // Members are built in declaration order and destroyed in reverse, so the renderer and audio
    // device exist before the level is given their addresses and are still alive when the level is
    // torn down.
    rts_layout_c level{"L", &renderer, &audio, nullptr, nullptr, nullptr, ""};
};

// The tests dereference the result without a check, so every sound they pass here must come from
// the recording device; any other sound would give a null pointer.
RecordingSound* as_recording(CSound* s) { return dynamic_cast<RecordingSound*>(s); }

} // namespace

TEST_F(SoundTest, ASpeechPlaysAtTheSpeechVolume)
{
    rts_speech_c cue("Rally", &level, &audio, nullptr, "rally.wav", 0.0f, false);
    // No file provider is registered in this fixture, so the cue makes its sound in the
    // constructor, with the speech priority 0.5 the fixture set.
    EXPECT_EQ(audio.log.lines(), (std::vector<std::string>{"CreateSoundSource(\"rally.wav\", 0.5, 0x2)"}));
    EXPECT_FALSE(cue.is_playing());
    cue.play();
    EXPECT_TRUE(cue.is_playing());
    // A volume of 2.0 gives the same -6 dB as full volume, so it is held at 1.0; a negative volume
    // drops to the -100 floor that the level also uses for silence.
    cue.set_volume(2.0f);
    cue.set_volume(-1.0f);
    EXPECT_EQ(audio.log.lines_with("rally.wav."),
              (std::vector<std::string>{"rally.wav.SetVolume(-6)", "rally.wav.Play()", "rally.wav.SetVolume(-6)",
                                        "rally.wav.SetVolume(-100)"}));
    // The recording device gives each sound a length of 1 second, which a cue with a fixed length
    // of 0 reports as its own.
    EXPECT_FLOAT_EQ(cue.get_duration(), 1.0f); // the sound's own length
    rts_speech_c fixed("Fixed", &level, &audio, "text", "fixed.wav", 2.5f, false);
    EXPECT_FLOAT_EQ(fixed.get_duration(), 2.5f);
}

TEST_F(SoundTest, AStreamedSpeechRefillsWhilePlaying)
{
    rts_speech_c cue("Line", &level, &audio, "Hello", "line.ogg", 3.0f, true);
    EXPECT_EQ(audio.log.lines(), (std::vector<std::string>{"CreateOggStream(\"line.ogg\", 0.5, 64, 0x2)"}));
    // Before play the stream is not refilled; after play each update forwards one Update to the
    // stream.
    cue.update();
    EXPECT_EQ(audio.log.count("line.ogg.Update"), 0);
    cue.play();
    cue.update();
    EXPECT_EQ(audio.log.count("line.ogg.Update"), 1);
}

// A level makes many cues and plays few: a cue whose file is there opens it only when first played or
// asked its length, and then once; a missing file is still reported while the level loads (above, where
// the fake device makes every cue at once).
TEST_F(SoundTest, ACueWhoseFileIsThereMakesItsSoundOnFirstUse)
{
    CMemoryFileProvider files;
    files.Add("said.wav", "RIFF");
    files.Add("said.ogg", "OggS");
    // Both kinds of sound are checked in one body; the log is cleared at the start of each pass,
    // and the priority is set back to 0.5 at the end so the second pass starts as the first did.
    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "a sound source");
        const std::string file = streamed ? "said.ogg" : "said.wav";
        audio.log.clear();
        rts_speech_c played("Said", &level, &audio, "text", file.c_str(), 2.0f, streamed);
        rts_speech_c timed("Timed", &level, &audio, "text", file.c_str(), 0.0f, streamed);
        // The expected creation line still carries 0.5, which shows that the priority is read when
        // the cue is built, not when the sound is first made.
        level.execute_command("SpeechPriority 0.25"); // the priority of the level when the cue was made counts
        EXPECT_TRUE(audio.log.lines().empty());
        played.update();
        played.stop();
        played.set_volume(0.5f);
        EXPECT_FALSE(played.is_playing());
        EXPECT_EQ(played.get_sound(), nullptr);
        EXPECT_FLOAT_EQ(played.get_duration(), 2.0f); // a fixed length asks no sound
        EXPECT_TRUE(audio.log.lines().empty());

        played.play();
        // Two plays forward Play twice but make the sound only once.
        played.play();
        EXPECT_TRUE(played.is_playing());
        const std::string made = streamed ? "CreateOggStream(\"said.ogg\", 0.5, 64, 0x2)"
                                          : "CreateSoundSource(\"said.wav\", 0.5, 0x2)";
        EXPECT_EQ(audio.log.count(made), 1);
        EXPECT_EQ(audio.log.count(file + ".Play"), 2);

        // A length of 0 makes the cue open its sound to answer; the second query reuses it, so the
        // creation count of 2 is one for each cue.
        EXPECT_FLOAT_EQ(timed.get_duration(), 1.0f); // the sound's own length
        EXPECT_FLOAT_EQ(timed.get_duration(), 1.0f);
        EXPECT_EQ(audio.log.count(made), 2);
        EXPECT_FALSE(timed.is_playing());
        level.execute_command("SpeechPriority 0.5");
    }
}

TEST_F(SoundTest, SilencedSpeechMakesNoSound)
{
    // At -100 dB no speech sound is made: play does nothing, a cue with no fixed length reports 0,
    // and a fixed length is still reported.
    level.execute_command("SpeechVolume -100");
    rts_speech_c cue("Mute", &level, &audio, "text", "mute.wav", 0.0f, false);
    rts_speech_c timed("Timed", &level, &audio, "text", "mute.wav", 4.0f, false);
    EXPECT_TRUE(audio.log.lines().empty());
    cue.play();
    EXPECT_FALSE(cue.is_playing());
    EXPECT_EQ(cue.get_duration(), 0.0f);
    EXPECT_EQ(timed.get_duration(), 4.0f);
    // With no device the cue holds no sound at all.
    rts_speech_c missing("Missing", &level, nullptr, "text", "x.wav", 0.0f, false); // no device
    EXPECT_EQ(missing.get_sound(), nullptr);
}

TEST_F(SoundTest, AnEmitterCallsTheDeviceOnlyWhenNeeded)
{
    rts_sound_emitter_c engine("Engine", &level, &audio, "engine.wav", 2.0f, true, true);
    // The emitter makes its sound at once with its own flags and pushes the effect volume of -6 dB
    // straight away.
    EXPECT_EQ(audio.log.lines(),
              (std::vector<std::string>{"CreateSoundSource(\"engine.wav\", 1, 0x10a)", "engine.wav.SetVolume(-6)"}));
    audio.log.clear();
    // Position, velocity and volume are only stored while the emitter is idle; play below sends
    // them all before Play.
    engine.set_position(CVector3(1, 2, 3), CVector3(0, 0, 1), 2.0f); // not playing: stored only
    engine.set_volume(0.5f);
    EXPECT_TRUE(audio.log.lines().empty());
    engine.play();
    // The volume is -6 dB plus 20·log10(0.5) ≈ -6.0206 dB, giving -12.0206; the distances are the
    // fixture's range of 10 and 100 scaled by 2.0, giving 20 and 200.
    EXPECT_EQ(audio.log.lines(),
              (std::vector<std::string>{"engine.wav.SetVolume(-12.0206)", "engine.wav.SetDistances(20, 200)",
                                        "engine.wav.SetPosition((1 2 3))", "engine.wav.SetVelocity((0 0 1))",
                                        "engine.wav.Play()"}));
    audio.log.clear();
    engine.play();                                                                   // already playing
    engine.set_position(CVector3(1 + 1e-8f, 2, 3), CVector3(0, 0, 1 + 1e-8f), 2.0f); // below FLT_EPSILON
    engine.set_volume(0.5f);
    EXPECT_TRUE(audio.log.lines().empty());
    // A one-unit move is past the threshold, so exactly one SetPosition is sent.
    engine.set_position(CVector3(1, 2, 4), CVector3(0, 0, 1), 2.0f);
    EXPECT_EQ(audio.log.count("engine.wav.SetPosition"), 1);

    // Looped: its own flag answers, also when the device lost the buffer.
    as_recording(engine.get_sound())->finish();
    EXPECT_TRUE(engine.is_playing());
    engine.stop();
    EXPECT_FALSE(engine.is_playing());
    EXPECT_EQ(audio.log.count("engine.wav.Stop"), 1);
}

TEST_F(SoundTest, AOneShotEmitterEndsWithItsSoundAndStartsAgain)
{
    rts_sound_emitter_c bang("Bang", &level, &audio, "bang.wav", 1.0f, false, false);
    bang.play();
    EXPECT_TRUE(bang.is_playing());
    // After the fake sound ends, a one-shot emitter reports not playing, and a second play starts
    // it again.
    as_recording(bang.get_sound())->finish();
    EXPECT_FALSE(bang.is_playing());
    bang.play();
    EXPECT_EQ(audio.log.count("bang.wav.Play"), 2);

    // The clone asks the device to clone the sound, and the fake names the copy with a trailing
    // plus; the copy starts idle even though the source has been played.
    std::unique_ptr<rts_sound_emitter_c> copy(bang.clone());
    EXPECT_EQ(audio.log.count("bang.wav.Clone"), 1);
    EXPECT_FALSE(copy->is_playing());
    copy->play();
    EXPECT_EQ(audio.log.count("bang.wav+.Play"), 1);
}

TEST_F(SoundTest, SilencedEffectsMakeNoSound)
{
    level.execute_command("SfxVolume -100");
    // At -100 dB no effect sound is made, play and stop make no device calls, and a clone of it
    // has no sound either.
    rts_sound_emitter_c quiet("Quiet", &level, &audio, "q.wav", 1.0f, true, true);
    EXPECT_TRUE(audio.log.lines().empty());
    quiet.play();
    quiet.stop();
    EXPECT_FALSE(quiet.is_playing());
    std::unique_ptr<rts_sound_emitter_c> copy(quiet.clone());
    EXPECT_EQ(copy->get_sound(), nullptr);
}

TEST_F(SoundTest, TheEnvironmentPlaysOneSpeechAtATime)
{
    LevelManagerScope managers;
    // The environment is created with new and handed to the level, and the test never deletes it.
    auto* environment = new rts_environment_c("E", &level, &renderer, &audio, nullptr);
    level.add_environment(environment);
    rts_speech_c a("A", &level, &audio, "first", "a.wav", 0.0f, false);
    rts_speech_c b("B", &level, &audio, "", "b.wav", 0.0f, false);

    // While the environment is not the active one, a cue is only written to the speech log and
    // neither queued nor played.
    environment->play_speech(&a); // inactive: logged only
    EXPECT_EQ(environment->speech_log().size(), 1u);
    EXPECT_TRUE(environment->speech_queue().empty());

    level.set_active_environment(environment);
    environment->play_speech(&a);
    environment->play_speech(&b);
    environment->play_speech(&a); // queued already
    // The queue holds a and b once each; a starts at once as the head, b waits behind it, and the
    // repeated request for a adds nothing.
    EXPECT_EQ(environment->speech_queue().size(), 2u);
    EXPECT_EQ(audio.log.count("a.wav.Play"), 1);
    EXPECT_EQ(audio.log.count("b.wav.Play"), 0);
    // The log counts each call that has text: a while inactive, a when active and a again; b is
    // left out because its text is empty.
    EXPECT_EQ(environment->speech_log().size(), 3u); // b has no text

    environment->update(0.05f, 0.05f); // a still plays
    EXPECT_EQ(audio.log.count("b.wav.Play"), 0);
    as_recording(a.get_sound())->finish();
    // Once a has finished, the next update removes it and starts b, which stays at the head of the
    // queue while it plays.
    environment->update(0.10f, 0.05f);
    EXPECT_EQ(audio.log.count("b.wav.Play"), 1);
    EXPECT_EQ(environment->speech_queue().size(), 1u);

    as_recording(b.get_sound())->finish();
    environment->update(0.15f, 0.05f);
    EXPECT_TRUE(environment->speech_queue().empty());
}

TEST_F(SoundTest, ACueOfACutScenesTimeWaitsAndIsHeardOnceAfterIt)
{
    LevelManagerScope managers;
    auto* environment = new rts_environment_c("E", &level, &renderer, &audio, nullptr);
    level.add_environment(environment);
    level.set_active_environment(environment);
    rts_speech_c plan("Battleplan", &level, &audio, "Battle plan ready", "plan.wav", 0.0f, false);
    rts_speech_c next("Next", &level, &audio, "", "next.wav", 0.0f, false);
    level.execute_command("AddCutScene Intro intro.sss");
    level.set_active_cut_scene(level.find_cut_scene("Intro"));

    // Played twice during the briefing: logged both times, queued once, not heard while it runs.
    environment->play_speech(&plan);
    environment->play_speech(&plan);
    environment->play_speech(&next);
    for (float t = 0.05f; t < 0.5f; t += 0.05f)
        environment->update(t, 0.05f);
    EXPECT_EQ(environment->speech_log().size(), 2u);
    EXPECT_EQ(environment->speech_queue().size(), 2u);
    EXPECT_EQ(audio.log.count("plan.wav.Play"), 0);

    // The cut scene ends: the first tick after it starts the cue, once; the next one follows it.
    level.set_active_cut_scene(nullptr);
    // The first update after the cut scene is cleared starts the head of the queue; later updates
    // leave it alone until the sound ends.
    environment->update(0.5f, 0.05f);
    EXPECT_EQ(audio.log.count("plan.wav.Play"), 1);
    environment->update(0.55f, 0.05f);
    EXPECT_EQ(audio.log.count("plan.wav.Play"), 1);
    EXPECT_EQ(audio.log.count("next.wav.Play"), 0);
    as_recording(plan.get_sound())->finish();
    environment->update(0.6f, 0.05f);
    EXPECT_EQ(audio.log.count("plan.wav.Play"), 1);
    EXPECT_EQ(audio.log.count("next.wav.Play"), 1);
    as_recording(next.get_sound())->finish();
    environment->update(0.65f, 0.05f);
    EXPECT_TRUE(environment->speech_queue().empty());
}
