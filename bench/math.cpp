// A point transformed by a 3x4 matrix, and a 3x4 product, on each path of the math library.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "base/math/MathDispatch.h"
#include "base/math/Matrix34.h"

namespace {

constexpr int kPoints = 1024;

std::vector<CVector3> Points()
{
    // A fixed seed, so both math paths transform the same 1024 points in [-100, 100).
    std::mt19937 generator(2);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    std::vector<CVector3> points(kPoints);
    for (CVector3& p : points)
        p.set(value(generator), value(generator), value(generator));
    return points;
}

CMatrix34 Matrix()
{
    // A rotation about x, then about y, then a translation, so the matrix carries both rotation
    // and offset terms.
    return CMatrix34::RotationX(0.3f) * CMatrix34::RotationY(1.2f) * CMatrix34::Translation(CVector3(1, 2, 3));
}

void BM_TransformPoint(benchmark::State& state)
{
    // The path comes from the benchmark argument and is reset to Automatic at the end, so later
    // benchmarks are not left on a forced path.
    ForceMathPath(static_cast<MathPath>(state.range(0)));
    std::vector<CVector3> in = Points(), out(kPoints);
    CMatrix34 m = Matrix();
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i)
            CMatrix34::TransformPoint(out[i], in[i], m);
        benchmark::DoNotOptimize(out.data());
        // ClobberMemory makes the stores to out count as observed, so the transforms cannot be
        // removed.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    // Only the Sse value is named SSE; any other argument is labelled as the scalar path.
    state.SetLabel(state.range(0) == static_cast<int>(MathPath::Sse) ? "SSE" : "x87 (scalar)");
    ForceMathPath(MathPath::Automatic);
}
BENCHMARK(BM_TransformPoint)->Arg(static_cast<int>(MathPath::Sse))->Arg(static_cast<int>(MathPath::X87));

void BM_TransformPointInPlace(benchmark::State& state)
{
    ForceMathPath(static_cast<MathPath>(state.range(0)));
    std::vector<CVector3> points = Points();
    CMatrix34 m = Matrix();
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i)
            CMatrix34::TransformPoint(points[i], points[i], m);
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetLabel(state.range(0) == static_cast<int>(MathPath::Sse) ? "SSE" : "x87 (scalar)");
    ForceMathPath(MathPath::Automatic);
}
BENCHMARK(BM_TransformPointInPlace)->Arg(static_cast<int>(MathPath::Sse))->Arg(static_cast<int>(MathPath::X87));

void BM_Multiply34(benchmark::State& state)
{
    ForceMathPath(static_cast<MathPath>(state.range(0)));
    // b is a small rotation about z; out is rewritten every iteration from the same a and b.
    CMatrix34 a = Matrix(), b = CMatrix34::RotationZ(0.01f), out;
    for (auto _ : state) {
        CMatrix34::Multiply(out, a, b);
        benchmark::DoNotOptimize(out.e);
    }
    state.SetLabel(state.range(0) == static_cast<int>(MathPath::Sse) ? "SSE" : "x87 (scalar)");
    ForceMathPath(MathPath::Automatic);
}
BENCHMARK(BM_Multiply34)->Arg(static_cast<int>(MathPath::Sse))->Arg(static_cast<int>(MathPath::X87));

void BM_ReciprocalSqrt(benchmark::State& state)
{
    ForceMathPath(static_cast<MathPath>(state.range(0)));
    float x = 1.0f, sum = 0.0f;
    for (auto _ : state) {
        // x grows by one each call, so every call gets a fresh input, and the running sum keeps
        // each result live.
        sum += ReciprocalSqrt(x);
        x += 1.0f;
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel(state.range(0) == static_cast<int>(MathPath::Sse) ? "SSE" : "x87 (scalar)");
    ForceMathPath(MathPath::Automatic);
}
BENCHMARK(BM_ReciprocalSqrt)->Arg(static_cast<int>(MathPath::Sse))->Arg(static_cast<int>(MathPath::X87));

} // namespace

BENCHMARK_MAIN();
