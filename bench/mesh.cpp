// Meshes lit on the processor:
//   BM_MeshSceneRender: scene_c::render of 500 meshes of 100 triangles (50,000 triangles), smooth
//     shaded with two point lights of limited range, through the recording fake renderer (which
//     sorts the frame's objects and records their drawing calls). Counters: triangles and vertices
//     lit per second.
#include <benchmark/benchmark.h>

#include "bench/mesh_builders.h"

static void BM_MeshSceneRender(benchmark::State& state)
{
    brkbench::fake_renderer_c renderer;
    auto scene = brkbench::make_scene(&renderer, 2);
    brkbench::add_mesh_field(*scene, &renderer, 500, 100);
    float t = 0.0f;
    for (auto _ : state) {
        renderer.log.clear();
        scene->render(t);
        t += 1.0f / 60.0f;
        benchmark::DoNotOptimize(scene->object_table().count());
    }
    const int triangles = scene->get_visible_primitive_count(3);
    state.counters["objects"] = static_cast<double>(scene->object_table().count());
    state.counters["triangles"] =
        benchmark::Counter(static_cast<double>(triangles) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeshSceneRender)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
