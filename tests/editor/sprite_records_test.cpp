// Conversions between sprites and sprite records: the defaults, the round
// trip of every sprite type through the factory and back, the values the
// conversions hold to a safe range, and applying an edited record.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>
#include <vector>
#include <functional>
#include <string>
#include <typeinfo>

#include "editor/sprite_records.h"
#include "ipc/ipc_packet.h"
#include "runtime/core/input.h"
#include "runtime/scene/scene.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/floor_tiles.h"
#include "runtime/world/hero.h"
#include "runtime/world/moving_blocks.h"
#include "runtime/world/sprite.h"
#include "runtime/world/sprite_manager.h"
#include "runtime/world/struck_blocks.h"
#include "support/packet_records.h"
#include "support/sprite_world.h"
#include "support/test_env.h"

using ipc::SpriteRecord;

namespace {

// Zeroes the record before initSpriteRecord fills it, because initSpriteRecord leaves the title
// and typeSelectable as it finds them; each test starts from an empty title and typeSelectable 0.
SpriteRecord defaults()
{
    SpriteRecord r{};
    initSpriteRecord(r);
    return r;
}

// Each test runs in the world SpriteWorldTest sets up, with a scratch directory held for the
// test's lifetime.
class SpriteRecords : public SpriteWorldTest {
protected:
    // Deletes a sprite the factory made, unless it is the hero.
    static void release(Sprite* s)
    {
        // A hero record hands back the Hero singleton itself rather than a new object, so deleting
        // it would free the instance Hero::instance() still returns; null and the hero are both
        // left alone.
        if (s && s != Hero::instance())
            delete s;
    }

    ScratchDir scratch;
};

} // namespace

TEST_F(SpriteRecords, DefaultsAreThoseOfANewSlideBlockAndLeaveTitleAndTypeSelectable)
{
    SpriteRecord r;
    // Filling every byte with 0x5A means any field initSpriteRecord forgets to set shows the
    // pattern instead of passing by being zero.
    std::memset(&r, 0x5A, sizeof r);
    // The title and typeSelectable get their own values so the checks below show both survive the
    // reset untouched.
    ipc::writeText(r.title, "kept");
    r.typeSelectable = 1;
    initSpriteRecord(r);

    EXPECT_EQ(ipc::readText(r.title), "kept");
    EXPECT_EQ(r.typeSelectable, 1);
    // These are the fields whose default is -1: the id, the start cell, and every flag number,
    // destination and size.
    const std::int32_t minusOne[] = {r.id,
                                     r.x,
                                     r.y,
                                     r.activateFlag,
                                     r.deactivateFlag,
                                     r.destXOrWidth,
                                     r.destYOrHeight,
                                     r.blockSwitchOnFlag,
                                     r.blockResetFlag,
                                     r.tileSwitchOnFlag,
                                     r.tileResetFlag};
    for (std::int32_t v : minusOne)
        EXPECT_EQ(v, -1);
    // Every one-byte true/false field defaults to 1.
    const std::uint8_t trueFlags[] = {r.activateValue,      r.deactivateValue, r.springUp,          r.deformUp,
                                      r.blockSwitchOnValue, r.blockResetValue, r.tileSwitchOnValue, r.tileResetValue};
    for (std::uint8_t v : trueFlags)
        EXPECT_EQ(v, 1);
    EXPECT_EQ(r.direction, 1);
    // Type 2 is the slide block's type, matching the slide.ani graphics checked next.
    EXPECT_EQ(r.type, 2);
    EXPECT_EQ(ipc::readText(r.graphicsName), "slide.ani");
    EXPECT_EQ(r.activationMode, 0);
    EXPECT_EQ(r.blockSwitchMode, 0);
    EXPECT_EQ(r.blockHitMode, 0);
    EXPECT_EQ(r.tileSwitchMode, 0);
    EXPECT_EQ(r.tileOverlap, 0);
    EXPECT_EQ(r.tileSpriteType, 1);
    EXPECT_EQ(r.tileBlockStop, 0);
    EXPECT_EQ(r.tiltCounter, 0);
}

// Every type made from a record with its own fields set away from the
// defaults gives back exactly that record, and is an object of its class.
TEST_F(SpriteRecords, EveryTypeRoundTripsThroughTheFactory)
{
    // One entry per sprite type: the type value, a check that the factory's object has the
    // expected class, and a setter for the fields only that type carries.
    struct Case {
        SpriteType type;
        std::function<bool(const Sprite*)> isClass;
        std::function<void(SpriteRecord&)> typeFields; // the type's own record fields
    };
    // The null pointer passed in only carries its static type T; the returned predicate tests
    // class membership with dynamic_cast<const T*>.
    auto is = [](auto* probe) {
        using T = std::remove_pointer_t<decltype(probe)>;
        return [](const Sprite* s) { return dynamic_cast<const T*>(s) != nullptr; };
    };
    // Used for types with no record fields of their own, so only the common fields are varied.
    auto none = [](SpriteRecord&) {};
    const Case cases[] = {
        {SpriteType::HERO, is((Hero*)nullptr), [](SpriteRecord& r) { r.direction = 4; }},
        {SpriteType::SLIDEBLOCK, is((SlideBlock*)nullptr), none},
        {SpriteType::SMASHBLOCK, is((SmashBlock*)nullptr), none},
        {SpriteType::REACTIONBLOCK, is((ReactionBlock*)nullptr), none},
        {SpriteType::SPRING, is((Spring*)nullptr), [](SpriteRecord& r) { r.springUp = 0; }},
        {SpriteType::TILTBLOCK, is((TiltBlock*)nullptr),
         [](SpriteRecord& r) {
             r.destXOrWidth = 3;
             r.destYOrHeight = 4;
         }},
        {SpriteType::SWITCHBLOCK, is((SwitchBlock*)nullptr),
         [](SpriteRecord& r) {
             r.blockSwitchOnFlag = 12;
             r.blockSwitchOnValue = 0;
             r.blockResetFlag = 13;
             r.blockResetValue = 0;
             r.blockSwitchMode = 1;
             r.blockHitMode = 2;
         }},
        {SpriteType::DETONATOR, is((Detonator*)nullptr), none},
        {SpriteType::DYNAMITE, is((Dynamite*)nullptr), none},
        {SpriteType::TILT, is((TiltTile*)nullptr), [](SpriteRecord& r) { r.tiltCounter = 7; }},
        {SpriteType::SWITCHTILE, is((SwitchTile*)nullptr),
         [](SpriteRecord& r) {
             r.tileSwitchOnFlag = 20;
             r.tileSwitchOnValue = 0;
             r.tileResetFlag = 21;
             r.tileResetValue = 0;
             r.tileSwitchMode = 1;
             r.tileOverlap = 1;
             r.tileSpriteType = 16;
             r.tileBlockStop = 1;
         }},
        {SpriteType::HOLE, is((Hole*)nullptr), none},
        {SpriteType::TELEPORT, is((Teleport*)nullptr),
         [](SpriteRecord& r) {
             r.destXOrWidth = 17;
             r.destYOrHeight = -1;
         }},
        {SpriteType::DEFORM, is((DeformTile*)nullptr), [](SpriteRecord& r) { r.deformUp = 0; }},
        {SpriteType::PROP, is((Prop*)nullptr), none},
        {SpriteType::ORBABLOCK, is((SlideBlock*)nullptr), none},
        {SpriteType::ORBATILT, is((TiltBlock*)nullptr),
         [](SpriteRecord& r) {
             r.destXOrWidth = 1;
             r.destYOrHeight = 2;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(spriteTypeName(c.type));
        SpriteRecord r = defaults();
        r.type = static_cast<std::int32_t>(c.type);
        // The hero gets id 0 and every other type id 9; the byte comparison below expects
        // whichever was set to come back.
        r.id = c.type == SpriteType::HERO ? 0 : 9;
        r.x = 5;
        r.y = 6;
        // For the hero, direction is its own type field and gets 4 from typeFields afterwards; for
        // the rest, 2 is set only to be overwritten by the reset after loading.
        r.direction = c.type == SpriteType::HERO ? 1 : 2; // the hero's is a type field below
        ipc::writeText(r.graphicsName, "thing.ani");
        // The activation fields are moved away from their defaults of 0, -1 and 1 so a conversion
        // that drops them fails the comparison.
        r.activationMode = 2;
        r.activateFlag = 3;
        r.activateValue = 0;
        r.deactivateFlag = 99;
        r.deactivateValue = 0;
        c.typeFields(r);

        // For HERO this returns the Hero singleton, so the round trip also covers writing into the
        // one existing hero.
        Sprite* s = createSpriteFromRecord(r);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(c.isClass(s));
        EXPECT_EQ(s->type, c.type);
        EXPECT_EQ(s->col, 5); // the graphics load put it on its start cell
        EXPECT_EQ(s->row, 6);
        // The reset that ends the graphics load chooses a non-hero sprite's
        // direction, so the record's is not expected back.
        SpriteRecord expected = r;
        // Only the direction is taken from the built sprite; every other byte of the record must
        // match what went in.
        if (c.type != SpriteType::HERO)
            expected.direction = static_cast<std::int32_t>(s->direction);
        EXPECT_TRUE(sameBytes(makeSpriteRecord(*s), expected));
        // Freed here so each case leaves SpriteWorldTest's world as it found it; release skips the
        // hero.
        release(s);
    }
}

TEST_F(SpriteRecords, AHeroRecordTakesTheOneHeroAndItsFacingNotItsDirection)
{
    Hero* hero = Hero::instance();
    // Direction and initial facing are set to different values so the record shows which one it
    // carries: UP is written as 1.
    hero->direction = Direction::LEFT;
    hero->initialFacing = Direction::UP;
    EXPECT_EQ(makeSpriteRecord(*hero).direction, 1); // the facing, not the current direction

    SpriteRecord r = defaults();
    r.type = 1;
    r.id = 4; // taken as the record has it
    r.direction = 2;
    // The record's direction 2 comes out as LEFT, and the hero is reused in place, not added to
    // the sprite manager.
    EXPECT_EQ(createSpriteFromRecord(r), hero);
    EXPECT_EQ(hero->id, 4);
    EXPECT_EQ(hero->initialFacing, Direction::LEFT);
    EXPECT_TRUE(SpriteManager::instance()->sprites.empty());

    // With no hero instance left, a hero record has nothing to fill and the factory returns null.
    Hero::destroy();
    EXPECT_EQ(createSpriteFromRecord(r), nullptr);
}

// What comes from the form is held to what the runtime can work with.
TEST_F(SpriteRecords, ValuesOutsideTheirRangeAreHeld)
{
    struct Case {
        const char* what;
        SpriteType type;
        std::function<void(SpriteRecord&)> edit;
        std::function<void(const SpriteRecord&)> check; // on the record made back
    };
    // Each case edits one out-of-range value, builds the sprite, and checks the record read back:
    // hero facing 9 becomes 1 but -1 (none chosen) stays, tilt sizes are held to 1..30 wide and
    // 1..25 high, start cells to -1..29 and -1..24.
    const Case cases[] = {
        {"hero facing", SpriteType::HERO, [](SpriteRecord& r) { r.direction = 9; },
         [](const SpriteRecord& r) { EXPECT_EQ(r.direction, 1); }},
        {"hero facing not chosen", SpriteType::HERO, [](SpriteRecord& r) { r.direction = -1; },
         [](const SpriteRecord& r) { EXPECT_EQ(r.direction, -1); }},
        {"activation", SpriteType::PROP, [](SpriteRecord& r) { r.activationMode = -1; },
         [](const SpriteRecord& r) { EXPECT_EQ(r.activationMode, 0); }},
        {"block modes", SpriteType::SWITCHBLOCK,
         [](SpriteRecord& r) {
             r.blockSwitchMode = 3;
             r.blockHitMode = -1;
         },
         [](const SpriteRecord& r) {
             EXPECT_EQ(r.blockSwitchMode, 0);
             EXPECT_EQ(r.blockHitMode, 0);
         }},
        {"tile modes", SpriteType::SWITCHTILE,
         [](SpriteRecord& r) {
             r.tileSwitchMode = 2;
             r.tileOverlap = -1;
             r.tileSpriteType = 18;
         },
         [](const SpriteRecord& r) {
             EXPECT_EQ(r.tileSwitchMode, 0);
             EXPECT_EQ(r.tileOverlap, 0);
             EXPECT_EQ(r.tileSpriteType, 1);
         }},
        {"any kind presses the tile", SpriteType::SWITCHTILE, [](SpriteRecord& r) { r.tileSpriteType = 0; },
         [](const SpriteRecord& r) { EXPECT_EQ(r.tileSpriteType, 0); }},
        {"tilt block too small", SpriteType::TILTBLOCK,
         [](SpriteRecord& r) {
             r.destXOrWidth = -1;
             r.destYOrHeight = 0;
         },
         [](const SpriteRecord& r) {
             EXPECT_EQ(r.destXOrWidth, 1);
             EXPECT_EQ(r.destYOrHeight, 1);
         }},
        {"tilt block too large", SpriteType::ORBATILT,
         [](SpriteRecord& r) {
             r.destXOrWidth = 31;
             r.destYOrHeight = 1000000;
         },
         [](const SpriteRecord& r) {
             EXPECT_EQ(r.destXOrWidth, 30);
             EXPECT_EQ(r.destYOrHeight, 25);
         }},
        {"flags outside 0..99 are kept", SpriteType::SLIDEBLOCK,
         [](SpriteRecord& r) {
             r.activateFlag = 100;
             r.deactivateFlag = -7;
         },
         [](const SpriteRecord& r) {
             EXPECT_EQ(r.activateFlag, 100);
             EXPECT_EQ(r.deactivateFlag, -7);
         }},
        {"any nonzero byte is true", SpriteType::SPRING, [](SpriteRecord& r) { r.springUp = 0x80; },
         [](const SpriteRecord& r) { EXPECT_EQ(r.springUp, 1); }},
        // Start cells from a result packet stay within the grid (-1: not
        // placed yet), so no pixel position worked out from them overflows.
        {"start cell far right and below", SpriteType::SLIDEBLOCK,
         [](SpriteRecord& r) {
             r.x = INT32_MAX;
             r.y = 1 << 30;
         },
         [](const SpriteRecord& r) {
             EXPECT_EQ(r.x, 29);
             EXPECT_EQ(r.y, 24);
         }},
        {"start cell far left and above", SpriteType::HERO,
         [](SpriteRecord& r) {
             r.x = INT32_MIN;
             r.y = -2;
         },
         [](const SpriteRecord& r) {
             EXPECT_EQ(r.x, -1);
             EXPECT_EQ(r.y, -1);
         }},
        {"start cell on the grid's edges", SpriteType::PROP,
         [](SpriteRecord& r) {
             r.x = 29;
             r.y = 0;
         },
         [](const SpriteRecord& r) {
             EXPECT_EQ(r.x, 29);
             EXPECT_EQ(r.y, 0);
         }},
    };
    // Every case starts from the defaults, so only the edited field differs from a record known to
    // build.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteRecord r = defaults();
        r.type = static_cast<std::int32_t>(c.type);
        c.edit(r);
        Sprite* s = createSpriteFromRecord(r);
        ASSERT_NE(s, nullptr);
        // The check runs on the record made back from the sprite, so it sees the value the sprite
        // kept, not the one the form sent.
        c.check(makeSpriteRecord(*s));
        release(s);
    }
}

TEST_F(SpriteRecords, RecordsThatMakeNoSprite)
{
    struct Case {
        const char* what;
        std::function<void(SpriteRecord&)> edit;
    };
    const Case cases[] = {
        {"type 0", [](SpriteRecord& r) { r.type = 0; }},
        {"type 18", [](SpriteRecord& r) { r.type = 18; }},
        {"type -1", [](SpriteRecord& r) { r.type = -1; }},
        {"empty graphics name", [](SpriteRecord& r) { ipc::writeText(r.graphicsName, ""); }},
        {"graphics name with a blank", [](SpriteRecord& r) { ipc::writeText(r.graphicsName, "a b.ani"); }},
        {"hero with a blank in its name",
         [](SpriteRecord& r) {
             r.type = 1;
             ipc::writeText(r.graphicsName, "my hero.ani");
         }},
    };
    // The hero's name is set first so the end of the test can show the refused hero record left it
    // untouched.
    Hero::instance()->graphicsName = "hero.ani";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteRecord r = defaults();
        c.edit(r);
        // Null for every case means there is no object to release.
        EXPECT_EQ(createSpriteFromRecord(r), nullptr);
    }
    EXPECT_EQ(Hero::instance()->graphicsName, "hero.ani"); // the refused hero record touched nothing
}

TEST_F(SpriteRecords, LongGraphicsNamesAreCutToTheField)
{
    // Built directly rather than through the factory, so a 60-character name can be set without
    // any name check applying.
    SlideBlock s;
    s.graphicsName = std::string(60, 'g');
    SpriteRecord r = makeSpriteRecord(s);
    // The name is cut to 51 characters and byte 51 holds the terminator, so the field always reads
    // back as a terminated string.
    EXPECT_EQ(ipc::readText(r.graphicsName), std::string(51, 'g'));
    EXPECT_EQ(r.graphicsName[51], '\0');
}

TEST_F(SpriteRecords, ANewSpringStandsAlone)
{
    SpriteRecord r = defaults();
    r.type = 5;
    // Type 5 is the spring; the factory never gives it a partner, which only pairSpringsAsSaved or
    // loading an area sets.
    Sprite* s = createSpriteFromRecord(r);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(static_cast<Spring*>(s)->partner, nullptr);
    release(s);
}

TEST_F(SpriteRecords, AnEditedStartCellFromAPacketIsHeldWithinTheGrid)
{
    // A teleport built directly, with no start cell of its own, gives the record to edit.
    Teleport t;
    SpriteRecord r = makeSpriteRecord(t);
    // INT32_MIN + 1 is held to -1 (not placed) and INT32_MAX to the last row, so no pixel position
    // later derived from the cell can overflow.
    r.x = INT32_MIN + 1;
    r.y = INT32_MAX;
    applySpriteRecord(t, r);
    EXPECT_EQ(t.startCol, -1);
    EXPECT_EQ(t.startRow, GRID_ROWS - 1);
}

TEST_F(SpriteRecords, SpringsPairAsTheSavedAreaReadsThem)
{
    // Spring, spring, block, spring, spring, spring: as written and read back,
    // the first two pair, then the next two, and the last stands alone.
    const int kinds[] = {5, 5, 2, 5, 5, 5};
    // Every entry shares the start cell (1, 1); only the order of types matters for pairing.
    for (int kind : kinds) {
        SpriteRecord r = defaults();
        r.type = kind;
        r.x = 1;
        r.y = 1;
        SpriteManager::instance()->add(createSpriteFromRecord(r));
    }
    // Springs pair in list order, two at a time, skipping the non-springs between them: indices 0
    // and 1, then 3 and 4, and 5 has nothing left to pair with.
    pairSpringsAsSaved();
    // Maps each list entry to the index of its partner: -2 for a non-spring, -1 for a spring with
    // no partner or one not in the list.
    auto partnerIndex = [](const std::vector<Sprite*>& list) {
        std::vector<int> out;
        for (Sprite* s : list) {
            const Spring* spring = dynamic_cast<const Spring*>(s);
            int at = -2; // not a spring
            if (spring) {
                at = -1;
                for (std::size_t i = 0; i < list.size(); ++i)
                    if (list[i] == spring->partner)
                        at = static_cast<int>(i);
            }
            out.push_back(at);
        }
        return out;
    };
    const std::vector<int> paired = partnerIndex(SpriteManager::instance()->sprites);
    EXPECT_EQ(paired, (std::vector<int>{1, 0, -2, 4, 3, -1}));

    // The area reader pairs the written lines the same way.
    Hero::instance()->graphicsName = "hero.ani";
    std::ostringstream out;
    // Writing out and reading back compares the pairing the loader makes itself against the one
    // pairSpringsAsSaved gave before.
    ASSERT_TRUE(SpriteManager::instance()->save(out, 0));
    SpriteManager::instance()->clear();
    std::istringstream in(out.str());
    SpriteManager::instance()->load(in);
    EXPECT_EQ(partnerIndex(SpriteManager::instance()->sprites), paired);

    // Pairing again after a change follows the new order.
    SpriteManager::instance()->remove(SpriteManager::instance()->sprites[2]);
    // With the block at index 2 removed, the same springs pair as before, but every index after it
    // drops by one: {1, 0, 3, 2, -1}.
    pairSpringsAsSaved();
    EXPECT_EQ(partnerIndex(SpriteManager::instance()->sprites), (std::vector<int>{1, 0, 3, 2, -1}));
}

TEST_F(SpriteRecords, ApplyingAnEditedRecord)
{
    Teleport t;
    t.id = 3;
    t.startCol = 2;
    t.startRow = 2;
    // The current column is set away from the start column so applying the record can be seen to
    // put the sprite back on its start cell.
    t.col = 8; // moved during play; the edit puts it back
    t.graphicsName = "teleport.ani";
    t.initiallyActive = true;

    // A record of another type changes nothing.
    SpriteRecord other = makeSpriteRecord(t);
    // Type 12 differs from the teleport's, so the whole record is ignored: not even the new id 40
    // is taken.
    other.type = 12;
    other.id = 40;
    applySpriteRecord(t, other);
    EXPECT_EQ(t.id, 3);
    EXPECT_EQ(t.col, 8);

    SpriteRecord r = makeSpriteRecord(t);
    r.id = 11;
    r.x = 4;
    r.y = 5;
    // Activation mode 1 is INACTIVE; applying it changes the mode but leaves initiallyActive as it
    // was.
    r.activationMode = 1; // INACTIVE: the sprite keeps the initiallyActive it had
    r.destXOrWidth = 20;
    r.destYOrHeight = 21;
    // A name with a blank is refused on its own: the old name stays while the id, cells and target
    // from the same record are still applied, unlike createSpriteFromRecord, which makes no sprite
    // at all for such a name.
    ipc::writeText(r.graphicsName, "tele 2.ani"); // refused: the old name stays
    applySpriteRecord(t, r);
    EXPECT_EQ(t.id, 11);
    EXPECT_EQ(t.startCol, 4);
    EXPECT_EQ(t.col, 4);
    EXPECT_EQ(t.row, 5);
    EXPECT_EQ(t.activationMode, ActivationMode::INACTIVE);
    EXPECT_TRUE(t.initiallyActive);
    EXPECT_EQ(t.targetCol, 20);
    EXPECT_EQ(t.targetRow, 21);
    EXPECT_EQ(t.graphicsName, "teleport.ani");

    // Without the blank the same record's name is accepted.
    ipc::writeText(r.graphicsName, "tele2.ani");
    applySpriteRecord(t, r);
    EXPECT_EQ(t.graphicsName, "tele2.ani");
}
