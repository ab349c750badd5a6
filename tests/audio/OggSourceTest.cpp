// The Ogg Vorbis source: decoded samples against references made by another decoder, the looping
// read, seeking, the in-memory callbacks and the errors.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "audio/AudioDevice.h"
#include "audio/OggSource.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/audio/OggChain.h"

using namespace audiotest;

namespace {

// Reads 1024 bytes (512 samples of 16 bits) per ReadDecoded call until a call returns zero or
// less, and widens each sample to int so a reference can be subtracted without overflow. Only
// whole samples are kept: got / 2 drops an odd trailing byte.
std::vector<int> DecodeAll(COggSource& source)
{
    std::vector<int> samples;
    std::int16_t piece[512];
    for (;;) {
        int got = source.ReadDecoded(piece, sizeof piece);
        if (got <= 0)
            break;
        for (int i = 0; i < got / 2; ++i)
            samples.push_back(piece[i]);
    }
    return samples;
}

// One ReadDecoded call into a buffer of the requested size, shrunk to what came back; a negative
// result is clamped to zero first, since converting it to size_t would ask for a huge string. For
// the 3 s, 8000 Hz mono tone, 48000 bytes is 3 × 8000 × 2, the whole file.
std::string DecodeBytes(COggSource& source, int bytes)
{
    std::string out(static_cast<std::size_t>(bytes), '\0');
    out.resize(static_cast<std::size_t>(std::max(source.ReadDecoded(out.data(), bytes), 0)));
    return out;
}

TEST(OggSource, DecodesTheSharedFilesWithinOneStep)
{
    // Both shared files are 4000 Hz; the one named square is mono and the other stereo, and each
    // decoded sample may differ from the other decoder's by at most 1.
    for (const char* name : {"square", "square-stereo"}) {
        std::string ogg = std::string("ogg/") + name + ".ogg";
        std::string header = std::string("ogg/") + name + "_int16.h";
        BRK_REQUIRE_TESTDATA(ogg);
        BRK_REQUIRE_TESTDATA(header);
        std::vector<int> expected = ParseInt16Header(ReadTestData(header));
        // An empty reference would let an empty decode pass the size check below.
        ASSERT_FALSE(expected.empty()) << header;
        // The provider is declared before the source, so it is destroyed after it.
        CMemoryFileProvider files;
        files.Add("music\\x.ogg", ReadTestData(ogg));
        COggSource source("music\\x.ogg", 0);
        EXPECT_EQ(source.GetChannels(), std::string(name) == "square" ? 1 : 2);
        EXPECT_EQ(source.GetSamplesPerSecond(), 4000);
        std::vector<int> decoded = DecodeAll(source);
        ASSERT_EQ(decoded.size(), expected.size()) << name;
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_LE(std::abs(decoded[i] - expected[i]), 1) << name << " sample " << i;
    }
}

TEST(OggSource, ZeroLengthFileNeitherDecodesNorLoopsForever)
{
    BRK_REQUIRE_TESTDATA("ogg/zero-length.ogg");
    CMemoryFileProvider files;
    files.Add("empty.ogg", ReadTestData("ogg/zero-length.ogg"));
    // Looped on purpose: a read that returns 0 at once shows the looped read gives up on a stream
    // with no data instead of wrapping back to its start again and again.
    COggSource source("empty.ogg", SOUND_LOOPED);
    EXPECT_EQ(source.GetDuration(), 0.0f);
    char out[256];
    EXPECT_EQ(source.Read(out, sizeof out), 0);
}

// A legal stream with a single-entry codebook that the system's libvorbis cannot set up: the
// first read fails, and a read or seek after that failure would divide by zero inside libvorbis.
// The source reports it once and stays silent, however often it is read, sought or looped.
TEST(OggSource, StreamLibvorbisCannotDecodeStaysSilentThroughReadsAndSeeks)
{
    BRK_REQUIRE_TESTDATA("ogg-crash/single-code-2bits.ogg");
    CMemoryFileProvider files;
    files.Add("music\\single.ogg", ReadTestData("ogg-crash/single-code-2bits.ogg"));
    brktest::ErrorCapture errors;
    COggSource source("music\\single.ogg", SOUND_LOOPED);
    EXPECT_EQ(source.GetChannels(), 6);
    EXPECT_EQ(source.GetSamplesPerSecond(), 44100);
    char out[4096];
    EXPECT_EQ(source.ReadDecoded(out, sizeof out), 0);
    EXPECT_TRUE(source.IsUndecodable());
    EXPECT_EQ(source.ReadDecoded(out, sizeof out), 0);
    // Seeks fail even to the start, so the failed state is not left by rewinding.
    EXPECT_FALSE(source.SetPlayPosition(0.1f));
    EXPECT_FALSE(source.SetPlayPosition(0.0f));
    EXPECT_EQ(source.Read(out, sizeof out), 0);
    const std::string text = errors.Text();
    EXPECT_NE(text.find("Could not decode OGG bitstream!"), std::string::npos) << text;
    // find and rfind agree only when the message was written once.
    EXPECT_EQ(text.find("Could not decode OGG bitstream!"), text.rfind("Could not decode OGG bitstream!")) << text;
}

// The same stream played as music by a device: the stream fills, plays and is sought without data.
// (The DirectSound driver takes no six-channel buffer and refuses such a stream before it reads.)
TEST(OggSource, StreamLibvorbisCannotDecodePlaysAsSilenceOnTheDevice)
{
    BRK_REQUIRE_TESTDATA("ogg-crash/single-code-2bits.ogg");
    CMemoryFileProvider files;
    files.Add("music\\single.ogg", ReadTestData("ogg-crash/single-code-2bits.ogg"));
    brktest::ErrorCapture errors;
    CAudioDevice device(0);
    std::unique_ptr<CSoundStream> music(device.CreateOggStream("music\\single.ogg", 0.5f, 8, SOUND_LOOPED));
    ASSERT_NE(music, nullptr);
    music->Play();
    char out[4096];
    // Seeks go to 0, 0.05 and 0.1 s; each read and each seek must still come back empty.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(music->Read(out, sizeof out), 0);
        EXPECT_FALSE(music->SetPlayPosition(0.05f * i));
    }
    // A clone must be just as silent and refuse seeks too.
    std::unique_ptr<CSound> copy(music->Clone());
    EXPECT_EQ(copy->Read(out, sizeof out), 0);
    EXPECT_FALSE(copy->SetPlayPosition(0.1f));
}

TEST(OggSource, RefusesWhatIsNoOggBitstream)
{
    CMemoryFileProvider files;
    files.Add("bad.ogg", std::string("OggS not really an ogg file at all"));
    EXPECT_FATAL(COggSource("bad.ogg", 0), "AUDIO", "File is not an OGG bitstream!");
    // CatchFatal is used besides EXPECT_FATAL to read the location, which is the file name with a
    // leading backslash.
    auto fatal = brktest::CatchFatal([] { COggSource("bad.ogg", 0); });
    ASSERT_TRUE(fatal);
    EXPECT_STREQ(fatal->location(), "\\bad.ogg");
}

TEST(OggSource, DurationComesFromTheWholeFile)
{
    CMemoryFileProvider files;
    files.Add("tone.ogg", ReadFixture("audio/tone-3s-8k-mono.ogg"));
    COggSource source("tone.ogg", 0);
    EXPECT_NEAR(source.GetDuration(), 3.0f, 1e-3f);
    EXPECT_EQ(source.GetBitsPerSample(), 16);
    // 3 s at 8000 Hz mono: 24000 samples.
    EXPECT_EQ(static_cast<int>(DecodeAll(source).size()), 24000);
}

// A chain of twenty links, larger than vorbisfile's first read: its length is only right when the
// seek callback lets vorbisfile go to the very end of the file.
TEST(OggSource, DurationOfAChainLargerThanOneRead)
{
    std::string link = ReadFixture("audio/tone-3s-8k-mono.ogg");
    std::string chain;
    // Each copy gets its own serial, 1000 to 1019, so the copies are separate links; twenty 3 s
    // links make 60 s, and the size check keeps the chain past 64 KiB so the test means something.
    for (std::uint32_t i = 0; i < 20; ++i)
        chain += WithSerial(link, 1000 + i);
    ASSERT_GT(chain.size(), 65536u);
    CMemoryFileProvider files;
    files.Add("chain.ogg", chain);
    COggSource source("chain.ogg", 0);
    EXPECT_NEAR(source.GetDuration(), 60.0f, 1e-2f);
    // 45 s falls in the sixteenth link, with 45 / 3 = 15 whole links before it.
    EXPECT_TRUE(source.SetPlayPosition(45.0f));
    std::string out(100, '\0');
    EXPECT_EQ(source.ReadDecoded(out.data(), 100), 100);
}

TEST(OggSource, SetPlayPositionDecodesAndDiscardsUpToTheTarget)
{
    CMemoryFileProvider files;
    files.Add("tone.ogg", ReadFixture("audio/tone-3s-8k-mono.ogg"));
    COggSource source("tone.ogg", 0);
    // 48000 bytes is all 3 s; 2.0 s is byte 2 × 8000 × 2 = 32000, so after the seek the next 1000
    // bytes must match that slice.
    std::string whole = DecodeBytes(source, 48000);
    ASSERT_EQ(whole.size(), 48000u);
    EXPECT_TRUE(source.SetPlayPosition(2.0f));
    EXPECT_EQ(DecodeBytes(source, 1000), whole.substr(32000, 1000));
    EXPECT_TRUE(source.SetPlayPosition(0.0f));
    EXPECT_EQ(DecodeBytes(source, 100), whole.substr(0, 100));
    // A negative position is accepted.
    EXPECT_TRUE(source.SetPlayPosition(-1.0f));
    EXPECT_FALSE(source.SetPlayPosition(3.5f)); // past the end: the decoder runs dry first
}

TEST(OggSource, LoopedReadContinuesFromTheLoopStartInTheSameRead)
{
    CMemoryFileProvider files;
    files.Add("tone.ogg", ReadFixture("audio/tone-3s-8k-mono.ogg"));
    COggSource reference("tone.ogg", 0);
    std::string whole = DecodeBytes(reference, 48000);

    COggSource looped("tone.ogg", SOUND_LOOPED);
    // The loop start of 2.0 s is byte 32000. The first read leaves 1000 bytes before the end at
    // 48000; the second read of 3000 takes those 1000 and, in the same call, 2000 more from byte
    // 32000 on.
    EXPECT_TRUE(looped.SetLoopStart(2.0f));
    std::string first(47000, '\0');
    ASSERT_EQ(looped.Read(first.data(), 47000), 47000);
    std::string wrap(3000, '\0');
    ASSERT_EQ(looped.Read(wrap.data(), 3000), 3000);
    EXPECT_EQ(wrap.substr(0, 1000), whole.substr(47000, 1000));
    EXPECT_EQ(wrap.substr(1000), whole.substr(32000, 2000));

    // A negative loop start is accepted and read back as 0.
    EXPECT_TRUE(looped.SetLoopStart(-4.0f));
    EXPECT_EQ(looped.GetLoopStart(), 0.0f);
}

TEST(OggSource, LoopStartPastTheEndStopsLoopingInsteadOfSpinning)
{
    CMemoryFileProvider files;
    files.Add("tone.ogg", ReadFixture("audio/tone-3s-8k-mono.ogg"));
    COggSource looped("tone.ogg", SOUND_LOOPED);
    // A loop start of 10 s lies past the 3 s end: a 60000-byte read gets the file once, 48000
    // bytes, and returns rather than loop.
    looped.SetLoopStart(10.0f);
    std::string out(60000, '\0');
    EXPECT_EQ(looped.Read(out.data(), 60000), 48000);
}

TEST(OggSource, LibraryStreamAnswersWithoutOutput)
{
    CMemoryFileProvider files;
    files.Add("music\\tone.ogg", ReadFixture("audio/tone-3s-8k-mono.ogg"));
    // A device made with no flags: the stream reports Play as failed yet IsPlaying as true, and
    // Update as false.
    CAudioDevice device(0);
    CSoundStream* stream = device.CreateOggStream("music\\tone.ogg", 8.0f, 128, SOUND_CONTROL_VOLUME | SOUND_LOOPED);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->Play());
    EXPECT_TRUE(stream->IsPlaying());
    EXPECT_FALSE(stream->Update());
    stream->SetLoopStart(1.5f);
    // The expected text shows 4349 bytes used as Size: 4 KB, the file name with a leading
    // backslash, and the loop start set after Play as Loop Start: 1.5 s.
    EXPECT_EQ(stream->GetMemoryUsed(), 4349);
    std::ostringstream info;
    stream->WriteInfo(info);
    EXPECT_EQ(info.str(), "Control: Volume\nLooping\nPlaying\nFile \"\\music\\tone.ogg\"\nLoop Start: 1.5 s\n"
                          "Time: 3 s\nChannels: 1\nFrequency: 8000\nBits: 16\nSize: 4 KB\n");
    // Clone and the stream itself come back as raw pointers that the test deletes.
    CSound* copy = stream->Clone();
    EXPECT_EQ(copy->GetChannels(), 1);
    delete copy;
    delete stream;
}

} // namespace
