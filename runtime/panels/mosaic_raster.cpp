#include "runtime/panels/mosaic_raster.h"

#include "runtime/panels/tile_mosaic.h"
#include "runtime/panels/tile_raster.h"
#include "runtime/scene/masked_copy.h"
#include "runtime/scene/scene.h"

#include <allegro/internal/aintern.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

inline void store8(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// The three 8-byte rows of a tile of one fill and outline: the outline
// alone (top and bottom row), and a middle row's first and last 8 bytes.
struct TilePattern {
    uint8_t fill = 0, outline = 0;
    bool set = false;
    uint64_t edge = 0, head = 0, tail = 0;

    void use(uint8_t f, uint8_t o)
    {
        if (set && f == fill && o == outline)
            return;
        uint8_t bytes[8];
        std::memset(bytes, f, 8);
        bytes[0] = o;
        std::memcpy(&head, bytes, 8);
        bytes[0] = f;
        bytes[7] = o;
        std::memcpy(&tail, bytes, 8);
        edge = 0x0101010101010101ull * o;
        fill = f;
        outline = o;
        set = true;
    }
};

} // namespace

bool drawMosaicTiles8(const TileMosaic& mosaic, BITMAP* target)
{
    const int th = mosaic.tileHeight;
    int top = INT_MAX, bottom = INT_MIN;
    for (const auto& tile : mosaic.tiles) {
        if (!tile->shown)
            continue;
        top = std::min(top, std::min(tile->y - 1, tile->y + th + 2));
        bottom = std::max(bottom, std::max(tile->y - 1, tile->y + th + 2) + 1);
    }
    return drawMosaicTiles8(mosaic, target, top, bottom);
}

bool drawMosaicTiles8(const TileMosaic& mosaic, BITMAP* target, int top, int bottom)
{
    Scene* scene = Scene::instance();
    if (!scene || !isMemory8(target) || _drawing_mode != DRAW_MODE_SOLID)
        return false;
    const RasterClip clip = rasterClipOf(target);
    if (clip.empty())
        return true;
    // Allegro writes the low byte of a colour into an 8-bit bitmap.
    const uint8_t pictureOutline = static_cast<uint8_t>(scene->colour(18));
    const int tw = mosaic.tileWidth, th = mosaic.tileHeight;
    const int n = tw + 4; // a tile's drawn width: one pixel left, three right
    const bool narrow = n > 8 && n <= 16 && th >= 0; // the rows drawn with two stores
    TilePattern pattern;
    uint8_t* const* lines = target->line;
    const ptrdiff_t pitch = linePitch(target);

    // The rows written below are claimed through Allegro's line access first.
    claimRows(target, std::max(top, clip.top), std::min(bottom, clip.bottom));

    for (const auto& tile : mosaic.tiles) {
        const MosaicTile& t = *tile;
        if (!t.shown)
            continue;
        const bool picture = t.colour > 0;
        const uint8_t fill = static_cast<uint8_t>(picture ? t.colour : TileMosaic::RECT_FILL);
        const uint8_t outline = picture ? pictureOutline : static_cast<uint8_t>(TileMosaic::RECT_OUTLINE);
        const int x1 = t.x - 1, y1 = t.y - 1;
        const int x2 = t.x + tw + 2, y2 = t.y + th + 2;
        if (!narrow || x1 < clip.left || x2 >= clip.right || y1 < clip.top || y2 >= clip.bottom) {
            // Cut by the clip (or of a size no tile has): Allegro takes the
            // corners in either order.
            outlinedRect8(target->line, clip, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2),
                          fill, outline);
            continue;
        }
        pattern.use(fill, outline);
        uint8_t* p = lines[y1] + x1;
        store8(p, pattern.edge);
        store8(p + n - 8, pattern.edge);
        if (pitch != 0) {
            // Lines one pitch apart: each row from the one before.
            for (int y = y1 + 1; y < y2; ++y) {
                p += pitch;
                store8(p, pattern.head);
                store8(p + n - 8, pattern.tail);
            }
        } else {
            for (int y = y1 + 1; y < y2; ++y) {
                p = lines[y] + x1;
                store8(p, pattern.head);
                store8(p + n - 8, pattern.tail);
            }
        }
        p = lines[y2] + x1;
        store8(p, pattern.edge);
        store8(p + n - 8, pattern.edge);
    }
    return true;
}
