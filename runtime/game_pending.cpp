// Minimal bodies of the state handlers whose screens are not built yet. Each
// body leaves this file when its real handler is written.
#include "runtime/game.h"

#include "runtime/scene.h"

// The level editor's states: nothing until the editor exists.
bool Game::updateEditor() { return true; }
bool Game::updateEditorStart() { return true; }
bool Game::updateTestPlay() { return true; }

void Game::drawEditor()
{
    if (Scene* scene = Scene::instance()) {
        scene->draw(-1);
        scene->show();
    }
}

bool Game::onEditorOpenArea(const std::string&, void*) { return false; }
bool Game::onEditorSaveArea(const std::string&, void*) { return false; }
bool Game::onEditorNewArea(const std::string&, const std::string&, const std::string&,
                           const std::string&, const std::string&, void*)
{
    return true;
}
