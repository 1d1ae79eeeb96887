// Per-tick cost of playing an area: the play state's update (sprites,
// triggers, panels, scenery, sound) and one whole loop cycle with the frame,
// on the test area with the hero walking to and fro.

#include <benchmark/benchmark.h>

#include <allegro.h>

#include <climits>
#include <filesystem>
#include <unistd.h>

#include "platform/allegro_system.h"
#include "runtime/area_grid.h"
#include "runtime/config.h"
#include "runtime/dialogue_panel.h"
#include "runtime/flag_manager.h"
#include "runtime/game.h"
#include "runtime/hero.h"
#include "runtime/input.h"
#include "runtime/panel_manager.h"
#include "runtime/scene.h"
#include "runtime/sound_manager.h"
#include "runtime/sprite_manager.h"

namespace fs = std::filesystem;

namespace {

struct NoWait : LoopSteps {
    void waitForTick() override {}
};

// The runnable tree beside the bench folder of the build.
bool enterTree()
{
    char self[PATH_MAX] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return false;
    fs::path tree = fs::path(self).parent_path().parent_path() / "tree";
    std::error_code ec;
    fs::current_path(tree, ec);
    return !ec && fs::exists("data/test_01.lvl");
}

class World {
public:
    World()
    {
        Config::create();
        Input::create();
        FlagManager::create();
        Scene::createHeadless();
        PanelManager::create();
        SoundManager::create();
        AreaGrid::create();
        SpriteManager::create();
        Hero::create();
        game.resetWorld();
        game.nextArea = "test_01.lvl";
        ok = game.loadArea();
        DialoguePanel::instance()->close();
        game.setState(GameState::PLAY);
    }
    ~World() { game.shutdown(); }

    // Walks the hero left and right so that it never reaches the door.
    void steer(int64_t tick)
    {
        bool right = (tick / 200) % 2 == 0;
        key[KEY_RIGHT] = right;
        key[KEY_LEFT] = !right;
        if (AreaGrid::instance()->exitReached)
            AreaGrid::instance()->exitReached = false;
    }

    Game game;
    bool ok = false;
};

void BM_PlayUpdate(benchmark::State& state)
{
    World world;
    if (!world.ok) {
        state.SkipWithError("test area not found in the tree");
        return;
    }
    int64_t tick = 0;
    for (auto _ : state) {
        world.steer(tick++);
        Input::instance()->update();
        world.game.updatePlay();
        world.game.state = GameState::PLAY;
    }
}
BENCHMARK(BM_PlayUpdate);

void BM_PlayCycleWithFrame(benchmark::State& state)
{
    World world;
    if (!world.ok) {
        state.SkipWithError("test area not found in the tree");
        return;
    }
    NoWait steps;
    int64_t tick = 0;
    for (auto _ : state) {
        world.steer(tick++);
        pendingTicks.store(1);
        world.game.runCycle(steps);
        world.game.state = GameState::PLAY;
    }
}
BENCHMARK(BM_PlayCycleWithFrame);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!platform::startHeadless() || !enterTree())
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
