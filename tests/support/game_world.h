#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>

class Game;
class Panel;
class RecordingSoundBackend;
class Scene;

// Starts the game's process-wide objects as the game does, around a headless
// Scene, in the current working directory (a ScratchDir). Game::shutdown ends
// them. The random generator is seeded with 1 afterwards, so runs repeat.
bool startHeadlessGame(Game& game);

// Copies into ./data every file of `from` that `keep` accepts (overwriting).
void copyDataFiles(const std::filesystem::path& from, const std::function<bool(const std::filesystem::path&)>& keep);

// The animations and the areas' datafile: what an area needs to load.
bool isAnimationOrAreaDatafile(const std::filesystem::path& p);

// One recording sound card for the whole test program: triggers of an earlier
// test may still hold voices on it.
RecordingSoundBackend& programSoundCard();

// Lets go of every key of Allegro's key array.
void letGoOfAllKeys();

// One tick of the main loop's update with these keys pressed on it; they are
// let go after it.
void tickGame(Game& game, std::initializer_list<int> keys = {});

// A headless Scene, the keyboard and the flags, as the menus need them, with
// every key let go; the Scene.
Scene* startMenuWorld();
// Destroys the menus (world map, pause menu, save slots), then what
// startMenuWorld made, and lets go of every key.
void endMenuWorld();

// One tick of a panel with these keys pressed on it; they are let go after
// it, so that the next press counts anew.
void tickPanel(Panel& panel, std::initializer_list<int> keys = {});
