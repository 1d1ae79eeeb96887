// One frame of the game's drawing of a full area into the 640x480 back buffer,
// beside the bare work every frame does anyway (clearing the back buffer and
// copying it out), so that the ratio of the two can be read from one run.
//
// The area: one tiled background over the whole screen (layer 0), a normal
// one-piece texture on every one of the grid's 750 cells, alternating between
// layers 1 and 2, and the rain. It is read through the Scene's own area-file
// section, as the game reads an area.

#include <benchmark/benchmark.h>

#include <allegro.h>

#include <sstream>
#include <string>

#include "platform/allegro_system.h"
#include "runtime/scene/rain.h"
#include "runtime/scene/scene.h"
#include "runtime/world/area_grid.h"
#include "tests/support/scene_datafile.h"

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// The pictures: a cell-sized ground tile and two masked cell-sized pieces.
void fillPictures(MemoryDatafile& df)
{
    BITMAP* ground = df.bitmap("BENCH_GROUND", CELL_WIDTH, CELL_HEIGHT, 40);
    for (int x = 0; x < CELL_WIDTH; x += 4)
        vline(ground, x, 0, CELL_HEIGHT - 1, 41);
    BITMAP* rock = df.bitmap("BENCH_ROCK", CELL_WIDTH, CELL_HEIGHT, 0);
    circlefill(rock, CELL_WIDTH / 2, CELL_HEIGHT / 2, 8, 60);
    BITMAP* bush = df.bitmap("BENCH_BUSH", CELL_WIDTH, CELL_HEIGHT, 0);
    rectfill(bush, 2, 4, CELL_WIDTH - 3, CELL_HEIGHT - 1, 70);
}

std::string fullAreaSection()
{
    const int tilesAcross = (kScreenWidth + CELL_WIDTH - 1) / CELL_WIDTH;
    const int tilesDown = (kScreenHeight + CELL_HEIGHT - 1) / CELL_HEIGHT;
    std::ostringstream s;
    s << "RAIN_EFFECT= ON \nTEXTURECOUNT= " << 1 + GRID_CELL_COUNT << "\n";
    s << "0 0 >>>>  0 0 0 T " << tilesAcross << " " << tilesDown << " 1\n"
      << "    [ BENCH_GROUND 0 0 N ]  \n";
    for (int cell = 0; cell < GRID_CELL_COUNT; ++cell) {
        const int column = cell % GRID_COLUMNS;
        const int row = cell / GRID_COLUMNS;
        const int layer = 1 + (column + row) % 2;
        s << GRID_LEFT + column * CELL_WIDTH << " " << GRID_TOP + row * CELL_HEIGHT << " >>>>  0 0 " << layer
          << " N 1\n"
          << "    [ " << (layer == 1 ? "BENCH_ROCK" : "BENCH_BUSH") << " 0 0 " << (cell % 3 == 0 ? "H" : "N")
          << " ]  \n";
    }
    s << "\nANI_COUNT= 0\n";
    return s.str();
}

void BM_FullAreaFrame(benchmark::State& state)
{
    MemoryDatafile df;
    fillPictures(df);
    Scene* scene = Scene::createHeadless();
    scene->attachDatafile(df.data(), "bench");
    scene->setPalette(default_palette);
    std::istringstream in(fullAreaSection());
    scene->load(in);
    scene->update(); // the rain appears on the first tick
    if (scene->drawList().size() != static_cast<size_t>(1 + GRID_CELL_COUNT) || !scene->rain()) {
        state.SkipWithError("the area did not load");
    } else {
        for (auto _ : state) {
            scene->clearBackBuffer();
            scene->draw(ALL_LAYERS);
            benchmark::DoNotOptimize(scene->backBuffer()->line[0][0]);
            benchmark::ClobberMemory();
        }
    }
    scene->clearAll();
    scene->attachDatafile(nullptr, "");
    Scene::destroy();
}
BENCHMARK(BM_FullAreaFrame);

// The floor under every frame: clear the back buffer and copy all of it to a
// screen-sized bitmap, as Scene::show copies it to the screen.
void BM_ClearAndCopy(benchmark::State& state)
{
    Scene* scene = Scene::createHeadless();
    BITMAP* screenCopy = create_bitmap_ex(8, kScreenWidth, kScreenHeight);
    for (auto _ : state) {
        scene->clearBackBuffer();
        blit(scene->backBuffer(), screenCopy, 0, 0, 0, 0, scene->width(), scene->height());
        benchmark::DoNotOptimize(screenCopy->line[0][0]);
        benchmark::ClobberMemory();
    }
    destroy_bitmap(screenCopy);
    Scene::destroy();
}
BENCHMARK(BM_ClearAndCopy);

} // namespace

int main(int argc, char** argv)
{
    if (!platform::startHeadless())
        return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
