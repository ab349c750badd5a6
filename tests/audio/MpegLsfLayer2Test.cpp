// MPEG-2 (low sampling frequency) Layer II at 16, 22.05 and 24 kHz, mono and stereo: streams made
// at set-up by libavcodec's mp2 encoder (written to the build folder), decoded by our decoder and by
// libmpg123 as the oracle, compared to the standard's full-accuracy criterion.

#include <gtest/gtest.h>

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/film/FfmpegLibraries.h"
#include "tests/audio/MpegTestSupport.h"

using mpegtest::OpenDecoder;
using mpegtest::ReadAll;

namespace {

struct StreamCase {
    int rate;
    int channels;
    int kbps;
};

void PrintTo(const StreamCase& c, std::ostream* out)
{
    *out << c.rate << " Hz, " << c.channels << " channel(s), " << c.kbps << " kbit/s";
}

// Two seconds of a test signal that spreads over the whole band and over many levels: tones from
// 60 Hz up to near the band's edge with slowly moving amplitudes, a sweep and a little noise, the
// right channel different from the left.
std::vector<std::int16_t> TestSignal(int rate, int channels)
{
    const int frames = 2 * rate;
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(frames * channels));
    const double pi = 3.14159265358979323846;
    std::uint32_t noise = 12345;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        for (int ch = 0; ch < channels; ++ch) {
            double v = 0.0;
            for (int k = 0; k < 12; ++k) {
                const double f = 60.0 * std::pow(1.6, k) * (1.0 + 0.07 * ch);
                if (f >= 0.48 * rate)
                    break;
                const double level = 0.04 * (1.0 + std::sin(2 * pi * (0.3 + 0.1 * k) * t + k + ch));
                v += level * std::sin(2 * pi * f * t);
            }
            const double sweep = 0.45 * rate * t / 2.0;
            v += 0.08 * std::sin(2 * pi * sweep * t);
            noise = noise * 1664525u + 1013904223u;
            v += 0.01 * (double(noise >> 8) / double(1u << 24) - 0.5);
            pcm[static_cast<std::size_t>(i * channels + ch)] = static_cast<std::int16_t>(std::lround(v * 32767.0));
        }
    }
    return pcm;
}

// The mp2 encoder's stream of the test signal, or an empty string when the encoder refuses (or the
// libraries cannot be loaded).
std::string Encode(const StreamCase& c)
{
    if (plat::film::LoadFfmpeg() == nullptr)
        return {};
    const AVCodec* codec = plat::film::Ffmpeg().avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (!codec)
        return {};
    AVCodecContext* context = plat::film::Ffmpeg().avcodec_alloc_context3(codec);
    context->bit_rate = c.kbps * 1000;
    context->sample_rate = c.rate;
    context->sample_fmt = AV_SAMPLE_FMT_S16;
    plat::film::Ffmpeg().av_channel_layout_default(&context->ch_layout, c.channels);
    std::string stream;
    if (plat::film::Ffmpeg().avcodec_open2(context, codec, nullptr) == 0) {
        AVFrame* frame = plat::film::Ffmpeg().av_frame_alloc();
        AVPacket* packet = plat::film::Ffmpeg().av_packet_alloc();
        frame->nb_samples = context->frame_size;
        frame->format = context->sample_fmt;
        plat::film::Ffmpeg().av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
        plat::film::Ffmpeg().av_frame_get_buffer(frame, 0);
        const std::vector<std::int16_t> pcm = TestSignal(c.rate, c.channels);
        const std::size_t frameValues = static_cast<std::size_t>(context->frame_size * c.channels);
        auto drain = [&] {
            while (plat::film::Ffmpeg().avcodec_receive_packet(context, packet) == 0) {
                stream.append(reinterpret_cast<const char*>(packet->data), static_cast<std::size_t>(packet->size));
                plat::film::Ffmpeg().av_packet_unref(packet);
            }
        };
        for (std::size_t at = 0; at + frameValues <= pcm.size(); at += frameValues) {
            plat::film::Ffmpeg().av_frame_make_writable(frame);
            std::copy_n(pcm.data() + at, frameValues, reinterpret_cast<std::int16_t*>(frame->data[0]));
            if (plat::film::Ffmpeg().avcodec_send_frame(context, frame) != 0)
                break;
            drain();
        }
        plat::film::Ffmpeg().avcodec_send_frame(context, nullptr);
        drain();
        plat::film::Ffmpeg().av_packet_free(&packet);
        plat::film::Ffmpeg().av_frame_free(&frame);
    }
    plat::film::Ffmpeg().avcodec_free_context(&context);
    return stream;
}

std::vector<std::int16_t> DecodeWithMpg123(const std::string& stream, int rate, int channels)
{
    std::vector<std::int16_t> samples;
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle)
        return samples;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(handle);
    mpg123_format(handle, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(handle);
    std::vector<unsigned char> out(1 << 16);
    std::size_t done = 0;
    int rc = mpg123_decode(handle, reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), out.data(),
                           out.size(), &done);
    for (;;) {
        const std::size_t old = samples.size();
        samples.resize(old + done / 2);
        std::copy_n(reinterpret_cast<const std::int16_t*>(out.data()), done / 2, samples.data() + old);
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT)
            break;
        rc = mpg123_decode(handle, nullptr, 0, out.data(), out.size(), &done);
    }
    mpg123_delete(handle);
    return samples;
}

class MpegLsfLayer2 : public ::testing::TestWithParam<StreamCase> {};

TEST_P(MpegLsfLayer2, DecodesToFullAccuracyOfTheOracle)
{
    const StreamCase c = GetParam();
    const std::string stream = Encode(c);
    ASSERT_FALSE(stream.empty()) << "the mp2 encoder refused " << c.rate << " Hz";
    // Kept in the build folder for a look with other tools.
    const std::filesystem::path folder = std::filesystem::path(BRK_BINARY_DIR) / "tests" / "generated";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / ("lsf-l2-" + std::to_string(c.rate) + "-" + std::to_string(c.channels) + "-" +
                            std::to_string(c.kbps) + ".mp2"),
                  std::ios::binary)
        .write(stream.data(), static_cast<std::streamsize>(stream.size()));

    // The stream is what it should be: MPEG-2 Layer II at the asked rate.
    mpeg::FrameHeader header;
    ASSERT_TRUE(header.Parse((static_cast<unsigned char>(stream[1]) << 16 | static_cast<unsigned char>(stream[2]) << 8 |
                              static_cast<unsigned char>(stream[3])) &
                             0x1fffff));
    ASSERT_EQ(header.version, 1);
    ASSERT_EQ(header.layer, 1);

    OpenDecoder ours(stream);
    ASSERT_EQ(ours.result, 0);
    EXPECT_EQ(ours.rate, c.rate);
    EXPECT_EQ(ours.stereo, c.channels == 2);
    const std::vector<std::int16_t> decoded = ReadAll(ours.decoder);
    const std::vector<std::int16_t> oracle = DecodeWithMpg123(stream, c.rate, c.channels);
    ASSERT_GT(oracle.size(), static_cast<std::size_t>(c.rate));
    EXPECT_EQ(decoded.size(), oracle.size());

    const std::size_t n = std::min(decoded.size(), oracle.size());
    double sum = 0.0;
    double level = 0.0;
    int worst = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int d = std::abs(int{decoded[i]} - int{oracle[i]});
        sum += double(d) * d;
        level += double(oracle[i]) * oracle[i];
        worst = std::max(worst, d);
    }
    // The signal is there (not silence on both sides), and ours follows it.
    EXPECT_GT(std::sqrt(level / double(n)), 1000.0);
    const double rms = std::sqrt(sum / double(n)) / 32768.0;
    EXPECT_LT(rms, std::pow(2.0, -15) / std::sqrt(12.0)) << "RMS " << rms;
    EXPECT_LE(worst, 2);
}

INSTANTIATE_TEST_SUITE_P(Rates, MpegLsfLayer2,
                         ::testing::Values(StreamCase{16000, 1, 64}, StreamCase{16000, 2, 128},
                                           StreamCase{22050, 1, 80}, StreamCase{22050, 2, 160},
                                           StreamCase{24000, 1, 96}, StreamCase{24000, 2, 160},
                                           StreamCase{24000, 2, 48}),
                         [](const auto& info) {
                             return std::to_string(info.param.rate) +
                                    (info.param.channels == 1 ? "_mono_" : "_stereo_") +
                                    std::to_string(info.param.kbps) + "k";
                         });

} // namespace
