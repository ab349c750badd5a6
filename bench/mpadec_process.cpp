// MPEG audio decoding as a whole process: the mpadec tool against the mpg123 command (-q -s, output
// discarded) on the same four-minute stream of each layer, CPU time (user + system) of the child
// process counted, start-up, reading, writing and page faults included. The ratio per layer, ours
// over the command's, is printed at the end (bench_mpeg gives the ratio within one process).
//
// The streams are made once in the build folder: Layer I from a conformance stream repeated, Layers
// II and III by libavcodec's mp2 and libmp3lame encoders from a synthetic piece of music. The mpg123
// command comes from the system (Debian package mpg123); without it the benchmarks are skipped.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchTimes.h"

extern char** environ;

namespace {

constexpr int kSeconds = 240;
constexpr int kRate = 44100;

std::filesystem::path Folder() { return std::filesystem::path(BRK_BINARY_DIR) / "bench" / "generated"; }

// Four minutes of stereo music-like sound: changing chords with harmonics and noise beats.
void Synthesise(long frame, float* left, float* right, std::uint32_t& noise)
{
    const double t = double(frame) / kRate;
    const double base[4] = {110.0, 146.8, 164.8, 130.8};
    const double root = base[static_cast<int>(t / 2.0) % 4];
    const double pi = 3.14159265358979323846;
    for (int ch = 0; ch < 2; ++ch) {
        double s = 0.0;
        for (int h = 1; h < 12; ++h)
            s += 0.05 / h * std::sin(2 * pi * root * h * (1.0 + 0.003 * ch) * t);
        for (int h = 1; h < 8; ++h)
            s += 0.03 / h * std::sin(2 * pi * root * 1.5 * h * t + ch);
        noise = noise * 1664525u + 1013904223u;
        const double beat = std::fmod(t, 0.5);
        s += (beat < 0.05 ? 0.3 * (1.0 - beat / 0.05) : 0.01) * (double(noise >> 8) / 16777216.0 - 0.5);
        (ch ? *right : *left) = static_cast<float>(s);
    }
}

// Encodes the piece with a libavcodec encoder; answers false when it is missing.
bool Encode(const char* encoder, int kbps, const std::filesystem::path& path)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (!codec)
        return false;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->bit_rate = kbps * 1000;
    context->sample_rate = kRate;
    context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&context->ch_layout, 2);
    bool ok = avcodec_open2(context, codec, nullptr) == 0;
    if (ok) {
        std::ofstream out(path, std::ios::binary);
        AVFrame* frame = av_frame_alloc();
        AVPacket* packet = av_packet_alloc();
        frame->nb_samples = context->frame_size;
        frame->format = context->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
        av_frame_get_buffer(frame, 0);
        auto drain = [&] {
            while (avcodec_receive_packet(context, packet) == 0) {
                out.write(reinterpret_cast<const char*>(packet->data), packet->size);
                av_packet_unref(packet);
            }
        };
        std::uint32_t noise = 1;
        for (long at = 0; at < long{kSeconds} * kRate && ok; at += context->frame_size) {
            av_frame_make_writable(frame);
            for (int i = 0; i < context->frame_size; ++i) {
                float l = 0.0f, r = 0.0f;
                Synthesise(at + i, &l, &r, noise);
                switch (context->sample_fmt) {
                case AV_SAMPLE_FMT_S16:
                    reinterpret_cast<std::int16_t*>(frame->data[0])[2 * i] = static_cast<std::int16_t>(l * 32767);
                    reinterpret_cast<std::int16_t*>(frame->data[0])[2 * i + 1] = static_cast<std::int16_t>(r * 32767);
                    break;
                case AV_SAMPLE_FMT_S16P:
                    reinterpret_cast<std::int16_t*>(frame->data[0])[i] = static_cast<std::int16_t>(l * 32767);
                    reinterpret_cast<std::int16_t*>(frame->data[1])[i] = static_cast<std::int16_t>(r * 32767);
                    break;
                case AV_SAMPLE_FMT_FLTP:
                    reinterpret_cast<float*>(frame->data[0])[i] = l;
                    reinterpret_cast<float*>(frame->data[1])[i] = r;
                    break;
                case AV_SAMPLE_FMT_S32P:
                    reinterpret_cast<std::int32_t*>(frame->data[0])[i] = static_cast<std::int32_t>(l * 2147483647.0);
                    reinterpret_cast<std::int32_t*>(frame->data[1])[i] = static_cast<std::int32_t>(r * 2147483647.0);
                    break;
                default: ok = false; break;
                }
            }
            avcodec_send_frame(context, frame);
            drain();
        }
        avcodec_send_frame(context, nullptr);
        drain();
        av_packet_free(&packet);
        av_frame_free(&frame);
    }
    avcodec_free_context(&context);
    if (!ok)
        std::filesystem::remove(path);
    return ok;
}

bool RepeatConformanceStream(const std::filesystem::path& path)
{
    std::ifstream in(std::filesystem::path(BRK_TESTDATA_DIR) / "mp3" / "l1-fl2.bit",
                     std::ios::binary); // 44.1 kHz stereo
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string stream = bytes.str();
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 540; ++i) // 0.444 s each
        out << stream;
    return true;
}

// The stream of one layer, made on first use.
std::string StreamPath(int layer)
{
    static std::map<int, std::string> made;
    const auto found = made.find(layer);
    if (found != made.end())
        return found->second;
    std::filesystem::create_directories(Folder());
    const std::filesystem::path path = Folder() / ("music-4min.mp" + std::to_string(layer));
    bool ok = std::filesystem::exists(path);
    if (!ok)
        ok = layer == 1 ? RepeatConformanceStream(path) : Encode(layer == 2 ? "mp2" : "libmp3lame", 192, path);
    return made[layer] = ok ? path.string() : std::string();
}

std::string FindOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Runs the program with standard output and error discarded; answers its CPU time in seconds, or
// a negative value when it did not end well.
double RunChild(const std::vector<std::string>& args)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1.0;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    return double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec) +
           (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) * 1e-6;
}

void RunProcess(benchmark::State& state, bool ours)
{
    const int layer = static_cast<int>(state.range(0));
    const std::string stream = StreamPath(layer);
    if (stream.empty()) {
        state.SkipWithError("stream could not be made (shared material or encoder missing)");
        return;
    }
    std::vector<std::string> args;
    if (ours) {
        args = {std::string(BRK_BINARY_DIR) + "/tools/mpadec", stream, "/dev/null"};
    } else {
        const std::string command = FindOnPath("mpg123");
        if (command.empty()) {
            state.SkipWithError("the mpg123 command is not installed");
            return;
        }
        args = {command, "-q", "-s", stream};
    }
    for (auto _ : state) {
        const double seconds = RunChild(args);
        if (seconds < 0.0) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_Mpadec(benchmark::State& state) { RunProcess(state, true); }
void BM_Mpg123Command(benchmark::State& state) { RunProcess(state, false); }

BENCHMARK(BM_Mpadec)->DenseRange(1, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Mpg123Command)->DenseRange(1, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    // Each run's manual time is the child's CPU time (user + system).
    return brkbench::RunAndPrintRatios(argc, argv, [](const brkbench::TimeKeepingReporter& times) {
        for (int layer = 1; layer <= 3; ++layer) {
            const brkbench::RunTimes* ours = times.Find("BM_Mpadec/" + std::to_string(layer));
            const brkbench::RunTimes* theirs = times.Find("BM_Mpg123Command/" + std::to_string(layer));
            if (ours == nullptr || theirs == nullptr || theirs->real <= 0)
                continue;
            std::printf("Layer %d, whole process: mpadec CPU time / mpg123's = %.2f (%.1f ms against %.1f ms)\n", layer,
                        ours->real / theirs->real, ours->real, theirs->real);
        }
    });
}
