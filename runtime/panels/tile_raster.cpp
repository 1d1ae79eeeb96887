/*
 * Draws outlined, filled rectangles straight into the rows of an 8-bit memory bitmap, clipped to
 * its clip rectangle. outlinedRectOn8 returns false when the bitmap or drawing mode rules this
 * out, so the caller can draw with Allegro instead.
 */
#include "runtime/panels/tile_raster.h"

#include "runtime/scene/masked_copy.h"

#include <allegro/internal/aintern.h>

#include <algorithm>
#include <cstring>

namespace {

inline void store4(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

inline void fillShort(uint8_t* p, uint8_t c, int n)
{
    // Overlapping wide stores: the tiles' rows are a dozen bytes or so, too
    // short for memset's set-up to pay.
    if (n >= 8) {
        // Multiplying by 0x0101... repeats c in every byte. For n 12, one store covers bytes 0 to
        // 7 and a second, overlapping store covers 4 to 11. For n 5, four-byte stores go at 0 and
        // 1.
        const uint64_t v = 0x0101010101010101ull * c;
        int i = 0;
        for (; i + 8 <= n; i += 8)
            std::memcpy(p + i, &v, 8);
        if (i < n)
            std::memcpy(p + n - 8, &v, 8);
    } else if (n >= 4) {
        const uint32_t v = 0x01010101u * c;
        store4(p, v);
        store4(p + n - 4, v);
    } else {
        for (int i = 0; i < n; ++i)
            p[i] = c;
    }
}

} // namespace

void outlinedRect8(uint8_t* const* lines, const RasterClip& clip, int x1, int y1, int x2, int y2, uint8_t fill,
                   uint8_t outline)
{
    // The clip's right and bottom are exclusive, hence the -1. Outline rows and columns are drawn
    // only if they lie inside; for example, x1 -3 with a clip left of 0 gives no left outline.
    const int cx1 = std::max(x1, clip.left);
    const int cx2 = std::min(x2, clip.right - 1);
    const int cy1 = std::max(y1, clip.top);
    const int cy2 = std::min(y2, clip.bottom - 1);
    if (cx1 > cx2 || cy1 > cy2)
        return;
    const int n = cx2 - cx1 + 1;
    const bool leftEdge = cx1 == x1;  // the left outline column is inside the clip
    const bool rightEdge = cx2 == x2; // and the right one
    for (int y = cy1; y <= cy2; ++y) {
        uint8_t* p = lines[y] + cx1;
        if (y == y1 || y == y2) {
            fillShort(p, outline, n);
        } else {
            fillShort(p, fill, n);
            if (leftEdge)
                p[0] = outline;
            if (rightEdge)
                p[n - 1] = outline;
        }
    }
}

bool outlinedRectOn8(BITMAP* bmp, int x1, int y1, int x2, int y2, int fill, int outline)
{
    if (!isMemory8(bmp) || _drawing_mode != DRAW_MODE_SOLID)
        return false;
    // Corners may be given in either order.
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    const RasterClip clip = rasterClipOf(bmp);
    // An empty clip draws nothing but still counts as handled.
    if (clip.empty())
        return true;
    outlinedRect8(bmp->line, clip, x1, y1, x2, y2, static_cast<uint8_t>(fill), static_cast<uint8_t>(outline));
    return true;
}
