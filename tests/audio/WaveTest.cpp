// WAV files, the wave cache and the library's sample source.

#include <gtest/gtest.h>

#include <sstream>

#include "audio/AudioDevice.h"
#include "audio/SampleSource.h"
#include "audio/Wave.h"
#include "audio/WaveCache.h"
#include "tests/audio/AudioTestSupport.h"

using namespace audiotest;

namespace {

// One chunk-walk case: a label for failure output, the whole file's bytes, and the fatal message
// expected, or null when the file must load.
struct WavCase {
    const char* what;
    std::string bytes;
    const char* message; // null: loads
};

std::vector<WavCase> WavCases()
{
    // The shared pieces, a format chunk for 8000 Hz mono 16-bit and a data chunk of 100 bytes, are
    // combined in different orders and with damage.
    std::string fmt = Chunk("fmt ", FormatPayload(1, 8000, 16));
    std::string data = Chunk("data", std::string(100, '\x11'));
    std::vector<WavCase> cases;
    // Chunk order does not matter: data may come before fmt.
    cases.push_back({"data before fmt", Riff(data + fmt), nullptr});
    cases.push_back({"odd chunk padded", Riff(Chunk("LIST", "abc") + fmt + data), nullptr});
    // A 13-byte format payload ends the file early, while a 14-byte one, holding no bits per
    // sample, is refused as an unknown format instead.
    cases.push_back(
        {"fmt of 13 bytes", Riff(Chunk("fmt ", FormatPayload(1, 8000, 16, 13)) + data), "Unexpected end of file!"});
    // A RIFF size of 4000 claims more than the file holds.
    cases.push_back({"RIFF size past the end", Riff(fmt + data, 4000), "Unexpected end of file!"});
    cases.push_back({"no chunks", Riff(""), "File does not contain any sample!"});
    cases.push_back({"fmt only", Riff(fmt), "File does not contain any sample!"});
    cases.push_back({"data only", Riff(data), "File does not contain any sample!"});
    cases.push_back({"not RIFF", "RIFX" + Riff(fmt + data).substr(4), "Unknown file format!"});
    cases.push_back({"not WAVE", Riff(fmt + data).replace(8, 4, "AVI "), "Unknown file format!"});
    // Eleven bytes is one short of the 12-byte RIFF, size and WAVE header.
    cases.push_back({"eleven bytes", std::string("RIFF\0\0\0\0WAV", 11), "Unknown file format!"});
    cases.push_back({"no channels", Riff(Chunk("fmt ", FormatPayload(0, 8000, 16)) + data), "Unknown file format!"});
    cases.push_back({"no rate", Riff(Chunk("fmt ", FormatPayload(1, 0, 16)) + data), "Unknown file format!"});
    cases.push_back({"fmt of 14 bytes has no bits", Riff(Chunk("fmt ", FormatPayload(1, 8000, 16, 14)) + data),
                     "Unknown file format!"});
    // A chunk header cut short by the end of the RIFF body ends the walk.
    cases.push_back({"five stray bytes", Riff(fmt + "abcde"), "File does not contain any sample!"});
    // A chunk whose size runs past the end ends the walk too.
    cases.push_back({"huge chunk before data", Riff(fmt + Chunk("junk", "xy", 0x7fffffff) + data),
                     "File does not contain any sample!"});
    return cases;
}

TEST(Wav, ChunkWalkCases)
{
    // Each case gets its own provider, so a case never sees the previous case's file.
    for (const WavCase& c : WavCases()) {
        CMemoryFileProvider files;
        files.Add("case.wav", c.bytes);
        // The lambda captures nothing and opens case.wav from the provider just above;
        // CatchFatal's result is empty when the load succeeds.
        auto fatal = brktest::CatchFatal([] { CMemoryWave wave("case.wav"); });
        if (!c.message) {
            EXPECT_FALSE(fatal) << c.what << ": " << (fatal ? fatal->message() : "");
            continue;
        }
        ASSERT_TRUE(fatal) << c.what;
        EXPECT_STREQ(fatal->module(), "AUDIO") << c.what;
        // The location is the name given, with a leading backslash.
        EXPECT_STREQ(fatal->location(), "\\case.wav") << c.what;
        EXPECT_STREQ(fatal->message(), c.message) << c.what;
    }
}

TEST(Wav, FormatAndDataOfAWellFormedFile)
{
    CMemoryFileProvider files;
    std::string samples = Sine16(50, 2, 440, 22050);
    // A LIST chunk first and the fmt chunk after data: 50 stereo 16-bit frames make 200 bytes, and
    // 22050 Hz × 4 bytes per frame gives 88200 bytes a second and a block align of 4.
    files.Add("a.wav", Riff(Chunk("LIST", "x") + Chunk("data", samples) + Chunk("fmt ", FormatPayload(2, 22050, 16))));
    CMemoryWave wave("a.wav");
    EXPECT_EQ(wave.GetFormat().formatTag, 1);
    EXPECT_EQ(wave.GetFormat().channels, 2);
    EXPECT_EQ(wave.GetFormat().samplesPerSec, 22050u);
    EXPECT_EQ(wave.GetFormat().avgBytesPerSec, 88200u);
    EXPECT_EQ(wave.GetFormat().blockAlign, 4);
    EXPECT_EQ(wave.GetFormat().bitsPerSample, 16);
    EXPECT_EQ(wave.GetSize(), samples.size());
    std::string out(300, '\0');
    // Asking for 300 bytes returns only the 200 of data; a second read after that still returns 4.
    EXPECT_EQ(wave.Read(out.data(), 300), 200);
    EXPECT_EQ(out.substr(0, 200), samples);
    EXPECT_EQ(wave.Read(out.data(), 4), 4);
}

TEST(Wav, DataChunkIsClampedToTheBytesPresent)
{
    CMemoryFileProvider files;
    // The data chunk claims 5000 bytes but only 10 are there.
    std::string body = Chunk("fmt ", FormatPayload(1, 8000, 8)) + Chunk("data", std::string(10, 'z'), 5000);
    files.Add("short.wav", Riff(body));
    CMemoryWave wave("short.wav");
    EXPECT_EQ(wave.GetSize(), 10u);
}

TEST(Wav, SixteenByteFormatChunkReadsNoExtraBytesOfTheNextChunk)
{
    CMemoryFileProvider files;
    files.Add("pcm16.wav", Riff(Chunk("fmt ", FormatPayload(1, 8000, 16, 16)) + Chunk("data", std::string(8, '\1'))));
    CMemoryWave wave("pcm16.wav");
    // With a 16-byte format there is no extra-size field; a data size of 8 shows the data chunk's
    // header was not taken as format bytes.
    EXPECT_EQ(wave.GetFormat().extraSize, 0);
    EXPECT_EQ(wave.GetSize(), 8u);
}

TEST(Wav, FileWaveReadsTheFileAgainOnEveryRead)
{
    CMemoryFileProvider files;
    // CFileWave holds no memory, and replacing the file between reads changes what the next read
    // returns.
    files.Add("f.wav", Wav(1, 8000, 8, "abcd"));
    CFileWave wave("f.wav");
    EXPECT_EQ(wave.GetMemoryUsed(), 0u);
    char out[4];
    EXPECT_EQ(wave.Read(out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "abcd");
    files.Add("f.wav", Wav(1, 8000, 8, "wxyz"));
    EXPECT_EQ(wave.Read(out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "wxyz");
}

TEST(WaveCache, SharesByNameWithoutRegardToCaseAndCountsUses)
{
    CMemoryFileProvider files;
    files.Add("sounds\\Click.wav", Wav(1, 11025, 16, Sine16(1100, 1, 500, 11025)));
    // Names differing only in case share one entry; each source and each clone adds a use, and
    // deleting one takes it away.
    CWaveCache cache(true);
    {
        CSampleSource a(&cache, "sounds\\Click.wav", 0);
        CSampleSource b(&cache, "SOUNDS\\click.WAV", 0);
        EXPECT_EQ(a.GetWave(), b.GetWave());
        EXPECT_EQ(cache.GetCount(), 1);
        EXPECT_EQ(cache.GetHead()->useCount, 2);
        CSound* c = a.Clone();
        EXPECT_EQ(cache.GetHead()->useCount, 3);
        delete c;
        EXPECT_EQ(cache.GetHead()->useCount, 2);
    }
    // The entry stays, unused, until the cache is freed.
    EXPECT_EQ(cache.GetCount(), 1);
    EXPECT_EQ(cache.GetHead()->useCount, 0);
    // The entry holds 1100 mono 16-bit frames: 2200 bytes.
    EXPECT_EQ(cache.GetMemoryUsed(), 2200u);
}

TEST(WaveCache, UseCountFailures)
{
    CMemoryFileProvider files;
    files.Add("x.wav", Wav(1, 8000, 8, "1234"));
    CWaveCache cache(true);
    CMemoryWave stranger("x.wav");
    // A wave the cache never made is fatal to AddRef but only reported, through the error output,
    // by Release.
    EXPECT_FATAL(cache.AddRef(&stranger), "AUDIO", "Wave cache failure!");
    brktest::ErrorCapture capture;
    cache.Release(&stranger);
    EXPECT_NE(capture.Text().find("Wave cache failure!"), std::string::npos);
}

TEST(WaveCache, FreeWarnsAboutWavesInUse)
{
    CMemoryFileProvider files;
    files.Add("busy.wav", Wav(1, 8000, 8, "1234"));
    CWaveCache cache(false);
    CWave* wave = cache.Add("\\busy.wav");
    cache.AddRef(wave);
    brktest::ErrorCapture capture;
    // Free reports each wave still in use by name, yet empties the cache anyway.
    cache.Free();
    EXPECT_NE(capture.Text().find("[\\busy.wav]: Could not free cache - wave in use!"), std::string::npos)
        << capture.Text();
    EXPECT_EQ(cache.GetCount(), 0);
}

TEST(SampleSource, AnswersWithoutOutput)
{
    CMemoryFileProvider files;
    files.Add("s.wav", Wav(2, 8000, 16, Sine16(4000, 2, 300, 8000)));
    CAudioDevice device(AUDIO_CONTROL_VOLUME | AUDIO_CONTROL_3D | AUDIO_WAVE_CACHE_IN_MEMORY);
    // 4000 stereo 16-bit frames at 8000 Hz: 0.5 s and 16000 bytes, shown as 15 KB.
    CSound* s = device.CreateSoundSource("s.wav", 0.5f, SOUND_CONTROL_VOLUME | SOUND_LOOPED);
    EXPECT_EQ(s->GetChannels(), 2);
    EXPECT_EQ(s->GetSamplesPerSecond(), 8000);
    EXPECT_EQ(s->GetBitsPerSample(), 16);
    EXPECT_FLOAT_EQ(s->GetDuration(), 0.5f);
    // Made without output, the sound reports Play, SetVolume, SetPosition and Stop as failed, but
    // IsPlaying still follows Play and Stop.
    EXPECT_FALSE(s->Play());
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_FALSE(s->SetVolume(-6.0f));
    EXPECT_FALSE(s->SetPosition(CVector3(1, 2, 3)));
    std::ostringstream info;
    s->WriteInfo(info);
    EXPECT_EQ(info.str(), "Control: Volume\nLooping\nPlaying\nTime: 0.5 s\nChannels: 2\nFrequency: 8000\nBits: 16\n"
                          "Size: 15 KB\n");
    EXPECT_FALSE(s->Stop());
    EXPECT_FALSE(s->IsPlaying());

    std::ostringstream deviceInfo;
    device.WriteInfo(deviceInfo);
    // The device lists its controls, then the cache with its one wave, its channels/rate/bits and
    // one hit.
    EXPECT_EQ(deviceInfo.str(), "Control: Volume\nControl: 3D\n\nWave Cache: 15 KB, 1 sample(s)\n"
                                "\"\\s.wav\", 2/8000/16, 15 KB, 1 hit(s)\n");
    EXPECT_EQ(device.GetMemoryUsed(), 16000u);
    delete s;
}

} // namespace
