// The object behaviours in the environment's tick: idle soldiers of two sides that each look over the
// whole environment for something to attack every tick (100, 500 and 1,000 of them), a working economy
// of harvesters, ore and depots, and a factory whose turret waits for a place out of the enemy's guns.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/scene/Scene.h"
#include "simulation/World.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace {

struct Field {
    rts_species_c red{"red"};
    rts_species_c green{"green"};
    brktest::RecordingRenderer renderer;
    std::unique_ptr<rts_environment_c> environment;
    std::vector<std::unique_ptr<rts_object_c>> prototypes;
    float time = 0.0f;

    Field()
    {
        simulation::register_world_maker();
        environment = std::make_unique<rts_environment_c>("E", nullptr, &renderer, nullptr, nullptr);
        auto* scene = new scene_c("S", &renderer);
        scene->far_clip_plane = 40000.0f;
        environment->set_scene(scene);
        for (rts_species_c* s : {&red, &green}) {
            s->sensor_range = 1000.0f; // every unit sees the whole field
            s->harvest_efficiency = 5.0f;
            s->hydrogenium_quality = 1.0f;
        }
    }
    ~Field()
    {
        environment.reset();
        world_simulation::register_world_maker(nullptr);
    }
    rts_object_c* kind(uint32_t flags, rts_species_c* side, float radius)
    {
        prototypes.push_back(std::make_unique<rts_object_c>("kind", nullptr, side));
        rts_object_c* p = prototypes.back().get();
        p->class_flags = flags;
        p->radius = radius;
        rts_physical_object_c* b = p->get_body();
        b->set_speed_limit(10.0f);
        b->set_acceleration(10.0f);
        b->set_deceleration(4.0f);
        b->set_turning_acceleration(8.0f);
        return p;
    }
    rts_object_c* put(rts_object_c* kind_of, const CVector3& at)
    {
        rts_object_c* o = kind_of->clone();
        o->position = at;
        o->get_body()->set_position(at);
        o->get_body()->set_goal_point(at);
        environment->add_object(o);
        return o;
    }
    void tick()
    {
        time += 0.05f;
        environment->update(time, 0.05f);
    }
};

// Quiet soldiers at tactics 0: each sees every enemy and finds none engaged, so every tick every one of
// them searches again.
void BM_TickWithIdleSoldiersSearching(benchmark::State& state)
{
    Field f;
    rts_object_c* red = f.kind(OBJECT_MILITARY | OBJECT_KAMIKAZE, &f.red, 2.0f);
    rts_object_c* green = f.kind(OBJECT_MILITARY | OBJECT_KAMIKAZE, &f.green, 2.0f);
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i)
        f.put(i % 2 == 0 ? red : green,
              CVector3(30.0f * static_cast<float>(i % 40), 0.0f, 30.0f * static_cast<float>(i / 40)));
    f.tick();
    for (auto _ : state)
        f.tick();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TickWithIdleSoldiersSearching)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

// 100 harvesters on 50 large ore deposits: the harvest steps, the loading and the source choice (the
// "loading" counter tells how many load while measured).
void BM_TickWithHarvestersAtWork(benchmark::State& state)
{
    Field f;
    rts_object_c* harvester = f.kind(OBJECT_HARVESTER | OBJECT_MANEUVERABLE, &f.red, 2.0f);
    harvester->capacity = 1.0e9f;                          // never full
    harvester->harvest_place = CVector3(0.0f, 0.0f, 7.0f); // stops clear of a deposit's radius
    rts_object_c* ore = f.kind(0, nullptr, 4.0f);
    ore->get_body()->set_speed_limit(0.0f); // deposits stand still: the harvesters keep up with them
    ore->get_body()->set_acceleration(0.0f);
    ore->get_body()->set_deceleration(0.0f);
    ore->get_body()->set_turning_acceleration(0.0f);
    ore->resource_kind = RESOURCE_HYDROGENIUM;
    ore->capacity = 1.0e9f;
    ore->fill_fraction = 1.0f;
    rts_object_array_t harvesters;
    rts_object_array_t ores;
    for (int i = 0; i < 50; ++i)
        ores.push_back(f.put(ore, CVector3(40.0f * static_cast<float>(i), 0.0f, 200.0f)));
    for (int i = 0; i < 100; ++i)
        harvesters.push_back(f.put(harvester, CVector3(20.0f * static_cast<float>(i), 0.0f, 0.0f)));
    f.environment->harvest(ores, harvesters, true);
    for (int i = 0; i < 2000; ++i)
        f.tick(); // half of them load by now, the other half wait for a free deposit
    int loading = 0;
    for (rts_object_c* h : harvesters)
        loading += h->get_behaviour()->is_collecting() ? 1 : 0;
    state.counters["loading"] = static_cast<double>(loading);
    for (auto _ : state)
        f.tick();
    state.SetItemsProcessed(state.iterations() * 150);
}
BENCHMARK(BM_TickWithHarvestersAtWork)->Unit(benchmark::kMicrosecond);

// A factory of red's whose paid turret has no place: its launch's destination is built over, and every
// place of the 24 rings about it lies within the guns of a green tower ahead, while `n` green units stand
// about the field beyond them. Every tick the launch looks over its rings again and keeps the turret;
// the "allocs" counter tells the allocations per tick (none once the search's list has grown).
void BM_TickWithATurretHeldByTheEnemysGuns(benchmark::State& state)
{
    Field f;
    f.red.production_efficiency = 1000.0f;
    f.red.set_fund(1.0e6);
    rts_object_c* factory_kind = f.kind(OBJECT_FACTORY, &f.red, 5.0f);
    factory_kind->launch_place.position = CVector3(0.0f, 0.0f, 6.0f);
    rts_object_c* turret = f.kind(OBJECT_STATIONARY, &f.red, 2.0f);
    turret->cost = 1.0f;
    rts_object_c* factory = f.put(factory_kind, CVector3());
    factory->rebuild_product_templates({turret});
    f.put(f.kind(OBJECT_STATIONARY, &f.red, 3.0f), CVector3(0.0f, 0.0f, 16.0f)); // on the launch's destination
    rts_object_c* tower = f.kind(OBJECT_STATIONARY, &f.green, 3.0f);
    auto* beam = new rts_object_c("beam", nullptr, &f.green); // owned by the gun
    beam->class_flags = OBJECT_LASER;
    tower->get_behaviour()->add_gun("gun", "LASER_GUN", 0.0f, CVector3(), CVector3(0, 0, 1), 6.2831855f, 300.0f, 0.0f,
                                    0.0f, 0.0f, 0.0f, beam, tower, 0.0f);
    f.put(tower, CVector3(0.0f, 0.0f, 40.0f));
    rts_object_c* unit = f.kind(0, &f.green, 2.0f);
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i)
        f.put(unit,
              CVector3(30.0f * static_cast<float>(i % 40) - 600.0f, 0.0f, 30.0f * static_cast<float>(i / 40) + 150.0f));
    factory->build_object(turret, "t", 0, true);
    for (int i = 0; i < 10; ++i)
        f.tick(); // paid, held
    const long before = g_allocations.load();
    long ticks = 0;
    for (auto _ : state) {
        f.tick();
        ++ticks;
    }
    state.counters["allocs"] = static_cast<double>(g_allocations.load() - before) / static_cast<double>(ticks);
    state.counters["held"] = factory->get_queue_ids().empty() ? 0.0 : 1.0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickWithATurretHeldByTheEnemysGuns)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
