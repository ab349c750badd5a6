#pragma once
// Ratios between benchmarks timed in one run. `TimeKeepingReporter` prints as the console reporter does
// and keeps each run's time per iteration under its name ("BM_Ours/2": the function and its arguments),
// so that a program can print the ratios of its own runs after they all ran. With repetitions the
// median stands for the benchmark. The machine's load average is printed before and after the runs, as
// every figure is read beside it. Main thread only.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace brkbench {

// Times per iteration in the run's own time unit. `real` is the manual time where a benchmark sets it.
struct RunTimes {
    double cpu = 0;
    double real = 0;
};

class TimeKeepingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            const RunTimes times{run.GetAdjustedCPUTime(), run.GetAdjustedRealTime()};
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[name] = times;
            else if (run.run_type == Run::RT_Iteration)
                times_[name] = times;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The times of the run of that name, or null when it did not run (filtered out or failed).
    const RunTimes* Find(const std::string& name) const
    {
        const auto median = medians_.find(name);
        if (median != medians_.end())
            return &median->second;
        const auto it = times_.find(name);
        return it == times_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, RunTimes> times_;
    std::map<std::string, RunTimes> medians_;
};

// How much n log n grows from `from` to `to` (both above 1).
inline double NLogNGrowth(double from, double to) { return to * std::log2(to) / (from * std::log2(from)); }

// Prints the machine's load average (/proc/loadavg) after `when`.
// A command line of "--name value" pairs: each pair handed to `take`, which answers false for a name it
// does not know. False for such a name or a name without its value.
template <class Take> bool ParseOptionPairs(int argc, char** argv, Take&& take)
{
    for (int i = 1; i < argc; i += 2)
        if (i + 1 >= argc || !take(std::string(argv[i]), std::string(argv[i + 1])))
            return false;
    return true;
}

inline void PrintLoadAverage(const char* when)
{
    char line[128] = "unknown\n";
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fgets(line, sizeof line, f) == nullptr)
            std::snprintf(line, sizeof line, "unknown\n");
        std::fclose(f);
    }
    std::printf("load average %s: %s", when, line);
}

// The whole main of a benchmark program that prints ratios: runs the benchmarks the command line selects,
// then hands the kept times to `print`.
inline int RunAndPrintRatios(int argc, char** argv, const std::function<void(const TimeKeepingReporter&)>& print)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TimeKeepingReporter reporter;
    PrintLoadAverage("before");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintLoadAverage("after");
    print(reporter);
    benchmark::Shutdown();
    return 0;
}

// One family's line of the closing table: "  N=n: on / off (xratio)" for each size with a figure, from
// the runs named BASE/n/1 (index on) and BASE/n/0 (off).
inline void PrintOnOff(const TimeKeepingReporter& times, const std::string& base, const std::vector<int>& sizes)
{
    for (int n : sizes) {
        const RunTimes* on = times.Find(base + "/" + std::to_string(n) + "/1");
        const RunTimes* off = times.Find(base + "/" + std::to_string(n) + "/0");
        if (on == nullptr)
            continue;
        std::printf("  N=%d: %.3f", n, on->cpu);
        if (off != nullptr)
            std::printf(" / %.3f (x%.1f)", off->cpu, off->cpu / on->cpu);
    }
}

} // namespace brkbench
