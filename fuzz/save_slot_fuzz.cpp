// The save slots cfg/game_<n>.sav: read by the slot reader and as a slot's
// progress. A valid slot is given as a seed, so the CRC does not stop the
// search at the door.

#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/core/flag_manager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startGame();
    FlagManager* flags = FlagManager::instance();
    flags->selectSlot(1);
    for (int w = 0; w < 6; ++w)
        for (int a = 0; a < 11; ++a)
            flags->completed[w][a] = (w + a) % 3 == 0;
    if (flags->writeProgress())
        fuzz::writeSeed("game_1.sav", fuzz::readFile("cfg/game_1.sav"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::startGame();
    FlagManager* flags = FlagManager::instance();
    fuzz::writeFile("cfg/game_2.sav", data, size);
    bool out[80] = {};
    flags->readSaveFile("game_2.sav", out, 80);
    flags->selectSlot(2);
    flags->loadProgress();
    return 0;
}
