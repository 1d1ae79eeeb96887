// Propdesk's about-box round trip (request written, Propdesk started with
// "-a", its answer read) beside a bare posix_spawn + waitpid of /bin/true, in
// the same run. Propdesk opens the exchange objects under their standard
// names, so run it through propdesk_roundtrip.sh, which gives it a /dev/shm of
// its own.

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "editor/packet_client.h"
#include "ipc/ipc_names.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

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

void BM_AboutRoundTrip(benchmark::State& state)
{
    PropdeskClient client;
    if (!client.isReady()) {
        state.SkipWithError("the exchange objects cannot be set up");
        return;
    }
    for (auto _ : state) {
        ipc::IpcPacket packet{};
        if (!client.send(packet) || !client.launch(ipc::OPTION_ABOUT)) {
            state.SkipWithError("Propdesk does not start");
            break;
        }
        ipc::IpcPacket answer = packet;
        while (!client.receive(answer))
            sched_yield();
        state.PauseTiming();
        reapAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AboutRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_BareSpawnAndWait(benchmark::State& state)
{
    char arg0[] = "/bin/true";
    char* argv[] = {arg0, nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("posix_spawn failed");
            break;
        }
        waitpid(pid, nullptr, 0);
    }
}
BENCHMARK(BM_BareSpawnAndWait)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
                (r.benchmark_name().find("About") != std::string::npos ? about : bare) = r.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (about > 0 && bare > 0)
            std::printf("\nAbout-box round trip / bare spawn and wait: %.2fx\n", about / bare);
    }
    double about = 0, bare = 0;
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
