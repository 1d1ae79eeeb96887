// Per-tick cost of the flag triggers and of the grid queries that blocks make.

#include <benchmark/benchmark.h>

#include <allegro.h>

#include <vector>

#include "platform/allegro_system.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/sprite.h"

namespace {

// An area's worth of triggers: `count` triggers of three conditions each, in
// all three modes. The flags settle after the first call, as in play.
void buildTriggers(FlagManager& fm, int count)
{
    for (int i = 0; i < count; ++i) {
        auto* t = new Trigger(10 + (i % 90), (i % 2) == 0, static_cast<TriggerMode>(i % 3));
        for (int j = 0; j < 3; ++j)
            t->conditions.push_back({10 + ((i * 7 + j * 13) % 90), j != 1});
        fm.addTrigger(t);
    }
}

void BM_EvaluateTriggersSettled(benchmark::State& state)
{
    FlagManager fm;
    buildTriggers(fm, static_cast<int>(state.range(0)));
    fm.evaluateTriggers(-1);
    for (auto _ : state) {
        fm.evaluateTriggers(-1);
        benchmark::DoNotOptimize(fm.flags);
    }
}
BENCHMARK(BM_EvaluateTriggersSettled)->Arg(0)->Arg(10)->Arg(30);

// A chain of 30 links that a switch toggles every tick: the longest run of
// passes an area of 30 triggers can make.
void BM_EvaluateTriggersChain(benchmark::State& state)
{
    FlagManager fm;
    for (int i = 0; i < 30; ++i) {
        auto* t = new Trigger(41 + i, true, TriggerMode::STRONG);
        t->conditions.push_back({40 + i, true});
        fm.addTrigger(t);
    }
    for (auto _ : state) {
        fm.flags[40] = !fm.flags[40];
        fm.evaluateTriggers(-1);
        benchmark::DoNotOptimize(fm.flags);
    }
}
BENCHMARK(BM_EvaluateTriggersChain);

class BenchSprite : public Sprite {
public:
    BenchSprite(int c, int r)
    {
        type = SpriteType::SLIDEBLOCK;
        category = CollisionCategory::BLOCK;
        col = c;
        row = r;
    }
    void onReset() override {}
    void update() override {}
    void loadOptions(std::istream&, DATAFILE*) override {}
    void saveOptions(std::ostream&, int) override {}
};

// Forty blocks each asking for their neighbours and trying a move, as the
// blocks do once per tick.
void BM_GridQueriesPerTick(benchmark::State& state)
{
    FlagManager::create();
    AreaGrid* grid = AreaGrid::create();
    std::vector<BenchSprite*> blocks;
    for (int i = 0; i < 40; ++i) {
        blocks.push_back(new BenchSprite((i * 3) % 28, (i / 10) * 5));
        grid->placeSprite(blocks.back(), blocks.back()->col, blocks.back()->row);
    }
    std::vector<Sprite*> found;
    for (auto _ : state) {
        for (BenchSprite* b : blocks) {
            found.clear();
            grid->spritesAround(b, found, Direction::ANY);
            benchmark::DoNotOptimize(grid->tryMove(b, b->col, b->row + 1, false));
        }
    }
    for (BenchSprite* b : blocks)
        delete b;
    AreaGrid::destroy();
    FlagManager::destroy();
}
BENCHMARK(BM_GridQueriesPerTick);

} // namespace

int main(int argc, char** argv)
{
    if (!platform::startHeadless())
        return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
