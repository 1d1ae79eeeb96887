/*
 * Keeps two 8-bit bitmaps of scenery drawn ahead of time. back_ covers the draw-list slots from 0
 * up to a still index, and front_ covers the slots from a given first index to the list's end.
 * make redraws a part only when its size, datafile, datafile generation, or the order of textures
 * with their revisions differs from what it recorded. After drawing, it takes the bitmap into
 * runs, which putOn and putFrontOn lay onto a target. builds_ and frontBuilds_ count only real
 * redraws.
 */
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

// Frees the bitmap and forgets its record, so the next make draws the part afresh.
void SceneryCache::drop(Part& part)
{
    part.runs.clear();
    part.drawn.clear();
    if (part.bitmap)
        destroy_bitmap(part.bitmap);
    part.bitmap = nullptr;
}

// Walks the same range as make, skipping slots that are null or have no texture, and matches each
// texture in turn against the recorded pointer and revision. It is true only when every record is
// used up, so an added or removed texture also counts as a change. For example, records [A r3, B
// r1] against the list A r3, null, B r2 fail at B.
bool SceneryCache::holds(const Part& part, const std::vector<DrawSlot*>& list, size_t first, size_t end)
{
    size_t k = 0;
    const size_t n = part.drawn.size();
    for (size_t i = first; i < end && i < list.size(); ++i) {
        fetchSlotsAhead(list, i);
        const DrawSlot* slot = list[i];
        const Texture* t = slot ? slot->texture.get() : nullptr;
        if (!t)
            continue;
        if (k == n || part.drawn[k].texture != t || part.drawn[k].revision != t->revision())
            return false;
        ++k;
    }
    return k == n;
}

// True when part's bitmap was drawn again.
bool SceneryCache::make(Part& part, const std::vector<DrawSlot*>& list, size_t first, size_t end, DATAFILE* data,
                        uint32_t generation, int w, int h)
{
    // A size change frees the bitmap so it is made again at the new size.
    if (part.bitmap && (part.bitmap->w != w || part.bitmap->h != h))
        drop(part);
    if (part.bitmap && data == part.datafile && generation == part.generation && holds(part, list, first, end))
        return false;
    if (!part.bitmap) {
        part.bitmap = create_bitmap_ex(8, w, h);
        // When allocation fails the part stays without a bitmap and false is returned, so ready
        // returns null and counts no build.
        if (!part.bitmap)
            return false;
    }
    clear_to_color(part.bitmap, 0);
    part.drawn.clear();
    for (size_t i = first; i < end && i < list.size(); ++i) {
        fetchSlotsAhead(list, i);
        if (list[i] && list[i]->texture) {
            Texture* t = list[i]->texture;
            t->draw(part.bitmap, data);
            part.drawn.push_back({t, t->revision()});
        }
    }
    // The runs are taken over all h rows, after every texture has been drawn.
    part.runs.take(part.bitmap, 0, h);
    part.datafile = data;
    part.generation = generation;
    return true;
}

const BITMAP* SceneryCache::ready(const std::vector<DrawSlot*>& list, size_t still, DATAFILE* data, uint32_t generation,
                                  int w, int h)
{
    if (make(back_, list, 0, still, data, generation, w, h))
        ++builds_;
    return back_.bitmap;
}

const BITMAP* SceneryCache::readyFront(const std::vector<DrawSlot*>& list, size_t first, DATAFILE* data,
                                       uint32_t generation, int w, int h)
{
    if (make(front_, list, first, list.size(), data, generation, w, h))
        ++frontBuilds_;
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

void SceneryCache::copyTo(BITMAP* target, int left, int top, int right, int bottom) const
{
    const BITMAP* from = back_.bitmap;
    if (!from || !target)
        return;
    // Clamps the rectangle to both bitmaps and returns on an empty width; for example, left -5 and
    // right 700 on 640-wide bitmaps become 0 and 640.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min({right, from->w, target->w});
    bottom = std::min({bottom, from->h, target->h});
    if (left >= right)
        return;
    // Both are 8-bit memory bitmaps of one size (the painter asks only
    // then): row by row, as blit copies them.
    copyRows(target, from, left, top, right, bottom);
}

void SceneryCache::putFrontOn(BITMAP* target) const
{
    if (front_.bitmap)
        front_.runs.putOn(target);
}
