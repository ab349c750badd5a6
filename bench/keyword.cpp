// Throughput of the keyword data-file parser on a generated layout-like file of about 5 MB: commands
// with quoted, angled and braced tokens, named parameters, comments, blank lines and continuations.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "base/filesystem/MemoryFile.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "script/loader/ScriptLoader.h"

namespace {

// MakeLayout stops once the text reaches this many bytes (5 × 2^20 = 5,242,880), so the real file
// runs past it by the last generated line plus the closing "End\r\n".
constexpr std::size_t kLayoutSize = 5u << 20;
constexpr const char* kLayoutName = "bench.layout";

// A deterministic generator, so every run reads the same bytes.
class CLcg {
public:
    // A linear congruential step whose modulo 2^32 comes from unsigned wraparound; the shift drops
    // the low 8 bits, which cycle with the shortest periods, leaving a 24-bit result.
    std::uint32_t Next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    // Uses 16 bits of Next, scaled so both ends are reachable; for example 0x8000 in Real(-500,
    // 500) gives -500 + 1000 × 32768 / 65535 ≈ 0.0076.
    double Real(double lo, double hi) { return lo + (hi - lo) * (Next() & 0xFFFF) / 65535.0; }

private:
    // A fixed seed, so the same sequence of numbers, and so the same file, comes out every run.
    std::uint32_t state_ = 12345u;
};

std::string MakeLayout(std::size_t size)
{
    static const char* const kClasses[] = {"Tank", "Harvester", "Depot", "Tower", "Scout"};
    std::string text;
    // The extra 1024 bytes cover the overshoot of the last line (at most 511 characters) and
    // "End\r\n", so the loop should not reallocate.
    text.reserve(size + 1024);
    text += "; Generated level layout\r\nLAYOUT \"Benchmark Level\" Side=VAV\r\n\r\n";
    CLcg random;
    char line[512];
    // Each cycle of eight lines is one Environment, three Objects, a comment line with a blank
    // line, a continued AddLight, a Caption and a Waypoint.
    for (int i = 0; text.size() < size; ++i) {
        const char* cls = kClasses[i % 5];
        int n = 0;
        switch (i % 8) {
        case 0:
            n = std::snprintf(line, sizeof line,
                              "Environment \"env_%d\" Scene=<maps\\env_%d\\scene.scn> Ambient={0.2 0.25 0.3} "
                              "FogColor={128 140 160}\r\n",
                              i, i);
            break;
        case 1:
        case 2:
        case 3:
            n = std::snprintf(line, sizeof line,
                              "\tObject %s_%d Class=%s Position={%.2f %.2f %.2f} Rotation={0 %.1f 0} Side=%u "
                              "Health=%u ; placed by hand\r\n",
                              cls, i, cls, random.Real(-500, 500), random.Real(0, 20), random.Real(-500, 500),
                              random.Real(0, 360), random.Next() % 3, 50 + random.Next() % 950);
            break;
        case 4: n = std::snprintf(line, sizeof line, "\t// The next light marks group %d.\r\n\r\n", i); break;
        case 5:
            // The backslash before the line break continues the command, so Intensity belongs to
            // the same AddLight.
            n = std::snprintf(line, sizeof line,
                              "\tAddLight Color={255 %u 200} Pos={%.1f %.1f %.1f} Radius=%.1f \\\r\n"
                              "\t\tIntensity=%.2f\r\n",
                              random.Next() % 256, random.Real(-500, 500), random.Real(10, 50), random.Real(-500, 500),
                              random.Real(5, 80), random.Real(0, 2));
            break;
        case 6:
            n = std::snprintf(line, sizeof line,
                              "\tCaption Text=\"Objective %d: hold the bridge\" Font=<fonts\\main.fnt> Size=12\r\n", i);
            break;
        default:
            n = std::snprintf(line, sizeof line, "\tWaypoint %d {%.1f %.1f %.1f} Next=%d\r\n", i,
                              random.Real(-500, 500), 0.0, random.Real(-500, 500), i + 1);
            break;
        }
        // snprintf's return value is the line's length, so the append needs no strlen.
        text.append(line, static_cast<std::size_t>(n));
    }
    text += "End\r\n";
    return text;
}

// The layout, served from memory and loaded once.
struct CLayout {
    CMemoryFileProvider provider;
    std::unique_ptr<CMemoryFile> file;
    CLayout()
    {
        // The text is registered under kLayoutName before the file object is made from that same
        // name.
        provider.Add(kLayoutName, MakeLayout(kLayoutSize));
        file = std::make_unique<CMemoryFile>(kLayoutName);
    }
};

CLayout& Layout()
{
    // A function-local static, so the 5 MB text is generated on first use and then shared by every
    // benchmark in this file.
    static CLayout layout;
    return layout;
}

// Reading every command, as a loader that only dispatches on the names.
void BM_KeywordCommands(benchmark::State& state)
{
    const CMemoryFile& file = *Layout().file;
    CScriptLoader loader(file);
    std::size_t commands = 0;
    for (auto _ : state) {
        // One loader serves all iterations; Rewind restarts it at the top of the file for each
        // pass.
        loader.Rewind();
        // Reset each pass, so the counter reports the commands in one file rather than a running
        // total.
        commands = 0;
        // NextCommand returns null once the file is exhausted, which ends the pass.
        while (const char* name = loader.NextCommand()) {
            benchmark::DoNotOptimize(name);
            ++commands;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file.GetSize());
    state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_KeywordCommands)->Unit(benchmark::kMillisecond);

// Reading every command and fetching its parameters as the level loader does.
void BM_KeywordCommandsAndParameters(benchmark::State& state)
{
    const CMemoryFile& file = *Layout().file;
    CScriptLoader loader(file);
    for (auto _ : state) {
        loader.Rewind();
        float sum = 0.0f;
        while (const char* name = loader.NextCommand()) {
            // Dispatch goes on the first letter only; every other command, including Environment,
            // Caption and End, falls to the default lookup.
            switch (name[0]) {
            case 'O': // Object
                sum += loader.GetNamedParameterVector("POSITION").x;
                sum += loader.GetNamedParameterAnglesDefault("ROTATION", CVector3()).y;
                sum += static_cast<float>(loader.GetNamedParameterIntDefault("SIDE", 0));
                benchmark::DoNotOptimize(loader.GetParameter(1));
                break;
            case 'A': // AddLight
                sum += loader.GetNamedParameterColor("COLOR").y;
                sum += static_cast<float>(loader.GetNamedParameterFloatDefault("INTENSITY", 1.0f));
                break;
            case 'W': // Waypoint
                sum += loader.GetParameterVector(2).z;
                break;
            default: benchmark::DoNotOptimize(loader.FindNamedParameter("TEXT")); break;
            }
        }
        // The sum depends on every fetched value, so none of the parameter reads can be dropped as
        // unused.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file.GetSize());
}
BENCHMARK(BM_KeywordCommandsAndParameters)->Unit(benchmark::kMillisecond);

// One typical line through the line parser alone.
void BM_KeywordParseLine(benchmark::State& state)
{
    // A single Object line with no line break, the same shape as the generated ones.
    static const char kLine[] =
        "Object Tank_12 Class=Tank Position={-120.50 3.25 88.00} Rotation={0 271.5 0} Side=1 Health=700";
    CScriptParameters parameters;
    for (auto _ : state)
        benchmark::DoNotOptimize(parameters.ParseCommand(kLine));
    // sizeof counts the terminating zero, hence the minus one.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (sizeof kLine - 1));
}
BENCHMARK(BM_KeywordParseLine);

} // namespace

BENCHMARK_MAIN();
