// Scenery of the shipped areas, in game.dat (the one datafile an area loads):
// floor and wall tiles of one cell (20 by 18) for the temple (world 1) and the
// caves (world 2), the door in its shut and open looks, a temple torch with
// two flame frames, a mossy stone and a cave crystal. Floors are kept calm and
// darker than the sprites so that blocks read at a glance; the standing
// pictures get the house outline and are lit from the top left.

#include "assetgen.h"

#include <string>

namespace assetgen {
namespace {

using namespace pal;

const char* const kData = "game.dat";

void emit(Sink& sink, const std::string& name, BITMAP* b)
{
    style::outline(b, style::ink()); // whole-cell tiles have nothing to outline
    sink.bitmap(kData, name, b);
    destroy_bitmap(b);
}

// A torch on a bracket, 20 by 36 (two cells high); `flicker` bends the flame.
BITMAP* torch(int flicker)
{
    BITMAP* b = create_bitmap_ex(8, 20, 36);
    clear_to_color(b, 0);
    rectfill(b, 8, 16, 11, 33, shade(BROWN, 5));
    vline(b, 9, 16, 33, shade(BROWN, 8));
    rectfill(b, 5, 14, 14, 16, shade(GREY, 7));
    const int tip = 10 + (flicker ? 2 : -2);
    ellipsefill(b, 10, 9, 5, 6, shade(RED, 9));
    ellipsefill(b, 10, 10, 3, 4, shade(ORANGE, 11));
    ellipsefill(b, 10, 11, 2, 2, shade(YELLOW, 14));
    line(b, 10, 4, tip, 0, shade(ORANGE, 10));
    return b;
}

BITMAP* mossStone()
{
    BITMAP* b = create_bitmap_ex(8, 40, 36);
    clear_to_color(b, 0);
    ellipsefill(b, 20, 20, 18, 14, shade(GREY, 6));
    ellipsefill(b, 17, 16, 11, 8, shade(GREY, 9));
    ellipsefill(b, 22, 8, 12, 4, shade(MOSS, 9));
    putpixel(b, 12, 13, shade(GREY, 14));
    return b;
}

BITMAP* crystal(int glow)
{
    BITMAP* b = create_bitmap_ex(8, 20, 36);
    clear_to_color(b, 0);
    const int light = glow ? 14 : 10;
    triangle(b, 10, 2, 2, 26, 18, 26, shade(CYAN, light - 5));
    triangle(b, 10, 2, 2, 26, 10, 26, shade(CYAN, light));
    line(b, 9, 5, 4, 24, shade(CYAN, 15));
    triangle(b, 5, 12, 1, 27, 8, 27, shade(CYAN, light - 2));
    rectfill(b, 1, 27, 18, 33, shade(VIOLET, 5));
    hline(b, 1, 27, 18, shade(VIOLET, 8));
    hline(b, 1, 33, 18, shade(VIOLET, 2));
    return b;
}

// A small fixed hash, so the speckles of a tile are the same on every run.
int speckle(int x, int y, int seed)
{
    unsigned h = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u ^ unsigned(seed) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return int((h ^ (h >> 15)) & 0xFF);
}

// A flagstone: a lit face with a dark joint along its right and bottom edge.
BITMAP* floorTile(Ramp r, int face, int seed)
{
    BITMAP* b = create_bitmap_ex(8, 20, 18);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 20; ++x) {
            const int n = speckle(x, y, seed);
            int s = face + (n < 30 ? -1 : n > 235 ? 1 : 0);
            if (x == 19 || y == 17)
                s = face - 5;
            else if (x == 0 || y == 0)
                s = face + 1;
            putpixel(b, x, y, shade(r, s));
        }
    return b;
}

// Bricks in two courses of 9 rows, the lower course shifted by half a brick.
BITMAP* brickTile(Ramp r, int face)
{
    BITMAP* b = create_bitmap_ex(8, 20, 18);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 20; ++x) {
            const int row = y % 9;
            const int bx = (y < 9 ? x : x + 10) % 20;
            int s = face + (speckle(x, y, 7) < 40 ? -1 : 0);
            if (row == 8 || bx == 19)
                s = face - 6;
            else if (row == 0 || bx == 0)
                s = face + 2;
            putpixel(b, x, y, shade(r, s));
        }
    return b;
}

// Rough rock: blotches of two shades with dark cracks.
BITMAP* rockTile(Ramp r, int face, int seed)
{
    BITMAP* b = create_bitmap_ex(8, 20, 18);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 20; ++x) {
            const int n = speckle(x / 3, y / 3, seed);
            int s = face + (n & 1) - ((n >> 1) % 5 == 0 ? 1 : 0);
            if (speckle(x, y, seed + 1) < 10)
                s = face - 3;
            else if (speckle(x, y, seed + 2) < 6)
                s = face + 2;
            putpixel(b, x, y, shade(r, s));
        }
    return b;
}

// A door of two by two cells: an arch in a stone frame, shut or open (lit).
BITMAP* door(bool open, int glow)
{
    BITMAP* b = create_bitmap_ex(8, 40, 36);
    clear_to_color(b, 0);
    rectfill(b, 2, 10, 37, 35, shade(GREY, 6));
    circlefill(b, 20, 12, 18, shade(GREY, 6));
    arc(b, 20, 12, itofix(64), itofix(128), 17, shade(GREY, 10));
    vline(b, 3, 12, 35, shade(GREY, 9));
    vline(b, 36, 12, 35, shade(GREY, 3));
    for (int y = 16; y < 36; y += 6) { // stones of the frame
        hline(b, 2, y, 6, shade(GREY, 4));
        hline(b, 33, y, 37, shade(GREY, 4));
    }
    rectfill(b, 7, 13, 32, 35, shade(GREY, 3));
    circlefill(b, 20, 14, 13, shade(GREY, 3));
    if (open) {
        rectfill(b, 9, 14, 30, 35, shade(YELLOW, 9 + glow));
        circlefill(b, 20, 15, 11, shade(YELLOW, 9 + glow));
        ellipsefill(b, 20, 24, 6, 9, shade(YELLOW, 13 + glow));
    } else {
        rectfill(b, 9, 14, 30, 35, shade(BROWN, 5));
        circlefill(b, 20, 15, 11, shade(BROWN, 5));
        for (int x = 12; x < 30; x += 5)
            vline(b, x, 10, 35, shade(BROWN, 3));
        circlefill(b, 26, 25, 1, shade(YELLOW, 10));
    }
    return b;
}

void produce(Sink& sink)
{
    emit(sink, "AREA_FLOOR_TEMPLE", floorTile(SAND, 7, 1));
    emit(sink, "AREA_WALL_TEMPLE", brickTile(BROWN, 5));
    emit(sink, "AREA_FLOOR_CAVE", floorTile(SKY, 4, 3));
    emit(sink, "AREA_WALL_CAVE", rockTile(VIOLET, 3, 9));
    emit(sink, "AREA_DOOR_SHUT", door(false, 0));
    emit(sink, "AREA_DOOR_OPEN_1", door(true, 0));
    emit(sink, "AREA_DOOR_OPEN_2", door(true, 2));
    emit(sink, "AREA_TORCH_1", torch(0));
    emit(sink, "AREA_TORCH_2", torch(1));
    emit(sink, "AREA_MOSS_STONE", mossStone());
    emit(sink, "AREA_CRYSTAL_1", crystal(0));
    emit(sink, "AREA_CRYSTAL_2", crystal(1));
}

} // namespace
} // namespace assetgen

ASSETGEN_PRODUCER("areas", assetgen::produce);
