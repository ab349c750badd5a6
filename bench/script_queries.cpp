// The mission script's query callbacks called from the script as a mission calls them: ExistObject (one
// string) and GetObjectInfo (20 arguments, 19 of them outs) beside script procedures that take the same
// arguments and answer at once (or make the callback's five string assignments), and beside externals of
// the same declarations whose callback only answers (the call path alone), each call 1,000 times in a
// script loop; and one script step that
// enumerates a level of 1,000 (and of 4,000) objects with GetObjectInfo: a time that grows with the
// number of objects, not with its square, since each call walks on from where the last one stopped. Each prints its heap allocations per call
// (a counting operator new): the external's call path (argument list, dispatch, result slot) should
// allocate nothing, and its string outs what the same string assignments in the script would.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/BenchTimes.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/scene/Scene.h"
#include "levelmanager/LevelManager.h"
#include "levelmanager/ObjectPlacement.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"
#include "bench/AllocationCounter.h"
#include "tests/support/CrlfText.h"

using brktest::Crlf;

namespace {

constexpr int kObjects = 1000;
constexpr int kCalls = 1000; // calls per script run

const char* kInfoParameters = "string& name, string& env, string& side, string& cls, string& type, float& px, "
                              "float& py, float& pz, float& rx, float& ry, float& rz, float& vx, float& vy, "
                              "float& vz, float& wx, float& wy, float& wz, float& energy, float& priority";
const char* kInfoArguments = "name, env, side, cls, type, px, py, pz, rx, ry, rz, vx, vy, vz, wx, wy, wz, energy, "
                             "priority";

std::string Script()
{
    const std::string loop = "long i; for(i = 0; i < 1000; i += 1){ ";
    return std::string("external long ExistObject(string o);\n") + "external long GetObjectInfo(long index, " +
           kInfoParameters + ");\n" + "external long existNothing(string o);\n" +
           "external long infoNothing(long index, " + kInfoParameters + ");\n" +
           "string name; string env; string side; string cls; string type;\n" +
           "float px; float py; float pz; float rx; float ry; float rz; float vx; float vy; float vz;\n" +
           "float wx; float wy; float wz; float energy; float priority; long answer; long index;\n" +
           "long existProc(string o){ return 1; }\n" + "long infoProc(long index, " + kInfoParameters +
           "){ return 1; }\n" +
           // The same five string assignments that GetObjectInfo makes, from the script.
           "long infoAssigning(long index, " + kInfoParameters +
           "){ name = \"Unit 0\"; env = \"Field\"; side = \"Red\"; cls = \"Fleet\"; type = \"Fighter\"; "
           "return 1; }\n" +
           "void exist(){ " + loop + "answer = ExistObject(\"Unit 0\"); } }\n" + "void existProcedure(){ " + loop +
           "answer = existProc(\"Unit 0\"); } }\n" + "void info(){ " + loop + "answer = GetObjectInfo(0, " +
           kInfoArguments + "); } }\n" + "void infoProcedure(){ " + loop + "answer = infoProc(0, " + kInfoArguments +
           "); } }\n" + "void infoAssignments(){ " + loop + "answer = infoAssigning(0, " + kInfoArguments + "); } }\n" +
           "void enumerate(){ for(index = 0; GetObjectInfo(index, " + kInfoArguments + ") == 1; index += 1){ } }\n" +
           "void existPath(){ " + loop + "answer = existNothing(\"Unit 0\"); } }\n" + "void infoPath(){ " + loop +
           "answer = infoNothing(0, " + kInfoArguments + "); } }\n";
}

// A level of `objects` fighters named "Unit N" in one environment, and the script above.
struct QueryLevel {
    explicit QueryLevel(int objects = kObjects)
    {
        level_manager::register_maker();
        files.Add("side.spc", Crlf("SPECIES\nAddObjectClass Fleet fleet.cls\n"));
        files.Add("fleet.cls", Crlf("OBJECT_CLASS\nPriority 2\nAddObject Fighter fighter.obj\n"));
        files.Add("fighter.obj", Crlf("OBJECT\nMilitary 1\nLinearVelocity 20\n"));
        files.Add("space.env", Crlf("ENVIRONMENT\n"));
        files.Add("bench.sss", Crlf(Script()));
        for (const char* line : {"AddSpecies Red side.spc", "AddEnvironment Field space.env", "LevelManager bench.sss"})
            level.execute_command(line);
        rts_environment_c* field = level.find_environment("Field");
        auto* scene = new scene_c("S", &renderer);
        scene->far_clip_plane = 200000.0f;
        field->set_scene(scene);
        rts_object_c* fighter = level.find_species("Red")->find_object_class("Fleet")->find_object("Fighter");
        // Ordinary objects go in at the head: "Unit 0" is added last.
        for (int i = objects - 1; i >= 0; --i) {
            rts_object_c* o = fighter->clone();
            o->name = ("Unit " + std::to_string(i)).c_str();
            LaunchObject(*o, field, CVector3(static_cast<float>(i), 0.0f, 0.0f), CVector3(), CVector3(), CVector3());
            field->add_object(o);
        }
        manager = dynamic_cast<CScriptLevelManager*>(level.get_level_manager());
        // The call path alone: externals of the same declarations whose callback only answers.
        for (const char* name : {"existNothing", "infoNothing"})
            manager->GetScript().BindExternal(&Answer, CStr(name), 0);
    }

    static void Answer(CScriptArgumentList&, void* result, uintptr_t) { *static_cast<int32_t*>(result) = 1; }

    CMemoryFileProvider files;
    brktest::RecordingRenderer renderer;
    rts_layout_c level{"Bench", &renderer, nullptr, nullptr, nullptr, nullptr, ""};
    CScriptLevelManager* manager = nullptr;
};

// Runs the script procedure; the counters give the heap allocations per call of the loop (`calls`
// calls per run) in a level of `objects` objects.
void RunProcedure(benchmark::State& state, const char* procedure, int calls, int objects = kObjects)
{
    QueryLevel q(objects);
    const CStr name(procedure);
    q.manager->GetScript().CallProcedure(name); // the first run sizes the script's buffers
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load(std::memory_order_relaxed);
        q.manager->GetScript().CallProcedure(name);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.SetItemsProcessed(state.iterations() * calls);
    state.counters["allocations_per_call"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * calls);
}

void BM_ExistObjectExternal(benchmark::State& state) { RunProcedure(state, "exist", kCalls); }
void BM_ExistObjectProcedure(benchmark::State& state) { RunProcedure(state, "existProcedure", kCalls); }
void BM_ExistObjectCallPath(benchmark::State& state) { RunProcedure(state, "existPath", kCalls); }
void BM_GetObjectInfoCallPath(benchmark::State& state) { RunProcedure(state, "infoPath", kCalls); }
void BM_GetObjectInfoExternal(benchmark::State& state) { RunProcedure(state, "info", kCalls); }
void BM_GetObjectInfoProcedure(benchmark::State& state) { RunProcedure(state, "infoProcedure", kCalls); }
void BM_GetObjectInfoProcedureAssigning(benchmark::State& state) { RunProcedure(state, "infoAssignments", kCalls); }
void BM_EnumerateObjects(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    RunProcedure(state, "enumerate", objects + 1, objects);
}

BENCHMARK(BM_ExistObjectExternal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExistObjectProcedure)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExistObjectCallPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetObjectInfoCallPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetObjectInfoExternal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetObjectInfoProcedure)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetObjectInfoProcedureAssigning)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnumerateObjects)->Arg(kObjects)->Arg(4 * kObjects)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Per call, the external against the script procedure of the same arguments.
    return brkbench::RunAndPrintRatios(argc, argv, [](const brkbench::TimeKeepingReporter& times) {
        const char* pairs[][2] = {{"BM_ExistObjectExternal", "BM_ExistObjectProcedure"},
                                  {"BM_ExistObjectCallPath", "BM_ExistObjectProcedure"},
                                  {"BM_GetObjectInfoCallPath", "BM_GetObjectInfoProcedure"},
                                  {"BM_GetObjectInfoExternal", "BM_GetObjectInfoProcedure"},
                                  {"BM_GetObjectInfoExternal", "BM_GetObjectInfoProcedureAssigning"}};
        for (const auto& pair : pairs) {
            const brkbench::RunTimes* external = times.Find(pair[0]);
            const brkbench::RunTimes* procedure = times.Find(pair[1]);
            if (external == nullptr || procedure == nullptr || procedure->cpu <= 0)
                continue;
            std::printf("%s: %.1f ns per call against %s: %.1f ns (%.2f of its time)\n", pair[0],
                        external->cpu * 1000.0 / kCalls, pair[1], procedure->cpu * 1000.0 / kCalls,
                        external->cpu / procedure->cpu);
        }
    });
}
