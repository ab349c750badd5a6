// The world model's per-tick and per-frame walks: one environment tick over 1,000 idle objects and over
// 1,000 moving ones, a level frame (update and render) over its windows, environments and HUD, the
// world step of a battle: two sides of n armed units each, all attacking, with the environment's spatial
// index on and off (AttackTick/n/i); and writing and reading a savegame of 1,000 objects with one order over all of them, sales, shots in flight and an
// opponent.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/math/Random.h"
#include "engine/scene/Camera.h"
#include "simulation/World.h"
#include "world/behaviour/Behaviour.h"
#include "engine/scene/Scene.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/body/BodySettings.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/environment/OrderQueue.h"
#include "world/level/Layout.h"
#include "world/level/Savegame.h"
#include "world/objects/Species.h"
#include "world/hooks/GameHooks.h"
#include "world/volume/SpatialGrid.h"
#include "ai/ComputerOpponent.h"
#include "bench/BenchTimes.h"

namespace {

constexpr int kObjects = 1000;

void BM_EnvironmentTick(benchmark::State& state)
{
    brktest::RecordingRenderer renderer;
    rts_species_c side("Side");
    rts_object_c unit("unit"); // the prototype outlives the level: its instances go back to its pool
    {
        rts_layout_c level("Bench", &renderer, nullptr, nullptr, nullptr, nullptr, "");
        auto* environment = new rts_environment_c("E", &level, &renderer, nullptr, nullptr);
        level.add_environment(environment);
        for (int i = 0; i < kObjects; ++i) {
            rts_object_c* o = unit.clone();
            o->side = (i % 2) ? &side : nullptr;
            environment->add_object(o);
        }
        float time = 0.0f;
        for (auto _ : state) {
            environment->update(time, 0.05f);
            time += 0.05f;
        }
        state.SetItemsProcessed(state.iterations() * kObjects);
    }
}
BENCHMARK(BM_EnvironmentTick);

// A level of 1,000 armed objects of one side in one environment, with a move order for all of them;
// every twentieth is being sold (its sale saved with its timers), 50 shots are in flight (each saved
// with a gun that fires its kind) and the side has a computer opponent whose clocks run.
struct savegame_level_t {
    static constexpr int kShots = 50;
    brktest::RecordingRenderer renderer;
    // The opponent's maker registered before the side is made, and taken back after the level.
    struct opponent_maker_t {
        opponent_maker_t() { computer_opponent::register_maker(); }
        ~opponent_maker_t() { world_hooks::register_ai_maker(nullptr); }
    } maker;
    rts_layout_c level{"Bench", &renderer, nullptr, nullptr, nullptr, nullptr, ""};
    rts_environment_c* environment = nullptr;

    savegame_level_t()
    {
        auto* side = new rts_species_c("VAV2", &level);
        level.add_species(side);
        environment = new rts_environment_c("E", &level, &renderer, nullptr, nullptr);
        level.add_environment(environment);
        side->retail_ratio = 0.5f;
        auto* unit = new rts_object_c("Unit", &level, side);
        unit->cost = 100.0f;
        unit->class_flags |= OBJECT_SELLABLE;
        unit->composition_duration = 2.0f;
        auto* shell = new rts_object_c("Shell", &level, side);
        shell->class_flags = OBJECT_MISSILE;
        unit->get_behaviour()->add_gun("gun", "BULLET_GUN", 0.0f, CVector3(), CVector3(0, 0, 1), 1.0f, 100.0f, 5.0f,
                                       3.0f, 1.0f, 0.5f, shell, unit, 0.0f);
        level.add_object(unit);
        for (int i = 0; i < kShots; ++i) {
            rts_object_c* shot = shell->clone();
            shot->name = "Shell";
            shot->position = CVector3(static_cast<float>(i), 2.0f, 0.0f);
            shot->linear_velocity = CVector3(0.0f, 0.0f, 40.0f);
            environment->add_object(shot);
        }
        side->update(0.0f, 0.05f); // the opponent's clocks start
        rts_object_array_t all;
        for (int i = 0; i < kObjects; ++i) {
            rts_object_c* o = unit->clone();
            o->name = "Unit";
            o->position = CVector3(static_cast<float>(i), 0.0f, static_cast<float>(i % 37));
            environment->add_object(o);
            if (i % 20 == 0)
                o->sell(true);
            all.push_back(o);
        }
        environment->orders().add_move(all, CVector3(5, 0, 5), false, true);
    }
    ~savegame_level_t()
    {
        while (rts_object_c* o = environment->get_head()) {
            environment->remove_object(o);
            o->release();
        }
    }
};

void BM_SavegameWrite(benchmark::State& state)
{
    savegame_level_t fixture;
    std::string text;
    for (auto _ : state) {
        build_savegame_text(fixture.level, text);
        benchmark::DoNotOptimize(text.data());
    }
    if (text.find(" SHOOTER=") == std::string::npos || text.find("\r\n\tOpponent ") == std::string::npos)
        state.SkipWithError("the savegame holds no shot or no opponent");
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["file_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SavegameWrite);

// Reading empties the level and rebuilds it: every object back to its pool and cloned again, the order
// re-issued.
void BM_SavegameRead(benchmark::State& state)
{
    savegame_level_t fixture;
    std::string text;
    build_savegame_text(fixture.level, text);
    for (auto _ : state) {
        if (load_savegame_text(fixture.level, text, "bench.sav").has_value())
            state.SkipWithError("the savegame was refused");
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["file_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SavegameRead);

// Ticks of 1,000 objects that move: each steers towards a goal of its own on a ring, turns and brakes,
// with avoidance of its neighbours off (Range 0) and on (Range 1); a goal reached is replaced by the
// opposite point, so the objects keep moving.
void BM_MovingObjectsTick(benchmark::State& state)
{
    brktest::RecordingRenderer renderer;
    rts_object_c unit("unit");
    rts_body_settings_t settings;
    settings.linear_velocity = 20.0f;
    settings.linear_acceleration = 10.0f;
    settings.angular_velocity = 90.0f;
    settings.angular_acceleration = 180.0f;
    settings.avoidance = state.range(0) != 0;
    rts_apply_body_settings(*unit.get_body(), settings);
    {
        rts_layout_c level("Bench", &renderer, nullptr, nullptr, nullptr, nullptr, "");
        auto* environment = new rts_environment_c("E", &level, &renderer, nullptr, nullptr);
        level.add_environment(environment);
        std::vector<rts_object_c*> objects;
        for (int i = 0; i < kObjects; ++i) {
            rts_object_c* o = unit.clone();
            const float a = 6.2831855f * static_cast<float>(i) / kObjects;
            o->get_body()->set_position(CVector3(400.0f * std::cos(a), 0.0f, 400.0f * std::sin(a)));
            o->get_body()->set_goal_point(CVector3(-400.0f * std::cos(a), 0.0f, -400.0f * std::sin(a)));
            o->radius = 2.0f;
            environment->add_object(o);
            objects.push_back(o);
        }
        float time = 0.0f;
        for (auto _ : state) {
            environment->update(time, 0.05f);
            time += 0.05f;
            state.PauseTiming();
            for (rts_object_c* o : objects)
                if (o->has_arrived())
                    o->get_body()->set_goal_point(o->position * -1.0f);
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * kObjects);
    }
}
BENCHMARK(BM_MovingObjectsTick)->Arg(0)->Arg(1);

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

// The world step of a battle on one core: two sides of n units each, in Claw groups of ten, every group
// attacking the ten units facing it 60 units away with bullet guns that fire once a second; the
// environment's spatial index on (i = 1) or off (i = 0). The shots piling up in the environment are
// taken out every 20 ticks, outside the timing. Every run plays the same 200 ticks from the order.
void AttackTick(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const rts_spatial_index_mode_t saved_mode = rts_spatial_index_mode();
    rts_set_spatial_index_mode(state.range(1) != 0 ? kSpatialIndexOn : kSpatialIndexOff);
    SetRandomWord(kRandomInitialWord);
    constexpr int kGroup = 10;
    brktest::RecordingRenderer renderer;
    rts_species_c red("Red");
    rts_species_c blue("Blue");
    red.sensor_range = 1000.0f;
    blue.sensor_range = 1000.0f;
    simulation::register_world_maker();
    std::vector<std::unique_ptr<rts_object_c>> prototypes;
    {
        rts_environment_c environment("E", nullptr, &renderer, nullptr, nullptr);
        rts_simulation_world_c& world = *rts_simulation_world_of(&environment);
        std::vector<rts_object_c*> sides[2];
        for (int s = 0; s < 2; ++s)
            for (int g = 0; g < n / kGroup; ++g) {
                prototypes.push_back(std::make_unique<rts_object_c>("unit", nullptr, s == 0 ? &red : &blue));
                rts_object_c& p = *prototypes.back();
                p.formation = "Claw";
                p.radius = 2.0f;
                auto* shot = new rts_object_c("shot", nullptr, s == 0 ? &red : &blue);
                shot->class_flags = OBJECT_MISSILE;
                shot->radius = 0.5f;
                shot->get_body()->set_speed_limit(60.0f);
                p.get_behaviour()->add_gun("gun", "BULLET_GUN", 0.0f, CVector3(), CVector3(0, 0, 1),
                                           60.0f * 0.017453292f, 100.0f, 0.0f, 0.0f, 1.0f, 0.0f, shot, &p, 0.0f);
                for (int i = 0; i < kGroup; ++i) {
                    rts_object_c* o = p.clone();
                    o->position = CVector3(5.0f * static_cast<float>(g * kGroup + i), 0.0f, s == 0 ? 0.0f : 60.0f);
                    o->rotation = CVector3(s == 0 ? 0.0f : 3.14159265f, 0.0f, 0.0f);
                    o->get_body()->set_position(o->position);
                    o->get_body()->set_goal_point(o->position);
                    environment.add_object(o);
                    sides[s].push_back(o);
                }
            }
        auto chunk = [&](int s, int g) {
            rts_object_list_t list;
            for (int i = 0; i < kGroup; ++i)
                list.AddElement(R<rts_object_c>(sides[s][static_cast<std::size_t>(g * kGroup + i)]));
            return list;
        };
        for (int g = 0; g < n / kGroup; ++g) {
            world.attack_group_to_group(chunk(0, g), chunk(1, g), &environment, false);
            world.attack_group_to_group(chunk(1, g), chunk(0, g), &environment, false);
        }
        auto clear_shots = [&] {
            while (rts_object_c* o = environment.get_tail()) {
                if (!o->is_projectile())
                    break;
                environment.remove_object(o);
                o->release();
            }
        };
        float time = 0.0f;
        int ticks = 0;
        for (auto _ : state) {
            world.update(&environment, time, 0.05f);
            time += 0.05f;
            if (++ticks % 20 == 0) {
                state.PauseTiming();
                clear_shots();
                state.ResumeTiming();
            }
        }
        clear_shots();
        state.SetComplexityN(n);
        state.counters["groups"] = static_cast<double>(world.groups().GetCount());
        state.counters["units"] = 2.0 * n;
        // The environment releases the units (their guns' shot prototypes go with the prototypes below).
    }
    world_simulation::register_world_maker(nullptr);
    rts_set_spatial_index_mode(saved_mode);
}
BENCHMARK(AttackTick)
    ->ArgsProduct({{50, 200, 500, 1000, 2000}, {1, 0}})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

// The closing note: AttackTick's milliseconds of CPU a tick with the index on and off, and its growth
// from the smallest n to the largest beside the growth of n log n.
void PrintNote(const brkbench::TimeKeepingReporter& times)
{
    std::printf("\nAttackTick, ms of CPU per tick, index on / off:\n");
    brkbench::PrintOnOff(times, "AttackTick", {50, 200, 500, 1000, 2000});
    std::printf("\n");
    const brkbench::RunTimes* first = times.Find("AttackTick/50/1");
    const brkbench::RunTimes* last = times.Find("AttackTick/2000/1");
    if (first != nullptr && last != nullptr && first->cpu > 0.0) {
        const double growth = last->cpu / first->cpu;
        const double bound = brkbench::NLogNGrowth(50, 2000);
        std::printf("  growth 50 -> 2000: x%.2f, n log n x%.2f: %.2f of it (goal at most 1.3)\n", growth, bound,
                    growth / bound);
    }
}

} // namespace

int main(int argc, char** argv) { return brkbench::RunAndPrintRatios(argc, argv, PrintNote); }
