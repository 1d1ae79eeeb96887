// The screens' pictures, palettes, font, sample and tunes: the credits, the
// title (logo, press-enter sign, the hero picture of the title mosaic), the
// save-slot pictures, the world map with its background, padlock and flag, the
// pause menu's picture, and the game font, which every datafile with text
// carries. Which datafile holds what is listed in the team's datafile notes.

#include "assetgen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {
namespace {

using pal::shade;

const char* const kScreenDatafiles[] = {"intro.dat", "title.dat", "map.dat", "gameover.dat", "game.dat"};

// ---- the game font: Allegro's own 8x8 glyphs, doubled, in 16x16 cells.
// '+' is a narrow empty glyph: the screens' texts use it as a small spacer
// ("World 1+++: Orba Temple").
const int kGlyphWidth = 16, kGlyphHeight = 16, kSpacerWidth = 4;

int glyphWidth(int ch) { return ch == '+' ? kSpacerWidth : kGlyphWidth; }

void paintGlyph(BITMAP* cell, int ch)
{
    if (ch == '+' || ch == ' ')
        return;
    BITMAP* small = create_bitmap_ex(8, 8, 8);
    clear_to_color(small, 0);
    char text[2] = {char(ch), 0};
    textout_ex(small, font, text, 0, 0, 1, -1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (getpixel(small, x, y) == 1)
                rectfill(cell, 2 * x, 2 * y, 2 * x + 1, 2 * y + 1, 1);
    destroy_bitmap(small);
}

// The glyph grid of the game font, laid out as fontGrid lays its cells out
// (' ' to '~', 16 to a row, colour 255 between the cells), except that each
// cell is as wide as its glyph's advance: the importer takes a glyph's width
// from its cell.
BITMAP* gameFontGrid()
{
    const int first = ' ', last = '~', perRow = 16;
    const int count = last - first + 1, rows = (count + perRow - 1) / perRow;
    int gridW = 1;
    for (int r = 0; r < rows; ++r) {
        int w = 1;
        for (int i = r * perRow; i < count && i < (r + 1) * perRow; ++i)
            w += glyphWidth(first + i) + 1;
        gridW = std::max(gridW, w);
    }
    BITMAP* grid = create_bitmap_ex(8, gridW, 1 + rows * (kGlyphHeight + 1));
    clear_to_color(grid, 255);
    for (int r = 0; r < rows; ++r) {
        int x = 1, y = 1 + r * (kGlyphHeight + 1);
        for (int i = r * perRow; i < count && i < (r + 1) * perRow; ++i) {
            int ch = first + i, w = glyphWidth(ch);
            BITMAP* cell = create_sub_bitmap(grid, x, y, w, kGlyphHeight);
            clear_to_color(cell, 0);
            paintGlyph(cell, ch);
            destroy_bitmap(cell);
            x += w + 1;
        }
    }
    return grid;
}

// Text of Allegro's built-in font magnified by `scale`, filled with a vertical
// ramp and outlined in `outline`, onto bmp at (x, y).
void bigText(BITMAP* bmp, const char* text, int x, int y, int scale, pal::Ramp ramp, int outline)
{
    int w = text_length(font, text), h = text_height(font);
    BITMAP* small = create_bitmap_ex(8, w, h);
    clear_to_color(small, 0);
    textout_ex(small, font, text, 0, 0, 1, -1);
    // Outline first: every lit pixel widened by one on each side.
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
            if (getpixel(small, px, py) == 1)
                rectfill(bmp, x + px * scale - 2, y + py * scale - 2, x + px * scale + scale + 1,
                         y + py * scale + scale + 1, outline);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
            if (getpixel(small, px, py) == 1)
                for (int sy = 0; sy < scale; ++sy) {
                    int s = 15 - (py * scale + sy) * 10 / (h * scale);
                    hline(bmp, x + px * scale, y + py * scale + sy, x + px * scale + scale - 1, shade(ramp, s));
                }
    destroy_bitmap(small);
}

int bigTextWidth(const char* text, int scale) { return text_length(font, text) * scale; }

BITMAP* newPicture(int w, int h, int colour = 0)
{
    BITMAP* b = create_bitmap_ex(8, w, h);
    clear_to_color(b, colour);
    return b;
}

// ---- title
// The title screen draws the logo with its top-left corner at x 87, so a
// picture 466 pixels wide stands centred on the 640-pixel screen; the
// lettering and its underline are centred within the picture.
BITMAP* titleLogo()
{
    const char* text = "ORBA VARNS";
    const int scale = 5, w = 466;
    const int textW = bigTextWidth(text, scale), h = 8 * scale + 16;
    // The lettering first on a scratch picture, to find the columns its ink
    // really covers (a glyph's advance includes blank columns).
    BITMAP* letters = newPicture(textW + 8, h);
    bigText(letters, text, 4, 4, scale, pal::YELLOW, shade(pal::BROWN, 2));
    int left = letters->w, right = -1;
    for (int x = 0; x < letters->w; ++x)
        for (int y = 0; y < h; ++y)
            if (getpixel(letters, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    const int inkW = right - left + 1;
    BITMAP* b = newPicture(w, h);
    const int x0 = (w - inkW) / 2;
    blit(letters, b, left, 0, x0, 0, inkW, h);
    destroy_bitmap(letters);
    // A thin underline of shaded stones, 9 pixels wide every 12, as wide as
    // the lettering and centred with it.
    const int stones = (inkW + 3) / 12, span = stones * 12 - 3, sx = (w - span) / 2;
    for (int i = 0; i < stones; ++i)
        rectfill(b, sx + 12 * i, h - 8, sx + 12 * i + 8, h - 4, shade(pal::SAND, 6 + i % 6));
    return b;
}

BITMAP* pressEnter()
{
    const char* text = "PRESS ENTER";
    const int scale = 3;
    BITMAP* b = newPicture(360, 40);
    int x = (360 - bigTextWidth(text, scale)) / 2;
    bigText(b, text, x, 8, scale, pal::CYAN, shade(pal::BLUE, 1));
    return b;
}

// The hero as the title mosaic shows it: each non-zero pixel becomes a tile.
// Pell's head and shoulders in the colours of the sprite and the portrait:
// brown hair, sand skin, a teal tunic, outlined in ink.
BITMAP* titleHero()
{
    const int w = 34, h = 18;
    BITMAP* b = newPicture(w, h);
    const int ink = shade(pal::VIOLET, 0);
    const int skin = shade(pal::SAND, 13), skinDark = shade(pal::SAND, 9);
    const int hair = shade(pal::BROWN, 6), hairLight = shade(pal::BROWN, 9);
    const int tunic = shade(pal::TEAL, 10), tunicDark = shade(pal::TEAL, 6);
    // Shoulders.
    ellipsefill(b, 17, 18, 12, 4, tunic);
    ellipsefill(b, 22, 18, 6, 3, tunicDark);
    // Face, shaded on the right, and the hair over it.
    ellipsefill(b, 17, 8, 7, 7, skin);
    ellipsefill(b, 21, 10, 3, 4, skinDark);
    for (int x = 19; x <= 24; ++x)
        putpixel(b, x, 13 - (x - 19) / 3, skinDark);
    rectfill(b, 10, 1, 24, 4, hair);
    rectfill(b, 10, 1, 11, 8, hair);
    rectfill(b, 23, 1, 24, 8, hair);
    hline(b, 12, 1, 17, hairLight);
    // Eyes and mouth.
    rectfill(b, 14, 7, 15, 8, ink);
    rectfill(b, 19, 7, 20, 8, ink);
    hline(b, 16, 11, 18, shade(pal::RED, 8));
    // The ink outline around the whole figure.
    BITMAP* solid = newPicture(w, h);
    blit(b, solid, 0, 0, 0, 0, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (getpixel(solid, x, y) == 0 &&
                ((x > 0 && getpixel(solid, x - 1, y)) || (x < w - 1 && getpixel(solid, x + 1, y)) ||
                 (y > 0 && getpixel(solid, x, y - 1)) || (y < h - 1 && getpixel(solid, x, y + 1))))
                putpixel(b, x, y, ink);
    destroy_bitmap(solid);
    // Orbiting sparks either side.
    putpixel(b, 2, 3, shade(pal::YELLOW, 14));
    putpixel(b, 31, 12, shade(pal::YELLOW, 14));
    putpixel(b, 3, 14, shade(pal::CYAN, 12));
    putpixel(b, 30, 2, shade(pal::CYAN, 12));
    return b;
}

// ---- save slots: A for an unselected slot, B for the selected one.
BITMAP* slotPicture(int slot, bool selected)
{
    const int size = 74;
    BITMAP* b = newPicture(size, size);
    pal::Ramp ramp = selected ? pal::YELLOW : pal::SKY;
    int base = selected ? 4 : 2;
    for (int y = 6; y < size - 6; ++y)
        hline(b, 6, y, size - 7, shade(ramp, base + (y - 6) * 5 / (size - 12)));
    rect(b, 6, 6, size - 7, size - 7, shade(ramp, selected ? 15 : 10));
    char digit[2] = {char('0' + slot), 0};
    int scale = 5;
    bigText(b, digit, (size - bigTextWidth(digit, scale)) / 2, (size - 8 * scale) / 2, scale,
            selected ? pal::RED : pal::BLUE, selected ? 1 : shade(pal::BLUE, 0));
    return b;
}

// ---- world map
struct Node {
    int x, y;
    bool open;
};
const Node kNodes[6] = {{275, 356, true},  {298, 263, true},  {334, 186, false},
                        {401, 246, false}, {161, 266, false}, {477, 369, false}};
const int kMapX = 70, kMapY = 41;

BITMAP* mapBack()
{
    const int s = 64;
    BITMAP* b = newPicture(s, s, shade(pal::BLUE, 4));
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            double v = std::sin((x + y * 0.5) * 6.2831853 / 32.0) + std::sin((y - x * 0.25) * 6.2831853 / 16.0);
            int c = v > 1.2 ? shade(pal::BLUE, 7) : v < -1.3 ? shade(pal::BLUE, 3) : shade(pal::BLUE, 5);
            putpixel(b, x, y, c);
        }
    return b;
}

BITMAP* mapPicture()
{
    const int w = 500, h = 400;
    BITMAP* b = newPicture(w, h);
    auto at = [](const Node& n, int& x, int& y) {
        x = n.x - kMapX;
        y = n.y - kMapY;
    };
    // Land: overlapping blobs around every node, a sandy rim under green.
    for (int pass = 0; pass < 2; ++pass)
        for (const Node& n : kNodes) {
            int x, y;
            at(n, x, y);
            int r = pass == 0 ? 62 : 54;
            ellipsefill(b, x, y, r + 10, r, pass == 0 ? shade(pal::SAND, 9) : shade(pal::MOSS, 7));
        }
    // Hills and trees to give the land some texture.
    for (int i = 0; i < 60; ++i) {
        const Node& n = kNodes[i % 6];
        int x, y;
        at(n, x, y);
        int tx = x + ((i * 37) % 80) - 40, ty = y + ((i * 53) % 70) - 35;
        if (getpixel(b, tx, ty) == shade(pal::MOSS, 7)) {
            circlefill(b, tx, ty, 4, shade(pal::GREEN, 4));
            circlefill(b, tx - 1, ty - 1, 2, shade(pal::GREEN, 8));
        }
    }
    // Paths between neighbouring worlds.
    const int edges[][2] = {{0, 1}, {1, 2}, {1, 3}, {1, 4}, {0, 4}, {0, 5}, {3, 5}, {2, 4}, {2, 3}};
    for (const auto& e : edges) {
        int x1, y1, x2, y2;
        at(kNodes[e[0]], x1, y1);
        at(kNodes[e[1]], x2, y2);
        for (int k = 0; k <= 40; k += 2) {
            int x = x1 + (x2 - x1) * k / 40, y = y1 + (y2 - y1) * k / 40;
            circlefill(b, x, y, 2, shade(pal::BROWN, 9));
        }
    }
    // The worlds that cannot be entered yet: grey stone discs under the padlock.
    for (const Node& n : kNodes)
        if (!n.open) {
            int x, y;
            at(n, x, y);
            circlefill(b, x, y, 9, shade(pal::GREY, 6));
            circle(b, x, y, 9, shade(pal::GREY, 3));
        }
    return b;
}

BITMAP* mapLock()
{
    BITMAP* b = newPicture(11, 20);
    // Shackle, then the body with a keyhole.
    circle(b, 5, 5, 4, shade(pal::GREY, 12));
    circle(b, 5, 5, 3, shade(pal::GREY, 9));
    rectfill(b, 0, 8, 10, 19, shade(pal::YELLOW, 9));
    rect(b, 0, 8, 10, 19, shade(pal::BROWN, 4));
    rectfill(b, 4, 12, 6, 15, 1);
    return b;
}

BITMAP* mapFlag()
{
    BITMAP* b = newPicture(14, 19);
    vline(b, 1, 0, 18, shade(pal::BROWN, 6));
    vline(b, 2, 0, 18, shade(pal::BROWN, 9));
    triangle(b, 3, 1, 13, 5, 3, 9, shade(pal::RED, 12));
    line(b, 3, 1, 13, 5, shade(pal::RED, 15));
    return b;
}

// ---- pause menu backdrop, under the items at x 320 and y 185 to 275.
BITMAP* pausedBack()
{
    const int w = 232, h = 196;
    BITMAP* b = newPicture(w, h);
    for (int y = 0; y < h; ++y)
        hline(b, 0, y, w - 1, shade(pal::VIOLET, 2 + y * 4 / h));
    rect(b, 0, 0, w - 1, h - 1, shade(pal::VIOLET, 13));
    rect(b, 3, 3, w - 4, h - 4, shade(pal::VIOLET, 9));
    const char* text = "PAUSED";
    bigText(b, text, (w - bigTextWidth(text, 3)) / 2, 14, 3, pal::YELLOW, shade(pal::BROWN, 2));
    return b;
}

// ---- credits sample: a soft bell chord, one and a half seconds.
std::vector<int16_t> creditsChime(int rate)
{
    const double freqs[] = {523.25, 659.25, 783.99, 1046.5};
    int n = rate * 3 / 2;
    std::vector<int16_t> pcm(n);
    for (int i = 0; i < n; ++i) {
        double t = double(i) / rate, v = 0;
        for (int k = 0; k < 4; ++k) {
            double start = 0.08 * k;
            if (t < start)
                continue;
            double u = t - start;
            v += std::sin(6.2831853 * freqs[k] * u) * std::exp(-3.0 * u) * std::min(1.0, u * 200.0);
        }
        pcm[i] = int16_t(v * 6000.0);
    }
    return pcm;
}

// ---- tunes, 32 bars each in the form A A B A'.
// The title: a stately march in C major, horn over strings, tuba, timpani
// strokes and a glockenspiel over the melody's strong notes.
std::vector<uint8_t> titleTune()
{
    using namespace music;
    Song song{100,
              4,
              60,
              Mode::Major,
              {{'A', {0, 3, 4, 0, 5, 3, 1, 4}}, {'B', {5, 2, 3, 0, 5, 1, 4, 4}}, {'a', {0, 3, 4, 0, 5, 3, 4, 0}, 'A'}},
              "AABa",
              60,
              48,
              58,
              Accompaniment::Held,
              BassLine::Halves,
              {{47, ColourStyle::Timpani}, {9, ColourStyle::Sparkle}},
              7,
              -12};
    return compose(song);
}

// The world map: a travelling tune in G major, clarinet over a harp, a
// walking bass, celesta and a wood-block pulse.
std::vector<uint8_t> mapTune()
{
    using namespace music;
    Song song{108,
              4,
              55,
              Mode::Major,
              {{'A', {0, 4, 5, 3, 0, 1, 3, 4}}, {'B', {3, 0, 3, 4, 5, 2, 1, 4}}, {'a', {0, 4, 5, 3, 0, 1, 4, 0}, 'A'}},
              "AABa",
              71,
              46,
              32,
              Accompaniment::Arpeggio,
              BassLine::Walking,
              {{8, ColourStyle::Sparkle}, {115, ColourStyle::Pulse}},
              19};
    return compose(song);
}

void produceScreens(Sink& sink)
{
    // The font and the palette in every datafile that shows text.
    BITMAP* grid = gameFontGrid();
    for (const char* dat : kScreenDatafiles)
        sink.font(dat, "GAME_FONT", grid);
    destroy_bitmap(grid);
    sink.palette("intro.dat", "INTRO_PAL", gamePalette());
    sink.palette("title.dat", "TITLE_PAL", gamePalette());
    sink.palette("map.dat", "MAP_PAL", gamePalette());
    sink.palette("gameover.dat", "GAMEOVER_PAL", gamePalette());
    sink.palette("game.dat", "GAME_PAL", gamePalette());

    const int rate = 22050;
    sink.sample("intro.dat", "GAME_SAMPLE_08", creditsChime(rate), rate);

    auto put = [&sink](const char* dat, const std::string& name, BITMAP* b) {
        sink.bitmap(dat, name, b);
        destroy_bitmap(b);
    };
    put("title.dat", "GAME_TITLE", titleLogo());
    put("title.dat", "GAME_PRESS_ENTER", pressEnter());
    put("title.dat", "HERO_07", titleHero());
    for (int k = 1; k <= 4; ++k) {
        put("title.dat", "GAME_SAVE_" + std::to_string(k) + "A", slotPicture(k, false));
        put("title.dat", "GAME_SAVE_" + std::to_string(k) + "B", slotPicture(k, true));
    }
    sink.midi("title.dat", "TITLE_TUNE", titleTune());

    put("map.dat", "GAME_MAP_BACK", mapBack());
    put("map.dat", "GAME_MAP", mapPicture());
    put("map.dat", "GAME_MAP_LOCK", mapLock());
    put("map.dat", "GAME_MAP_FLAG", mapFlag());
    sink.midi("map.dat", "MAP_TUNE", mapTune());

    put("game.dat", "GAME_PAUSED_BACK", pausedBack());
}

} // namespace

ASSETGEN_PRODUCER("screens", produceScreens);

} // namespace assetgen
