// Per-tick cost of every area of the runnable tree, beside the bare frame
// (clear the back buffer, copy it) measured in the same run, just before the
// area's figures:
// - the play tick (one loop cycle of one update with the game's frame and its
//   show, which copies what changed to a screen-sized bitmap), with the
//   dialogue box closed and open;
// - the editor's frame (one cycle in the editor's main state with the area
//   loaded, its overlays on);
// each with the scenery cache on and off. With the box open, the ticks on
// which its tiles take a step (one in three) and those on which they stand
// are also timed apart. At the end a table gives every figure as a ratio to
// the bare frame measured before it.

#include <benchmark/benchmark.h>

#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/game_bench.h"
#include "bench/ratio_reporter.h"
#include "editor/editor_mode.h"
#include "editor/game_editor.h"
#include "editor/level_editor.h"
#include "ipc/ipc_packet.h"
#include "platform/allegro_system.h"
#include "runtime/game/game.h"
#include "runtime/core/input.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/panels/tile_mosaic.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/screen_output.h"
#include "runtime/world/area_grid.h"
#include "tests/support/editor_forms.h"
#include "tests/support/shipped_areas.h"

namespace fs = std::filesystem;

namespace {

// The screen the frame is copied to: a memory bitmap that the game's own
// screen output copies each frame to, as it copies to Allegro's screen.
BITMAP* screenCopy = nullptr;

// The bare frame's copy: all of the back buffer.
void copyToScreen()
{
    Scene* scene = Scene::instance();
    blit(scene->backBuffer, screenCopy, 0, 0, 0, 0, scene->width, scene->height);
}

Game* game = nullptr;
AreaPrompt prompt;

void runOneTick() { game_bench::runOneTick(*game); }

bool loadForPlay(const std::string& name, bool dialogueOpen)
{
    return game_bench::loadForPlay(*game, name, dialogueOpen);
}

bool loadForEditor(const std::string& name) { return game_bench::loadForEditor(*game, prompt, name); }

// Walks the hero left and right; a door reached does not end the area.
void steer(int64_t tick)
{
    bool right = (tick / 200) % 2 == 0;
    key[KEY_RIGHT] = right;
    key[KEY_LEFT] = !right;
    if (AreaGrid* grid = AreaGrid::instance())
        grid->exitReached = false;
}

void releaseKeys()
{
    key[KEY_RIGHT] = 0;
    key[KEY_LEFT] = 0;
}

// The ticks of an open dialogue box, each timed by itself: those on which
// the box's tiles took a step and those on which they stood.
struct BoxTicks {
    using Clock = std::chrono::steady_clock;
    double nanoseconds[2] = {0, 0};
    int64_t count[2] = {0, 0};

    static bool tilesStepped()
    {
        // The mosaic's update takes a step on every third of its ticks.
        const DialoguePanel* box = DialoguePanel::instance();
        return box && box->mosaic && box->mosaic->tickCount % 3 == 1;
    }
    void add(Clock::time_point start)
    {
        const int k = tilesStepped() ? 1 : 0;
        nanoseconds[k] += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        ++count[k];
    }
    // As counters, in nanoseconds a tick.
    void report(benchmark::State& state) const
    {
        static const char* const names[2] = {"tiles standing", "tiles stepping"};
        for (int k = 0; k < 2; ++k)
            if (count[k] > 0)
                state.counters[names[k]] = nanoseconds[k] / static_cast<double>(count[k]);
    }
};

void BM_PlayTick(benchmark::State& state, std::string area, bool dialogueOpen, bool cache)
{
    Scene::instance()->setFrameCaches(cache);
    if (!loadForPlay(area, dialogueOpen)) {
        state.SkipWithError("area does not load");
        return;
    }
    int64_t tick = 0;
    BoxTicks box;
    for (auto _ : state) {
        if (!dialogueOpen)
            steer(tick++);
        const auto start = dialogueOpen ? BoxTicks::Clock::now() : BoxTicks::Clock::time_point{};
        runOneTick();
        if (dialogueOpen)
            box.add(start);
        game->state = GameState::PLAY;
        benchmark::DoNotOptimize(screenCopy->line[0][0]);
    }
    box.report(state);
    releaseKeys();
    Scene::instance()->setFrameCaches(true);
}

void BM_EditorFrame(benchmark::State& state, std::string area, bool cache)
{
    Scene::instance()->setFrameCaches(cache);
    if (!loadForEditor(area)) {
        state.SkipWithError("area does not load in the editor");
        return;
    }
    for (auto _ : state) {
        runOneTick();
        benchmark::DoNotOptimize(screenCopy->line[0][0]);
    }
    if (LevelEditor* editor = LevelEditor::instance())
        editor->exit();
    Scene::instance()->setFrameCaches(true);
}

// The floor under every frame: clear the back buffer and copy all of it.
void BM_BareClearAndCopy(benchmark::State& state)
{
    Scene* scene = Scene::instance();
    for (auto _ : state) {
        scene->clearBackBuffer();
        copyToScreen();
        benchmark::DoNotOptimize(screenCopy->line[0][0]);
        benchmark::ClobberMemory();
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Game theGame;
    game = &theGame;
    if (!game_bench::startGame(theGame, prompt, screenCopy))
        return 2;

    // A bare frame before each area's figures, which are taken against it.
    for (const std::string& area : areaFilesIn()) {
        benchmark::RegisterBenchmark(("BareClearAndCopy/" + area).c_str(), BM_BareClearAndCopy);
        for (bool cache : {true, false}) {
            const std::string how = cache ? "" : "/no_cache";
            benchmark::RegisterBenchmark(("PlayTick/" + area + how).c_str(), BM_PlayTick, area, false, cache);
            benchmark::RegisterBenchmark(("PlayTickDialogue/" + area + how).c_str(), BM_PlayTick, area, true,
                                         cache);
            benchmark::RegisterBenchmark(("EditorFrame/" + area + how).c_str(), BM_EditorFrame, area, cache);
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    game_bench::endGame(theGame, screenCopy);
    return 0;
}
