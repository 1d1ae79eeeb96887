#pragma once

// One cycle of the game's loop, run by hand in a test.

#include <allegro.h>

#include <initializer_list>

#include "runtime/game/game.h"

// One loop cycle of one update with these keys held on it.
inline void runCycleWithKeys(Game& game, LoopSteps& steps, std::initializer_list<int> keys)
{
    for (int k : keys)
        key[k] = 1;
    pendingTicks.store(1);
    game.runCycle(steps);
    for (int k : keys)
        key[k] = 0;
}
