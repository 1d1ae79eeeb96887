// Deform tiles, holes, switch tiles, teleports, tilt tiles and props.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/text_io.h"
#include "runtime/core/config.h"
#include "runtime/game/game.h"
#include "runtime/core/input.h"
#include "runtime/panels/panel_manager.h"
#include "runtime/panels/tilt_panel.h"
#include "runtime/scene/animation.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "runtime/sound/sound_manager.h"
#include "runtime/sound/sound_trigger.h"
#include "runtime/sound/sprite_sound_set.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/floor_tiles.h"
#include "runtime/world/hero.h"
#include "runtime/world/moving_blocks.h"
#include "runtime/world/sprite_manager.h"
#include "runtime/world/struck_blocks.h"
#include "support/game_world.h"
#include "support/test_env.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace {

using S = SpriteState;

// A sprite of any type standing where the test puts it.
class Standing : public Sprite {
public:
    // Sets type and category straight on the Sprite, so a test can put any kind of sprite into the
    // grid without that kind's own logic. The empty overrides keep it where it was placed on every
    // tick.
    Standing(SpriteType t, CollisionCategory c)
    {
        type = t;
        category = c;
    }
    void onReset() override {}
    void update() override {}
    void loadOptions(std::istream&, DATAFILE*) override {}
    void saveOptions(std::ostream&, int) override {}
};

// Creates the flag, grid, input and tilt-panel singletons for each test and destroys them in
// reverse order. The key array is global and outlives the fixture, so TearDown clears the four
// arrows to keep them from carrying into the next test.
class FloorTiles : public testing::Test {
protected:
    void SetUp() override
    {
        FlagManager::create();
        AreaGrid::create();
        Input::create();
        TiltPanel::create();
    }
    void TearDown() override
    {
        // Every sprite in world was made with new by put, stand or the test itself, so deleting
        // them here is what frees them.
        for (Sprite* s : world)
            delete s;
        world.clear();
        TiltPanel::destroy();
        Input::destroy();
        AreaGrid::destroy();
        FlagManager::destroy();
        key[KEY_LEFT] = key[KEY_RIGHT] = key[KEY_UP] = key[KEY_DOWN] = 0;
    }
    // Lets one TEST_F run a table of cases, each starting with fresh flags, an empty grid and an
    // empty world, so occupants and flags from one case do not reach the next.
    void restart()
    {
        TearDown();
        SetUp();
    }

    // startCol and startRow are set before reset, and the tests rely on the sprite being at that
    // cell and in its starting category as soon as place returns. Pushing it into world means tick
    // updates it and TearDown deletes it.
    template <class T>
    T* place(T* s, int col, int row)
    {
        s->startCol = col;
        s->startRow = row;
        s->reset();
        world.push_back(s);
        return s;
    }
    template <class T>
    T* put(int col, int row)
    {
        return place(new T(), col, row);
    }
    // Defaults to the BLOCK category. The hero must be passed HERO, because tryMove treats the two
    // differently: a raised deform tile keeps out a block but not the hero.
    Standing* stand(SpriteType t, int col, int row, CollisionCategory c = CollisionCategory::BLOCK)
    {
        return place(new Standing(t, c), col, row);
    }
    // Asserts that the grid accepts the move, then writes col and row itself rather than relying
    // on tryMove to set them. An ASSERT in a helper returns only from the helper, so the calling
    // test goes on after a failure.
    static void moveTo(Sprite* s, int col, int row)
    {
        ASSERT_TRUE(AreaGrid::instance()->tryMove(s, col, row, true));
        s->col = col;
        s->row = row;
    }

    void tick()
    {
        // Input is updated before the sprites, so a key set just before tick is seen by the
        // sprites in that same tick. Sprites update in the order they were added to world.
        Input::instance()->update();
        for (Sprite* s : world)
            s->update();
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            tick();
    }
    // Presses the key for one tick and releases it.
    void press(int k)
    {
        key[k] = 1;
        tick();
        key[k] = 0;
    }

    // Returns a reference, so tests both set and read flags through it. The index is not checked
    // here.
    static bool& flag(int n) { return FlagManager::instance()->flags[n]; }

    std::vector<Sprite*> world;
};

// A tile read with "[ UP ]" starts RAISED, and a default one starts as FLOOR. Flag 9 swaps both on
// the next tick, and clearing it swaps them back. Save writes the default tile as DOWN.
TEST_F(FloorTiles, DeformTilesFollowFlagNine)
{
    auto* low = put<DeformTile>(3, 3);
    auto* raised = new DeformTile();
    std::istringstream in("[ UP ]");
    raised->loadOptions(in, nullptr);
    place(raised, 8, 3);
    EXPECT_EQ(low->category, CollisionCategory::FLOOR);
    EXPECT_EQ(raised->category, CollisionCategory::RAISED);

    auto* block = stand(SpriteType::SLIDEBLOCK, 8, 6);
    auto* hero = stand(SpriteType::HERO, 3, 6, CollisionCategory::HERO);
    auto* grid = AreaGrid::instance();
    EXPECT_FALSE(grid->tryMove(block, 8, 4, false)); // blocks keep out of raised tiles
    EXPECT_TRUE(grid->tryMove(hero, 8, 4, false));   // but not the hero

    // The flag takes effect only on the next tick, when the tiles run their update.
    flag(9) = true;
    tick();
    EXPECT_EQ(low->state, S::DEFORM);
    EXPECT_EQ(low->category, CollisionCategory::RAISED);
    EXPECT_EQ(raised->category, CollisionCategory::FLOOR);
    EXPECT_TRUE(grid->tryMove(block, 8, 4, false));
    EXPECT_FALSE(grid->tryMove(block, 3, 4, false));
    flag(9) = false;
    tick();
    EXPECT_EQ(low->state, S::IDLE);
    EXPECT_EQ(low->category, CollisionCategory::FLOOR);
    EXPECT_EQ(raised->category, CollisionCategory::RAISED);

    std::ostringstream out;
    raised->saveOptions(out, 0);
    low->saveOptions(out, 0);
    // Each tile writes its bracketed option group followed by one space, in the order it was
    // saved.
    EXPECT_EQ(out.str(), "[ UP ] [ DOWN ] ");
}

// Sprites here are two cells wide, so a block at column 6 covers only half of the hole at column
// 5. Only a falling kind in the FALLING state that lies wholly in the hole fills it; a smash block
// does not count even when falling.
TEST_F(FloorTiles, HoleFillsOnlyForAFallingBlockLyingWhollyInIt)
{
    struct Case {
        const char* what;
        SpriteType type;
        SpriteState state;
        int col;
        bool fills;
    };
    const Case cases[] = {
        {"falling slide block", SpriteType::SLIDEBLOCK, S::FALLING, 5, true},
        {"falling dynamite", SpriteType::DYNAMITE, S::FALLING, 5, true},
        {"sliding block", SpriteType::SLIDEBLOCK, S::MOVING, 5, false},
        {"falling block half over it", SpriteType::SLIDEBLOCK, S::FALLING, 6, false},
        {"falling smash block (not a falling kind)", SpriteType::SMASHBLOCK, S::FALLING, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a clean grid, so the previous case's filled hole and sprite are gone.
        restart();
        auto* hole = put<Hole>(5, 5);
        stand(c.type, c.col, 5)->setState(c.state);
        tick();
        EXPECT_EQ(hole->full, c.fills);
        EXPECT_EQ(hole->state, c.fills ? S::HOLE_FULL : S::IDLE);
        EXPECT_EQ(hole->category, c.fills ? CollisionCategory::FLOOR : CollisionCategory::HOLE);
    }
}

// FULL overlap needs the tile wholly covered, while PART is satisfied by half. A filter of UNKNOWN
// accepts any kind. With blockStop set, a sliding block passes over without pressing and a
// stopping or resting block presses, but blockStop does not apply to the hero.
TEST_F(FloorTiles, SwitchTilePressTests)
{
    struct Case {
        const char* what;
        OverlapMode overlap;
        SpriteType filter;
        bool blockStop;
        SpriteType standing;
        int col;           // the tile is at column 5
        SpriteState state; // of the standing sprite
        bool on;
    };
    using O = OverlapMode;
    using T = SpriteType;
    const Case cases[] = {
        {"full overlap, half covered", O::FULL, T::SLIDEBLOCK, false, T::SLIDEBLOCK, 6, S::IDLE, false},
        {"part overlap, half covered", O::PART, T::SLIDEBLOCK, false, T::SLIDEBLOCK, 6, S::IDLE, true},
        {"full overlap, covered", O::FULL, T::SLIDEBLOCK, false, T::SLIDEBLOCK, 5, S::MOVING, true},
        {"wrong kind", O::FULL, T::HERO, false, T::SLIDEBLOCK, 5, S::IDLE, false},
        {"any kind", O::FULL, T::UNKNOWN, false, T::SMASHBLOCK, 5, S::IDLE, true},
        {"block stop, sliding across", O::FULL, T::SLIDEBLOCK, true, T::SLIDEBLOCK, 5, S::MOVING, false},
        {"block stop, stopping", O::FULL, T::SLIDEBLOCK, true, T::SLIDEBLOCK, 5, S::STOPPING, true},
        {"block stop, at rest", O::FULL, T::SLIDEBLOCK, true, T::SLIDEBLOCK, 5, S::IDLE, true},
        {"block stop ignored for the hero", O::FULL, T::HERO, true, T::HERO, 5, S::MOVING, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        auto* tile = put<SwitchTile>(5, 5);
        tile->overlapMode = c.overlap;
        tile->filterType = c.filter;
        tile->blockStop = c.blockStop;
        // The result of each case is read back as flag 30.
        tile->switchFlag = 30;
        stand(c.standing, c.col, 5)->state = c.state;
        tick();
        EXPECT_EQ(tile->state, c.on ? S::SWITCH_ON : S::IDLE);
        EXPECT_EQ(flag(30), c.on);
    }
}

// After the hero steps off, HOLD turns off and clears flag 30 on the first update with nobody on
// the tile. PERSIST stays on until reset flag 31 is true. In both modes that reset ends in IDLE
// with flag 30 false.
TEST_F(FloorTiles, HoldReleasesAndPersistWaitsForTheResetFlag)
{
    for (SwitchTileMode mode : {SwitchTileMode::HOLD, SwitchTileMode::PERSIST}) {
        const bool hold = mode == SwitchTileMode::HOLD;
        SCOPED_TRACE(hold ? "hold" : "persist");
        restart();
        auto* tile = put<SwitchTile>(5, 5);
        tile->switchMode = mode;
        tile->switchFlag = 30;
        tile->resetFlag = 31;
        auto* hero = stand(SpriteType::HERO, 5, 5, CollisionCategory::HERO);
        tick();
        EXPECT_TRUE(flag(30));
        // Column 9 is clear of columns 5 and 6, so the two-cell-wide hero no longer touches the
        // tile.
        moveTo(hero, 9, 5);
        tick(); // the first update with nobody on it
        EXPECT_EQ(tile->state, hold ? S::IDLE : S::SWITCH_ON);
        EXPECT_EQ(flag(30), !hold);
        flag(31) = true;
        tick();
        EXPECT_EQ(tile->state, S::IDLE);
        EXPECT_FALSE(flag(30));
    }
}

// The group reads switch flag and value, reset flag and value, overlap, mode, filter and an
// optional STOP or NOSTOP. The lowercase words are not taken: "full" comes back as PART and "hold"
// as PERSIST. SMASH is read as HERO, and a group with no stop word leaves blockStop false.
TEST_F(FloorTiles, SwitchTileOptions)
{
    struct Case {
        const char* text;
        SpriteType filter;
        bool stop;
        const char* saved;
    };
    using T = SpriteType;
    const Case cases[] = {
        {"[ 30 T 31 F PART HOLD SLIDE STOP ]", T::SLIDEBLOCK, true, "[ 30 T 31 F PART HOLD SLIDE STOP ] "},
        {"[ 30 F -1 T FULL PERSIST ORBATILT NOSTOP ]", T::ORBATILT, false,
         "[ 30 F -1 T FULL PERSIST ORBATILT NOSTOP ] "},
        {"[ 1 T 2 T full hold HERO ]", T::HERO, false, "[ 1 T 2 T PART PERSIST HERO ] "},
        {"[ 150 T -1 T FULL PERSIST SMASH ]", T::HERO, false, "[ 150 T -1 T FULL PERSIST HERO ] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SwitchTile tile;
        // " NEXT" is appended to check that loadOptions stops at the closing bracket and leaves
        // the following word in the stream.
        std::istringstream in(c.text + std::string(" NEXT"));
        tile.loadOptions(in, nullptr);
        std::string rest;
        in >> rest;
        EXPECT_EQ(rest, "NEXT");
        EXPECT_EQ(tile.filterType, c.filter);
        EXPECT_EQ(tile.blockStop, c.stop);
        std::ostringstream out;
        tile.saveOptions(out, 0);
        EXPECT_EQ(out.str(), c.saved);
    }
    // Filters the editor allows but the file has no word for save as HERO.
    for (SpriteType t : {SpriteType::UNKNOWN, SpriteType::SMASHBLOCK}) {
        SwitchTile tile;
        tile.filterType = t;
        tile.blockStop = true;
        std::ostringstream out;
        tile.saveOptions(out, 0);
        // For a HERO filter neither STOP nor NOSTOP is written, so the blockStop set above does
        // not reach the file.
        EXPECT_EQ(out.str(), "[ -1 T -1 T FULL PERSIST HERO ] ");
        SwitchTile back;
        std::istringstream in(out.str());
        back.loadOptions(in, nullptr);
        EXPECT_EQ(back.filterType, SpriteType::HERO);
    }
}

// 150 and 120 lie outside the flag array, as the test name says. The tile still switches on, yet
// no flag from 0 to FLAG_COUNT-1 is set, and switchFlag keeps 150 rather than being clamped.
TEST_F(FloorTiles, SwitchTileWithFlagOutOfRangeWritesNoFlag)
{
    auto* tile = put<SwitchTile>(5, 5);
    tile->switchFlag = 150;
    tile->resetFlag = 120;
    tile->resetValue = false; // an unread flag must not count as false
    stand(SpriteType::HERO, 5, 5, CollisionCategory::HERO);
    ticks(3);
    // If the unread reset flag counted as false, it would match resetValue and switch the tile
    // off. SWITCH_ON after three ticks shows that this does not happen.
    EXPECT_EQ(tile->state, S::SWITCH_ON);
    for (int f = 0; f < FLAG_COUNT; ++f)
        EXPECT_FALSE(flag(f));
    EXPECT_EQ(tile->switchFlag, 150);
}

// "[ 20 12 ]" sets the target cell. A two-by-two sprite at (21, 13) covers only the target's
// corner cell (21, 13), and that is enough. A hero, orba tilt or smash block there disables the
// teleport; a spring, switch block or detonator does not.
TEST_F(FloorTiles, TeleportIsOffWhileItsTargetHoldsAMovableSprite)
{
    struct Case {
        const char* what;
        SpriteType type;
        bool enabled;
    };
    const Case cases[] = {
        {"empty target", SpriteType::UNKNOWN, true}, {"hero", SpriteType::HERO, false},
        {"orba tilt", SpriteType::ORBATILT, false},  {"smash block", SpriteType::SMASHBLOCK, false},
        {"spring", SpriteType::SPRING, true},        {"switch block", SpriteType::SWITCHBLOCK, true},
        {"detonator", SpriteType::DETONATOR, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        auto* t = put<Teleport>(5, 5);
        std::istringstream in("[ 20 12 ]");
        t->loadOptions(in, nullptr);
        tick();
        EXPECT_TRUE(t->enabled);
        if (c.type != SpriteType::UNKNOWN) {
            auto* s = stand(c.type, 21, 13);
            // enabled is only recomputed in the teleport's own update, so placing a sprite changes
            // nothing until the next tick.
            EXPECT_TRUE(t->enabled); // until the teleport's next update
            tick();
            EXPECT_EQ(t->enabled, c.enabled);
            EXPECT_EQ(t->state, c.enabled ? S::IDLE : S::TELEPORT_OFF);
            // At column 24 the sprite covers columns 24 and 25, clear of the target's columns 20
            // and 21.
            moveTo(s, 24, 13);
            tick();
            EXPECT_TRUE(t->enabled);
        }
        std::ostringstream out;
        t->saveOptions(out, 0);
        EXPECT_EQ(out.str(), "[ 20 12 ] ");
    }
}

// The target covers a two-by-two area from the given cell. With "[ -1 -1 ]", a hero at (0, 0)
// overlaps the one cell of it that is on the grid, and the teleport turns off. With "[ 30 0 ]",
// the area begins at column 30, past the hero's columns 28 and 29, so it stays on. The extreme
// values are read without error and leave it on.
TEST_F(FloorTiles, TeleportTargetPartlyOrWhollyOffTheGrid)
{
    struct Case {
        const char* options;
        int heroCol, heroRow;
        bool enabled;
    };
    const Case cases[] = {
        {"[ -1 -1 ]", 0, 0, false}, // the part on the grid still counts
        {"[ 29 24 ]", 28, 23, false},
        {"[ 30 0 ]", 28, 0, true},
        {"[ 2147483647 2147483647 ]", 28, 23, true},
        {"[ -2147483648 -2147483648 ]", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        restart();
        auto* t = put<Teleport>(5, 5);
        std::istringstream in(c.options);
        t->loadOptions(in, nullptr);
        stand(SpriteType::HERO, c.heroCol, c.heroRow, CollisionCategory::HERO);
        tick();
        EXPECT_EQ(t->enabled, c.enabled);
    }
}

// The tilt run: pushes by arrow keys move the tilt blocks and use moves.
class TiltRun : public FloorTiles {
protected:
    // FloorTiles::SetUp must run first, because put calls reset, which needs the grid and flags.
    // The tile at (2, 20) gets three moves and the block at (10, 10) starts at rest.
    void SetUp() override
    {
        FloorTiles::SetUp();
        tile = put<TiltTile>(2, 20);
        std::istringstream in("[ 3 ]");
        tile->loadOptions(in, nullptr);
        block = put<TiltBlock>(10, 10);
    }
    // Waits until the tilt block has come to rest again.
    void settle()
    {
        for (int i = 0; i < 400 && block->state != S::IDLE; ++i)
            tick();
        tick();
    }
    TiltTile* tile = nullptr;
    TiltBlock* block = nullptr;
};

// Activating clears flag 2, shows the panel with three moves and allows any direction. Each
// accepted push raises that direction's flag (5 for left, 4 for up), uses one move and lowers the
// panel count. Flag 8 is set while the block slides. Repeating the last direction is refused
// without using a move.
TEST_F(TiltRun, RepeatedDirectionIsRefusedAndMovesRunOut)
{
    flag(2) = true;
    tile->activate();
    EXPECT_EQ(tile->state, S::TILT_ACTIVE);
    EXPECT_FALSE(flag(2));
    EXPECT_TRUE(TiltPanel::instance()->visible);
    EXPECT_EQ(TiltPanel::instance()->count, 3);

    press(KEY_LEFT);
    EXPECT_TRUE(flag(5));
    EXPECT_EQ(tile->movesUsed, 1);
    EXPECT_EQ(TiltPanel::instance()->count, 2);
    tick();
    EXPECT_EQ(block->state, S::MOVING);
    EXPECT_TRUE(flag(8)); // highlight while the block is busy
    settle();
    EXPECT_EQ(block->col, 0);
    EXPECT_FALSE(flag(8));

    press(KEY_LEFT); // the same direction again: refused
    EXPECT_EQ(tile->movesUsed, 1);
    press(KEY_UP);
    EXPECT_EQ(tile->movesUsed, 2);
    EXPECT_TRUE(flag(4));
    ticks(6);
    // The push's own tick plus five more updates is six, so after ticks(6) the flag is down again.
    EXPECT_FALSE(flag(4)); // a push's flag lasts the push and five more updates
    settle();
    EXPECT_EQ(block->row, 0);

    press(KEY_RIGHT);
    EXPECT_EQ(tile->movesUsed, 3);
    EXPECT_EQ(TiltPanel::instance()->count, 0);
    // Moves used up: disarmed once the block has stopped.
    tick();
    EXPECT_EQ(tile->state, S::TILT_ACTIVE);
    settle();
    // With no moves left, the tile disarms and sets flag 2 only after the block stops; the tick
    // before settle still shows TILT_ACTIVE. Column 28 is as far right as a two-cell sprite can
    // go.
    EXPECT_EQ(tile->state, S::IDLE);
    EXPECT_FALSE(tile->armed);
    EXPECT_TRUE(flag(2));
    EXPECT_EQ(block->col, 28);
    press(KEY_DOWN); // no longer active
    settle();
    EXPECT_EQ(block->row, 0);

    // reset rearms the tile and restores the move count read from its options, with the direction
    // back to ANY.
    tile->reset();
    EXPECT_TRUE(tile->armed);
    EXPECT_EQ(tile->movesUsed, 0);
    EXPECT_EQ(tile->maxMoves, 3);
    EXPECT_EQ(tile->direction, Direction::ANY);
}

// A push made while the block is still sliding is not counted and raises no flag.
TEST_F(TiltRun, PushWaitsWhileABlockIsBusy)
{
    tile->activate();
    press(KEY_LEFT);
    tick();
    press(KEY_UP); // the block is still sliding
    EXPECT_EQ(tile->movesUsed, 1);
    EXPECT_FALSE(flag(4));
}

// A default tile has no moves (it saves as "[ 0 ]"), so the first tick after activate disarms it
// and sets flag 2 without raising flag 3.
TEST_F(FloorTiles, TiltTileWithNoMovesDisarmsAtOnce)
{
    auto* tile = put<TiltTile>(2, 20);
    tile->activate();
    EXPECT_EQ(TiltPanel::instance()->count, 0);
    tick();
    EXPECT_EQ(tile->state, S::IDLE);
    EXPECT_FALSE(tile->armed);
    EXPECT_TRUE(flag(2));
    EXPECT_FALSE(flag(3));
    std::ostringstream out;
    tile->saveOptions(out, 0);
    EXPECT_EQ(out.str(), "[ 0 ] ");
}

// The group is switch flag and value, reset flag and value, then a layer word, and TILE puts the
// prop on layer 3. The prop never enters the grid cell. When flag 41 matches, the prop turns off
// and clears flag 40, so flag 40 must be set again to turn it on.
TEST_F(FloorTiles, PropSwitchesByFlagsAndStaysOutOfTheGrid)
{
    auto* prop = new Prop();
    std::istringstream in("[ 40 T 41 T TILE ]");
    prop->loadOptions(in, nullptr);
    place(prop, 5, 5);
    EXPECT_EQ(prop->layer, 3);
    EXPECT_TRUE(AreaGrid::instance()->live[AreaGrid::cellIndex(5, 5)].occupants.empty());

    flag(40) = true;
    tick();
    EXPECT_EQ(prop->state, S::SWITCH_ON);
    EXPECT_TRUE(flag(40));
    flag(41) = true;
    tick();
    EXPECT_EQ(prop->state, S::IDLE);
    EXPECT_FALSE(flag(40)); // must be set anew

    // Both flags set on the same update: on and off in that update.
    flag(40) = true;
    tick();
    EXPECT_EQ(prop->state, S::IDLE);
    EXPECT_FALSE(flag(40));

    std::ostringstream out;
    prop->saveOptions(out, 0);
    EXPECT_EQ(out.str(), "[ 40 T 41 T TILE ] ");
    Prop other;
    std::istringstream in2("[ -1 F 200 x WALL ]");
    other.loadOptions(in2, nullptr);
    std::ostringstream out2;
    other.saveOptions(out2, 0);
    // The unrecognised value "x" is read as F, and WALL is written back as BLOCK.
    EXPECT_EQ(out2.str(), "[ -1 F 200 F BLOCK ] ");
}

// 100 and -5 lie outside the flag array, as the test name says. After three ticks nothing has
// switched the prop and no flag is set.
TEST_F(FloorTiles, PropWithFlagsOutOfRangeWritesNothing)
{
    auto* prop = put<Prop>(5, 5);
    prop->switchFlag = 100;
    prop->switchValue = false; // an unread flag must not count as false
    prop->resetFlag = -5;
    ticks(3);
    EXPECT_EQ(prop->state, S::IDLE);
    for (int f = 0; f < FLAG_COUNT; ++f)
        EXPECT_FALSE(flag(f));
}

// The animation file of every block and tile kind: a sequence for each state
// the kind takes, every picture and sample found in the areas' datafile.
TEST(BlockGraphics, EveryKindHasItsStatesAndPictures)
{
    struct Case {
        const char* file;
        std::vector<SpriteState> states;
    };
    // Dynamite takes every state of a moving block, plus EXPLODING and DEAD.
    const std::vector<SpriteState> moving = {S::IDLE, S::MOVING, S::STOPPING, S::TELEPORT, S::FALLING};
    std::vector<SpriteState> dynamite = moving;
    dynamite.insert(dynamite.end(), {S::EXPLODING, S::DEAD});
    const Case cases[] = {
        {"slide.ani", moving},
        {"orba.ani", moving},
        {"reaction.ani", moving},
        {"tiltblock.ani", moving},
        {"orbatilt.ani", moving},
        {"dynamite.ani", dynamite},
        {"smash.ani", {S::IDLE, S::EXPLODING}},
        {"detonator.ani", {S::IDLE, S::DETONATOR_COUNTING, S::EXPLODING, S::DEAD}},
        {"switchblock.ani", {S::IDLE, S::SWITCH_ON}},
        {"spring.ani", {S::IDLE, S::SPRING_DOWN}},
        {"deform_up.ani", {S::IDLE, S::DEFORM}},
        {"deform_down.ani", {S::IDLE, S::DEFORM}},
        {"hole.ani", {S::IDLE, S::HOLE_FULL}},
        {"switchtile.ani", {S::IDLE, S::SWITCH_ON}},
        {"teleport.ani", {S::IDLE, S::TELEPORT_OFF}},
        {"tilt.ani", {S::IDLE, S::TILT_ACTIVE}},
        {"prop.ani", {S::IDLE, S::SWITCH_ON}},
    };
    // The current directory is saved so it can be restored at the end. loadDatafile and
    // openForRead take paths relative to the tree directory, which is why the test changes into
    // it.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(treeDir().c_str()), 0);
    Scene::createHeadless();
    Scene::instance()->loadDatafile("game.dat");
    DATAFILE* data = Scene::instance()->datafile();
    EXPECT_NE(data, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ifstream in;
        ASSERT_TRUE(textio::openForRead(in, "data", c.file));
        Animation anim;
        anim.load(in, data);
        for (SpriteState st : c.states)
            for (int dir = 1; dir <= 4; ++dir)
                EXPECT_NE(anim.findSequence(int(st), dir), nullptr) << spriteStateName(st);
        EXPECT_EQ(anim.findSequence(int(S::NONE), 3), nullptr); // gone: nothing shown
        EXPECT_FALSE(anim.frameTextures.empty());
        for (Texture* t : anim.frameTextures)
            for (TexturePiece* p : t->pieces) {
                // An index of -1 means the picture named in the .ani file was not found in the
                // datafile. Every picture must measure 40 by 36.
                EXPECT_NE(p->datafileIndex, -1) << p->name;
                EXPECT_EQ(p->width, 40);
                EXPECT_EQ(p->height, 36);
            }
        // The sound set that follows: every sample found, for states the kind takes.
        SpriteSoundSet sounds;
        sounds.load(in);
        // Sounds for states the kind never takes would never play, so each trigger's state must be
        // in the case's list and its sample must have been found.
        for (auto& [st, trigger] : sounds.triggersByState) {
            EXPECT_NE(std::find(c.states.begin(), c.states.end(), SpriteState(st)), c.states.end()) << st;
            EXPECT_NE(trigger->sampleIndex, -1) << trigger->sampleName;
        }
        std::string rest;
        // The sound set must be the last thing in the file.
        EXPECT_FALSE(textio::readWord(in, rest)) << rest;
        anim.detach();
    }
    Scene::destroy();
    EXPECT_EQ(chdir(old), 0);
}

// The demo area with every block and tile kind reads, plays and writes back
// its sprite lines unchanged.
TEST(BlocksArea, EveryKindLoadsPlaysAndSavesBack)
{
    namespace fs = std::filesystem;
    // ScratchDir gives the test its own working directory. The level is copied into its data
    // folder along with the animation and area datafiles it needs.
    ScratchDir dir;
    fs::copy_file(fs::path(SOURCE_DIR) / "assets/data/blocks_01.lvl", "data/blocks_01.lvl");
    copyDataFiles(fs::path(treeDir()) / "data", isAnimationOrAreaDatafile);
    Game game;
    // The destructor calls game.shutdown even when an ASSERT returns early from the test.
    struct Shutdown {
        Game& game;
        ~Shutdown() { game.shutdown(); }
    } shutdown{game};
    ASSERT_TRUE(startHeadlessGame(game));
    {
        game.resetWorld();
        game.nextArea = "blocks_01.lvl";
        ASSERT_TRUE(game.loadArea());
        auto& sprites = SpriteManager::instance()->sprites;
        // The demo area holds 24 sprites of 16 kinds. Sprites 14 and 15 are a pair of springs, and
        // loading links the first to the second as its partner.
        ASSERT_EQ(sprites.size(), 24u);
        std::set<SpriteType> kinds;
        for (Sprite* sp : sprites) {
            kinds.insert(sp->type);
            EXPECT_NE(sp->animation, nullptr) << sp->graphicsName;
        }
        EXPECT_EQ(kinds.size(), 16u);
        auto* first = dynamic_cast<Spring*>(sprites[14]);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->partner, sprites[15]);

        // Each of the 300 frames updates the sprites, evaluates flag triggers for every area (-1)
        // and syncs animations, so the sprites act before the area is saved.
        for (int i = 0; i < 300; ++i) {
            SpriteManager::instance()->updateAll();
            FlagManager::instance()->evaluateTriggers(-1);
            SpriteManager::instance()->syncAnimationAll();
        }

        game.saveName = "copy.lvl";
        ASSERT_TRUE(game.saveArea());
        // Only the text from "SPRITECOUNT=" up to "SOUND_MIDI=" is compared, so other sections of
        // the file may differ while the sprite lines may not.
        auto spriteLines = [&](const std::string& text) {
            std::size_t from = text.find("SPRITECOUNT=");
            return text.substr(from, text.find("SOUND_MIDI=") - from);
        };
        EXPECT_EQ(spriteLines(dir.read("data/copy.lvl")), spriteLines(dir.read("data/blocks_01.lvl")));
    }
}

} // namespace
