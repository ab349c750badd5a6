#pragma once
// Shared by the MPEG audio tests: the conformance streams read in place and whole decodes.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "audio/mpeg/MpegDecoder.h"
#include "tests/support/TestSupport.h"

namespace mpegtest {

// The bytes of mp3/<name>, or an empty string when the shared material is absent.
inline std::string Stream(const std::string& name)
{
    auto bytes = brktest::ReadWholeFile(brktest::TestDataPath("mp3/" + name));
    return bytes ? *bytes : std::string();
}

// Reads the decoder dry, `chunk` bytes at a time.
inline std::vector<std::int16_t> ReadAll(CMpegDecoder& decoder, int chunk = 10000)
{
    std::vector<std::int16_t> samples;
    std::vector<char> buffer(static_cast<std::size_t>(chunk));
    for (;;) {
        const int got = decoder.Read(buffer.data(), chunk);
        if (got >= 2) {
            const std::size_t old = samples.size();
            samples.resize(old + static_cast<std::size_t>(got) / 2);
            std::memcpy(samples.data() + old, buffer.data(), static_cast<std::size_t>(got) / 2 * 2);
        }
        if (got < chunk)
            break;
    }
    return samples;
}

// A decoder opened on its own copy of some bytes.
struct OpenDecoder {
    explicit OpenDecoder(std::string data, int downsampling = 0, int channels = 0, bool random = true,
                         bool sixteenBit = true)
        : bytes(std::move(data)), input(bytes.data(), static_cast<int>(bytes.size()), random)
    {
        result = decoder.Open(&input, &rate, &stereo, sixteenBit, downsampling, channels);
    }
    std::string bytes;
    CMpegMemoryInput input;
    CMpegDecoder decoder;
    int result = -1;
    int rate = 0;
    bool stereo = false;
};

// The stream with every frame header rewritten to free format (bit rate index 0): each frame keeps
// its length, so this is what a free-format encoder of the same bit rate writes.
inline std::string AsFreeFormat(std::string bytes)
{
    std::size_t p = 0;
    while (p + 4 <= bytes.size() && static_cast<unsigned char>(bytes[p]) == 0xff) {
        mpeg::FrameHeader header;
        const std::uint32_t word = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[p + 1]) << 16 |
                                                              static_cast<unsigned char>(bytes[p + 2]) << 8 |
                                                              static_cast<unsigned char>(bytes[p + 3]));
        if (!header.Parse(word & 0x1fffff) || header.bitrateIndex == 0)
            break;
        bytes[p + 2] = static_cast<char>(static_cast<unsigned char>(bytes[p + 2]) & 0x0f);
        p += static_cast<std::size_t>(header.FrameBytes());
    }
    return bytes;
}

} // namespace mpegtest

#define BRK_REQUIRE_MP3(name) BRK_REQUIRE_TESTDATA(std::string("mp3/") + (name))
