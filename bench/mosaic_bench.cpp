// Per-tick cost of the tile mosaic: the dialogue box's 600 tiles and a large
// picture mosaic, both complete and wobbling, and the cost of drawing them,
// the way the game draws them (a headless Scene, its frame caches on: the
// tiles written into the rows, kept while they stand) and with Allegro's
// rectfill and rect (the caches off). The drawing's figures are ratios to the
// bare clear-and-copy in interleaved pairs (see paired_ratio.h).

#include <benchmark/benchmark.h>

#include <allegro.h>

#include "bench/paired_ratio.h"
#include "runtime/core/game_random.h"
#include "runtime/panels/tile_mosaic.h"
#include "runtime/scene/scene.h"

namespace {

void startAllegro()
{
    static bool started = false;
    if (started)
        return;
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    Scene::createHeadless();
    started = true;
}

void completeBox(TileMosaic& m, int w, int h, int tile)
{
    m.tileWidth = m.tileHeight = tile;
    m.setRect(0, 0, w, h);
    m.start();
    while (m.state() != TileMosaic::COMPLETE)
        m.update();
}

void BM_DialogueBoxUpdate(benchmark::State& state)
{
    seedGameRandom(1);
    TileMosaic m;
    completeBox(m, 600, 100, 10);
    for (auto _ : state) {
        m.update();
        benchmark::DoNotOptimize(m.tiles.front()->x);
    }
}
BENCHMARK(BM_DialogueBoxUpdate);

// A 7-pixel-tile mosaic the size of a title picture (about 90 x 60 pixels).
void BM_LargeMosaicUpdate(benchmark::State& state)
{
    seedGameRandom(1);
    TileMosaic m;
    completeBox(m, 630, 420, 7);
    for (auto _ : state) {
        m.update();
        benchmark::DoNotOptimize(m.tiles.front()->x);
    }
}
BENCHMARK(BM_LargeMosaicUpdate);

// The box drawn on the Scene's back buffer each tick, its tiles moving on
// every third tick as in the game (update, then draw).
void BM_DialogueBoxDraw(benchmark::State& state, bool game)
{
    startAllegro();
    Scene* scene = Scene::instance();
    scene->setFrameCaches(game);
    seedGameRandom(1);
    TileMosaic m;
    completeBox(m, 600, 100, 10);
    BITMAP* target = scene->backBuffer();
    BareFrame bare;
    for (auto _ : state)
        reportPairs(state, measurePairs([&] { bare.tick(); },
                                        [&] {
                                            m.update();
                                            m.draw(target);
                                            benchmark::ClobberMemory();
                                        }));
    scene->setFrameCaches(true);
}
BENCHMARK_CAPTURE(BM_DialogueBoxDraw, game, true)->Iterations(1);
BENCHMARK_CAPTURE(BM_DialogueBoxDraw, allegro, false)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    startAllegro();
    PairedRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Scene::destroy();
    return 0;
}
