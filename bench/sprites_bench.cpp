// Per-tick cost of the sprite passes: an area with a walking hero and a few
// dozen blocks and floor tiles, run through activation, update and sync as a
// play tick runs them.

#include <benchmark/benchmark.h>

#include <allegro.h>

#include <sstream>
#include <string>

#include "platform/allegro_system.h"
#include "runtime/core/input.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/hero.h"
#include "runtime/world/sprite_manager.h"

namespace {

std::string areaSection()
{
    std::ostringstream s;
    s << "SPRITECOUNT= 41\n    HERO --> hero.ani 0 0 ACTIVE DOWN \n";
    int n = 0;
    for (int c = 4; c < 28 && n < 40; c += 3)
        for (int r = 2; r < 23 && n < 40; r += 4, ++n) {
            const char* kind = n % 4 == 0 ? "SWITCHTILE" : n % 4 == 1 ? "HOLE" : "SLIDEBLOCK";
            s << "    " << kind << " --> none.ani " << c << " " << r
              << (n % 5 == 0 ? " INACTIVE < 12 T | 13 T > " : " ACTIVE ");
            if (n % 4 == 0)
                s << "[ 20 T -1 T FULL PERSIST HERO ] ";
            s << "\n";
        }
    return s.str();
}

void BM_SpritePassesPerTick(benchmark::State& state)
{
    AreaGrid::create();
    FlagManager::create();
    Input::create();
    Hero::create();
    SpriteManager::create();
    std::istringstream in(areaSection());
    SpriteManager::instance()->load(in);

    SpriteManager* sprites = SpriteManager::instance();
    int tick = 0;
    for (auto _ : state) {
        // The hero walks a square: right, down, left, up.
        int phase = (tick++ / 120) % 4;
        key[KEY_RIGHT] = phase == 0;
        key[KEY_DOWN] = phase == 1;
        key[KEY_LEFT] = phase == 2;
        key[KEY_UP] = phase == 3;
        Input::instance()->update();
        sprites->updateActivationAll();
        sprites->updateAll();
        sprites->syncAnimationAll();
    }
    key[KEY_RIGHT] = key[KEY_DOWN] = key[KEY_LEFT] = key[KEY_UP] = 0;

    SpriteManager::destroy();
    Hero::destroy();
    Input::destroy();
    FlagManager::destroy();
    AreaGrid::destroy();
}
BENCHMARK(BM_SpritePassesPerTick);

} // namespace

int main(int argc, char** argv)
{
    if (!platform::startHeadless())
        return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
