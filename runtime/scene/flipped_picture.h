#pragma once

// A picture of the datafile kept mirrored, so that a flipped piece draws with
// one masked copy (drawMasked8) rather than Allegro's flipped sprite routines,
// which go pixel by pixel.

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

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
    const BITMAP* get(const BITMAP* src, FlipMode flip, const void* datafile, uint32_t generation, int32_t index);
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

// The mirrored pictures of the Scene's datafile, one for each picture and
// flip that some piece draws, shared by every piece that draws it: an area of
// many flipped pieces keeps a few copies, not one for each piece. All are
// dropped at once when the datafile or its generation changes.
class FlippedPictures {
public:
    // As FlippedPicture::get, from the copy kept for (index, flip).
    const BITMAP* get(const BITMAP* src, FlipMode flip, const void* datafile, uint32_t generation, int32_t index);
    // Whether a copy of picture `index` mirrored as `flip` is kept for the
    // datafile and generation given.
    bool holds(int32_t index, FlipMode flip, const void* datafile, uint32_t generation) const;
    // How many copies are kept.
    std::size_t size() const { return kept_.size(); }
    void clear();

private:
    static uint64_t key(int32_t index, FlipMode flip);

    std::unordered_map<uint64_t, FlippedPicture> kept_;
    const void* datafile_ = nullptr;
    uint32_t generation_ = 0;
};
