#include "runtime/scene/scenery_cache.h"

#include <algorithm>
#include <cstring>

#include "runtime/scene/masked_copy.h"
#include "runtime/scene/texture.h"

SceneryCache::~SceneryCache() { drop(); }

void SceneryCache::drop()
{
    if (bitmap_)
        destroy_bitmap(bitmap_);
    bitmap_ = nullptr;
    stale_ = true;
}

const BITMAP* SceneryCache::ready(const std::vector<DrawSlot*>& list, size_t still, int maxLayer, DATAFILE* data,
                                  int w, int h)
{
    if (bitmap_ && (bitmap_->w != w || bitmap_->h != h))
        drop();
    if (!bitmap_) {
        bitmap_ = create_bitmap_ex(8, w, h);
        if (!bitmap_)
            return nullptr;
        stale_ = true;
    }
    if (!stale_ && still == slots_ && maxLayer == maxLayer_ && data == datafile_)
        return bitmap_;
    clear_to_color(bitmap_, 0);
    for (size_t i = 0; i < still && i < list.size(); ++i)
        list[i]->texture->draw(bitmap_, data);
    // Which rows hold no 0 (a plain copy puts them on the frame) and which
    // hold nothing (nothing to put).
    rows_.assign(static_cast<size_t>(h), ROW_MIXED);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = bitmap_->line[y];
        const bool none = std::all_of(row, row + w, [](uint8_t p) { return p == 0; });
        const bool whole = !none && std::none_of(row, row + w, [](uint8_t p) { return p == 0; });
        rows_[y] = none ? ROW_EMPTY : whole ? ROW_OPAQUE : ROW_MIXED;
    }
    stale_ = false;
    slots_ = still;
    maxLayer_ = maxLayer;
    datafile_ = data;
    ++builds_;
    return bitmap_;
}

void SceneryCache::putOn(BITMAP* target) const
{
    if (!bitmap_ || !target || target->w != bitmap_->w || target->h != bitmap_->h ||
        rows_.size() != static_cast<size_t>(bitmap_->h))
        return;
    const size_t w = static_cast<size_t>(bitmap_->w);
    for (int y = 0; y < bitmap_->h; ++y) {
        if (rows_[y] == ROW_OPAQUE)
            std::memcpy(target->line[y], bitmap_->line[y], w);
        else if (rows_[y] == ROW_MIXED)
            copyNonZero(target->line[y], bitmap_->line[y], static_cast<int>(w));
    }
}
