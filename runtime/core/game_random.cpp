#include "runtime/core/game_random.h"

namespace {

// Constant-initialized: ready before any other static object may draw from it.
GameRandom processRandom;

} // namespace

int gameRandom()
{
    return processRandom.next();
}

void seedGameRandom(unsigned seed)
{
    processRandom.seed(seed);
}
