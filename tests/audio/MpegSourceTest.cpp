// The MPEG file source: the audio window (ID3 tags, leading junk), opening, reading, seeking by
// time, and the stream makers.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/MemoryStream.h"
#include "audio/MpegStreamFactory.h"
#include "audio/mpeg/MpegSource.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "tests/audio/MpegTestSupport.h"

using mpegtest::OpenDecoder;
using mpegtest::ReadAll;
using mpegtest::Stream;

namespace {

std::string Id3v2(int payload)
{
    std::string tag = "ID3";
    tag += '\x03';
    tag += '\x00';
    tag += '\x00';
    tag += static_cast<char>((payload >> 21) & 0x7f);
    tag += static_cast<char>((payload >> 14) & 0x7f);
    tag += static_cast<char>((payload >> 7) & 0x7f);
    tag += static_cast<char>(payload & 0x7f);
    return tag + std::string(static_cast<std::size_t>(payload), 'x');
}

std::string Id3v1() { return "TAG" + std::string(125, ' '); }

MpegAudioWindow WindowOf(const std::string& bytes)
{
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()), 0);
    return FindMpegAudioWindow(stream);
}

std::vector<std::int16_t> ReadSource(CMpegSource& source)
{
    std::vector<std::int16_t> samples;
    std::vector<std::int16_t> chunk(4096);
    for (;;) {
        const int got = source.ReadDecoded(chunk.data(), 8192);
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + got / 2);
        if (got < 8192)
            break;
    }
    return samples;
}

} // namespace

TEST(MpegAudioWindow, LeavesOutTagsAndLeadingJunk)
{
    const std::string frames = std::string("\xff\xfb\x90\x64", 4) + std::string(500, '\x11');
    struct Case {
        const char* what;
        std::string bytes;
        int start;
        int length;
    } cases[] = {
        {"plain", frames, 0, 504},
        {"ID3v2", Id3v2(300) + frames, 310, 504},
        {"ID3v2 and ID3v1: the tail stays", Id3v2(20) + frames + Id3v1(), 30, 504 + 128},
        {"ID3v2 longer than the file", Id3v2(0).substr(0, 6) + std::string("\x00\x00\x10\x00", 4) + frames, 514, 0},
        {"junk", std::string(300, '\0') + frames, 300, 504},
        {"junk and ID3v1", std::string(300, '\0') + frames + Id3v1(), 300, 504},
        {"more junk than the search covers", std::string(2000, '\0') + frames, 1024, 976 + 504},
        {"a leading 0xFFFF is left to the decoder", std::string(10, '\xff') + frames, 0, 514},
        {"0xFFFF ends no junk search", std::string(5, '\0') + std::string(10, '\xff') + frames, 15, 504},
        {"MPEG 2.5 frame start", std::string(7, '\0') + std::string("\xff\xe3\x90\x64", 4), 7, 4},
        {"empty", std::string(), 0, 0},
    };
    for (const Case& c : cases) {
        const MpegAudioWindow w = WindowOf(c.bytes);
        EXPECT_EQ(w.start, c.start) << c.what;
        EXPECT_EQ(w.length, c.length) << c.what;
    }
}

TEST(MpegSource, DecodesThroughTagsAndJunk)
{
    BRK_REQUIRE_MP3("l3-si.bit");
    const std::string bytes = Stream("l3-si.bit");
    OpenDecoder plain(bytes);
    const std::vector<std::int16_t> reference = ReadAll(plain.decoder);
    const std::string wrapped[] = {Id3v2(1000) + bytes + Id3v1(), std::string(700, '\x42') + bytes};
    for (const std::string& file : wrapped) {
        CMemoryFileProvider files;
        files.Add("music\\song.mp3", file);
        CMpegSource source("music\\song.mp3", 0);
        EXPECT_EQ(source.GetChannels(), 1);
        EXPECT_EQ(source.GetSamplesPerSecond(), 44100);
        EXPECT_EQ(source.GetBitsPerSample(), 16);
        EXPECT_EQ(ReadSource(source), reference);
    }
}

TEST(MpegSource, MeasuresAndSeeksByTime)
{
    BRK_REQUIRE_MP3("l2-fl11.bit"); // 44.1 kHz stereo
    const std::string bytes = Stream("l2-fl11.bit");
    OpenDecoder plain(bytes);
    const std::vector<std::int16_t> reference = ReadAll(plain.decoder);
    CMemoryFileProvider files;
    files.Add("a.mp2", bytes);
    CMpegSource source("a.mp2", 0);
    EXPECT_EQ(source.GetChannels(), 2);
    EXPECT_FLOAT_EQ(source.GetDuration(), static_cast<float>(plain.decoder.Length()) / (2 * 44100 * 2));
    EXPECT_TRUE(source.SetPlayPosition(0.5f));
    std::vector<std::int16_t> got(64);
    ASSERT_EQ(source.ReadDecoded(got.data(), 128), 128);
    const std::size_t at = 22050 * 2;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), reference.begin() + static_cast<long>(at)));

    std::unique_ptr<CSound> clone(source.Clone());
    auto* copy = dynamic_cast<CMpegSource*>(clone.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->ReadDecoded(got.data(), 128), 128);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), reference.begin()));
}

TEST(MpegSource, LoopedReadRewindsToTheLoopStart)
{
    BRK_REQUIRE_MP3("l1-fl4.bit");
    const std::string bytes = Stream("l1-fl4.bit");
    OpenDecoder plain(bytes);
    const std::vector<std::int16_t> reference = ReadAll(plain.decoder);
    CMemoryFileProvider files;
    files.Add("loop.mp1", bytes);
    CMpegSource source("loop.mp1", SOUND_LOOPED);
    std::vector<std::int16_t> got(reference.size() + 1000);
    EXPECT_EQ(source.Read(got.data(), static_cast<int>(got.size() * 2)), static_cast<int>(got.size() * 2));
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), got.begin()));
    EXPECT_TRUE(std::equal(got.begin() + static_cast<long>(reference.size()), got.end(), reference.begin()));
}

TEST(MpegSource, AFileWithoutFramesIsFatal)
{
    CMemoryFileProvider files;
    files.Add("noise.mp3", std::string(5000, '\x13'));
    files.Add("tiny.mp3", std::string("\xff\xfb\x90", 3));
    EXPECT_FATAL(CMpegSource("noise.mp3", 0), "AUDIO", "Could not open audio MPEG!");
    EXPECT_FATAL(CMpegSource("tiny.mp3", 0), "AUDIO", "Could not open audio MPEG!");
}

TEST(MpegSource, AFileInFreeFormatIsFatal)
{
    BRK_REQUIRE_MP3("l2-fl10.bit");
    CMemoryFileProvider files;
    files.Add("free.mp2", mpegtest::AsFreeFormat(Stream("l2-fl10.bit")));
    EXPECT_FATAL(CMpegSource("free.mp2", 0), "AUDIO", "Could not open audio MPEG!");
}

TEST(MpegSource, TheLibraryMakerBuildsASourceWithoutOutput)
{
    BRK_REQUIRE_MP3("l3-nonstandard-id3v2.bit");
    CMemoryFileProvider files;
    files.Add("tagged.mp3", Stream("l3-nonstandard-id3v2.bit"));
    std::unique_ptr<CSoundStream> stream(AudioCreateMpegSource("tagged.mp3", 0));
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->Play());
    EXPECT_TRUE(stream->IsPlaying());
    std::vector<char> pcm(1 << 16);
    EXPECT_GT(stream->ReadDecoded(pcm.data(), static_cast<int>(pcm.size())), 0);
    EXPECT_FALSE(stream->Stop());
}
