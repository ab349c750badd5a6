// The build hierarchy applied to an environment, called from the script as a mission calls it: one tree
// of 100 nodes (a chain of flagged Works under a Crane) over an environment of 1,000 objects, in which
// the Crane stands first and the only Works last, so every node's question whether its type stands
// walks the whole object list.
#include <benchmark/benchmark.h>

#include <string>

#include "base/filesystem/MemoryFileProvider.h"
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

constexpr int kObjects = 1000;
constexpr int kNodes = 100; // the root and 99 elements

struct HierarchyLevel {
    HierarchyLevel()
    {
        level_manager::register_maker();
        files.Add("side.spc", Crlf("SPECIES\nAddObjectClass Base base.cls\n"));
        files.Add("base.cls", Crlf("OBJECT_CLASS\nAddObject Crane crane.obj\nAddObject Works works.obj\n"
                                   "AddObject Tower tower.obj\n"));
        files.Add("crane.obj", Crlf("OBJECT\nBuilder 1\nCost 20\n"));
        files.Add("works.obj", Crlf("OBJECT\nFactory 1\nCost 50\n"));
        files.Add("tower.obj", Crlf("OBJECT\nCost 5\n"));
        files.Add("space.env", Crlf("ENVIRONMENT\n"));
        files.Add("bench.sss",
                  Crlf("external void UpdateBuildHierarchy();\n"
                       "external void CalculateBuildHierarchy(string env);\n"
                       "long startObjectHierarchy(long t, long& root){ if(t > 0){ return 0; } root = 1; return 1; }\n"
                       "long getHierarchyElement(long e, long& id, long& parent, long& type, long& flag){\n"
                       "  if(e >= " +
                       std::to_string(kNodes - 1) +
                       "){ return 0; }\n"
                       "  id = e + 1; parent = e; type = 2; flag = 1; return 1;\n}\n"
                       "long findObjectTypeInternal(long type, string& side, string& cls, string& proto){\n"
                       "  side = \"Red\"; cls = \"Base\"; proto = \"Works\"; if(type == 1){ proto = \"Crane\"; }\n"
                       "  return 1;\n}\n"
                       "void read(){ UpdateBuildHierarchy(); }\n"
                       "void calculate(){ CalculateBuildHierarchy(\"Field\"); }\n"));
        for (const char* line : {"AddSpecies Red side.spc", "AddEnvironment Field space.env", "LevelManager bench.sss"})
            level.execute_command(line);
        field = level.find_environment("Field");
        // Ordinary objects go in at the head: the Works first (it ends last), the Crane last.
        Add("Works");
        for (int i = 0; i < kObjects - 2; ++i)
            Add("Tower");
        Add("Crane");
        manager = dynamic_cast<CScriptLevelManager*>(level.get_level_manager());
        manager->GetScript().CallProcedure(CStr("read"));
    }

    void Add(const char* type)
    {
        rts_object_c* o = level.find_species("Red")->find_object_class("Base")->find_object(type)->clone();
        LaunchObject(*o, field, CVector3(), CVector3(), CVector3(), CVector3());
        field->add_object(o);
    }

    CMemoryFileProvider files;
    brktest::RecordingRenderer renderer;
    rts_layout_c level{"Bench", &renderer, nullptr, nullptr, nullptr, nullptr, ""};
    rts_environment_c* field = nullptr;
    CScriptLevelManager* manager = nullptr;
};

void BM_CalculateBuildHierarchy(benchmark::State& state)
{
    HierarchyLevel h;
    const CStr procedure("calculate");
    for (auto _ : state)
        h.manager->GetScript().CallProcedure(procedure);
    state.counters["nodes"] = static_cast<double>(h.manager->HierarchyTrees().front()->GetNodeCount());
    state.counters["objects"] = h.field->get_object_count();
    state.counters["products"] = static_cast<double>(h.field->get_head()->product_templates().size());
}
BENCHMARK(BM_CalculateBuildHierarchy)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
