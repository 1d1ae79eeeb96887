#include "runtime/panels/panel_drawing.h"

#include <allegro/internal/aintern.h>

#include "runtime/panels/tile_raster.h"
#include "runtime/scene/masked_copy.h"
#include "runtime/scene/scene.h"

namespace {

bool rowWriters()
{
    const Scene* scene = Scene::instance();
    return scene && scene->frameCaches();
}

// A point of a circle, as putpixel puts it on an 8-bit memory bitmap.
void pointInRow(BITMAP* bmp, int x, int y, int colour)
{
    const bool inside = bmp->clip ? x >= bmp->cl && x < bmp->cr && y >= bmp->ct && y < bmp->cb
                                  : x >= 0 && x < bmp->w && y >= 0 && y < bmp->h;
    if (inside)
        bmp->line[y][x] = static_cast<uint8_t>(colour);
}

} // namespace

void drawPicture(BITMAP* target, BITMAP* picture, int x, int y)
{
    if (!target || !picture)
        return;
    if (!rowWriters() || !drawMasked8(target, picture, x, y))
        draw_sprite(target, picture, x, y);
}

void fillBox(BITMAP* target, int x1, int y1, int x2, int y2, int colour)
{
    // An outline of the fill's own colour over the same corners changes nothing.
    if (!rowWriters() || !outlinedRectOn8(target, x1, y1, x2, y2, colour, colour))
        rectfill(target, x1, y1, x2, y2, colour);
}

void KeptStill::draw(BITMAP* target, std::initializer_list<int32_t> state, const std::function<void(BITMAP*)>& paint,
                     bool clearFirst)
{
    // Where nothing is kept the layer only paints (and clears first), and
    // needs no key.
    if (Scene* scene = Scene::instance(); scene && KeptLayer::keeps(target)) {
        key_.assign(state);
        key_.push_back(static_cast<int32_t>(scene->datafileGeneration()));
        pushKey(key_, scene->textFont());
        for (int c : colours_)
            key_.push_back(scene->colour(c));
    }
    layer_.draw(target, key_, paint, clearFirst);
}

void drawCircle(BITMAP* target, int x, int y, int radius, int colour)
{
    if (rowWriters() && isMemory8(target) && _drawing_mode == DRAW_MODE_SOLID)
        do_circle(target, x, y, radius, colour, pointInRow);
    else
        circle(target, x, y, radius, colour);
}
