// Lens flares behind objects:
//   BM_FlareOcclusion: the nine occlusion rays of one flare through a scene of 200 meshes of 100
//     triangles (20,000 triangles, every mesh in view) after a frame has been prepared.
//   BM_FlareFrame: a whole scene_c::render of the same scene with the flare in it.
#include <benchmark/benchmark.h>

#include "bench/mesh_builders.h"
#include "engine/flare_object/Flare.h"

namespace {

struct flare_scene_c {
    brkbench::fake_renderer_c renderer;
    std::unique_ptr<scene_c> scene = brkbench::make_scene(&renderer, 1);
    flare_c* flare = new flare_c("sun", &renderer);
    flare_scene_c()
    {
        brkbench::add_mesh_field(*scene, &renderer, 200, 100);
        flare->flags |= flare_c::FADE_BEHIND_OBJECTS;
        flare->position = CVector3(0.5f, -8.0f, 30.0f); // behind a tile of the field
        scene->insert_object(flare);
        scene->render(0.0f);
    }
};

} // namespace

static void BM_FlareOcclusion(benchmark::State& state)
{
    flare_scene_c f;
    camera_c& camera = *f.scene->get_selected_camera();
    const CVector3 p = camera.view_matrix.TransformPoint(f.flare->world_position);
    float factor = 0.0f;
    for (auto _ : state) {
        factor = flare_c::occlusion_factor(f.scene.get(), camera, p);
        benchmark::DoNotOptimize(factor);
    }
    state.counters["factor"] = factor;
}
BENCHMARK(BM_FlareOcclusion)->Unit(benchmark::kMicrosecond);

static void BM_FlareFrame(benchmark::State& state)
{
    flare_scene_c f;
    for (auto _ : state) {
        f.renderer.log.clear();
        f.scene->render(0.0f);
    }
    state.counters["visibility"] = f.flare->last_visibility;
}
BENCHMARK(BM_FlareFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
