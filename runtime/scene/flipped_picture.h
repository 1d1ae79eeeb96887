#pragma once

// A picture of the datafile kept mirrored, so that a flipped piece draws with
// one masked copy (drawMasked8) rather than Allegro's flipped sprite routines,
// which go pixel by pixel.

#include <allegro.h>

#include <cstdint>

#include "runtime/core/types.h"

class FlippedPicture {
public:
    FlippedPicture() = default;
    ~FlippedPicture();
    // A copy starts empty and makes its own picture when first asked.
    FlippedPicture(const FlippedPicture&) {}
    FlippedPicture& operator=(const FlippedPicture&);

    // src mirrored as flip says (V, H or VH), made again whenever src, its
    // size, flip, the datafile, its generation or the index differ from those
    // of the kept picture. Null for FlipMode::N, for a src that is not an
    // 8-bit memory bitmap, or when the bitmap cannot be made.
    const BITMAP* get(const BITMAP* src, FlipMode flip, const void* datafile, uint32_t generation,
                      int32_t index);
    // Frees the kept picture.
    void drop();
    // Whether a picture is kept (for tests).
    bool holds() const { return picture_ != nullptr; }

private:
    BITMAP* picture_ = nullptr;
    const BITMAP* src_ = nullptr;
    int w_ = 0;
    int h_ = 0;
    FlipMode flip_ = FlipMode::N;
    const void* datafile_ = nullptr;
    uint32_t generation_ = 0;
    int32_t index_ = -1;
};
