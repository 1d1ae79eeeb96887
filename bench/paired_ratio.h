#pragma once

// A frame's cost as a ratio to the bare clear-and-copy (clear a 640x480 8-bit
// back buffer, copy all of it to a screen-sized bitmap) measured beside it in
// the same run: rounds of the two interleaved (bare, subject, bare, subject,
// ...), each round a batch of ticks; the ratio of each pair, then their
// median and spread (the lowest and the highest). A change of the machine's
// pace during the run shows as spread, not as a false ratio.

#include <benchmark/benchmark.h>

#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct PairedRatio {
    double median = 0, low = 0, high = 0; // subject over bare
    double bareNs = 0, subjectNs = 0;     // a tick of each, medians
};

// The bare frame, on bitmaps of its own.
class BareFrame {
public:
    BareFrame() : back_(create_bitmap_ex(8, 640, 480)), screen_(create_bitmap_ex(8, 640, 480)) {}
    ~BareFrame()
    {
        destroy_bitmap(back_);
        destroy_bitmap(screen_);
    }
    BareFrame(const BareFrame&) = delete;
    BareFrame& operator=(const BareFrame&) = delete;
    void tick()
    {
        clear_to_color(back_, 0);
        blit(back_, screen_, 0, 0, 0, 0, 640, 480);
        benchmark::DoNotOptimize(screen_->line[0][0]);
        benchmark::ClobberMemory();
    }

private:
    BITMAP* back_;
    BITMAP* screen_;
};

// Nanoseconds a call of f, over n calls.
inline double nanosecondsEach(const std::function<void()>& f, int n)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        f();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / n;
}

inline double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// pairs >= 7 rounds of batch ticks each, after one round of each to warm up.
inline PairedRatio measurePairs(const std::function<void()>& bare, const std::function<void()>& subject, int pairs = 9,
                                int batch = 100)
{
    nanosecondsEach(bare, batch);
    nanosecondsEach(subject, batch);
    std::vector<double> ratios, bares, subjects;
    for (int p = 0; p < pairs; ++p) {
        const double b = nanosecondsEach(bare, batch);
        const double s = nanosecondsEach(subject, batch);
        bares.push_back(b);
        subjects.push_back(s);
        ratios.push_back(s / b);
    }
    PairedRatio r;
    r.median = medianOf(ratios);
    r.low = *std::min_element(ratios.begin(), ratios.end());
    r.high = *std::max_element(ratios.begin(), ratios.end());
    r.bareNs = medianOf(bares);
    r.subjectNs = medianOf(subjects);
    return r;
}

// The figures as the benchmark's counters (one iteration stands for them all).
inline void reportPairs(benchmark::State& state, const PairedRatio& r)
{
    state.counters["ratio"] = r.median;
    state.counters["low"] = r.low;
    state.counters["high"] = r.high;
    state.counters["bare_ns"] = r.bareNs;
    state.counters["tick_ns"] = r.subjectNs;
}

// The console output, then a table of every figure: the median ratio, its
// spread, and a tick of the subject and of the bare frame.
class PairedRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || !r.counters.count("ratio"))
                continue;
            PairedRatio p;
            p.median = r.counters.at("ratio").value;
            p.low = r.counters.at("low").value;
            p.high = r.counters.at("high").value;
            p.bareNs = r.counters.at("bare_ns").value;
            p.subjectNs = r.counters.at("tick_ns").value;
            rows_.emplace_back(r.benchmark_name(), p);
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nRatio to the bare clear-and-copy (median of interleaved pairs, lowest-highest):\n");
        for (const auto& [name, p] : rows_)
            std::printf("  %-44s %6.2fx  (%5.2f-%5.2f)  %8.0f ns a tick, bare %6.0f ns\n", name.c_str(), p.median,
                        p.low, p.high, p.subjectNs, p.bareNs);
    }

private:
    std::vector<std::pair<std::string, PairedRatio>> rows_;
};
