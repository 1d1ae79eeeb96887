// A flag number lost from a damaged option block (the block cut short, or a
// word without digits where the number stands) is "no flag", -1, in every
// reader that takes one: never flag 0, the door flag.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/scene/animated_texture.h"
#include "runtime/sound/sound_trigger.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/floor_tiles.h"
#include "runtime/world/struck_blocks.h"
#include "support/block_world.h"

namespace {

using S = SpriteState;

class LostFlagNumbers : public BlockWorld {
protected:
    // Returns a reference into the FlagManager singleton's flags array, so each check reads the
    // live value. n is not range-checked here, so it must stay below FLAG_COUNT.
    static bool& flag(int n) { return FlagManager::instance()->flags[n]; }
};

// The flag numbers a reader took from `text`, and what its writer gives back.
struct Read {
    // Holds one entry per flag field the reader fills, in the order its lambda lists them. It is
    // compared whole against Case::flags, so a wrong count fails as well.
    std::vector<int> flags;
    // Stays empty for the two readers that have no save step, which is why their cases pass
    // nullptr for saved.
    std::string saved;
};

TEST_F(LostFlagNumbers, EveryOptionReaderReadsALostNumberAsNoFlag)
{
    using Reader = std::function<Read(const std::string&)>;
    // Each reader builds a fresh object, loads the text with a null second argument, then saves
    // with 0. One string thus shows both what was read and how the writer fills what was lost.
    const Reader switchBlock = [](const std::string& text) {
        SwitchBlock b;
        std::istringstream in(text);
        b.loadOptions(in, nullptr);
        std::ostringstream out;
        b.saveOptions(out, 0);
        return Read{{b.switchFlag, b.resetFlag}, out.str()};
    };
    const Reader switchTile = [](const std::string& text) {
        SwitchTile t;
        std::istringstream in(text);
        t.loadOptions(in, nullptr);
        std::ostringstream out;
        t.saveOptions(out, 0);
        return Read{{t.switchFlag, t.resetFlag}, out.str()};
    };
    const Reader prop = [](const std::string& text) {
        Prop p;
        std::istringstream in(text);
        p.loadOptions(in, nullptr);
        std::ostringstream out;
        p.saveOptions(out, 0);
        return Read{{p.switchFlag, p.resetFlag}, out.str()};
    };
    // Only the load step runs here, so its case leaves saved unchecked.
    const Reader flagSound = [](const std::string& text) {
        FlagSoundTrigger t;
        std::istringstream in(text);
        t.load(in);
        return Read{{t.flag}, ""};
    };
    // The texture's text holds its other fields before TRIGGER=, so its case cuts the block just
    // after that keyword.
    const Reader animated = [](const std::string& text) {
        AnimatedTexture a;
        std::istringstream in(text);
        a.load(in, nullptr);
        return Read{{a.triggerFlag}, ""};
    };

    struct Case {
        const char* what;
        const Reader* reader;
        const char* text;
        std::vector<int> flags;
        const char* saved; // nullptr: not checked
    };
    // Example: "[ 12 T" keeps 12 and leaves the reset flag at -1, and the writer fills in the
    // missing fields as "[ 12 T -1 F PERSIST PERSIST ] ". The last case checks that a written 0 is
    // still read as flag 0.
    const Case cases[] = {
        {"switch block cut after the bracket", &switchBlock, "[", {-1, -1}, "[ -1 F -1 F PERSIST PERSIST ] "},
        {"switch block cut before the reset flag", &switchBlock, "[ 12 T", {12, -1}, "[ 12 T -1 F PERSIST PERSIST ] "},
        {"switch block with a word for its number", &switchBlock, "[ X T 5 T TOGGLE TOGGLE ]", {-1, -1}, nullptr},
        {"switch tile cut after the bracket", &switchTile, "[", {-1, -1}, "[ -1 F -1 F PART PERSIST HERO ] "},
        {"switch tile cut before the reset flag", &switchTile, "[ 30 T", {30, -1}, nullptr},
        {"prop cut after the bracket", &prop, "[", {-1, -1}, "[ -1 F -1 F BLOCK ] "},
        {"prop cut before the reset flag", &prop, "[ 40 F", {40, -1}, nullptr},
        {"flag sound trigger cut before its flag", &flagSound, "---> [", {-1}, nullptr},
        {"animated texture trigger cut before its flag",
         &animated,
         "####  0 0 5 0 0  [ 0 0 ] TRIGGER= [",
         {-1},
         nullptr},
        {"a whole block still reads as written",
         &switchBlock,
         "[ 0 T 7 F PULSE PULSE ]",
         {0, 7},
         "[ 0 T 7 F PULSE PULSE ] "},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case name, since every case runs inside this one test.
        SCOPED_TRACE(c.what);
        const Read r = (*c.reader)(c.text);
        EXPECT_EQ(r.flags, c.flags);
        if (c.saved) {
            EXPECT_EQ(r.saved, c.saved);
        }
    }
}

// What a lost number did in play: a smash, a press or a prop's update wrote
// flag 0 and opened the doors.
TEST_F(LostFlagNumbers, ACutBlockNeverOpensTheDoors)
{
    // The block is loaded from a text cut after its bracket, then smashed by a hero two cells to
    // its right who faces it. The switch still turns on, but flag 0 must stay clear.
    auto* block = put<SwitchBlock>(5, 5);
    std::istringstream blockIn("[");
    block->loadOptions(blockIn, nullptr);
    putHero(7, 5, Direction::LEFT);
    strike(S::HERO_SMASH);
    tick();
    EXPECT_EQ(block->state, S::SWITCH_ON);
    EXPECT_FALSE(flag(0));

    auto* tile = put<SwitchTile>(10, 10);
    std::istringstream tileIn("[");
    tile->loadOptions(tileIn, nullptr);
    tile->filterType = SpriteType::UNKNOWN; // any kind presses it
    tile->overlapMode = OverlapMode::PART;
    // The smash block put on the tile's own cell is what presses it in the next tick.
    auto* stone = put<SmashBlock>(10, 10);
    (void)stone;
    tick();
    EXPECT_EQ(tile->state, S::SWITCH_ON);
    EXPECT_FALSE(flag(0));

    // The prop is built by hand rather than with put, so it can load its cut options before reset
    // and before it joins world.
    auto* p = new Prop();
    std::istringstream propIn("[");
    p->loadOptions(propIn, nullptr);
    p->reset();
    world.push_back(p);
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_FALSE(flag(0));
    // A final sweep checks that none of the three sprites set any flag at all.
    for (int f = 0; f < FLAG_COUNT; ++f)
        EXPECT_FALSE(flag(f)) << f;
}

} // namespace
