/*
 * Makes and keeps mirrored copies of 8-bit pictures. FlippedPicture holds one copy and makes it
 * again whenever any of its inputs changes. FlippedPictures keeps one FlippedPicture for each
 * picture index and flip, and drops them all when the datafile or its generation changes.
 */
#include "runtime/scene/flipped_picture.h"

#include <algorithm>
#include <cstring>

#include "runtime/scene/masked_copy.h"

FlippedPicture::~FlippedPicture() { drop(); }

FlippedPicture& FlippedPicture::operator=(const FlippedPicture& other)
{
    // Assignment copies nothing: the target only frees its own picture, and it makes a new one at
    // its next get.
    if (this != &other)
        drop();
    return *this;
}

void FlippedPicture::drop()
{
    if (picture_)
        destroy_bitmap(picture_);
    picture_ = nullptr;
    src_ = nullptr;
}

const BITMAP* FlippedPicture::get(const BITMAP* src, FlipMode flip, const void* datafile, uint32_t generation,
                                  int32_t index)
{
    const bool vertical = flip == FlipMode::V || flip == FlipMode::VH;
    const bool horizontal = flip == FlipMode::H || flip == FlipMode::VH;
    if (!vertical && !horizontal)
        return nullptr;
    // All seven inputs must match. The size is checked too, so a src pointer reused for a bitmap
    // of another size still gets a new copy.
    if (picture_ && src == src_ && src->w == w_ && src->h == h_ && flip == flip_ && datafile == datafile_ &&
        generation == generation_ && index == index_)
        return picture_;
    drop();
    if (!isMemory8(src) || src->w < 1 || src->h < 1)
        return nullptr;
    BITMAP* made = create_bitmap_ex(8, src->w, src->h);
    if (!made)
        return nullptr;
    for (int row = 0; row < src->h; ++row) {
        const uint8_t* from = src->line[vertical ? src->h - 1 - row : row];
        uint8_t* to = made->line[row];
        if (horizontal)
            std::reverse_copy(from, from + src->w, to);
        else
            std::memcpy(to, from, src->w);
    }
    picture_ = made;
    src_ = src;
    w_ = src->w;
    h_ = src->h;
    flip_ = flip;
    datafile_ = datafile;
    generation_ = generation;
    index_ = index;
    return picture_;
}

uint64_t FlippedPictures::key(int32_t index, FlipMode flip)
{
    // The index goes above two low bits that hold the flip. It is cast to uint32_t first, so a
    // negative index fills only the low 32 bits; index 5 gives 20 plus the flip's bits.
    return (static_cast<uint64_t>(static_cast<uint32_t>(index)) << 2) | (static_cast<uint64_t>(flip) & 3);
}

const BITMAP* FlippedPictures::get(const BITMAP* src, FlipMode flip, const void* datafile, uint32_t generation,
                                   int32_t index)
{
    if (flip != FlipMode::V && flip != FlipMode::H && flip != FlipMode::VH)
        return nullptr;
    if (datafile != datafile_ || generation != generation_) {
        clear();
        datafile_ = datafile;
        generation_ = generation;
    }
    // operator[] keeps the entry even when get returns null, and size counts it.
    return kept_[key(index, flip)].get(src, flip, datafile, generation, index);
}

bool FlippedPictures::holds(int32_t index, FlipMode flip, const void* datafile, uint32_t generation) const
{
    if (datafile != datafile_ || generation != generation_)
        return false;
    auto it = kept_.find(key(index, flip));
    return it != kept_.end() && it->second.holds();
}

void FlippedPictures::clear()
{
    kept_.clear();
    datafile_ = nullptr;
    generation_ = 0;
}
