#pragma once

// Crowded random patches of the grid played twice, once each way a lookup
// can be made (the fast way and the walk over every occupant): the sprites
// must play tick for tick alike.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "runtime/world/sprite.h"
#include "support/block_world.h"

struct CrowdCase {
    unsigned seed;
    int count;
};

struct CrowdPlay {
    std::vector<int64_t> trace; // per tick and sprite, what the play records
    int seen = 0;               // how often the play met what it is about
};

// The sprite at a random start cell of the 12 x 10 patch, reset there and
// appended to the world.
inline void putInPatch(std::mt19937& random, std::vector<Sprite*>& world, Sprite* s)
{
    s->startCol = static_cast<int32_t>(random() % 12);
    s->startRow = static_cast<int32_t>(random() % 10);
    s->reset();
    world.push_back(s);
}

// A striker facing a random way, put in the patch as putInPatch puts it.
inline void putStriker(std::mt19937& random, std::vector<Sprite*>& world, std::vector<StrikingHero*>& strikers)
{
    auto* h = new StrikingHero();
    putInPatch(random, world, h);
    h->direction = static_cast<Direction>(1 + random() % 4);
    strikers.push_back(h);
}

// One tick of the world in list order, with the watched states forgotten
// first as a tick of play does.
inline void updateAll(const std::vector<Sprite*>& world)
{
    Sprite::forgetLeftWatchedStates();
    for (Sprite* s : world)
        s->update();
}

// A striker at random made to kick or smash, one tick in `every`.
inline void strikeNowAndThen(std::mt19937& random, const std::vector<StrikingHero*>& strikers, unsigned every)
{
    if (!strikers.empty() && random() % every == 0) {
        StrikingHero* h = strikers[random() % strikers.size()];
        h->strike(random() % 2 ? SpriteState::HERO_KICK : SpriteState::HERO_SMASH);
    }
}

// play(seed, count, fast) for each case both ways; the traces must be equal.
// Gives the sum of `seen` over the plays of the walk.
template <class Play>
int expectAlikeBothWays(std::initializer_list<CrowdCase> cases, Play play)
{
    int seen = 0;
    for (const CrowdCase& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ", " + std::to_string(c.count) + " sprites");
        const CrowdPlay walked = play(c.seed, c.count, false);
        const CrowdPlay fast = play(c.seed, c.count, true);
        EXPECT_EQ(walked.trace.size(), fast.trace.size());
        EXPECT_TRUE(walked.trace == fast.trace);
        seen += walked.seen;
    }
    return seen;
}
