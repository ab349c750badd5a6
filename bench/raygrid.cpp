// Screen processes of analytic surfaces and dot clouds, one frame each, the renderer a recording fake
// (so only the engine's own work is measured):
//   BM_GridFrame/<columns>: a ray-traced grid over a sphere seen from inside with spherical texture
//     coordinates: rays per second.
//   BM_PlotterFrame/<dots>: a plotter of three waves per axis recomputing its dots: dots per second.
#include <benchmark/benchmark.h>

#include "base/filesystem/MemoryFileProvider.h"
#include "engine/dots/Plotter.h"
#include "engine/raytest/RtGrid.h"
#include "engine/scene/Camera.h"
#include "tests/engine/fakes/RecordingRenderer.h"

namespace {

void aim(camera_c& camera, renderer_c& renderer, float heading)
{
    camera.rotation = CVector3(heading, 0.3f, 0.0f);
    camera.update_transform(nullptr);
    camera.set_projection(&renderer);
    camera.get_view_matrix();
}

} // namespace

static void BM_GridFrame(benchmark::State& state)
{
    CMemoryFileProvider files;
    files.Add("sky.rto", "RTOBJECT\nSphere R=100\nMapping SPHERICAL AXIS=Y\n");
    brktest::RecordingRenderer renderer;
    renderer.set_screen_size(640, 480);
    const auto columns = static_cast<uint32_t>(state.range(0));
    rt_grid_c grid("sky", columns, columns * 3 / 4, "sky.rto", 50.0f, &renderer);
    camera_c camera("eye");
    float heading = 0.0f;
    for (auto _ : state) {
        renderer.log.clear();
        aim(camera, renderer, heading);
        grid.apply(&camera, 0.0f);
        heading += 0.01f;
    }
    state.SetItemsProcessed(state.iterations() * (columns + 1) * (columns * 3 / 4 + 1));
}
BENCHMARK(BM_GridFrame)->Arg(16)->Arg(32)->Arg(64);

static void BM_PlotterFrame(benchmark::State& state)
{
    CMemoryFileProvider files;
    files.Add("p.plt", "PLOTTER\nSpeed 0.1\nRotation {0 1 0}\n"
                       "AddWave X AM_BASE=1 FM_BASE=1\nAddWave X AM_BASE=0.3 FM_BASE=3 AM_AMP=0.1 AM_FREQ=5\n"
                       "AddWave X AM_BASE=0.1 FM_BASE=7 PHASE=30\nAddWave Y AM_BASE=1 FM_BASE=2\n"
                       "AddWave Y AM_BASE=0.2 FM_BASE=5\nAddWave Y AM_BASE=0.1 FM_BASE=9\n"
                       "AddWave Z AM_BASE=1 FM_BASE=3\nAddWave Z AM_BASE=0.5 FM_BASE=1 FM_AMP=1 FM_FREQ=3\n"
                       "AddWave Z AM_BASE=0.1 FM_BASE=11\nColorBase {0.5 0.5 0.5}\nColorAmplitude {0.5 0.5 0.5}\n"
                       "ColorFrequency {1 2 3}\n");
    brktest::RecordingRenderer renderer;
    renderer.set_screen_size(640, 480);
    const auto dots = static_cast<uint32_t>(state.range(0));
    plotter_c plotter("p", "p.plt", dots, 1, 1000, 0.003f, 0.003f, 1, 1, false, false, 0, 30, &renderer);
    camera_c camera("eye");
    aim(camera, renderer, 0.0f);
    float t = 0.0f;
    for (auto _ : state) {
        renderer.log.clear();
        plotter.apply(&camera, t);
        t += 1.0f / 60.0f;
    }
    state.SetItemsProcessed(state.iterations() * dots);
}
BENCHMARK(BM_PlotterFrame)->Arg(1000)->Arg(10000);
BENCHMARK_MAIN();
