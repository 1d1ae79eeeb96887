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
    ellipsefill(b, 10, 10, 8, 6, shade(GREY, 6));
    ellipsefill(b, 12, 12, 5, 3, shade(GREY, 4));
    ellipsefill(b, 8, 8, 4, 3, shade(GREY, 10));
    putpixel(b, 6, 6, shade(GREY, 14));
    style::outline(b, style::ink());
    return b;
}

BITMAP* grass()
{
    BITMAP* b = create_bitmap_ex(8, 20, 18);
    clear_to_color(b, shade(MOSS, 6));
    for (int y = 0; y < 18; ++y) // a little light from the top left
        for (int x = 0; x < 20; ++x)
            if (((x * 7 + y * 11) % 13) == 0)
                putpixel(b, x, y, shade(MOSS, 5));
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
    circlefill(b, 28, 16 + puff, 6, shade(SKY, 11)); // shaded underside
    style::outline(b, shade(SKY, 8));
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
