#include "runtime/scene/scenery_cache.h"

#include <algorithm>
#include <cstring>

#include "runtime/scene/masked_copy.h"
#include "runtime/scene/texture.h"

SceneryCache::~SceneryCache() { drop(); }

void SceneryCache::drop()
{
    runs_.clear();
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
    runs_.take(bitmap_, 0, h);
    stale_ = false;
    slots_ = still;
    maxLayer_ = maxLayer;
    datafile_ = data;
    ++builds_;
    return bitmap_;
}

void SceneryCache::putOn(BITMAP* target) const
{
    if (bitmap_)
        runs_.putOn(target);
}
