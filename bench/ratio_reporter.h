#pragma once

// The console output of a frame benchmark, then every figure as a ratio to
// the bare clear-and-copy of the back buffer measured in the same run, just
// before it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// A run that measured something: an iteration run without error.
inline bool measuredRun(const benchmark::BenchmarkReporter::Run& r)
{
    return r.run_type == benchmark::BenchmarkReporter::Run::RT_Iteration && !r.error_occurred && r.iterations > 0;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (!measuredRun(r))
                continue;
            times.emplace_back(r.benchmark_name(), r.GetAdjustedRealTime());
            // A frame benchmark's counters are some of its ticks timed apart,
            // in nanoseconds a tick: each is a figure of its own.
            for (const auto& [name, counter] : r.counters)
                times.emplace_back(r.benchmark_name() + ", " + name, counter.value);
        }
    }
    // Each figure against the bare frame measured last before it (the first
    // one for those before any): a benchmark that registers a bare frame
    // beside each group keeps its ratios apart from the machine's changes of
    // pace over a long run.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        double bare = 0;
        for (const auto& t : times)
            if (isBare(t.first) && bare <= 0)
                bare = t.second;
        if (bare <= 0)
            return;
        std::printf("\nRatio to the bare clear-and-copy measured last before it:\n");
        for (const auto& t : times) {
            if (isBare(t.first)) {
                bare = t.second;
                std::printf("  %-52s %7.0f ns\n", t.first.c_str(), bare);
                continue;
            }
            std::printf("  %-52s %7.2fx\n", t.first.c_str(), t.second / bare);
        }
    }
    static bool isBare(const std::string& name) { return name.rfind("BareClearAndCopy", 0) == 0; }
    std::vector<std::pair<std::string, double>> times;
};
