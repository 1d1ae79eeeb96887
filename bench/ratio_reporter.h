#pragma once

// The console output of a frame benchmark, then every figure as a ratio to
// the bare clear-and-copy of the back buffer measured in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
                times.emplace_back(r.benchmark_name(), r.GetAdjustedRealTime());
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        double bare = 0;
        for (const auto& t : times)
            if (t.first.rfind("BareClearAndCopy", 0) == 0)
                bare = t.second;
        if (bare <= 0)
            return;
        std::printf("\nRatio to the bare clear-and-copy (%.0f ns):\n", bare);
        for (const auto& t : times)
            std::printf("  %-48s %7.2fx\n", t.first.c_str(), t.second / bare);
    }
    std::vector<std::pair<std::string, double>> times;
};
