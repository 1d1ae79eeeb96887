// Per-tick cost of playing an area: the play state's update alone (sprites,
// triggers, panels, scenery, sound), and one whole loop cycle of one tick with
// the game's frame and its copy to a screen-sized bitmap, beside the bare
// frame (clear the back buffer, copy it) measured in the same run. The area
// is the largest of the runnable tree's areas: the one with the most sprites
// and draw-list entries once loaded.

#include <benchmark/benchmark.h>

#include <allegro.h>

#include <climits>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/allegro_system.h"
#include "runtime/game/config.h"
#include "runtime/game/game.h"
#include "runtime/game/input.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/panels/panel_manager.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/screen_output.h"
#include "runtime/sound/sound_manager.h"
#include "runtime/world/area_grid.h"
#include "runtime/world/flag_manager.h"
#include "runtime/world/hero.h"
#include "runtime/world/sprite_manager.h"

namespace fs = std::filesystem;

namespace {

// The runnable tree beside the bench folder of the build.
bool enterTree()
{
    char self[PATH_MAX] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return false;
    fs::path tree = fs::path(self).parent_path().parent_path() / "tree";
    std::error_code ec;
    fs::current_path(tree, ec);
    return !ec && fs::is_directory("data");
}

// The screen the frame is copied to, as Scene::show copies the back buffer.
BITMAP* screenCopy = nullptr;

void copyToScreen()
{
    Scene* scene = Scene::instance();
    blit(scene->backBuffer, screenCopy, 0, 0, 0, 0, scene->width, scene->height);
    // The headless screen remembers its calls; keep that list from growing.
    if (auto* rec = dynamic_cast<RecordingScreenOutput*>(scene->screenOutput()))
        rec->calls.clear();
}

// One tick of the loop: the update, the game's frame and the copy, no wait.
struct TickSteps : LoopSteps {
    void drawFrame(Game& game) override
    {
        game.draw();
        copyToScreen();
    }
    void waitForTick() override {}
};

class World {
public:
    World()
    {
        // The game's own start-up, around a headless Scene.
        Scene::createHeadless();
        game.init();
        screenCopy = create_bitmap_ex(8, Scene::instance()->width, Scene::instance()->height);
        area = largestArea();
        ok = !area.empty() && load(area);
    }
    ~World()
    {
        game.shutdown();
        destroy_bitmap(screenCopy);
        screenCopy = nullptr;
    }

    bool load(const std::string& name)
    {
        game.resetWorld();
        game.nextArea = name;
        if (!game.loadArea())
            return false;
        if (DialoguePanel* dialogue = DialoguePanel::instance())
            dialogue->close();
        game.setState(GameState::PLAY);
        return true;
    }

    // The area with the most sprites and draw-list entries.
    std::string largestArea()
    {
        std::string best;
        size_t bestSize = 0;
        for (const auto& e : fs::directory_iterator("data")) {
            if (e.path().extension() != ".lvl")
                continue;
            const std::string name = e.path().filename().string();
            if (!load(name))
                continue;
            size_t size = SpriteManager::instance()->sprites.size() + Scene::instance()->drawList.size();
            if (best.empty() || size > bestSize || (size == bestSize && name < best)) {
                best = name;
                bestSize = size;
            }
        }
        return best;
    }

    // Walks the hero left and right; a door reached does not end the area.
    void steer(int64_t tick)
    {
        bool right = (tick / 200) % 2 == 0;
        key[KEY_RIGHT] = right;
        key[KEY_LEFT] = !right;
        AreaGrid::instance()->exitReached = false;
    }

    Game game;
    std::string area;
    bool ok = false;
};

void BM_PlayUpdate(benchmark::State& state)
{
    World world;
    if (!world.ok) {
        state.SkipWithError("no area found in the tree");
        return;
    }
    state.SetLabel(world.area);
    int64_t tick = 0;
    for (auto _ : state) {
        world.steer(tick++);
        Input::instance()->update();
        world.game.updatePlay();
        world.game.state = GameState::PLAY;
    }
}
BENCHMARK(BM_PlayUpdate);

void BM_PlayTickWithFrame(benchmark::State& state)
{
    World world;
    if (!world.ok) {
        state.SkipWithError("no area found in the tree");
        return;
    }
    state.SetLabel(world.area);
    TickSteps steps;
    int64_t tick = 0;
    for (auto _ : state) {
        world.steer(tick++);
        pendingTicks.store(1);
        world.game.runCycle(steps);
        world.game.state = GameState::PLAY;
        benchmark::DoNotOptimize(screenCopy->line[0][0]);
    }
}
BENCHMARK(BM_PlayTickWithFrame);

// The floor under every frame: clear the back buffer and copy all of it.
void BM_BareClearAndCopy(benchmark::State& state)
{
    World world;
    Scene* scene = Scene::instance();
    for (auto _ : state) {
        scene->clearBackBuffer();
        copyToScreen();
        benchmark::DoNotOptimize(screenCopy->line[0][0]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareClearAndCopy);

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
