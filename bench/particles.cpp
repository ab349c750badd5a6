// Particle emitters:
//   BM_Particles1000: one frame of a volcano emitter of 1,000 sprite particles (place, prepare,
//     sort, draw through the recording fake renderer) at 60 frames a second; particles per second.
//   BM_ParticlesUpdateOnly: the emitter's own prepare_frame of the same 1,000 particles, without
//     the scene around it.
#include <benchmark/benchmark.h>

#include "bench/mesh_builders.h"
#include "engine/emitter/Emitter.h"
#include "engine/sprite/Sprite.h"

namespace {

emitter_c* make_fountain(renderer_c* r)
{
    auto* e = new emitter_c("fountain", r);
    e->rotation = CVector3(0.0f, -1.5707964f, 0.0f); // own Z turned to point up
    e->set_velocity_range(8.0f, 12.0f);
    e->set_angle_range(0.0f, 0.6f);
    e->set_radius(0.5f);
    e->set_lifetime_range(1.0f, 2.0f);
    e->set_particle_count(1000);
    auto* spark = new sprite_c("spark", r);
    vector3_set(spark->scale, 0.1f);
    e->set_particle_object(spark);
    return e;
}

} // namespace

static void BM_Particles1000(benchmark::State& state)
{
    brkbench::fake_renderer_c renderer;
    auto scene = brkbench::make_scene(&renderer, 0);
    scene->insert_object(make_fountain(&renderer));
    float t = 0.0f;
    for (auto _ : state) {
        renderer.log.clear();
        scene->render(t);
        t += 1.0f / 60.0f;
    }
    state.counters["drawn"] = static_cast<double>(scene->object_table().count());
    state.counters["particles"] = benchmark::Counter(1000.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Particles1000)->Unit(benchmark::kMicrosecond);

static void BM_ParticlesUpdateOnly(benchmark::State& state)
{
    brkbench::fake_renderer_c renderer;
    auto scene = brkbench::make_scene(&renderer, 0);
    std::unique_ptr<emitter_c> e(make_fountain(&renderer));
    camera_c* camera = scene->cameras().head();
    renderer.set_screen_size(1024, 768);
    camera->update_transform(nullptr);
    camera->set_projection(&renderer);
    camera->get_view_matrix();
    object_table_c table;
    float t = 0.0f;
    e->update_transform(nullptr);
    for (auto _ : state) {
        table.clear();
        e->set_time(t);
        e->prepare_frame(table, scene.get(), camera, 0.0f, 0);
        t += 1.0f / 60.0f;
    }
    state.counters["in table"] = static_cast<double>(table.count());
}
BENCHMARK(BM_ParticlesUpdateOnly)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
