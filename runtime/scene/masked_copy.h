#pragma once

// Masked drawing between 8-bit memory bitmaps done by hand, the same pixels
// as Allegro's draw_sprite puts there (index 0 is transparent), many bytes at
// a time. Every frame of the game goes through these: the scenery, the
// sprites, the dialogue box and the editor's overlays.

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Each non-zero byte of src replaces the byte of dst at the same place.
// Plain loops the compiler vectorises for whatever processor it builds for.
void copyNonZero(uint8_t* dst, const uint8_t* src, int n);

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
