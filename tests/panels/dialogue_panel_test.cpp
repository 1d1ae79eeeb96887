/*
 * Tests for the dialogue box as the game drives it: how a script splits into pages and lines, its
 * text and section forms, and the tick-by-tick life of an open box (assembling, showing,
 * dispersing) with typing, scrolling and key handling. The fixture sets the global Allegro key
 * array, updates Input, then updates the panel, so each test controls exactly which keys each tick
 * sees. BoxFrames draws each frame twice, with the scene's frame caches off and then on, over the
 * same picture and compares the bytes. The last two tests walk every shipped area's dialogue in
 * its own datafile, palette and font.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/game_random.h"
#include "runtime/core/input.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/panels/tile_mosaic.h"
#include "runtime/scene/scene.h"
#include "support/bitmap_compare.h"
#include "support/look_changes.h"
#include "support/scene_datafile.h"
#include "support/test_env.h"
#include "support/shipped_areas.h"

namespace {

using Pages = std::vector<std::vector<std::string>>;

// Each test gets a fresh headless scene, Input and DialoguePanel singleton, and TearDown destroys
// them in reverse order, so no panel state carries from one test to the next.
class DialoguePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed seed makes the mosaic and typing timings the same on every run, which the exact
        // tick counts below depend on.
        seedGameRandom(99);
        scene = Scene::createHeadless();
        ASSERT_NE(scene, nullptr);
        scene->setPalette(default_palette);
        ASSERT_NE(Input::create(), nullptr);
        panel = DialoguePanel::create();
        ASSERT_NE(panel, nullptr);
        // Widths in these tests are worked out as 8 pixels per character, so a different default
        // font would shift every wrap and pixel probe.
        ASSERT_EQ(text_length(scene->textFont(), "x"), 8); // the built-in font
        // Starts from all keys up, so the first key a test sets is seen as a fresh press.
        releaseKeys();
    }
    void TearDown() override
    {
        releaseKeys();
        // The panel goes before Input, and the datafile is detached before the scene is destroyed.
        DialoguePanel::destroy();
        Input::destroy();
        scene->attachDatafile(nullptr, "");
        Scene::destroy();
    }

    // Static so helpers outside a fixture instance can call it; the Input update makes the cleared
    // array the previous state for the next tick.
    static void releaseKeys()
    {
        for (int k = 0; k < KEY_MAX; ++k)
            key[k] = 0;
        Input::instance()->update();
    }

    // One tick with exactly these keys down.
    void tick(std::initializer_list<int> keys = {})
    {
        // Clears the whole array first, so a key held on the previous tick is released unless it
        // is listed again.
        for (int k = 0; k < KEY_MAX; ++k)
            key[k] = 0;
        for (int k : keys)
            key[k] = 1;
        // Input must see the new key array before the panel reads it, or the panel would act on
        // the previous tick's keys.
        Input::instance()->update();
        panel->update();
    }
    // A press: the key down on this tick after a tick without it.
    void press(int k)
    {
        // The empty tick makes the key up before it goes down, so a panel that reacts to presses
        // rather than held keys sees an edge even if the key was held just before.
        tick();
        tick({k});
    }

    // Copies only the line text of each page, so tests can compare whole pages with EXPECT_EQ.
    Pages pages() const
    {
        Pages out;
        for (const DialoguePage* p : panel->pages)
            out.push_back(p->lines);
        return out;
    }

    void loadScript(const std::string& script)
    {
        // The header line marks the dialogue enabled; without it load would read the first script
        // line as the header.
        std::istringstream in("DIALOGUE= YES \n" + script);
        panel->load(in);
    }

    // Opens the box and runs the ticks until the text phase starts.
    int openToText()
    {
        // Returns the 1-based tick on which the phase turns SHOWING, or -1 if that takes more than
        // 200 ticks.
        EXPECT_TRUE(panel->open());
        for (int n = 1; n <= 200; ++n) {
            tick();
            if (panel->phase == DialoguePanel::SHOWING)
                return n;
        }
        return -1;
    }

    Scene* scene = nullptr;
    DialoguePanel* panel = nullptr;
};

TEST_F(DialoguePanelTest, PageSplittingAndWrapping)
{
    // The widths assume the built-in font checked in SetUp: 8 characters of 8 pixels each.
    const std::string eight(8, 'a'); // 64 pixels wide
    std::string tenWords;
    for (int i = 0; i < 10; ++i)
        tenWords += eight + " ";
    // Six such words with five blanks are 6*64+5*8 = 424 pixels; a seventh would need 7*64+6*8 =
    // 496, past the 480 limit, so ten words wrap as six then four.
    const std::string six = eight + " " + eight + " " + eight + " " + eight + " " + eight + " " + eight;
    const std::string four = eight + " " + eight + " " + eight + " " + eight;
    // A word wider than the box is never split: it takes a line of its own, and the words after it
    // start a new line.
    const std::string wide(70, 'w'); // 560 pixels: wider than the box

    struct Case {
        const char* what;
        std::string script;
        Pages want;
    };
    const Case cases[] = {
        {"two pages", "aa bb;cc dd;", {{"aa bb"}, {"cc dd"}}},
        {"blank before ';' ignores it", "aa bb ;cc dd;", {{"aa bb cc dd"}}},
        {"two line feeds, no empty line", "aa\n\nbb", {{"aa", "bb"}}},
        {"line break then ';' keeps last page", "aa bb\n;", {{"aa bb"}}},
        {"CR LF reads like LF", "aa\r\nbb;\r\ncc\r\n", {{"aa", "bb"}, {"cc"}}},
        {"blanks and tabs separate", "  a \t  b\t", {{"a b"}}},
        {"unfinished last word ends the page", "x;y", {{"x"}, {"y"}}},
        {"wrap below 480 pixels", tenWords, {{six, four}}},
        {"a wide first word starts its line alone", wide + ";", {{wide}}},
        {"a wide word after a line break", "aa\n" + wide + " bb;", {{"aa", wide, "bb"}}},
        {"two wide words", wide + " " + wide + ";", {{wide, wide}}},
        {"a wide word stands alone", "aa " + wide + " bb;", {{"aa", wide, "bb"}}},
        {"nothing but separators", " ;\n;\r\n\t", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        // parse replaces the pages each time, so the cases do not build on one another.
        panel->parse(c.script);
        EXPECT_EQ(pages(), c.want) << c.what;
    }
}

TEST_F(DialoguePanelTest, TextFormAndSection)
{
    panel->parse("Hello there;second page\nline two;");
    // The text form puts each ';' at the end of its page followed by a line break, LF or CR LF as
    // asked.
    EXPECT_EQ(panel->toText(false), "Hello there;\nsecond page\nline two;\n");
    EXPECT_EQ(panel->toText(true), "Hello there;\r\nsecond page\r\nline two;\r\n");

    // The section as an area file holds it is written back unchanged.
    const std::string section = "\nDIALOGUE= YES \nHello there;\nsecond page\nline two;\n";
    std::istringstream in(section);
    panel->load(in);
    EXPECT_FALSE(panel->disabled);
    std::ostringstream out;
    panel->save(out, 0);
    EXPECT_EQ(out.str(), section);

    // The editor's form gives CR LF: the same pages.
    const Pages lf = pages();
    loadScript("Hello there;\r\nsecond page\r\nline two;\r\n");
    EXPECT_EQ(pages(), lf);

    // "NO": disabled, the pages stay, the box does not open.
    std::istringstream no("DIALOGUE= NO \n");
    // A "NO" section keeps the pages from the previous load, so only the disabled flag changes.
    panel->load(no);
    EXPECT_TRUE(panel->disabled);
    EXPECT_EQ(pages(), lf);
    EXPECT_FALSE(panel->open());
    EXPECT_TRUE(panel->isClosed());
    std::ostringstream outNo;
    panel->save(outNo, 0);
    // A disabled section is saved as the header alone, without the kept pages and without a
    // trailing line break.
    EXPECT_EQ(outNo.str(), "\nDIALOGUE= NO ");

    // Reset disables and drops the pages.
    loadScript("abc;");
    // Reset both disables and clears the pages, unlike loading a "NO" section.
    panel->reset();
    EXPECT_TRUE(panel->disabled);
    EXPECT_TRUE(panel->pages.empty());
    EXPECT_EQ(panel->currentPage, nullptr);
}

// Saving what was read changes nothing: a word wider than the box made every
// save add one more empty line before it.
TEST_F(DialoguePanelTest, SavingWhatWasReadGivesTheSameSection)
{
    const std::string wide(70, 'w');
    // Each script has a 560-pixel word at a different place: alone, between short words and after
    // a page or line break.
    const std::string scripts[] = {
        wide + ";",
        "aa " + wide + " bb;" + wide + "\n" + wide + ";",
        "first;\n" + wide + " tail;",
    };
    for (const std::string& script : scripts) {
        SCOPED_TRACE(script);
        // The first save is the reference; each round loads that output back and must give the
        // same pages and the same bytes, three times over.
        loadScript(script);
        const Pages read = pages();
        std::ostringstream first;
        panel->save(first, 0);
        for (int round = 0; round < 3; ++round) {
            std::istringstream in(first.str());
            panel->load(in);
            EXPECT_EQ(pages(), read);
            std::ostringstream again;
            panel->save(again, 0);
            EXPECT_EQ(again.str(), first.str());
        }
        // An empty line in a page would be the sign of the extra line a wide word used to add.
        for (const auto& page : read)
            for (const std::string& line : page)
                EXPECT_FALSE(line.empty());
    }
}

TEST_F(DialoguePanelTest, ScriptWithoutPagesDoesNotOpen)
{
    // A header with blank pages, a header with no pages, no text at all, and a header with no
    // value: none of these may open the box.
    for (const char* text : {"DIALOGUE= YES \n  \n ;", "DIALOGUE= YES", "", "DIALOGUE="}) {
        std::istringstream in(text);
        panel->load(in);
        EXPECT_FALSE(panel->open()) << text;
        EXPECT_TRUE(panel->isClosed());
        // A tick and a draw on a closed, empty box must not fail.
        tick();
        panel->draw(scene->backBuffer());
    }
}

TEST_F(DialoguePanelTest, TypingSpeed)
{
    struct Case {
        std::initializer_list<int> keys;
        int typedOn;
    };
    // The box is complete on the 61st update; that update types already.
    const Case cases[] = {{{}, 69}, {{KEY_SPACE}, 63}};
    for (const Case& c : cases) {
        loadScript("abc;");
        ASSERT_TRUE(panel->open());
        int n = 0;
        // Counts updates from open until the whole of "abc" is typed; 200 bounds the loop if
        // typing never ends.
        while (!panel->pageTyped && n < 200) {
            tick(c.keys);
            ++n;
        }
        EXPECT_EQ(n, c.typedOn);
        EXPECT_EQ(panel->pageMode, DialoguePanel::WAITING);
        // Reset closes the box, so the second case opens afresh.
        panel->reset();
    }
}

TEST_F(DialoguePanelTest, EscapeOnlyDuringThePages)
{
    loadScript("one;");
    ASSERT_TRUE(panel->open());
    // Ten ticks keep the box still assembling, well before the 61st tick.
    for (int i = 0; i < 10; ++i)
        tick();
    press(KEY_ESC);
    EXPECT_TRUE(panel->visible);
    EXPECT_EQ(panel->phase, DialoguePanel::ASSEMBLING);

    // Runs until the text phase starts, where ESC does close the box.
    while (panel->phase != DialoguePanel::SHOWING)
        tick();
    press(KEY_ESC);
    EXPECT_TRUE(panel->isClosed());
    // A result of 0 marks a box closed by ESC, and the mosaic is hidden at once rather than
    // dispersed.
    EXPECT_EQ(panel->result(), 0);
    EXPECT_EQ(panel->mosaic->state(), TileMosaic::HIDDEN);
}

TEST_F(DialoguePanelTest, PagesAdvanceAndTheBoxDispersesAfterTheLast)
{
    loadScript("one;two;");
    EXPECT_EQ(openToText(), 61);
    while (!panel->pageTyped)
        tick();
    // SPACE on a typed page that is not the last turns to the next page and restarts typing from
    // its first character.
    press(KEY_SPACE);
    EXPECT_EQ(panel->pageIndex, 1);
    EXPECT_EQ(panel->currentPage, panel->pages[1]);
    EXPECT_FALSE(panel->pageTyped);
    EXPECT_EQ(panel->pageMode, DialoguePanel::TYPING);
    EXPECT_EQ(panel->charIndex, 0);

    while (!panel->pageTyped)
        tick();
    // ENTER on the typed last page ends the dialogue through the dispersing mosaic.
    press(KEY_ENTER);
    EXPECT_EQ(panel->phase, DialoguePanel::DISPERSING);
    EXPECT_EQ(panel->mosaic->state(), TileMosaic::DISPERSING);
    int n = 0;
    while (panel->visible && n < 100) {
        tick();
        ++n;
    }
    // Dispersing takes 52 ticks with this seed before the box is no longer visible, and a result
    // of 1 marks a box that ran through every page.
    EXPECT_EQ(n, 52);
    EXPECT_EQ(panel->result(), 1);
    // After dispersing the phase is back to ASSEMBLING, ready for the next open.
    EXPECT_EQ(panel->phase, DialoguePanel::ASSEMBLING);

    // Opened again: from the first page.
    ASSERT_TRUE(panel->open());
    EXPECT_EQ(panel->currentPage, panel->pages[0]);
    // Opening again starts from the first page and clears the previous result.
    EXPECT_EQ(panel->result(), 0);
}

TEST_F(DialoguePanelTest, LongPageScrollsWhileTypingAndByKeys)
{
    // Six lines on one page, while the box shows three (TEXT_HEIGHT / LINE_PITCH), so typing the
    // fourth line must scroll.
    loadScript("l1\nl2\nl3\nl4\nl5\nl6;");
    openToText();
    // lineIndex 3 is the fourth line, the first that does not fit, which starts the scroll down by
    // one line.
    while (panel->lineIndex < 3)
        tick({KEY_SPACE});
    EXPECT_EQ(panel->pageMode, DialoguePanel::SCROLLING_DOWN);
    EXPECT_EQ(panel->firstLine, 1);
    std::vector<int> offsets;
    while (panel->pageMode == DialoguePanel::SCROLLING_DOWN) {
        tick({KEY_SPACE});
        offsets.push_back(panel->scrollOffset);
    }
    // Two pixels per tick up to one line pitch of 28; the last value repeats on the tick the mode
    // returns to TYPING.
    EXPECT_EQ(offsets, (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 28}));
    EXPECT_EQ(panel->pageMode, DialoguePanel::TYPING);
    // No character of the fourth line is typed until the scroll has finished.
    EXPECT_EQ(panel->charIndex, 0); // typing paused while scrolling

    while (!panel->pageTyped)
        tick({KEY_SPACE});
    // With six lines and three in view, the last line in view means firstLine 6 - 3 = 3, so the
    // offset ends at 3 * 28 = 84.
    EXPECT_EQ(panel->firstLine, 3);
    EXPECT_EQ(panel->lineIndex, 5);
    while (panel->pageMode != DialoguePanel::WAITING)
        tick();
    EXPECT_EQ(panel->scrollOffset, 84);

    press(KEY_UP);
    // UP scrolls back by one line: firstLine 2, offset 56.
    EXPECT_EQ(panel->firstLine, 2);
    EXPECT_EQ(panel->pageMode, DialoguePanel::SCROLLING_UP);
    while (panel->pageMode != DialoguePanel::WAITING)
        tick();
    EXPECT_EQ(panel->scrollOffset, 56);
    press(KEY_DOWN);
    EXPECT_EQ(panel->firstLine, 3);
    while (panel->pageMode != DialoguePanel::WAITING)
        tick();
    EXPECT_EQ(panel->scrollOffset, 84);
    EXPECT_EQ(panel->pageMode, DialoguePanel::WAITING); // typed: back to waiting
    // DOWN stops with the last typed line at the bottom of the view.
    press(KEY_DOWN);
    // Another DOWN would go past the last line, so firstLine stays at 3 and no scroll starts.
    EXPECT_EQ(panel->firstLine, 3);
    EXPECT_EQ(panel->pageMode, DialoguePanel::WAITING);

    // UP stops at the first line.
    for (int i = 0; i < 5; ++i) {
        press(KEY_UP);
        while (panel->pageMode != DialoguePanel::WAITING)
            tick();
    }
    EXPECT_EQ(panel->firstLine, 0);
    EXPECT_EQ(panel->scrollOffset, 0);
}

TEST_F(DialoguePanelTest, EnterShowsTheWholePageAtOnce)
{
    struct Case {
        const char* script;
        int lastLine, firstLine;
    };
    // A six-line page ends with its last three lines in view (firstLine 3), while a two-line page
    // fits and stays at firstLine 0.
    const Case cases[] = {{"l1\nl2\nl3\nl4\nl5\nl6;", 5, 3}, {"abcdef\nxy;", 1, 0}};
    for (const Case& c : cases) {
        loadScript(c.script);
        openToText();
        // One tick into the text phase, so the page is partly typed when ENTER comes.
        tick();
        press(KEY_ENTER);
        EXPECT_TRUE(panel->pageTyped) << c.script;
        EXPECT_EQ(panel->pageMode, DialoguePanel::WAITING);
        EXPECT_EQ(panel->lineIndex, c.lastLine);
        EXPECT_EQ(panel->firstLine, c.firstLine);
        // The offset jumps straight to firstLine lines of 28 pixels, with no scroll ticks in
        // between.
        EXPECT_EQ(panel->scrollOffset, c.firstLine * 28);
        panel->reset();
    }
}

TEST_F(DialoguePanelTest, DrawsPortraitTypedTextAndTheKeyMark)
{
    // A 20 x 20 portrait filled with colour 200, found by its name property in the attached
    // datafile.
    BITMAP* portrait = create_bitmap(20, 20);
    clear_to_color(portrait, 200);
    DATAFILE_PROPERTY props[2] = {{const_cast<char*>("HERO_PROFILE_01"), DAT_NAME}, {nullptr, DAT_END}};
    DATAFILE data[2] = {{portrait, DAT_BITMAP, 0, props}, {nullptr, DAT_END, 0, nullptr}};
    scene->attachDatafile(data, "game.dat");
    BITMAP* target = scene->backBuffer();
    // The key mark is drawn in ink with a shadow, so the two colours must differ for the probes
    // below to tell them apart.
    const int ink = scene->colour(21), shadow = scene->colour(19); // pale yellow on almost black
    ASSERT_NE(ink, shadow);

    // Finds the leftmost and rightmost ink pixels in the text area; maxX -1 means no ink was
    // found.
    auto inkColumns = [&](int& minX, int& maxX) {
        minX = 640;
        maxX = -1;
        for (int y = 25; y < 115; ++y)
            for (int x = 130; x < 600; ++x)
                if (getpixel(target, x, y) == ink) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
    };

    loadScript("abcdef;");
    ASSERT_TRUE(panel->open());
    tick();
    clear_to_color(target, 0);
    panel->draw(target);
    // While assembling, the portrait is already drawn at (47, 32), but no text is.
    EXPECT_EQ(getpixel(target, 47, 32), 200); // assembling: portrait already
    int minX, maxX;
    inkColumns(minX, maxX);
    EXPECT_EQ(maxX, -1); // no text yet

    openToText();
    // The tiles could cover the probed pixels, so they are hidden while the text is probed.
    panel->mosaic->hide(); // keep the tiles out of the probes
    while (panel->charIndex < 2)
        tick();
    clear_to_color(target, 0);
    panel->draw(target);
    inkColumns(minX, maxX);
    // The first character starts at x 135, and two 8-pixel characters stay before x 151.
    EXPECT_GE(minX, 135);
    EXPECT_LT(maxX, 135 + 16); // two characters of 8 pixels
    // The key mark at (620, 100) is shown only when the page is fully typed.
    EXPECT_EQ(getpixel(target, 620, 100), 0);

    while (!panel->pageTyped)
        tick();
    clear_to_color(target, 0);
    panel->draw(target);
    inkColumns(minX, maxX);
    EXPECT_GE(maxX, 135 + 40);
    EXPECT_EQ(getpixel(target, 620, 100), ink);
    EXPECT_EQ(getpixel(target, 610, 90), shadow);
    EXPECT_EQ(getpixel(target, 630, 110), shadow);

    // The datafile goes: no portrait, the text in the built-in font still.
    scene->attachDatafile(nullptr, "");
    clear_to_color(target, 0);
    panel->draw(target);
    EXPECT_NE(getpixel(target, 47, 32), 200);
    inkColumns(minX, maxX);
    EXPECT_GE(maxX, 135 + 40);
    destroy_bitmap(portrait);
}

TEST_F(DialoguePanelTest, ParsingWhileOpenForgetsTheShownPage)
{
    loadScript("one two;");
    openToText();
    // A new parse frees the shown page, so currentPage must be cleared; ticks, a draw and close
    // must then work on the new pages.
    panel->parse("other;");
    EXPECT_EQ(panel->currentPage, nullptr);
    for (int i = 0; i < 20; ++i)
        tick({KEY_SPACE});
    panel->draw(scene->backBuffer());
    panel->close();
    EXPECT_TRUE(panel->isClosed());
    EXPECT_EQ(panel->mosaic->state(), TileMosaic::HIDDEN);
}

// ---- the box drawn with the frame caches on: the same bytes as Allegro's

// The box drawn on a few targets each frame, first with the caches off, then
// with them on over the same picture; every difference is counted.
class BoxFrames {
public:
    // One kind of target the box is drawn on: the whole back buffer, a clipped bitmap, or a
    // sub-bitmap.
    struct Target {
        const char* what;
        bool sub;    // a 600 x 120 sub-bitmap at (10, 5) of a 640 x 480 bitmap
        int clip[4]; // {0, 0, -1, -1}: none
    };

    BoxFrames()
    {
        // The clips cross the text, the portrait and the key mark, and cut below the first line,
        // so the cached draw must clip the same way Allegro does.
        static const Target targets[] = {
            {"back buffer", false, {0, 0, -1, -1}},
            {"clip through text, portrait and mark", false, {60, 41, 615, 97}},
            {"clip below the first line", false, {0, 50, 639, 479}},
            {"sub-bitmap", true, {0, 0, -1, -1}},
        };
        for (const Target& t : targets) {
            Frame f;
            f.target = &t;
            // Every target is an 8-bit bitmap; a sub-bitmap shares its parent's pixels, so the
            // frame keeps both.
            f.parent = create_bitmap_ex(8, 640, 480);
            f.bmp = t.sub ? create_sub_bitmap(f.parent, 10, 5, 600, 120) : f.parent;
            f.under = create_bitmap_ex(8, f.bmp->w, f.bmp->h);
            f.allegro = create_bitmap_ex(8, f.bmp->w, f.bmp->h);
            // The noise under the box makes any pixel the cached draw leaves out or adds show up
            // as a difference.
            fillNoise(f.under, 11);
            // A negative right edge means no clip is set.
            if (t.clip[2] >= 0)
                set_clip_rect(f.bmp, t.clip[0], t.clip[1], t.clip[2], t.clip[3]);
            frames.push_back(f);
        }
    }
    ~BoxFrames()
    {
        // A sub-bitmap must be destroyed before the parent whose memory it uses; for a plain
        // target bmp and parent are the same bitmap and are destroyed once.
        for (Frame& f : frames) {
            if (f.bmp != f.parent)
                destroy_bitmap(f.bmp);
            destroy_bitmap(f.parent);
            destroy_bitmap(f.under);
            destroy_bitmap(f.allegro);
        }
    }
    void compare(DialoguePanel* panel, const std::string& where)
    {
        Scene* scene = Scene::instance();
        for (Frame& f : frames) {
            // Both draws start from the same noise: the first, with caches off, is the Allegro
            // reference copied into allegro, the second, with caches on, is compared with it.
            blit(f.under, f.bmp, 0, 0, 0, 0, f.under->w, f.under->h);
            scene->setFrameCaches(false);
            panel->draw(f.bmp);
            blit(f.bmp, f.allegro, 0, 0, 0, 0, f.bmp->w, f.bmp->h);
            blit(f.under, f.bmp, 0, 0, 0, 0, f.under->w, f.under->h);
            scene->setFrameCaches(true);
            panel->draw(f.bmp);
            const std::string diff = firstDifference(f.allegro, f.bmp);
            // Every mismatch is counted, but at most five are reported, so a broken run does not
            // print thousands of failures.
            if (!diff.empty() && mismatches++ < 5)
                ADD_FAILURE() << where << ", " << f.target->what << ": " << diff;
        }
        ++compared;
    }

    int mismatches = 0;
    int compared = 0;

private:
    // parent owns the pixels; bmp is the target drawn on, and is parent unless the target is a
    // sub-bitmap.
    struct Frame {
        const Target* target;
        BITMAP* parent;
        BITMAP* bmp;
        BITMAP* under;
        BITMAP* allegro;
    };
    std::vector<Frame> frames;
};

TEST_F(DialoguePanelTest, CachedBoxDrawsTheSameFramesAsAllegroThroughWholeDialogues)
{
    MemoryDatafile datafile;
    // A 30 x 40 portrait with a circle of colour 200, so portrait pixels differ from the noise.
    circlefill(datafile.bitmap("HERO_PROFILE_01", 30, 40, 0), 15, 20, 12, 200);
    DATAFILE* data = datafile.data();
    scene->attachDatafile(data, "game.dat");

    std::string longPage;
    for (int i = 1; i <= 7; ++i)
        longPage += "line number " + std::to_string(i) + " of the long page\n";
    // A long page of seven lines that must scroll, and several short pages around it.
    const std::string script = "Hello there, Pell.;" + longPage + ";short;one more page with words;last;";

    // The keys of each tick: a function of the tick and the panel's state.
    struct Run {
        const char* what;
        std::function<std::vector<int>(int, const DialoguePanel&)> keys;
    };
    const Run runs[] = {
        {"no keys but SPACE to turn pages",
         [](int n, const DialoguePanel& p) {
             // Turns the page on every fourth tick once it is typed, and is otherwise idle, so
             // typing runs at its own speed.
             return p.pageTyped && n % 4 == 0 ? std::vector<int>{KEY_SPACE} : std::vector<int>{};
         }},
        {"SPACE held while typing",
         [](int n, const DialoguePanel& p) {
             if (!p.pageTyped)
                 return std::vector<int>{KEY_SPACE};
             return n % 5 == 0 ? std::vector<int>{KEY_ENTER} : std::vector<int>{};
         }},
        {"ENTER while typing, UP and DOWN, ESC during assembly",
         [](int n, const DialoguePanel& p) {
             // ESC during the first 40 ticks, while the box is still assembling, must be ignored.
             if (n < 40)
                 return n % 6 == 0 ? std::vector<int>{KEY_ESC} : std::vector<int>{};
             if (!p.pageTyped)
                 return p.charIndex == 5 && n % 2 == 0 ? std::vector<int>{KEY_ENTER} : std::vector<int>{};
             // UP and DOWN, each followed by a key-up step, then SPACE, one step every nine ticks.
             static const int keys[] = {KEY_UP,   0, KEY_UP,   0, KEY_UP, 0, KEY_DOWN,  0, KEY_DOWN, 0,
                                        KEY_DOWN, 0, KEY_DOWN, 0, KEY_UP, 0, KEY_SPACE, 0};
             // Each entry lasts nine ticks and is pressed only on the first of them, so 18 entries
             // repeat every 162 ticks.
             const int k = keys[(n / 9) % 18];
             return k && n % 9 == 0 ? std::vector<int>{k} : std::vector<int>{};
         }},
        {"ESC on the second page",
         [](int n, const DialoguePanel& p) {
             // ESC as soon as the second page has more than ten characters typed, so the box
             // closes in the middle of typing.
             if (p.pageIndex == 1 && p.charIndex > 10)
                 return std::vector<int>{KEY_ESC};
             return p.pageTyped && n % 4 == 0 ? std::vector<int>{KEY_SPACE} : std::vector<int>{};
         }},
    };
    // Kept across runs, as the four runs together must pass through every page mode.
    std::set<int> modes;
    for (const Run& run : runs) {
        // The same seed and palette for each run, as the previous run changed the palette at tick
        // 150.
        seedGameRandom(5);
        scene->setPalette(default_palette);
        loadScript(script);
        ASSERT_TRUE(panel->open());
        BoxFrames frames;
        std::set<int> phases;
        // The count of appends before the run, so the run's own appends can be measured.
        const uint64_t appends = panel->cachedText().appends();
        int n = 0;
        // 3000 ticks bound a run that never closes; a compare follows every tick.
        for (; n < 3000 && !panel->isClosed(); ++n) {
            const std::vector<int> keys = run.keys(n, *panel);
            for (int k = 0; k < KEY_MAX; ++k)
                key[k] = 0;
            for (int k : keys)
                key[k] = 1;
            Input::instance()->update();
            panel->update();
            // Changing the palette in the middle of a dialogue makes the cached text use other
            // colour-table entries, which the compare must still match.
            if (n == 150) {
                // Another palette: other colour-table entries for the text.
                PALETTE shifted;
                for (int i = 0; i < PAL_SIZE; ++i)
                    shifted[i] = default_palette[(i + 37) % PAL_SIZE];
                scene->setPalette(shifted);
            }
            phases.insert(panel->phase);
            modes.insert(panel->pageMode);
            frames.compare(panel, std::string(run.what) + ", tick " + std::to_string(n));
        }
        EXPECT_TRUE(panel->isClosed()) << run.what;
        EXPECT_EQ(frames.mismatches, 0) << run.what;
        EXPECT_GT(frames.compared, 100) << run.what;
        EXPECT_TRUE(phases.count(DialoguePanel::SHOWING)) << run.what;
        // Only the first run turns the pages slowly and ends by dispersing; the others press keys
        // that skip typing or close early.
        if (std::string(run.what).rfind("no keys", 0) == 0) {
            // Typing drew the new characters onto what was there.
            EXPECT_GT(panel->cachedText().appends() - appends, 100u);
            EXPECT_TRUE(phases.count(DialoguePanel::DISPERSING));
        }
        panel->reset();
    }
    // Together the runs must visit typing, waiting and both scroll directions.
    EXPECT_EQ(modes, (std::set<int>{DialoguePanel::TYPING, DialoguePanel::WAITING, DialoguePanel::SCROLLING_UP,
                                    DialoguePanel::SCROLLING_DOWN}));
    releaseKeys();
    scene->attachDatafile(nullptr, "");
}

TEST_F(DialoguePanelTest, KeptTextIsDrawnAgainOnlyWhenToldAndAfterEveryChangeOfWhatItReads)
{
    // The text the frame caches keep follows the box's own state, and a new
    // palette, font or datafile between two frames with no tick between.
    MemoryDatafile datafile;
    circlefill(datafile.bitmap("HERO_PROFILE_01", 30, 40, 0), 15, 20, 12, 200);
    DATAFILE* data = datafile.data();
    scene->attachDatafile(data, "game.dat");
    loadScript("Hello there, Pell.;Second page;");
    openToText();
    while (!panel->pageTyped)
        tick({KEY_SPACE});

    BoxFrames frames;
    BITMAP* back = scene->backBuffer();
    // Counts every time the kept text was drawn, either in full or by appending characters.
    auto drawsOfText = [&] { return panel->cachedText().fullDraws() + panel->cachedText().appends(); };
    // The first compare draws the typed page and fills the caches.
    frames.compare(panel, "typed page");
    // Frames with nothing told: the kept text is only put on the frame.
    uint64_t draws = drawsOfText();
    for (int i = 0; i < 3; ++i)
        panel->draw(back);
    // Three draws with nothing changed must reuse the kept text without drawing it again.
    EXPECT_EQ(drawsOfText(), draws);

    SceneLookChanges look(scene);
    ASSERT_TRUE(look.ready());
    // Beside the scene changes that SceneLookChanges lists, turning the page changes what the text
    // reads.
    look.changes.push_back({"the next page", [&] {
                                press(KEY_SPACE);
                                tick();
                                tick();
                                tick();
                            }});
    for (const auto& c : look.changes) {
        draws = drawsOfText();
        c.make();
        frames.compare(panel, c.what);
        // Each change must draw the text again, and the compare checks that the result matches
        // Allegro's.
        EXPECT_GT(drawsOfText(), draws) << c.what;
    }
    EXPECT_EQ(frames.mismatches, 0);
}

// Loads a shipped area's dialogue (the current folder is the tree) as the
// game does, in the area's own datafile, palette and font.
void loadShippedDialogue(Scene* scene, DialoguePanel* panel, const std::string& area)
{
    std::ifstream file("data/" + area, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::istringstream head(text);
    std::string word, datafile, palette;
    // The file starts with a word, the datafile name, another word and the palette name; only the
    // two names are kept.
    head >> word >> datafile >> word >> palette;
    const size_t at = text.find("DIALOGUE=");
    // Everything from "DIALOGUE=" on is handed to the panel, which stops at the end of its
    // section.
    ASSERT_NE(at, std::string::npos) << area;
    scene->loadDatafile(datafile);
    scene->setPaletteByName(palette);
    scene->setFontByName("GAME_FONT");
    // The area's font must come from its datafile; a missing font would make the test fall back to
    // other widths.
    ASSERT_NE(scene->font(), nullptr) << "GAME_FONT in " << datafile << " for " << area;
    std::istringstream section(text.substr(at));
    panel->load(section);
}

TEST_F(DialoguePanelTest, EveryShippedDialogueTypesTheSameFramesWithTheCache)
{
    // Each shipped area's dialogue in its own datafile, palette and font,
    // typed character by character and paged through: the text drawn onto
    // what is there gives the bytes of the whole line drawn again.
    namespace fs = std::filesystem;
    const fs::path back = fs::current_path();
    // The area files are read by paths relative to the tree, and the working directory is put back
    // at the end.
    fs::current_path(treeDir());
    const std::vector<std::string> areas = areaFilesIn();
    ASSERT_GE(areas.size(), 10u);
    int dialogues = 0;
    for (const std::string& area : areas) {
        ASSERT_NO_FATAL_FAILURE(loadShippedDialogue(scene, panel, area));
        // Areas with a disabled or empty dialogue are skipped; at least ten must remain.
        if (panel->disabled || panel->pages.empty())
            continue;
        ++dialogues;
        seedGameRandom(3);
        ASSERT_TRUE(panel->open()) << area;
        BoxFrames frames;
        const uint64_t appends = panel->cachedText().appends();
        // SPACE on every third tick once the page is typed; 20000 ticks bound the longest
        // dialogue.
        for (int n = 0; n < 20000 && !panel->isClosed(); ++n) {
            for (int k = 0; k < KEY_MAX; ++k)
                key[k] = 0;
            if (panel->pageTyped && n % 3 == 0)
                key[KEY_SPACE] = 1;
            Input::instance()->update();
            panel->update();
            frames.compare(panel, area + ", tick " + std::to_string(n));
        }
        EXPECT_TRUE(panel->isClosed()) << area;
        EXPECT_EQ(frames.mismatches, 0) << area;
        // More than 20 appends per area shows that typing went through the append path.
        EXPECT_GT(panel->cachedText().appends() - appends, 20u) << area;
        panel->reset();
    }
    EXPECT_GE(dialogues, 10);
    releaseKeys();
    scene->attachDatafile(nullptr, "");
    fs::current_path(back);
}

TEST_F(DialoguePanelTest, EveryShippedDialoguePageFitsTheBox)
{
    // The box shows the lines that fit its text bitmap whole; a longer page
    // scrolls, and ENTER, which shows the whole page at once, leaves only its
    // last lines in view. So every page of every shipped dialogue, split as
    // the box splits it in the area's own font, is no longer than that, and
    // after ENTER shows from its first line to its last.
    namespace fs = std::filesystem;
    // Three lines fit the text bitmap whole, which is the limit each shipped page is held to
    // below.
    const int shown = DialoguePanel::TEXT_HEIGHT / DialoguePanel::LINE_PITCH;
    ASSERT_EQ(shown, 3);
    const fs::path back = fs::current_path();
    fs::current_path(treeDir());
    const std::vector<std::string> areas = areaFilesIn();
    ASSERT_GE(areas.size(), 10u);
    int dialogues = 0;
    for (const std::string& area : areas) {
        ASSERT_NO_FATAL_FAILURE(loadShippedDialogue(scene, panel, area));
        if (panel->disabled || panel->pages.empty())
            continue;
        ++dialogues;
        for (size_t i = 0; i < panel->pages.size(); ++i) {
            const std::vector<std::string>& lines = panel->pages[i]->lines;
            std::string page;
            for (const std::string& l : lines)
                page += "\n  " + l;
            EXPECT_LE(lines.size(), size_t(shown)) << area << ", page " << i + 1 << ":" << page;
            for (const std::string& l : lines)
                EXPECT_LT(text_length(scene->textFont(), l.c_str()), DialoguePanel::WRAP_WIDTH) << area << ": " << l;
        }
        // Each page with ENTER: its first line stays at the top, its last
        // lies wholly inside the text bitmap; SPACE turns the page.
        ASSERT_TRUE(panel->open()) << area;
        // Up to 500 ticks for the box to finish assembling.
        for (int n = 0; n < 500 && panel->phase != DialoguePanel::SHOWING; ++n)
            tick();
        ASSERT_EQ(panel->phase, DialoguePanel::SHOWING) << area;
        const int textHeight = text_height(scene->textFont());
        for (size_t i = 0; i < panel->pages.size(); ++i) {
            SCOPED_TRACE(area + ", page " + std::to_string(i + 1));
            ASSERT_EQ(panel->pageIndex, int32_t(i));
            // ENTER on a page of at most three lines leaves it unscrolled, so its first line stays
            // at the top.
            press(KEY_ENTER);
            ASSERT_TRUE(panel->pageTyped);
            EXPECT_EQ(panel->firstLine, 0);
            EXPECT_EQ(panel->scrollOffset, 0);
            // The last line's top, lineIndex * LINE_PITCH, plus the font's height must end inside
            // TEXT_HEIGHT, so no part of that line is cut off.
            EXPECT_LE(panel->lineIndex * DialoguePanel::LINE_PITCH + textHeight, DialoguePanel::TEXT_HEIGHT);
            press(KEY_SPACE);
        }
        // SPACE on the last page starts dispersing, so after every page the box must be in that
        // phase.
        EXPECT_EQ(panel->phase, DialoguePanel::DISPERSING) << area;
        panel->reset();
    }
    EXPECT_GE(dialogues, 10);
    releaseKeys();
    scene->attachDatafile(nullptr, "");
    fs::current_path(back);
}

} // namespace
