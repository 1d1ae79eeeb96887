/*
 * Helpers that let tests run the game or its menus without a display, by writing Allegro's key
 * array directly for a single tick and releasing it afterwards. startHeadlessGame or
 * startMenuWorld must come first; endMenuWorld undoes startMenuWorld.
 */
#include "game_world.h"

#include <allegro.h>

#include "runtime/core/game_random.h"
#include "runtime/game/game.h"
#include "runtime/core/input.h"
#include "runtime/panels/panel.h"
#include "runtime/panels/pause_panel.h"
#include "runtime/panels/save_slot_panel.h"
#include "runtime/panels/game_map_panel.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sound_backend.h"
#include "runtime/core/flag_manager.h"

namespace fs = std::filesystem;

bool startHeadlessGame(Game& game)
{
    Scene::createHeadless();
    bool ok = game.init();
    // Seeding after init resets the generator whatever init drew from it.
    seedGameRandom(1);
    return ok;
}

void copyDataFiles(const fs::path& from, const std::function<bool(const fs::path&)>& keep)
{
    // Only the top level of `from` is read; ./data must already exist.
    for (const auto& e : fs::directory_iterator(from))
        if (e.is_regular_file() && keep(e.path()))
            fs::copy_file(e.path(), fs::path("data") / e.path().filename(), fs::copy_options::overwrite_existing);
}

bool isAnimationOrAreaDatafile(const fs::path& p) { return p.extension() == ".ani" || p.filename() == "game.dat"; }

RecordingSoundBackend& programSoundCard()
{
    // Built on first call and kept until the program exits.
    static RecordingSoundBackend card;
    return card;
}

void letGoOfAllKeys()
{
    for (int k = 0; k < KEY_MAX; ++k)
        key[k] = 0;
}

void tickGame(Game& game, std::initializer_list<int> keys)
{
    game.beginTick();
    for (int k : keys)
        key[k] = 1;
    game.pollKeyboard();
    game.dispatch();
    for (int k : keys)
        key[k] = 0;
    // With no keys nothing changed, so Input is only refreshed to see a release.
    if (keys.size() != 0)
        Input::instance()->update();
}

Scene* startMenuWorld()
{
    Scene* scene = Scene::createHeadless();
    Input::create();
    FlagManager::create();
    letGoOfAllKeys();
    return scene;
}

void endMenuWorld()
{
    // The menus go first, then the world in reverse order of its creation.
    GameMapPanel::destroy();
    PausePanel::destroy();
    SaveSlotPanel::destroy();
    FlagManager::destroy();
    Input::destroy();
    Scene::destroy();
    letGoOfAllKeys();
}

void tickPanel(Panel& panel, std::initializer_list<int> keys)
{
    for (int k : keys)
        key[k] = 1;
    // Input sees the press before the panel updates.
    Input::instance()->update();
    panel.update();
    for (int k : keys)
        key[k] = 0;
    Input::instance()->update();
}
