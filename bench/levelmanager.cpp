// The mission script's group callbacks over an environment of 1,000 objects, called from the script as
// a mission calls them. The world is the idle one (orders are issued and queued, nothing moves), so
// every call sees the same level.
//
// SetObjectsMinMaxNewTarget: 500 idle attackers at the head of the list, 500 enemies after them, of
// which only the last stands in range, so the target search of every attacker walks the whole list.
// GuardUnitsByPrefix: 500 guards dealt out over 500 guarded objects.
#include <benchmark/benchmark.h>

#include <string>

#include "base/filesystem/MemoryFileProvider.h"
#include "engine/scene/Scene.h"
#include "levelmanager/LevelManager.h"
#include "levelmanager/ObjectPlacement.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"
#include "tests/support/CrlfText.h"

using brktest::Crlf;

namespace {

constexpr int kHalf = 500;

struct GroupLevel {
    // `first` and `second` name the two halves; the second half lies 100 apart along x, its last one at
    // the origin with the first half.
    GroupLevel(const char* first, const char* firstSide, const char* second, const char* secondSide)
    {
        level_manager::register_maker();
        files.Add("side.spc", Crlf("SPECIES\nAddObjectClass Fleet fleet.cls\n"));
        files.Add("fleet.cls", Crlf("OBJECT_CLASS\nPriority 2\nAddObject Fighter fighter.obj\n"));
        files.Add("fighter.obj", Crlf("OBJECT\nMilitary 1\nKamikaze 1\nLinearVelocity 20\n"));
        files.Add("space.env", Crlf("ENVIRONMENT\n"));
        files.Add("bench.sss", Crlf("external void SetObjectsMinMaxNewTarget(string e, string p, long a, long b, "
                                    "float r);\n"
                                    "external void GuardUnitsByPrefix(string e, string guarded, string guard);\n"
                                    "void target(){ SetObjectsMinMaxNewTarget(\"Field\", \"Unit\", 0, 1000000, "
                                    "50.0); }\n"
                                    "void guard(){ GuardUnitsByPrefix(\"Field\", \"Ward\", \"Guard\"); }\n"));
        for (const char* line : {"AddSpecies Red side.spc", "AddSpecies Blue side.spc",
                                 "AddEnvironment Field space.env", "LevelManager bench.sss"})
            level.execute_command(line);
        field = level.find_environment("Field");
        auto* scene = new scene_c("S", &renderer);
        scene->far_clip_plane = 200000.0f;
        field->set_scene(scene);
        // Ordinary objects go in at the head: the second half first, from its last.
        for (int i = kHalf - 1; i >= 0; --i)
            Add(secondSide, (second + std::to_string(i)).c_str(), CVector3(100.0f * (kHalf - 1 - i), 0.0f, 0.0f));
        for (int i = kHalf - 1; i >= 0; --i)
            Add(firstSide, (first + std::to_string(i)).c_str(), CVector3());
        manager = dynamic_cast<CScriptLevelManager*>(level.get_level_manager());
    }

    void Add(const char* side, const char* name, const CVector3& position)
    {
        rts_object_c* o = level.find_species(side)->find_object_class("Fleet")->find_object("Fighter")->clone();
        o->name = name;
        LaunchObject(*o, field, position, CVector3(), CVector3(), CVector3());
        field->add_object(o);
    }

    CMemoryFileProvider files;
    brktest::RecordingRenderer renderer;
    rts_layout_c level{"Bench", &renderer, nullptr, nullptr, nullptr, nullptr, ""};
    rts_environment_c* field = nullptr;
    CScriptLevelManager* manager = nullptr;
};

void BM_SetObjectsMinMaxNewTarget(benchmark::State& state)
{
    GroupLevel g("Unit", "Red", "Foe", "Blue");
    const CStr procedure("target");
    for (auto _ : state)
        g.manager->GetScript().CallProcedure(procedure);
    state.counters["orders"] = g.field->orders().get_count();
}
BENCHMARK(BM_SetObjectsMinMaxNewTarget)->Unit(benchmark::kMillisecond);

void BM_GuardUnitsByPrefix(benchmark::State& state)
{
    GroupLevel g("Guard", "Red", "Ward", "Red");
    const CStr procedure("guard");
    for (auto _ : state)
        g.manager->GetScript().CallProcedure(procedure);
    state.counters["orders"] = g.field->orders().get_count();
}
BENCHMARK(BM_GuardUnitsByPrefix)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
