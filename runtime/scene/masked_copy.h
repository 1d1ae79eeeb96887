#pragma once

// Masked drawing between 8-bit memory bitmaps done by hand, the same pixels
// as Allegro's draw_sprite puts there (index 0 is transparent), many bytes at
// a time. Every frame of the game goes through these: the scenery, the
// sprites, the dialogue box and the editor's overlays.

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Each non-zero byte of src replaces the byte of dst at the same place.
// Plain loops the compiler vectorises for whatever processor it builds for.
void copyNonZero(uint8_t* dst, const uint8_t* src, int n);

// n bytes from src to dst (apart): a row of a changed place, mostly a few
// 16-pixel blocks wide, copied in place by 16 bytes at a time (the last 16
// overlapping) without a call for each row; wider rows by memcpy.
inline void copyRow(uint8_t* dst, const uint8_t* src, size_t n)
{
    if (n < 16 || n > 128) {
        std::memcpy(dst, src, n);
        return;
    }
    size_t k = 0;
    for (; k + 16 <= n; k += 16)
        std::memcpy(dst + k, src + k, 16);
    if (k < n)
        std::memcpy(dst + n - 16, src + n - 16, 16);
}

// The rows top <= y < bottom of from, columns left <= x < right, onto the
// same place of to (8-bit memory bitmaps both, holding that place).
inline void copyRows(BITMAP* to, const BITMAP* from, int left, int top, int right, int bottom)
{
    for (int y = top; y < bottom; ++y)
        copyRow(to->line[y] + left, from->line[y] + left, static_cast<size_t>(right - left));
}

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

// A drawing kept on a bitmap of target's shape (0 where it sets nothing) put
// on target as copyNonZero puts it, in the rows top <= y < bottom and the
// columns left <= x < right that hold it, cut to target's clip.
void copyKeptRows(BITMAP* target, const BITMAP* kept, int top, int bottom, int left, int right);

// A drawing kept on a bitmap (0 where it sets nothing) as each row's runs of
// pixels that are not 0, put on a target of the same shape as copyNonZero
// would put it: each run copied as it stands, cut to the target's clip. A
// row of many short runs is put with copyNonZero instead.
class NonZeroRuns {
public:
    // The rows top <= y < bottom of kept (the others hold nothing).
    void take(const BITMAP* kept, int top, int bottom);
    void putOn(BITMAP* target) const;
    void clear();

private:
    struct Run {
        int32_t left, length;
    };
    const BITMAP* kept_ = nullptr;
    int top_ = 0;
    // Row top_ + i's runs are runs_[firstRun_[i]] up to runs_[firstRun_[i + 1]];
    // a row with masked_[i] set is put with copyNonZero.
    std::vector<Run> runs_;
    std::vector<uint32_t> firstRun_;
    std::vector<uint8_t> masked_;
};

// src drawn at (x, y) on dst as draw_sprite(dst, src, x, y) draws it: index 0
// transparent, cut to dst's clipping rectangle (to dst's edges when clipping
// is off). Returns false, drawing nothing, when either is not an 8-bit memory
// bitmap; the caller then draws with Allegro.
bool drawMasked8(BITMAP* dst, const BITMAP* src, int x, int y);
