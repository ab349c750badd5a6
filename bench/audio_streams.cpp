// Streams: one Update of two music streams and eight speech streams on the loopback device, and a
// seek 60 s into an Ogg Vorbis stream (which decodes and discards everything before the target).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/OggSource.h"
#include "audio/dsound/DirectSoundAudio.h"
#include "base/errors/ErrorLog.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "platform/sound/SoundDevice.h"
#include "tests/audio/OggChain.h"

namespace {

std::string Fixture(const char* name)
{
    // The fixture folder is found from this source file's own path: two folders up, then
    // tests/fixtures/audio. A file that cannot be opened yields an empty string, which the
    // benchmarks check so they can skip.
    std::filesystem::path path =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "fixtures" / "audio" / name;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_UpdateMusicAndSpeechStreams(benchmark::State& state)
{
    std::string music = Fixture("tone-1s-22k-stereo.ogg");
    std::string speech = Fixture("tone-quarter-44k-stereo.ogg");
    if (music.empty() || speech.empty()) {
        state.SkipWithError("fixtures not found");
        return;
    }
    // The loopback backend must be selected before the device is created; the default backend is
    // selected again at the end.
    plat::sound::SelectBackend(plat::sound::Backend::Loopback);
    CMemoryFileProvider files;
    files.Add("music.ogg", music);
    files.Add("speech.ogg", speech);
    CDirectSoundAudio device(nullptr, 2, 44100, 16, 0x101a);
    if (!device.HasOutput()) {
        state.SkipWithError("no loopback device");
        return;
    }
    std::vector<std::unique_ptr<CSoundStream>> streams;
    for (int i = 0; i < 2; ++i)
        streams.emplace_back(device.CreateOggStream("music.ogg", 8.0f, 128, 0x102));
    // Speech loops here so that every stream keeps playing for the whole measurement.
    for (int i = 0; i < 8; ++i)
        streams.emplace_back(device.CreateOggStream("speech.ogg", 0.5f, 64, 0x102));
    for (auto& s : streams)
        s->Play();
    // 735 frames is 44100 / 60, and the buffer holds two interleaved channels for each frame.
    std::vector<float> mix(735 * 2); // one frame of a 60 Hz game
    for (auto _ : state) {
        // The mix is rendered outside the timing, so only the streams' Update calls are measured.
        state.PauseTiming();
        device.GetDirectSound()->RenderLoopback(mix.data(), 735);
        state.ResumeTiming();
        for (auto& s : streams)
            benchmark::DoNotOptimize(s->Update());
    }
    // The streams are released before the default backend is selected again.
    streams.clear();
    plat::sound::SelectBackend(plat::sound::Backend::Default);
}
BENCHMARK(BM_UpdateMusicAndSpeechStreams)->Unit(benchmark::kMicrosecond);

void BM_OggSeekSixtySeconds(benchmark::State& state)
{
    std::string link = Fixture("tone-1s-22k-stereo.ogg");
    if (link.empty()) {
        state.SkipWithError("fixture not found");
        return;
    }
    std::string chain;
    // Seventy copies of the one-second link, each with its own serial from 100 to 169, form a
    // chain of about 70 s, so the 60 s target lies inside it.
    for (std::uint32_t i = 0; i < 70; ++i)
        chain += audiotest::WithSerial(link, 100 + i);
    CMemoryFileProvider files;
    files.Add("long.ogg", chain);
    COggSource source("long.ogg", 0);
    // Each iteration seeks to the same target, starting from where the previous seek left off.
    for (auto _ : state)
        benchmark::DoNotOptimize(source.SetPlayPosition(60.0f));
    state.counters["duration_s"] = source.GetDuration();
}
BENCHMARK(BM_OggSeekSixtySeconds)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A custom main, so this error-log setting is made before any benchmark runs.
    ErrorLog::SetFatalThrows(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
