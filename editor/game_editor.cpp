// The level editor's game states (editor start, editor main, test play), the
// editor's frame and the three area operations the editor calls back into.

#include "editor/game_editor.h"

#include <allegro.h>

#include <algorithm>
#include <iterator>

#include "editor/level_editor.h"
#include "editor/sprite_records.h"
#include "runtime/game/editor_states.h"
#include "runtime/game/game.h"
#include "runtime/core/input.h"
#include "runtime/game/mouse.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/panels/panel_manager.h"
#include "runtime/scene/frame_check.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sound_manager.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/sprite_manager.h"

namespace {

bool onEditorOpenArea(const std::string& fileName, void* context);
bool onEditorSaveArea(const std::string& fileName, void* context);
bool onEditorNewArea(const std::string& fileName, const std::string& nextFile, const std::string& datafile,
                     const std::string& palette, const std::string& font, void* context);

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

// A world with nothing of the area before: what resetting the world leaves,
// and neither initial flags, music nor rain.
void emptyWorldForEditor(Game& game)
{
    resetWorldForEditor(game);
    if (FlagManager* flags = FlagManager::instance()) {
        std::fill(std::begin(flags->initialFlags), std::end(flags->initialFlags), false);
        flags->restoreFlags();
    }
    if (SoundManager* sound = SoundManager::instance()) {
        sound->stopMusic();
        sound->clearMusic();
    }
    if (Scene* scene = Scene::instance())
        scene->setRainOn(false);
}

// The palette the editor keeps when a datafile cannot be loaded: the one in
// use before, or Allegro's own when that was black, so that every text and
// overlay stays readable.
PALETTE keptPalette;

// A copy of the palette in use (black when there is none).
void copyPaletteInUse(PALETTE out)
{
    Scene* scene = Scene::instance();
    const RGB* in = scene && scene->palette() ? scene->palette() : black_palette;
    std::copy(in, in + PAL_SIZE, out);
}

bool allBlack(const RGB* pal)
{
    for (int i = 0; i < PAL_SIZE; ++i)
        if (pal[i].r || pal[i].g || pal[i].b)
            return false;
    return true;
}

// After a datafile change: without a datafile the palette `before` (or
// Allegro's default palette) is kept; the palette goes to the screen.
void keepReadablePalette(const PALETTE before)
{
    Scene* scene = Scene::instance();
    if (!scene)
        return;
    if (!scene->datafile()) {
        const RGB* source = allBlack(before) ? default_palette : before;
        std::copy(source, source + PAL_SIZE, keptPalette);
        scene->setPalette(keptPalette);
    }
    scene->applyPalette();
}

// ---------------------------------------------------------------- frame

void drawEditor(Game& game)
{
    Scene* scene = Scene::instance();
    if (!scene)
        return;
    LevelEditor* editor = LevelEditor::instance();
    // The editor's kept frame learns of every change from the revisions of
    // what it reads.
    framecheck::checkedFrame([scene, editor] {
        if (editor)
            editor->drawFrame();
        else
            scene->draw(ALL_LAYERS, true);
    });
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
        // Springs pair as the saved area's reader will pair them.
        pairSpringsAsSaved();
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
    PALETTE before;
    copyPaletteInUse(before);
    resetWorldForEditor(*game);
    game->nextArea = fileName;
    setWindowTitle("Orba Editor - " + fileName);
    const bool ok = game->loadArea();
    if (ok)
        keepReadablePalette(before);
    if (LevelEditor* editor = LevelEditor::instance())
        editor->incompleteFile = ok && !game->areaReadToEnd ? fileName : std::string();
    return ok;
}

bool onEditorSaveArea(const std::string& fileName, void* context)
{
    Game* game = static_cast<Game*>(context);
    if (!game)
        return false;
    game->saveName = fileName;
    // Only a save that worked names the window after its file.
    if (!game->saveArea())
        return false;
    setWindowTitle("Orba Editor - " + fileName);
    return true;
}

bool onEditorNewArea(const std::string& fileName, const std::string& nextFile, const std::string& datafile,
                     const std::string& palette, const std::string& font, void* context)
{
    Game* game = static_cast<Game*>(context);
    if (!game)
        return true;
    PALETTE before;
    copyPaletteInUse(before);
    if (fileName != game->currentArea) {
        emptyWorldForEditor(*game);
        if (LevelEditor* editor = LevelEditor::instance())
            editor->incompleteFile.clear();
    }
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
    keepReadablePalette(before);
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
