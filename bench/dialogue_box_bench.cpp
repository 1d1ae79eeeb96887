// The dialogue box's cost per tick, piece by piece, beside the bare frame
// (clear the back buffer, copy it) of the same run: the box's update alone,
// its mosaic's drawing alone, the box's drawing alone while nothing changes,
// and update with drawing, while the box waits for a key and while it types; each with the frame caches on and
// off. At the end every figure as a ratio to the bare frame.

#include <benchmark/benchmark.h>

#include <allegro.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/allegro_system.h"
#include "runtime/core/game_random.h"
#include "runtime/core/input.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/panels/tile_mosaic.h"
#include "runtime/scene/scene.h"

namespace {

BITMAP* screenCopy = nullptr;

const char* SCRIPT = "Pell wakes up on the shore of the grey lake. The boat is gone and the mist lies low over "
                     "the water. Somewhere behind the reeds an Orba Varn is calling.\n"
                     "Find the way up to the village before the night falls.;";

void frame()
{
    Scene* scene = Scene::instance();
    blit(scene->backBuffer(), screenCopy, 0, 0, 0, 0, scene->width(), scene->height());
}

void tick()
{
    Input::instance()->update();
    DialoguePanel::instance()->update();
}

// Opens the box and runs it until it waits for a key (typed) or types.
void openBox(bool typed)
{
    DialoguePanel* panel = DialoguePanel::instance();
    seedGameRandom(1);
    panel->parse(SCRIPT);
    panel->disabled = false;
    panel->open();
    for (int n = 0; n < 2000 && panel->phase != DialoguePanel::SHOWING; ++n)
        tick();
    if (typed)
        while (!panel->pageTyped)
            tick();
}

void BM_BareClearAndCopy(benchmark::State& state)
{
    Scene* scene = Scene::instance();
    for (auto _ : state) {
        clear_to_color(scene->backBuffer(), 0);
        frame();
        benchmark::ClobberMemory();
    }
}

void BM_Update(benchmark::State& state)
{
    openBox(true);
    for (auto _ : state)
        tick();
}

void BM_DrawOnly(benchmark::State& state, bool cache)
{
    Scene* scene = Scene::instance();
    scene->setFrameCaches(cache);
    openBox(true);
    for (auto _ : state) {
        DialoguePanel::instance()->draw(scene->backBuffer());
        benchmark::ClobberMemory();
    }
    scene->setFrameCaches(true);
}

// The box's mosaic alone, complete.
void BM_MosaicDraw(benchmark::State& state, bool cache)
{
    Scene* scene = Scene::instance();
    scene->setFrameCaches(cache);
    openBox(true);
    TileMosaic* mosaic = DialoguePanel::instance()->mosaic;
    for (auto _ : state) {
        mosaic->draw(scene->backBuffer());
        benchmark::ClobberMemory();
    }
    scene->setFrameCaches(true);
}

// A whole tick: update, clear, the box, the copy. While typing, the box is
// opened again whenever its page is typed.
void BM_Tick(benchmark::State& state, bool typed, bool cache)
{
    Scene* scene = Scene::instance();
    scene->setFrameCaches(cache);
    DialoguePanel* panel = DialoguePanel::instance();
    openBox(typed);
    for (auto _ : state) {
        if (!typed && panel->pageTyped) {
            state.PauseTiming();
            openBox(false);
            state.ResumeTiming();
        }
        tick();
        clear_to_color(scene->backBuffer(), 0);
        panel->draw(scene->backBuffer());
        frame();
        benchmark::ClobberMemory();
    }
    scene->setFrameCaches(true);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!platform::startHeadless())
        return 2;
    Scene* scene = Scene::createHeadless();
    scene->setPalette(default_palette);
    Input::create();
    DialoguePanel::create();
    screenCopy = create_bitmap_ex(8, scene->width(), scene->height());

    benchmark::RegisterBenchmark("BareClearAndCopy", BM_BareClearAndCopy);
    benchmark::RegisterBenchmark("BoxUpdate", BM_Update);
    for (bool cache : {true, false}) {
        const std::string how = cache ? "" : "/no_cache";
        benchmark::RegisterBenchmark(("MosaicDraw" + how).c_str(), BM_MosaicDraw, cache);
        benchmark::RegisterBenchmark(("BoxDrawOnly" + how).c_str(), BM_DrawOnly, cache);
        benchmark::RegisterBenchmark(("BoxTickWaiting" + how).c_str(), BM_Tick, true, cache);
        benchmark::RegisterBenchmark(("BoxTickTyping" + how).c_str(), BM_Tick, false, cache);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    DialoguePanel::destroy();
    Input::destroy();
    destroy_bitmap(screenCopy);
    Scene::destroy();
    return 0;
}
