// The DirectSound device and its static sources over the loopback device: the clamps of every
// setter, the flags a buffer is made and played with, shared static buffers, the environment, the
// info texts, and the silent device of a machine without output.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "audio/OggSource.h"
#include "audio/SampleSource.h"
#include "audio/dsound/DirectSoundAudio.h"
#include "audio/dsound/DirectSoundOggStream.h"
#include "audio/dsound/DirectSoundSource.h"
#include "platform/sound/SoundDevice.h"
#include "tests/audio/AudioTestSupport.h"

using namespace audiotest;
namespace ps = plat::sound;

namespace {

constexpr std::uint32_t kGameFlags = 0x101a; // volume, 3D, environment, wave cache in memory

// Every test runs on the loopback backend, which BackendScope restores when the fixture ends.
// Files come from memory: a 1 s 22050 Hz mono 16-bit sine, 1 s of stereo 8-bit silence at 11025
// Hz, and a quarter-second Ogg.
class DirectSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 22050 frames at 22050 Hz is 1 s, or 44100 bytes of 16-bit mono.
        files.Add("sounds\\mono.wav", Wav(1, 22050, 16, Sine16(22050, 1, 440, 22050)));
        // 0x80 is the midpoint of unsigned 8-bit samples; 11025 frames * 2 channels = 22050 bytes,
        // 1 s.
        files.Add("sounds\\stereo8.wav", Wav(2, 11025, 8, std::string(11025 * 2, '\x80')));
        files.Add("music\\quarter.ogg", ReadFixture("audio/tone-quarter-44k-stereo.ogg"));
    }
    // The flags choose which controls the device offers; tests pass subsets to see the other
    // setters fail.
    std::unique_ptr<CDirectSoundAudio> MakeDevice(std::uint32_t flags = kGameFlags)
    {
        auto device = std::make_unique<CDirectSoundAudio>(nullptr, 2, 44100, 16, flags);
        EXPECT_TRUE(device->HasOutput());
        return device;
    }
    // Gives null when the sound is not a DirectSound source.
    static CDirectSoundSource* AsSource(CSound* s) { return dynamic_cast<CDirectSoundSource*>(s); }

    BackendScope backend{ps::Backend::Loopback};
    CMemoryFileProvider files;
};

TEST_F(DirectSoundTest, DeviceVolumeIsClampedHundredthsOfADecibel)
{
    auto device = MakeDevice();
    struct Case {
        float db;
        long hundredths;
    };
    // dB become hundredths clamped to [-10000, 0]: +5 gives 0, -150 gives -10000, -12.345 gives
    // -1234.
    for (Case c : {Case{5.0f, 0}, Case{-150.0f, -10000}, Case{-12.345f, -1234}, Case{0.0f, 0}, Case{-100.0f, -10000}}) {
        EXPECT_TRUE(device->SetVolume(c.db)) << c.db;
        // Starts at 1 so that an unwritten value fails every case, since each expected value is 0
        // or below.
        long v = 1;
        ASSERT_EQ(device->GetPrimaryBuffer()->GetVolume(&v), ps::kOk);
        EXPECT_EQ(v, c.hundredths) << c.db;
    }
    device->SetVolume(-12.345f);
    // GetVolume turns the stored -1234 hundredths back into -12.34 dB.
    EXPECT_FLOAT_EQ(device->GetVolume(), -12.34f);

    device.reset();
    // With only AUDIO_CONTROL_3D there is no volume control: SetVolume fails and GetVolume reports
    // 0.
    auto noVolume = MakeDevice(AUDIO_CONTROL_3D);
    EXPECT_FALSE(noVolume->SetVolume(-6.0f));
    EXPECT_EQ(noVolume->GetVolume(), 0.0f);
}

TEST_F(DirectSoundTest, ListenerFactorsAreClampedAndDeferred)
{
    auto device = MakeDevice();
    ps::Listener* listener = device->GetListener();
    ASSERT_NE(listener, nullptr);
    struct Case {
        float given;
        float set;
    };
    // Both factors clamp to [0, 10]: -1 gives 0, 12 gives 10, and 2.5 is kept.
    for (Case c : {Case{-1.0f, 0.0f}, Case{12.0f, 10.0f}, Case{2.5f, 2.5f}}) {
        EXPECT_TRUE(device->SetDopplerFactor(c.given));
        EXPECT_TRUE(device->SetRolloffFactor(c.given));
        EXPECT_TRUE(device->CommitListener());
        EXPECT_EQ(listener->GetDopplerFactor(), c.set) << c.given;
        EXPECT_EQ(listener->GetRolloffFactor(), c.set) << c.given;
    }
    // Deferred: nothing changes until the commit.
    EXPECT_TRUE(device->SetDopplerFactor(1.0f));
    EXPECT_TRUE(device->SetListenerPosition(CVector3(1, 2, 3)));
    // Still 2.5 from the last commit, since the new factor is not yet committed.
    EXPECT_EQ(listener->GetDopplerFactor(), 2.5f);
    float p[3];
    listener->GetPosition(p);
    EXPECT_EQ(p[0], 0.0f);
    device->CommitListener();
    listener->GetPosition(p);
    EXPECT_EQ(p[2], 3.0f);
    // The orientation takes the third row as front and the second as top.
    CMatrix3 rotation = CMatrix3::RotationY(0.5f);
    EXPECT_TRUE(device->SetListenerOrientation(rotation));
    device->CommitListener();
    float front[3], top[3];
    listener->GetOrientation(front, top);
    EXPECT_EQ(front[0], rotation.Row(2).x);
    EXPECT_EQ(front[2], rotation.Row(2).z);
    EXPECT_EQ(top[1], rotation.Row(1).y);

    device.reset();
    // Without AUDIO_CONTROL_3D every listener call fails, the commit included.
    auto flat = MakeDevice(AUDIO_CONTROL_VOLUME);
    EXPECT_FALSE(flat->SetDopplerFactor(-1.0f));
    EXPECT_FALSE(flat->SetRolloffFactor(12.0f));
    EXPECT_FALSE(flat->SetListenerPosition(CVector3()));
    EXPECT_FALSE(flat->SetListenerVelocity(CVector3()));
    EXPECT_FALSE(flat->SetListenerOrientation(CMatrix3::Identity()));
    EXPECT_FALSE(flat->CommitListener());
}

TEST_F(DirectSoundTest, EnvironmentNumbersAndClamps)
{
    auto device = MakeDevice();
    if (!device->GetDirectSound()->HasReverb())
        GTEST_SKIP() << "no reverb effect on this OpenAL";
    EXPECT_TRUE(device->SetEnvironment(26)); // off, though none was ever set
    float gain = 0, decay = 0, ratio = 0;
    EXPECT_TRUE(device->SetEnvironment(30)); // above 25: generic
    EXPECT_TRUE(device->GetDirectSound()->GetReverbParameters(&gain, &decay, &ratio));
    EXPECT_FLOAT_EQ(gain, 0.5f);
    EXPECT_FLOAT_EQ(decay, 1.493f);
    EXPECT_FLOAT_EQ(ratio, 0.5f);
    EXPECT_TRUE(device->SetEnvironment(5)); // stone room
    device->GetDirectSound()->GetReverbParameters(&gain, &decay, &ratio);
    EXPECT_FLOAT_EQ(decay, 2.309f);
    // The environment setters clamp: volume 3 gives gain 1, decay 0 gives 0.1 s, damping 5 gives
    // ratio 2.
    EXPECT_TRUE(device->SetEnvironmentVolume(3.0f));
    EXPECT_TRUE(device->SetEnvironmentDecayTime(0.0f));
    EXPECT_TRUE(device->SetEnvironmentDamping(5.0f));
    device->GetDirectSound()->GetReverbParameters(&gain, &decay, &ratio);
    EXPECT_FLOAT_EQ(gain, 1.0f);
    EXPECT_FLOAT_EQ(decay, 0.1f);
    EXPECT_FLOAT_EQ(ratio, 2.0f);
    EXPECT_TRUE(device->SetEnvironment(26));
    // Once the environment is off, no reverb parameters are reported.
    EXPECT_FALSE(device->GetDirectSound()->GetReverbParameters(nullptr, nullptr, nullptr));
    EXPECT_FALSE(device->SetEnvironmentVolume(0.5f)); // no property set while off
    EXPECT_TRUE(device->SetEnvironment(1));           // acquired again

    device.reset();
    // Without the environment flag every environment call fails.
    auto plain = MakeDevice(AUDIO_CONTROL_VOLUME | AUDIO_CONTROL_3D);
    EXPECT_FALSE(plain->SetEnvironment(0));
    EXPECT_FALSE(plain->SetEnvironmentVolume(0.5f));
    EXPECT_FALSE(plain->SetEnvironmentDecayTime(1.0f));
    EXPECT_FALSE(plain->SetEnvironmentDamping(1.0f));
}

TEST_F(DirectSoundTest, SourceSettersClamp)
{
    auto device = MakeDevice();
    std::unique_ptr<CSound> sound(device->CreateSoundSource(
        "sounds\\mono.wav", 0.5f, SOUND_CONTROL_FREQUENCY | SOUND_CONTROL_VOLUME | SOUND_CONTROL_PAN));
    ps::Buffer* buffer = AsSource(sound.get())->GetBuffer();
    struct IntCase {
        int given;
        std::uint32_t set;
    };
    // Frequency clamps to [100, 100000], and 0 stands for the file's own rate, 22050.
    for (IntCase c : {IntCase{50, 100}, IntCase{1, 100}, IntCase{0, 22050}, IntCase{200000, 100000},
                      IntCase{30000, 30000}, IntCase{100000, 100000}}) {
        EXPECT_TRUE(sound->SetFrequency(c.given)) << c.given;
        std::uint32_t f = 0;
        buffer->GetFrequency(&f);
        EXPECT_EQ(f, c.set) << c.given;
    }
    struct FloatCase {
        float given;
        long set;
    };
    // As for the device: dB * 100 clamped to [-10000, 0], so -3.339 gives -333.
    for (FloatCase c :
         {FloatCase{0.5f, 0}, FloatCase{-150.0f, -10000}, FloatCase{-3.339f, -333}, FloatCase{-100.0f, -10000}}) {
        EXPECT_TRUE(sound->SetVolume(c.given)) << c.given;
        long v = 1;
        buffer->GetVolume(&v);
        EXPECT_EQ(v, c.set) << c.given;
    }
    // Pan is the given value * 100 clamped to [-10000, 10000], so 33.3 gives 3330 and -0.5 gives
    // -50.
    for (FloatCase c :
         {FloatCase{-120.0f, -10000}, FloatCase{33.3f, 3330}, FloatCase{150.0f, 10000}, FloatCase{-0.5f, -50}}) {
        EXPECT_TRUE(sound->SetPan(c.given)) << c.given;
        long v = 1;
        buffer->GetPan(&v);
        EXPECT_EQ(v, c.set) << c.given;
    }
    // Without the control flag the call fails; without a 3D buffer the 3D setters fail.
    std::unique_ptr<CSound> plain(device->CreateSoundSource("sounds\\mono.wav", 0.5f, 0));
    EXPECT_FALSE(plain->SetVolume(-1.0f));
    EXPECT_FALSE(plain->SetFrequency(8000));
    EXPECT_FALSE(plain->SetPan(10.0f));
    EXPECT_FALSE(plain->SetDistances(1.0f, 2.0f));
    EXPECT_FALSE(plain->SetPosition(CVector3(1, 0, 0)));
    EXPECT_FALSE(plain->SetLoopStart(1.0f));
}

TEST_F(DirectSoundTest, DescriptionPriorityAndPlayFlags)
{
    auto device = MakeDevice();
    struct Case {
        float priority;
        std::uint32_t flags;
        std::uint32_t description;
        std::uint32_t playPriority;
        std::uint32_t playFlags;
    };
    // Each row gives priority, creation flags, the buffer's description flags, and what Play
    // passes. Priority clamps to [0, 1] and scales to the unsigned 32-bit range: 2 and 1 give
    // 0xffffffff, -1 gives 0, and 0.5 gives 2147483647.
    const Case cases[] = {
        {2.0f, SOUND_CONTROL_3D | SOUND_LOOPED, 0x10000 | 0x10 | 0x20000 | 0x2 | 0x40000, 0xffffffffu,
         0x1 | 0x20 | 0x10},
        {-1.0f, 0, 0x10000 | 0x2 | 0x40000, 0u, 0x8},
        {0.5f, SOUND_CONTROL_VOLUME | SOUND_LOOPED, 0x10000 | 0x80 | 0x2 | 0x40000, 2147483647u, 0x1 | 0x8},
        {1.0f, SOUND_CONTROL_FREQUENCY | SOUND_CONTROL_PAN | SOUND_CONTROL_3D,
         0x10000 | 0x20 | 0x40 | 0x10 | 0x20000 | 0x2 | 0x40000, 0xffffffffu, 0x20 | 0x10},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CSound> sound(device->CreateSoundSource("sounds\\mono.wav", c.priority, c.flags));
        CDirectSoundSource* source = AsSource(sound.get());
        EXPECT_EQ(source->GetDescriptionFlags(), c.description) << c.flags;
        EXPECT_EQ(source->GetBuffer()->GetDesc().flags, c.description) << c.flags;
        EXPECT_TRUE(sound->Play());
        EXPECT_EQ(source->GetBuffer()->GetLastPlayPriority(), c.playPriority) << c.priority;
        EXPECT_EQ(source->GetBuffer()->GetLastPlayFlags(), c.playFlags) << c.flags;
        EXPECT_TRUE(sound->IsPlaying());
        EXPECT_TRUE(sound->Stop());
        EXPECT_FALSE(sound->IsPlaying());
    }
}

TEST_F(DirectSoundTest, StaticSourcesOfOneFileShareABufferFreedWithTheLast)
{
    auto device = MakeDevice();
    std::unique_ptr<CSound> a(device->CreateSoundSource("sounds\\mono.wav", 0.5f, SOUND_CONTROL_VOLUME));
    // Paths match without regard to case, so b shares a's samples and gets no registry entry.
    std::unique_ptr<CSound> b(device->CreateSoundSource("SOUNDS\\MONO.WAV", 0.5f, SOUND_CONTROL_VOLUME));
    // Other control flags give a buffer of its own, yet the one wave-cache entry serves all three
    // sources (use count 3).
    std::unique_ptr<CSound> other(device->CreateSoundSource("sounds\\mono.wav", 0.5f, SOUND_CONTROL_PAN));
    EXPECT_TRUE(AsSource(b.get())->GetBuffer()->SharesSamplesWith(AsSource(a.get())->GetBuffer()));
    EXPECT_FALSE(AsSource(other.get())->GetBuffer()->SharesSamplesWith(AsSource(a.get())->GetBuffer()));
    EXPECT_EQ(device->GetRegistryCount(), 2); // the duplicate has no entry
    EXPECT_EQ(device->GetWaveCache().GetCount(), 1);
    EXPECT_EQ(device->GetWaveCache().GetHead()->useCount, 3);

    // Releasing a removes its entry, yet b still plays the shared samples.
    a.reset();
    EXPECT_EQ(device->GetRegistryCount(), 1);
    EXPECT_TRUE(b->Play());
    auto mix = Render(device->GetDirectSound(), 4410);
    // An RMS above 0.05 over 0.1 s shows that b still sounds.
    EXPECT_GT(Rms(mix), 0.05);
    b->Stop();

    // b never had an entry, so once a's entry is gone, c gets fresh samples instead of sharing
    // b's.
    std::unique_ptr<CSound> c(device->CreateSoundSource("sounds\\mono.wav", 0.5f, SOUND_CONTROL_VOLUME));
    EXPECT_FALSE(AsSource(c.get())->GetBuffer()->SharesSamplesWith(AsSource(b.get())->GetBuffer()));
    EXPECT_EQ(device->GetRegistryCount(), 2);
    b.reset();
    c.reset();
    other.reset();
    // The last release leaves no entries.
    EXPECT_EQ(device->GetRegistryCount(), 0);
}

TEST_F(DirectSoundTest, CloneCopiesTheBufferSettingsAndThe3DValues)
{
    auto device = MakeDevice();
    std::unique_ptr<CSound> a(device->CreateSoundSource(
        "sounds\\mono.wav", 0.25f, SOUND_CONTROL_FREQUENCY | SOUND_CONTROL_VOLUME | SOUND_CONTROL_3D));
    a->SetFrequency(30000);
    a->SetVolume(-5.0f);
    // 0.25 s at 22050 Hz is 5512 whole frames of 2 bytes, 11024 bytes, as checked for the clone.
    EXPECT_TRUE(a->SetPlayPosition(0.25f));
    EXPECT_TRUE(a->SetDistances(2.0f, 50.0f));
    EXPECT_TRUE(a->SetPosition(CVector3(1, 2, 3)));
    EXPECT_TRUE(a->SetVelocity(CVector3(0, 0, -4)));
    // The clone shares the samples and copies frequency, volume, play position, distances,
    // position and velocity.
    std::unique_ptr<CSound> b(a->Clone());
    CDirectSoundSource* copy = AsSource(b.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->GetBuffer()->SharesSamplesWith(AsSource(a.get())->GetBuffer()));
    std::uint32_t f = 0, play = 0;
    long v = 0;
    copy->GetBuffer()->GetFrequency(&f);
    copy->GetBuffer()->GetVolume(&v);
    copy->GetBuffer()->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(f, 30000u);
    // -5 dB is -500 hundredths.
    EXPECT_EQ(v, -500);
    EXPECT_EQ(play, 5512u * 2);
    EXPECT_EQ(copy->GetMinDistance(), 2.0f);
    EXPECT_EQ(copy->GetMaxDistance(), 50.0f);
    EXPECT_EQ(copy->GetPosition3D(), CVector3(1, 2, 3));
    EXPECT_EQ(copy->GetVelocity3D(), CVector3(0, 0, -4));
    // The 3D values were set deferred: the buffer takes them at the listener's commit.
    EXPECT_EQ(copy->GetBuffer3D()->GetMinDistance(), 1.0f);
    device->CommitListener();
    EXPECT_EQ(copy->GetBuffer3D()->GetMinDistance(), 2.0f);
    EXPECT_EQ(copy->GetBuffer3D()->GetMaxDistance(), 50.0f);
    // The cache entry is used by a and its clone.
    EXPECT_EQ(device->GetWaveCache().GetHead()->useCount, 2);
}

TEST_F(DirectSoundTest, PlayPositionIsWholeFramesOfTheSample)
{
    auto device = MakeDevice();
    std::unique_ptr<CSound> s(device->CreateSoundSource("sounds\\stereo8.wav", 0.5f, 0));
    EXPECT_FLOAT_EQ(s->GetDuration(), 1.0f);
    // 0.5 s * 11025 = 5512 whole frames, at 2 bytes a frame 11024 bytes.
    EXPECT_TRUE(s->SetPlayPosition(0.5f));
    std::uint32_t play = 0;
    AsSource(s.get())->GetBuffer()->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 5512u * 2);
    EXPECT_FALSE(s->SetPlayPosition(2.0f)); // past the end
    EXPECT_FALSE(s->SetPlayPosition(-1.0f));
    // Playing starts there; stopping keeps the place; playing again goes on from it.
    ASSERT_TRUE(s->Play());
    Render(device->GetDirectSound(), 4410); // 0.1 s
    ASSERT_TRUE(s->Stop());
    AsSource(s.get())->GetBuffer()->GetCurrentPosition(&play, nullptr);
    // The 0.5 s start plus 0.1 s rendered gives 0.6 s of 2-byte frames, within 64 frames.
    EXPECT_NEAR(double(play), 0.6 * 11025 * 2, 2.0 * 64);
    ASSERT_TRUE(s->Play());
    Render(device->GetDirectSound(), 4410);
    std::uint32_t later = 0;
    AsSource(s.get())->GetBuffer()->GetCurrentPosition(&later, nullptr);
    EXPECT_NEAR(double(later), 0.7 * 11025 * 2, 2.0 * 64);
    // A sound that is not looped ends by itself and is no longer playing.
    Render(device->GetDirectSound(), 44100 / 2);
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(DirectSoundTest, ALostBufferIsRestoredAndRefilledOnPlay)
{
    auto device = MakeDevice();
    std::unique_ptr<CSound> s(device->CreateSoundSource("sounds\\mono.wav", 0.5f, SOUND_LOOPED));
    // The looped sound is marked lost before Play; Play must restore and refill it for the render
    // to be loud.
    AsSource(s.get())->GetBuffer()->SimulateLoss();
    EXPECT_TRUE(s->Play());
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_GT(Rms(Render(device->GetDirectSound(), 4410)), 0.05);
}

TEST_F(DirectSoundTest, InfoTexts)
{
    auto device = MakeDevice();
    std::unique_ptr<CSound> s(
        device->CreateSoundSource("sounds\\mono.wav", 0.5f, SOUND_CONTROL_VOLUME | SOUND_CONTROL_3D));
    std::ostringstream source;
    s->WriteInfo(source);
    // 44100 bytes show as 43 KB.
    EXPECT_EQ(source.str(), "DIRECTSOUND SOURCE\nControl: Volume\nControl: 3D\nTime: 1 s\nChannels: 1\n"
                            "Frequency: 22050\nBits: 16\nSize: 43 KB\n");
    std::unique_ptr<CSoundStream> stream(device->CreateOggStream("music\\quarter.ogg", 0.5f, 64, SOUND_CONTROL_VOLUME));
    std::ostringstream streamInfo;
    stream->WriteInfo(streamInfo);
    EXPECT_EQ(streamInfo.str(),
              "DIRECTSOUND OGG STREAM\nControl: Volume\nFile \"\\music\\quarter.ogg\"\nLoop Start: 0 s\n"
              "Time: 0.25 s\nChannels: 2\nFrequency: 44100\nBits: 16\nSize: 4 KB\n"
              "Buffer Size: 86 KB\nBlocks: 64\n");
    std::ostringstream deviceInfo;
    device->WriteInfo(deviceInfo);
    // The buffer cache holds the static buffer (44100 bytes) and the stream's 1376 * 64 = 88064
    // bytes, 129 KB in all.
    EXPECT_EQ(deviceInfo.str(), "DIRECTSOUND AUDIO\nControl: Volume\nControl: 3D\nControl: Environment\n\n"
                                "Wave Cache: 43 KB, 1 sample(s)\n\"\\sounds\\mono.wav\", 1/22050/16, 43 KB, 1 hit(s)\n"
                                "\nDirectSound Buffer Cache: 129 KB, 2 buffer(s)\n"
                                "\"\\sounds\\mono.wav\", 1/22050/16, 43 KB\n"
                                "\"\\music\\quarter.ogg\", 2/44100/16, 86 KB\n");
    // The wave-cache copy, the static buffer and the stream buffer.
    EXPECT_EQ(device->GetMemoryUsed(), 44100u + 44100u + 88064u);
    EXPECT_EQ(stream->GetMemoryUsed(), 4680 + 12 * 64);
}

TEST_F(DirectSoundTest, SpeechStreamBlocksOfAQuarterSecondFile)
{
    auto device = MakeDevice();
    std::unique_ptr<CSoundStream> stream(device->CreateOggStream("music\\quarter.ogg", 0.5f, 64, SOUND_CONTROL_VOLUME));
    auto* core = dynamic_cast<CDirectSoundOggStream*>(stream.get());
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->GetBlockSize(), 1376); // 344 frames of 4 bytes
    EXPECT_EQ(core->GetBlockCount(), 64);
    EXPECT_EQ(core->GetBufferSize(), 1376u * 64);
    EXPECT_EQ(core->GetNextBlock(), 0);
    // The quarter second ends in block 32 (44100 bytes of 1376 each).
    EXPECT_EQ(core->GetEndBlock(), 32);
    EXPECT_FALSE(stream->IsPlaying());
    EXPECT_FALSE(stream->Update()); // not playing
    // The clone keeps the block layout.
    std::unique_ptr<CSound> clone(stream->Clone());
    EXPECT_EQ(dynamic_cast<CDirectSoundOggStream*>(clone.get())->GetBlockSize(), 1376);
}

TEST_F(DirectSoundTest, FatalErrorsOfSourceCreation)
{
    auto device = MakeDevice();
    files.Add("sounds\\text.wav", std::string("just some text, no RIFF"));
    // text.wav has no RIFF header; deep.wav is 24-bit, which fails when the buffer is created.
    files.Add("sounds\\deep.wav", Wav(1, 22050, 24, std::string(300, '\0')));
    EXPECT_FATAL(device->CreateSoundSource("sounds\\missing.wav", 0.5f, 0), "FSHELL", "File does not exist!");
    EXPECT_FATAL(device->CreateSoundSource("sounds\\text.wav", 0.5f, 0), "AUDIO", "Unknown file format!");
    auto fatal = brktest::CatchFatal([&] { device->CreateSoundSource("sounds\\deep.wav", 0.5f, 0); });
    ASSERT_TRUE(fatal);
    EXPECT_STREQ(fatal->module(), "AUDIO_DSOUND");
    // The location is the path with a leading backslash.
    EXPECT_STREQ(fatal->location(), "\\sounds\\deep.wav");
    EXPECT_STREQ(fatal->message(), "Could not create sound buffer!");
    // A failed creation leaves no registry entry.
    EXPECT_EQ(device->GetRegistryCount(), 0);
    // A WAV handed to the Ogg reader is refused.
    EXPECT_FATAL(device->CreateOggStream("sounds\\mono.wav", 0.5f, 64, 0), "AUDIO", "File is not an OGG bitstream!");
}

TEST_F(DirectSoundTest, MpegStreamsComeThroughTheMpegCode)
{
    auto device = MakeDevice();
    BRK_REQUIRE_TESTDATA("mp3/l1-fl1.bit");
    files.Add("music\\a.mp3", ReadTestData("mp3/l1-fl1.bit"));
    std::unique_ptr<CSoundStream> stream(device->CreateMp3Stream("music\\a.mp3", 0.5f, 16, SOUND_LOOPED));
    ASSERT_NE(stream, nullptr);
    // On this device an MPEG stream is a DirectSound stream.
    EXPECT_NE(dynamic_cast<CDirectSoundStream*>(stream.get()), nullptr);
    EXPECT_GT(stream->GetChannels(), 0);
    EXPECT_EQ(stream->GetBitsPerSample(), 16);
    EXPECT_TRUE(stream->Play());
    Render(device->GetDirectSound(), 4410);
    EXPECT_TRUE(stream->Update());
    // A plain CAudioDevice gives a stream that is not a DirectSound one but has the same channel
    // count.
    CAudioDevice library(0);
    std::unique_ptr<CSoundStream> silent(library.CreateMp3Stream("music\\a.mp3", 0.5f, 16, 0));
    ASSERT_NE(silent, nullptr);
    EXPECT_EQ(dynamic_cast<CDirectSoundStream*>(silent.get()), nullptr);
    EXPECT_EQ(silent->GetChannels(), stream->GetChannels());
}

// With no backend the device has no output and returns library sources: Play fails while IsPlaying
// answers true. The 800 frames of 16-bit mono at 8000 Hz give 0.1 s and the 1600 bytes of memory
// used.
TEST(DirectSoundSilent, WithoutOutputEverySourceAnswersAsTheLibrarys)
{
    BackendScope none(ps::Backend::None);
    CMemoryFileProvider files;
    files.Add("s.wav", Wav(1, 8000, 16, Sine16(800, 1, 300, 8000)));
    files.Add("m.ogg", ReadFixture("audio/tone-3s-8k-mono.ogg"));
    CDirectSoundAudio device(nullptr, 2, 44100, 16, kGameFlags);
    EXPECT_FALSE(device.HasOutput());
    std::unique_ptr<CSound> s(device.CreateSoundSource("s.wav", 0.5f, SOUND_CONTROL_VOLUME | SOUND_CONTROL_3D));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(dynamic_cast<CDirectSoundSource*>(s.get()), nullptr);
    EXPECT_FALSE(s->Play());
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_FALSE(s->SetVolume(-3.0f));
    EXPECT_FLOAT_EQ(s->GetDuration(), 0.1f);
    std::unique_ptr<CSoundStream> music(device.CreateOggStream("m.ogg", 8.0f, 128, 0x102));
    ASSERT_NE(music, nullptr);
    EXPECT_FALSE(music->Play());
    EXPECT_FALSE(music->Update());
    EXPECT_FALSE(device.SetVolume(-3.0f));
    EXPECT_EQ(device.GetVolume(), 0.0f);
    EXPECT_FALSE(device.SetDopplerFactor(1.0f));
    EXPECT_FALSE(device.CommitListener());
    EXPECT_FALSE(device.SetEnvironment(26));
    EXPECT_FALSE(device.Compact());
    EXPECT_EQ(device.GetMemoryUsed(), 1600u);
}

} // namespace

namespace {

TEST_F(DirectSoundTest, AShortReadIsPaddedWithTheSilenceOfTheFormat)
{
    // Without the in-memory cache every read goes back to the file: a file that shrank since the
    // wave was made delivers less than the buffer holds, and the rest of the fill is silence.
    files.Add("sounds\\shrinks.wav", Wav(1, 11025, 8, std::string(1000, '\x10')));
    // Only AUDIO_CONTROL_VOLUME, without the in-memory wave cache.
    auto device = MakeDevice(AUDIO_CONTROL_VOLUME);
    std::unique_ptr<CSound> a(device->CreateSoundSource("sounds\\shrinks.wav", 0.5f, 0));
    // The file is replaced after a is made, so the clone rereads only 600 bytes.
    files.Add("sounds\\shrinks.wav", Wav(1, 11025, 8, std::string(600, '\x20')));
    std::unique_ptr<CSound> b(a->Clone());
    ps::Buffer* buffer = AsSource(b.get())->GetBuffer();
    void* first = nullptr;
    std::uint32_t bytes = 0;
    // Locks the first 1000 bytes, the size taken from the original file.
    ASSERT_EQ(buffer->Lock(0, 1000, &first, &bytes, nullptr, nullptr, 0), ps::kOk);
    auto* p = static_cast<unsigned char*>(first);
    EXPECT_EQ(p[0], 0x20);
    EXPECT_EQ(p[599], 0x20);
    // From byte 600 on, the buffer holds 0x80, the 8-bit silence.
    EXPECT_EQ(p[600], 0x80);
    EXPECT_EQ(p[999], 0x80);
    buffer->Unlock(first, bytes, nullptr, 0);
}

TEST_F(DirectSoundTest, WhenEveryVoicePlaysALowerPriorityGivesWay)
{
    auto device = MakeDevice();
    int limit = device->GetDirectSound()->GetVoiceLimit();
    std::vector<std::unique_ptr<CSound>> low;
    // Every voice is filled with looped low-priority 3D sounds.
    for (int i = 0; i < limit; ++i) {
        low.emplace_back(device->CreateSoundSource("sounds\\mono.wav", 0.25f, SOUND_CONTROL_3D | SOUND_LOOPED));
        ASSERT_TRUE(low.back()->Play()) << i;
    }
    EXPECT_EQ(device->GetDirectSound()->GetVoicesInUse(), limit);
    // Equal priority: nothing gives way.
    std::unique_ptr<CSound> same(device->CreateSoundSource("sounds\\mono.wav", 0.25f, SOUND_CONTROL_3D));
    EXPECT_FALSE(same->Play());
    // Higher priority: one of the lower sounds stops.
    std::unique_ptr<CSound> high(device->CreateSoundSource("sounds\\mono.wav", 0.75f, SOUND_CONTROL_3D));
    EXPECT_TRUE(high->Play());
    int playing = 0;
    for (auto& s : low)
        playing += s->IsPlaying() ? 1 : 0;
    EXPECT_EQ(playing, limit - 1);
}

// A 3D sound gives way by distance: of sounds of higher priority, one muted beyond its maximum
// distance stops for it; with none muted, the new sound does not play.
TEST_F(DirectSoundTest, WhenEveryVoicePlaysAMutedFarSoundGivesWay)
{
    auto device = MakeDevice();
    int limit = device->GetDirectSound()->GetVoiceLimit();
    std::vector<std::unique_ptr<CSound>> playing;
    for (int i = 0; i < limit; ++i) {
        playing.emplace_back(device->CreateSoundSource("sounds\\mono.wav", 0.75f, SOUND_CONTROL_3D | SOUND_LOOPED));
        // At distance 5, within the maximum of 10, every sound is heard.
        ASSERT_TRUE(playing.back()->SetDistances(1.0f, 10.0f));
        ASSERT_TRUE(playing.back()->SetPosition(CVector3(0, 0, 5)));
        ASSERT_TRUE(playing.back()->Play()) << i;
    }
    // The commit makes the positions count before the next Play decides.
    ASSERT_TRUE(device->CommitListener());
    std::unique_ptr<CSound> late(device->CreateSoundSource("sounds\\mono.wav", 0.25f, SOUND_CONTROL_3D));
    EXPECT_FALSE(late->Play()); // every sound is heard and of higher priority

    // One sound moves beyond its maximum distance: it is muted, and it is the one that stops.
    const std::size_t far = 7;
    // Moves sound 7 to distance 50, beyond its maximum of 10; the test needs a voice limit above
    // 7.
    ASSERT_TRUE(playing[far]->SetPosition(CVector3(0, 0, 50)));
    ASSERT_TRUE(device->CommitListener());
    EXPECT_TRUE(late->Play());
    EXPECT_TRUE(late->IsPlaying());
    for (std::size_t i = 0; i < playing.size(); ++i)
        EXPECT_EQ(playing[i]->IsPlaying(), i != far) << i;
    // The late sound took the freed voice, so every voice is still in use.
    EXPECT_EQ(device->GetDirectSound()->GetVoicesInUse(), limit);
}

// A sound without 3D gives way by time: the non-looping sound with the least left to play stops,
// whatever its priority; looping sounds never end this way.
TEST_F(DirectSoundTest, WhenEveryVoicePlaysTheSoundNearestItsEndGivesWay)
{
    auto device = MakeDevice();
    int limit = device->GetDirectSound()->GetVoiceLimit();
    std::vector<std::unique_ptr<CSound>> playing;
    for (int i = 0; i < limit; ++i) {
        // Even indices loop; the odd ones end by themselves.
        const bool looped = i % 2 == 0;
        playing.emplace_back(device->CreateSoundSource("sounds\\mono.wav", 1.0f, looped ? SOUND_LOOPED : 0));
        // The one-second sounds start at different places; the looped ones nearest their end.
        const float at = looped ? 0.95f : 0.5f * float(i) / float(limit);
        ASSERT_TRUE(playing.back()->SetPlayPosition(at));
        ASSERT_TRUE(playing.back()->Play()) << i;
    }
    // Non-looping sounds start at 0.5*i/limit, so the highest odd index started latest and has the
    // least left to play.
    std::size_t nearest = static_cast<std::size_t>(limit - 1); // the last non-looping sound
    if (nearest % 2 == 0)
        --nearest;
    // Priority 0 still gets a voice: without 3D, time decides.
    std::unique_ptr<CSound> late(device->CreateSoundSource("sounds\\mono.wav", 0.0f, 0));
    EXPECT_TRUE(late->Play());
    for (std::size_t i = 0; i < playing.size(); ++i)
        EXPECT_EQ(playing[i]->IsPlaying(), i != nearest) << i;

    // With only looping sounds left there is nothing to end by time.
    for (std::size_t i = 1; i < playing.size(); i += 2)
        playing[i].reset();
    late.reset();
    std::vector<std::unique_ptr<CSound>> loops;
    // Refills the freed voices with looping sounds until the limit is reached.
    while (device->GetDirectSound()->GetVoicesInUse() < limit) {
        loops.emplace_back(device->CreateSoundSource("sounds\\mono.wav", 1.0f, SOUND_LOOPED));
        ASSERT_TRUE(loops.back()->Play());
    }
    std::unique_ptr<CSound> refused(device->CreateSoundSource("sounds\\mono.wav", 1.0f, 0));
    EXPECT_FALSE(refused->Play());
}

// The flags of the Play that wants a voice decide, not those of the playing sounds: a sound without
// 3D ends sounds only by time, so looping 3D sounds of any priority keep their voices.
TEST_F(DirectSoundTest, ASoundWithout3DEndsNoLoopingSoundWhateverItsPriority)
{
    auto device = MakeDevice();
    int limit = device->GetDirectSound()->GetVoiceLimit();
    std::vector<std::unique_ptr<CSound>> low;
    for (int i = 0; i < limit; ++i) {
        low.emplace_back(device->CreateSoundSource("sounds\\mono.wav", 0.0f, SOUND_CONTROL_3D | SOUND_LOOPED));
        ASSERT_TRUE(low.back()->Play()) << i;
    }
    std::unique_ptr<CSound> flat(device->CreateSoundSource("sounds\\mono.wav", 1.0f, 0));
    // Priority 1 does not help: the looping 3D sounds cannot end by time.
    EXPECT_FALSE(flat->Play());
    for (auto& s : low)
        EXPECT_TRUE(s->IsPlaying());
}

// Streams are mixed without taking a voice from the sounds: at the voice limit music still plays,
// and no sound is ended for it.
TEST_F(DirectSoundTest, AStreamPlaysAtTheVoiceLimitWithoutEndingASound)
{
    auto device = MakeDevice();
    int limit = device->GetDirectSound()->GetVoiceLimit();
    std::vector<std::unique_ptr<CSound>> playing;
    for (int i = 0; i < limit; ++i) {
        playing.emplace_back(device->CreateSoundSource("sounds\\mono.wav", 0.5f, 0));
        ASSERT_TRUE(playing.back()->Play()) << i;
    }
    std::unique_ptr<CSoundStream> music(device->CreateOggStream("music\\quarter.ogg", 0.5f, 64, SOUND_LOOPED));
    // The music plays although every voice is taken.
    EXPECT_TRUE(music->Play());
    EXPECT_TRUE(music->IsPlaying());
    for (auto& s : playing)
        EXPECT_TRUE(s->IsPlaying());
    // The voice count is unchanged by the stream.
    EXPECT_EQ(device->GetDirectSound()->GetVoicesInUse(), limit);
}

} // namespace
