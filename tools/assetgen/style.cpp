// The house style every producer draws in: a dark ink outline around each
// shape, light falling from the top left, and shading taken from the palette's
// ramps. Producers declare the few helpers they use from here.

#include "assetgen.h"

#include <vector>

namespace assetgen {
namespace style {

using namespace pal;

// The outline colour: the darkest violet, a touch warmer than black so that
// outlines sit on the dark floors without vanishing.
int ink() { return shade(VIOLET, 0); }

// Rings every shape of `b` (non-zero pixels) with a one-pixel outline in
// `colour` on the transparent pixels that touch it (four neighbours).
void outline(BITMAP* b, int colour)
{
    const int w = b->w, h = b->h;
    std::vector<unsigned char> solid(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            solid[size_t(y) * w + x] = getpixel(b, x, y) != 0;
    auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && solid[size_t(y) * w + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!at(x, y) && (at(x - 1, y) || at(x + 1, y) || at(x, y - 1) || at(x, y + 1)))
                putpixel(b, x, y, colour);
}

// A box lit from the top left: a face that darkens a little toward the bottom,
// two-pixel light edges on the top and left, dark edges on the bottom and right.
void litBox(BITMAP* b, int x1, int y1, int x2, int y2, Ramp r, int face)
{
    const int h = y2 - y1 + 1;
    for (int y = y1; y <= y2; ++y)
        hline(b, x1, y, x2, shade(r, face + 1 - 2 * (y - y1) / (h > 1 ? h : 1)));
    hline(b, x1, y1, x2, shade(r, face + 5));
    hline(b, x1 + 1, y1 + 1, x2 - 1, shade(r, face + 3));
    vline(b, x1, y1, y2, shade(r, face + 4));
    vline(b, x1 + 1, y1 + 1, y2 - 1, shade(r, face + 2));
    hline(b, x1, y2, x2, shade(r, face - 5));
    hline(b, x1 + 1, y2 - 1, x2 - 1, shade(r, face - 3));
    vline(b, x2, y1 + 1, y2, shade(r, face - 4));
    vline(b, x2 - 1, y1 + 2, y2 - 1, shade(r, face - 2));
    putpixel(b, x1 + 2, y1 + 2, shade(r, face + 6)); // glint in the lit corner
}

// A soft shadow on the floor below and right of the shapes: written only on
// transparent pixels, in a checker of the ramp's darkest shades.
void dropShadow(BITMAP* b, int dx, int dy)
{
    const int w = b->w, h = b->h;
    std::vector<unsigned char> solid(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            solid[size_t(y) * w + x] = getpixel(b, x, y) != 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = x - dx, sy = y - dy;
            if (solid[size_t(y) * w + x] || sx < 0 || sy < 0 || sx >= w || sy >= h || !solid[size_t(sy) * w + sx])
                continue;
            putpixel(b, x, y, (x + y) & 1 ? shade(GREY, 0) : shade(VIOLET, 1));
        }
}

} // namespace style
} // namespace assetgen
