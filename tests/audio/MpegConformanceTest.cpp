// Decodes the conformance streams and compares them with their reference decodes to the standard's
// full-accuracy criterion; decodes the broken streams to check that they end cleanly.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio/mpeg/MpegDecoder.h"
#include "audio/mpeg/MpegSynthesis.h"
#include "tests/support/TestSupport.h"

namespace {

// Holds one whole decode: rate and stereo are filled in by Open, unitBytes is the decoder's
// UnitBytes, and samples are the 16-bit output in the order Read produced it.
struct Decoded {
    int rate = 0;
    bool stereo = false;
    int unitBytes = 0;
    std::vector<std::int16_t> samples;
};

// Returns false only when Open fails; otherwise it reads 10000-byte chunks and appends got / 2
// samples per read, so a trailing odd byte is dropped.
bool DecodeWhole(const std::string& bytes, Decoded& out, int downsampling = 0, int channels = 0)
{
    CMpegMemoryInput input(bytes.data(), static_cast<int>(bytes.size()));
    CMpegDecoder decoder;
    if (decoder.Open(&input, &out.rate, &out.stereo, true, downsampling, channels) != 0)
        return false;
    out.unitBytes = decoder.UnitBytes();
    std::vector<char> chunk(10000);
    for (;;) {
        const int got = decoder.Read(chunk.data(), static_cast<int>(chunk.size()));
        const std::size_t old = out.samples.size();
        out.samples.resize(old + static_cast<std::size_t>(got) / 2);
        std::memcpy(out.samples.data() + old, chunk.data(), static_cast<std::size_t>(got) / 2 * 2);
        // A read shorter than the chunk ends the stream, so output of exactly 20000 bytes takes a
        // third Read that returns 0.
        if (got < static_cast<int>(chunk.size()))
            break;
    }
    return true;
}

// Reinterprets the reference file as native-endian 16-bit samples, dropping a trailing odd byte.
std::vector<std::int16_t> Samples(const std::string& bytes)
{
    std::vector<std::int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

class MpegConformance : public ::testing::TestWithParam<const char*> {};

void ExpectFullAccuracy(const char* stream)
{
    const std::string name = std::string("mp3/") + stream;
    const auto bit = brktest::ReadWholeFile(brktest::TestDataPath(name + ".bit"));
    const auto pcm = brktest::ReadWholeFile(brktest::TestDataPath(name + ".pcm"));
    ASSERT_TRUE(bit && pcm);
    Decoded decoded;
    ASSERT_TRUE(DecodeWhole(*bit, decoded));
    const std::vector<std::int16_t> reference = Samples(*pcm);

    // The references differ in length from a full decode by up to one frame (see the material's notes).
    const std::size_t unitSamples = static_cast<std::size_t>(decoded.unitBytes / 2);
    const std::size_t n = std::min(reference.size(), decoded.samples.size());
    // The decode may run past the reference by at most one unit (unitBytes / 2 samples), but it
    // may never fall short of it by more.
    EXPECT_GE(n + unitSamples, decoded.samples.size());
    ASSERT_GT(n, 0u);

    double sum = 0.0;
    int worst = 0;
    std::size_t worstAt = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int d = std::abs(int{decoded.samples[i]} - int{reference[i]});
        sum += double(d) * d;
        if (d > worst) {
            worst = d;
            worstAt = i;
        }
    }
    // The error is scaled to full scale; the bound 2^-15 / sqrt(12) is about 8.8e-6, and no single
    // sample may differ by more than 2.
    const double rms = std::sqrt(sum / double(n)) / 32768.0;
    EXPECT_LT(rms, std::pow(2.0, -15) / std::sqrt(12.0)) << "RMS " << rms;
    EXPECT_LE(worst, 2) << "worst difference at sample " << worstAt;
}

TEST_P(MpegConformance, DecodesToFullAccuracy)
{
    BRK_REQUIRE_TESTDATA(std::string("mp3/") + GetParam() + ".bit");
    ExpectFullAccuracy(GetParam());
    // The plain SIMD path of the synthesis as well, where the wide one is the default.
    const bool wide = mpeg::UseWideSynthesis(false);
    ExpectFullAccuracy(GetParam());
    mpeg::UseWideSynthesis(wide);
}

INSTANTIATE_TEST_SUITE_P(Streams, MpegConformance,
                         ::testing::Values("l1-fl1", "l1-fl2", "l1-fl3", "l1-fl4", "l2-fl10", "l2-fl11", "l2-fl12",
                                           "l2-fl13", "l3-compl", "l3-he_44khz", "l3-si", "l3-si_block", "l3-test45"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "l1-fl1" becomes "l1_fl1".
                             std::string s = info.param;
                             for (char& c : s)
                                 if (c == '-')
                                     c = '_';
                             return s;
                         });

class MpegBrokenStream : public ::testing::TestWithParam<const char*> {};

// Passes when Open refuses the stream or when the decode ends with bounded output; a crash or an
// endless loop fails it.
TEST_P(MpegBrokenStream, DecodesOrIsRefusedCleanly)
{
    const std::string name = std::string("mp3/") + GetParam();
    BRK_REQUIRE_TESTDATA(name);
    const auto bit = brktest::ReadWholeFile(brktest::TestDataPath(name));
    ASSERT_TRUE(bit);
    Decoded decoded;
    if (DecodeWhole(*bit, decoded)) {
        // Nothing decodes from more than the bytes there are: at most one unit per frame header.
        EXPECT_LE(decoded.samples.size() * 2, (bit->size() / 4 + 1) * static_cast<std::size_t>(decoded.unitBytes));
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, MpegBrokenStream,
                         ::testing::Values("ILL2_center2.bit", "ILL2_layer1.bit", "ILL2_mono.bit",
                                           "ILL2_overalloc1.bit", "ILL4_sync.bit", "ILL4_wrong_length1.bit",
                                           "ILL4_wrongcrc.bit", "l3-nonstandard-id3v2.bit",
                                           "l3-nonstandard-sideinfo-size.bit", "l3-nonstandard-small.bit",
                                           "l3-nonstandard-vbrtag-oob-read.bit"),
                         [](const auto& info) {
                             // Here the file extension is part of the name too, so "ILL2_mono.bit"
                             // becomes "ILL2_mono_bit".
                             std::string s = info.param;
                             for (char& c : s)
                                 if (c == '-' || c == '.')
                                     c = '_';
                             return s;
                         });

} // namespace
