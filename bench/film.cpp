// One 640 x 480 film frame: reading its Motion JPEG packet, decoding it and converting it to the BGRA
// picture the intro film shows. The film (two seconds at 15 frames a second, stereo PCM) is written
// once into build/bench/generated/ with the test film writer; at its end the film is opened again
// outside the timing.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/film/Film.h"
#include "tests/film/writer/TestFilm.h"

namespace {

const std::string& FilmPath()
{
    static const std::string path = [] {
        const std::filesystem::path folder = std::filesystem::path(BRK_BINARY_DIR) / "bench" / "generated";
        std::filesystem::create_directories(folder);
        const std::string p = (folder / "film-640x480.avi").string();
        brktest::TestFilmLayout film;
        film.width = 640;
        film.height = 480;
        if (!brktest::WriteTestFilm(p, film))
            return std::string();
        return p;
    }();
    return path;
}

void BM_FilmFrame640x480(benchmark::State& state)
{
    if (FilmPath().empty()) {
        state.SkipWithError("cannot write the film");
        return;
    }
    auto film = plat::film::Film::Open(FilmPath());
    if (film == nullptr) {
        state.SkipWithError("cannot open the film");
        return;
    }
    std::int16_t sound[4096];
    for (auto _ : state) {
        if (!film->NextFrame()) {
            state.PauseTiming();
            film = plat::film::Film::Open(FilmPath());
            state.ResumeTiming();
            film->NextFrame();
        }
        benchmark::DoNotOptimize(film->Pixels()[0]);
        while (film->TakeSound(sound, 2048) > 0) {
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FilmFrame640x480)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
