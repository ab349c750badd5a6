// The world model's per-tick and per-frame walks: one environment tick over 1,000 idle objects, and a
// level frame (update and render) over its windows, environments and HUD.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Species.h"

namespace {

constexpr int kObjects = 1000;

void BM_EnvironmentTick(benchmark::State& state)
{
    brktest::RecordingRenderer renderer;
    rts_species_c side("Side");
    std::vector<std::unique_ptr<rts_object_c>> objects;
    for (int i = 0; i < kObjects; ++i) {
        objects.push_back(std::make_unique<rts_object_c>("unit"));
        objects.back()->side = (i % 2) ? &side : nullptr;
    }
    {
        rts_layout_c level("Bench", &renderer, nullptr, nullptr, nullptr, nullptr, "");
        auto* environment = new rts_environment_c("E", &level, &renderer, nullptr, nullptr);
        level.add_environment(environment);
        for (auto& o : objects)
            environment->add_object(o.get());
        float time = 0.0f;
        for (auto _ : state) {
            environment->update(time, 0.05f);
            time += 0.05f;
        }
        state.SetItemsProcessed(state.iterations() * kObjects);
    }
}
BENCHMARK(BM_EnvironmentTick);

void BM_FrameRenderWalk(benchmark::State& state)
{
    brktest::RecordingRenderer renderer;
    renderer.set_screen_size(1024, 768);
    rts_layout_c level("Bench", &renderer, nullptr, nullptr, nullptr, nullptr, "");
    for (int i = 0; i < 8; ++i)
        level.add(new rts_window_c("window"));
    for (int e = 0; e < 3; ++e) {
        auto* environment = new rts_environment_c("E", &level, &renderer, nullptr, nullptr);
        auto* scene = new scene_c("S", &renderer);
        scene->far_clip_plane = 1000.0f;
        scene->add_camera(new camera_c("C"));
        environment->set_scene(scene);
        for (int i = 0; i < 12; ++i)
            environment->hud().add(new rts_window_c("hud"));
        level.add_environment(environment);
    }
    level.activate();
    level.set_active_environment(level.environments()[0].get());
    float time = 0.0f;
    const float dt = 1.0f / 60.0f;
    for (auto _ : state) {
        if (level.update(time, dt))
            level.render(time, dt, 0.0f);
        renderer.log.clear();
        time += dt;
    }
    level.deactivate();
}
BENCHMARK(BM_FrameRenderWalk);

} // namespace

BENCHMARK_MAIN();
