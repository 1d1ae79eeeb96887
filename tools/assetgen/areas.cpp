// Scenery of the shipped areas, in game.dat (the one datafile an area loads):
// a temple torch with two flame frames, a mossy stone and a cave crystal.

#include "assetgen.h"

#include <string>

namespace assetgen {
namespace {

using namespace pal;

const char* const kData = "game.dat";

void emit(Sink& sink, const std::string& name, BITMAP* b)
{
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
    triangle(b, 10, 2, 3, 26, 17, 26, shade(CYAN, light - 4));
    triangle(b, 10, 2, 10, 26, 17, 26, shade(CYAN, light));
    rectfill(b, 2, 26, 18, 33, shade(VIOLET, 5));
    return b;
}

void produce(Sink& sink)
{
    emit(sink, "AREA_TORCH_1", torch(0));
    emit(sink, "AREA_TORCH_2", torch(1));
    emit(sink, "AREA_MOSS_STONE", mossStone());
    emit(sink, "AREA_CRYSTAL_1", crystal(0));
    emit(sink, "AREA_CRYSTAL_2", crystal(1));
}

} // namespace
} // namespace assetgen

ASSETGEN_PRODUCER("areas", assetgen::produce);
