#pragma once

#include <filesystem>
#include <functional>

class Game;

// Starts the game's process-wide objects as the game does, around a headless
// Scene, in the current working directory (a ScratchDir). Game::shutdown ends
// them. The random generator is seeded with 1 afterwards, so runs repeat.
bool startHeadlessGame(Game& game);

// Copies into ./data every file of `from` that `keep` accepts (overwriting).
void copyDataFiles(const std::filesystem::path& from,
                   const std::function<bool(const std::filesystem::path&)>& keep);

// The animations and the areas' datafile: what an area needs to load.
bool isAnimationOrAreaDatafile(const std::filesystem::path& p);
