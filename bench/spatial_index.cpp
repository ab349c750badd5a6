// The world tick's searches against the number of objects, with the environments' spatial index on
// (I = 1) and off (I = 0, every search walks every object or pair), at a fixed density:
// - Avoidance/N/I: N movers 10 apart on a ring (its radius grows with N), each bound for the opposite
//   point, avoidance on; 40 ticks from the start.
// - GuardSearch/N/I: N idle soldiers of two sides on a grid 30 apart, sensor range 30; 20 ticks.
// - CollisionPass/N/I: the collision pass of bench/collision.cpp over N movers.
// - Battle/N/I: two sides of N units in Claw groups of ten, 5 apart, the sides 60 apart, every group
//   attacking the ten facing it with bullet guns that fire once a second; avoidance on, the units
//   Military at tactics 0 with sensor range 30, the shots left in the environment; 200 ticks from the
//   first shot fired.
// - DenseBattle/N/I: the battle with each side packed into a disc of radius 150, the discs' edges 60
//   apart, so that every unit has hundreds of others within its guns' reach of 100; 20 ticks from the
//   first shot fired (the sides close for some 400 ticks before it).
// Every run builds a fresh world. The closing note prints the milliseconds of CPU per tick with the
// index on and off, the speed-up, and the growth of each search from its smallest N to its largest
// beside the growth of n log n.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/math/Random.h"
#include "bench/BenchTimes.h"
#include "bench/CollisionField.h"
#include "engine/scene/Scene.h"
#include "simulation/World.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/BodySettings.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"
#include "world/volume/SpatialGrid.h"

namespace {

constexpr float kTick = 0.05f;

// The index switch for one run, and back after it.
class IndexSwitch {
public:
    explicit IndexSwitch(const benchmark::State& state) : saved_(rts_spatial_index_mode())
    {
        rts_set_spatial_index_mode(state.range(1) != 0 ? kSpatialIndexOn : kSpatialIndexOff);
    }
    ~IndexSwitch() { rts_set_spatial_index_mode(saved_); }

private:
    rts_spatial_index_mode_t saved_;
};

// One environment with a scene (no level) and the world simulation.
struct Field {
    brktest::RecordingRenderer renderer;
    rts_species_c red{"red"};
    rts_species_c green{"green"};
    std::vector<std::unique_ptr<rts_object_c>> prototypes;
    std::unique_ptr<rts_environment_c> environment;
    float time = 0.0f;

    explicit Field(float sensor_range)
    {
        // Every run plays the same world from the same place of the world's random stream (the guns'
        // phases, the shots' scatter): without it each run, and the index on and off, would fight a
        // different battle.
        SetRandomWord(kRandomInitialWord);
        simulation::register_world_maker();
        environment = std::make_unique<rts_environment_c>("E", nullptr, &renderer, nullptr, nullptr);
        auto* scene = new scene_c("S", &renderer);
        scene->far_clip_plane = 40000.0f;
        environment->set_scene(scene);
        red.sensor_range = sensor_range;
        green.sensor_range = sensor_range;
    }
    ~Field()
    {
        environment.reset(); // the objects go back to their prototypes' pools first
        prototypes.clear();
        world_simulation::register_world_maker(nullptr);
    }
    rts_object_c* kind(rts_species_c* side, uint32_t flags, bool avoidance)
    {
        prototypes.push_back(std::make_unique<rts_object_c>("unit", nullptr, side));
        rts_object_c* p = prototypes.back().get();
        p->class_flags = flags;
        p->radius = 2.0f;
        rts_body_settings_t settings;
        settings.linear_velocity = 20.0f;
        settings.linear_acceleration = 10.0f;
        settings.angular_velocity = 90.0f;
        settings.angular_acceleration = 180.0f;
        settings.avoidance = avoidance;
        rts_apply_body_settings(*p->get_body(), settings);
        return p;
    }
    rts_object_c* put(rts_object_c* kind_of, const CVector3& at, const CVector3& goal)
    {
        rts_object_c* o = kind_of->clone();
        o->position = at;
        o->get_body()->set_position(at);
        o->get_body()->set_goal_point(goal);
        environment->add_object(o);
        return o;
    }
    void tick()
    {
        time += kTick;
        environment->update(time, kTick);
    }
    bool any_shot() const
    {
        const rts_object_c* tail = environment->get_tail();
        return tail != nullptr && tail->is_projectile();
    }
};

void Avoidance(benchmark::State& state)
{
    IndexSwitch index(state);
    const int n = static_cast<int>(state.range(0));
    Field f(0.0f);
    rts_object_c* mover = f.kind(nullptr, 0, true);
    const float ring = 10.0f * static_cast<float>(n) / 6.2831855f; // 10 apart along the ring
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831855f * static_cast<float>(i) / static_cast<float>(n);
        const CVector3 at(ring * std::cos(a), 0.0f, ring * std::sin(a));
        f.put(mover, at, at * -1.0f);
    }
    for (auto _ : state)
        f.tick();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(Avoidance)
    ->ArgsProduct({{250, 500, 1000, 2000, 4000}, {1, 0}})
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

void GuardSearch(benchmark::State& state)
{
    IndexSwitch index(state);
    const int n = static_cast<int>(state.range(0));
    Field f(30.0f);
    rts_object_c* red = f.kind(&f.red, OBJECT_MILITARY | OBJECT_KAMIKAZE, false);
    rts_object_c* green = f.kind(&f.green, OBJECT_MILITARY | OBJECT_KAMIKAZE, false);
    for (int i = 0; i < n; ++i) {
        const CVector3 at(30.0f * static_cast<float>(i % 40), 0.0f, 30.0f * static_cast<float>(i / 40));
        f.put(i % 2 == 0 ? red : green, at, at);
    }
    for (auto _ : state)
        f.tick();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(GuardSearch)
    ->ArgsProduct({{250, 500, 1000, 2000, 4000}, {1, 0}})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void CollisionPass(benchmark::State& state)
{
    IndexSwitch index(state);
    brkbench::Field field(static_cast<int>(state.range(0)));
    float t = 0.0f;
    for (int i = 0; i < 3; ++i, t += kTick)
        field.pass(t);
    std::size_t contacts = 0;
    for (auto _ : state) {
        contacts = field.pass(t);
        t += kTick;
        benchmark::DoNotOptimize(contacts);
    }
    state.counters["contacts"] = static_cast<double>(contacts);
}
BENCHMARK(CollisionPass)->ArgsProduct({{250, 500, 1000, 2000, 4000}, {1, 0}})->Unit(benchmark::kMillisecond);

// Where unit i of side s stands (0 .. 2n-1 over both sides), and how it faces.
using placement_t = CVector3 (*)(int s, int i, int n);

CVector3 InLines(int s, int i, int /*n*/)
{
    return CVector3(5.0f * static_cast<float>(i), 0.0f, s == 0 ? 0.0f : 60.0f);
}

// Each side packed into a disc of radius 150 (a sunflower spiral: the i-th unit of n at radius
// 150 sqrt((i + 0.5) / n), about 6 apart), the discs' edges 60 apart; side 1 mirrors side 0, so the
// groups of ten facing each other stand at the same distance from the middle.
constexpr float kDiscRadius = 150.0f;
CVector3 InDiscs(int s, int i, int n)
{
    const float r = kDiscRadius * std::sqrt((static_cast<float>(i) + 0.5f) / static_cast<float>(n));
    const float a = 2.3999632f * static_cast<float>(i); // the golden angle
    const float z = r * std::cos(a) - kDiscRadius;
    return CVector3(r * std::sin(a), 0.0f, s == 0 ? z : 60.0f - z);
}

// Two sides of n units in Claw groups of ten placed by `place`, every group attacking the ten facing it
// with bullet guns that fire once a second; 200 ticks from the first shot fired.
void FightBattle(benchmark::State& state, placement_t place)
{
    IndexSwitch index(state);
    const int n = static_cast<int>(state.range(0));
    constexpr int kGroup = 10;
    Field f(30.0f);
    std::vector<rts_object_c*> sides[2];
    for (int s = 0; s < 2; ++s)
        for (int g = 0; g < n / kGroup; ++g) {
            rts_species_c* side = s == 0 ? &f.red : &f.green;
            rts_object_c* p = f.kind(side, OBJECT_MILITARY, true);
            p->formation = "Claw";
            p->tactics = 0;
            auto* shot = new rts_object_c("shot", nullptr, side); // owned by the gun
            shot->class_flags = OBJECT_MISSILE;
            shot->radius = 0.5f;
            shot->get_body()->set_speed_limit(60.0f);
            p->get_behaviour()->add_gun("gun", "BULLET_GUN", 0.0f, CVector3(), CVector3(0, 0, 1), 60.0f * 0.017453292f,
                                        100.0f, 0.0f, 0.0f, 1.0f, 0.0f, shot, p, 0.0f);
            for (int i = 0; i < kGroup; ++i) {
                const CVector3 at = place(s, g * kGroup + i, n);
                rts_object_c* o = f.put(p, at, at);
                o->rotation = CVector3(s == 0 ? 0.0f : 3.14159265f, 0.0f, 0.0f);
                sides[s].push_back(o);
            }
        }
    rts_simulation_world_c& world = *rts_simulation_world_of(f.environment.get());
    auto chunk = [&](int s, int g) {
        rts_object_list_t list;
        for (int i = 0; i < kGroup; ++i)
            list.AddElement(R<rts_object_c>(sides[s][static_cast<std::size_t>(g * kGroup + i)]));
        return list;
    };
    for (int g = 0; g < n / kGroup; ++g) {
        world.attack_group_to_group(chunk(0, g), chunk(1, g), f.environment.get(), false);
        world.attack_group_to_group(chunk(1, g), chunk(0, g), f.environment.get(), false);
    }
    int before = 0;
    while (!f.any_shot() && before < 2000) {
        f.tick();
        ++before;
    }
    if (!f.any_shot())
        state.SkipWithError("no shot was fired");
    for (auto _ : state)
        f.tick();
    state.SetComplexityN(n);
    state.counters["objects"] = static_cast<double>(f.environment->get_object_count());
    state.counters["ticks_to_fire"] = before;
}

void Battle(benchmark::State& state) { FightBattle(state, InLines); }
BENCHMARK(Battle)->ArgsProduct({{250, 500, 1000, 2000}, {1, 0}})->Iterations(200)->Unit(benchmark::kMillisecond);

void DenseBattle(benchmark::State& state) { FightBattle(state, InDiscs); }
BENCHMARK(DenseBattle)->ArgsProduct({{250, 500, 1000, 2000}, {1, 0}})->Iterations(20)->Unit(benchmark::kMillisecond);

void PrintNote(const brkbench::TimeKeepingReporter& times)
{
    struct family_t {
        const char* name;
        std::vector<int> sizes;
    };
    const family_t families[] = {{"Avoidance", {250, 500, 1000, 2000, 4000}},
                                 {"GuardSearch", {250, 500, 1000, 2000, 4000}},
                                 {"CollisionPass", {250, 500, 1000, 2000, 4000}},
                                 {"Battle", {250, 500, 1000, 2000}},
                                 {"DenseBattle", {250, 500, 1000, 2000}}};
    std::printf("\nms of CPU per tick (pass), index on / off:\n");
    for (const family_t& family : families) {
        std::printf("%-14s", family.name);
        brkbench::PrintOnOff(times, family.name, family.sizes);
        std::printf("\n");
        const brkbench::RunTimes* first =
            times.Find(std::string(family.name) + "/" + std::to_string(family.sizes.front()) + "/1");
        const brkbench::RunTimes* last =
            times.Find(std::string(family.name) + "/" + std::to_string(family.sizes.back()) + "/1");
        if (first != nullptr && last != nullptr && first->cpu > 0.0) {
            const double growth = last->cpu / first->cpu;
            const double bound = brkbench::NLogNGrowth(family.sizes.front(), family.sizes.back());
            std::printf("%-14s  growth %d -> %d: x%.2f, n log n x%.2f: %.2f of it (goal at most 1.3)\n", "",
                        family.sizes.front(), family.sizes.back(), growth, bound, growth / bound);
        }
    }
    if (const brkbench::RunTimes* battle = times.Find("Battle/2000/1")) {
        std::printf("Battle/2000/1: %.3f ms a tick, %.0f%% of the 3.2 ms aim", battle->cpu, 100.0 * battle->cpu / 3.2);
        if (const brkbench::RunTimes* off = times.Find("Battle/2000/0"))
            std::printf("; x%.1f faster than without the index (goal at least 10)", off->cpu / battle->cpu);
        std::printf("\n");
    }
    if (const brkbench::RunTimes* dense = times.Find("DenseBattle/2000/1")) {
        std::printf("DenseBattle/2000/1: %.3f ms a tick", dense->cpu);
        if (const brkbench::RunTimes* off = times.Find("DenseBattle/2000/0"))
            std::printf("; x%.1f faster than without the index (goal at least 5)", off->cpu / dense->cpu);
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv) { return brkbench::RunAndPrintRatios(argc, argv, PrintNote); }
