#include "runtime/panels/mosaic_raster.h"

#include "runtime/panels/tile_mosaic.h"
#include "runtime/panels/tile_raster.h"
#include "runtime/scene/masked_copy.h"
#include "runtime/scene/scene.h"

#include <allegro/internal/aintern.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

inline void store8(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// The rows of a tile of one fill and outline, n pixels wide (9 to 16): the
// outline alone (top and bottom row); a middle row as its first and last 8
// bytes, and whole.
struct TilePattern {
    uint8_t fill = 0, outline = 0;
    bool set = false;
    uint64_t edge = 0, head = 0, tail = 0;
    uint8_t middle[16] = {};

    void use(uint8_t f, uint8_t o, int n)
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
        std::memset(middle, f, sizeof middle);
        middle[0] = middle[n - 1] = o;
        fill = f;
        outline = o;
        set = true;
    }
};

// A tile wholly inside the clip, from its top-left pixel p down `middle`
// rows and the bottom one, each a pitch below the one before: two 8-byte
// stores a row. Always put in place, so that a call with the sizes as
// constants (the usual tile) has its rows unrolled. (The pattern's words
// are taken into locals: a byte store may alias anything, so read through
// the reference they would be read again for every row.)
struct TwoStoresARow {
    __attribute__((always_inline)) void operator()(uint8_t* p, ptrdiff_t pitch, int middle, int n,
                                                   const TilePattern& pattern) const
    {
        const uint64_t edge = pattern.edge, head = pattern.head, tail = pattern.tail;
        store8(p, edge);
        store8(p + n - 8, edge);
#pragma GCC unroll 16
        for (int r = 0; r < middle; ++r) {
            p += pitch;
            store8(p, head);
            store8(p + n - 8, tail);
        }
        p += pitch;
        store8(p, edge);
        store8(p + n - 8, edge);
    }
};

// The boxes' tiles: 10 by 10, drawn 14 by 14.
constexpr int kUsualMiddleRows = 12, kUsualWidth = 14;

// Every tile in array order: shown tiles inside the clip by `rows` when the
// lines lie one pitch apart, the others cut to the clip.
template <typename Rows>
void drawTiles(const TileMosaic& mosaic, BITMAP* target, const RasterClip& clip, uint8_t pictureOutline, Rows rows)
{
    const int tw = mosaic.tileWidth, th = mosaic.tileHeight;
    const int n = tw + 4;                            // a tile's drawn width: one pixel left, three right
    const bool narrow = n > 8 && n <= 16 && th >= 0; // the rows drawn as `rows` draws them
    TilePattern pattern;
    uint8_t* const* lines = target->line;
    const ptrdiff_t pitch = linePitch(target);
    for (const auto& tile : mosaic.tiles) {
        const MosaicTile& t = *tile;
        if (!t.shown)
            continue;
        const bool picture = t.colour > 0;
        const uint8_t fill = static_cast<uint8_t>(picture ? t.colour : TileMosaic::RECT_FILL);
        const uint8_t outline = picture ? pictureOutline : static_cast<uint8_t>(TileMosaic::RECT_OUTLINE);
        const int x1 = t.x - 1, y1 = t.y - 1;
        const int x2 = t.x + tw + 2, y2 = t.y + th + 2;
        if (!narrow || pitch == 0 || x1 < clip.left || x2 >= clip.right || y1 < clip.top || y2 >= clip.bottom) {
            // Cut by the clip (or of a size no tile has, or on lines apart):
            // Allegro takes the corners in either order. A tile wholly
            // outside it draws nothing.
            const int left = std::min(x1, x2), top = std::min(y1, y2), right = std::max(x1, x2),
                      bottom = std::max(y1, y2);
            if (right >= clip.left && left < clip.right && bottom >= clip.top && top < clip.bottom)
                outlinedRect8(lines, clip, left, top, right, bottom, fill, outline);
            continue;
        }
        pattern.use(fill, outline, n);
        const int middle = y2 - y1 - 1;
        if (middle == kUsualMiddleRows && n == kUsualWidth)
            rows(lines[y1] + x1, pitch, kUsualMiddleRows, kUsualWidth, pattern);
        else
            rows(lines[y1] + x1, pitch, middle, n, pattern);
    }
}

} // namespace

bool drawMosaicTiles8(const TileMosaic& mosaic, BITMAP* target)
{
    Scene* scene = Scene::instance();
    if (!scene || !isMemory8(target) || _drawing_mode != DRAW_MODE_SOLID)
        return false;
    const RasterClip clip = rasterClipOf(target);
    if (clip.empty())
        return true;
    // Allegro writes the low byte of a colour into an 8-bit bitmap.
    const uint8_t pictureOutline = static_cast<uint8_t>(scene->colour(Colour::LIGHT_GREY));
    drawTiles(mosaic, target, clip, pictureOutline, TwoStoresARow{});
    return true;
}
