// The collision pass of an environment's contact step: CollisionPass/N/I over N = 250 to 4,000 movers
// with box volumes (three units to one missile that targets a unit beside it), each pass moving every
// volume to where its object stands, binding them and colliding the pairs, with the spatial index on
// (I = 1) or off (I = 0: every pair). The counter "allocs" is the number of allocations per pass after
// the first passes grew the scratch (it should be 0).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "base/containers/R.h"
#include "engine/render/Bounds.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"
#include "world/volume/BoundingVolume.h"
#include "world/volume/VolumeList.h"
#include "bench/AllocationCounter.h"
#include "bench/CollisionField.h"

namespace {

using brkbench::Field;

void CollisionPass(benchmark::State& state)
{
    const rts_spatial_index_mode_t mode = rts_spatial_index_mode();
    rts_set_spatial_index_mode(state.range(1) != 0 ? kSpatialIndexOn : kSpatialIndexOff);
    Field field(static_cast<int>(state.range(0)));
    float t = 0.0f;
    std::size_t contacts = 0;
    for (int i = 0; i < 3; ++i, t += 0.05f) // grow the scratch
        contacts = field.pass(t);
    const long before = g_allocations.load();
    long passes = 0;
    for (auto _ : state) {
        contacts = field.pass(t);
        t += 0.05f;
        ++passes;
        benchmark::DoNotOptimize(contacts);
    }
    state.counters["contacts"] = static_cast<double>(contacts);
    state.counters["allocs"] = static_cast<double>(g_allocations.load() - before) / static_cast<double>(passes);
    rts_set_spatial_index_mode(mode);
}
BENCHMARK(CollisionPass)->ArgsProduct({{250, 500, 1000, 2000, 4000}, {1, 0}})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
