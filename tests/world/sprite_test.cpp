/*
 * Tests the Sprite base class on its own: state names and timers, rectangle geometry, the
 * cell-sharing and cell-entry tables, reading and writing one sprite line, opening graphics, pixel
 * rounding on sync, flag-driven activation, and grid listing on reset and delete. TestSprite is a
 * slide-block kind whose options are one bracketed word, and it counts its onReset calls. The
 * SpriteTest fixture creates a headless scene, the area grid and the flag manager, destroys them
 * in reverse order, and writes a one-frame animation that lines name as a.ani. The plain TEST
 * cases use none of these.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "runtime/core/text_io.h"
#include "runtime/scene/animation.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/sprite.h"
#include "support/test_env.h"

namespace {

// A sprite with a one-word option block "[ word ]" and a count of its resets.
class TestSprite : public Sprite {
public:
    // BLOCK is the default category, so reset lists the sprite in grid cells, unlike a PROP.
    explicit TestSprite(CollisionCategory c = CollisionCategory::BLOCK)
    {
        type = SpriteType::SLIDEBLOCK;
        category = c;
    }
    void onReset() override { ++resets; }
    void update() override {}
    // Reads three words and ignores the two brackets. If the line ended before the option word,
    // "-" marks it as missing, which is why damaged lines save back as "[ - ]".
    void loadOptions(std::istream& in, DATAFILE*) override
    {
        std::string open, close;
        textio::readWord(in, open);
        textio::readWord(in, option);
        textio::readWord(in, close);
        if (option.empty())
            option = "-"; // nothing left on the line
    }
    void saveOptions(std::ostream& out, int) override { out << "[ " << option << " ] "; }

    int resets = 0;
    std::string option;
};

// One sequence for every state and direction over one frame texture.
const char* const kAnimation = "ANIMATION 1\n"
                               "  SEQ IDLE ALL\n"
                               "    FRAMES 0 0 1\n"
                               "      FRAME 0 -1 END\n"
                               "TEXTURES 1\n"
                               "  >>>>  0 0 5 N 1\n"
                               "    [ NOPICTURE 0 0 N ]\n"
                               "SOUNDS 0\n";

class SpriteTest : public testing::Test {
protected:
    // a.ani is written under data/ so that loadGraphics finds it by its bare name.
    void SetUp() override
    {
        Scene::createHeadless();
        AreaGrid::create();
        FlagManager::create();
        scratch.write("data/a.ani", kAnimation);
    }
    void TearDown() override
    {
        // Torn down in the reverse order of creation.
        FlagManager::destroy();
        AreaGrid::destroy();
        Scene::destroy();
    }

    // True when the sprite is among the occupants of cell (c, r) in the live grid.
    static bool listedAt(const Sprite* s, int c, int r)
    {
        for (Sprite* o : AreaGrid::instance()->live[AreaGrid::cellIndex(c, r)].occupants)
            if (o == s)
                return true;
        return false;
    }

    // rest is the line after the keyword. No DATAFILE is passed.
    static void loadLine(Sprite& s, const std::string& rest)
    {
        std::istringstream in(rest);
        s.load(in, nullptr);
    }

    static std::string saved(Sprite& s)
    {
        std::ostringstream out;
        // At indent 0 the line is written with no leading spaces, as the expected strings below
        // show.
        EXPECT_TRUE(s.save(out, 0));
        return out.str();
    }

    ScratchDir scratch;
};

TEST(SpriteStateNames, ConvertExactlyAndCaseSensitively)
{
    // Names must match exactly: lower case or an empty name gives UNKNOWN.
    EXPECT_EQ(stateFromName("HERO_TILT"), SpriteState::HERO_TILT);
    EXPECT_EQ(stateFromName("DEFORM"), SpriteState::DEFORM);
    EXPECT_EQ(stateFromName("UNKNOWN"), SpriteState::UNKNOWN);
    EXPECT_EQ(stateFromName("idle"), SpriteState::UNKNOWN);
    EXPECT_EQ(stateFromName(""), SpriteState::UNKNOWN);
}

TEST(SpriteStates, SetStateRestartsTicksAndIsInStateHonoursTheLimit)
{
    TestSprite s;
    s.setState(SpriteState::MOVING);
    s.stateTicks = 2;
    // With stateTicks at 2, a limit of 1 fails and a limit of 2 passes, so the limit caps the
    // ticks from above. A limit of -1 means no cap.
    EXPECT_TRUE(s.isInState(SpriteState::MOVING, -1));
    EXPECT_FALSE(s.isInState(SpriteState::MOVING, 1));
    EXPECT_TRUE(s.isInState(SpriteState::MOVING, 2));
    EXPECT_FALSE(s.isInState(SpriteState::IDLE, -1));
    // Setting the state the sprite is already in still restarts its ticks.
    s.setState(SpriteState::MOVING);
    EXPECT_EQ(s.stateTicks, 0);
}

TEST(SpriteGeometry, SideTowardsComparesEdgesInOrder)
{
    struct Case {
        int col, row, width, height; // the other sprite; this one is 2x2 at (5, 5)
        Direction side;
    };
    // When the left edges match, the row decides between UP and DOWN, so the same cell reads as
    // UP. Rectangles with no shared edge give NONE.
    const Case cases[] = {
        {5, 5, 2, 2, Direction::UP},                                     // same cell
        {5, 7, 2, 2, Direction::DOWN},                                   // below, left edges equal
        {5, 3, 2, 2, Direction::UP},     {7, 5, 2, 2, Direction::RIGHT}, // top edges equal
        {3, 5, 2, 2, Direction::LEFT},   {4, 7, 3, 2, Direction::DOWN},  // only the right edges equal
        {7, 4, 2, 3, Direction::RIGHT},                                  // only the bottom edges equal
        {8, 8, 2, 2, Direction::NONE},                                   // diagonal, no common edge
        {20, 20, 1, 1, Direction::NONE},                                 // far away: touching is not asked
    };
    TestSprite self;
    self.col = 5;
    self.row = 5;
    for (const Case& c : cases) {
        TestSprite other;
        other.col = c.col;
        other.row = c.row;
        other.width = c.width;
        other.height = c.height;
        EXPECT_EQ(self.sideTowards(other), c.side) << c.col << "," << c.row;
    }
}

TEST(SpriteGeometry, IsWithinNeedsTheWholeRectangle)
{
    TestSprite hero, tile;
    hero.col = 5;
    hero.row = 5;
    tile.col = 4;
    tile.row = 5;
    tile.width = 3;
    tile.height = 2;
    // The hero spans columns 5 to 6 and rows 5 to 6, inside the tile's columns 4 to 6 and rows 5
    // to 6. At row 6 it reaches row 7 and falls outside.
    EXPECT_TRUE(hero.isWithin(tile));
    EXPECT_FALSE(tile.isWithin(hero));
    hero.row = 6;
    EXPECT_FALSE(hero.isWithin(tile));
}

TEST(SpriteRules, ShareTable)
{
    using C = CollisionCategory;
    struct Case {
        C self, other;
        bool share;
    };
    // The table is not symmetric: a BLOCK may share with a HOLE but a HOLE may not share with a
    // BLOCK. NONE on either side always shares.
    const Case cases[] = {
        {C::HERO, C::HERO, false},  {C::HERO, C::BLOCK, false},  {C::HERO, C::HOLE, false},
        {C::HERO, C::FLOOR, true},  {C::HERO, C::RAISED, true},  {C::HERO, C::PROP, true},
        {C::BLOCK, C::HERO, false}, {C::BLOCK, C::BLOCK, false}, {C::BLOCK, C::RAISED, false},
        {C::BLOCK, C::HOLE, true},  {C::HOLE, C::BLOCK, false},  {C::RAISED, C::HERO, false},
        {C::RAISED, C::HOLE, true}, {C::FLOOR, C::HERO, true},   {C::FLOOR, C::BLOCK, true},
        {C::PROP, C::BLOCK, true},  {C::NONE, C::HERO, true},    {C::BLOCK, C::NONE, true},
    };
    for (const Case& c : cases) {
        TestSprite a(c.self), b(c.other);
        EXPECT_EQ(a.canShareCellWith(&b), c.share) << int(c.self) << " with " << int(c.other);
    }
}

TEST(SpriteRules, EnterTable)
{
    using C = CollisionCategory;
    struct Case {
        C self;
        int cell;
        bool enter;
    };
    // Cell types are cast from plain ints, including values such as -1, 7 and 9. Only HERO and
    // BLOCK refuse any of the values tested.
    const Case cases[] = {
        {C::HERO, 0, true},   {C::HERO, 1, false}, {C::HERO, 2, true},   {C::HERO, 3, false},
        {C::HERO, 4, true},   {C::HERO, 7, false}, {C::BLOCK, 0, true},  {C::BLOCK, 1, false},
        {C::BLOCK, 2, false}, {C::BLOCK, 3, true}, {C::BLOCK, 4, true},  {C::BLOCK, -1, false},
        {C::FLOOR, 1, true},  {C::HOLE, 2, true},  {C::RAISED, 3, true}, {C::NONE, 9, true},
    };
    for (const Case& c : cases) {
        TestSprite s(c.self);
        EXPECT_EQ(s.canEnterCellType(static_cast<CellType>(c.cell)), c.enter) << int(c.self) << " on " << c.cell;
    }
}

TEST_F(SpriteTest, SpriteLinesReadBackAsWritten)
{
    struct Case {
        const char* line; // after the keyword
        const char* written;
        ActivationMode mode;
        bool initiallyActive;
        int activateFlag, deactivateFlag;
    };
    // Extra whitespace, tabs and CRLF are accepted on reading, and writing normalises them. A
    // value word other than T reads as F, as "x" does here.
    const Case cases[] = {
        {"--> a.ani 3 4 ACTIVE [ one ]\n", "SLIDEBLOCK --> a.ani 3 4 ACTIVE [ one ] \n", ActivationMode::ACTIVE, true,
         -1, -1},
        {"--> a.ani 3 4 INACTIVE < 12 T | -1 T > [ two ]",
         "SLIDEBLOCK --> a.ani 3 4 INACTIVE < 12 T | -1 T > [ two ] \n", ActivationMode::INACTIVE, false, 12, -1},
        {"  -->\ta.ani 0 23 RESPAWN < 4 T | 5 F > [ three ]\r\n",
         "SLIDEBLOCK --> a.ani 0 23 RESPAWN < 4 T | 5 F > [ three ] \n", ActivationMode::RESPAWN, false, 4, 5},
        // Numbers outside the flags are kept, so the area saves back unchanged.
        {"--> missing.ani 28 0 INACTIVE < 150 F | -7 x > [ four ]",
         "SLIDEBLOCK --> missing.ani 28 0 INACTIVE < 150 F | -7 F > [ four ] \n", ActivationMode::INACTIVE, false, 150,
         -7},
    };
    for (const Case& c : cases) {
        TestSprite s;
        loadLine(s, c.line);
        EXPECT_EQ(saved(s), c.written);
        EXPECT_EQ(s.activationMode, c.mode);
        EXPECT_EQ(s.initiallyActive, c.initiallyActive);
        EXPECT_EQ(s.active, c.initiallyActive);
        EXPECT_EQ(s.activateFlag, c.activateFlag);
        EXPECT_EQ(s.deactivateFlag, c.deactivateFlag);
        // The reset has put the sprite on its start cell.
        EXPECT_EQ(s.col, s.startCol);
        EXPECT_EQ(s.row, s.startRow);
        // Loading resets the sprite to its start cell. For (3, 4) that is x = 20*3+20 = 80 and y =
        // 18*4+15 = 87.
        EXPECT_EQ(s.x, fix(20 * s.startCol + 20));
        EXPECT_EQ(s.y, fix(18 * s.startRow + 15));
        EXPECT_TRUE(listedAt(&s, s.startCol, s.startRow));
        EXPECT_EQ(s.resets, 1);
    }
}

TEST_F(SpriteTest, DamagedLinesReadBackAsTheyWereWritten)
{
    struct Case {
        const char* line; // after the keyword
        const char* written;
    };
    const Case cases[] = {
        // The line ends after the name: start cell 0, 0, always active.
        {"--> a.ani", "SLIDEBLOCK --> a.ani 0 0 ACTIVE [ - ] \n"},
        // A word where a number belongs stops the line there.
        {"--> a.ani 2 x RESPAWN < 4 T | 5 F > [ o ]", "SLIDEBLOCK --> a.ani 2 0 ACTIVE [ - ] \n"},
        // Lost flag numbers are no flag, never flag 0.
        {"--> a.ani 1 1 INACTIVE < 3", "SLIDEBLOCK --> a.ani 1 1 INACTIVE < 3 F | -1 F > [ - ] \n"},
        {"--> a.ani 1 1 RESPAWN < ? T | 5 T > [ o ]", "SLIDEBLOCK --> a.ani 1 1 RESPAWN < -1 F | -1 F > [ - ] \n"},
        // Start cells far outside the grid are kept, and never placed.
        {"--> a.ani -3 99999999999 ACTIVE [ o ]", "SLIDEBLOCK --> a.ani -3 2147483647 ACTIVE [ o ] \n"},
        {"--> a.ani -2147483648 5000 ACTIVE [ o ]", "SLIDEBLOCK --> a.ani -2147483648 5000 ACTIVE [ o ] \n"},
    };
    AreaGrid* grid = AreaGrid::instance();
    for (const Case& c : cases) {
        // Cleared so that the check over every cell below sees only this case.
        grid->clear();
        TestSprite first;
        loadLine(first, c.line);
        const std::string text = saved(first);
        EXPECT_EQ(text, c.written) << c.line;
        TestSprite second;
        loadLine(second, text.substr(text.find(' ')));
        EXPECT_EQ(saved(second), text) << c.line;
        if (!AreaGrid::isInside(first.startCol, first.startRow)) {
            for (const GridCell& cell : grid->live)
                EXPECT_TRUE(cell.occupants.empty()) << c.line;
        }
    }
}

TEST_F(SpriteTest, AnActiveWordKeepsTheEarlierActivationFields)
{
    TestSprite s;
    loadLine(s, "--> a.ani 1 1 RESPAWN < 4 T | 5 F > [ o ]");
    // A second line with only ACTIVE sets initiallyActive and leaves the mode and both flags from
    // the earlier RESPAWN line.
    loadLine(s, "--> a.ani 1 1 ACTIVE [ o ]");
    EXPECT_TRUE(s.initiallyActive);
    EXPECT_EQ(s.activationMode, ActivationMode::RESPAWN);
    EXPECT_EQ(s.activateFlag, 4);
    EXPECT_EQ(s.deactivateFlag, 5);
}

TEST_F(SpriteTest, UnreadableNamesAreNeverWritten)
{
    // An empty name, or one with a space or a tab, could not be read back as one word, so save
    // refuses it and writes nothing at all.
    for (const char* name : {"", "two words", "tab\there"}) {
        TestSprite s;
        s.graphicsName = name;
        std::ostringstream out;
        EXPECT_FALSE(s.save(out, 0)) << '"' << name << '"';
        EXPECT_EQ(out.str(), "");
    }
    TestSprite s;
    s.graphicsName = "a.ani";
    // A type value outside the known kinds also refuses the save.
    s.type = static_cast<SpriteType>(18);
    std::ostringstream out;
    EXPECT_FALSE(s.save(out, 0));
}

TEST_F(SpriteTest, GraphicsOpenOnlyFromABareNameOfAFile)
{
    scratch.write("data/sub/a.ani", kAnimation);
    TestSprite s;
    s.graphicsName = "a.ani";
    s.loadGraphics();
    ASSERT_NE(s.animation, nullptr);
    ASSERT_NE(s.soundSet, nullptr);
    EXPECT_EQ(Scene::instance()->drawList().size(), 1u);

    // Every name that does not open drops the old animation and its slot.
    for (const char* name : {"", "sub", "sub/a.ani", "../data/a.ani", "missing.ani"}) {
        s.graphicsName = "a.ani";
        s.loadGraphics();
        ASSERT_NE(s.animation, nullptr);
        s.graphicsName = name;
        s.loadGraphics();
        EXPECT_EQ(s.animation, nullptr) << name;
        EXPECT_EQ(s.soundSet, nullptr) << name;
        EXPECT_TRUE(Scene::instance()->drawList().empty()) << name;
        // Still reset onto its start cell.
        EXPECT_TRUE(listedAt(&s, 0, 0));
    }
}

TEST_F(SpriteTest, SyncRoundsToTheNearestPixelHalvesUp)
{
    struct Case {
        int32_t raw;
        int pixel;
    };
    const Case cases[] = {
        {(40 << 16) + 0x8000, 41}, {(40 << 16) + 0x7fff, 40}, {-0x8000, 0}, {-0x8001, -1}, {(7 << 16) + 0xc000, 8},
    };
    TestSprite s;
    s.graphicsName = "a.ani";
    s.loadGraphics();
    ASSERT_NE(s.animation, nullptr);
    for (const Case& c : cases) {
        s.x.v = c.raw;
        s.y.v = c.raw;
        // The layer is copied to the shown frame along with the position.
        s.layer = 3;
        s.syncAnimation();
        Texture* shown = s.animation->frameAt(0);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->x, c.pixel) << c.raw;
        EXPECT_EQ(shown->y, c.pixel) << c.raw;
        EXPECT_EQ(shown->layer, 3);
    }
}

TEST_F(SpriteTest, RespawnSpriteFollowsItsFlagsAndComesBackAtItsStart)
{
    FlagManager* flags = FlagManager::instance();
    AreaGrid* grid = AreaGrid::instance();
    TestSprite s;
    loadLine(s, "--> a.ani 3 4 RESPAWN < 4 T | 5 F > [ o ]");
    ASSERT_NE(s.animation, nullptr);
    EXPECT_FALSE(s.active);
    EXPECT_FALSE(s.animation->visible);

    // Flag 5 is the deactivate flag, so setting it alone does not activate the sprite.
    flags->flags[5] = true;
    s.updateActivation();
    EXPECT_FALSE(s.active);

    // Moved away while inactive; activation brings it back to its start.
    ASSERT_TRUE(grid->tryMove(&s, 8, 4, true));
    // col is set by hand to match the move just made in the grid.
    s.col = 8;
    flags->flags[4] = true;
    s.updateActivation();
    EXPECT_TRUE(s.active);
    EXPECT_TRUE(s.animation->visible);
    EXPECT_EQ(s.col, 3);
    EXPECT_TRUE(listedAt(&s, 3, 4));
    EXPECT_FALSE(listedAt(&s, 8, 4));

    s.updateActivation(); // flag 5 still set: stays
    EXPECT_TRUE(s.active);
    // Flag 5 now matches the F asked for, so the sprite deactivates, stays listed at its cell and
    // is hidden.
    flags->flags[5] = false;
    s.updateActivation();
    EXPECT_FALSE(s.active);
    EXPECT_FALSE(s.animation->visible);
    EXPECT_TRUE(listedAt(&s, 3, 4)); // deactivated in place
}

TEST_F(SpriteTest, ActivationByFlagNumber)
{
    struct Case {
        const char* line;
        bool afterOn;  // after a pass with every flag set
        bool afterOff; // then after a pass with every flag clear
    };
    // Each line is run through one pass with every flag set and then one with every flag clear.
    const Case cases[] = {
        // Deactivate flag -1: once on, on for good.
        {"--> a.ani 1 1 INACTIVE < 7 T | -1 F > [ o ]", true, true},
        {"--> a.ani 1 1 INACTIVE < 7 T | 7 F > [ o ]", true, false},
        // Numbers outside the flags are no flag, whatever value they ask for.
        {"--> a.ani 1 1 INACTIVE < 100 F | -1 F > [ o ]", false, false},
        {"--> a.ani 1 1 INACTIVE < -5 F | -1 F > [ o ]", false, false},
        {"--> a.ani 1 1 ACTIVE [ o ]", true, true},
    };
    FlagManager* flags = FlagManager::instance();
    for (const Case& c : cases) {
        TestSprite s;
        loadLine(s, c.line);
        // Assigned through references, so every entry of the flag array is changed in place.
        for (bool& f : flags->flags)
            f = true;
        s.updateActivation();
        EXPECT_EQ(s.active, c.afterOn) << c.line;
        for (bool& f : flags->flags)
            f = false;
        s.updateActivation();
        EXPECT_EQ(s.active, c.afterOff) << c.line;
    }
}

TEST_F(SpriteTest, DeletingASpriteTakesItOutOfTheGrid)
{
    AreaGrid* grid = AreaGrid::instance();
    TestSprite* s = new TestSprite();
    s->startCol = 2;
    s->startRow = 2;
    s->reset();
    // A second reset lists the sprite twice. Deleting it must still empty every cell of its 2x2
    // footprint at (2, 2).
    s->reset(); // listed twice, as a second reset leaves it
    delete s;
    for (int c = 2; c < 4; ++c)
        for (int r = 2; r < 4; ++r)
            EXPECT_TRUE(grid->live[AreaGrid::cellIndex(c, r)].occupants.empty());
}

TEST_F(SpriteTest, PropsAreNeverPlacedInTheGrid)
{
    // A PROP is never placed in the grid, but its reset still sets direction DOWN, layer 5 and the
    // IDLE state.
    TestSprite s(CollisionCategory::PROP);
    s.startCol = 2;
    s.startRow = 2;
    s.reset();
    EXPECT_FALSE(listedAt(&s, 2, 2));
    EXPECT_EQ(s.direction, Direction::DOWN);
    EXPECT_EQ(s.layer, 5);
    EXPECT_EQ(s.state, SpriteState::IDLE);
}

} // namespace
