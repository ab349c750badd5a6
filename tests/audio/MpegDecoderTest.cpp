// The decoder's behaviour beyond decoding: reduced rates, channel mixing, gain and equalisers, the
// length model, seeking with and without pre-roll, the header checks and the byte-stream face.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/MemoryStream.h"
#include "audio/mpeg/MpegAudioStream.h"
#include "tests/audio/MpegTestSupport.h"

using mpegtest::OpenDecoder;
using mpegtest::ReadAll;
using mpegtest::Stream;

namespace {

int MaxDifference(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b, std::size_t offsetA = 0,
                  std::size_t count = static_cast<std::size_t>(-1))
{
    int worst = 0;
    const std::size_t n = std::min({count, a.size() - std::min(a.size(), offsetA), b.size()});
    for (std::size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::abs(int{a[offsetA + i]} - int{b[i]}));
    return worst;
}

std::vector<float> Equaliser(int from, int to, float inside, float outside)
{
    std::vector<float> eq(32, outside);
    for (int sb = from; sb < to; ++sb)
        eq[static_cast<std::size_t>(sb)] = inside;
    return eq;
}

// The first frame header of a stream, rewritten.
std::string WithHeaderByte(std::string bytes, std::size_t index, unsigned char value)
{
    bytes[index] = static_cast<char>(value);
    return bytes;
}

} // namespace

TEST(MpegDecoder, ReducedRatesReportTheirRateAndKeepTheLowSubbands)
{
    BRK_REQUIRE_MP3("l2-fl11.bit"); // Layer II, 44.1 kHz stereo
    const std::string bytes = Stream("l2-fl11.bit");
    // Full rate with the upper subbands removed, taken at every 2nd / 4th sample, is what the
    // reduced rates give.
    for (int shift = 1; shift <= 2; ++shift) {
        OpenDecoder full(bytes);
        ASSERT_EQ(full.result, 0);
        const std::vector<float> eq = Equaliser(0, 32 >> shift, 1.0f, 0.0f);
        full.decoder.SetSubbandEqualiser(eq.data());
        const std::vector<std::int16_t> reference = ReadAll(full.decoder);

        OpenDecoder reduced(bytes, shift);
        ASSERT_EQ(reduced.result, 0);
        EXPECT_EQ(reduced.rate, 44100 >> shift);
        EXPECT_TRUE(reduced.stereo);
        EXPECT_EQ(reduced.decoder.UnitBytes(), (2 * 2 * 1152) >> shift);
        const std::vector<std::int16_t> out = ReadAll(reduced.decoder);
        ASSERT_EQ(out.size(), reference.size() >> shift);
        int worst = 0;
        for (std::size_t frame = 0; frame < out.size() / 2; ++frame)
            for (int ch = 0; ch < 2; ++ch)
                worst = std::max(worst, std::abs(int{out[2 * frame + ch]} - int{reference[2 * (frame << shift) + ch]}));
        EXPECT_LE(worst, 1) << "shift " << shift;
    }
}

TEST(MpegDecoder, LayerThreeHalfRateFollowsTheFullRateDecode)
{
    BRK_REQUIRE_MP3("l3-he_44khz.bit");
    const std::string bytes = Stream("l3-he_44khz.bit");
    OpenDecoder full(bytes);
    OpenDecoder half(bytes, 1);
    ASSERT_EQ(half.result, 0);
    EXPECT_EQ(half.rate, 22050);
    EXPECT_EQ(OpenDecoder(bytes, 7).rate, 11025); // clamped to quarter rate
    const std::vector<std::int16_t> a = ReadAll(full.decoder);
    const std::vector<std::int16_t> b = ReadAll(half.decoder);
    ASSERT_EQ(b.size(), a.size() / 2);
    // The half-rate signal is the low band of the full one: compare after a crude low-pass.
    double error = 0.0, energy = 0.0;
    for (std::size_t i = 2; i + 2 < b.size(); ++i) {
        const double low = (a[2 * i - 1] + 2.0 * a[2 * i] + a[2 * i + 1]) / 4.0;
        error += (b[i] - low) * (b[i] - low);
        energy += low * low;
    }
    EXPECT_LT(error, 0.1 * energy);
}

TEST(MpegDecoder, GainScalesTheOutput)
{
    BRK_REQUIRE_MP3("l1-fl1.bit");
    const std::string bytes = Stream("l1-fl1.bit");
    OpenDecoder plain(bytes);
    OpenDecoder halved(bytes);
    const float half = 0.5f;
    halved.decoder.SetGain(&half);
    const std::vector<std::int16_t> a = ReadAll(plain.decoder);
    std::vector<std::int16_t> b = ReadAll(halved.decoder);
    ASSERT_EQ(a.size(), b.size());
    // The first unit was decoded at opening, before the gain was set, and its subband samples stay
    // in the synthesis for part of the second.
    const std::size_t unit = static_cast<std::size_t>(plain.decoder.UnitBytes());
    int worst = 0;
    for (std::size_t i = unit; i < a.size(); ++i)
        worst = std::max(worst, std::abs(a[i] / 2 - b[i]));
    EXPECT_LE(worst, 1);
    halved.decoder.SetGain(nullptr); // back to 1.0
}

TEST(MpegDecoder, MixingSwapsAndDownmixes)
{
    BRK_REQUIRE_MP3("l2-fl10.bit"); // stereo
    const std::string bytes = Stream("l2-fl10.bit");
    OpenDecoder plain(bytes);
    const std::vector<std::int16_t> a = ReadAll(plain.decoder);
    const std::size_t unit = static_cast<std::size_t>(plain.decoder.UnitBytes() / 2);

    OpenDecoder swapped(bytes);
    const float swap[9] = {0, 1, 0, 1, 1, 1, 0.5f, 0.5f, 1};
    swapped.decoder.SetMixing(swap);
    const std::vector<std::int16_t> s = ReadAll(swapped.decoder);
    ASSERT_EQ(s.size(), a.size());
    int worst = 0;
    for (std::size_t i = unit; i < a.size(); i += 2)
        worst = std::max({worst, std::abs(a[i] - s[i + 1]), std::abs(a[i + 1] - s[i])});
    EXPECT_LE(worst, 1);

    OpenDecoder neutral(bytes);
    const float identity[9] = {1, 0, 1, 0, 1, 1, 0.5f, 0.5f, 1};
    neutral.decoder.SetMixing(identity);
    EXPECT_EQ(ReadAll(neutral.decoder), a);

    OpenDecoder mono(bytes, 0, 1);
    ASSERT_EQ(mono.result, 0);
    EXPECT_FALSE(mono.stereo);
    const std::vector<std::int16_t> m = ReadAll(mono.decoder);
    ASSERT_EQ(m.size(), a.size() / 2);
    worst = 0;
    for (std::size_t i = 0; i < m.size(); ++i)
        worst = std::max(worst, std::abs((a[2 * i] + a[2 * i + 1]) / 2 - m[i]));
    EXPECT_LE(worst, 1);
}

TEST(MpegDecoder, EqualisersShapeOrSilence)
{
    BRK_REQUIRE_MP3("l3-compl.bit");
    const std::string bytes = Stream("l3-compl.bit");
    const std::vector<float> zero576(576, 0.0f);
    const std::vector<float> ones(32, 1.0f);
    OpenDecoder plain(bytes);
    const std::vector<std::int16_t> a = ReadAll(plain.decoder);
    const std::size_t unit = static_cast<std::size_t>(plain.decoder.UnitBytes() / 2);

    // All-ones switches the subband equaliser off: the output is unchanged.
    OpenDecoder neutral(bytes);
    neutral.decoder.SetSubbandEqualiser(ones.data());
    EXPECT_EQ(ReadAll(neutral.decoder), a);

    // Layer III takes the 576-line table per line: all zero is silence, once the overlap has run out.
    OpenDecoder silent(bytes);
    silent.decoder.SetEqualiser576(zero576.data());
    const std::vector<std::int16_t> s = ReadAll(silent.decoder);
    ASSERT_EQ(s.size(), a.size());
    EXPECT_EQ(*std::max_element(s.begin() + static_cast<long>(2 * unit), s.end(),
                                [](auto x, auto y) { return std::abs(x) < std::abs(y); }),
              0);

    // A Layer II stream averages the 576 values into its 32 subband factors.
    BRK_REQUIRE_MP3("l2-fl13.bit");
    const std::string layer2 = Stream("l2-fl13.bit");
    std::vector<float> lines(576, 1.0f);
    for (int i = 16 * 18; i < 576; ++i)
        lines[static_cast<std::size_t>(i)] = 0.0f;
    OpenDecoder byLines(layer2);
    byLines.decoder.SetEqualiser576(lines.data());
    OpenDecoder bySubbands(layer2);
    const std::vector<float> low = Equaliser(0, 16, 1.0f, 0.0f);
    bySubbands.decoder.SetSubbandEqualiser(low.data());
    EXPECT_EQ(ReadAll(byLines.decoder), ReadAll(bySubbands.decoder));
}

TEST(MpegDecoder, LengthModelCountsTheUnits)
{
    // Constant bit rate streams: the model averages only the first frames of a Layer III stream.
    for (const char* name : {"l1-fl2.bit", "l2-fl12.bit", "l3-compl.bit", "l3-si.bit"}) {
        BRK_REQUIRE_MP3(name);
        OpenDecoder d(Stream(name));
        ASSERT_EQ(d.result, 0) << name;
        const std::vector<std::int16_t> all = ReadAll(d.decoder);
        const int units = static_cast<int>(all.size() * 2 / static_cast<std::size_t>(d.decoder.UnitBytes()));
        EXPECT_NEAR(d.decoder.TotalUnits(), units, 1) << name << " decoded " << units;
        EXPECT_EQ(d.decoder.Length(), d.decoder.TotalUnits() * d.decoder.UnitBytes()) << name;
    }
    // A sequential input has no length.
    BRK_REQUIRE_MP3("l2-fl12.bit");
    OpenDecoder sequential(Stream("l2-fl12.bit"), 0, 0, false);
    ASSERT_EQ(sequential.result, 0);
    EXPECT_EQ(sequential.decoder.Length(), 0);
    EXPECT_EQ(sequential.decoder.Seek(5000), 0);
}

TEST(MpegDecoder, LayerThreeLeadInFollowsTheBitRate)
{
    BRK_REQUIRE_MP3("l3-compl.bit");
    OpenDecoder d(Stream("l3-compl.bit"));
    const mpeg::FrameHeader& h = d.decoder.ReferenceHeader();
    const int perUnit = 144 * h.BitrateKbps() * 1000 / h.SampleRate();
    EXPECT_EQ(d.decoder.LeadInUnits(), 510 / (perUnit - 38) + 3);
    BRK_REQUIRE_MP3("l2-fl10.bit");
    EXPECT_EQ(OpenDecoder(Stream("l2-fl10.bit")).decoder.LeadInUnits(), 0);
}

class MpegSeek : public ::testing::TestWithParam<const char*> {};

TEST_P(MpegSeek, DecodeAfterSeekEqualsDecodeFromStart)
{
    BRK_REQUIRE_MP3(GetParam());
    const std::string bytes = Stream(GetParam());
    OpenDecoder whole(bytes);
    ASSERT_EQ(whole.result, 0);
    const std::vector<std::int16_t> reference = ReadAll(whole.decoder);
    const int unit = whole.decoder.UnitBytes();
    const int units = static_cast<int>(reference.size() * 2 / static_cast<std::size_t>(unit));
    ASSERT_GT(units, 8);

    OpenDecoder d(bytes);
    const int targets[] = {3 * unit, 5 * unit + 1000, units / 2 * unit + 2, (units - 2) * unit, unit, 0};
    for (int target : targets) {
        EXPECT_EQ(d.decoder.Seek(target), target);
        EXPECT_EQ(d.decoder.Position(), target);
        std::vector<std::int16_t> got(static_cast<std::size_t>(unit));
        const int read = d.decoder.Read(got.data(), unit);
        got.resize(static_cast<std::size_t>(read) / 2);
        EXPECT_EQ(MaxDifference(reference, got, static_cast<std::size_t>(target / 2)), 0)
            << GetParam() << " target " << target;
    }
}

TEST_P(MpegSeek, SkippingThePrerollSettlesWithinAUnit)
{
    BRK_REQUIRE_MP3(GetParam());
    const std::string bytes = Stream(GetParam());
    OpenDecoder whole(bytes);
    const std::vector<std::int16_t> reference = ReadAll(whole.decoder);
    const int unit = whole.decoder.UnitBytes();
    OpenDecoder d(bytes);
    EXPECT_FALSE(d.decoder.SetSkipPreroll(true));
    EXPECT_TRUE(d.decoder.GetSkipPreroll());
    const int target = 6 * unit;
    EXPECT_EQ(d.decoder.Seek(target), target);
    std::vector<std::int16_t> got(static_cast<std::size_t>(unit / 2));
    ASSERT_EQ(d.decoder.Read(got.data(), unit), unit);
    // Without the pre-roll unit the synthesis (and a Layer III overlap) start unprimed; the last
    // three subband slots of the target unit depend on none of that.
    const std::size_t tail = static_cast<std::size_t>(3 * 32 * whole.decoder.OutputChannels());
    const std::size_t start = got.size() - tail;
    EXPECT_EQ(MaxDifference(reference, std::vector<std::int16_t>(got.begin() + static_cast<long>(start), got.end()),
                            static_cast<std::size_t>(target / 2) + start),
              0);
}

INSTANTIATE_TEST_SUITE_P(Streams, MpegSeek, ::testing::Values("l1-fl1.bit", "l2-fl11.bit", "l3-compl.bit"),
                         [](const auto& info) {
                             std::string s = info.param;
                             for (char& c : s)
                                 if (c == '-' || c == '.')
                                     c = '_';
                             return s;
                         });

TEST(MpegDecoder, SeekToTheStart)
{
    BRK_REQUIRE_MP3("l3-compl.bit");
    const std::string bytes = Stream("l3-compl.bit");
    OpenDecoder whole(bytes);
    const std::vector<std::int16_t> reference = ReadAll(whole.decoder);
    const int unit = whole.decoder.UnitBytes();

    // Right after opening, seeking to 0 only moves the read offset.
    OpenDecoder d(bytes);
    std::vector<std::int16_t> got(static_cast<std::size_t>(unit / 2));
    d.decoder.Read(got.data(), unit / 2);
    EXPECT_EQ(d.decoder.Seek(0), 0);
    d.decoder.Read(got.data(), unit);
    EXPECT_EQ(MaxDifference(reference, got), 0);

    // From a later unit, seeking back to 0 resets the synthesis and decodes the start again.
    std::vector<char> skip(static_cast<std::size_t>(10 * unit));
    d.decoder.Read(skip.data(), 10 * unit);
    EXPECT_EQ(d.decoder.Seek(0), 0);
    d.decoder.Read(got.data(), unit);
    EXPECT_EQ(MaxDifference(reference, got), 0);
    EXPECT_EQ(d.decoder.Seek(-5), 0);
    EXPECT_EQ(d.decoder.Seek(1 << 30), d.decoder.Length());
}

TEST(MpegDecoder, AStreamThatChangesItsFormatMidwayDecodesOnlyWhatMatchesTheFirstHeader)
{
    BRK_REQUIRE_MP3("l2-fl10.bit");
    BRK_REQUIRE_MP3("l2-fl13.bit");
    const std::string a = Stream("l2-fl10.bit"); // 32 kHz stereo
    const std::string b = Stream("l2-fl13.bit"); // 32 kHz mono: another mode
    BRK_REQUIRE_MP3("l1-fl1.bit");
    const std::string c = Stream("l1-fl1.bit"); // another layer
    OpenDecoder alone(a);
    const std::vector<std::int16_t> first = ReadAll(alone.decoder);
    OpenDecoder mixed(a + b + c + a);
    ASSERT_EQ(mixed.result, 0);
    const std::vector<std::int16_t> all = ReadAll(mixed.decoder);
    ASSERT_EQ(all.size(), 2 * first.size());
    EXPECT_EQ(MaxDifference(all, first, 0, first.size()), 0);
}

// A whole stream in free format: its first frame cannot be decoded, so opening fails, however many
// sync words its frames' data holds further on.
TEST(MpegDecoder, AStreamInFreeFormatDoesNotOpen)
{
    for (const char* name : {"l1-fl1.bit", "l2-fl10.bit", "l3-compl.bit", "l3-test45.bit"}) {
        BRK_REQUIRE_MP3(name);
        const std::string bytes = Stream(name);
        const std::string free = mpegtest::AsFreeFormat(bytes);
        ASSERT_NE(free, bytes) << name;
        OpenDecoder decoder(free);
        EXPECT_EQ(decoder.result, -1) << name;
        EXPECT_EQ(ReadAll(decoder.decoder).size(), 0u) << name;
        // For random-access and sequential input alike.
        EXPECT_EQ(OpenDecoder(free, 0, 0, false).result, -1) << name;
    }
}

TEST(MpegDecoder, RefusesWhatCannotOpen)
{
    BRK_REQUIRE_MP3("l2-fl10.bit");
    const std::string bytes = Stream("l2-fl10.bit");
    mpeg::FrameHeader header;
    ASSERT_TRUE(header.Parse((static_cast<unsigned char>(bytes[1]) << 16 | static_cast<unsigned char>(bytes[2]) << 8 |
                              static_cast<unsigned char>(bytes[3])) &
                             0x1fffff));
    const std::string frame = bytes.substr(0, static_cast<std::size_t>(header.FrameBytes()));
    // Byte 2: bit rate index (high nibble), sampling frequency index, padding, private bit.
    const unsigned char third = static_cast<unsigned char>(frame[2]);
    EXPECT_EQ(OpenDecoder(WithHeaderByte(frame, 2, third & 0x0f)).result, -1);          // free format
    EXPECT_EQ(OpenDecoder(WithHeaderByte(frame, 2, (third & 0x0f) | 0xf0)).result, -1); // bit rate 15
    EXPECT_EQ(OpenDecoder(WithHeaderByte(frame, 2, third | 0x0c)).result, -1);          // reserved frequency
    // MPEG 2.5 exists only for Layer III: version bits 00 on this Layer II frame.
    const unsigned char second = static_cast<unsigned char>(frame[1]);
    EXPECT_EQ(OpenDecoder(WithHeaderByte(frame, 1, second & 0xe7)).result, -1);
    EXPECT_EQ(OpenDecoder(std::string(3000, '\0')).result, -1);
    EXPECT_EQ(OpenDecoder(std::string()).result, -1);
    EXPECT_EQ(OpenDecoder(frame).result, 0);
}

TEST(MpegDecoder, FloatOutputCarriesTheSixteenBitScale)
{
    BRK_REQUIRE_MP3("l1-fl3.bit");
    const std::string bytes = Stream("l1-fl3.bit");
    OpenDecoder integer(bytes);
    OpenDecoder real(bytes, 0, 0, true, false);
    ASSERT_EQ(real.result, 0);
    EXPECT_EQ(real.decoder.UnitBytes(), 2 * integer.decoder.UnitBytes());
    std::vector<std::int16_t> a(1152 * 2);
    std::vector<float> f(1152 * 2);
    integer.decoder.Read(a.data(), 1152 * 4);
    real.decoder.Read(f.data(), 1152 * 8);
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(f[i], a[i], 0.5f) << i;
}

TEST(MpegAudioStream, ServesDecodedBytesThroughTheStreamInterface)
{
    BRK_REQUIRE_MP3("l2-fl12.bit");
    const std::string bytes = Stream("l2-fl12.bit");
    OpenDecoder reference(bytes);
    const std::vector<std::int16_t> all = ReadAll(reference.decoder);

    CMemoryStream input(bytes.data(), static_cast<int>(bytes.size()), 0);
    CMpegAudioStream stream;
    int rate = 0;
    bool stereo = false;
    ASSERT_EQ(stream.Open(&input, &rate, &stereo, true, 0, 0), 0);
    EXPECT_EQ(rate, 48000);
    EXPECT_TRUE(stereo);
    EXPECT_EQ(stream.GetMode() & (AUDIO_STREAM_READ | AUDIO_STREAM_RANDOM | AUDIO_STREAM_WRITE),
              AUDIO_STREAM_READ | AUDIO_STREAM_RANDOM);
    EXPECT_EQ(stream.Control(ASC_LENGTH, 0, 0), reference.decoder.Length());

    std::int16_t peeked[8] = {};
    std::int16_t read[8] = {};
    EXPECT_EQ(stream.Peek(peeked, 16), 16);
    EXPECT_EQ(stream.Read(read, 16), 16);
    EXPECT_TRUE(std::equal(peeked, peeked + 8, read));
    EXPECT_TRUE(std::equal(read, read + 8, all.begin()));
    EXPECT_EQ(stream.Write(read, 16), 0);

    EXPECT_EQ(stream.Seek(40000), 40000);
    EXPECT_EQ(stream.Read(read, 16), 16);
    EXPECT_TRUE(std::equal(read, read + 8, all.begin() + 20000));

    EXPECT_EQ(stream.Control(ASC_MPEG_SET_SKIP_PREROLL, 0, 1), 0);
    EXPECT_EQ(stream.Control(ASC_MPEG_SKIP_PREROLL, 0, 0), 1);
    EXPECT_EQ(stream.Control(ASC_MPEG_SET_SKIP_PREROLL, 0, 0), 1);
    const float gain = 1.0f;
    EXPECT_EQ(stream.Control(ASC_MPEG_SET_GAIN, reinterpret_cast<std::intptr_t>(&gain), 0), 0);

    // Reading to the end: short counts, then end of input.
    EXPECT_EQ(stream.Control(ASC_AT_END, 0, 0), 0);
    std::vector<char> rest(static_cast<std::size_t>(stream.GetLength()) + 10000);
    const int got = stream.Read(rest.data(), static_cast<int>(rest.size()));
    EXPECT_LT(got, static_cast<int>(rest.size()));
    EXPECT_EQ(stream.Control(ASC_AT_END, 0, 0), 1);
    EXPECT_EQ(stream.Control(ASC_END_OF_INPUT, 0, 0), 1);
    EXPECT_EQ(stream.Read(read, 16), 0);
}

TEST(MpegAudioStream, RefusesAnInputWithoutFrames)
{
    const std::string junk(5000, 'x');
    CMemoryStream input(junk.data(), static_cast<int>(junk.size()), 0);
    CMpegAudioStream stream;
    EXPECT_EQ(stream.Open(&input, nullptr, nullptr, true, 0, 0), -1);
    EXPECT_EQ(stream.Read(nullptr, 10), 0);
}
