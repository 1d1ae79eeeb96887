// Minimal bodies of the state handlers whose screens are not built yet. Each
// body leaves this file when its real handler is written.
#include "runtime/game.h"

#include <allegro.h>

#include "runtime/input.h"
#include "runtime/scene.h"

// The level editor's states: nothing until the editor exists.
bool Game::updateEditor() { return true; }
bool Game::updateEditorStart() { return true; }
bool Game::updateTestPlay() { return true; }

void Game::drawEditor()
{
    Scene* scene = Scene::instance();
    if (!scene)
        return;
    scene->draw(-1);
    scene->show();
    Input* input = Input::instance();
    if (input && input->wasPressed(KEY_F12))
        scene->saveScreenshot();
}

bool Game::onEditorOpenArea(const std::string&, void*) { return false; }
bool Game::onEditorSaveArea(const std::string&, void*) { return false; }
bool Game::onEditorNewArea(const std::string&, const std::string&, const std::string&,
                           const std::string&, const std::string&, void*)
{
    return true;
}
