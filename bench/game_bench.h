#pragma once

// What the benchmarks that run the whole game share: the runnable tree as
// the working folder, one loop cycle with no wait, and an area loaded for play
// or into the editor's main state.

#include <allegro.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "editor/game_editor.h"
#include "editor/level_editor.h"
#include "platform/allegro_system.h"
#include "runtime/game/game.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/screen_output.h"
#include "tests/support/editor_forms.h"

namespace game_bench {

// The runnable tree beside the bench folder of the build becomes the working
// folder; false when it has no data/.
inline bool enterTree()
{
    namespace fs = std::filesystem;
    char self[PATH_MAX] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return false;
    fs::path tree = fs::path(self).parent_path().parent_path() / "tree";
    std::error_code ec;
    fs::current_path(tree, ec);
    return !ec && fs::is_directory("data");
}

// A fresh folder holding a copy of the tree's data/ and cfg/ becomes the
// working folder, for a benchmark that writes areas of its own there (the
// tests read the tree's data/); its path, or "" when it could not be made.
inline std::string enterScratchCopyOfTree()
{
    namespace fs = std::filesystem;
    char name[] = "/tmp/game_bench.XXXXXX";
    if (!mkdtemp(name))
        return "";
    std::error_code ec;
    for (const char* folder : {"data", "cfg"})
        fs::copy(folder, fs::path(name) / folder, fs::copy_options::recursive, ec);
    if (!ec)
        fs::current_path(name, ec);
    if (ec) {
        fs::remove_all(name, ec);
        return "";
    }
    return name;
}

// Allegro without a display, the tree as the working folder, and the game
// started around a headless Scene whose frames are copied to `screen` (a
// 640 x 480 memory bitmap made here), with `prompt` answering the editor's
// forms; false when Allegro or the tree is missing.
// With `scratch`, the working folder is a copy of the tree (see
// enterScratchCopyOfTree) whose path `scratch` receives.
inline bool startGame(Game& game, AreaPrompt& prompt, BITMAP*& screen, std::string* scratch = nullptr)
{
    connectLevelEditor();
    if (!platform::startHeadless() || !enterTree())
        return false;
    if (scratch && (*scratch = enterScratchCopyOfTree()).empty())
        return false;
    setEditorForms(&prompt);
    screen = create_bitmap_ex(8, 640, 480);
    Scene::createHeadless(new AllegroScreenOutput(screen));
    game.init();
    return true;
}

// What startGame started, ended.
inline void endGame(Game& game, BITMAP*& screen)
{
    game.shutdown();
    setEditorForms(nullptr);
    Scene::destroy();
    destroy_bitmap(screen);
    screen = nullptr;
}

// One cycle of the loop: the update, the state's frame and its show, no wait.
struct TickSteps : LoopSteps {
    void waitForTick() override {}
};

inline void runOneTick(Game& game)
{
    static TickSteps steps;
    pendingTicks.store(1);
    game.runCycle(steps);
}

// The area read afresh and the play state entered, the dialogue box open or closed.
inline bool loadForPlay(Game& game, const std::string& name, bool dialogueOpen)
{
    game.resetWorld();
    game.nextArea = name;
    if (!game.loadArea())
        return false;
    if (DialoguePanel* dialogue = DialoguePanel::instance()) {
        if (dialogueOpen)
            dialogue->open();
        else
            dialogue->close();
    }
    game.setState(GameState::PLAY);
    game.stateEntered = false;
    return true;
}

// The area in the editor's main state through its load prompt (answered by
// `prompt`), the entry tick run, grid, sprite boxes and collision overlays on.
inline bool loadForEditor(Game& game, AreaPrompt& prompt, const std::string& name)
{
    LevelEditor* editor = LevelEditor::instance();
    if (!editor)
        return false;
    game.setState(GameState::EDITOR_START);
    runOneTick(game);
    prompt.name = name;
    if (!editor->loadArea())
        return false;
    game.setState(GameState::EDITOR);
    runOneTick(game);
    editor->setShowGrid(true);
    editor->setShowSpriteBoxes(true);
    editor->setShowCollision(true);
    return game.state == GameState::EDITOR;
}

} // namespace game_bench
