#pragma once
// Ratios between benchmarks timed in one run. `TimeKeepingReporter` prints as the console reporter does
// and keeps each run's time per iteration under its name ("BM_Ours/2": the function and its arguments),
// so that a program can print the ratios of its own runs after they all ran. Main thread only.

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
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            times_[name] = {run.GetAdjustedCPUTime(), run.GetAdjustedRealTime()};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The times of the run of that name, or null when it did not run (filtered out or failed).
    const RunTimes* Find(const std::string& name) const
    {
        const auto it = times_.find(name);
        return it == times_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, RunTimes> times_;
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
