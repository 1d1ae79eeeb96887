// Small scenery pictures: a rock, a grass tile and two cloud frames. They go
// into game.dat, the areas' datafile, so that the shipped texture and
// animated-texture files (rock.txt, clouds.txa) show in any area, and, with
// the shared palette, into scenery.dat, which the scene tests load to
// exercise the real load and unload path.

#include "assetgen.h"

#include <string>

namespace assetgen {
namespace {

using namespace pal;

const char* const kData = "scenery.dat";
const char* const kAreaData = "game.dat";

void emit(Sink& sink, const std::string& name, BITMAP* b)
{
    sink.bitmap(kData, name, b);
    sink.bitmap(kAreaData, name, b);
    destroy_bitmap(b);
}

BITMAP* rock()
{
    BITMAP* b = create_bitmap_ex(8, 20, 18);
    clear_to_color(b, 0);
    ellipsefill(b, 10, 10, 9, 7, shade(GREY, 6));
    ellipsefill(b, 8, 8, 5, 4, shade(GREY, 10));
    putpixel(b, 6, 6, shade(GREY, 14));
    return b;
}

BITMAP* grass()
{
    BITMAP* b = create_bitmap_ex(8, 20, 18);
    clear_to_color(b, shade(MOSS, 6));
    for (int i = 0; i < 6; ++i) {
        const int x = (i * 7 + 3) % 20;
        const int y = (i * 5 + 2) % 18;
        vline(b, x, y, y + 3 < 18 ? y + 3 : 17, shade(GREEN, 10));
    }
    return b;
}

BITMAP* cloud(int puff)
{
    BITMAP* b = create_bitmap_ex(8, 48, 24);
    clear_to_color(b, 0);
    circlefill(b, 14, 14, 8, shade(SKY, 13));
    circlefill(b, 26, 10 + puff, 9, shade(SKY, 14));
    circlefill(b, 36, 14, 7, shade(SKY, 12));
    return b;
}

void produce(Sink& sink)
{
    emit(sink, "SCENE_ROCK", rock());
    emit(sink, "SCENE_GRASS", grass());
    emit(sink, "SCENE_CLOUD_1", cloud(0));
    emit(sink, "SCENE_CLOUD_2", cloud(2));
    sink.palette(kData, "SCENERY_PAL", gamePalette());
}

} // namespace
} // namespace assetgen

ASSETGEN_PRODUCER("scenery", assetgen::produce);
