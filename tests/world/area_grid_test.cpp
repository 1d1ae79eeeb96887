/*
 * Tests AreaGrid, a 30 by 25 cell grid that keeps a stored type per cell and a live layer holding
 * each cell's current type and the sprites occupying it. The fixture creates FlagManager and the
 * grid for each test and reads the live cells directly. TestSprite gives sprites of any type,
 * collision category, cell and size with no behaviour of their own. The tests cover pixel and cell
 * conversion, placement and removal, the door check, move rules, neighbour and rectangle queries,
 * resets, the saved and loaded text section, and the debug overlay.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include <array>
#include <climits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/sprite.h"

namespace {

// A sprite with the base class's rules and nothing of its own.
class TestSprite : public Sprite {
public:
    // The start cell is set to the same cell, so a reset of the sprite returns it here; the size
    // defaults to 2 by 2 cells.
    TestSprite(SpriteType t, CollisionCategory c, int col_, int row_, int w = 2, int h = 2)
    {
        type = t;
        category = c;
        col = startCol = col_;
        row = startRow = row_;
        width = w;
        height = h;
    }
    // The overrides do nothing, so only Sprite's own rules and the grid act on these sprites.
    void onReset() override {}
    void update() override {}
    void loadOptions(std::istream&, DATAFILE*) override {}
    void saveOptions(std::ostream&, int) override {}
};

using SpritePtr = std::unique_ptr<TestSprite>;

// Both are 2 by 2: the hero has type and category HERO, the block a sliding block of category
// BLOCK.
SpritePtr hero(int c, int r) { return std::make_unique<TestSprite>(SpriteType::HERO, CollisionCategory::HERO, c, r); }
SpritePtr block(int c, int r)
{
    return std::make_unique<TestSprite>(SpriteType::SLIDEBLOCK, CollisionCategory::BLOCK, c, r);
}

class AreaGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The flags exist before the grid and go after it; the door check reads flag 0.
        flags = FlagManager::create();
        grid = AreaGrid::create();
    }
    void TearDown() override
    {
        AreaGrid::destroy();
        FlagManager::destroy();
    }

    // Places the sprite where its col/row say.
    bool put(Sprite& s) { return grid->placeSprite(&s, s.col, s.row); }
    // The occupants of one live cell, in the order they were added, duplicates included.
    const std::vector<Sprite*>& at(int c, int r) { return grid->live[AreaGrid::cellIndex(c, r)].occupants; }
    // Counts occupancies over all live cells, so a 2 by 2 sprite placed once counts 4.
    int occupantCount()
    {
        int n = 0;
        for (const GridCell& cell : grid->live)
            n += static_cast<int>(cell.occupants.size());
        return n;
    }

    FlagManager* flags = nullptr;
    AreaGrid* grid = nullptr;
};

} // namespace

// ---------------------------------------------------------------- geometry

TEST(AreaGridGeometry, CellsAndPixels)
{
    // Columns are 20 pixels wide from x = 20 and clamp to 0..29: 39 gives (39 - 20) / 20 = 0, 40
    // gives 1, and 620 would be column 30 and clamps to 29; INT_MIN and INT_MAX clamp too.
    const int toCellX[][2] = {{19, 0},   {20, 0},    {39, 0},   {40, 1},      {619, 29},
                              {620, 29}, {1000, 29}, {-500, 0}, {INT_MIN, 0}, {INT_MAX, 29}};
    for (const auto& c : toCellX)
        EXPECT_EQ(AreaGrid::pixelToCellX(c[0]), c[1]) << c[0];
    // Rows are 18 pixels high from y = 15 and clamp to 0..24: 32 gives 17 / 18 = 0, 33 gives 1,
    // and 465 would be row 25 and clamps to 24.
    const int toCellY[][2] = {{14, 0},   {15, 0},  {32, 0},      {33, 1},      {464, 24},
                              {465, 24}, {-40, 0}, {INT_MIN, 0}, {INT_MAX, 24}};
    for (const auto& c : toCellY)
        EXPECT_EQ(AreaGrid::pixelToCellY(c[0]), c[1]) << c[0];
    // Back to pixels is 20 + 20 * column and 15 + 18 * row, so row 24 gives 15 + 432 = 447 and row
    // 30 gives 555.
    EXPECT_EQ(AreaGrid::cellToPixelX(0), 20);
    EXPECT_EQ(AreaGrid::cellToPixelX(29), 600);
    EXPECT_EQ(AreaGrid::cellToPixelX(-1), 0) << "no clamping";
    EXPECT_EQ(AreaGrid::cellToPixelY(0), 15);
    EXPECT_EQ(AreaGrid::cellToPixelY(24), 447);
    EXPECT_EQ(AreaGrid::cellToPixelY(30), 555);
}

TEST_F(AreaGridTest, CellTypesOutsideTheGrid)
{
    // Reads outside the grid return -1 and writes there change nothing.
    for (auto rc : std::vector<std::pair<int, int>>{{30, 0}, {0, 25}, {-1, 3}, {3, -1}}) {
        EXPECT_EQ(grid->cellType(rc.first, rc.second), -1);
        grid->setCellType(rc.first, rc.second, 1); // ignored
    }
    // setCellType writes the stored type and the live one; resetLive copies stored types back, and
    // clear sets every type to free (0).
    grid->setCellType(29, 24, static_cast<int>(CellType::DOOR));
    EXPECT_EQ(grid->cellType(29, 24), 4);
    grid->resetLive();
    EXPECT_EQ(grid->live[AreaGrid::cellIndex(29, 24)].type, CellType::DOOR) << "both layers were set";
    grid->clear();
    EXPECT_EQ(grid->cellType(29, 24), 0);
}

// ---------------------------------------------------------------- placement

TEST_F(AreaGridTest, PlacementStaysInsideTheGrid)
{
    struct Case {
        int col, row;
        bool accepted;
    };
    // A 2 by 2 block fits with its top-left cell at most at column 28 and row 23; at 29 or 24 its
    // second column or row lies outside, a refused placement lists it nowhere, and its removal
    // then reports false.
    const Case cases[] = {{28, 0, true},  {29, 0, false}, {0, 23, true},  {0, 24, false},
                          {-1, 0, false}, {0, -1, false}, {28, 23, true}, {100, 100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
        auto b = block(c.col, c.row);
        EXPECT_EQ(put(*b), c.accepted);
        EXPECT_EQ(occupantCount(), c.accepted ? 4 : 0);
        EXPECT_EQ(grid->removeSprite(b.get()), c.accepted);
        EXPECT_EQ(occupantCount(), 0);
    }
}

TEST_F(AreaGridTest, PlacementKeepsOrderAndDuplicates)
{
    // a covers cells 3..4 by 3..4 and b covers 4..5 by 4..5, so cell (4, 4) gets a, b, a: placing
    // never merges repeats.
    auto a = block(3, 3), b = block(4, 4);
    put(*a);
    put(*b);
    put(*a);
    EXPECT_EQ(at(4, 4), (std::vector<Sprite*>{a.get(), b.get(), a.get()}));
    // Removal takes the first occurrence out of each cell, leaving (4, 4) with b then a and (3, 3)
    // with one a.
    grid->removeSprite(a.get());
    EXPECT_EQ(at(4, 4), (std::vector<Sprite*>{b.get(), a.get()})) << "one occurrence per remove";
    EXPECT_EQ(at(3, 3), (std::vector<Sprite*>{a.get()}));
}

TEST_F(AreaGridTest, DeletedSpriteLeavesNoCell)
{
    // Placed twice, each of its four cells holds it twice; deleting the sprite is expected to take
    // out both.
    auto b = block(5, 5);
    put(*b);
    put(*b);
    b.reset();
    EXPECT_EQ(occupantCount(), 0);
}

// Whatever emptied the cells before (a reset, a clear, a removal), a sprite
// deleted afterwards leaves no cell holding it; forgetting many at once takes
// out just those, every occurrence, and keeps the others in their order.
TEST_F(AreaGridTest, ForgottenSpritesLeaveNoCellAfterAnyReset)
{
    // a is placed twice, and forgetSprites gets a list with a null entry, which it is expected to
    // pass over.
    auto a = block(3, 3), b = block(4, 4), c = block(4, 3), h = hero(3, 4);
    for (Sprite* s : {static_cast<Sprite*>(a.get()), static_cast<Sprite*>(b.get()), static_cast<Sprite*>(c.get()),
                      static_cast<Sprite*>(h.get()), static_cast<Sprite*>(a.get())})
        put(*s);
    grid->forgetSprites({a.get(), h.get(), nullptr});
    // Cell (4, 4) held a, b, c, h, a; without a and h it keeps b then c.
    EXPECT_EQ(at(4, 4), (std::vector<Sprite*>{b.get(), c.get()}));
    std::vector<Sprite*> found;
    // A whole-grid search for type HERO finds nothing once the hero is forgotten, and finds it
    // after it is placed again.
    EXPECT_FALSE(grid->spritesInRect(0, 0, 30, 25, found, SpriteType::HERO)) << "the hero's cells are empty of it";
    put(*h);
    EXPECT_TRUE(grid->spritesInRect(0, 0, 30, 25, found, SpriteType::HERO));
    EXPECT_EQ(found, (std::vector<Sprite*>{h.get()}));

    // The same holds after resetLive, after a removal and after clear: each later deletion leaves
    // the count at zero.
    grid->resetLive();
    put(*a);
    grid->removeSprite(a.get());
    put(*a);
    a.reset();
    EXPECT_EQ(occupantCount(), 0);
    put(*b);
    grid->clear();
    put(*c);
    b.reset();
    c.reset();
    EXPECT_EQ(occupantCount(), 0);
}

// ---------------------------------------------------------------- door test

TEST_F(AreaGridTest, DoorReachedOnlyWhenTheHeroIsPlacedWithTheDoorOpen)
{
    struct Case {
        const char* name;
        SpriteType type;
        int col, row; // 2x2 rectangle; the door is cell (11, 11)
        bool flag0;
        bool reached;
    };
    // A 2 by 2 sprite reaches the door when any of its cells is (11, 11): from (10, 10) as its
    // bottom-right cell, from (11, 11) as its top-left; from (12, 10) it covers columns 12..13
    // only. Every case has category HERO, so only SpriteType HERO decides, and flag 0 must be set.
    const Case cases[] = {
        {"hero on the door, flag set", SpriteType::HERO, 10, 10, true, true},
        {"hero covering the door with one cell", SpriteType::HERO, 11, 11, true, true},
        {"hero on the door, flag clear", SpriteType::HERO, 10, 10, false, false},
        {"hero beside the door", SpriteType::HERO, 12, 10, true, false},
        {"block on the door", SpriteType::SLIDEBLOCK, 10, 10, true, false},
        {"tilt block on the door", SpriteType::TILTBLOCK, 10, 10, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // clear also drops exitReached from the previous case.
        grid->clear();
        grid->setCellType(11, 11, static_cast<int>(CellType::DOOR));
        flags->flags[0] = c.flag0;
        TestSprite s(c.type, CollisionCategory::HERO, c.col, c.row);
        put(s);
        EXPECT_EQ(grid->exitReached, c.reached);
    }
}

TEST_F(AreaGridTest, HeroStandingOnTheDoorWaitsUntilPlacedAgain)
{
    grid->setCellType(10, 10, static_cast<int>(CellType::DOOR));
    auto h = hero(10, 10);
    put(*h);
    // Placed while flag 0 is clear; the door is only checked when the hero is placed.
    EXPECT_FALSE(grid->exitReached);

    flags->flags[0] = true; // the doors open while the hero stands there
    EXPECT_FALSE(grid->exitReached);
    auto b = block(0, 0);
    // The block's committed move from (0, 0) to (0, 2) is not the hero's, so exitReached stays
    // false.
    EXPECT_TRUE(grid->tryMove(b.get(), 0, 2, true)); // someone else moving changes nothing
    EXPECT_FALSE(grid->exitReached);
    EXPECT_TRUE(grid->tryMove(h.get(), 10, 10, false)); // asking is not moving
    EXPECT_FALSE(grid->exitReached);

    // A committed move, even one cell over and back, places it again.
    EXPECT_TRUE(grid->tryMove(h.get(), 9, 10, true));
    // The committed move to (9, 10) covers columns 9..10, still on the door, and this placement
    // finds flag 0 set.
    EXPECT_TRUE(grid->exitReached);

    // Restart: the live layer forgets, the reset places the hero again.
    grid->resetLive();
    // resetLive drops exitReached along with the occupants.
    EXPECT_FALSE(grid->exitReached);
    h->startCol = 10;
    h->startRow = 10;
    // reset returns the hero to its start cell, which places it and checks the door again.
    h->reset();
    EXPECT_TRUE(grid->exitReached);
    grid->clear();
    EXPECT_FALSE(grid->exitReached);
}

// ---------------------------------------------------------------- moves

TEST_F(AreaGridTest, MoveRulesOfCellTypesAndOccupants)
{
    using CC = CollisionCategory;
    struct Case {
        const char* name;
        CC mover;
        CellType cell; // type of cell (11, 10), under the mover's right column
        CC occupant;   // a 1x1 occupant of cell (11, 11); NONE = no occupant
        bool occupantActive;
        SpriteState occupantState;
        bool allowed;
    };
    const bool on = true, off = false;
    const SpriteState IDLE = SpriteState::IDLE, NONE = SpriteState::NONE;
    // The mover is 2 by 2 at (4, 4) moved to (10, 10), so its new cells 10..11 by 10..11 contain
    // both cell (11, 10) and the occupant at (11, 11); its type is UNKNOWN, so a door counts only
    // as a cell type. In the table no-go stops all but floor sprites, hero-only and blocks-only
    // cells take only their own category, an unknown type stops the hero, holes stop the hero but
    // take blocks, and occupants that are inactive or in state NONE never block.
    const Case cases[] = {
        {"hero on free ground", CC::HERO, CellType::FREE, CC::NONE, on, IDLE, true},
        {"hero into no-go", CC::HERO, CellType::NO_GO, CC::NONE, on, IDLE, false},
        {"hero into hero-only", CC::HERO, CellType::HERO, CC::NONE, on, IDLE, true},
        {"hero into blocks-only", CC::HERO, CellType::BLOCK, CC::NONE, on, IDLE, false},
        {"hero onto a door", CC::HERO, CellType::DOOR, CC::NONE, on, IDLE, true},
        {"hero onto an unknown type", CC::HERO, static_cast<CellType>(9), CC::NONE, on, IDLE, false},
        {"block into hero-only", CC::BLOCK, CellType::HERO, CC::NONE, on, IDLE, false},
        {"block into blocks-only", CC::BLOCK, CellType::BLOCK, CC::NONE, on, IDLE, true},
        {"floor sprite into no-go", CC::FLOOR, CellType::NO_GO, CC::NONE, on, IDLE, true},
        {"hero onto a block", CC::HERO, CellType::FREE, CC::BLOCK, on, IDLE, false},
        {"hero onto a floor tile", CC::HERO, CellType::FREE, CC::FLOOR, on, IDLE, true},
        {"hero into a hole", CC::HERO, CellType::FREE, CC::HOLE, on, IDLE, false},
        {"block into a hole", CC::BLOCK, CellType::FREE, CC::HOLE, on, IDLE, true},
        {"block onto a raised tile", CC::BLOCK, CellType::FREE, CC::RAISED, on, IDLE, false},
        {"block onto the hero", CC::BLOCK, CellType::FREE, CC::HERO, on, IDLE, false},
        {"prop moving onto a block", CC::PROP, CellType::FREE, CC::BLOCK, on, IDLE, true},
        {"inactive block never blocks", CC::HERO, CellType::FREE, CC::BLOCK, off, IDLE, true},
        {"block in state NONE never blocks", CC::HERO, CellType::FREE, CC::BLOCK, on, NONE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->clear();
        grid->setCellType(11, 10, static_cast<int>(c.cell));
        TestSprite mover(SpriteType::UNKNOWN, c.mover, 4, 4);
        put(mover);
        std::unique_ptr<TestSprite> occupant;
        if (c.occupant != CC::NONE) {
            occupant = std::make_unique<TestSprite>(SpriteType::UNKNOWN, c.occupant, 11, 11, 1, 1);
            occupant->active = c.occupantActive;
            occupant->state = c.occupantState;
            put(*occupant);
        }
        // A committed move; the checks below tell a refusal from an allowed move by where the
        // mover is listed.
        EXPECT_EQ(grid->tryMove(&mover, 10, 10, true), c.allowed);
        // Refused: still listed where it was; allowed: listed in the new cells only.
        EXPECT_EQ(at(4, 4).size(), c.allowed ? 0u : 1u);
        EXPECT_EQ(at(10, 10).size(), c.allowed ? 1u : 0u);
    }
}

TEST_F(AreaGridTest, MoveIgnoresTheMoverAndLeavesItsFieldsToTheCaller)
{
    // The hero at (5, 5) covers rows 5..6; at (5, 6) it would cover rows 6..7, and row 6 is its
    // own.
    auto h = hero(5, 5);
    put(*h);
    // One cell down overlaps its own cells: never blocked by itself.
    EXPECT_TRUE(grid->tryMove(h.get(), 5, 6, false));
    EXPECT_EQ(at(5, 5).size(), 1u) << "no commit: nothing changes";
    EXPECT_EQ(at(5, 7).size(), 0u);

    // The commit lists it in the new cells only, but col and row stay 5, 5 until the caller
    // updates them.
    EXPECT_TRUE(grid->tryMove(h.get(), 5, 6, true));
    EXPECT_EQ(h->col, 5);
    EXPECT_EQ(h->row, 5) << "the caller sets the new cell";
    EXPECT_TRUE(at(5, 5).empty());
    EXPECT_TRUE(at(6, 5).empty());
    EXPECT_EQ(at(5, 6), (std::vector<Sprite*>{h.get()}));
    EXPECT_EQ(at(5, 7), (std::vector<Sprite*>{h.get()}));
    EXPECT_EQ(occupantCount(), 4);

    // At column 29 its second column would be 30, off the grid; a refusal, committed or not,
    // changes no cell.
    EXPECT_FALSE(grid->tryMove(h.get(), 29, 6, true)) << "leaves the grid";
    EXPECT_FALSE(grid->tryMove(h.get(), 5, -1, false));
    EXPECT_EQ(occupantCount(), 4);
}

// ---------------------------------------------------------------- queries

TEST_F(AreaGridTest, SpritesAroundBands)
{
    // A 2x2 block at (10, 10) and 1x1 neighbours on every cell of its ring.
    auto centre = block(10, 10);
    // The centre covers cells 10..11 by 10..11.
    put(*centre);
    // Twelve 1 by 1 blocks on columns 9 and 12 and rows 9 and 12, corners included, fill the ring
    // around it.
    std::vector<SpritePtr> ring;
    for (int c = 9; c <= 12; ++c)
        for (int r = 9; r <= 12; ++r)
            if (c == 9 || c == 12 || r == 9 || r == 12) {
                ring.push_back(
                    std::make_unique<TestSprite>(SpriteType::SLIDEBLOCK, CollisionCategory::BLOCK, c, r, 1, 1));
                put(*ring.back());
            }
    // Each found sprite as its cell, the only one a 1 by 1 sprite has.
    auto cellsOf = [](const std::vector<Sprite*>& found) {
        std::vector<std::pair<int, int>> out;
        for (const Sprite* s : found)
            out.push_back({s->col, s->row});
        return out;
    };
    using Cells = std::vector<std::pair<int, int>>;
    struct Case {
        Direction side;
        Cells cells; // in visiting order: columns left to right, rows top to bottom
    };
    const Case cases[] = {
        {Direction::UP, {{9, 9}, {10, 9}, {11, 9}, {12, 9}}},
        {Direction::DOWN, {{9, 12}, {10, 12}, {11, 12}, {12, 12}}},
        {Direction::LEFT, {{9, 9}, {9, 10}, {9, 11}, {9, 12}}},
        {Direction::RIGHT, {{12, 9}, {12, 10}, {12, 11}, {12, 12}}},
        {Direction::ANY,
         {{9, 9},
          {9, 10},
          {9, 11},
          {9, 12},
          {10, 9},
          {10, 12},
          {11, 9},
          {11, 12},
          {12, 9},
          {12, 10},
          {12, 11},
          {12, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.side));
        std::vector<Sprite*> found;
        // spritesAround appends to found and returns true only when it adds something; run again
        // on the same vector it adds no repeats, so it returns false and the size stays. UP gives
        // row 9 across columns 9..12, and ANY walks the ring column by column.
        EXPECT_TRUE(grid->spritesAround(centre.get(), found, c.side));
        EXPECT_EQ(cellsOf(found), c.cells);
        EXPECT_FALSE(grid->spritesAround(centre.get(), found, c.side)) << "nothing new the second time";
        EXPECT_EQ(found.size(), c.cells.size());
    }
}

TEST_F(AreaGridTest, QueriesSkipSelfInactiveOtherTypesAndTheOutside)
{
    // At the bottom edge: the ring below lies outside the grid.
    auto b = block(3, 23);
    // b covers columns 3..4 and rows 23..24; its ring row below would be row 25, outside the grid.
    put(*b);
    // sharer stands on b's own cell (4, 24), so it overlaps b rather than being around it.
    auto sharer = std::make_unique<TestSprite>(SpriteType::HOLE, CollisionCategory::HOLE, 4, 24, 1, 1);
    put(*sharer);
    std::vector<Sprite*> found;
    EXPECT_FALSE(grid->spritesAround(b.get(), found, Direction::ANY)) << "a sprite on its own cells is not around it";
    EXPECT_FALSE(grid->spritesAround(b.get(), found, Direction::DOWN));
    EXPECT_TRUE(found.empty());

    // spritesOverlapping finds the sprites on b's own cells, b itself left out.
    EXPECT_TRUE(grid->spritesOverlapping(b.get(), found));
    EXPECT_EQ(found, (std::vector<Sprite*>{sharer.get()}));

    // Type filter, inactive and NONE occupants, duplicates.
    auto dyn = std::make_unique<TestSprite>(SpriteType::DYNAMITE, CollisionCategory::BLOCK, 3, 22, 2, 1);
    // gone at (5, 23) is inactive and none at (2, 23) is in state NONE; both sit on b's ring and
    // neither is found.
    auto gone = std::make_unique<TestSprite>(SpriteType::DYNAMITE, CollisionCategory::BLOCK, 5, 23, 1, 1);
    auto none = std::make_unique<TestSprite>(SpriteType::DYNAMITE, CollisionCategory::BLOCK, 2, 23, 1, 1);
    gone->active = false;
    none->state = SpriteState::NONE;
    for (Sprite* s :
         {static_cast<Sprite*>(dyn.get()), static_cast<Sprite*>(gone.get()), static_cast<Sprite*>(none.get())})
        put(*s);
    found.clear();
    // With the DYNAMITE filter only dyn is found, whose cells (3, 22) and (4, 22) are both on the
    // ring.
    EXPECT_TRUE(grid->spritesAround(b.get(), found, Direction::ANY, SpriteType::DYNAMITE));
    EXPECT_EQ(found, (std::vector<Sprite*>{dyn.get()})) << "listed once though it stands on two ring cells";
    // sharer is a hole, but it is not on the ring.
    EXPECT_FALSE(grid->spritesAround(b.get(), found, Direction::ANY, SpriteType::HOLE));

    found.clear();
    // A rectangle past every edge is cut to the grid and finds the three active sprites, each
    // once.
    EXPECT_TRUE(grid->spritesInRect(-5, -5, 100, 100, found));
    EXPECT_EQ(found, (std::vector<Sprite*>{dyn.get(), b.get(), sharer.get()}));
    found.clear();
    // A rectangle starting at column 30 has no cell in the grid.
    EXPECT_FALSE(grid->spritesInRect(30, 0, 3, 3, found));

    // Rectangles of any size are cut to the grid: no overflow, no long loops.
    for (const auto& r : std::vector<std::array<int, 4>>{
             {0, 0, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {-1, -1, INT_MAX, INT_MAX}}) {
        SCOPED_TRACE(testing::Message() << r[0] << "," << r[1]);
        found.clear();
        // INT_MIN + INT_MAX is -1, so the second rectangle ends before the grid and finds nothing;
        // the other two reach into it and find the sprites.
        EXPECT_EQ(grid->spritesInRect(r[0], r[1], r[2], r[3], found), r[0] > INT_MIN);
    }
    EXPECT_FALSE(grid->spritesInRect(INT_MAX, INT_MAX, INT_MAX, INT_MAX, found));
    // huge covers the whole grid, so no ring cell lies inside and nothing is around it, while the
    // sprites on the grid overlap it; it cannot be placed since it leaves the grid.
    auto huge = std::make_unique<TestSprite>(SpriteType::SLIDEBLOCK, CollisionCategory::BLOCK, 0, 0, INT_MAX, INT_MAX);
    found.clear();
    EXPECT_FALSE(grid->spritesAround(huge.get(), found, Direction::ANY)) << "the whole grid is its own";
    EXPECT_TRUE(grid->spritesOverlapping(huge.get(), found));
    EXPECT_FALSE(put(*huge));
}

// ---------------------------------------------------------------- resets

TEST_F(AreaGridTest, ResetLiveAndClear)
{
    // resetLive empties every cell and copies the stored types into the live layer, undoing the
    // drift to NO_GO at (1, 1); clear sets both layers to free.
    grid->setCellType(1, 1, static_cast<int>(CellType::BLOCK));
    auto b = block(0, 0);
    put(*b);
    grid->live[AreaGrid::cellIndex(1, 1)].type = CellType::NO_GO; // live drifted
    grid->resetLive();
    EXPECT_EQ(occupantCount(), 0);
    EXPECT_EQ(grid->live[AreaGrid::cellIndex(1, 1)].type, CellType::BLOCK);
    EXPECT_EQ(grid->cellType(1, 1), 3);
    put(*b);
    grid->clear();
    EXPECT_EQ(occupantCount(), 0);
    EXPECT_EQ(grid->cellType(1, 1), 0);
    EXPECT_EQ(grid->live[AreaGrid::cellIndex(1, 1)].type, CellType::FREE);
}

// ---------------------------------------------------------------- section

TEST_F(AreaGridTest, SectionRoundTripAndFormat)
{
    // Types 0..4 in a spread pattern; the section writes them as the letters _ X H B D.
    for (int c = 0; c < GRID_COLUMNS; ++c)
        for (int r = 0; r < GRID_ROWS; ++r)
            grid->setCellType(c, r, (c * 7 + r * 3) % 5);
    grid->setCellType(29, 24, 7); // only setCellType can store it; written as "_"
    std::ostringstream out;
    EXPECT_TRUE(grid->save(out, 0));
    const std::string text = out.str();

    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "AREA_GRID= ");
    for (int r = 0; r < GRID_ROWS; ++r) {
        ASSERT_TRUE(std::getline(lines, line));
        // A tab and then 30 letter-and-space pairs: 1 + 2 * 30 = 61 characters.
        ASSERT_EQ(line.size(), 61u);
        EXPECT_EQ(line[0], '\t');
        for (int c = 0; c < GRID_COLUMNS; ++c) {
            const int t = (c == 29 && r == 24) ? 0 : (c * 7 + r * 3) % 5;
            EXPECT_EQ(line[1 + 2 * c], "_XHBD"[t]);
            EXPECT_EQ(line[2 + 2 * c], ' ');
        }
    }
    EXPECT_FALSE(std::getline(lines, line)) << "ends with the last row's newline";

    auto b = block(0, 0);
    put(*b);
    std::istringstream in(text);
    // load clears first, so the block placed before is gone; cell (29, 24) reads back 0 because
    // its 7 was saved as "_".
    grid->load(in);
    EXPECT_EQ(occupantCount(), 0) << "load starts from a clear grid";
    for (int c = 0; c < GRID_COLUMNS; ++c)
        for (int r = 0; r < GRID_ROWS; ++r) {
            const int t = (c == 29 && r == 24) ? 0 : (c * 7 + r * 3) % 5;
            ASSERT_EQ(grid->cellType(c, r), t) << c << "," << r;
            ASSERT_EQ(static_cast<int>(grid->live[AreaGrid::cellIndex(c, r)].type), t);
        }

    // Indent n gives n + 1 tabs, none below 0.
    for (const auto& c : std::vector<std::pair<int, std::string>>{{2, "AREA_GRID= \n\t\t\t"}, {-1, "AREA_GRID= \n"}}) {
        std::ostringstream indented;
        grid->save(indented, c.first);
        // Cell (0, 0) is type 0, so "_" follows the tabs: three for indent 2, none for indent -1.
        EXPECT_EQ(indented.str().substr(0, c.second.size() + 1), c.second + "_") << c.first;
    }
}

TEST_F(AreaGridTest, SectionReadsWordsAsTheyCome)
{
    // Any keyword; lower-case letters and other words are free; no line
    // structure; a short section ends where the stream does.
    std::istringstream in("WHATEVER X x H\r\nh B b D d XX\n");
    // The first word is taken as the keyword; X, H, B and D give 1..4, any other word gives 0, and
    // \r\n is only whitespace.
    grid->load(in);
    const int expected[] = {1, 0, 2, 0, 3, 0, 4, 0, 0};
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(grid->cellType(c, 0), expected[c]) << c;
    for (int c = 9; c < GRID_COLUMNS; ++c)
        EXPECT_EQ(grid->cellType(c, 0), 0);

    // A second row starts at word 31.
    std::string words = "AREA_GRID=";
    // A row holds 30 words, so the 31st after the keyword is column 0 of row 1, and the next
    // keyword lands on (1, 1).
    for (int i = 0; i < 31; ++i)
        words += i == 30 ? " D" : " _";
    std::istringstream second(words + " FLAGS=");
    grid->load(second);
    EXPECT_EQ(grid->cellType(0, 1), 4);
    EXPECT_EQ(grid->cellType(1, 1), 0) << "the next section's keyword reads as free";

    // An empty stream still clears the grid.
    std::istringstream empty("");
    grid->load(empty);
    EXPECT_EQ(grid->cellType(0, 1), 0);
}

// ---------------------------------------------------------------- overlay

TEST_F(AreaGridTest, DebugOverlayColours)
{
    // Without a Scene the colour-table index stands for itself.
    BITMAP* bmp = create_bitmap(640, 480);
    ASSERT_NE(bmp, nullptr);
    // Colour 100 marks the pixels the overlay leaves alone.
    clear_to_color(bmp, 100);
    grid->setCellType(0, 0, static_cast<int>(CellType::NO_GO));
    grid->setCellType(1, 0, static_cast<int>(CellType::HERO));
    grid->setCellType(2, 0, static_cast<int>(CellType::BLOCK));
    grid->setCellType(3, 0, static_cast<int>(CellType::DOOR));
    grid->setCellType(4, 0, 8);
    auto b = block(3, 3);
    auto gone = block(6, 3);
    gone->active = false;
    // b covers 3..4 by 3..4, so it occupies this no-go cell.
    grid->setCellType(3, 3, static_cast<int>(CellType::NO_GO));
    put(*b);
    put(*gone);
    grid->drawDebug(bmp);

    auto centre = [&](int c, int r) {
        // The middle of a cell: 10 pixels right of and 9 below its top-left corner.
        return getpixel(bmp, AreaGrid::cellToPixelX(c) + 10, AreaGrid::cellToPixelY(r) + 9);
    };
    EXPECT_EQ(centre(0, 0), 3);
    EXPECT_EQ(centre(1, 0), 7);
    EXPECT_EQ(centre(2, 0), 12);
    EXPECT_EQ(centre(3, 0), 5);
    EXPECT_EQ(centre(4, 0), 100) << "unknown types draw nothing";
    EXPECT_EQ(centre(5, 5), 100);
    EXPECT_EQ(centre(3, 3), 2) << "occupied shows grey over its type";
    EXPECT_EQ(centre(4, 4), 2);
    EXPECT_EQ(centre(6, 3), 100) << "inactive occupants do not count";
    // A fill covers (x, y) to (x + 20, y + 18), both corners included.
    EXPECT_EQ(getpixel(bmp, 100, 33), 5) << "the door's bottom-right corner";
    // The door at (3, 0) starts at (80, 15) and so ends at (100, 33); b's cell (4, 4) starts at
    // (100, 87) and ends at (120, 105).
    EXPECT_EQ(getpixel(bmp, 120, 105), 2) << "the occupied block's bottom-right corner";
    // Cell (1, 0) ends at (60, 33), which is also on cell (2, 0)'s left edge; the later cell's
    // colour shows.
    EXPECT_EQ(getpixel(bmp, 60, 33), 12) << "a later cell's fill covers the shared corner";
    // x = 20 is the left edge of column 0, here in a free row.
    EXPECT_EQ(getpixel(bmp, 20, 300), 0) << "grid line";
    // The grid's bottom-right corner: 20 + 30 * 20 = 620 and 15 + 25 * 18 = 465.
    EXPECT_EQ(getpixel(bmp, 620, 465), 0);
    EXPECT_EQ(getpixel(bmp, 300, 465), 0);
    EXPECT_EQ(getpixel(bmp, 621, 300), 100) << "nothing right of the grid";
    EXPECT_EQ(getpixel(bmp, 300, 466), 100) << "nothing below the grid";
    // Drawing onto a null bitmap is expected to do nothing.
    grid->drawDebug(nullptr);
    destroy_bitmap(bmp);
}

TEST(AreaGridLifecycle, DestroyToleratesNeverCreated)
{
    // Destroying with no grid is allowed, and a second create returns the grid already there.
    AreaGrid::destroy();
    EXPECT_EQ(AreaGrid::instance(), nullptr);
    AreaGrid* g = AreaGrid::create();
    EXPECT_EQ(AreaGrid::create(), g);
    AreaGrid::destroy();
    EXPECT_EQ(AreaGrid::instance(), nullptr);
}
