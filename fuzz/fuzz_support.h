#pragma once

// Shared start-up of the fuzz targets: a scratch working folder laid out as
// the runnable tree (cfg/ and data/ with copies of the tree's files), Allegro
// without a system driver, and the targets' seeds.

#include <cstddef>
#include <cstdint>
#include <string>

class Game;

namespace fuzz {

// Once per process: makes the scratch folder, copies the tree's cfg/ and data/
// into it (the MIDI patch set left out), changes into it and starts Allegro
// headless.
void setUp();
// Puts the scratch folder's cfg/ and data/ back as setUp made them (after
// setUp): a file written since is copied from the tree again, one added is
// removed. For a target whose inputs save areas, slots or textures, so that
// each input starts from the shipped files and repeats on its own.
void restoreTree();

// The game's process-wide objects around a headless Scene (after setUp), as
// the game starts them; the shipped areas' datafile "game.dat" loaded.
Game& startGame();

// Bytes to a file relative to the working folder; the content of one.
void writeFile(const std::string& relPath, const uint8_t* data, size_t size);
std::string readFile(const std::string& relPath);

// When the environment names a folder in FUZZ_SEED_DIR, writes the seed there
// under `name` (scripts/run-fuzz.sh seeds each corpus so).
void writeSeed(const std::string& name, const std::string& bytes);
// Every file of the runnable tree's `folder` ("data", "cfg") whose name ends
// in `suffix` and is at most `maxBytes` long, as seeds.
void seedFromTree(const std::string& folder, const std::string& suffix, size_t maxBytes = 1u << 20);

// Stops the process with a message, for a property that does not hold.
[[noreturn]] void fail(const std::string& what);

} // namespace fuzz
