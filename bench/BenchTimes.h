#pragma once
// Ratios between benchmarks timed in one run. `TimeKeepingReporter` prints as the console reporter does
// and keeps each run's time per iteration under its name ("BM_Ours/2": the function and its arguments),
// so that a program can print the ratios of its own runs after they all ran. With repetitions the
// median stands for the benchmark. Main thread only.

#include <benchmark/benchmark.h>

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

// The whole main of a benchmark program that prints ratios: runs the benchmarks the command line selects,
// then hands the kept times to `print`.
inline int RunAndPrintRatios(int argc, char** argv, const std::function<void(const TimeKeepingReporter&)>& print)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print(reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace brkbench
