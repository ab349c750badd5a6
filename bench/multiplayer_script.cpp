// The multiplayer callbacks as a map's script calls them, each 1,000 times in a script loop over a level
// of 1,000 tanks in two environments: the two end tests (which a map asks at every 0.2 s step) when only
// one of the sixteen multiplayer sides has objects left, so that each walks every object, and when two
// sides stand at the head of the first list; GetMultiplayerInfo (49 outs) with eight seats; SetTeams
// with eight seats on two teams. Each prints its heap allocations per call (a counting operator new):
// the end tests and GetMultiplayerInfo should allocate nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "base/filesystem/MemoryFileProvider.h"
#include "engine/scene/Scene.h"
#include "levelmanager/LevelManager.h"
#include "levelmanager/ObjectPlacement.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"
#include "bench/AllocationCounter.h"
#include "tests/support/CrlfText.h"

using brktest::Crlf;

namespace {

constexpr int kObjects = 1000;
constexpr int kCalls = 1000; // calls per script run

std::string Script()
{
    std::string info = "external void GetMultiplayerInfo(";
    std::string arguments;
    std::string globals;
    for (int i = 0; i < 49; ++i) {
        info += (i ? ", long& a" : "long& a") + std::to_string(i);
        arguments += (i ? ", v" : "v") + std::to_string(i);
        globals += "long v" + std::to_string(i) + ";\n";
    }
    const std::string loop = "long i; for(i = 0; i < 1000; i += 1){ ";
    return info +
           ");\nexternal long CanEndTeamPlay();\nexternal long CanEndDeathMath();\n"
           "external void SetTeams();\nlong answer;\n" +
           globals + "void death(){ " + loop + "answer = CanEndDeathMath(); } }\n" + "void team(){ " + loop +
           "answer = CanEndTeamPlay(); } }\n" + "void info(){ " + loop + "GetMultiplayerInfo(" + arguments +
           "); } }\n" + "void teams(){ " + loop + "SetTeams(); } }\n";
}

// The sixteen multiplayer sides, eight of them seated (VAV colours 0 to 3 on team 0, Stone colours 0 to 3
// on team 1), and 1,000 tanks of MP_VAV1 in two environments; with `rival`, one tank of MP_Stone1 stands
// at the head of the first environment's list.
struct MultiplayerLevel {
    explicit MultiplayerLevel(bool rival)
    {
        level_manager::register_maker();
        files.Add("side.spc", Crlf("SPECIES\nAddObjectClass Units units.cls\n"));
        files.Add("units.cls", Crlf("OBJECT_CLASS\nAddObject Tank tank.obj\n"));
        files.Add("tank.obj", Crlf("OBJECT\nMilitary 1\nLinearVelocity 20\n"));
        files.Add("space.env", Crlf("ENVIRONMENT\n"));
        files.Add("bench.sss", Crlf(Script()));
        for (int slot = 1; slot <= 8; ++slot)
            for (const char* kind : {"MP_VAV", "MP_Stone"})
                level.execute_command(("AddSpecies " + std::string(kind) + std::to_string(slot) + " side.spc").c_str());
        for (const char* line :
             {"AddEnvironment North space.env", "AddEnvironment South space.env", "LevelManager bench.sss"})
            level.execute_command(line);
        for (int k = 0; k < 8; ++k) {
            CSavegameCatalogue::lobby_seat_t seat;
            seat.player_id = 100u + static_cast<uint32_t>(k);
            seat.colour = k % 4;
            seat.side = k < 4 ? 1 : 0;
            seat.team = k < 4 ? 0 : 1;
            seat.state = 2;
            setup.multiplayer_game.seats.push_back(seat);
        }
        rts_object_c* tank = level.find_species("MP_VAV1")->find_object_class("Units")->find_object("Tank");
        for (int i = 0; i < kObjects; ++i)
            Place(tank, i % 2 == 0 ? "North" : "South", i);
        if (rival)
            Place(level.find_species("MP_Stone1")->find_object_class("Units")->find_object("Tank"), "North", -1);
        // Teams as SetTeams gives them.
        manager = dynamic_cast<CScriptLevelManager*>(level.get_level_manager());
        manager->GetScript().CallProcedure(CStr("teams"));
    }

    void Place(rts_object_c* prototype, const char* environment, int i)
    {
        rts_environment_c* env = level.find_environment(environment);
        if (env->get_scene() == nullptr) {
            auto* scene = new scene_c("S", &renderer);
            scene->far_clip_plane = 200000.0f;
            env->set_scene(scene);
        }
        rts_object_c* o = prototype->clone();
        o->name = ("Tank " + std::to_string(i)).c_str();
        LaunchObject(*o, env, CVector3(static_cast<float>(i), 0.0f, 0.0f), CVector3(), CVector3(), CVector3());
        env->add_object(o);
    }

    CMemoryFileProvider files;
    brktest::RecordingRenderer renderer;
    CSavegameCatalogue setup;
    rts_layout_c level{"Bench", &renderer, nullptr, nullptr, &setup, nullptr, ""};
    CScriptLevelManager* manager = nullptr;
};

void RunProcedure(benchmark::State& state, const char* procedure, bool rival)
{
    MultiplayerLevel m(rival);
    const CStr name(procedure);
    m.manager->GetScript().CallProcedure(name); // the first run sizes the script's buffers
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load(std::memory_order_relaxed);
        m.manager->GetScript().CallProcedure(name);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    state.counters["allocations_per_call"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * kCalls);
}

void BM_CanEndDeathMathOneSideLeft(benchmark::State& state) { RunProcedure(state, "death", false); }
void BM_CanEndDeathMathTwoSidesAtTheHead(benchmark::State& state) { RunProcedure(state, "death", true); }
void BM_CanEndTeamPlayOneTeamLeft(benchmark::State& state) { RunProcedure(state, "team", false); }
void BM_GetMultiplayerInfoEightSeats(benchmark::State& state) { RunProcedure(state, "info", false); }
void BM_SetTeamsEightSeats(benchmark::State& state) { RunProcedure(state, "teams", false); }

BENCHMARK(BM_CanEndDeathMathOneSideLeft)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanEndDeathMathTwoSidesAtTheHead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanEndTeamPlayOneTeamLeft)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetMultiplayerInfoEightSeats)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetTeamsEightSeats)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
