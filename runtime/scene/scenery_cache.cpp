#include "runtime/scene/scenery_cache.h"

#include <algorithm>
#include <cstring>

#include "runtime/scene/masked_copy.h"
#include "runtime/scene/texture.h"

SceneryCache::~SceneryCache() { drop(); }

void SceneryCache::drop()
{
    drop(back_);
    drop(front_);
}

void SceneryCache::drop(Part& part)
{
    part.runs.clear();
    if (part.bitmap)
        destroy_bitmap(part.bitmap);
    part.bitmap = nullptr;
    part.stale = true;
}

// True when part's bitmap was drawn again.
bool SceneryCache::make(Part& part, const std::vector<DrawSlot*>& list, size_t first, size_t end, int maxLayer,
                        DATAFILE* data, int w, int h)
{
    if (part.bitmap && (part.bitmap->w != w || part.bitmap->h != h))
        drop(part);
    if (!part.bitmap) {
        part.bitmap = create_bitmap_ex(8, w, h);
        if (!part.bitmap)
            return false;
        part.stale = true;
    }
    if (!part.stale && first == part.first && end == part.end && maxLayer == part.maxLayer && data == part.datafile)
        return false;
    clear_to_color(part.bitmap, 0);
    for (size_t i = first; i < end && i < list.size(); ++i) {
        fetchSlotsAhead(list, i);
        if (list[i] && list[i]->texture)
            list[i]->texture->draw(part.bitmap, data);
    }
    part.runs.take(part.bitmap, 0, h);
    part.stale = false;
    part.first = first;
    part.end = end;
    part.maxLayer = maxLayer;
    part.datafile = data;
    return true;
}

const BITMAP* SceneryCache::ready(const std::vector<DrawSlot*>& list, size_t still, int maxLayer, DATAFILE* data,
                                  int w, int h)
{
    if (make(back_, list, 0, still, maxLayer, data, w, h))
        ++builds_;
    return back_.bitmap;
}

const BITMAP* SceneryCache::readyFront(const std::vector<DrawSlot*>& list, size_t first, int maxLayer,
                                       DATAFILE* data, int w, int h)
{
    make(front_, list, first, list.size(), maxLayer, data, w, h);
    return front_.bitmap;
}

void SceneryCache::putOn(BITMAP* target) const
{
    if (back_.bitmap)
        back_.runs.putOn(target);
}

void SceneryCache::copyTo(BITMAP* target) const
{
    if (back_.bitmap)
        blit(back_.bitmap, target, 0, 0, 0, 0, back_.bitmap->w, back_.bitmap->h);
}

void SceneryCache::putFrontOn(BITMAP* target) const
{
    if (front_.bitmap)
        front_.runs.putOn(target);
}
