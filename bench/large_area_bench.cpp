// How the cost of an area grows with the number of things in it: areas made
// from the shipped 101.lvl with n more sprites, level textures, pieces of one
// texture, or animated textures, for n = 500, 5,000 and 50,000. For each kind
// and count: loading the area, saving it, one play tick (update, frame and
// show; after the area's first, which sorts and caches once) and one editor
// frame in each of the editor's three modes. The counts
// of one kind are measured one after the other in rounds (500, 5,000, 50,000,
// then again), so that a change of the machine's pace between rounds does
// not reach the ratios; the table at the end gives, for each figure,
// cost(10n) / cost(n) for n = 500 and n = 5,000 as the median of the rounds'
// ratios with their least and greatest. The figures are processor time, which
// other programs on a busy machine do not add to.
//
//   large_area_bench [--counts=500,5000,50000] [--rounds=3] [--kinds=sprites,textures,pieces,ani_textures]
//                    [--ticks=N] [benchmark flags]
//
// With --ticks, each play tick figure is exactly the N ticks after the
// area's first at every count, in place of as many as fit in the minimum
// time (bench/large_area_work.sh counts their instructions that way).

#include <benchmark/benchmark.h>

#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/game_bench.h"
#include "bench/ratio_reporter.h"
#include "editor/level_editor.h"
#include "runtime/game/game.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/screen_output.h"
#include "runtime/world/area_grid.h"
#include "tests/support/editor_forms.h"
#include "tests/support/large_area.h"

namespace {

Game* game = nullptr;
AreaPrompt prompt;
BITMAP* screenCopy = nullptr;

const LargeAreaKind kAllKinds[] = {LargeAreaKind::SPRITES, LargeAreaKind::TEXTURES, LargeAreaKind::PIECES,
                                   LargeAreaKind::ANI_TEXTURES};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string areaName(LargeAreaKind kind, int count)
{
    return std::string("large_bench_") + largeAreaKindName(kind) + "_" + std::to_string(count) + ".lvl";
}

bool writeArea(LargeAreaKind kind, int count)
{
    const std::string text = largeArea(readFile("data/101.lvl"), kind, count, readFile("data/torch.txa"));
    if (text.empty())
        return false;
    std::ofstream out("data/" + areaName(kind, count), std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// The first load after another area pays for the datafile; it is not timed.
bool loadUntimed(const std::string& area)
{
    game->resetWorld();
    game->nextArea = area;
    return game->loadArea();
}

void BM_Load(benchmark::State& state, std::string area)
{
    if (!loadUntimed(area)) {
        state.SkipWithError("area does not load");
        return;
    }
    for (auto _ : state) {
        game->resetWorld();
        game->nextArea = area;
        if (!game->loadArea()) {
            state.SkipWithError("area does not load");
            return;
        }
    }
}

void BM_Save(benchmark::State& state, std::string area)
{
    if (!loadUntimed(area)) {
        state.SkipWithError("area does not load");
        return;
    }
    game->saveName = "large_bench_out.1";
    for (auto _ : state)
        if (!game->saveArea()) {
            state.SkipWithError("area does not save");
            return;
        }
}

// One play tick: the hero walks left and right; a door reached does not end
// the area.
void playOne(int64_t& tick)
{
    const bool right = (tick++ / 200) % 2 == 0;
    key[KEY_RIGHT] = right;
    key[KEY_LEFT] = !right;
    if (AreaGrid* grid = AreaGrid::instance())
        grid->exitReached = false;
    game_bench::runOneTick(*game);
    game->state = GameState::PLAY;
}

// A tick that is measured: its own function, which large_area_work.sh
// counts the instructions of.
__attribute__((noinline)) void measuredPlayTick(int64_t& tick)
{
    playOne(tick);
    benchmark::DoNotOptimize(screenCopy->line[0][0]);
}

void BM_PlayTick(benchmark::State& state, std::string area)
{
    if (!game_bench::loadForPlay(*game, area, false)) {
        state.SkipWithError("area does not load");
        return;
    }
    // The first tick after a load sorts the draw list the file gave and makes
    // the still scenery: once per area, not per tick. It is not timed, as the
    // editor's entry ticks are not, so that the ticks at every count are alike.
    int64_t tick = 0;
    playOne(tick);
    for (auto _ : state)
        measuredPlayTick(tick);
    key[KEY_RIGHT] = key[KEY_LEFT] = 0;
}

// modeKey: KEY_1, KEY_2 or KEY_3, pressed for one tick before the frames.
void BM_EditorFrame(benchmark::State& state, std::string area, int modeKey)
{
    if (!game_bench::loadForEditor(*game, prompt, area)) {
        state.SkipWithError("area does not load in the editor");
        return;
    }
    key[modeKey] = 1;
    game_bench::runOneTick(*game);
    key[modeKey] = 0;
    game_bench::runOneTick(*game);
    for (auto _ : state) {
        game_bench::runOneTick(*game);
        benchmark::DoNotOptimize(screenCopy->line[0][0]);
    }
    if (LevelEditor* editor = LevelEditor::instance())
        editor->exit();
}

// The editor's load prompt answered with the area, its entry tick and the
// first frame after it: how long the designer waits for the first key.
void BM_EditorLoad(benchmark::State& state, std::string area)
{
    if (!loadUntimed(area)) {
        state.SkipWithError("area does not load");
        return;
    }
    for (auto _ : state) {
        if (!game_bench::loadForEditor(*game, prompt, area)) {
            state.SkipWithError("area does not load in the editor");
            return;
        }
        game_bench::runOneTick(*game);
    }
    if (LevelEditor* editor = LevelEditor::instance())
        editor->exit();
}

// The floor under every frame: clear the back buffer and copy all of it.
void BM_BareClearAndCopy(benchmark::State& state)
{
    Scene* scene = Scene::instance();
    for (auto _ : state) {
        scene->clearBackBuffer();
        blit(scene->backBuffer(), screenCopy, 0, 0, 0, 0, scene->width(), scene->height());
        benchmark::DoNotOptimize(screenCopy->line[0][0]);
        benchmark::ClobberMemory();
    }
}

// Benchmark names: <figure>/<kind>/<count>/round:<r>.
struct Figure {
    std::string figure;
    int count = 0;
    int round = 0;
};

bool parseName(const std::string& name, Figure& f)
{
    const std::size_t r = name.rfind("/round:");
    if (r == std::string::npos)
        return false;
    const std::size_t c = name.rfind('/', r - 1);
    if (c == std::string::npos)
        return false;
    f.figure = name.substr(0, c);
    f.count = std::atoi(name.c_str() + c + 1);
    f.round = std::atoi(name.c_str() + r + 7);
    return true;
}

class ScaleReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (!measuredRun(r))
                continue;
            const std::string name = r.benchmark_name();
            if (name.rfind("BareClearAndCopy", 0) == 0) {
                bare = r.GetAdjustedCPUTime();
                continue;
            }
            Figure f;
            if (parseName(name, f)) {
                times[f.figure][f.count][f.round] = r.GetAdjustedCPUTime();
                if (std::find(order.begin(), order.end(), f.figure) == order.end())
                    order.push_back(f.figure);
            }
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\ncost(10n) / cost(n): median of the rounds [least, greatest]; time at n as the median, "
                    "also as a multiple of the bare clear-and-copy (%.0f ns)\n",
                    bare);
        for (const std::string& figure : order) {
            const auto& byCount = times[figure];
            for (const auto& [n, rounds] : byCount) {
                auto tenfold = byCount.find(n * 10);
                if (tenfold == byCount.end())
                    continue;
                std::vector<double> ratios, base;
                for (const auto& [round, t] : rounds) {
                    auto other = tenfold->second.find(round);
                    if (other != tenfold->second.end() && t > 0) {
                        ratios.push_back(other->second / t);
                        base.push_back(t);
                    }
                }
                if (ratios.empty())
                    continue;
                std::sort(ratios.begin(), ratios.end());
                std::sort(base.begin(), base.end());
                const double at = base[base.size() / 2];
                std::printf("  %-34s n=%-6d %7.2fx [%.2f, %.2f]   at n: %12.0f ns (%.1fx bare)\n", figure.c_str(), n,
                            ratios[ratios.size() / 2], ratios.front(), ratios.back(), at, bare > 0 ? at / bare : 0.0);
            }
        }
    }

    double bare = 0;
    std::vector<std::string> order;
    std::map<std::string, std::map<int, std::map<int, double>>> times;
};

std::vector<std::string> splitList(const std::string& s)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            out.push_back(item);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::vector<int> counts = {500, 5000, 50000};
    int rounds = 3;
    int ticks = 0; // 0: as many as fit in the minimum time
    std::vector<LargeAreaKind> kinds(std::begin(kAllKinds), std::end(kAllKinds));
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--counts=", 0) == 0) {
            counts.clear();
            for (const std::string& c : splitList(arg.substr(9)))
                counts.push_back(std::atoi(c.c_str()));
        } else if (arg.rfind("--rounds=", 0) == 0) {
            rounds = std::max(1, std::atoi(arg.c_str() + 9));
        } else if (arg.rfind("--ticks=", 0) == 0) {
            ticks = std::max(1, std::atoi(arg.c_str() + 8));
        } else if (arg.rfind("--kinds=", 0) == 0) {
            kinds.clear();
            for (const std::string& k : splitList(arg.substr(8)))
                for (LargeAreaKind kind : kAllKinds)
                    if (k == largeAreaKindName(kind))
                        kinds.push_back(kind);
        } else {
            std::fprintf(stderr, "large_area_bench: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }

    Game theGame;
    game = &theGame;
    // The areas made are written into a copy of the tree, where no test looks.
    std::string scratch;
    if (!game_bench::startGame(theGame, prompt, screenCopy, &scratch))
        return 2;
    for (LargeAreaKind kind : kinds)
        for (int n : counts)
            if (!writeArea(kind, n)) {
                std::fprintf(stderr, "large_area_bench: could not make the %s area\n", largeAreaKindName(kind));
                return 2;
            }

    benchmark::RegisterBenchmark("BareClearAndCopy", BM_BareClearAndCopy);
    const std::pair<const char*, int> modes[] = {
        {"sprite_mode", KEY_1}, {"texture_mode", KEY_2}, {"ani_texture_mode", KEY_3}};
    for (int r = 0; r < rounds; ++r)
        for (LargeAreaKind kind : kinds) {
            const std::string k = largeAreaKindName(kind);
            auto name = [&](const std::string& figure, int n) {
                return figure + "/" + k + "/" + std::to_string(n) + "/round:" + std::to_string(r);
            };
            // Each figure at every count in turn, so the counts compared stand side by side.
            for (int n : counts)
                benchmark::RegisterBenchmark(name("Load", n).c_str(), BM_Load, areaName(kind, n))->MinTime(0.2);
            for (int n : counts)
                benchmark::RegisterBenchmark(name("Save", n).c_str(), BM_Save, areaName(kind, n))->MinTime(0.2);
            for (int n : counts) {
                auto* tick = benchmark::RegisterBenchmark(name("PlayTick", n).c_str(), BM_PlayTick, areaName(kind, n));
                if (ticks > 0)
                    tick->Iterations(ticks);
                else
                    tick->MinTime(0.2);
            }
            for (int n : counts)
                benchmark::RegisterBenchmark(name("EditorLoad", n).c_str(), BM_EditorLoad, areaName(kind, n))
                    ->MinTime(0.2);
            for (const auto& [mode, modeKey] : modes)
                for (int n : counts)
                    benchmark::RegisterBenchmark(name(std::string("EditorFrame/") + mode, n).c_str(), BM_EditorFrame,
                                                 areaName(kind, n), modeKey)
                        ->MinTime(0.2);
        }
    ScaleReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    game_bench::endGame(theGame, screenCopy);
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return 0;
}
