#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/core/game_random.h"

namespace {

// The seeds compared: 0 (taken as 1), small ones, 2^31 - 1, 2^31 and the
// largest (which start the seeding from a negative word), and one like the
// time the game seeds with.
const unsigned kSeeds[] = {0u, 1u, 2u, 7u, 1234u, 2147483647u, 2147483648u, 4294967295u, 1797465600u};
constexpr int kCount = 100000;

} // namespace

TEST(GameRandom, GivesTheCLibrarySequenceForEverySeed)
{
    for (unsigned seed : kSeeds) {
        std::srand(seed);
        GameRandom g(seed);
        int mismatch = -1;
        for (int i = 0; i < kCount && mismatch < 0; ++i)
            if (g.next() != std::rand())
                mismatch = i;
        EXPECT_EQ(mismatch, -1) << "seed " << seed;
    }
}

TEST(GameRandom, UnseededStartsAsSeedOne)
{
    // The process-wide generator starts as a default-constructed one.
    std::srand(1);
    GameRandom g;
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(g.next(), std::rand()) << "number " << i;
}

TEST(GameRandom, ReseedingStartsTheSequenceAgain)
{
    GameRandom g(1234);
    for (int i = 0; i < 1000; ++i)
        g.next();
    g.seed(1234);
    std::srand(1234);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(g.next(), std::rand()) << "number " << i;
}

TEST(GameRandom, ProcessGeneratorFollowsItsSeed)
{
    for (unsigned seed : kSeeds) {
        seedGameRandom(seed);
        std::srand(seed);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(gameRandom(), std::rand()) << "seed " << seed << ", number " << i;
    }
}
