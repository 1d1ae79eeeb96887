// Propdesk's about-box round trip through the editor's own exchange (the
// packet client's request path: request written, Propdesk started with "-a",
// the wait that sleeps until the answer is written or Propdesk has gone, the
// answer read and checked) beside a bare posix_spawn + waitpid of /bin/true,
// in the same run. Each iteration times one of each, in turn first, so that both
// see the same load; the figure is the median of the pairs' ratios, which a
// few pairs slowed by other programs do not move. Propdesk opens the exchange
// objects under their standard names, so run it through propdesk_roundtrip.sh,
// which gives it a /dev/shm of its own.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "editor/propdesk_client.h"
#include "ipc/ipc_names.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int PAIRS = 61;

bool enterTree()
{
    char self[PATH_MAX] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return false;
    std::error_code ec;
    fs::current_path(fs::path(self).parent_path().parent_path() / "tree", ec);
    return !ec && fs::exists(ipc::PROPDESK_PROGRAM);
}

void reapAll()
{
    while (waitpid(-1, nullptr, 0) > 0) {
    }
}

double seconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One about-box round trip: from the request to the answer taken, as any
// form of the editor runs it. Propdesk's own ending is waited for
// afterwards, outside the time.
bool aboutRoundTrip(PropdeskClient& client, double& taken)
{
    ipc::IpcPacket packet{};
    double start = seconds();
    const bool ok = client.request(packet, ipc::OPTION_ABOUT);
    taken = seconds() - start;
    reapAll();
    client.reapEnded();
    return ok;
}

bool bareSpawnAndWait(double& taken)
{
    char arg0[] = "/bin/true";
    char* argv[] = {arg0, nullptr};
    double start = seconds();
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0)
        return false;
    waitpid(pid, nullptr, 0);
    taken = seconds() - start;
    return true;
}

double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    double at = q * static_cast<double>(v.size() - 1);
    auto low = static_cast<std::size_t>(at);
    std::size_t high = std::min(low + 1, v.size() - 1);
    return v[low] + (v[high] - v[low]) * (at - static_cast<double>(low));
}

void BM_AboutRoundTripBesideBareSpawn(benchmark::State& state)
{
    PropdeskClient client;
    if (!client.isReady()) {
        state.SkipWithError("the exchange objects cannot be set up");
        return;
    }
    std::vector<double> about, bare, ratio;
    bool aboutFirst = true;
    for (auto _ : state) {
        double a = 0, b = 0;
        bool ok = aboutFirst ? aboutRoundTrip(client, a) && bareSpawnAndWait(b)
                             : bareSpawnAndWait(b) && aboutRoundTrip(client, a);
        if (!ok) {
            state.SkipWithError("Propdesk or /bin/true does not start");
            break;
        }
        aboutFirst = !aboutFirst;
        state.SetIterationTime(a);
        about.push_back(a);
        bare.push_back(b);
        ratio.push_back(a / b);
    }
    if (ratio.empty())
        return;
    state.counters["about_us"] = quantile(about, 0.5) * 1e6;
    state.counters["bare_us"] = quantile(bare, 0.5) * 1e6;
    state.counters["ratio"] = quantile(ratio, 0.5);
    state.counters["ratio_q1"] = quantile(ratio, 0.25);
    state.counters["ratio_q3"] = quantile(ratio, 0.75);
}
BENCHMARK(BM_AboutRoundTripBesideBareSpawn)->Iterations(PAIRS)->UseManualTime()->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred || !r.counters.count("ratio"))
                continue;
            lines.push_back(r);
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Run& r : lines)
            std::printf("\nAbout-box round trip / bare spawn and wait: %.2fx (median of %lld alternating pairs, "
                        "middle half %.2fx to %.2fx; medians %.0f us and %.0f us)\n",
                        r.counters.at("ratio").value, static_cast<long long>(r.iterations),
                        r.counters.at("ratio_q1").value, r.counters.at("ratio_q3").value,
                        r.counters.at("about_us").value, r.counters.at("bare_us").value);
    }
    std::vector<Run> lines;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!enterTree())
        return 2;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
