// The music generator's cost per track: rendering (synthesis, sequencing, the periodic echo) and Ogg
// Vorbis encoding of the longest track, the menu's 30 seconds, at the rate the game's files use.
#include <benchmark/benchmark.h>

#include "tools/musicgen/MusicGen.h"

namespace {

constexpr int kRate = 44100;

void BM_RenderMenuTrack(benchmark::State& state)
{
    for (auto _ : state) {
        musicgen::Pcm pcm = musicgen::Render("menu", kRate);
        benchmark::DoNotOptimize(pcm.samples.data());
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(musicgen::FindTrack("menu")->length, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RenderMenuTrack)->Unit(benchmark::kMillisecond);

void BM_EncodeMenuTrack(benchmark::State& state)
{
    const musicgen::Pcm pcm = musicgen::Render("menu", kRate);
    for (auto _ : state) {
        std::string ogg = musicgen::EncodeOgg(pcm, 0.3f);
        benchmark::DoNotOptimize(ogg.data());
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(musicgen::FindTrack("menu")->length, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EncodeMenuTrack)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
