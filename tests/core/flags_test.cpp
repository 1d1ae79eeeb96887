/*
 * Tests the flag manager: how triggers fire in each mode and under a pass limit, range checks on
 * flag numbers, creating and clearing the process-wide instance, writing and reading the flags
 * section as text, and the debug overlay. Each test builds triggers from plain spec structs
 * through addTriggers, which hands them to the manager. Outcomes are compared as sets of set flag
 * numbers from setFlags. The section tests read back what save wrote, so the save format and load
 * are checked against each other.
 */
#include <gtest/gtest.h>

#include <allegro.h>
#include <cstdlib>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/scene/scene.h"
#include "runtime/core/flag_manager.h"
#include "support/scene_datafile.h"

namespace {

// One condition of a trigger: the flag it reads and the value that flag must have for the
// condition to hold.
struct CondSpec {
    int flag;
    bool value;
};

// A trigger to build: the flag it writes, the value it writes, its mode, and its conditions in the
// order they are added.
struct TriggerSpec {
    int target;
    bool value;
    TriggerMode mode;
    std::vector<CondSpec> conditions;
};

// Allocates each Trigger with new and passes it to addTrigger in spec order; the order matters,
// since evaluation runs the triggers in the order they were added.
void addTriggers(FlagManager& fm, const std::vector<TriggerSpec>& specs)
{
    for (const TriggerSpec& s : specs) {
        Trigger* t = new Trigger(s.target, s.value, s.mode);
        for (const CondSpec& c : s.conditions)
            t->conditions.push_back({c.flag, c.value});
        fm.addTrigger(t);
    }
}

// Gives the numbers of all set flags in 0..FLAG_COUNT-1 as a sorted set, so a failed comparison
// lists exactly which flags differ.
std::set<int> setFlags(const FlagManager& fm)
{
    std::set<int> out;
    for (int i = 0; i < FLAG_COUNT; ++i)
        if (fm.flags[i])
            out.insert(i);
    return out;
}

// Saves at indent 0; a failed save is recorded by EXPECT_TRUE but the text is still returned, so
// the later comparison also reports it.
std::string saved(const FlagManager& fm)
{
    std::ostringstream out;
    EXPECT_TRUE(fm.save(out, 0));
    return out.str();
}

// One-letter names for the modes keep each row of the case tables on one line.
constexpr TriggerMode W = TriggerMode::WEAK;
constexpr TriggerMode S = TriggerMode::STRONG;
constexpr TriggerMode I = TriggerMode::INVERSE;

} // namespace

// ---------------------------------------------------------------- evaluation

struct EvalCase {
    const char* name;
    std::vector<TriggerSpec> triggers;
    std::set<int> before;
    // Pass limit for the first call; -1 sets no limit. In the cases below, a limit of n lets at
    // most n - 1 passes change flags.
    int maxPasses;
    // Set flags after the first, and after a second call.
    std::set<int> afterFirst;
    std::set<int> afterSecond;
};

// Each case runs on a fresh manager: one call with the case's limit, then one unlimited call, so
// modes that flip on every call show both states.
TEST(TriggerEvaluation, RulesOfTheModes)
{
    // Chain example: flag 20 is set and the triggers are listed 22-then-21. Pass 1 sees 21 clear,
    // so only 21 is set. Pass 2 sets 22. With a limit of 2 the first call stops after pass 1, and
    // the second call finishes the chain.
    const std::vector<EvalCase> cases = {
        {"no triggers leave the flags", {}, {1, 50}, -1, {1, 50}, {1, 50}},
        {"weak without conditions keeps its target", {{5, true, W, {}}}, {}, -1, {5}, {5}},
        {"strong without conditions keeps its target", {{5, true, S, {}}}, {}, -1, {5}, {5}},
        {"weak clears a set target", {{5, false, W, {}}}, {5}, -1, {}, {}},
        {"inverse without conditions flips once a call", {{5, true, I, {}}}, {}, -1, {5}, {}},
        {"strong on its own condition flips once a call", {{1, true, S, {{1, false}}}}, {}, -1, {1}, {}},
        {"weak does not undo when a condition fails", {{5, true, W, {{6, true}}}}, {5}, -1, {5}, {5}},
        {"strong undoes when one condition fails", {{5, true, S, {{6, true}, {7, true}}}}, {5, 6}, -1, {6}, {6}},
        {"strong keeps while all hold", {{5, true, S, {{6, true}, {7, true}}}}, {5, 6, 7}, -1, {5, 6, 7}, {5, 6, 7}},
        {"inverse keeps while one holds", {{5, true, I, {{6, true}, {7, true}}}}, {5, 6}, -1, {5, 6}, {5, 6}},
        {"inverse undoes when all fail", {{5, true, I, {{6, true}, {7, true}}}}, {5}, -1, {}, {}},
        {"any other mode value acts as weak", {{5, true, static_cast<TriggerMode>(7), {{6, true}}}}, {5}, -1, {5}, {5}},
        // Listed last link first, so the chain needs one pass per link.
        {"a chain completes in one call",
         {{22, true, W, {{21, true}}}, {21, true, W, {{20, true}}}},
         {20},
         -1,
         {20, 21, 22},
         {20, 21, 22}},
        {"a limit of 2 allows one pass",
         {{22, true, W, {{21, true}}}, {21, true, W, {{20, true}}}},
         {20},
         2,
         {20, 21},
         {20, 21, 22}},
        {"a limit of 1 allows none", {{21, true, W, {{20, true}}}}, {20}, 1, {20}, {20, 21}},
        {"a limit of 0 allows none", {{21, true, W, {{20, true}}}}, {20}, 0, {20}, {20, 21}},
        // The first trigger takes flag 10; the second would set it back in the
        // next pass but is skipped for the whole call.
        {"first of two on one target wins the call",
         {{10, true, W, {{11, true}}}, {10, false, W, {}}},
         {11},
         -1,
         {10, 11},
         {11}},
        {"both conditions read the pass's start values",
         {{31, true, W, {{30, true}}}, {32, true, W, {{31, false}}}},
         {30},
         -1,
         {30, 31, 32},
         {30, 31, 32}},
        // Numbers outside 0..99 name no flag: it reads false and is never written.
        {"a condition on no flag reads false", {{40, true, W, {{150, false}, {-1, false}}}}, {}, -1, {40}, {40}},
        {"a condition on no flag never holds true", {{40, true, W, {{100, true}}}}, {}, -1, {}, {}},
        // 50 follows "not 51" and 51 follows 50, both STRONG: each link fires
        // once per call, so the loop settles within a call and turns over on
        // the next.
        {"a strong cycle settles each call and alternates",
         {{50, true, S, {{51, false}}}, {51, true, S, {{50, true}}}},
         {},
         -1,
         {50, 51},
         {}},
        {"a target outside the flags writes nothing",
         {{100, true, W, {}}, {-1, true, I, {}}, {-5, true, S, {}}},
         {},
         -1,
         {},
         {}},
    };
    // SCOPED_TRACE names the failing case in every expectation inside the loop.
    for (const EvalCase& c : cases) {
        SCOPED_TRACE(c.name);
        FlagManager fm;
        addTriggers(fm, c.triggers);
        for (int f : c.before)
            fm.flags[f] = true;
        // The first call is the only one that takes the case's limit; the second call passes -1.
        fm.evaluateTriggers(c.maxPasses);
        EXPECT_EQ(setFlags(fm), c.afterFirst);
        fm.evaluateTriggers(-1);
        EXPECT_EQ(setFlags(fm), c.afterSecond);
    }
}

// Trigger i writes flag i: true when i is even, in INVERSE mode when i is a multiple of 3 and
// STRONG otherwise. It reads flag i + 1, wrapping to 0, and requires it false when i is a multiple
// of 5. For example, trigger 0 is INVERSE, sets flag 0 true, and needs flag 1 false.
TEST(TriggerEvaluation, EveryCallEndsEvenWhenTriggersFight)
{
    // Each flag feeds the next and the last feeds the first, all in STRONG and
    // INVERSE modes: without the once-per-call rule this would never settle.
    // The calls run in a child process with an alarm: a call that never ends
    // is stopped by it and fails the test instead of hanging it.
    EXPECT_EXIT(
        {
            alarm(10);
            FlagManager fm;
            for (int i = 0; i < FLAG_COUNT; ++i)
                addTriggers(fm, {{i, (i % 2) == 0, i % 3 == 0 ? I : S, {{(i + 1) % FLAG_COUNT, (i % 5) != 0}}}});
            for (int call = 0; call < 20; ++call)
                fm.evaluateTriggers(-1);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------- checked accessor

TEST(FlagAccessor, NumbersOutsideTheFlagsAreNoFlag)
{
    // Every flag starts set, so an out-of-range setFlag that wrote anywhere would show up as a
    // lost flag in the count below.
    FlagManager fm;
    for (int i = 0; i < FLAG_COUNT; ++i)
        fm.flags[i] = true;
    for (int n : {-1, -100, 100, 1000}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(fm.flag(n));
        fm.setFlag(n, false);
    }
    EXPECT_EQ(setFlags(fm).size(), static_cast<size_t>(FLAG_COUNT));
    // 99 is the last valid number and must still be writable through the checked setter.
    fm.setFlag(99, false);
    EXPECT_FALSE(fm.flag(99));
    fm.setFlag(0, false);
    // Reads the raw array so the check does not go back through the accessor under test.
    EXPECT_FALSE(fm.flags[0]);
}

TEST(FlagManagerLifecycle, RestoreAndClear)
{
    // Destroying before any create must leave instance() usable for the following create.
    FlagManager::destroy(); // never created: harmless
    FlagManager* fm = FlagManager::create();
    ASSERT_EQ(fm, FlagManager::instance());
    fm->initialFlags[3] = true;
    fm->flags[4] = true;
    // Flag 4 was set only in flags and flag 3 only in initialFlags. restoreFlags leaves exactly
    // flag 3, so the current flags are replaced, not merged.
    fm->restoreFlags();
    EXPECT_EQ(setFlags(*fm), (std::set<int>{3}));
    addTriggers(*fm, {{1, true, W, {}}, {2, true, W, {}}});
    // Two triggers are added so that clearTriggers is shown to remove more than one.
    fm->clearTriggers();
    EXPECT_TRUE(fm->triggers.empty());
    addTriggers(*fm, {{1, true, W, {}}});
    FlagManager::destroy(); // deletes the remaining trigger
    EXPECT_EQ(FlagManager::instance(), nullptr);
}

// ---------------------------------------------------------------- section

TEST(FlagsSection, WritesTheInitialFlagsAndTriggerLines)
{
    FlagManager fm;
    fm.initialFlags[0] = true;
    fm.initialFlags[26] = true;
    fm.flags[1] = true; // set during play, clear initially: written as F
    // The second trigger has an unnamed mode value, which the expected text shows is written as
    // WEAK.
    addTriggers(fm, {{12, true, S, {{3, true}, {4, false}}}, {7, false, static_cast<TriggerMode>(9), {}}});

    std::string flagLines;
    for (int line = 0; line < 4; ++line) {
        flagLines += "\n\t";
        for (int i = 0; i < 25; ++i)
            flagLines += (line * 25 + i == 0 || line * 25 + i == 26) ? "T " : "F ";
    }
    // A trigger line is its target and value in brackets, the arrow, the mode word, the condition
    // count, then each condition in brackets.
    EXPECT_EQ(saved(fm), "FLAGS= " + flagLines +
                             "\nTRIGGER_COUNT= 2"
                             "\n\t[ 12 T ] <--- STRONG 2 [ 3 T ] [ 4 F ] "
                             "\n\t[ 7 F ] <--- WEAK 0 "
                             "\n");

    // Indent n gives n + 1 tabs (none below 0); no triggers: the count, one
    // newline, and nothing to read back.
    fm.clearTriggers();
    const struct {
        int indent;
        const char* start;
    } indents[] = {{1, "FLAGS= \n\t\tT "}, {0, "FLAGS= \n\tT "}, {-1, "FLAGS= \nT "}, {-5, "FLAGS= \nT "}};
    for (const auto& c : indents) {
        SCOPED_TRACE(c.indent);
        std::ostringstream out;
        EXPECT_TRUE(fm.save(out, c.indent));
        const std::string text = out.str();
        EXPECT_EQ(text.substr(0, std::string(c.start).size()), c.start);
        // The 17 characters are "TRIGGER_COUNT= 0" plus its newline; with no triggers nothing
        // follows the count.
        EXPECT_EQ(text.substr(text.size() - 17), "TRIGGER_COUNT= 0\n");
        std::istringstream in(text);
        FlagManager back;
        back.load(in);
        EXPECT_TRUE(back.triggers.empty());
        // Loading sets the current flags from the loaded initial flags.
        EXPECT_EQ(setFlags(back), (std::set<int>{0, 26}));
    }
}

TEST(FlagsSection, RoundTripKeepsEverythingIncludingOutOfRangeNumbers)
{
    FlagManager a;
    for (int i : {0, 9, 24, 25, 50, 99})
        a.initialFlags[i] = true;
    // Targets and condition flags outside 0..99 (150, -1, 200, -7) go through save and load
    // unchanged, even though evaluation ignores them.
    addTriggers(a, {{12, true, S, {{3, true}, {4, false}}},
                    {150, false, I, {{-1, true}, {200, false}}},
                    {0, true, W, {}},
                    {-7, true, W, {{99, true}}}});
    const std::string text = saved(a);

    // Words after the last trigger are left unread, so a trailing tail does not change what is
    // loaded.
    for (const char* ending : {"", " tail words"}) {
        SCOPED_TRACE(ending);
        std::istringstream in(text + ending);
        FlagManager b;
        b.load(in);
        // Saving the loaded copy must give the same text byte for byte.
        EXPECT_EQ(saved(b), text);
        EXPECT_EQ(setFlags(b), (std::set<int>{0, 9, 24, 25, 50, 99})) << "flags start as the initial flags";
        ASSERT_EQ(b.triggers.size(), 4u);
        EXPECT_EQ(b.triggers[1]->targetFlag, 150);
        EXPECT_EQ(b.triggers[1]->conditions[0].flag, -1);
        EXPECT_EQ(b.triggers[1]->mode, TriggerMode::INVERSE);
    }
}

TEST(FlagsSection, LoadReadsWordsAsTheyCome)
{
    struct Case {
        const char* name;
        std::string text;
        std::set<int> initial;
        // Per trigger: target, value, mode, condition count.
        std::vector<TriggerSpec> triggers;
    };
    // One hundred "F " words of two characters each. substr(8) drops four words and substr(2)
    // drops one, so the words written before them bring the count back to 100.
    const std::string allF = [] {
        std::string s;
        for (int i = 0; i < FLAG_COUNT; ++i)
            s += "F ";
        return s;
    }();
    // Only the exact word "T" reads true. A missing word leaves its flag false. A bad or negative
    // count reads no triggers, and a trigger cut off by the end of input is not kept, while the
    // flags already read stay.
    const std::vector<Case> cases = {
        {"empty input", "", {}, {}},
        {"flags cut short", "FLAGS= T T F T", {0, 1, 3}, {}},
        {"lower-case t and other words read false",
         "FLAGS= t T true TT " + allF.substr(8) + "TRIGGER_COUNT= 0",
         {1},
         {}},
        {"CR LF lines",
         "FLAGS=\r\n\tT " + allF.substr(2) + "\r\nTRIGGER_COUNT= 1\r\n\t[ 5 T ] <--- STRONG 1 [ 6 T ] \r\n",
         {0},
         {{5, true, S, {{6, true}}}}},
        {"mode words in other case read weak",
         "FLAGS= " + allF + "TRIGGER_COUNT= 3 [ 1 T ] <--- strong 0 [ 2 T ] <--- Inverse 0 [ 3 t ] <--- WHATEVER 0",
         {},
         {{1, true, W, {}}, {2, true, W, {}}, {3, false, W, {}}}},
        {"negative count reads no triggers", "FLAGS= " + allF + "TRIGGER_COUNT= -3 [ 1 T ] <--- WEAK 0", {}, {}},
        {"a count beyond the stream stops at its end",
         "FLAGS= " + allF + "TRIGGER_COUNT= 2000000000 [ 1 T ] <--- WEAK 0",
         {},
         {{1, true, W, {}}}},
        {"a trigger cut off is dropped",
         "FLAGS= " + allF + "TRIGGER_COUNT= 2 [ 1 T ] <--- WEAK 0 [ 2 T ] <--- STRONG 4 [ 3 T ]",
         {},
         {{1, true, W, {}}}},
        {"a condition count beyond the stream",
         "FLAGS= " + allF + "TRIGGER_COUNT= 1 [ 1 T ] <--- WEAK 999999999 [ 3 T ]",
         {},
         {}},
        {"a count that is no number", "FLAGS= " + allF + "TRIGGER_COUNT= lots [ 1 T ] <--- WEAK 0", {}, {}},
        {"a long word is just a word", "FLAGS= " + std::string(5000, 'T') + " T " + allF, {1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        FlagManager fm;
        // Set before load to show load replaces the current flags with the initial flags rather
        // than adding to them.
        fm.flags[77] = true; // replaced by the initial flags
        fm.load(in);
        std::set<int> initial;
        for (int i = 0; i < FLAG_COUNT; ++i)
            if (fm.initialFlags[i])
                initial.insert(i);
        EXPECT_EQ(initial, c.initial);
        EXPECT_EQ(setFlags(fm), c.initial);
        // ASSERT stops the case before the trigger loop can index past the loaded triggers.
        ASSERT_EQ(fm.triggers.size(), c.triggers.size());
        for (size_t k = 0; k < c.triggers.size(); ++k) {
            EXPECT_EQ(fm.triggers[k]->targetFlag, c.triggers[k].target);
            EXPECT_EQ(fm.triggers[k]->targetValue, c.triggers[k].value);
            EXPECT_EQ(fm.triggers[k]->mode, c.triggers[k].mode);
            ASSERT_EQ(fm.triggers[k]->conditions.size(), c.triggers[k].conditions.size());
            for (size_t j = 0; j < c.triggers[k].conditions.size(); ++j) {
                EXPECT_EQ(fm.triggers[k]->conditions[j].flag, c.triggers[k].conditions[j].flag);
                EXPECT_EQ(fm.triggers[k]->conditions[j].value, c.triggers[k].conditions[j].value);
            }
        }
    }
}

TEST(FlagsSection, LoadAppendsToTriggersAlreadyThere)
{
    // The saved text holds one trigger and the manager already has one. The count of two shows
    // load appends and does not clear first.
    FlagManager fm;
    addTriggers(fm, {{1, true, W, {}}});
    std::istringstream in(saved(fm));
    fm.load(in);
    EXPECT_EQ(fm.triggers.size(), 2u);
}

// ---------------------------------------------------------------- overlay

TEST(FlagsOverlay, ShowsUnitsDigitsOfSetFlagsZeroToTwentyNine)
{
    BITMAP* bmp = create_bitmap(320, 60);
    ASSERT_NE(bmp, nullptr);
    FlagManager fm;

    // Flags 30 and above never show.
    for (int i = 30; i < FLAG_COUNT; ++i)
        fm.flags[i] = true;
    clear_to_color(bmp, 0);
    fm.drawDebug(bmp);
    int lit = 0;
    for (int y = 0; y < bmp->h; ++y)
        for (int x = 0; x < bmp->w; ++x)
            lit += getpixel(bmp, x, y) != 0;
    EXPECT_EQ(lit, 0);

    // Flags 3 and 13: the digit 3 at (30, 1) and (30, 11), nothing else; the
    // background stays as it was.
    fm.flags[3] = true;
    fm.flags[13] = true;
    // Clearing to 7 rather than 0 shows drawDebug does not fill a background: any pixel other than
    // 7 was drawn, and all drawn pixels must be 255.
    clear_to_color(bmp, 7);
    fm.drawDebug(bmp);
    int inFirst = 0, inSecond = 0, outside = 0, otherColour = 0;
    for (int y = 0; y < bmp->h; ++y)
        for (int x = 0; x < bmp->w; ++x) {
            const int p = getpixel(bmp, x, y);
            if (p == 7)
                continue;
            if (p != 255)
                ++otherColour;
            else if (x >= 30 && x < 38 && y >= 1 && y < 9)
                ++inFirst;
            else if (x >= 30 && x < 38 && y >= 11 && y < 19)
                ++inSecond;
            else
                ++outside;
        }
    EXPECT_GT(inFirst, 0);
    // Flags 3 and 13 share the units digit 3, so their 8 x 8 boxes, one row of 10 pixels apart,
    // must hold the same number of lit pixels.
    EXPECT_EQ(inFirst, inSecond);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(otherColour, 0);
    // A call with no bitmap must return without drawing.
    fm.drawDebug(nullptr);
    destroy_bitmap(bmp);
}

namespace {

// A mono font of 16 x 16 solid glyphs for ' ' to '3', read from a glyph grid on
// a border of colour 255.
FONT* blockFont()
{
    // 20 glyphs, from space (32) to '3' (51). Each is a 16 x 16 block of colour 1 inside the 255
    // border, placed 17 pixels apart, so the grid is 1 + 20 * 17 = 341 pixels wide and 18 high.
    const int glyphs = '3' - ' ' + 1, size = 16;
    BITMAP* grid = create_bitmap_ex(8, 1 + glyphs * (size + 1), size + 2);
    clear_to_color(grid, 255);
    for (int k = 0; k < glyphs; ++k)
        rectfill(grid, 1 + k * (size + 1), 1, k * (size + 1) + size, size, 1);
    FONT* f = grab_font_from_bitmap(grid);
    destroy_bitmap(grid);
    return f;
}

} // namespace

TEST(FlagsOverlay, DrawsInAllegrosFontWhateverFontTheSceneHolds)
{
    FONT* big = blockFont();
    ASSERT_NE(big, nullptr);
    // Proves the font really holds 16-pixel glyphs before the overlay's output is measured against
    // an 8 x 8 box.
    ASSERT_GE(text_length(big, "3"), 16);
    Scene* scene = Scene::createHeadless();
    ASSERT_NE(scene, nullptr);
    MemoryDatafile df;
    // The font is reached through an in-memory datafile and selected by name, so the scene's text
    // font is the block font.
    df.object("BIG_FONT", DAT_FONT, big);
    scene->attachDatafile(df.data(), "mem");
    scene->setFontByName("BIG_FONT");
    ASSERT_EQ(scene->textFont(), big);

    BITMAP* bmp = create_bitmap(320, 60);
    clear_to_color(bmp, 0);
    FlagManager fm;
    fm.flags[3] = true;
    fm.drawDebug(bmp);
    int inside = 0, outside = 0;
    for (int y = 0; y < bmp->h; ++y)
        for (int x = 0; x < bmp->w; ++x)
            if (getpixel(bmp, x, y) != 0)
                ++(x >= 30 && x < 38 && y >= 1 && y < 9 ? inside : outside);
    EXPECT_GT(inside, 0);
    // A 16 x 16 solid glyph would light every pixel of the box and spill outside it; fewer than 64
    // lit pixels means the overlay ignored the scene's font.
    EXPECT_LT(inside, 64) << "an 8 x 8 digit, not a solid block";
    EXPECT_EQ(outside, 0);

    destroy_bitmap(bmp);
    // The scene is detached from the datafile and destroyed before the font it was given is
    // destroyed.
    scene->attachDatafile(nullptr, "");
    Scene::destroy();
    destroy_font(big);
}
