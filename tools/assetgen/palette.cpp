// The shared palette of the whole game.
//   0        black (the cleared back buffer)
//   1..22    the 22 reference colours of the game's colour table, exactly
//   23..31   spare greys
//   32..255  14 ramps of 16 shades, dark to light (pal::shade)
//   82, 159  the tile mosaic's fill and outline: a deep blue and a slightly
//            lighter blue, overriding their ramp entries; close to each
//            other, so the assembled boxes look calm, and dark enough that
//            the pale yellow and white texts over them read at a glance
//   255      white: the debug overlays' text

#include "assetgen.h"

namespace assetgen {
namespace {

struct Rgb {
    int r, g, b;
};

const Rgb kReference[22] = {
    {63, 63, 63}, {0, 0, 0},    {32, 32, 32}, {63, 0, 0},  {63, 0, 32}, {63, 63, 0},  {63, 32, 0}, {0, 0, 63},
    {0, 63, 0},   {32, 0, 63},  {0, 63, 63},  {32, 23, 0}, {47, 63, 0}, {28, 7, 0},   {28, 0, 0},  {31, 31, 63},
    {20, 24, 28}, {10, 10, 10}, {45, 45, 45}, {5, 5, 5},   {0, 8, 16},  {63, 63, 21},
};

// The lightest shade of each ramp; shades run from near black up to it.
const Rgb kRampTop[14] = {
    {60, 60, 62}, {63, 22, 18}, {63, 44, 14}, {63, 60, 24}, {34, 60, 22}, {20, 56, 44}, {24, 60, 62},
    {36, 50, 63}, {28, 32, 63}, {48, 30, 63}, {63, 36, 52}, {50, 34, 20}, {62, 54, 38}, {40, 50, 24},
};

struct Palette {
    RGB p[256];
    Palette()
    {
        for (auto& e : p)
            e = RGB{0, 0, 0, 0};
        for (int i = 0; i < 22; ++i)
            p[1 + i] = RGB{uint8_t(kReference[i].r), uint8_t(kReference[i].g), uint8_t(kReference[i].b), 0};
        for (int i = 23; i < 32; ++i) {
            uint8_t v = uint8_t(6 * (i - 22));
            p[i] = RGB{v, v, v, 0};
        }
        // One family for all ramps: the dark end of every ramp leans toward
        // the same cool violet and the light end toward the same warm white,
        // so shadows and highlights of different materials agree.
        const Rgb cool = {7, 5, 14}, warm = {63, 62, 54};
        for (int r = 0; r < 14; ++r)
            for (int s = 0; s < 16; ++s) {
                const Rgb& t = kRampTop[r];
                const int lit = s + 2;                // 2..17 of 17
                const int shadow = s < 8 ? 8 - s : 0; // 8..1 of 10 toward the cool tint
                const int glow = s > 11 ? s - 11 : 0; // 1..4 of 12 toward the warm white
                auto mix = [&](int top, int c, int w) {
                    int v = top * lit / 17;
                    v = (v * (10 - shadow) + c * shadow) / 10;
                    v = (v * (12 - glow) + w * glow) / 12;
                    return uint8_t(v < 0 ? 0 : v > 63 ? 63 : v);
                };
                p[pal::shade(pal::Ramp(r), s)] =
                    RGB{mix(t.r, cool.r, warm.r), mix(t.g, cool.g, warm.g), mix(t.b, cool.b, warm.b), 0};
            }
        p[82] = RGB{6, 10, 34, 0};
        p[159] = RGB{9, 14, 38, 0};
        p[255] = RGB{63, 63, 63, 0};
    }
};

} // namespace

const RGB* gamePalette()
{
    static Palette palette;
    return palette.p;
}

} // namespace assetgen
