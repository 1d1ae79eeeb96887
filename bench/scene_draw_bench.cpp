// Per-frame cost of drawing a full area: a few hundred scenery textures over
// the whole grid, animated textures and the rain, into the memory back buffer.

#include <benchmark/benchmark.h>

#include <allegro.h>

#include <sstream>
#include <string>

#include "platform/allegro_system.h"
#include "runtime/scene.h"

namespace {

// An in-memory datafile of two 20x18 pictures.
struct Pictures {
    Pictures()
    {
        tile = create_bitmap_ex(8, 20, 18);
        clear_to_color(tile, 40);
        rock = create_bitmap_ex(8, 20, 18);
        clear_to_color(rock, 0);
        circlefill(rock, 10, 9, 8, 60);
        props[0] = DATAFILE_PROPERTY{const_cast<char*>("TILE"), DAT_NAME};
        props[1] = DATAFILE_PROPERTY{nullptr, DAT_END};
        props[2] = DATAFILE_PROPERTY{const_cast<char*>("ROCK"), DAT_NAME};
        props[3] = DATAFILE_PROPERTY{nullptr, DAT_END};
        data[0] = DATAFILE{tile, DAT_BITMAP, 0, &props[0]};
        data[1] = DATAFILE{rock, DAT_BITMAP, 0, &props[2]};
        data[2] = DATAFILE{nullptr, DAT_END, 0, nullptr};
    }
    ~Pictures()
    {
        destroy_bitmap(tile);
        destroy_bitmap(rock);
    }
    BITMAP* tile;
    BITMAP* rock;
    DATAFILE_PROPERTY props[4];
    DATAFILE data[3];
};

std::string areaSection()
{
    std::ostringstream s;
    s << "RAIN_EFFECT= ON TEXTURECOUNT= 301\n";
    s << "20 15 >>>> 0 0 0 T 30 25 1 [ TILE 0 0 N ]\n";
    for (int i = 0; i < 300; ++i)
        s << (20 + (i % 30) * 20) << " " << (15 + (i / 30) * 18 * 2) << " >>>> 0 0 " << (1 + i % 6)
          << " N 1 [ ROCK 0 0 " << ((i % 3) ? "N" : "H") << " ]\n";
    s << "ANI_COUNT= 20\n";
    for (int i = 0; i < 20; ++i)
        s << "#### " << (i * 30) << " 100 4 -1 0 [ 1 0 ] TRIGGER= NONE 2 "
          << "5 >>>> 0 0 0 N 1 [ ROCK 0 0 N ] 7 >>>> 0 0 0 N 1 [ ROCK 0 0 V ]\n";
    return s.str();
}

void BM_SceneDrawFullArea(benchmark::State& state)
{
    Pictures pics;
    Scene* scene = Scene::createHeadless();
    scene->attachDatafile(pics.data, "bench");
    std::istringstream in(areaSection());
    scene->load(in);
    scene->update();
    for (auto _ : state) {
        scene->clearBackBuffer();
        scene->update();
        scene->draw(-1);
        benchmark::DoNotOptimize(scene->backBuffer->line[0][0]);
    }
    Scene::destroy();
}
BENCHMARK(BM_SceneDrawFullArea);

} // namespace

int main(int argc, char** argv)
{
    if (!platform::startHeadless())
        return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
