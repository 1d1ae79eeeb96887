// Per-tick cost of the game's frames, each as a ratio to the bare frame
// (clear the back buffer, copy it) measured beside it in the same run, in
// interleaved pairs (see paired_ratio.h):
// - every shipped area's play tick (one loop cycle of one update with the
//   game's frame and its show, which copies what changed to a screen-sized
//   bitmap), with the dialogue box closed (the hero walking) and open;
// - the editor's frame (one cycle in the editor's main state with the area
//   loaded, its overlays on);
// - the title, the save slots and the world map.
#include <benchmark/benchmark.h>

#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/game_bench.h"
#include "bench/paired_ratio.h"
#include "editor/editor_mode.h"
#include "editor/game_editor.h"
#include "editor/level_editor.h"
#include "ipc/ipc_packet.h"
#include "platform/allegro_system.h"
#include "runtime/game/game.h"
#include "runtime/core/input.h"
#include "runtime/game/mouse.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/panels/tile_mosaic.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/screen_output.h"
#include "runtime/world/area_grid.h"
#include "tests/support/editor_forms.h"
#include "tests/support/shipped_areas.h"

namespace {

// The screen the frame is copied to: a memory bitmap that the game's own
// screen output copies each frame to, as it copies to Allegro's screen.
BITMAP* screenCopy = nullptr;

Game* game = nullptr;
AreaPrompt prompt;

void runOneTick() { game_bench::runOneTick(*game); }

bool loadForPlay(const std::string& name, bool dialogueOpen)
{
    return game_bench::loadForPlay(*game, name, dialogueOpen);
}

// The area in the editor's main state, its entry tick run, grid, sprite boxes
// and collision overlays on.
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

BareFrame* bare = nullptr;

// The mouse the editor reads: still, but where BM_EditorMouseMoving moves it.
class BenchMouse : public MouseDevice {
public:
    void install() override {}
    void remove() override {}
    int position() override { return (x << 16) | (y & 0xFFFF); }
    int buttons() override { return 0; }
    int wheel() override { return 0; }
    int x = 0, y = 0;
} benchMouse;

void pairsAgainstBare(benchmark::State& state, const std::function<void()>& tick)
{
    for (auto _ : state)
        reportPairs(state, measurePairs([] { bare->tick(); }, tick));
}

void BM_PlayTick(benchmark::State& state, std::string area, bool dialogueOpen)
{
    if (!loadForPlay(area, dialogueOpen)) {
        state.SkipWithError("area does not load");
        return;
    }
    int64_t tick = 0;
    pairsAgainstBare(state, [&] {
        if (!dialogueOpen)
            steer(tick++);
        runOneTick();
        game->state = GameState::PLAY;
        benchmark::DoNotOptimize(screenCopy->line[0][0]);
    });
    releaseKeys();
}

void BM_EditorFrame(benchmark::State& state, std::string area)
{
    if (!loadForEditor(area)) {
        state.SkipWithError("area does not load in the editor");
        return;
    }
    pairsAgainstBare(state, [] {
        runOneTick();
        benchmark::DoNotOptimize(screenCopy->line[0][0]);
    });
    if (LevelEditor* editor = LevelEditor::instance())
        editor->exit();
}

// The editor's frame in one of its modes (1 sprites, 2 textures, 3 animated
// textures), after a second key (SPACE: adding, TAB: the first object
// selected; 0: none), every overlay on.
void BM_EditorMode(benchmark::State& state, std::string area, int modeKey, int secondKey)
{
    if (!loadForEditor(area)) {
        state.SkipWithError("area does not load in the editor");
        return;
    }
    for (int k : {modeKey, secondKey}) {
        if (!k)
            continue;
        key[k] = 1;
        runOneTick();
        key[k] = 0;
        runOneTick();
    }
    if (LevelEditor* editor = LevelEditor::instance()) {
        editor->setShowGrid(true);
        editor->setShowSpriteBoxes(true);
        editor->setShowCollision(true);
    }
    for (int i = 0; i < 3; ++i)
        runOneTick();
    pairsAgainstBare(state, [] {
        runOneTick();
        benchmark::DoNotOptimize(screenCopy->line[0][0]);
    });
    if (LevelEditor* editor = LevelEditor::instance())
        editor->exit();
}

// The editor's frame in the sprite mode with every overlay on while the
// designer moves the mouse: a cycle on which the designer acts, so that the
// kept scenery and overlays are made again.
void BM_EditorMouseMoving(benchmark::State& state, std::string area)
{
    if (!loadForEditor(area)) {
        state.SkipWithError("area does not load in the editor");
        return;
    }
    int64_t tick = 0;
    pairsAgainstBare(state, [&] {
        ++tick;
        benchMouse.x = 100 + static_cast<int>(tick % 400);
        benchMouse.y = 100 + static_cast<int>(tick % 250);
        runOneTick();
        benchmark::DoNotOptimize(screenCopy->line[0][0]);
    });
    if (LevelEditor* editor = LevelEditor::instance())
        editor->exit();
}

// A screen of the game's own, entered and left standing (no keys).
void BM_Screen(benchmark::State& state, GameState screenState)
{
    game->resetWorld();
    game->setState(screenState);
    for (int i = 0; i < 5; ++i)
        runOneTick();
    if (game->state != screenState) {
        state.SkipWithError("the screen did not stay");
        return;
    }
    pairsAgainstBare(state, [screenState] {
        runOneTick();
        game->state = screenState;
        benchmark::DoNotOptimize(screenCopy->line[0][0]);
    });
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Game theGame;
    game = &theGame;
    if (!game_bench::startGame(theGame, prompt, screenCopy))
        return 2;

    Mouse::setDevice(&benchMouse);
    BareFrame bareFrame;
    bare = &bareFrame;
    for (const std::string& area : areaFilesIn()) {
        benchmark::RegisterBenchmark(("PlayTick/" + area).c_str(), BM_PlayTick, area, false)->Iterations(1);
        benchmark::RegisterBenchmark(("PlayTickDialogue/" + area).c_str(), BM_PlayTick, area, true)->Iterations(1);
        benchmark::RegisterBenchmark(("EditorFrame/" + area).c_str(), BM_EditorFrame, area)->Iterations(1);
    }
    const struct {
        const char* name;
        int key;
        int second;
    } editorModes[] = {
        {"sprites", KEY_1, 0},     {"spritesAdding", KEY_1, KEY_SPACE},     {"spritesSelected", KEY_1, KEY_TAB},
        {"textures", KEY_2, 0},    {"texturesAdding", KEY_2, KEY_SPACE},    {"texturesSelected", KEY_2, KEY_TAB},
        {"aniTextures", KEY_3, 0}, {"aniTexturesAdding", KEY_3, KEY_SPACE}, {"aniTexturesSelected", KEY_3, KEY_TAB}};
    for (const std::string area : {"101.lvl", "blocks_01.lvl"}) {
        benchmark::RegisterBenchmark(("EditorMouseMoving/" + area).c_str(), BM_EditorMouseMoving, area)->Iterations(1);
        for (const auto& m : editorModes)
            benchmark::RegisterBenchmark(("EditorMode/" + std::string(m.name) + "/" + area).c_str(), BM_EditorMode,
                                         area, m.key, m.second)
                ->Iterations(1);
    }
    benchmark::RegisterBenchmark("Title", BM_Screen, GameState::TITLE)->Iterations(1);
    benchmark::RegisterBenchmark("SaveSlots", BM_Screen, GameState::SAVE_SLOTS)->Iterations(1);
    benchmark::RegisterBenchmark("WorldMap", BM_Screen, GameState::WORLD_MAP)->Iterations(1);
    PairedRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    theGame.shutdown();
    Mouse::setDevice(nullptr);
    setEditorForms(nullptr);
    Scene::destroy();
    destroy_bitmap(screenCopy);
    return 0;
}
