#pragma once

// Connects the level editor to the game: its game states, its frame and the
// three area operations it calls back into. Called by the game program (and
// the tests) before Game::init.
void connectLevelEditor();
