// Smash blocks, detonators, switch blocks and springs reacting to the hero's
// smash, as tick traces on a small grid.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/hero.h"
#include "runtime/world/moving_blocks.h"
#include "runtime/world/sprite_manager.h"
#include "runtime/world/struck_blocks.h"
#include "runtime/core/trigger.h"
#include "support/block_world.h"

namespace {

using S = SpriteState;

// Test fixture over BlockWorld. restart lets one test body run a table of cases, each from a
// freshly set-up world. flag gives direct read and write access to the global flags, so steps can
// force flags the blocks watch or check the ones they write.
class StruckBlocks : public BlockWorld {
protected:
    // TearDown must run before SetUp, so the previous case's world is taken down before a new one
    // is built. Loops call this at the top of every case, including the first, so each case starts
    // from what SetUp builds.
    void restart()
    {
        TearDown();
        SetUp();
    }

    // The hero smashes in this tick; the blocks see it in the next one (U).
    void smash() { strike(S::HERO_SMASH); }

    // Returns a reference into the FlagManager singleton's array, so the same call both reads and
    // assigns a flag. n is not checked here and must be a valid flag index.
    static bool& flag(int n) { return FlagManager::instance()->flags[n]; }
};

// The block stands in cells the hero needs, both before the smash and through its explosion. Fifty
// EXPLODING updates end in NONE, after which the hero can move into column 5 itself.
TEST_F(StruckBlocks, SmashBlockBreaksAwayAndFreesItsCells)
{
    auto* block = put<SmashBlock>(5, 5);
    putHero(3, 5, Direction::RIGHT);
    EXPECT_FALSE(AreaGrid::instance()->tryMove(hero, 4, 5, false));
    smash();
    // trace runs 51 updates: 50 in EXPLODING, then NONE on the 51st, so the explosion lasts
    // exactly 50 updates.
    EXPECT_EQ(trace(block, 51), runs({{S::EXPLODING, 50}, {S::NONE, 1}}));
    EXPECT_TRUE(AreaGrid::instance()->tryMove(hero, 5, 5, false));
}

// A struck detonator counts down for 50 updates, explodes for 10, then stays DEAD for the
// remaining 40.
TEST_F(StruckBlocks, DetonatorCountsDownExplodesAndStaysDead)
{
    auto* det = put<Detonator>(5, 5);
    putHero(3, 5, Direction::RIGHT);
    smash();
    EXPECT_EQ(trace(det, 100), runs({{S::DETONATOR_COUNTING, 50}, {S::EXPLODING, 10}, {S::DEAD, 40}}));
    // Unlike the smash block, the dead detonator still blocks the hero's path after 100 updates.
    EXPECT_FALSE(AreaGrid::instance()->tryMove(hero, 4, 5, false));
}

// Five hero positions, facings and actions. Only the hero directly above the block, facing down
// and smashing, may set it off.
TEST_F(StruckBlocks, OnlyAFacingSmashInLineCounts)
{
    struct Case {
        const char* what;
        int col, row;
        Direction facing;
        SpriteState action;
    };
    const Case cases[] = {
        {"diagonal", 3, 3, Direction::RIGHT, S::HERO_SMASH},
        {"diagonal, facing no side", 3, 3, Direction::NONE, S::HERO_SMASH},
        {"facing away", 3, 5, Direction::LEFT, S::HERO_SMASH},
        {"kick, not smash", 3, 5, Direction::RIGHT, S::HERO_KICK},
        {"from above, facing down", 5, 3, Direction::DOWN, S::HERO_SMASH}, // the one that counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        auto* smashBlock = put<SmashBlock>(5, 5);
        auto* sw = put<SwitchBlock>(5, 7);
        sw->switchFlag = 20;
        putHero(c.col, c.row, c.facing);
        // strike is called directly rather than smash() so that a kick can be tried as well.
        hero->strike(c.action);
        tick();
        // The trace result is ignored and only advances time. After this tick plus three more, a
        // counted smash must already show EXPLODING.
        trace(smashBlock, 3);
        // Which case counts is decided by position alone. This works because the only case placed
        // at column 5, row 3 is also the one facing down with a smash.
        const bool counts = c.row == 3 && c.col == 5;
        EXPECT_EQ(smashBlock->state, counts ? S::EXPLODING : S::IDLE);
        // The switch block below is not in line with the hero: never hit.
        EXPECT_EQ(sw->state, S::IDLE);
        EXPECT_FALSE(flag(20));
    }
}

// Switch block modes: scripts of smashes and flag changes with the state and
// switch flag expected after each step.
TEST_F(StruckBlocks, SwitchBlockModes)
{
    // SMASH smashes and then runs 40 ticks. RESET_ON and RESET_OFF write flag 21 and tick once.
    // FLAG_OFF clears flag 20 with no tick, so the next step shows whether the block writes it
    // again. TICK only advances time.
    enum Action { SMASH, RESET_ON, RESET_OFF, FLAG_OFF, TICK };
    struct Step {
        Action action;
        SpriteState state;
        bool flag;
    };
    // The block resets when its reset flag takes resetValue. In "reset flag on its false value",
    // setting flag 21 true changes nothing. A smash then gives ON with flag 20 true, and clearing
    // flag 21 returns it to IDLE with flag 20 false.
    struct Case {
        const char* what;
        SwitchBlockMode hitMode, switchMode;
        int switchFlag, resetFlag;
        bool resetValue;
        std::vector<Step> steps;
    };
    using M = SwitchBlockMode;
    const S ON = S::SWITCH_ON, IDLE = S::IDLE;
    const Case cases[] = {
        {"persist / persist",
         M::PERSIST,
         M::PERSIST,
         20,
         21,
         true,
         {{SMASH, ON, true}, {SMASH, ON, true}, {RESET_ON, IDLE, false}, {RESET_OFF, IDLE, false}, {SMASH, ON, true}}},
        {"toggle / toggle",
         M::TOGGLE,
         M::TOGGLE,
         20,
         21,
         true,
         {{SMASH, ON, true}, {SMASH, IDLE, false}, {SMASH, ON, true}, {SMASH, IDLE, false}}},
        {"persist hit / toggle switch",
         M::PERSIST,
         M::TOGGLE,
         20,
         21,
         true,
         {{SMASH, ON, true}, {SMASH, ON, false}, {SMASH, ON, true}}},
        {"toggle hit / persist switch: latched, written once",
         M::TOGGLE,
         M::PERSIST,
         20,
         21,
         true,
         {{SMASH, ON, true}, {SMASH, IDLE, true}, {FLAG_OFF, IDLE, false}, {SMASH, ON, false}}},
        {"pulse hit / persist switch: back to idle, still latched",
         M::PULSE,
         M::PERSIST,
         20,
         21,
         true,
         {{SMASH, IDLE, true}, {FLAG_OFF, IDLE, false}, {SMASH, IDLE, false}}},
        {"persist hit / pulse switch: flag released next update",
         M::PERSIST,
         M::PULSE,
         20,
         21,
         true,
         {{SMASH, ON, false}, {RESET_ON, IDLE, false}}},
        {"no switch flag: only the state changes",
         M::PERSIST,
         M::PERSIST,
         -1,
         21,
         true,
         {{SMASH, ON, false}, {RESET_ON, IDLE, false}}},
        {"reset flag on its false value",
         M::PERSIST,
         M::PERSIST,
         20,
         21,
         false,
         {{RESET_ON, IDLE, false}, {SMASH, ON, true}, {RESET_OFF, IDLE, false}}},
        {"reset flag out of range is no flag",
         M::PERSIST,
         M::PERSIST,
         20,
         150,
         false,
         {{SMASH, ON, true}, {TICK, ON, true}}},
        {"switch flag out of range is no flag",
         M::TOGGLE,
         M::TOGGLE,
         150,
         21,
         true,
         {{SMASH, ON, false}, {SMASH, IDLE, false}}},
    };
    // Each case places one switch block with its modes and flags, then checks the state and flag
    // 20 after every step.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        auto* sw = put<SwitchBlock>(5, 5);
        sw->hitMode = c.hitMode;
        sw->switchMode = c.switchMode;
        sw->switchFlag = c.switchFlag;
        sw->resetFlag = c.resetFlag;
        sw->resetValue = c.resetValue;
        putHero(3, 5, Direction::RIGHT);
        int n = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE("step " + std::to_string(++n));
            switch (s.action) {
            case SMASH:
                smash();
                // Forty ticks let the hero's smash end, so the next SMASH step is a separate hit.
                // Without them the toggle cases could not alternate between ON and IDLE.
                for (int i = 0; i < 40; ++i) // past the end of the hero's smash
                    tick();
                break;
            case RESET_ON:
                flag(21) = true;
                tick();
                break;
            case RESET_OFF:
                flag(21) = false;
                tick();
                break;
            // In "toggle hit / persist switch", clearing flag 20 here makes the next smash show ON
            // while flag 20 stays false: a persist switch writes its flag only once.
            case FLAG_OFF: flag(20) = false; break;
            case TICK: tick(); break;
            }
            EXPECT_EQ(sw->state, s.state);
            EXPECT_EQ(flag(20), s.flag);
        }
        // The block may touch no flag other than its switch flag, and flag 21 is written only by
        // the steps. The out-of-range cases rely on this to show their flag is ignored.
        for (int f = 0; f < FLAG_COUNT; ++f) {
            if (f != 20 && f != 21) {
                EXPECT_FALSE(flag(f)) << "flag " << f;
            }
        }
    }
}

// All nine mode pairs after one smash seen in update U: the state and switch
// flag at U, U + 1 and U + 10, and once the reset flag has taken its value.
TEST_F(StruckBlocks, SwitchBlockModeMatrix)
{
    using M = SwitchBlockMode;
    // The expected block state and value of flag 20 at one moment.
    struct Point {
        SpriteState state;
        bool flag;
    };
    struct Case {
        M hit, sw;
        Point u, u1, u10, reset;
    };
    const S ON = S::SWITCH_ON, IDLE = S::IDLE;
    // For example, PERSIST/PULSE holds flag 20 true only at U and false from U + 1, while the
    // block stays ON until the reset flag.
    const Case cases[] = {
        {M::PERSIST, M::PERSIST, {ON, true}, {ON, true}, {ON, true}, {IDLE, false}},
        {M::PERSIST, M::TOGGLE, {ON, true}, {ON, true}, {ON, true}, {IDLE, false}},
        {M::PERSIST, M::PULSE, {ON, true}, {ON, false}, {ON, false}, {IDLE, false}},
        {M::TOGGLE, M::PERSIST, {ON, true}, {ON, true}, {ON, true}, {IDLE, false}},
        {M::TOGGLE, M::TOGGLE, {ON, true}, {ON, true}, {ON, true}, {IDLE, false}},
        {M::TOGGLE, M::PULSE, {ON, true}, {ON, false}, {ON, false}, {IDLE, false}},
        // A pulsed hit is idle again by U + 10, so the reset flag finds nothing to undo.
        {M::PULSE, M::PERSIST, {ON, true}, {ON, true}, {IDLE, true}, {IDLE, true}},
        {M::PULSE, M::TOGGLE, {ON, true}, {ON, true}, {IDLE, true}, {IDLE, true}},
        {M::PULSE, M::PULSE, {ON, true}, {ON, false}, {IDLE, false}, {IDLE, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("hit " + std::string(switchBlockModeName(c.hit)) + ", switch " + switchBlockModeName(c.sw));
        restart();
        auto* sw = put<SwitchBlock>(5, 5);
        sw->hitMode = c.hit;
        sw->switchMode = c.sw;
        sw->switchFlag = 20;
        sw->resetFlag = 21;
        putHero(3, 5, Direction::RIGHT);
        smash();
        auto expect = [&](const Point& p, const char* when) {
            EXPECT_EQ(sw->state, p.state) << when;
            EXPECT_EQ(flag(20), p.flag) << when;
        };
        // The first tick after smash() is update U, when the block sees the hit.
        tick();
        expect(c.u, "U");
        tick();
        expect(c.u1, "U + 1");
        // Nine more ticks after U + 1 reach U + 10.
        for (int i = 0; i < 9; ++i)
            tick();
        expect(c.u10, "U + 10");
        // No resetValue is set, so these expectations take the block's default to react to flag 21
        // becoming true. Every persist or toggle hit drops to IDLE with flag 20 false.
        flag(21) = true;
        tick();
        expect(c.reset, "after the reset flag");
        // The block latches only for a pulsed hit with a persist switch. PULSE/PERSIST gives true,
        // PULSE/TOGGLE and PULSE/PULSE give false, and every non-pulse hit gives false.
        EXPECT_EQ(sw->latched, c.hit == M::PULSE && c.sw != M::PULSE && c.sw != M::TOGGLE);
    }
}

// A weak trigger sets flag 22 while flag 20 is true. The triggers must be evaluated between U and
// U + 1, the only window in which the pulse switch holds flag 20.
TEST_F(StruckBlocks, PulseSwitchHoldsTheFlagForOneTickAndTriggersSeeIt)
{
    auto* sw = put<SwitchBlock>(5, 5);
    sw->switchMode = SwitchBlockMode::PULSE;
    sw->switchFlag = 20;
    auto* t = new Trigger(22, true, TriggerMode::WEAK);
    t->conditions.push_back({20, true});
    FlagManager::instance()->addTrigger(t);
    putHero(3, 5, Direction::RIGHT);
    smash();
    // smash() alone writes nothing; the block reacts only on its next update.
    EXPECT_FALSE(flag(20));
    tick(); // U: the block sees the smash
    EXPECT_TRUE(flag(20));
    FlagManager::instance()->evaluateTriggers(-1);
    EXPECT_TRUE(flag(22));
    tick(); // U + 1
    EXPECT_FALSE(flag(20));
    EXPECT_FALSE(sw->latched);
}

// A pulsed hit shows SWITCH_ON for 10 updates, then IDLE. Because the switch mode is left at its
// default, flag 20 stays set and the block is latched.
TEST_F(StruckBlocks, PulseHitReturnsToIdleWithinTenUpdates)
{
    auto* sw = put<SwitchBlock>(5, 5);
    sw->hitMode = SwitchBlockMode::PULSE;
    sw->switchFlag = 20;
    putHero(3, 5, Direction::RIGHT);
    smash();
    EXPECT_EQ(trace(sw, 12), runs({{S::SWITCH_ON, 10}, {S::IDLE, 2}}));
    EXPECT_TRUE(flag(20));
    EXPECT_TRUE(sw->latched);
}

// Options read as "[ switchFlag switchValue resetFlag resetValue hitMode switchMode ]". Unknown or
// lowercase mode words fall back to PERSIST, and lowercase "t" reads as false. The saved text is
// always uppercase and ends with a space, so "[ 150 t 7 T PERSIST TOGGLE ]" saves with "F".
TEST_F(StruckBlocks, SwitchBlockOptionsRoundTrip)
{
    struct Case {
        const char* text;
        int sf;
        bool sv;
        int rf;
        bool rv;
        SwitchBlockMode hit, sw;
        const char* saved;
    };
    using M = SwitchBlockMode;
    const Case cases[] = {
        {"[ 12 T 13 F TOGGLE PULSE ]", 12, true, 13, false, M::TOGGLE, M::PULSE, "[ 12 T 13 F TOGGLE PULSE ] "},
        {"[ -1 F -1 T pulse OTHER ]", -1, false, -1, true, M::PERSIST, M::PERSIST, "[ -1 F -1 T PERSIST PERSIST ] "},
        {"[ 150 t 7 T PERSIST TOGGLE ]", 150, false, 7, true, M::PERSIST, M::TOGGLE, "[ 150 F 7 T PERSIST TOGGLE ] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SwitchBlock b;
        std::istringstream in(c.text);
        b.loadOptions(in, nullptr);
        EXPECT_EQ(b.switchFlag, c.sf);
        EXPECT_EQ(b.switchValue, c.sv);
        EXPECT_EQ(b.resetFlag, c.rf);
        EXPECT_EQ(b.resetValue, c.rv);
        EXPECT_EQ(b.hitMode, c.hit);
        EXPECT_EQ(b.switchMode, c.sw);
        std::ostringstream out;
        b.saveOptions(out, 0);
        EXPECT_EQ(out.str(), c.saved);
    }
}

// A raised spring at 5,5 is paired with a flat one at 12,5. Pressing the raised one lowers it to a
// FLOOR on layer 3 and raises its partner to a BLOCK on layer 5. The list order decides whether
// the partner rises in U or U + 1.
TEST_F(StruckBlocks, PressingTheRaisedSpringRaisesItsFlatPartner)
{
    for (bool flatFirst : {false, true}) {
        SCOPED_TRACE(flatFirst ? "flat spring first in the list" : "raised spring first");
        restart();
        Spring *raised, *flat;
        if (flatFirst) {
            flat = new Spring();
            raised = new Spring();
        } else {
            raised = new Spring();
            flat = new Spring();
        }
        flat->up = false;
        Spring::pair(raised, flat);
        raised->startCol = 5;
        raised->startRow = 5;
        flat->startCol = 12;
        flat->startRow = 5;
        // The order of world is the update order. With the flat spring first, it has already been
        // updated in U before its partner is pressed, so it rises only in U + 1.
        for (Spring* s : flatFirst ? std::vector<Spring*>{flat, raised} : std::vector<Spring*>{raised, flat}) {
            s->reset();
            world.push_back(s);
        }
        EXPECT_EQ(flat->state, S::SPRING_DOWN);
        EXPECT_EQ(flat->category, CollisionCategory::FLOOR);
        putHero(3, 5, Direction::RIGHT);
        smash();
        tick(); // U
        EXPECT_EQ(raised->state, S::SPRING_DOWN);
        EXPECT_EQ(raised->category, CollisionCategory::FLOOR);
        EXPECT_EQ(raised->layer, 3);
        EXPECT_EQ(flat->state, flatFirst ? S::SPRING_DOWN : S::IDLE);
        tick(); // U + 1
        EXPECT_EQ(flat->state, S::IDLE);
        EXPECT_EQ(flat->category, CollisionCategory::BLOCK);
        EXPECT_EQ(flat->layer, 5);
        // Nothing stands on the raised flat spring, so the pressed spring stays down for another
        // 50 updates.
        trace(raised, 50);
        EXPECT_EQ(raised->state, S::SPRING_DOWN);
        // The hero can now walk onto the flat spring.
        EXPECT_TRUE(AreaGrid::instance()->tryMove(hero, 4, 5, false));
    }
}

// While a slide block stands on the flat partner, the pressed spring keeps its BLOCK category. It
// stays down for 15 updates and is IDLE again on the 16th, and the partner stays down.
TEST_F(StruckBlocks, SpringOnlyBouncesWhileItsFlatPartnerCarriesSomething)
{
    auto* raised = put<Spring>(5, 5);
    auto* flat = new Spring();
    flat->up = false;
    flat->startCol = 12;
    flat->startRow = 5;
    flat->reset();
    world.push_back(flat);
    // Pairing after reset, unlike the test above, gives the same pairing.
    Spring::pair(raised, flat);
    put<SlideBlock>(12, 5); // standing on the flat spring
    putHero(3, 5, Direction::RIGHT);
    smash();
    std::vector<CollisionCategory> categories;
    std::vector<SpriteState> states;
    for (int i = 0; i < 16; ++i) {
        tick();
        states.push_back(raised->state);
        categories.push_back(raised->category);
    }
    EXPECT_EQ(states, runs({{S::SPRING_DOWN, 15}, {S::IDLE, 1}}));
    EXPECT_EQ(categories, std::vector<CollisionCategory>(16, CollisionCategory::BLOCK));
    EXPECT_EQ(flat->state, S::SPRING_DOWN);
}

// With no partner, a smash lowers the spring to FLOOR for good. Only reset brings back IDLE and
// BLOCK.
TEST_F(StruckBlocks, UnpairedSpringStaysFlat)
{
    auto* spring = put<Spring>(5, 5);
    putHero(3, 5, Direction::RIGHT);
    smash();
    EXPECT_EQ(trace(spring, 100), runs({{S::SPRING_DOWN, 100}}));
    EXPECT_EQ(spring->category, CollisionCategory::FLOOR);
    spring->reset();
    EXPECT_EQ(spring->state, S::IDLE);
    EXPECT_EQ(spring->category, CollisionCategory::BLOCK);
}

// Only the exact word "UP" sets up; anything else, even "up", loads and saves as DOWN.
TEST_F(StruckBlocks, SpringOptionsRoundTrip)
{
    struct Case {
        const char* text;
        bool up;
        const char* saved;
    };
    const Case cases[] = {
        {"[ UP ]", true, "[ UP ] "},
        {"[ DOWN ]", false, "[ DOWN ] "},
        {"[ up ]", false, "[ DOWN ] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Spring s;
        std::istringstream in(c.text);
        s.loadOptions(in, nullptr);
        EXPECT_EQ(s.up, c.up);
        std::ostringstream out;
        s.saveOptions(out, 0);
        EXPECT_EQ(out.str(), c.saved);
    }
}

// These springs never enter the grid, so pairing and unlinking are tested on their own, with plain
// new and delete.
TEST_F(StruckBlocks, DeletingASpringUnlinksItsPartner)
{
    auto* a = new Spring();
    auto* b = new Spring();
    auto* c = new Spring();
    Spring::pair(a, b);
    EXPECT_EQ(a->partner, b);
    EXPECT_EQ(b->partner, a);
    // Re-pairing one spring leaves its old partner alone and unlinked.
    Spring::pair(a, c);
    EXPECT_EQ(b->partner, nullptr);
    EXPECT_EQ(c->partner, a);
    delete a;
    EXPECT_EQ(c->partner, nullptr);
    // The survivor still updates safely.
    c->setState(S::SPRING_DOWN);
    c->update();
    EXPECT_EQ(c->state, S::SPRING_DOWN);
    delete b;
    delete c;
}

// The reader pairs the first two spring lines. The third spring, followed by a smash block line,
// stays alone. The switch block's options are parsed as in SwitchBlockOptionsRoundTrip. The hero
// and sprite manager singletons are created before the load and destroyed after it, in reverse
// order.
TEST_F(StruckBlocks, AreaReaderPairsOnlyConsecutiveSpringLines)
{
    Hero::create();
    Hero::instance()->graphicsName = "hero.ani";
    SpriteManager::create();
    auto* manager = SpriteManager::instance();
    std::istringstream in("SPRITECOUNT= 5\n"
                          "    SPRING --> none.ani 1 1 ACTIVE [ UP ]\n"
                          "    SPRING --> none.ani 4 1 ACTIVE [ DOWN ]\n"
                          "    SPRING --> none.ani 7 1 ACTIVE [ UP ]\n"
                          "    SMASHBLOCK --> none.ani 10 1 ACTIVE\n"
                          "    SWITCHBLOCK --> none.ani 13 1 ACTIVE [ 4 T -1 T PULSE TOGGLE ]\n");
    manager->load(in);
    ASSERT_EQ(manager->sprites.size(), 5u);
    auto* a = dynamic_cast<Spring*>(manager->sprites[0]);
    auto* b = dynamic_cast<Spring*>(manager->sprites[1]);
    auto* lone = dynamic_cast<Spring*>(manager->sprites[2]);
    ASSERT_TRUE(a && b && lone);
    EXPECT_EQ(a->partner, b);
    EXPECT_EQ(b->partner, a);
    EXPECT_FALSE(b->up);
    EXPECT_EQ(b->state, S::SPRING_DOWN);
    EXPECT_EQ(lone->partner, nullptr);
    EXPECT_NE(dynamic_cast<SmashBlock*>(manager->sprites[3]), nullptr);
    auto* sw = dynamic_cast<SwitchBlock*>(manager->sprites[4]);
    ASSERT_NE(sw, nullptr);
    // From "[ 4 T -1 T PULSE TOGGLE ]": switch flag 4 and a PULSE hit mode.
    EXPECT_EQ(sw->switchFlag, 4);
    EXPECT_EQ(sw->hitMode, SwitchBlockMode::PULSE);

    // Removing one spring of the pair leaves the other unlinked.
    EXPECT_TRUE(manager->remove(a));
    EXPECT_EQ(b->partner, nullptr);

    std::ostringstream out;
    manager->save(out, 0);
    // Each saved sprite line ends with the space that saveOptions writes after the closing
    // bracket, then a newline.
    EXPECT_NE(out.str().find("SPRING --> none.ani 4 1 ACTIVE [ DOWN ] \n"), std::string::npos);
    EXPECT_NE(out.str().find("SWITCHBLOCK --> none.ani 13 1 ACTIVE [ 4 T -1 T PULSE TOGGLE ] \n"), std::string::npos);
    SpriteManager::destroy();
    Hero::destroy();
}

} // namespace
