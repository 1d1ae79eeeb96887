// A query for one type of sprite walks only the cell's occupants of that
// type, from lists the grid keeps beside the occupants. Crowded random areas
// must play tick for tick, and every query answer as it does when each look
// walks every occupant, while sprites move, change type, leave and go.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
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

const SpriteType kFilters[] = {SpriteType::HERO,      SpriteType::SLIDEBLOCK,    SpriteType::ORBABLOCK,
                               SpriteType::TILTBLOCK, SpriteType::REACTIONBLOCK, SpriteType::ORBATILT};

// `count` sprites crowded on a patch of the grid: blocks of every moving kind
// (some of them orba kinds), switch tiles of every filter and mode whose
// flags tilt the tilt blocks, teleports, holes and strikers that kick and
// smash; now and then a listed block changes between its two types. The
// trace: per tick the flags, then per sprite its state, ticks, cell, pixels
// and type; `seen` counts the tile-ticks of switch tiles switched on.
CrowdPlay play(unsigned seed, int count, int ticks, bool lists)
{
    AreaGrid::setTypeLists(lists);
    FlagManager::create();
    AreaGrid::create();
    std::mt19937 random(seed);
    std::vector<Sprite*> world;
    std::vector<StrikingHero*> strikers;
    std::vector<Sprite*> retypable;
    auto place = [&](Sprite* s, SpriteType type = SpriteType::UNKNOWN) {
        if (type != SpriteType::UNKNOWN)
            s->setType(type);
        putInPatch(random, world, s);
    };
    for (int i = 0; i < count; ++i) {
        switch (random() % 8) {
        case 0:
            place(new SlideBlock(), random() % 2 ? SpriteType::ORBABLOCK : SpriteType::UNKNOWN);
            retypable.push_back(world.back());
            break;
        case 1: place(new TiltBlock(), random() % 2 ? SpriteType::ORBATILT : SpriteType::UNKNOWN); break;
        case 2: place(new ReactionBlock()); break;
        case 3: {
            auto* tile = new SwitchTile();
            tile->filterType = kFilters[random() % 6];
            tile->overlapMode = random() % 2 ? OverlapMode::FULL : OverlapMode::PART;
            tile->switchMode = random() % 2 ? SwitchTileMode::HOLD : SwitchTileMode::PERSIST;
            tile->blockStop = random() % 2;
            tile->switchFlag = 3 + static_cast<int32_t>(random() % 6);
            tile->switchValue = random() % 3 != 0;
            place(tile);
            break;
        }
        case 4: {
            auto* teleport = new Teleport();
            teleport->targetCol = static_cast<int32_t>(random() % 12);
            teleport->targetRow = static_cast<int32_t>(random() % 10);
            place(teleport);
            break;
        }
        case 5: place(new Hole()); break;
        default: putStriker(random, world, strikers);
        }
    }
    CrowdPlay out;
    for (int t = 0; t < ticks; ++t) {
        if (!strikers.empty() && random() % 4 == 0)
            strikers[random() % strikers.size()]->direction = static_cast<Direction>(1 + random() % 4);
        strikeNowAndThen(random, strikers, 2);
        if (!retypable.empty() && random() % 5 == 0) {
            Sprite* s = retypable[random() % retypable.size()];
            s->setType(s->type == SpriteType::SLIDEBLOCK ? SpriteType::ORBABLOCK : SpriteType::SLIDEBLOCK);
        }
        updateAll(world);
        for (int f = 0; f < 12; ++f)
            out.trace.push_back(FlagManager::instance()->flag(f));
        for (const Sprite* s : world) {
            out.trace.insert(out.trace.end(), {static_cast<int64_t>(s->state), s->stateTicks, s->col, s->row, s->x.v,
                                               s->y.v, static_cast<int64_t>(s->type)});
            out.seen += s->type == SpriteType::SWITCHTILE && s->state == SpriteState::SWITCH_ON;
        }
    }
    for (Sprite* s : world)
        delete s;
    AreaGrid::destroy();
    FlagManager::destroy();
    AreaGrid::setTypeLists(true);
    return out;
}

} // namespace

TEST(TypeLists, CrowdedAreasPlayAsWhenEveryLookWalksEveryOccupant)
{
    const int pressed =
        expectAlikeBothWays({{1, 30}, {2, 80}, {3, 160}, {4, 320}, {5, 500}, {6, 50}},
                            [](unsigned seed, int count, bool lists) { return play(seed, count, 300, lists); });
    EXPECT_GT(pressed, 1000) << "the switch tiles must be pressed often";
}

// Every query with every filter, after each of many random changes: sprites
// listed, moved, retyped (to types with and without lists, the hero among
// them), unlisted, forgotten and deleted. The same answers, in the same
// order, with the lists as without.
TEST(TypeLists, EveryQueryAnswersAsTheWalkAfterEveryChange)
{
    FlagManager::create();
    AreaGrid& grid = *AreaGrid::create();
    std::mt19937 random(23);
    const SpriteType types[] = {SpriteType::SLIDEBLOCK, SpriteType::HOLE,    SpriteType::TELEPORT,
                                SpriteType::HERO,       SpriteType::UNKNOWN, static_cast<SpriteType>(18),
                                SpriteType::ORBATILT};
    std::vector<Sprite*> world;
    auto answers = [&](bool lists) {
        AreaGrid::setTypeLists(lists);
        std::vector<Sprite*> out;
        std::mt19937 queries(static_cast<unsigned>(world.size()));
        for (int q = 0; q < 40; ++q) {
            const int col = static_cast<int>(queries() % 14) - 2, row = static_cast<int>(queries() % 12) - 2;
            const int w = static_cast<int>(queries() % 5), h = static_cast<int>(queries() % 5);
            const SpriteType filter = types[queries() % 7];
            grid.spritesInRect(col, row, w, h, out, filter);
            out.push_back(nullptr);
            if (!world.empty()) {
                const Sprite* s = world[queries() % world.size()];
                grid.spritesOverlapping(s, out, filter);
                grid.spritesAround(s, out, static_cast<Direction>(queries() % 5), filter);
                out.push_back(
                    grid.firstSprite(col, row, w, h, s, filter, [](const Sprite& o) { return o.stateTicks % 2 == 0; }));
            }
        }
        AreaGrid::setTypeLists(true);
        return out;
    };
    for (int step = 0; step < 1500; ++step) {
        const unsigned what = random() % 10;
        Sprite* s = world.empty() ? nullptr : world[random() % world.size()];
        if (what < 3 || !s) {
            Sprite* n = random() % 2 ? static_cast<Sprite*>(new Hole()) : static_cast<Sprite*>(new SlideBlock());
            n->width = 1 + static_cast<int32_t>(random() % 3);
            n->height = 1 + static_cast<int32_t>(random() % 3);
            n->startCol = static_cast<int32_t>(random() % 10);
            n->startRow = static_cast<int32_t>(random() % 8);
            n->stateTicks = static_cast<int32_t>(random() % 4);
            n->reset();
            if (random() % 4 == 0)
                n->reset(); // listed twice over
            world.push_back(n);
        } else if (what < 6) {
            s->setType(types[random() % 7]);
        } else if (what < 8) {
            const int col = static_cast<int>(random() % 12), row = static_cast<int>(random() % 10);
            if (grid.tryMove(s, col, row, true)) {
                s->col = col;
                s->row = row;
            }
        } else if (what == 8) {
            grid.removeSprite(s);
        } else {
            world.erase(std::find(world.begin(), world.end(), s));
            if (random() % 2)
                delete s;
            else {
                grid.forgetSprites({s});
                delete s;
            }
        }
        s = nullptr;
        ASSERT_EQ(answers(false), answers(true)) << "after step " << step;
    }
    for (Sprite* s : world)
        delete s;
    AreaGrid::destroy();
    FlagManager::destroy();
}
