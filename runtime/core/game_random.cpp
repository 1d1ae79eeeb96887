#include "runtime/core/game_random.h"

namespace game_random_detail {

// Constant-initialized: ready before any other static object may draw from it.
GameRandom processRandom;

} // namespace game_random_detail

void seedGameRandom(unsigned seed) { game_random_detail::processRandom.seed(seed); }
