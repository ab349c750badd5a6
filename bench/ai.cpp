// The computer opponent's hot pieces: its random numbers, a weighted draw, a task pass and the test
// whether a factory still holds an ordered unit.
#include <benchmark/benchmark.h>

#include "ai/ComputerOpponent.h"
#include "ai/Tasks.h"
#include "ai/WeightedChoice.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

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

} // namespace

BENCHMARK_MAIN();
