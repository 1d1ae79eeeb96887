#pragma once

// Masked drawing between 8-bit memory bitmaps done by hand, the same pixels
// as Allegro's draw_sprite puts there (index 0 is transparent), many bytes at
// a time. Every frame of the game goes through these: the scenery, the
// sprites, the dialogue box and the editor's overlays.

#include <allegro.h>

#include <cstddef>
#include <cstdint>

// Each non-zero byte of src replaces the byte of dst at the same place.
void copyNonZero(uint8_t* dst, const uint8_t* src, int n);
// Whether the drawing done by hand (copyNonZero, the kept layers, the tile
// mosaic) may use the processor's masked AVX-512 stores where it has them:
// on at start; tests turn them off to try the other way. Returns whether the
// processor has them.
bool allowWideStores(bool allowed);
// True while they may be used and the processor has them.
bool wideStores();
// Defined where the compiler can build those stores (the x86 family): the
// code that uses them is compiled only then.
#if defined(__x86_64__) || defined(__i386__)
#define WIDE_STORES_BUILT 1
#endif

// to takes from's clipping rectangle, as it stands (clipping on or off).
void copyClip(BITMAP* to, const BITMAP* from);

// A clipping rectangle; right and bottom are exclusive, as Allegro keeps them.
struct RasterClip {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
};

// What Allegro's primitives draw within on bmp: its clipping rectangle, or
// its edges when clipping is off (memory beyond them is never written).
RasterClip rasterClipOf(const BITMAP* bmp);

// The distance from each line of bmp to the next when they all lie that far
// apart (bmp->w for fewer than two lines); 0 when they do not.
ptrdiff_t linePitch(const BITMAP* bmp);

// True when bmp is a memory bitmap of 8 bits (a sub-bitmap of one included):
// what the functions below draw on and from.
bool isMemory8(const BITMAP* bmp);

// Asks Allegro's line access of bmp for each row y0 <= y < y1 (within the
// bitmap) as for drawing on it, before code writes those rows through
// bmp->line directly: whoever watches the bitmap's lines (the Scene notes the
// back buffer's lines drawn on) then knows of them. Given the columns
// x0 <= x < x1 that the writes keep to, the Scene notes only those.
void claimRows(BITMAP* bmp, int y0, int y1, int x0 = 0, int x1 = 1 << 30);

// A drawing kept on a bitmap of target's shape (0 where it sets nothing) put
// on target as copyNonZero puts it, in the rows top <= y < bottom and the
// columns left <= x < right that hold it, cut to target's clip; only the rows
// that `needed` names (null: all). The rows are claimed first.
void copyKeptRows(BITMAP* target, const BITMAP* kept, int top, int bottom, int left, int right,
                  const uint8_t* needed);

// src drawn at (x, y) on dst as draw_sprite(dst, src, x, y) draws it: index 0
// transparent, cut to dst's clipping rectangle (to dst's edges when clipping
// is off). Returns false, drawing nothing, when either is not an 8-bit memory
// bitmap; the caller then draws with Allegro.
bool drawMasked8(BITMAP* dst, const BITMAP* src, int x, int y);
