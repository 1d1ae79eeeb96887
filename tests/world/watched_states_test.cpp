// Holes, reaction blocks and dynamite look only at the cells near a sprite in
// a watched state (stopping, exploding, dead, falling) instead of walking
// every occupant of their cells each tick. Crowded random areas, with strikers
// kicking and smashing blocks into holes, detonators and chains of dynamite,
// must play tick for tick as they do when every look walks every occupant.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "runtime/core/flag_manager.h"
#include "runtime/world/area_grid.h"
#include "runtime/world/floor_tiles.h"
#include "runtime/world/moving_blocks.h"
#include "runtime/world/sprite.h"
#include "runtime/world/struck_blocks.h"
#include "support/block_world.h"
#include "support/crowded_play.h"

namespace {

bool isWatched(SpriteState s)
{
    return s == SpriteState::STOPPING || s == SpriteState::EXPLODING || s == SpriteState::DEAD ||
           s == SpriteState::FALLING;
}

// A crowded patch of the grid: `count` sprites of the kinds that stop, fall,
// explode and react, several on a cell, and strikers that kick or smash now
// and then; `ticks` ticks played. The trace: per tick and sprite its state,
// ticks, cell, pixels and direction; `seen` counts the sprite-ticks spent in
// a watched state.
CrowdPlay play(unsigned seed, int count, int ticks, bool shortcut)
{
    Sprite::setWatchShortcut(shortcut);
    FlagManager::create();
    AreaGrid::create();
    std::mt19937 random(seed);
    std::vector<Sprite*> world;
    std::vector<StrikingHero*> strikers;
    auto place = [&](Sprite* s) { putInPatch(random, world, s); };
    for (int i = 0; i < count; ++i) {
        switch (random() % 6) {
        case 0: place(new SlideBlock()); break;
        case 1: place(new ReactionBlock()); break;
        case 2: place(new Dynamite()); break;
        case 3: place(new Detonator()); break;
        case 4: place(new Hole()); break;
        default: putStriker(random, world, strikers);
        }
    }
    CrowdPlay out;
    for (int t = 0; t < ticks; ++t) {
        strikeNowAndThen(random, strikers, 3);
        updateAll(world);
        for (const Sprite* s : world) {
            out.trace.insert(out.trace.end(), {static_cast<int64_t>(s->state), s->stateTicks, s->col, s->row, s->x.v,
                                               s->y.v, static_cast<int64_t>(s->direction)});
            out.seen += isWatched(s->state);
        }
    }
    for (Sprite* s : world)
        delete s;
    AreaGrid::destroy();
    FlagManager::destroy();
    Sprite::setWatchShortcut(true);
    return out;
}

TEST(WatchedStates, CrowdedAreasPlayAsWhenEveryLookWalksEveryOccupant)
{
    const int watched =
        expectAlikeBothWays({{1, 20}, {2, 60}, {3, 120}, {4, 250}, {5, 400}, {6, 40}, {7, 90}, {8, 300}},
                            [](unsigned seed, int count, bool shortcut) { return play(seed, count, 400, shortcut); });
    EXPECT_GT(watched, 1000) << "the areas must reach the watched states often";
}

TEST(WatchedStates, ASpriteDeletedInAWatchedStateIsForgotten)
{
    AreaGrid::create();
    auto* a = new SlideBlock();
    auto* b = new SlideBlock();
    a->startCol = 3;
    b->startCol = 20;
    a->reset();
    b->reset();
    a->setState(SpriteState::FALLING);
    b->setState(SpriteState::STOPPING);
    EXPECT_TRUE(Sprite::mayBeInWatchedState(2, 0, 2, 2));
    EXPECT_FALSE(Sprite::mayBeInWatchedState(8, 0, 4, 4));
    delete a;
    EXPECT_FALSE(Sprite::mayBeInWatchedState(2, 0, 2, 2));
    EXPECT_TRUE(Sprite::mayBeInWatchedState(21, 1, 1, 1));
    b->setState(SpriteState::IDLE);
    EXPECT_FALSE(Sprite::mayBeInWatchedState(21, 1, 1, 1));
    delete b;
    AreaGrid::destroy();
}

// firstSprite stops at the first sprite that meets the condition: it must be
// the one a full list of the same cells gives first, for every rectangle,
// filter and condition, with sprites stacked, inactive, of several sizes.
TEST(WatchedStates, FirstSpriteIsTheFirstOfTheFullList)
{
    AreaGrid::create();
    std::mt19937 random(17);
    std::vector<Sprite*> world;
    const SpriteType types[] = {SpriteType::SLIDEBLOCK, SpriteType::HOLE, SpriteType::TELEPORT, SpriteType::SMASHBLOCK,
                                SpriteType::HERO};
    for (int i = 0; i < 300; ++i) {
        Sprite* s = i % 3 == 0 ? static_cast<Sprite*>(new Hole()) : static_cast<Sprite*>(new SlideBlock());
        s->width = 1 + static_cast<int32_t>(random() % 3);
        s->height = 1 + static_cast<int32_t>(random() % 3);
        s->startCol = static_cast<int32_t>(random() % 10);
        s->startRow = static_cast<int32_t>(random() % 8);
        s->reset();
        s->setType(types[random() % 5]);
        s->active = random() % 7 != 0;
        if (random() % 9 == 0)
            s->setState(SpriteState::NONE);
        s->stateTicks = static_cast<int32_t>(random() % 4);
        world.push_back(s);
    }
    const AreaGrid& grid = *AreaGrid::instance();
    for (int q = 0; q < 3000; ++q) {
        const int col = static_cast<int>(random() % 14) - 2, row = static_cast<int>(random() % 12) - 2;
        const int w = static_cast<int>(random() % 5), h = static_cast<int>(random() % 5);
        const Sprite* self = random() % 2 ? world[random() % world.size()] : nullptr;
        const SpriteType filter = random() % 3 ? SpriteType::UNKNOWN : types[random() % 5];
        const int32_t ticks = static_cast<int32_t>(random() % 4);
        auto condition = [&](const Sprite& s) { return s.stateTicks == ticks; };
        std::vector<Sprite*> list;
        grid.spritesInRect(col, row, w, h, list, filter);
        const Sprite* expected = nullptr;
        for (const Sprite* s : list)
            if (s != self && condition(*s)) {
                expected = s;
                break;
            }
        EXPECT_EQ(grid.firstSprite(col, row, w, h, self, filter, condition), expected) << "query " << q;
    }
    for (Sprite* s : world)
        delete s;
    AreaGrid::destroy();
}

} // namespace
