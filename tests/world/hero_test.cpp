/*
 * Drives a single Hero one tick at a time: each tick sets exactly the given keys, updates Input,
 * then updates the hero against an AreaGrid in which blocked cells are marked NO_GO. Positions are
 * fix values with sixteen fraction bits, so whole pixels are shifted left by 16 and raw() sets
 * fractional starts. The tests cover the walk and its start delay, which arrow key wins, the
 * grid's edges, kick and smash, easing past blocked corners, and the order in which a cell change
 * is tried. They also check what the teleports and tilt tiles under the hero do, how the facing
 * option is read and written, and that the hero animation has every picture it needs.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/input.h"
#include "runtime/scene/animation.h"
#include "runtime/scene/texture.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/floor_tiles.h"
#include "runtime/world/hero.h"
#include "support/test_env.h"

namespace {

// Every key any test presses, so releaseKeys can clear them all.
const int kKeys[] = {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_SPACE, KEY_LSHIFT};

// Builds a fix from raw bits. (20 << 16) + 0x8000 is 20.5 pixels.
fix raw(int32_t v)
{
    fix f;
    f.v = v;
    return f;
}

fix px(int whole) { return fix(whole); }

class HeroTest : public testing::Test {
protected:
    // The key array is global, so keys are released before the singletons are made. The hero is
    // created last, after the grid, flags and input it uses, and TearDown destroys them in reverse
    // order.
    void SetUp() override
    {
        releaseKeys();
        AreaGrid::create();
        FlagManager::create();
        Input::create();
        hero = Hero::create();
    }
    void TearDown() override
    {
        releaseKeys();
        Hero::destroy();
        Input::destroy();
        FlagManager::destroy();
        AreaGrid::destroy();
    }

    static void releaseKeys()
    {
        for (int k : kKeys)
            key[k] = 0;
    }

    // reset puts the hero at its start cell. Tests that set x or y by hand do so after this call.
    void place(int c, int r)
    {
        hero->startCol = c;
        hero->startRow = r;
        hero->reset();
    }

    // One tick with exactly these keys down.
    void tick(std::initializer_list<int> down = {})
    {
        // Releasing every key first means a key held on one tick is released on the next unless
        // listed again.
        releaseKeys();
        for (int k : down)
            key[k] = 1;
        Input::instance()->update();
        hero->update();
    }

    static void block(int c, int r) { AreaGrid::instance()->setCellType(c, r, int(CellType::NO_GO)); }

    // Converts a cell to its pixel corner as a fix, for exact comparisons with the hero's
    // position.
    static fix cellX(int c) { return fix(AreaGrid::cellToPixelX(c)); }
    static fix cellY(int r) { return fix(AreaGrid::cellToPixelY(r)); }

    Hero* hero = nullptr;
    ScratchDir scratch;
};

TEST_F(HeroTest, HoldingRightTurnsAtOnceAndMovesFromTheFourthTick)
{
    place(5, 5);
    // At column 7 the hero covers columns 7 and 8, so the next step would enter the blocked column
    // 9.
    block(9, 5); // the hero (two cells wide) can go no further than column 7
    // For the first three ticks the hero faces right and is MOVING, but x stays put and stateTicks
    // stays 0.
    for (int t = 1; t <= 3; ++t) {
        tick({KEY_RIGHT});
        EXPECT_EQ(hero->x, cellX(5)) << t;
        EXPECT_EQ(hero->direction, Direction::RIGHT);
        EXPECT_EQ(hero->state, SpriteState::MOVING);
        EXPECT_EQ(hero->stateTicks, 0);
    }
    fix last = hero->x;
    int steps = 0;
    for (int t = 0; t < 60; ++t) {
        tick({KEY_RIGHT});
        if (hero->x == last)
            break;
        // Every full step adds exactly HERO_SPEED_X. A different step must be the shortened last
        // one, which lands exactly on column 7.
        if (hero->x.v - last.v != HERO_SPEED_X) {
            // The one step that is cut short puts the hero back on its cell.
            EXPECT_EQ(hero->x, cellX(7));
            break;
        }
        last = hero->x;
        ++steps;
    }
    EXPECT_GE(steps, 20);
    tick({KEY_RIGHT});
    EXPECT_EQ(hero->x, cellX(7));
    EXPECT_EQ(hero->col, 7);
    EXPECT_EQ(hero->row, 5);

    // With no key down the hero goes IDLE and keeps facing right.
    tick();
    EXPECT_EQ(hero->state, SpriteState::IDLE);
    EXPECT_EQ(hero->direction, Direction::RIGHT);
}

TEST_F(HeroTest, TheFirstArrowDownInOrderLeftRightUpDownDecides)
{
    struct Case {
        std::initializer_list<int> keys;
        Direction facing;
    };
    // The order in the list does not matter: {DOWN, UP, LEFT} faces LEFT because left comes first
    // in the fixed order.
    const Case cases[] = {
        {{KEY_LEFT, KEY_RIGHT}, Direction::LEFT},
        {{KEY_UP, KEY_DOWN}, Direction::UP},
        {{KEY_RIGHT, KEY_UP}, Direction::RIGHT},
        {{KEY_DOWN, KEY_UP, KEY_LEFT}, Direction::LEFT},
        {{KEY_DOWN}, Direction::DOWN},
    };
    for (const Case& c : cases) {
        place(10, 10);
        tick(c.keys);
        EXPECT_EQ(hero->direction, c.facing);
    }
}

TEST_F(HeroTest, TheWalkStopsAtTheEdgesOfTheGrid)
{
    struct Case {
        int col, row;
        int32_t startX, startY; // raw fixed point; 0 keeps the cell's corner
        int arrow;
        fix endX, endY;
        int endCol, endRow;
    };
    // The half pixel in the start position checks that the last step to the left or top edge lands
    // exactly on 20 or 15 pixels rather than past it. Thirty ticks are three turn ticks plus 27
    // steps, enough to reach every edge here.
    const Case cases[] = {
        // Left and top: clamped to the grid's corner exactly.
        {0, 5, (20 << 16) + 0x8000, 0, KEY_LEFT, px(20), cellY(5), 0, 5},
        {5, 0, 0, (15 << 16) + 0x8000, KEY_UP, cellX(5), px(15), 5, 0},
        // Right and bottom: the grid refuses columns beyond 28 and rows beyond 23.
        {28, 5, 0, 0, KEY_RIGHT, cellX(28), cellY(5), 28, 5},
        {5, 23, 0, 0, KEY_DOWN, cellX(5), cellY(23), 5, 23},
    };
    for (const Case& c : cases) {
        place(c.col, c.row);
        // A start of 0 keeps the position that place set.
        if (c.startX)
            hero->x = raw(c.startX);
        if (c.startY)
            hero->y = raw(c.startY);
        for (int t = 0; t < 30; ++t)
            tick({c.arrow});
        EXPECT_EQ(hero->x, c.endX) << c.col << "," << c.row;
        EXPECT_EQ(hero->y, c.endY) << c.col << "," << c.row;
        EXPECT_EQ(hero->col, c.endCol);
        EXPECT_EQ(hero->row, c.endRow);
    }
}

TEST_F(HeroTest, KickAndSmashLastThirtyFiveTicksAndNeverRepeatWhileHeld)
{
    struct Case {
        int actionKey;
        SpriteState action;
    };
    for (const Case& c : {Case{KEY_SPACE, SpriteState::HERO_KICK}, Case{KEY_LSHIFT, SpriteState::HERO_SMASH}}) {
        place(5, 5);
        // Three turn ticks plus five steps, so the hero is already walking when the action key
        // goes down.
        for (int t = 0; t < 8; ++t)
            tick({KEY_RIGHT});
        ASSERT_EQ(hero->state, SpriteState::MOVING);
        const fix stoppedAt = hero->x;
        // The action freezes x where the walk stopped, and stateTicks counts 1 to 35.
        for (int t = 1; t <= 35; ++t) {
            tick({KEY_RIGHT, c.actionKey});
            EXPECT_EQ(hero->state, c.action) << t;
            EXPECT_EQ(hero->stateTicks, t);
            EXPECT_EQ(hero->x, stoppedAt);
        }
        tick({KEY_RIGHT, c.actionKey});
        EXPECT_EQ(hero->state, SpriteState::IDLE);
        // Still held: no second action; the walk goes on at once.
        tick({KEY_RIGHT, c.actionKey});
        EXPECT_EQ(hero->state, SpriteState::MOVING);
        // With no turn delay the walk resumes on the very next tick, one full step from where it
        // stopped.
        EXPECT_EQ(hero->x.v, stoppedAt.v + HERO_SPEED_X);
    }
    // Both pressed on the same tick: the kick.
    place(5, 5);
    // With SPACE and LSHIFT down on the same tick, the kick wins over the smash.
    tick({KEY_SPACE, KEY_LSHIFT});
    EXPECT_EQ(hero->state, SpriteState::HERO_KICK);
}

// The hero sits 5 pixels above row 5, so walking right into column 7 would clip the blocked cell
// (7, 4). For four ticks it holds x and eases down by HERO_SPEED_Y each tick. On the fifth tick it
// steps right with y unchanged.
TEST_F(HeroTest, StraddlingAboveABlockedCornerEasesDownIntoItsRow)
{
    place(5, 5);
    block(7, 4);
    hero->y = cellY(5) - fix(5);
    for (int t = 0; t < 3; ++t)
        tick({KEY_RIGHT});
    for (int t = 1; t <= 4; ++t) {
        tick({KEY_RIGHT});
        EXPECT_EQ(hero->x, cellX(5)) << t;
        EXPECT_EQ(hero->y.v, cellY(5).v - (5 << 16) + t * HERO_SPEED_Y) << t;
    }
    const fix settled = hero->y;
    tick({KEY_RIGHT});
    EXPECT_EQ(hero->x.v, cellX(5).v + HERO_SPEED_X);
    EXPECT_EQ(hero->y, settled);
    tick({KEY_RIGHT});
    EXPECT_EQ(hero->x.v, cellX(5).v + 2 * HERO_SPEED_X);
    EXPECT_EQ(hero->row, 5);
}

// The hero sits 5 pixels below row 5, so its lower edge reaches row 7, where (7, 7) is blocked. On
// its first moving tick it snaps up to row 5 and x is set back one step. On the next tick x
// returns to column 5's edge, and then it walks right.
TEST_F(HeroTest, StraddlingBelowABlockedCornerIsLiftedAndSetBack)
{
    place(5, 5);
    block(7, 7);
    hero->y = cellY(5) + fix(5);
    for (int t = 0; t < 3; ++t)
        tick({KEY_RIGHT});
    tick({KEY_RIGHT});
    EXPECT_EQ(hero->y, cellY(5));
    EXPECT_EQ(hero->x.v, cellX(5).v - HERO_SPEED_X);
    tick({KEY_RIGHT});
    EXPECT_EQ(hero->x, cellX(5));
    EXPECT_EQ(hero->y, cellY(5));
    tick({KEY_RIGHT});
    EXPECT_EQ(hero->x.v, cellX(5).v + HERO_SPEED_X);
    EXPECT_EQ(hero->col, 5);
    EXPECT_EQ(hero->row, 5);
}

TEST_F(HeroTest, WalkingUpOrDownPastABlockedCornerEasesSidewaysIntoItsColumn)
{
    // The hero straddles two columns and walks along them; only the corner
    // cell on the far side of the other column is blocked. Each tick it keeps
    // its row and moves toward its own column by at most HERO_SPEED_X, the last
    // step by what is left; then it walks on.
    struct Case {
        const char* name;
        int arrow;
        int offset;     // whole pixels right of the column's left edge
        int blockedCol; // the corner cell, relative to the hero's column
        int blockedRow; // and row
        int rowStep;    // the direction of the walk
    };
    const Case cases[] = {
        {"down, hero left of its column", KEY_DOWN, -5, -1, 2, 1},
        {"up, hero right of its column", KEY_UP, 5, 2, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreaGrid::instance()->clear();
        place(5, 5);
        block(5 + c.blockedCol, 5 + c.blockedRow);
        hero->x = cellX(5) + fix(c.offset);
        for (int t = 0; t < 3; ++t)
            tick({c.arrow});
        // The raw start x is column 5's edge plus the offset shifted into the fraction format.
        const int32_t start = cellX(5).v + (c.offset << 16);
        // The first three ticks move HERO_SPEED_X against the sign of the offset. The fourth lands
        // exactly on the column.
        const int32_t expectedX[] = {
            start - (c.offset < 0 ? -1 : 1) * HERO_SPEED_X, start - (c.offset < 0 ? -1 : 1) * 2 * HERO_SPEED_X,
            start - (c.offset < 0 ? -1 : 1) * 3 * HERO_SPEED_X,
            cellX(5).v, // 0.8 px were left: less than HERO_SPEED_X
        };
        for (int t = 0; t < 4; ++t) {
            tick({c.arrow});
            EXPECT_EQ(hero->x.v, expectedX[t]) << "tick " << t + 1;
            EXPECT_EQ(hero->y, cellY(5)) << "tick " << t + 1;
            EXPECT_EQ(hero->col, 5);
        }
        // Once aligned, the walk along the row starts on the next tick, with x held on the column.
        tick({c.arrow});
        EXPECT_EQ(hero->x, cellX(5));
        EXPECT_EQ(hero->y.v, cellY(5).v + c.rowStep * HERO_SPEED_Y);
        for (int t = 0; t < 10; ++t)
            tick({c.arrow});
        EXPECT_EQ(hero->row, 5 + c.rowStep);
        EXPECT_EQ(hero->col, 5);
    }
}

TEST_F(HeroTest, ACellChangeTriesBothAxesThenTheColumnThenTheRow)
{
    // The hero's corner lies nearest to the corner of cell (6, 6), one column
    // and one row from its cell (5, 5): the move to both is tried first, then
    // the column alone, then the row alone.
    struct Case {
        const char* name;
        std::initializer_list<std::pair<int, int>> blocked;
        int endCol, endRow;
    };
    const Case cases[] = {
        {"both free", {}, 6, 6},
        {"both refused: the column", {{7, 7}}, 6, 5},
        {"both and the column refused: the row", {{7, 7}, {7, 5}}, 5, 6},
        {"all three refused: the cell stays", {{7, 7}, {7, 5}, {5, 7}}, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreaGrid::instance()->clear();
        place(5, 5);
        for (const auto& cell : c.blocked)
            block(cell.first, cell.second);
        // At +12 and +10 pixels the hero's corner is nearest the corner of cell (6, 6). With the
        // hero two by two, (7, 7) blocks the move to (6, 6), (7, 5) blocks (6, 5), and (5, 7)
        // blocks (5, 6).
        hero->x = cellX(5) + fix(12);
        hero->y = cellY(5) + fix(10);
        tick();
        EXPECT_EQ(hero->col, c.endCol);
        EXPECT_EQ(hero->row, c.endRow);
    }
}

TEST_F(HeroTest, OfTheFloorSpritesUnderTheHeroTheLastMatchDecides)
{
    // Two floor sprites wholly under the hero, both able to start something:
    // every one is looked at, in the order the grid lists them, so the later
    // one wins.
    struct Case {
        const char* name;
        bool firstIsTilt, secondIsTilt;
    };
    const Case cases[] = {
        {"two teleports", false, false},
        {"a teleport, then a tilt tile", false, true},
        {"a tilt tile, then a teleport", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreaGrid::instance()->clear();
        // Flag 2 releases the hero from HERO_TILT, so it is cleared to keep a tilt result visible
        // after the tick.
        FlagManager::instance()->flags[2] = false;
        // These sprites live on the stack and are not in any world list. Clearing the grid at the
        // end of the iteration removes its entries for them before they are destroyed.
        Teleport padA, padB;
        TiltTile tileA, tileB;
        Sprite* first = c.firstIsTilt ? static_cast<Sprite*>(&tileA) : &padA;
        Sprite* second = c.secondIsTilt ? static_cast<Sprite*>(&tileB) : &padB;
        for (Sprite* s : {first, second}) {
            s->startCol = 5;
            s->startRow = 5;
            s->reset();
        }
        padA.enabled = padB.enabled = true;
        padA.targetCol = 12;
        padA.targetRow = 5;
        padB.targetCol = 20;
        padB.targetRow = 10;
        tileA.armed = tileB.armed = true;
        place(5, 5);

        std::vector<Sprite*> under;
        AreaGrid::instance()->spritesOverlapping(hero, under);
        ASSERT_EQ(under.size(), 2u) << "both floor sprites share the hero's cells";
        // The expected result is taken from whichever sprite the grid lists last, so the test does
        // not depend on that order.
        const Sprite* last = under.back();

        tick();
        if (last->type == SpriteType::TILT) {
            EXPECT_EQ(hero->state, SpriteState::HERO_TILT);
            EXPECT_EQ(hero->direction, Direction::DOWN);
        } else {
            EXPECT_EQ(hero->state, SpriteState::TELEPORT);
            const Teleport* pad = static_cast<const Teleport*>(last);
            EXPECT_EQ(hero->teleportCol, pad->targetCol);
            EXPECT_EQ(hero->teleportRow, pad->targetRow);
        }
        AreaGrid::instance()->clear();
    }
}

TEST_F(HeroTest, TeleportJumpsAtFiftyAndEndsAtAHundred)
{
    struct Case {
        bool targetBlocked;
        int endCol;
    };
    // Blocking (13, 6) makes the two-by-two target at (12, 5) refuse the hero, so the jump leaves
    // it in column 5.
    for (const Case& c : {Case{false, 12}, Case{true, 5}}) {
        AreaGrid::instance()->clear();
        Teleport pad;
        pad.startCol = 5;
        pad.startRow = 5;
        pad.reset();
        pad.enabled = true;
        pad.targetCol = 12;
        pad.targetRow = 5;
        if (c.targetBlocked)
            block(13, 6);
        place(5, 5);

        // Standing wholly on an enabled pad starts TELEPORT on the first tick, with stateTicks 1.
        tick(); // T: standing wholly on the pad
        EXPECT_EQ(hero->state, SpriteState::TELEPORT);
        EXPECT_EQ(hero->stateTicks, 1);
        for (int t = 1; t < 50; ++t)
            tick({KEY_LEFT}); // no key acts while teleporting
        EXPECT_EQ(hero->col, 5);
        tick(); // T + 50
        // The jump happens on tick 50 and puts the hero exactly on the target column's edge, or
        // leaves it where it was if the target is refused.
        EXPECT_EQ(hero->col, c.endCol);
        EXPECT_EQ(hero->x, cellX(c.endCol));
        for (int t = 51; t < 99; ++t)
            tick();
        EXPECT_EQ(hero->state, SpriteState::TELEPORT);
        tick(); // T + 99
        EXPECT_EQ(hero->state, SpriteState::IDLE);
        // Left on the pad by a refused jump, it starts over.
        tick();
        // A hero whose jump was refused is still on the pad, so the next tick teleports it again.
        EXPECT_EQ(hero->state, c.targetBlocked ? SpriteState::TELEPORT : SpriteState::IDLE);

        // A disabled pad starts nothing.
        pad.enabled = false;
        place(5, 5);
        tick();
        EXPECT_EQ(hero->state, SpriteState::IDLE);
    }
}

TEST_F(HeroTest, WalkingUpOntoATiltTileRisesToItsTopAndWaitsForFlagTwo)
{
    // This tile is not placed in any world list, so only the hero's own update acts on it.
    TiltTile tile;
    tile.startCol = 5;
    tile.startRow = 4;
    tile.reset();
    tile.armed = true;
    place(5, 6);
    // Up until the hero's cell change puts it wholly on the tile.
    int ticks = 0;
    while (hero->state != SpriteState::HERO_TILT && ticks < 60) {
        tick({KEY_UP});
        ++ticks;
    }
    ASSERT_EQ(hero->state, SpriteState::HERO_TILT);
    EXPECT_EQ(hero->row, 4);
    EXPECT_EQ(hero->direction, Direction::DOWN);
    // On entering HERO_TILT the hero faces down and its y is still at row 5's top. It then rises
    // HERO_SPEED_Y per tick and lands exactly on row 4 on the sixteenth tick.
    EXPECT_EQ(hero->y, cellY(5)); // the top of the cell it left
    for (int t = 1; t <= 15; ++t) {
        tick({KEY_UP});
        EXPECT_EQ(hero->y.v, cellY(5).v - t * HERO_SPEED_Y) << t;
        EXPECT_EQ(hero->x, cellX(5));
    }
    tick({KEY_UP});
    EXPECT_EQ(hero->y, cellY(4));
    tick();
    // It stays in HERO_TILT until flag 2 is set, and then goes IDLE on the next tick.
    EXPECT_EQ(hero->state, SpriteState::HERO_TILT);
    FlagManager::instance()->flags[2] = true;
    tick();
    EXPECT_EQ(hero->state, SpriteState::IDLE);
}

TEST_F(HeroTest, TheOptionWordGivesTheFacingAfterEachReset)
{
    struct Case {
        const char* word;
        Direction facing;
        const char* written;
    };
    const Case cases[] = {
        {"RIGHT", Direction::RIGHT, "RIGHT "}, {"UP", Direction::UP, "UP "},       {"LEFT", Direction::LEFT, "LEFT "},
        {"DOWN", Direction::DOWN, "DOWN "},    {"down", Direction::DOWN, "DOWN "}, {"ALL", Direction::DOWN, "DOWN "},
    };
    for (const Case& c : cases) {
        // The line gives graphics, start column and row, ACTIVE and the facing word. Both "down"
        // and "ALL" come out as DOWN.
        std::istringstream in(std::string("--> hero.ani 5 7 ACTIVE ") + c.word + "\n");
        hero->load(in, nullptr);
        EXPECT_EQ(hero->direction, c.facing) << c.word;
        hero->direction = Direction::LEFT;
        hero->setState(SpriteState::HERO_KICK);
        // reset restores the facing that was read, the IDLE state and id 0, whatever was changed
        // since.
        hero->reset();
        EXPECT_EQ(hero->direction, c.facing) << c.word;
        EXPECT_EQ(hero->state, SpriteState::IDLE);
        EXPECT_EQ(hero->id, 0);
        std::ostringstream out;
        EXPECT_TRUE(hero->save(out, 1));
        EXPECT_EQ(out.str(), std::string("HERO --> hero.ani 5 7 ACTIVE ") + c.written + "\n");
    }
}

TEST_F(HeroTest, EveryFacingIsWrittenAsAWordTheReaderTakes)
{
    struct Case {
        Direction facing;
        const char* written;
        Direction readBack;
    };
    // NONE, ANY and an out-of-range value have no word of their own, so they are written as DOWN,
    // which reads back as DOWN.
    const Case cases[] = {
        {Direction::UP, "UP ", Direction::UP},
        {Direction::RIGHT, "RIGHT ", Direction::RIGHT},
        {Direction::NONE, "DOWN ", Direction::DOWN},
        {Direction::ANY, "DOWN ", Direction::DOWN},
        {static_cast<Direction>(7), "DOWN ", Direction::DOWN},
    };
    for (const Case& c : cases) {
        hero->graphicsName = "hero.ani";
        hero->startCol = 5;
        hero->startRow = 7;
        hero->initialFacing = c.facing;
        std::ostringstream out;
        ASSERT_TRUE(hero->save(out, 1));
        EXPECT_EQ(out.str(), std::string("HERO --> hero.ani 5 7 ACTIVE ") + c.written + "\n");

        // Read back with the next line behind it: the option takes only its word.
        std::istringstream in(out.str().substr(5) + "    SLIDEBLOCK --> a.ani 1 1 ACTIVE \n");
        hero->initialFacing = Direction::LEFT;
        hero->load(in, nullptr);
        EXPECT_EQ(hero->initialFacing, c.readBack) << int(c.facing);
        std::string next;
        in >> next;
        EXPECT_EQ(next, "SLIDEBLOCK") << int(c.facing);
    }
}

TEST(HeroGraphics, EveryStateOfTheHeroHasPicturesInEveryDirection)
{
    // The datafile is loaded by full path, so the working directory does not matter, and it is
    // unloaded at the end.
    DATAFILE* data = load_datafile((treeDir() + "/data/game.dat").c_str());
    ASSERT_NE(data, nullptr);
    std::ifstream file(treeDir() + "/data/hero.ani");
    ASSERT_TRUE(file.is_open());
    Animation animation;
    animation.load(file, data);
    for (Texture* frame : animation.frameTextures)
        for (TexturePiece* piece : frame->pieces)
            EXPECT_NE(piece->datafileIndex, -1) << piece->name;
    for (SpriteState s : {SpriteState::IDLE, SpriteState::MOVING, SpriteState::HERO_KICK, SpriteState::HERO_SMASH,
                          SpriteState::TELEPORT, SpriteState::HERO_TILT})
        for (int d = 1; d <= 4; ++d) {
            // Each state the hero takes needs a playable sequence in each of directions 1 to 4.
            AnimSequence* seq = animation.findSequence(int(s), d);
            ASSERT_NE(seq, nullptr) << spriteStateName(s) << " " << d;
            EXPECT_TRUE(seq->playable()) << spriteStateName(s) << " " << d;
            for (const AnimFrame& f : seq->frames)
                if (f.textureIndex != 99) { // the teleport's blank frame
                    EXPECT_NE(animation.frameAt(f.textureIndex), nullptr);
                }
        }
    animation.detach();
    unload_datafile(data);
}

} // namespace
