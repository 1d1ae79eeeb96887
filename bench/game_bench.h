#pragma once

// What the benchmarks that run the whole game share: the runnable tree as
// the working folder, one loop cycle with no wait, and an area loaded for play
// or into the editor's main state.

#include <allegro.h>

#include <climits>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "editor/level_editor.h"
#include "runtime/game/game.h"
#include "runtime/panels/dialogue_panel.h"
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
    editor->showGrid = true;
    editor->showSpriteBoxes = true;
    editor->showCollision = true;
    return game.state == GameState::EDITOR;
}

} // namespace game_bench
