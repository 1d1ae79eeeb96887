// The configuration file cfg/game.1: read, every key looked up as text and
// as a number, and the volumes taken from it.

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "runtime/core/config.h"
#include "runtime/sound/sound_manager.h"

namespace {
// Keys present after start-up, before any input replaces cfg/game.1, so each input also looks up
// keys that its own file may lack.
std::vector<std::string> shippedKeys;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startGame();
    fuzz::seedFromTree("cfg", ".1");
    // Filled once in Initialize, from the entries the configuration holds after startGame.
    if (Config* config = Config::instance())
        for (const auto& e : config->entries)
            shippedKeys.push_back(e.first);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::startGame();
    Config* config = Config::instance();
    fuzz::writeFile("cfg/game.1", data, size);
    config->load();
    // A key that appears in both lists is simply looked up twice.
    std::vector<std::string> keys = shippedKeys;
    for (const auto& e : config->entries)
        keys.push_back(e.first);
    for (const std::string& k : keys) {
        std::string text;
        int number = 0;
        config->getString(k.c_str(), text);
        config->getInt(k.c_str(), number);
    }
    // The volumes are reset from the configuration just loaded, and ducking is switched on and
    // then off, so the input's values reach the sound code.
    if (SoundManager* sound = SoundManager::instance()) {
        sound->resetVolumes();
        sound->duck(true, false);
        sound->duck(false, false);
    }
    return 0;
}
