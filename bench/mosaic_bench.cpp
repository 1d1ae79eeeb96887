// Per-tick cost of the tile mosaic: the dialogue box's 600 tiles and a large
// picture mosaic, both complete and wobbling, and the cost of drawing them.

#include <benchmark/benchmark.h>

#include <allegro.h>


#include "runtime/core/game_random.h"
#include "runtime/panels/tile_mosaic.h"

namespace {

void startAllegro() {
    static bool started = false;
    if (started) return;
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    started = true;
}

void completeBox(TileMosaic& m, int w, int h, int tile) {
    m.tileWidth = m.tileHeight = tile;
    m.setRect(0, 0, w, h);
    m.start();
    while (m.state() != TileMosaic::COMPLETE) m.update();
}

void BM_DialogueBoxUpdate(benchmark::State& state) {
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
void BM_LargeMosaicUpdate(benchmark::State& state) {
    seedGameRandom(1);
    TileMosaic m;
    completeBox(m, 630, 420, 7);
    for (auto _ : state) {
        m.update();
        benchmark::DoNotOptimize(m.tiles.front()->x);
    }
}
BENCHMARK(BM_LargeMosaicUpdate);

void BM_DialogueBoxDraw(benchmark::State& state) {
    startAllegro();
    seedGameRandom(1);
    BITMAP* target = create_bitmap(640, 480);
    TileMosaic m;
    completeBox(m, 600, 100, 10);
    for (auto _ : state) {
        m.draw(target);
        benchmark::ClobberMemory();
    }
    destroy_bitmap(target);
}
BENCHMARK(BM_DialogueBoxDraw);

} // namespace

BENCHMARK_MAIN();
