#pragma once

class Game;

// The level editor as the game reaches it. The game knows nothing of the
// editor itself: a program built with the editor connects one of these before
// Game::init, and the game's two editing states, test play and the editor's
// frame call into it. With none connected F5 on the credits does nothing.
class EditorStates {
public:
    virtual ~EditorStates() = default;
    // The editor's process-wide objects: created last in the game's start-up,
    // destroyed after the hero in its shut-down.
    virtual void create() = 0;
    virtual void destroy() = 0;
    // True while the editor exists (F5 on the credits enters it).
    virtual bool ready() const = 0;
    // The editor start state, the editor main state and test play.
    virtual bool updateStart(Game& game) = 0;
    virtual bool update(Game& game) = 0;
    virtual bool updateTestPlay(Game& game) = 0;
    // The editor's frame in its two editing states.
    virtual void draw(Game& game) = 0;
};

// Connects the editor (null disconnects it); the game does not own it.
void connectEditor(EditorStates* editor);
// The connected editor, or null.
EditorStates* connectedEditor();
