#include "runtime/panels/panel_drawing.h"

#include <allegro/internal/aintern.h>

#include <algorithm>
#include <cstring>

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

void fillThenBoxes(BITMAP* target, int fill, std::initializer_list<SolidBox> boxes)
{
    if (!target)
        return;
    if (!rowWriters() || !isMemory8(target) || _drawing_mode != DRAW_MODE_SOLID || boxes.size() > 64) {
        clear_to_color(target, fill);
        for (const SolidBox& b : boxes)
            fillBox(target, b.x1, b.y1, b.x2, b.y2, b.colour);
        return;
    }
    const RasterClip clip = rasterClipOf(target);
    if (clip.empty())
        return;
    // Allegro writes the low byte of a colour into an 8-bit bitmap, and
    // takes a box's corners in either order.
    // The boxes that cross row y, one bit each.
    const auto crossingOf = [&boxes](int y) {
        uint64_t crossing = 0;
        int k = 0;
        for (const SolidBox& b : boxes) {
            if (std::min(b.y1, b.y2) <= y && y <= std::max(b.y1, b.y2))
                crossing |= uint64_t{1} << k;
            ++k;
        }
        return crossing;
    };
    const size_t n = static_cast<size_t>(clip.right - clip.left);
    const auto makeRow = [&](uint8_t* row, uint64_t crossing) {
        std::memset(row, static_cast<uint8_t>(fill), n);
        int k = 0;
        for (const SolidBox& b : boxes) {
            const int x1 = std::max(std::min(b.x1, b.x2), clip.left);
            const int x2 = std::min(std::max(b.x1, b.x2), clip.right - 1);
            if ((crossing >> k & 1) && x1 <= x2)
                std::memset(row + (x1 - clip.left), static_cast<uint8_t>(b.colour), static_cast<size_t>(x2 - x1 + 1));
            ++k;
        }
    };
    // A row crossed by the same boxes as the one above it is that row again.
    uint64_t above = 0;
    for (int y = clip.top; y < clip.bottom; ++y) {
        uint8_t* row = target->line[y] + clip.left;
        const uint64_t crossing = crossingOf(y);
        if (y > clip.top && crossing == above)
            std::memcpy(row, target->line[y - 1] + clip.left, n);
        else
            makeRow(row, crossing);
        above = crossing;
    }
}

void KeptStill::draw(BITMAP* target, std::initializer_list<uint64_t> revisions,
                     const std::function<void(BITMAP*)>& paint, bool clearFirst)
{
    // Where nothing is kept the layer only paints (and clears first), and
    // needs no key.
    if (Scene* scene = Scene::instance(); scene && KeptLayer::keeps(target)) {
        key_.clear();
        for (uint64_t r : revisions)
            pushKey64(key_, static_cast<int64_t>(r));
        pushKey64(key_, static_cast<int64_t>(scene->lookRevision()));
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
