// Every text of the boxes, menus and captions reads clearly: drawn by the
// game's own code with the shipped datafiles and palette, each text's ink has
// a luminance contrast of at least 4.5:1 (WCAG relative luminance of the
// palette entries) against every pixel that touches it, its shadow and the
// tiles or pictures behind it included.
//
// Each screen is drawn twice into the same kind of bitmap: once as the game
// draws it, once with a font of the same metrics that draws nothing. The
// pixels that differ are the texts. They are grouped into words (pixels that
// touch, and pieces less than 7 pixels apart on a line); a word's ink is its
// most frequent colour (the shadow lies under the ink and shows only at its
// edge).

#include <gtest/gtest.h>

#include "runtime/core/config.h"
#include "runtime/game/game.h"
#include "runtime/core/input.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/panels/pause_panel.h"
#include "runtime/panels/save_slot_panel.h"
#include "runtime/panels/game_map_panel.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sound_backend.h"
#include "runtime/core/flag_manager.h"
#include "support/game_world.h"
#include "support/test_env.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const double kMinimumContrast = 4.5;

double linear(int v63)
{
    const double c = v63 / 63.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const RGB& c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

double contrast(const RGB& a, const RGB& b)
{
    double la = luminance(a), lb = luminance(b);
    if (la < lb)
        std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

// A font with the game font's metrics whose glyphs are all blank: a glyph
// grid of empty 16 x 16 cells on a border colour.
FONT* blankFont()
{
    const int cells = '~' - ' ' + 1, perRow = 16, rows = (cells + perRow - 1) / perRow;
    BITMAP* grid = create_bitmap_ex(8, 1 + perRow * 17, 1 + rows * 17);
    clear_to_color(grid, 255);
    for (int i = 0; i < cells; ++i)
        rectfill(grid, 1 + (i % perRow) * 17, 1 + (i / perRow) * 17, (i % perRow) * 17 + 16, (i / perRow) * 17 + 16, 0);
    FONT* f = grab_font_from_bitmap(grid);
    destroy_bitmap(grid);
    return f;
}

struct Word {
    int ink = -1;
    int inkPixels = 0;
    double worst = 1e9;    // lowest contrast of the ink against what touches it
    int worstAgainst = -1; // the palette index it was measured against
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};

// The words of the texts: the pixels in which `drawn` and `blank` differ.
std::vector<Word> words(BITMAP* drawn, BITMAP* blank, const RGB* pal)
{
    const int w = drawn->w, h = drawn->h;
    std::vector<int> label(size_t(w) * h, -1);
    auto changed = [&](int x, int y) { return getpixel(drawn, x, y) != getpixel(blank, x, y); };
    // Pieces: pixels that touch (eight neighbours).
    std::vector<std::vector<std::pair<int, int>>> pieces;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (label[size_t(y) * w + x] >= 0 || !changed(x, y))
                continue;
            const int id = int(pieces.size());
            pieces.emplace_back();
            std::vector<std::pair<int, int>> stack = {{x, y}};
            label[size_t(y) * w + x] = id;
            while (!stack.empty()) {
                auto [px, py] = stack.back();
                stack.pop_back();
                pieces[id].push_back({px, py});
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int qx = px + dx, qy = py + dy;
                        if (qx < 0 || qy < 0 || qx >= w || qy >= h || label[size_t(qy) * w + qx] >= 0 ||
                            !changed(qx, qy))
                            continue;
                        label[size_t(qy) * w + qx] = id;
                        stack.push_back({qx, qy});
                    }
            }
        }
    // Words: pieces whose boxes overlap in rows and lie less than 7 pixels
    // apart across.
    struct Box {
        int x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    for (const auto& p : pieces) {
        Box b{1 << 30, 1 << 30, -1, -1};
        for (auto [x, y] : p) {
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x);
            b.y1 = std::max(b.y1, y);
        }
        boxes.push_back(b);
    }
    std::vector<int> group(pieces.size());
    for (size_t i = 0; i < group.size(); ++i)
        group[i] = int(i);
    std::function<int(int)> root = [&](int i) { return group[i] == i ? i : group[i] = root(group[i]); };
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const Box &a = boxes[i], &b = boxes[j];
            if (a.y0 <= b.y1 && b.y0 <= a.y1 && a.x0 - 7 <= b.x1 && b.x0 - 7 <= a.x1)
                group[root(int(i))] = root(int(j));
        }
    std::map<int, std::vector<std::pair<int, int>>> members;
    for (size_t i = 0; i < pieces.size(); ++i)
        for (auto p : pieces[i])
            members[root(int(i))].push_back(p);

    std::vector<Word> result;
    for (auto& [id, pixels] : members) {
        Word word;
        std::map<int, int> counts;
        for (auto [x, y] : pixels) {
            ++counts[getpixel(drawn, x, y)];
            word.x0 = std::min(word.x0, x);
            word.y0 = std::min(word.y0, y);
            word.x1 = std::max(word.x1, x);
            word.y1 = std::max(word.y1, y);
        }
        for (auto [colour, n] : counts)
            if (n > word.inkPixels) {
                word.ink = colour;
                word.inkPixels = n;
            }
        for (auto [x, y] : pixels) {
            if (getpixel(drawn, x, y) != word.ink)
                continue;
            const int around[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& d : around) {
                const int qx = x + d[0], qy = y + d[1];
                if (qx < 0 || qy < 0 || qx >= w || qy >= h)
                    continue;
                const int other = getpixel(drawn, qx, qy);
                if (other == word.ink)
                    continue;
                const double c = contrast(pal[word.ink], pal[other]);
                if (c < word.worst) {
                    word.worst = c;
                    word.worstAgainst = other;
                }
            }
        }
        result.push_back(word);
    }
    return result;
}

std::string describe(const Word& w, const RGB* pal)
{
    std::ostringstream s;
    s << "text at (" << w.x0 << "," << w.y0 << ")-(" << w.x1 << "," << w.y1 << "), ink " << w.ink << " ("
      << int(pal[w.ink].r) << "," << int(pal[w.ink].g) << "," << int(pal[w.ink].b) << ") against " << w.worstAgainst;
    if (w.worstAgainst >= 0)
        s << " (" << int(pal[w.worstAgainst].r) << "," << int(pal[w.worstAgainst].g) << ","
          << int(pal[w.worstAgainst].b) << ")";
    s << ": " << w.worst << ":1";
    return s.str();
}

// Every word must reach the bar; `expectedWords` at least must be found (a
// screen whose texts vanished would pass otherwise). The lowest ratio found.
double checkWords(const std::string& screen, BITMAP* drawn, BITMAP* blank, const RGB* pal, size_t expectedWords)
{
    const std::vector<Word> found = words(drawn, blank, pal);
    EXPECT_GE(found.size(), expectedWords) << screen << ": fewer words than expected";
    double lowest = 1e9;
    for (const Word& w : found) {
        EXPECT_GE(w.worst, kMinimumContrast) << screen << ": " << describe(w, pal);
        lowest = std::min(lowest, w.worst);
    }
    return lowest;
}

void report(const std::string& what, double ratio)
{
    std::ostringstream s;
    s.precision(3);
    s << ratio;
    testing::Test::RecordProperty(what, s.str());
    std::printf("lowest contrast, %s: %s:1\n", what.c_str(), s.str().c_str());
}

void copyShippedData(const ScratchDir& dir)
{
    for (const auto& e : fs::directory_iterator(fs::path(treeDir()) / "data"))
        if (e.is_regular_file() && e.path().extension() == ".dat" && e.path().filename() != "patches.dat")
            fs::copy_file(e.path(), fs::path(dir.path()) / "data" / e.path().filename(),
                          fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(treeDir()) / "cfg/game.1", fs::path(dir.path()) / "cfg/game.1",
                  fs::copy_options::overwrite_existing);
}

// ---------------------------------------------------------------- panels

class PanelLegibility : public testing::Test {
protected:
    void SetUp() override
    {
        copyShippedData(dir);
        scene = startMenuWorld();
        blank = blankFont();
        ASSERT_NE(blank, nullptr);
        drawn = create_bitmap_ex(8, 640, 480);
        plain = create_bitmap_ex(8, 640, 480);
    }
    void TearDown() override
    {
        destroy_bitmap(drawn);
        destroy_bitmap(plain);
        if (scene)
            scene->setFont(nullptr);
        destroy_font(blank);
        DialoguePanel::destroy();
        endMenuWorld();
    }
    // The datafile, palette and font a screen of the game uses.
    void use(const char* datafile, const char* palette)
    {
        scene->loadDatafile(datafile);
        ASSERT_NE(scene->datafile(), nullptr) << datafile;
        scene->setPaletteByName(palette);
        scene->setFontByName("GAME_FONT");
        ASSERT_NE(scene->font(), nullptr) << "GAME_FONT in " << datafile;
        gameFont = scene->font();
    }
    static void tick(Panel& panel, std::initializer_list<int> keys = {}) { tickPanel(panel, keys); }
    // Draws into `drawn` with the game font and into `plain` with the blank
    // one, each after `background` (the screen's backdrop) and `prepare`.
    void drawBoth(const std::function<void(BITMAP*)>& background, const std::function<void(BITMAP*)>& draw)
    {
        scene->setFont(gameFont);
        background(drawn);
        draw(drawn);
        scene->setFont(blank);
        background(plain);
        draw(plain);
        scene->setFont(gameFont);
    }

    ScratchDir dir;
    Scene* scene = nullptr;
    FONT* blank = nullptr;
    FONT* gameFont = nullptr;
    BITMAP* drawn = nullptr;
    BITMAP* plain = nullptr;
};

TEST_F(PanelLegibility, DialogueTextReadsOverTheAssembledBox)
{
    use("game.dat", "GAME_PAL");
    DialoguePanel& d = *DialoguePanel::create();
    d.parse("Pell steps into the temple. Every block here has a reason to be where it is, "
            "and the door stays shut until the last switch gives way. Push gently;");
    d.disabled = false;
    ASSERT_TRUE(d.open());
    for (int i = 0; i < 200 && d.phase != DialoguePanel::SHOWING; ++i)
        tick(d);
    ASSERT_EQ(d.phase, DialoguePanel::SHOWING);
    tick(d, {KEY_ENTER}); // the whole page at once
    ASSERT_TRUE(d.pageTyped);
    // Let the tiles wobble for a while: the text must read wherever they are.
    double lowest = 1e9;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 7; ++i)
            tick(d);
        drawBoth([](BITMAP* b) { clear_to_color(b, 0); }, [&](BITMAP* b) { d.draw(b); });
        lowest = std::min(lowest, checkWords("dialogue box", drawn, plain, scene->palette(), 10));
    }
    report("dialogue box", lowest);
}

// The selected item must stand out from the others at a glance: its ink well
// over twice as bright (luminance ratio) as every other item's. Light grey
// items under a white one (2.02:1) read as all alike, hence the margin.
const double kMinimumSelectedRatio = 2.3;

// How colourful an ink is: its highest channel less its lowest (0 for a grey).
int chroma(const RGB& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }

class PauseMenuLegibility : public PanelLegibility {
protected:
    void SetUp() override
    {
        PanelLegibility::SetUp();
        use("game.dat", "GAME_PAL");
        pause = PausePanel::create();
        ASSERT_TRUE(pause->open());
        tick(*pause);
    }
    // The menu drawn with `selected` chosen; its words split into those on
    // the selected item's row and the rest.
    void drawWith(int selected, std::vector<Word>& chosen, std::vector<Word>& others)
    {
        pause->selectedItem = selected;
        drawBoth([](BITMAP* b) { clear_to_color(b, 0); }, [&](BITMAP* b) { pause->draw(b); });
        const int top = PausePanel::items()[selected - 1].textY, bottom = top + text_height(gameFont) - 1;
        chosen.clear();
        others.clear();
        for (const Word& w : words(drawn, plain, scene->palette()))
            (w.y0 <= bottom && top <= w.y1 ? chosen : others).push_back(w);
    }
    PausePanel* pause = nullptr;
};

TEST_F(PauseMenuLegibility, ItemsReadSelectedOrNot)
{
    double lowest = 1e9, lowestApart = 1e9;
    for (int selected = 1; selected <= PausePanel::ITEM_COUNT; ++selected) {
        SCOPED_TRACE(PausePanel::items()[selected - 1].text);
        std::vector<Word> chosen, others;
        drawWith(selected, chosen, others);
        lowest = std::min(lowest, checkWords("pause menu", drawn, plain, scene->palette(), 4));
        ASSERT_FALSE(chosen.empty()) << "the selected item is not drawn";
        ASSERT_GE(others.size(), size_t(PausePanel::ITEM_COUNT - 1));
        for (const Word& c : chosen)
            for (const Word& o : others) {
                const double ratio = contrast(scene->palette()[c.ink], scene->palette()[o.ink]);
                EXPECT_GE(luminance(scene->palette()[c.ink]), luminance(scene->palette()[o.ink]))
                    << "the selected item is darker than " << describe(o, scene->palette());
                EXPECT_GE(ratio, kMinimumSelectedRatio)
                    << "selected ink " << c.ink << " against " << describe(o, scene->palette());
                lowestApart = std::min(lowestApart, ratio);
            }
    }
    report("pause menu", lowest);
    report("pause menu, selected against the others", lowestApart);
}

// Only the selected item stands out: the others all share one ink, and it is
// no more colourful than the selected one's (a coloured ink under a white one
// reads as the highlight), so that nothing but brightness tells them apart. A
// tint of up to 3 steps of 63 is not seen.
const int kUnseenTint = 3;

TEST_F(PauseMenuLegibility, OnlyTheSelectedItemStandsOut)
{
    for (int selected = 1; selected <= PausePanel::ITEM_COUNT; ++selected) {
        SCOPED_TRACE(PausePanel::items()[selected - 1].text);
        std::vector<Word> chosen, others;
        drawWith(selected, chosen, others);
        ASSERT_FALSE(chosen.empty()) << "the selected item is not drawn";
        ASSERT_GE(others.size(), size_t(PausePanel::ITEM_COUNT - 1));
        const RGB& mine = scene->palette()[chosen.front().ink];
        for (const Word& c : chosen)
            EXPECT_EQ(c.ink, chosen.front().ink) << "the selected item in two inks: " << describe(c, scene->palette());
        for (const Word& o : others) {
            EXPECT_EQ(o.ink, others.front().ink) << "the other items differ: " << describe(o, scene->palette())
                                                 << " and " << describe(others.front(), scene->palette());
            EXPECT_LE(chroma(scene->palette()[o.ink]), chroma(mine) + kUnseenTint)
                << "more colourful than the selected item (" << int(mine.r) << "," << int(mine.g) << "," << int(mine.b)
                << "): " << describe(o, scene->palette());
        }
    }
}

TEST_F(PanelLegibility, WorldMapPromptAndEveryCaptionRead)
{
    use("map.dat", "MAP_PAL");
    GameMapPanel& m = *GameMapPanel::create();
    double lowest = 1e9;
    for (int world = 1; world <= GameMapPanel::WORLD_COUNT; ++world) {
        // Opened afresh for each drawing, so both show the rings alike.
        auto draw = [&](BITMAP* b) {
            m.open();
            m.selectWorld(world);
            m.draw(b);
        };
        drawBoth([](BITMAP* b) { clear_to_color(b, 0); }, draw);
        lowest = std::min(lowest, checkWords("world map", drawn, plain, scene->palette(), 4));
    }
    report("world map", lowest);
}

TEST_F(PanelLegibility, SaveSlotTextsReadForNewAndUsedSlots)
{
    use("title.dat", "TITLE_PAL");
    // Slot 2 holds a game, so that "Continue" and its percentage show too.
    FlagManager::instance()->selectSlot(2);
    ASSERT_TRUE(FlagManager::instance()->writeProgress());
    SaveSlotPanel& s = *SaveSlotPanel::create();
    ASSERT_TRUE(s.open());
    for (int i = 0; i < 100 && s.phase != SaveSlotPanel::CHOOSING; ++i)
        tick(s);
    ASSERT_EQ(s.phase, SaveSlotPanel::CHOOSING);
    // The save-slot screen clears to its dark blue before the panel draws.
    const int back = scene->colour(20);
    drawBoth([&](BITMAP* b) { clear_to_color(b, back); }, [&](BITMAP* b) { s.draw(b); });
    report("save slots", checkWords("save slots", drawn, plain, scene->palette(), 6));
}

// A damaged slot's word, and the question ENTER on it asks under the boxes.
TEST_F(PanelLegibility, DamagedSlotAndItsQuestionRead)
{
    use("title.dat", "TITLE_PAL");
    dir.write("cfg/game_3.sav", "not a slot");
    SaveSlotPanel& s = *SaveSlotPanel::create();
    ASSERT_TRUE(s.open());
    for (int i = 0; i < 100 && s.phase != SaveSlotPanel::CHOOSING; ++i)
        tick(s);
    ASSERT_EQ(s.phase, SaveSlotPanel::CHOOSING);
    tick(s, {KEY_RIGHT});
    tick(s, {KEY_RIGHT});
    tick(s, {KEY_ENTER});
    ASSERT_EQ(s.takeTarget, 3);
    const int back = scene->colour(20);
    drawBoth([&](BITMAP* b) { clear_to_color(b, back); }, [&](BITMAP* b) { s.draw(b); });
    // The heading's, the four slots' and the question's.
    report("damaged slot", checkWords("damaged slot", drawn, plain, scene->palette(), 15));
}

// The title screen draws the logo with its left edge at x 87: the picture is
// as wide as that centres on the screen, and its lettering stands in its
// middle.
TEST_F(PanelLegibility, TitleLogoStandsCentredOnTheScreen)
{
    use("title.dat", "TITLE_PAL");
    BITMAP* logo = scene->bitmapAt(scene->datafileIndexByName("GAME_TITLE", DAT_BITMAP));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->w, 640 - 2 * 87);
    int left = logo->w, right = -1;
    for (int x = 0; x < logo->w; ++x)
        for (int y = 0; y < logo->h; ++y)
            if (getpixel(logo, x, y) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left);
    // Equal margins on both sides, to a pixel.
    EXPECT_LE(std::abs(left - (logo->w - 1 - right)), 1) << "lettering spans " << left << " to " << right;
}

// ---------------------------------------------------------------- screens

class ScreenLegibility : public testing::Test {
protected:
    void SetUp() override
    {
        copyShippedData(dir);
        letGoOfAllKeys();
        SoundBackend::use(&programSoundCard());
        Scene::createHeadless();
        ASSERT_TRUE(game.init());
        started = true;
        blank = blankFont();
        ASSERT_NE(blank, nullptr);
        drawn = create_bitmap_ex(8, 640, 480);
        plain = create_bitmap_ex(8, 640, 480);
    }
    void TearDown() override
    {
        if (Scene::instance())
            Scene::instance()->setFont(nullptr);
        if (started)
            game.shutdown();
        destroy_font(blank);
        destroy_bitmap(drawn);
        destroy_bitmap(plain);
        SoundBackend::use(nullptr);
        letGoOfAllKeys();
    }
    void tick()
    {
        game.beginTick();
        game.pollKeyboard();
        game.dispatch();
    }
    // Runs `ticks` ticks of a screen, then one with the game font and one with
    // the blank font, keeping what each drew.
    void runAndDraw(GameState state, int ticks)
    {
        game.setState(state);
        for (int i = 0; i < ticks; ++i)
            tick();
        Scene* scene = Scene::instance();
        FONT* gameFont = scene->font();
        ASSERT_NE(gameFont, nullptr);
        tick();
        blit(scene->backBuffer(), drawn, 0, 0, 0, 0, 640, 480);
        scene->setFont(blank);
        tick();
        blit(scene->backBuffer(), plain, 0, 0, 0, 0, 640, 480);
        scene->setFont(gameFont);
    }

    ScratchDir dir;
    Game game;
    bool started = false;
    FONT* blank = nullptr;
    BITMAP* drawn = nullptr;
    BITMAP* plain = nullptr;
};

TEST_F(ScreenLegibility, EndScreenTextsRead)
{
    runAndDraw(GameState::END_SCREEN, 3);
    report("end screen", checkWords("end screen", drawn, plain, Scene::instance()->palette(), 4));
}

TEST_F(ScreenLegibility, CreditsTextsRead)
{
    runAndDraw(GameState::CREDITS, 80); // the texts show from tick 71 on
    report("credits", checkWords("credits", drawn, plain, Scene::instance()->palette(), 12));
}

// The contrast measure itself, on palette entries of known luminance.
TEST(ContrastMeasure, FollowsTheRelativeLuminanceFormula)
{
    const RGB white{63, 63, 63, 0}, black{0, 0, 0, 0}, grey{32, 32, 32, 0};
    EXPECT_NEAR(contrast(white, black), 21.0, 1e-9);
    EXPECT_NEAR(contrast(black, white), 21.0, 1e-9);
    EXPECT_NEAR(contrast(grey, grey), 1.0, 1e-9);
    // 32/63 is about 0.508 of full scale: relative luminance about 0.22.
    EXPECT_NEAR(contrast(white, grey), 1.05 / (luminance(grey) + 0.05), 1e-9);
    EXPECT_NEAR(luminance(grey), 0.2214, 0.001);
}

} // namespace
