// Slide, reaction, dynamite and tilt blocks as tick traces on a small grid.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/input.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/floor_tiles.h"
#include "runtime/world/hero.h"
#include "runtime/world/moving_blocks.h"
#include "runtime/world/sprite_manager.h"
#include "runtime/world/struck_blocks.h"
#include "support/block_world.h"

namespace {

using S = SpriteState;

class MovingBlocks : public BlockWorld {
protected:
    void wallAtColumn(int col)
    {
        for (int r = 0; r < GRID_ROWS; ++r)
            AreaGrid::instance()->setCellType(col, r, int(CellType::NO_GO));
    }

    static bool flag(int n) { return FlagManager::instance()->flags[n]; }
    static void setFlag(int n, bool v) { FlagManager::instance()->flags[n] = v; }
    void restartWorld()
    {
        TearDown();
        SetUp();
    }
};

TEST_F(MovingBlocks, KickAgainstWallStopsBriefly)
{
    auto* block = put<SlideBlock>(5, 5);
    wallAtColumn(7);
    putHero(3, 5, Direction::RIGHT);
    strike(S::HERO_KICK);
    // Seen once: the kick goes on for 35 ticks, the block stays idle after its stop.
    EXPECT_EQ(trace(block, 40), runs({{S::STOPPING, 2}, {S::IDLE, 38}}));
    EXPECT_EQ(block->col, 5);
    EXPECT_FALSE(block->blocked);
    EXPECT_EQ(block->direction, Direction::RIGHT);
}

TEST_F(MovingBlocks, KickedBlockSlidesCellByCellUntilRefused)
{
    auto* block = put<SlideBlock>(5, 5);
    wallAtColumn(9);
    putHero(3, 5, Direction::RIGHT);
    strike(S::HERO_KICK);
    // Two columns of 10 ticks each, then a refused move and a long stop.
    EXPECT_EQ(trace(block, 70), runs({{S::MOVING, 19}, {S::STOPPING, 50}, {S::IDLE, 1}}));
    EXPECT_EQ(block->col, 7);
    EXPECT_EQ(block->x.v, itofix(AreaGrid::cellToPixelX(7)));
    EXPECT_EQ(block->y.v, itofix(AreaGrid::cellToPixelY(5)));
    // The grid lists it where it stands, and nowhere else.
    EXPECT_EQ(AreaGrid::instance()->live[AreaGrid::cellIndex(7, 5)].occupants.size(), 1u);
    EXPECT_TRUE(AreaGrid::instance()->live[AreaGrid::cellIndex(5, 5)].occupants.empty());
}

TEST_F(MovingBlocks, RowsTakeNineTicks)
{
    auto* block = put<TiltBlock>(5, 5);
    for (int c = 0; c < GRID_COLUMNS; ++c)
        AreaGrid::instance()->setCellType(c, 3, int(CellType::NO_GO));
    setFlag(4, true); // push up
    // 18 pixels at 2 a tick: arrives in the 9th update, is refused, stops.
    EXPECT_EQ(trace(block, 30), runs({{S::MOVING, 8}, {S::STOPPING, 20}, {S::IDLE, 2}}));
    EXPECT_EQ(block->row, 4);
    EXPECT_EQ(block->y.v, itofix(AreaGrid::cellToPixelY(4)));
}

TEST_F(MovingBlocks, OnlyAFacingKickingHeroInLineMovesTheBlock)
{
    struct Case {
        const char* what;
        int col, row;
        Direction facing;
        SpriteState action;
    };
    const Case cases[] = {
        {"diagonal neighbour", 3, 3, Direction::RIGHT, S::HERO_KICK},
        {"one row off", 3, 4, Direction::RIGHT, S::HERO_KICK},
        {"facing away", 3, 5, Direction::LEFT, S::HERO_KICK},
        {"smashing, not kicking", 3, 5, Direction::RIGHT, S::HERO_SMASH},
        {"below, facing sideways", 5, 7, Direction::RIGHT, S::HERO_KICK},
        {"diagonal, facing no side", 3, 3, Direction::NONE, S::HERO_KICK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        world.clear();
        hero = nullptr;
        SetUp();
        auto* block = put<SlideBlock>(5, 5);
        putHero(c.col, c.row, c.facing);
        strike(c.action);
        EXPECT_EQ(trace(block, 5), runs({{S::IDLE, 5}}));
        EXPECT_EQ(block->col, 5);
    }
}

TEST_F(MovingBlocks, KickedDynamiteAgainstWallTurnsButStaysIdle)
{
    auto* dyn = put<Dynamite>(5, 5);
    wallAtColumn(7);
    putHero(3, 5, Direction::RIGHT);
    strike(S::HERO_KICK);
    EXPECT_EQ(trace(dyn, 3), runs({{S::IDLE, 3}}));
    EXPECT_EQ(dyn->direction, Direction::RIGHT);
    EXPECT_EQ(dyn->col, 5);
}

TEST_F(MovingBlocks, BlockFallsIntoOpenHoleAndFreesTheCell)
{
    auto* hole = put<Hole>(7, 5);
    auto* block = put<SlideBlock>(5, 5);
    putHero(3, 5, Direction::RIGHT);
    strike(S::HERO_KICK);
    EXPECT_EQ(trace(block, 70), runs({{S::MOVING, 19}, {S::FALLING, 50}, {S::NONE, 1}}));
    EXPECT_TRUE(hole->full);
    EXPECT_EQ(hole->state, S::HOLE_FULL);
    EXPECT_EQ(hole->category, CollisionCategory::FLOOR);
    // The fallen block no longer blocks the cell.
    auto* probe = put<SlideBlock>(7, 8);
    EXPECT_TRUE(AreaGrid::instance()->tryMove(probe, 7, 5, false));
}

TEST_F(MovingBlocks, FullHoleAndDisabledTeleportAreSlidOver)
{
    for (bool teleport : {false, true}) {
        SCOPED_TRACE(teleport ? "disabled teleport" : "full hole");
        TearDown();
        world.clear();
        hero = nullptr;
        SetUp();
        if (teleport) {
            auto* t = put<Teleport>(7, 5);
            t->targetCol = 20;
            t->targetRow = 20;
            put<SmashBlock>(20, 20); // keeps the teleport off
        } else {
            auto* h = put<Hole>(7, 5);
            h->full = true;
        }
        auto* block = put<SlideBlock>(5, 5);
        wallAtColumn(11);
        putHero(3, 5, Direction::RIGHT);
        strike(S::HERO_KICK);
        EXPECT_EQ(trace(block, 40), runs({{S::MOVING, 39}, {S::STOPPING, 1}}));
        EXPECT_EQ(block->col, 9);
    }
}

TEST_F(MovingBlocks, TeleportJumpsAtFiftyAndEndsAtNinetyNine)
{
    for (bool occupied : {false, true}) {
        SCOPED_TRACE(occupied ? "target taken" : "target free");
        TearDown();
        world.clear();
        hero = nullptr;
        SetUp();
        auto* t = put<Teleport>(7, 5);
        t->targetCol = 20;
        t->targetRow = 10;
        if (occupied)
            put<Detonator>(20, 10); // does not switch the teleport off, but refuses the jump
        auto* block = put<SlideBlock>(5, 5);
        putHero(3, 5, Direction::RIGHT);
        strike(S::HERO_KICK);
        // Arrives on the teleport in the 20th update after the kick (U).
        EXPECT_EQ(trace(block, 20), runs({{S::MOVING, 19}, {S::TELEPORT, 1}}));
        trace(block, 49); // up to U + 49
        EXPECT_EQ(block->col, 7);
        tick(); // U + 50
        EXPECT_EQ(block->col, occupied ? 7 : 20);
        EXPECT_EQ(block->row, occupied ? 5 : 10);
        EXPECT_EQ(block->x.v, itofix(AreaGrid::cellToPixelX(occupied ? 7 : 20)));
        EXPECT_EQ(trace(block, 49), runs({{S::TELEPORT, 48}, {S::IDLE, 1}})); // IDLE after U + 99
    }
}

TEST_F(MovingBlocks, StoppedBlockPassesMotionThroughReactionBlocks)
{
    // The slide block stops against the first reaction block; that one cannot
    // move either and stops at once, so the far one moves.
    for (bool farFirst : {false, true}) {
        SCOPED_TRACE(farFirst ? "far block first in the list" : "list in line order");
        TearDown();
        world.clear();
        hero = nullptr;
        SetUp();
        ReactionBlock* farBlock = nullptr;
        if (farFirst)
            farBlock = put<ReactionBlock>(7, 5);
        auto* slide = put<SlideBlock>(3, 5);
        auto* nearBlock = put<ReactionBlock>(5, 5);
        if (!farFirst)
            farBlock = put<ReactionBlock>(7, 5);
        putHero(1, 5, Direction::RIGHT);
        strike(S::HERO_KICK);
        std::vector<S> slideStates, nearStates, farStates;
        for (int t = 0; t < 30; ++t) {
            tick();
            slideStates.push_back(slide->state);
            nearStates.push_back(nearBlock->state);
            farStates.push_back(farBlock->state);
        }
        // The slide block and the near reaction block are both refused at
        // once: each a short stop of two updates, then idle where they were.
        EXPECT_EQ(slideStates, runs({{S::STOPPING, 2}, {S::IDLE, 28}}));
        EXPECT_EQ(nearStates, runs({{S::STOPPING, 2}, {S::IDLE, 28}}));
        EXPECT_EQ(slide->col, 3);
        EXPECT_EQ(nearBlock->col, 5);
        // The far one takes the motion over in the update the near one stops
        // in (one later when it comes first in the list) and slides 2 pixels a
        // tick: 30 (or 29) ticks in, it is 60 (or 58) pixels on.
        const int moving = farFirst ? 29 : 30;
        EXPECT_EQ(farStates, farFirst ? runs({{S::IDLE, 1}, {S::MOVING, 29}}) : runs({{S::MOVING, 30}}));
        EXPECT_EQ(farBlock->x.v, itofix(AreaGrid::cellToPixelX(7) + 2 * moving));
        EXPECT_EQ(farBlock->y.v, itofix(AreaGrid::cellToPixelY(5)));
        EXPECT_EQ(farBlock->col, farFirst ? 10 : 11); // the cell it slides into
        EXPECT_EQ(farBlock->direction, Direction::RIGHT);
    }
}

TEST_F(MovingBlocks, DynamiteChainFromDetonator)
{
    // Line order and the reverse: the first dynamite goes off in the tick the
    // detonator explodes (or the next), each further link takes 50 ticks, 51
    // when the next dynamite comes before the previous one in the list.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed list" : "line order");
        TearDown();
        world.clear();
        hero = nullptr;
        SetUp();
        std::vector<Sprite*> line;
        auto* det = new Detonator();
        det->startCol = 3;
        det->startRow = 5;
        line.push_back(det);
        for (int c : {5, 7, 9}) {
            auto* d = new Dynamite();
            d->startCol = c;
            d->startRow = 5;
            line.push_back(d);
        }
        auto* diagonal = new Dynamite(); // diagonal to the detonator
        diagonal->startCol = 1;
        diagonal->startRow = 7;
        line.push_back(diagonal);
        if (reversed)
            std::reverse(line.begin(), line.end());
        for (Sprite* s : line) {
            s->reset();
            world.push_back(s);
        }
        putHero(1, 5, Direction::RIGHT);
        strike(S::HERO_SMASH);

        std::vector<int> exploded(world.size(), -1), dead(world.size(), -1), gone(world.size(), -1);
        for (int t = 0; t < 260; ++t) {
            tick();
            for (std::size_t i = 0; i < world.size(); ++i) {
                if (world[i]->state == S::EXPLODING && exploded[i] < 0)
                    exploded[i] = t;
                if (world[i]->state == S::DEAD && dead[i] < 0)
                    dead[i] = t;
                if (world[i]->state == S::NONE && gone[i] < 0)
                    gone[i] = t;
            }
        }
        auto at = [&](Sprite* s) {
            for (std::size_t i = 0; i < world.size(); ++i)
                if (world[i] == s)
                    return int(i);
            return -1;
        };
        const int step = reversed ? 51 : 50;
        int det_i = at(det);
        EXPECT_EQ(exploded[det_i], 50);
        EXPECT_EQ(det->state, S::DEAD);
        int prev = exploded[det_i];
        for (int k = 1; k <= 3; ++k) {
            Sprite* d = reversed ? world[world.size() - 1 - k] : world[k];
            int i = at(d);
            EXPECT_EQ(exploded[i], prev + (k == 1 ? step - 50 : step)) << "dynamite " << k;
            EXPECT_EQ(dead[i], exploded[i] + 50);
            EXPECT_EQ(gone[i], exploded[i] + 60);
            prev = exploded[i];
        }
        EXPECT_EQ(diagonal->state, S::IDLE);
    }
}

TEST_F(MovingBlocks, TiltBlockBehindFollowsByListOrder)
{
    for (bool frontFirst : {true, false}) {
        SCOPED_TRACE(frontFirst ? "front block first" : "back block first");
        TearDown();
        world.clear();
        hero = nullptr;
        SetUp();
        TiltBlock *front, *back;
        if (frontFirst) {
            front = put<TiltBlock>(7, 5);
            back = put<TiltBlock>(5, 5);
        } else {
            back = put<TiltBlock>(5, 5);
            front = put<TiltBlock>(7, 5);
        }
        setFlag(7, true);
        tick();
        EXPECT_EQ(front->state, S::MOVING);
        EXPECT_EQ(back->state, frontFirst ? S::MOVING : S::IDLE);
        EXPECT_EQ(back->direction, frontFirst ? Direction::RIGHT : Direction::ANY);
        tick();
        EXPECT_EQ(back->state, S::MOVING);
        EXPECT_TRUE(flag(3));
    }
}

TEST_F(MovingBlocks, TiltBlocksMoveOnceForAPushAndIgnoreItWhenMovesAreUsedUp)
{
    auto* block = put<TiltBlock>(5, 5);
    wallAtColumn(8);
    setFlag(7, true);
    // Slides one column, is refused, stops; the flag still set does not move it again.
    EXPECT_EQ(trace(block, 50), runs({{S::MOVING, 9}, {S::STOPPING, 20}, {S::IDLE, 21}}));
    EXPECT_EQ(block->col, 6);
    EXPECT_EQ(block->direction, Direction::RIGHT);

    setFlag(7, false);
    setFlag(2, true);
    setFlag(5, true); // left, but the moves are used up
    setFlag(3, false);
    EXPECT_EQ(trace(block, 5), runs({{S::IDLE, 5}}));
    EXPECT_FALSE(flag(3));
    setFlag(2, false);
    tick();
    EXPECT_EQ(block->state, S::MOVING);
    EXPECT_EQ(block->direction, Direction::LEFT);
}

TEST_F(MovingBlocks, FallenTiltBlockNoLongerMarksBusy)
{
    put<Hole>(7, 5);
    auto* block = put<TiltBlock>(5, 5);
    setFlag(7, true);
    for (int i = 0; i < 80; ++i) {
        setFlag(3, false);
        tick();
    }
    EXPECT_EQ(block->state, S::NONE);
    EXPECT_FALSE(flag(3));
}

TEST_F(MovingBlocks, TiltBlockSizeOption)
{
    struct Case {
        const char* text;
        int width, height;
        const char* saved;
    };
    const Case cases[] = {
        {"[ 4 2 ]", 4, 2, "[ 4 2 ]"},
        {"[ 0 -3 ]", 1, 1, "[ 1 1 ]"},
        {"[ 3", 3, 1, "[ 3 1 ]"},
        {"[ 99999999999 40 ]", GRID_COLUMNS, GRID_ROWS, "[ 30 25 ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TiltBlock block;
        std::istringstream in(c.text);
        block.loadOptions(in, nullptr);
        EXPECT_EQ(block.width, c.width);
        EXPECT_EQ(block.height, c.height);
        std::ostringstream out;
        block.saveOptions(out, 0);
        EXPECT_EQ(out.str(), c.saved);
    }
    // A 4 by 2 block fills 4 by 2 cells.
    auto* big = new TiltBlock();
    std::istringstream in("[ 4 2 ]");
    big->loadOptions(in, nullptr);
    big->startCol = 10;
    big->startRow = 10;
    big->reset();
    world.push_back(big);
    auto* grid = AreaGrid::instance();
    EXPECT_EQ(grid->live[AreaGrid::cellIndex(13, 11)].occupants.size(), 1u);
    EXPECT_TRUE(grid->live[AreaGrid::cellIndex(14, 11)].occupants.empty());
    EXPECT_TRUE(grid->live[AreaGrid::cellIndex(13, 12)].occupants.empty());
}

// Cells far off the grid, as a damaged area may name: a step from them, by a
// slide or a tilt push, never overflows and never wraps round to the other side.
TEST_F(MovingBlocks, StepsFromFarOffCellsStayInRange)
{
    const int far[] = {INT_MAX, INT_MAX - 1, INT_MIN, INT_MIN + 1, 100000, -100000};
    const Direction dirs[] = {Direction::UP, Direction::LEFT, Direction::DOWN, Direction::RIGHT};
    for (int cell : far) {
        for (Direction d : dirs) {
            SCOPED_TRACE(std::to_string(cell) + " " + std::to_string(int(d)));
            int c = 0, r = 0;
            blocks::nextCell(d, cell, cell, c, r);
            // Still as far out on the same side: no wrap round.
            EXPECT_EQ(c > 0, cell > 0);
            EXPECT_EQ(r > 0, cell > 0);
            EXPECT_TRUE(c >= GRID_COLUMNS || c < 0);
            EXPECT_TRUE(r >= GRID_ROWS || r < 0);
        }
    }
    // Tilt blocks pushed every way from such cells stay where they are.
    for (int cell : far) {
        SCOPED_TRACE(cell);
        restartWorld();
        auto* colFar = put<TiltBlock>(cell, 5);
        auto* rowFar = put<TiltBlock>(5, cell);
        for (int pushFlag = 4; pushFlag <= 7; ++pushFlag) {
            for (int f = 4; f <= 7; ++f)
                setFlag(f, f == pushFlag);
            tick();
            tick();
        }
        EXPECT_EQ(colFar->col, cell);
        EXPECT_EQ(rowFar->row, cell);
        EXPECT_EQ(colFar->state, S::IDLE);
        EXPECT_EQ(rowFar->state, S::IDLE);
    }
}

TEST_F(MovingBlocks, OptionlessBlocksReadAndWriteNothing)
{
    SlideBlock slide;
    ReactionBlock reaction;
    Dynamite dynamite;
    for (Sprite* s : std::vector<Sprite*>{&slide, &reaction, &dynamite}) {
        std::istringstream in("NEXT");
        s->loadOptions(in, nullptr);
        std::string left;
        in >> left;
        EXPECT_EQ(left, "NEXT");
        std::ostringstream out;
        s->saveOptions(out, 0);
        EXPECT_EQ(out.str(), "");
    }
}

// With the real hero and sprite manager: SPACE kicks the block in front of it.
TEST(MovingBlocksWithHero, SpaceKicksTheBlockInFront)
{
    FlagManager::create();
    AreaGrid::create();
    Input::create();
    Hero::create();
    SpriteManager::create();
    Hero* hero = Hero::instance();
    hero->startCol = 3;
    hero->startRow = 5;
    hero->initialFacing = Direction::RIGHT;
    hero->reset();
    auto* block = new SlideBlock();
    block->startCol = 5;
    block->startRow = 5;
    block->reset();
    SpriteManager::instance()->add(block);

    auto tick = [] {
        Input::instance()->update();
        SpriteManager::instance()->updateAll();
    };
    key[KEY_SPACE] = 1;
    tick();
    EXPECT_EQ(hero->state, SpriteState::HERO_KICK);
    EXPECT_EQ(block->state, SpriteState::IDLE);
    tick();
    EXPECT_EQ(block->state, SpriteState::MOVING);
    EXPECT_EQ(block->col, 6);
    key[KEY_SPACE] = 0;
    for (int i = 0; i < 300; ++i)
        tick();
    EXPECT_EQ(block->col, 28);
    EXPECT_EQ(block->state, SpriteState::IDLE);

    SpriteManager::destroy();
    Hero::destroy();
    Input::destroy();
    AreaGrid::destroy();
    FlagManager::destroy();
}

} // namespace
