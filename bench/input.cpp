// The input recorder and player: a 100,000-line recording read and replayed into a level with no
// windows and no environments (lines per second), and the recorder's cost per event, with the heap
// allocations it makes per event (none expected: lines are formatted on the stack into the file's
// buffer).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "base/filesystem/MemoryFileProvider.h"
#include "interface/UiPlayer.h"
#include "interface/UiRecorder.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/level/Layout.h"
#include "bench/AllocationCounter.h"

namespace {

constexpr int kLines = 100000;

// A recording of the mix a player makes: mostly mouse moves, with clicks, keys, wheel and camera lines.
std::string make_recording()
{
    std::string text = "UI_REGISTER\n\n";
    char line[192];
    for (int i = 0; i < kLines; ++i) {
        const double t = 0.016667 * (i / 8);
        switch (i % 8) {
        case 0:
            std::snprintf(line, sizeof line, "Camera %.9g POSITION={%.9g 250 -1200.5} ROTATION={%.9g -35 0}\n", t,
                          i * 0.01, i * 0.001);
            break;
        case 1: std::snprintf(line, sizeof line, "MouseWheel %.9g DELTA=1\n", t); break;
        case 2: std::snprintf(line, sizeof line, "LeftMouseButtonDown %.9g\n", t); break;
        case 3: std::snprintf(line, sizeof line, "KeyDown %.9g CODE=%d\n", t, 65 + i % 26); break;
        default:
            std::snprintf(line, sizeof line, "MouseMove %.9g X=%.9g Y=0.376543 DELTA_X=0.00125 DELTA_Y=-0.0025\n", t,
                          (i % 1000) * 0.001);
        }
        text += line;
    }
    return text;
}

void BM_ReplayRecording(benchmark::State& state)
{
    CMemoryFileProvider files;
    files.Add("bench.rec", make_recording());
    brktest::RecordingRenderer renderer;
    rts_layout_c level("Bench", &renderer, nullptr, nullptr, nullptr, nullptr, "");
    level.activate();
    for (auto _ : state) {
        rts_ui_player_c player("Play", &level, "bench.rec");
        player.render(1.0e6f, 0.02f, 0.0f);
        benchmark::DoNotOptimize(player.get_next_index());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.SetLabel("items = recording lines");
}
BENCHMARK(BM_ReplayRecording)->Unit(benchmark::kMillisecond);

void BM_RecordEvent(benchmark::State& state)
{
    const std::string path = (std::filesystem::temp_directory_path() / "brk_bench_input.rec").string();
    brktest::RecordingRenderer renderer;
    rts_layout_c level("Bench", &renderer, nullptr, nullptr, nullptr, nullptr, "");
    rts_ui_recorder_c recorder("Rec", &level, path.c_str());
    float time = 0.0f;
    long events = 0;
    long allocations = 0;
    for (auto _ : state) {
        // One frame of events: moves, a click and a key, then the frame's end flushes.
        recorder.update(time, 0.016667f);
        const long before = g_allocations.load(std::memory_order_relaxed);
        for (int i = 0; i < 6; ++i)
            recorder.mouse_move(0.001f * i, 0.5f, 0.00125f, -0.0025f);
        recorder.left_button_down();
        recorder.key_down(65);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        recorder.render(time, 0.016667f, 0.0f);
        events += 8;
        time += 0.016667f;
    }
    state.SetItemsProcessed(events);
    state.counters["allocations_per_event"] = static_cast<double>(allocations) / static_cast<double>(events);
    std::filesystem::remove(path);
}
BENCHMARK(BM_RecordEvent);

} // namespace

BENCHMARK_MAIN();
