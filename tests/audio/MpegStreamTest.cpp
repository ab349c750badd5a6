// The DirectSound MP3 stream made through the device, rendered by the loopback device: it plays the
// decoded file, describes itself, and stops once its data has played.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "audio/dsound/DirectSoundAudio.h"
#include "audio/mpeg/DirectSoundMp3Stream.h"
#include "platform/sound/SoundDevice.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/audio/MpegTestSupport.h"

using namespace audiotest;
namespace ps = plat::sound;

TEST(MpegStream, PlaysThroughTheDeviceAndStopsAtItsEnd)
{
    BRK_REQUIRE_MP3("l1-fl4.bit"); // 32 kHz mono, about a third of a second
    BackendScope backend{ps::Backend::Loopback};
    CMemoryFileProvider files;
    files.Add("music\\short.mp1", mpegtest::Stream("l1-fl4.bit"));
    CDirectSoundAudio device(nullptr, 2, 44100, 16, 0x101a);
    ASSERT_TRUE(device.HasOutput());
    std::unique_ptr<CSound> sound(device.CreateMp3Stream("music\\short.mp1", 0.5f, 8, SOUND_CONTROL_VOLUME));
    auto* stream = dynamic_cast<CDirectSoundMp3Stream*>(sound.get());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetChannels(), 1);
    EXPECT_EQ(stream->GetSamplesPerSecond(), 32000);
    EXPECT_EQ(stream->GetBlockSize(), 2 * (32000 / 2 / 8));
    // 49 Layer I frames: 16.3 units by the length model.
    EXPECT_FLOAT_EQ(stream->GetDuration(), 16 * 1152.0f / 32000.0f);

    std::ostringstream info;
    stream->WriteInfo(info);
    EXPECT_EQ(info.str().rfind("DIRECTSOUND MP3 STREAM\nControl: Volume\nFile \"", 0), 0u) << info.str();
    EXPECT_NE(info.str().find("Channels: 1\nFrequency: 32000\nBits: 16\n"), std::string::npos) << info.str();

    ASSERT_TRUE(stream->Play());
    double loudest = 0.0;
    int steps = 0;
    for (; steps < 40 && stream->IsPlaying(); ++steps) {
        loudest = std::max(loudest, Rms(Render(device.GetDirectSound(), 44100 / 20)));
        stream->Update();
    }
    EXPECT_GT(loudest, 1e-3);
    EXPECT_FALSE(stream->IsPlaying());
    EXPECT_LT(steps, 40);

    std::unique_ptr<CSound> clone(stream->Clone());
    EXPECT_NE(dynamic_cast<CDirectSoundMp3Stream*>(clone.get()), nullptr);
}
