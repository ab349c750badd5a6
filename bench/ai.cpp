// The computer opponent's hot pieces: its random numbers, a weighted draw, a task pass and the test
// whether a factory still holds an ordered unit; then whole opponent steps over the real world (orders
// executed by the world simulation between the steps, outside the timing), and the script's call of a
// 51-argument opponent callback beside a script procedure taking the same arguments.
//
// AIStep/N: one side's step with N mixed units of its own (mostly grouped after the warm-up) and N
// enemies. AISecond/8: eight such sides of 300 units in one environment, one second of game time, that
// is three steps each. Goals: 2 ms per step at 300 units, 50 ms per second at eight sides.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ai/ComputerOpponent.h"
#include "ai/Tasks.h"
#include "ai/WeightedChoice.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"
#include "app/startup/Startup.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/scene/Scene.h"
#include "levelmanager/LevelManager.h"
#include "levelmanager/ObjectPlacement.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectClass.h"
#include "tests/support/CrlfText.h"

using brktest::Crlf;

namespace {

struct Opponent {
    Opponent()
    {
        computer_opponent::register_maker();
        side = std::make_unique<rts_species_c>("VAV2");
        ai = computer_opponent::of(side.get());
        ai->SetRandomState(1, 2);
    }
    std::unique_ptr<rts_species_c> side;
    cAIOpponent* ai = nullptr;
};

void BM_RandomFloat(benchmark::State& state)
{
    Opponent o;
    for (auto _ : state)
        benchmark::DoNotOptimize(o.ai->RandomFloat(0.0f, 1.0f));
}
BENCHMARK(BM_RandomFloat);

// Fill, draw and clear, as every choice of the opponent does.
void BM_WeightedPick(benchmark::State& state)
{
    Opponent o;
    cWeightedChoice choice(o.side.get());
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            choice.AddElement(i, static_cast<float>(i + 1));
        benchmark::DoNotOptimize(choice.Pick(1.0f));
        choice.Clear();
    }
}
BENCHMARK(BM_WeightedPick)->Arg(2)->Arg(9);

// A running build task asks this in every purge: ten purges per opponent step.
void BM_CountQueued(benchmark::State& state)
{
    Opponent o;
    rts_object_c product("Tracer", nullptr, o.side.get());
    rts_object_c factory("Hi-Tech", nullptr, o.side.get());
    factory.class_flags = OBJECT_FACTORY;
    factory.product_templates().push_back(&product);
    for (int i = 0; i < state.range(0); ++i)
        factory.build_object(&product, i == 0 ? "UnitVAV20" : "Other", 0, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(ai_count_queued(&factory, "UnitVAV20"));
}
BENCHMARK(BM_CountQueued)->Arg(1)->Arg(5);

// The unit mix each side fields, by class and type; the object files give them motion and a role.
struct bench_unit_t {
    const char* object_class;
    const char* type;
    const char* lines;
    int share; // of every 20 units
};
const bench_unit_t kUnits[] = {
    {"Fighter", "S3", "Military 1\nLinearVelocity 30\nAngularVelocity 2\nArmor 1\n", 6},
    {"Fighter", "Gabel", "Military 1\nLinearVelocity 25\nAngularVelocity 2\nArmor 1\n", 4},
    {"Destroyer", "Dubbler", "Military 1\nLinearVelocity 15\nAngularVelocity 1\nArmor 2\n", 4},
    {"Defender", "Turret", "Military 1\nArmor 2\n", 3},
    {"Harvester", "Hery", "Harvester 1\nLinearVelocity 10\nAngularVelocity 1\n", 2},
    {"Factory", "Hi-Tech", "Factory 1\n", 1},
};

// A level of `sides` sides ("VAV2", "Stone", then "MP_VAV1".. as the opponent knows them) with
// `units` units each in one environment, every side's opponent made, started and an enemy of all.
class OpponentLevel {
public:
    OpponentLevel(int sides, int units)
    {
        startup::register_all();
        std::string species = "SPECIES\n";
        std::vector<std::string> classes;
        for (const bench_unit_t& u : kUnits) {
            const std::string file = std::string(u.type) + ".obj";
            files.Add(file.c_str(), Crlf(std::string("OBJECT\nCost 100\n") + u.lines).c_str());
            if (std::find(classes.begin(), classes.end(), u.object_class) != classes.end())
                continue;
            classes.emplace_back(u.object_class);
            std::string body = "OBJECT_CLASS\n";
            for (const bench_unit_t& v : kUnits)
                if (std::string(v.object_class) == u.object_class)
                    body += std::string("AddObject \"") + v.type + "\" " + v.type + ".obj\n";
            const std::string cls = std::string(u.object_class) + ".cls";
            files.Add(cls.c_str(), Crlf(body).c_str());
            species += std::string("AddObjectClass \"") + u.object_class + "\" " + cls + "\n";
        }
        files.Add("side.spc", Crlf(species).c_str());
        files.Add("field.env", Crlf("ENVIRONMENT\n").c_str());
        FileShell::SetCurrentDirectory("\\");
        const char* names[] = {"VAV2", "Stone", "MP_VAV1", "MP_Stone1", "MP_VAV2", "MP_Stone2", "MP_VAV3", "MP_Stone3"};
        for (int i = 0; i < sides; ++i)
            level.execute_command((std::string("AddSpecies ") + names[i] + " side.spc").c_str());
        level.execute_command("AddEnvironment Field field.env");
        field = level.find_environment("Field");
        auto* scene = new scene_c("S", &renderer);
        scene->far_clip_plane = 200000.0f;
        field->set_scene(scene);
        for (int s = 0; s < sides; ++s) {
            // Each side's camp on a circle 1500 across, its units in a square around it.
            const float angle = 6.2831853f * static_cast<float>(s) / static_cast<float>(sides);
            const CVector3 camp(750.0f * std::cos(angle), 0.0f, 750.0f * std::sin(angle));
            rts_species_c* side = level.find_species(names[s]);
            int placed = 0;
            for (int round = 0; placed < units; ++round)
                for (const bench_unit_t& u : kUnits)
                    for (int k = 0; k < u.share && placed < units; ++k, ++placed) {
                        rts_object_c* o = side->find_object_class(u.object_class)->find_object(u.type)->clone();
                        const float x = static_cast<float>(placed % 20) * 15.0f;
                        const float z = static_cast<float>(placed / 20) * 15.0f;
                        LaunchObject(*o, field, camp + CVector3(x, 0.0f, z), CVector3(), CVector3(), CVector3());
                        field->add_object(o);
                    }
        }
        for (int s = 0; s < sides; ++s) {
            rts_species_c* side = level.find_species(names[s]);
            side->set_fund(100000.0);
            cAIOpponent* ai = computer_opponent::of(side);
            ai->SetRandomState(7u + static_cast<uint32_t>(s), 11u);
            ai->CreateEnvData();
            ai->Init();
            for (int o = 0; o < sides; ++o)
                if (o != s)
                    ai->SetSpecies(names[o], 0);
            opponents.push_back(ai);
        }
    }

    // One opponent step of every side at `time`, after the world ran up to it.
    void RunWorldTo(double until)
    {
        while (time_ + kTick <= until) {
            time_ += kTick;
            field->update(static_cast<float>(time_), static_cast<float>(kTick));
        }
    }

    static constexpr double kTick = 0.05;
    CMemoryFileProvider files;
    brktest::RecordingRenderer renderer;
    rts_layout_c level{"Bench", &renderer, nullptr, nullptr, nullptr, nullptr, ""};
    rts_environment_c* field = nullptr;
    std::vector<cAIOpponent*> opponents;
    double time_ = 0.0;
};

// Warms the opponents up (groups form, orders flow) for `steps` steps each.
double WarmUp(OpponentLevel& l, int steps)
{
    double t = 0.0;
    for (int i = 0; i < steps; ++i) {
        t += rts_species_c::kAIStep;
        l.RunWorldTo(t);
        for (cAIOpponent* ai : l.opponents)
            ai->Update(static_cast<float>(t));
    }
    return t;
}

void BM_AIStep(benchmark::State& state)
{
    OpponentLevel l(2, static_cast<int>(state.range(0)));
    double t = WarmUp(l, 30);
    cAIOpponent* ai = l.opponents.front();
    for (auto _ : state) {
        state.PauseTiming();
        t += rts_species_c::kAIStep;
        l.RunWorldTo(t);
        l.opponents.back()->Update(static_cast<float>(t));
        state.ResumeTiming();
        ai->Update(static_cast<float>(t));
    }
    state.counters["objects"] = static_cast<double>(l.field->get_object_count());
    state.counters["orders"] = static_cast<double>(l.field->orders().get_count());
}
BENCHMARK(BM_AIStep)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_AISecond(benchmark::State& state)
{
    const int sides = static_cast<int>(state.range(0));
    OpponentLevel l(sides, 300);
    double t = WarmUp(l, 9);
    for (auto _ : state) {
        for (int step = 0; step < 3; ++step) {
            state.PauseTiming();
            t += rts_species_c::kAIStep;
            l.RunWorldTo(t);
            state.ResumeTiming();
            for (cAIOpponent* ai : l.opponents)
                ai->Update(static_cast<float>(t));
        }
    }
    state.counters["objects"] = static_cast<double>(l.field->get_object_count());
}
BENCHMARK(BM_AISecond)->Arg(8)->Unit(benchmark::kMillisecond);

// The script's call of AI_SetBuildMask (two strings and 49 numbers) beside a procedure of the script
// itself with the same parameters: what the callback costs beyond the script's own call.
std::string Params49()
{
    std::string p;
    for (int i = 0; i < 49; ++i)
        p += ", long v" + std::to_string(i);
    return p;
}
std::string Ones49()
{
    std::string p;
    for (int i = 0; i < 49; ++i)
        p += ", 1";
    return p;
}

void BM_SetBuildMaskCall(benchmark::State& state)
{
    const bool callback = state.range(0) != 0;
    OpponentLevel l(2, 0);
    const std::string script = "external void AI_CreateEnvData(string side);\n"
                               "external void AI_SetBuildMask(string side, string env" +
                               Params49() +
                               ");\n"
                               "void Own(string side, string env" +
                               Params49() +
                               "){ }\n"
                               "void mask(){ AI_SetBuildMask(\"VAV2\", \"Field\"" +
                               Ones49() +
                               "); }\n"
                               "void own(){ Own(\"VAV2\", \"Field\"" +
                               Ones49() + "); }\n";
    l.files.Add("bench.sss", Crlf(script).c_str());
    l.level.execute_command("LevelManager bench.sss");
    auto* manager = dynamic_cast<CScriptLevelManager*>(l.level.get_level_manager());
    const CStr procedure(callback ? "mask" : "own");
    for (auto _ : state)
        manager->GetScript().CallProcedure(procedure);
    state.SetLabel(callback ? "AI_SetBuildMask" : "script procedure");
}
BENCHMARK(BM_SetBuildMaskCall)->Arg(1)->Arg(0);

} // namespace

BENCHMARK_MAIN();
