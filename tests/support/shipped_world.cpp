/*
 * Sets up and stops the shipped-world fixture: startWorld copies all of the tree's data and its
 * cfg/game.1 into the scratch folder, lets go of the keys and installs the sound card, mouse and
 * editor forms before starting, and TearDown undoes these in reverse.
 */
#include "shipped_world.h"

#include <filesystem>

#include "editor/editor_mode.h"
#include "runtime/game/mouse.h"
#include "runtime/sound/sound_backend.h"

namespace fs = std::filesystem;

bool ShippedWorldTest::startWorld(EditorForms& forms)
{
    copyDataFiles(fs::path(treeDir()) / "data", [](const fs::path&) { return true; });
    fs::copy_file(fs::path(treeDir()) / "cfg/game.1", fs::path(dir.path()) / "cfg/game.1",
                  fs::copy_options::overwrite_existing);
    letGoOfAllKeys();
    SoundBackend::use(&programSoundCard());
    Mouse::setDevice(&mouse);
    setEditorForms(&forms);
    started = startHeadlessGame(game);
    return started;
}

void ShippedWorldTest::TearDown()
{
    if (started)
        game.shutdown();
    setEditorForms(nullptr);
    Mouse::setDevice(nullptr);
    SoundBackend::use(nullptr);
    letGoOfAllKeys();
}
