// Real samples rendered by the loopback device: the distance model, the Doppler shift, and the
// streams' refills across the wrap of their ring, their looping and their stop at the end block.

#include <gtest/gtest.h>

#include <memory>

#include "audio/dsound/DirectSoundAudio.h"
#include "audio/dsound/DirectSoundOggStream.h"
#include "platform/sound/SoundDevice.h"
#include "tests/audio/AudioTestSupport.h"

using namespace audiotest;
namespace ps = plat::sound;

namespace {

constexpr int kMixRate = 44100;

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.Add("tone.wav", Wav(1, kMixRate, 16, Sine16(kMixRate, 1, 1000, kMixRate)));
        files.Add("music\\tone1s.ogg", ReadFixture("audio/tone-1s-22k-stereo.ogg"));
        files.Add("speech\\quarter.ogg", ReadFixture("audio/tone-quarter-44k-stereo.ogg"));
        device = std::make_unique<CDirectSoundAudio>(nullptr, 2, 44100, 16, 0x101a);
        ASSERT_TRUE(device->HasOutput());
        mixer = device->GetDirectSound();
    }
    // Lets gains and pitch settle, then measures half a second.
    std::vector<float> Measure()
    {
        Render(mixer, kMixRate / 10);
        return Render(mixer, kMixRate / 2);
    }

    BackendScope backend{ps::Backend::Loopback};
    CMemoryFileProvider files;
    std::unique_ptr<CDirectSoundAudio> device;
    ps::Device* mixer = nullptr;
};

TEST_F(LoopbackTest, StaticSourceFallsOffWithDistance)
{
    std::unique_ptr<CSound> s(
        device->CreateSoundSource("tone.wav", 0.5f, SOUND_CONTROL_VOLUME | SOUND_CONTROL_3D | SOUND_LOOPED));
    ASSERT_TRUE(s->SetDistances(2.0f, 1000.0f));
    ASSERT_TRUE(s->Play());
    double near = 0.0;
    for (float d : {2.0f, 4.0f, 8.0f}) {
        ASSERT_TRUE(s->SetPosition(CVector3(0, 0, d))); // straight ahead
        ASSERT_TRUE(device->CommitListener());
        double rms = Rms(Measure());
        if (d == 2.0f) {
            near = rms;
            EXPECT_GT(near, 0.05);
        } else {
            EXPECT_NEAR(rms / near, 2.0 / d, 0.05 * 2.0 / d) << d;
        }
    }
    // Beyond its maximum distance a 3D sound is muted.
    ASSERT_TRUE(s->SetDistances(2.0f, 5.0f));
    device->CommitListener();
    EXPECT_LT(Rms(Measure()), near * 0.01);
    // The roll-off factor of the listener steepens the fall: gain = 2 / (2 + 2 (8 - 2)) at 8.
    ASSERT_TRUE(s->SetDistances(2.0f, 1000.0f));
    ASSERT_TRUE(device->SetRolloffFactor(2.0f));
    device->CommitListener();
    EXPECT_NEAR(Rms(Measure()) / near, 2.0 / 14.0, 0.05 * 2.0 / 14.0);
}

TEST_F(LoopbackTest, MovingSourceIsShiftedByDoppler)
{
    std::unique_ptr<CSound> s(device->CreateSoundSource("tone.wav", 0.5f, SOUND_CONTROL_3D | SOUND_LOOPED));
    ASSERT_TRUE(device->SetDopplerFactor(1.0f));
    ASSERT_TRUE(s->SetDistances(2.0f, 1000.0f));
    ASSERT_TRUE(s->SetPosition(CVector3(20, 0, 0)));
    ASSERT_TRUE(s->Play());
    for (float v : {0.0f, -50.0f, 50.0f}) {
        ASSERT_TRUE(s->SetVelocity(CVector3(v, 0, 0)));
        device->CommitListener();
        double expected = 1000.0 * 343.3 / (343.3 + v); // toward the listener raises the pitch
        EXPECT_NEAR(ZeroCrossingHz(Measure(), kMixRate), expected, expected * 0.02) << v;
    }
    // A Doppler factor of 0 turns the shift off.
    ASSERT_TRUE(device->SetDopplerFactor(0.0f));
    device->CommitListener();
    EXPECT_NEAR(ZeroCrossingHz(Measure(), kMixRate), 1000.0, 20.0);
}

// The environment's reverb rings on after a 3D sound stops; with the environment off it does not.
TEST_F(LoopbackTest, EnvironmentReverbRingsOnAfterTheSound)
{
    if (!mixer->HasReverb())
        GTEST_SKIP() << "no reverb effect on this OpenAL";
    std::unique_ptr<CSound> s(device->CreateSoundSource("tone.wav", 0.5f, SOUND_CONTROL_3D | SOUND_LOOPED));
    s->SetDistances(2.0f, 1000.0f);
    s->SetPosition(CVector3(0, 0, 2));
    device->CommitListener();
    auto tail = [&](int environment) {
        EXPECT_TRUE(device->SetEnvironment(environment));
        EXPECT_TRUE(s->Play());
        Render(mixer, kMixRate / 2);
        EXPECT_TRUE(s->Stop());
        Render(mixer, kMixRate / 100); // the voice fades out
        return Rms(Render(mixer, kMixRate / 10));
    };
    double off = tail(26);
    double hangar = tail(10); // decay time 10 s; last, so no tail reaches another run
    EXPECT_LT(off, 1e-4);
    EXPECT_GT(hangar, 1e-3);
}

// A pan lowers the far side by its attenuation and keeps the near side where the centre has it.
TEST_F(LoopbackTest, PanAttenuatesTheFarSide)
{
    std::unique_ptr<CSound> s(device->CreateSoundSource("tone.wav", 0.5f, SOUND_CONTROL_PAN | SOUND_LOOPED));
    ASSERT_TRUE(s->Play());
    auto levels = [&](float pan, double& left, double& right) {
        s->SetPan(pan);
        std::vector<float> mix = Measure();
        double l = 0, r = 0;
        for (std::size_t i = 0; i < mix.size() / 2; ++i) {
            l += double(mix[2 * i]) * mix[2 * i];
            r += double(mix[2 * i + 1]) * mix[2 * i + 1];
        }
        left = 10.0 * std::log10(l + 1e-30);
        right = 10.0 * std::log10(r + 1e-30);
    };
    double centreL, centreR;
    levels(0.0f, centreL, centreR);
    EXPECT_NEAR(centreL, centreR, 0.1);
    for (float pan : {-3.0f, -6.0f, -12.0f, 6.0f, 12.0f}) {
        double l, r;
        levels(pan, l, r);
        double nearDb = pan < 0 ? l : r, farDb = pan < 0 ? r : l;
        EXPECT_NEAR(nearDb, centreL, 1.0) << pan;
        EXPECT_NEAR(farDb - nearDb, -std::fabs(pan), 1.0) << pan;
    }
    double l, r;
    levels(100.0f, l, r); // -100 dB: the far side is silent
    EXPECT_LT(l - r, -60.0);
}

// Renders in steps of `frames`, calling Update after each; answers the steps until the stream
// stopped (or `limit`), and counts the wraps of the next block and the silent steps.
struct RunResult {
    int steps = 0;
    int wraps = 0;
    int silentSteps = 0;
    bool stopped = false;
};
RunResult PlayFor(ps::Device* mixer, CDirectSoundOggStream* stream, int frames, int limit)
{
    RunResult r;
    int last = stream->GetNextBlock();
    for (; r.steps < limit; ++r.steps) {
        auto mix = Render(mixer, frames);
        if (Rms(mix) < 1e-3)
            ++r.silentSteps;
        if (!stream->Update()) {
            r.stopped = !stream->IsPlaying();
            ++r.steps;
            break;
        }
        if (stream->GetNextBlock() < last)
            ++r.wraps;
        last = stream->GetNextBlock();
    }
    return r;
}

TEST_F(LoopbackTest, LoopedStreamIsRefilledAcrossTheWrapOfItsRing)
{
    std::unique_ptr<CSoundStream> music(
        device->CreateOggStream("music\\tone1s.ogg", 0.5f, 8, SOUND_CONTROL_VOLUME | SOUND_LOOPED));
    auto* stream = dynamic_cast<CDirectSoundOggStream*>(music.get());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetBlockSize(), 5512); // 1378 frames of 4 bytes
    music->SetLoopStart(0.5f);
    ASSERT_TRUE(music->Play());
    // Three seconds in 20 ms steps: the 1 s file plays, then loops from 0.5 s, with no gap.
    RunResult r = PlayFor(mixer, stream, kMixRate / 50, 150);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.steps, 150);
    EXPECT_GE(r.wraps, 5);
    EXPECT_EQ(r.silentSteps, 0);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(stream->GetEndBlock(), -1);
}

TEST_F(LoopbackTest, SkippedFramesAreRefilledInOneCallAcrossTheWrap)
{
    std::unique_ptr<CSoundStream> music(device->CreateOggStream("music\\tone1s.ogg", 0.5f, 8, SOUND_LOOPED));
    auto* stream = dynamic_cast<CDirectSoundOggStream*>(music.get());
    ASSERT_TRUE(music->Play());
    // 0.4 s: six blocks of 62.5 ms, the cursor in the seventh.
    Render(mixer, kMixRate * 4 / 10);
    EXPECT_TRUE(music->Update());
    EXPECT_EQ(stream->GetNextBlock(), 6);
    // 0.3 s more, 11.2 blocks in all: blocks 6, 7, 0, 1 and 2 played, across the wrap.
    Render(mixer, kMixRate * 3 / 10);
    EXPECT_TRUE(music->Update());
    EXPECT_EQ(stream->GetNextBlock(), 3);
    // And it keeps sounding.
    RunResult r = PlayFor(mixer, stream, kMixRate / 50, 50);
    EXPECT_EQ(r.silentSteps, 0);
    EXPECT_FALSE(r.stopped);
}

TEST_F(LoopbackTest, ShortStreamStopsOnceTheCursorHasLeftItsEndBlock)
{
    std::unique_ptr<CSoundStream> speech(
        device->CreateOggStream("speech\\quarter.ogg", 0.5f, 64, SOUND_CONTROL_VOLUME));
    auto* stream = dynamic_cast<CDirectSoundOggStream*>(speech.get());
    ASSERT_EQ(stream->GetEndBlock(), 32);
    ASSERT_TRUE(speech->Play());
    // 5 ms steps; the data ends 0.25 s in, inside block 32, which the cursor leaves at 33 x 344
    // frames = 0.2574 s.
    const int step = kMixRate / 200;
    RunResult r = PlayFor(mixer, stream, step, 400);
    EXPECT_TRUE(r.stopped);
    double stoppedAt = double(r.steps) * step / kMixRate;
    EXPECT_GE(stoppedAt, 33.0 * 344 / kMixRate);
    EXPECT_LE(stoppedAt, 33.0 * 344 / kMixRate + 2.0 * step / kMixRate);
    EXPECT_FALSE(speech->IsPlaying());
    EXPECT_FALSE(speech->Update());
}

TEST_F(LoopbackTest, StreamLongerThanItsRingStopsAfterItsLastData)
{
    std::unique_ptr<CSoundStream> music(device->CreateOggStream("music\\tone1s.ogg", 0.5f, 16, 0));
    auto* stream = dynamic_cast<CDirectSoundOggStream*>(music.get());
    EXPECT_EQ(stream->GetEndBlock(), -1);
    ASSERT_TRUE(music->Play());
    const int step = kMixRate / 100;
    RunResult r = PlayFor(mixer, stream, step, 300);
    EXPECT_TRUE(r.stopped);
    EXPECT_GE(r.wraps, 1);
    // One second of data, then the rest of its end block (689 frames of the 22050 Hz stream each).
    double stoppedAt = double(r.steps) * step / kMixRate;
    EXPECT_GE(stoppedAt, 1.0);
    EXPECT_LE(stoppedAt, 1.0 + 689.0 / 22050 + 2.0 * step / kMixRate);
}

TEST_F(LoopbackTest, LoopedStreamWithoutSamplesStopsInsteadOfSpinning)
{
    BRK_REQUIRE_TESTDATA("ogg/zero-length.ogg");
    files.Add("music\\empty.ogg", ReadTestData("ogg/zero-length.ogg"));
    std::unique_ptr<CSoundStream> music(device->CreateOggStream("music\\empty.ogg", 8.0f, 128, 0x102));
    auto* stream = dynamic_cast<CDirectSoundOggStream*>(music.get());
    EXPECT_EQ(stream->GetEndBlock(), 0);
    ASSERT_TRUE(music->Play());
    RunResult r = PlayFor(mixer, stream, kMixRate / 50, 100);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.silentSteps, r.steps);
}

TEST_F(LoopbackTest, StoppedStreamResumesWhereItStopped)
{
    std::unique_ptr<CSoundStream> music(device->CreateOggStream("music\\tone1s.ogg", 0.5f, 8, SOUND_LOOPED));
    auto* stream = dynamic_cast<CDirectSoundOggStream*>(music.get());
    ASSERT_TRUE(music->Play());
    PlayFor(mixer, stream, kMixRate / 50, 10);
    EXPECT_TRUE(music->Stop());
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_LT(Rms(Render(mixer, kMixRate / 20)), 1e-4);
    ASSERT_TRUE(music->Play());
    RunResult r = PlayFor(mixer, stream, kMixRate / 50, 40);
    EXPECT_EQ(r.silentSteps, 0);
}

} // namespace
