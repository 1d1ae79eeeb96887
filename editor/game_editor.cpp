// The level editor's game states (editor start, editor main, test play), the
// editor's frame and the three area operations the editor calls back into.

#include "editor/game_editor.h"

#include <allegro.h>

#include "editor/level_editor.h"
#include "runtime/game/editor_states.h"
#include "runtime/game/game.h"
#include "runtime/game/input.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/panels/panel_manager.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sound_manager.h"
#include "runtime/world/flag_manager.h"
#include "runtime/world/sprite_manager.h"

namespace {

bool onEditorOpenArea(const std::string& fileName, void* context);
bool onEditorSaveArea(const std::string& fileName, void* context);
bool onEditorNewArea(const std::string& fileName, const std::string& nextFile,
                     const std::string& datafile, const std::string& palette,
                     const std::string& font, void* context);

bool pressed(int k)
{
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


// ---------------------------------------------------------------- frame

void drawEditor(Game& game)
{
    Scene* scene = Scene::instance();
    if (!scene)
        return;
    LevelEditor* editor = LevelEditor::instance();
    scene->draw(editor ? editor->drawLayerLimit() : -1);
    if (editor)
        editor->draw();
    scene->show();
    if (pressed(KEY_F12))
        scene->saveScreenshot();
}

// ---------------------------------------------------------------- states

bool updateEditorStart(Game& game)
{
    LevelEditor* editor = LevelEditor::instance();
    if (game.stateEntered) {
        game.stateEntered = false;
        if (editor) {
            editor->setLoadCallback(&onEditorOpenArea, &game);
            editor->setSaveCallback(&onEditorSaveArea, &game);
            editor->setNewAreaCallback(&onEditorNewArea, &game);
            editor->enter();
        }
        setWindowTitle("Orba Editor");
        return true;
    }

    if (editor) {
        editor->update();
        if (editor->mode != EditorModeId::WELCOME)
            game.setState(GameState::EDITOR);
    }
    if (pressed(KEY_ESC)) {
        if (editor)
            editor->exit();
        game.quit = true;
    }
    return true;
}

bool updateEditor(Game& game)
{
    LevelEditor* editor = LevelEditor::instance();
    if (game.stateEntered) {
        game.stateEntered = false;
        game.restartWorld();
        if (editor)
            editor->resetModes();
        return true;
    }

    if (editor) {
        editor->update();
        if (editor->mode == EditorModeId::CLOSE_REQUESTED) {
            editor->exit();
            game.quit = true;
        }
    }
    if (pressed(KEY_F5))
        game.setState(GameState::EDITOR_TEST_PLAY);
    return true;
}

bool updateTestPlay(Game& game)
{
    SoundManager* sound = SoundManager::instance();
    DialoguePanel* dialogue = DialoguePanel::instance();
    if (game.stateEntered) {
        game.stateEntered = false;
        game.restartWorld();
        if (sound)
            sound->playMusic();
        if (dialogue)
            dialogue->open();
        return true;
    }

    if (!dialogue || dialogue->isClosed()) {
        game.updateWorld();
    } else {
        // While the dialogue is open the world and the sound wait.
        if (PanelManager* panels = PanelManager::instance())
            panels->updateAll();
        if (Scene* scene = Scene::instance())
            scene->update();
    }
    if (pressed(KEY_F5)) {
        game.setState(GameState::EDITOR);
        if (sound)
            sound->stopMusic();
    }
    return true;
}

// ---------------------------------------------------------------- area operations

bool onEditorOpenArea(const std::string& fileName, void* context)
{
    Game* game = static_cast<Game*>(context);
    if (!game)
        return false;
    resetWorldForEditor(*game);
    game->nextArea = fileName;
    setWindowTitle("Orba Editor - " + fileName);
    return game->loadArea();
}

bool onEditorSaveArea(const std::string& fileName, void* context)
{
    Game* game = static_cast<Game*>(context);
    if (!game)
        return false;
    game->saveName = fileName;
    setWindowTitle("Orba Editor - " + fileName);
    return game->saveArea();
}

bool onEditorNewArea(const std::string& fileName, const std::string& nextFile,
                     const std::string& datafile, const std::string& palette,
                     const std::string& font, void* context)
{
    Game* game = static_cast<Game*>(context);
    if (!game)
        return true;
    if (fileName != game->currentArea)
        resetWorldForEditor(*game);
    game->currentArea = fileName;
    game->nextArea = nextFile;
    game->datafileName = datafile;
    game->paletteName = palette;
    setWindowTitle("Orba Editor - " + fileName);
    if (Scene* scene = Scene::instance()) {
        scene->loadDatafile(datafile);
        scene->setPaletteByName(palette);
        scene->setFontByName(font);
    }
    return true;
}

// ---------------------------------------------------------------- the connection

class LevelEditorStates : public EditorStates {
public:
    void create() override { LevelEditor::create(); }
    void destroy() override { LevelEditor::destroy(); }
    bool ready() const override { return LevelEditor::instance() != nullptr; }
    bool updateStart(Game& game) override { return updateEditorStart(game); }
    bool update(Game& game) override { return updateEditor(game); }
    bool updateTestPlay(Game& game) override { return ::updateTestPlay(game); }
    void draw(Game& game) override { drawEditor(game); }
};

} // namespace

void connectLevelEditor()
{
    static LevelEditorStates states;
    connectEditor(&states);
}
