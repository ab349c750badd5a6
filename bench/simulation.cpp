// The world simulation: a move order of 200 objects while 50 groups run, a goal reserved in a crowded
// goal list (the ring search), and the world step of an environment with 500 objects in moving groups.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "simulation/World.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"

namespace {

// Owns the fake renderer, one environment, the prototype made by each add call and every clone, so
// each benchmark builds its world in one local and tears it down on return.
struct Scene {
    brktest::RecordingRenderer renderer;
    std::unique_ptr<rts_environment_c> environment;
    std::vector<std::unique_ptr<rts_object_c>> prototypes;
    std::vector<rts_object_c*> objects;
    rts_simulation_world_c* world = nullptr;

    Scene()
    {
        // The maker is registered before the environment is made, and only then is the world
        // looked up from it.
        simulation::register_world_maker();
        environment = std::make_unique<rts_environment_c>("E", nullptr, &renderer, nullptr, nullptr);
        world = rts_simulation_world_of(environment.get());
    }
    ~Scene()
    {
        // Teardown reverses construction: the environment goes first, then each clone is released,
        // then the maker is cleared.
        environment.reset();
        for (rts_object_c* o : objects)
            o->release();
        world_simulation::register_world_maker(nullptr);
    }
    // `count` instances of a new prototype with the formation, placed on a line from `x`.
    std::vector<rts_object_c*> add(int count, const char* formation, float x, float z)
    {
        // Each call makes its own prototype, and prototypes keeps it alive until after the
        // destructor has released its clones.
        prototypes.push_back(std::make_unique<rts_object_c>("unit"));
        rts_object_c& p = *prototypes.back();
        p.formation = formation;
        p.class_flags = OBJECT_KAMIKAZE;
        p.radius = 3.0f;
        std::vector<rts_object_c*> made;
        for (int i = 0; i < count; ++i) {
            rts_object_c* o = p.clone();
            // Clones stand 12 apart along x, leaving 6 between neighbours of radius 3; from x =
            // -3000 the third clone (i = 2) is at -2976.
            o->position = CVector3(x + 12.0f * static_cast<float>(i), 0.0f, z);
            o->get_body()->set_position(o->position);
            // The goal is the clone's own spot, so it starts at rest.
            o->get_body()->set_goal_point(o->position);
            made.push_back(o);
            objects.push_back(o);
        }
        return made;
    }
};

void BM_MoveOrderOf200With50RunningGroups(benchmark::State& state)
{
    Scene scene;
    // Fifty Claw groups of five, one row every 100 along z, are sent to x = 2000 before timing
    // starts.
    for (int g = 0; g < 50; ++g) {
        const auto group = scene.add(5, "Claw", 0.0f, 100.0f * static_cast<float>(g));
        scene.world->move_group(group, CVector3(2000.0f, 0.0f, 100.0f * static_cast<float>(g)), scene.environment.get(),
                                0, false);
    }
    std::vector<rts_object_c*> ordered;
    // Delta groups (k = 0, 2) and Wall groups (k = 1, 3) of 25, plus 100 with no formation, make
    // the 200 ordered objects.
    for (int k = 0; k < 4; ++k) {
        const auto shaped = scene.add(25, k % 2 ? "Wall" : "Delta", -3000.0f, 200.0f * static_cast<float>(k));
        ordered.insert(ordered.end(), shaped.begin(), shaped.end());
    }
    const auto singles = scene.add(100, "", -3000.0f, 1000.0f);
    ordered.insert(ordered.end(), singles.begin(), singles.end());
    float x = 0.0f;
    for (auto _ : state) {
        // The target flips between 500 and -500 (the first pass sees 0 and picks 500), so no order
        // repeats the last.
        x = x > 0.0f ? -500.0f : 500.0f;
        scene.world->move_group(ordered, CVector3(x, 0.0f, -2000.0f), scene.environment.get(), 0, false);
        benchmark::DoNotOptimize(scene.world->groups().GetCount());
    }
    state.counters["groups"] = static_cast<double>(scene.world->groups().GetCount());
}
BENCHMARK(BM_MoveOrderOf200With50RunningGroups)->Unit(benchmark::kMicrosecond);

void BM_MoveIntoACrowdedGoalList(benchmark::State& state)
{
    Scene scene;
    // range(0) clones (50 or 200) on the line z = 0, each sent to the origin, fill the goal list
    // before the mover is timed.
    const auto crowd = scene.add(static_cast<int>(state.range(0)), "", 0.0f, 0.0f);
    for (rts_object_c* o : crowd)
        scene.world->command_object(R<rts_object_c>(o), CVector3(0.0f, 0.0f, 0.0f), CMatrix3::Identity(), false);
    rts_object_c* mover = scene.add(1, "", 0.0f, 50.0f).front();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.world->command_object(R<rts_object_c>(mover), CVector3(0.0f, 0.0f, 0.0f),
                                                             CMatrix3::Identity(), false));
    state.counters["goals"] = static_cast<double>(scene.world->goals().GetCount());
}
BENCHMARK(BM_MoveIntoACrowdedGoalList)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_WorldStepWith500ObjectsInGroups(benchmark::State& state)
{
    Scene scene;
    // A hundred groups of five alternate Wall (even g) and Claw (odd g), 60 apart, sent toward x =
    // 5000.
    for (int g = 0; g < 100; ++g) {
        const auto group = scene.add(5, g % 2 ? "Claw" : "Wall", 0.0f, 60.0f * static_cast<float>(g));
        scene.world->move_group(group, CVector3(5000.0f, 0.0f, 60.0f * static_cast<float>(g)), scene.environment.get(),
                                0, false);
    }
    float time = 0.0f;
    for (auto _ : state) {
        // The first update gets time 0, the next 0.05, and so on.
        scene.world->update(scene.environment.get(), time, 0.05f);
        time += 0.05f;
    }
    state.counters["groups"] = static_cast<double>(scene.world->groups().GetCount());
}
BENCHMARK(BM_WorldStepWith500ObjectsInGroups)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
