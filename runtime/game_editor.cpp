// The level editor's game states (editor start, editor main, test play), the
// editor's frame and the three area operations the editor calls back into.

#include "runtime/game.h"

#include <allegro.h>

#include "editor/level_editor.h"
#include "runtime/dialogue_panel.h"
#include "runtime/flag_manager.h"
#include "runtime/input.h"
#include "runtime/panel_manager.h"
#include "runtime/scene.h"
#include "runtime/sound_manager.h"
#include "runtime/sprite_manager.h"

namespace {

// Kept so that windowTitle can return the last title set.
std::string currentWindowTitle;

bool pressed(int k)
{
    // With no Input instance, every key counts as not pressed.
    Input* input = Input::instance();
    return input && input->wasPressed(k);
}

// The editor's version of resetting the world: no fade, and the dialogue
// panel emptied as well.
void resetWorldForEditor(Game& game)
{
    game.resetWorld();
    if (DialoguePanel* dialogue = DialoguePanel::instance())
        dialogue->reset();
}

} // namespace

void setWindowTitle(const std::string& title)
{
    currentWindowTitle = title;
    set_window_title(title.c_str());
}

const std::string& windowTitle() { return currentWindowTitle; }

// ---------------------------------------------------------------- frame

void Game::drawEditor()
{
    Scene* scene = Scene::instance();
    if (!scene)
        return;
    LevelEditor* editor = LevelEditor::instance();
    // The scene is drawn only up to the editor's layer limit; -1 is passed when there is no
    // editor.
    scene->draw(editor ? editor->drawLayerLimit() : -1);
    if (editor)
        editor->draw();
    scene->show();
    if (pressed(KEY_F12))
        scene->saveScreenshot();
}

// ---------------------------------------------------------------- states

bool Game::updateEditorStart()
{
    LevelEditor* editor = LevelEditor::instance();
    if (stateEntered) {
        stateEntered = false;
        // Each of the three callbacks gets this Game as its context, which the area operations
        // below cast back.
        if (editor) {
            editor->setLoadCallback(&Game::onEditorOpenArea, this);
            editor->setSaveCallback(&Game::onEditorSaveArea, this);
            editor->setNewAreaCallback(&Game::onEditorNewArea, this);
            editor->enter();
        }
        setWindowTitle("Orba Editor");
        // The entry tick ends here, so the editor's first update runs on the next tick.
        return true;
    }

    if (editor) {
        editor->update();
        // Once the editor leaves its welcome mode, the game switches to the main editor state.
        if (editor->mode != EditorModeId::WELCOME)
            setState(GameState::EDITOR);
    }
    if (pressed(KEY_ESC)) {
        // Esc lets the editor exit before the game quits.
        if (editor)
            editor->exit();
        quit = true;
    }
    return true;
}

bool Game::updateEditor()
{
    LevelEditor* editor = LevelEditor::instance();
    if (stateEntered) {
        stateEntered = false;
        // Each return from test play lands here, so the world is restarted for the editor's view.
        restartWorld();
        if (editor)
            editor->resetModes();
        return true;
    }

    if (editor) {
        editor->update();
        // The editor asks to close through its mode, and the game quits after calling exit.
        if (editor->mode == EditorModeId::CLOSE_REQUESTED) {
            editor->exit();
            quit = true;
        }
    }
    // F5 here and F5 in test play switch back and forth between the two states.
    if (pressed(KEY_F5))
        setState(GameState::EDITOR_TEST_PLAY);
    return true;
}

bool Game::updateTestPlay()
{
    SoundManager* sound = SoundManager::instance();
    DialoguePanel* dialogue = DialoguePanel::instance();
    if (stateEntered) {
        stateEntered = false;
        // Every test play starts from a restarted world, with music playing and the dialogue panel
        // open.
        restartWorld();
        if (sound)
            sound->playMusic();
        if (dialogue)
            dialogue->open();
        return true;
    }

    // The world only advances when there is no dialogue panel or it is closed.
    if (!dialogue || dialogue->isClosed()) {
        updateWorld();
    } else {
        // While the dialogue is open the world and the sound wait.
        if (PanelManager* panels = PanelManager::instance())
            panels->updateAll();
        if (Scene* scene = Scene::instance())
            scene->update();
    }
    if (pressed(KEY_F5)) {
        setState(GameState::EDITOR);
        if (sound)
            sound->stopMusic();
    }
    return true;
}

// ---------------------------------------------------------------- area operations

bool Game::onEditorOpenArea(const std::string& fileName, void* context)
{
    Game* game = static_cast<Game*>(context);
    // A null context fails the open without touching any state.
    if (!game)
        return false;
    // The world is emptied before nextArea is set, so loadArea starts from a reset state.
    resetWorldForEditor(*game);
    game->nextArea = fileName;
    setWindowTitle("Orba Editor - " + fileName);
    return game->loadArea();
}

bool Game::onEditorSaveArea(const std::string& fileName, void* context)
{
    Game* game = static_cast<Game*>(context);
    if (!game)
        return false;
    // saveArea writes under the name set here.
    game->saveName = fileName;
    setWindowTitle("Orba Editor - " + fileName);
    return game->saveArea();
}

bool Game::onEditorNewArea(const std::string& fileName, const std::string& nextFile,
                           const std::string& datafile, const std::string& palette,
                           const std::string& font, void* context)
{
    Game* game = static_cast<Game*>(context);
    // A null context returns true and changes nothing.
    if (!game)
        return true;
    // The world is kept when the name matches the current area. For example, redefining "a.lvl"
    // while "a.lvl" is open does not reset it.
    if (fileName != game->currentArea)
        resetWorldForEditor(*game);
    game->currentArea = fileName;
    game->nextArea = nextFile;
    game->datafileName = datafile;
    game->paletteName = palette;
    setWindowTitle("Orba Editor - " + fileName);
    if (Scene* scene = Scene::instance()) {
        // Datafile first, then palette and font, which are looked up by name after it is loaded.
        scene->loadDatafile(datafile);
        scene->setPaletteByName(palette);
        scene->setFontByName(font);
    }
    return true;
}
