#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/scene/draw_slot.h"
#include "runtime/scene/masked_copy.h"

// The still scenery: the leading slots of the Scene's sorted draw list that
// do not change from one frame to the next, drawn once over a cleared bitmap
// of the back buffer's size. It is drawn again when it is told that what it
// holds may be stale (changed), and when it is asked for another number of
// slots, layer limit, datafile or size than it holds; it never looks at the
// slots' fields to find out. It never draws on the frame itself: the Scene
// copies it there.
class SceneryCache {
public:
    SceneryCache() = default;
    ~SceneryCache();
    SceneryCache(const SceneryCache&) = delete;
    SceneryCache& operator=(const SceneryCache&) = delete;

    // What it holds may no longer be what the slots draw.
    void changed() { stale_ = true; }
    // The first `still` slots of list (each with a texture) drawn with the
    // datafile over a cleared w by h bitmap, drawn again first if stale or
    // asked for otherwise than last time; null when no bitmap can be made.
    const BITMAP* ready(const std::vector<DrawSlot*>& list, size_t still, int maxLayer, DATAFILE* data, int w, int h);
    // Puts what ready last made ready over target (of its size) as the
    // slots would go: its pixels but where it holds 0. Each row's runs of
    // pixels that are not 0 are copied as they stand (a row of many short
    // runs pixel by pixel).
    void putOn(BITMAP* target) const;
    // Frees the bitmap; the next ready draws it again.
    void drop();
    // How many times it has been drawn (for tests).
    uint64_t builds() const { return builds_; }

private:
    BITMAP* bitmap_ = nullptr;
    NonZeroRuns runs_;
    bool stale_ = true;
    size_t slots_ = 0;
    int maxLayer_ = -1;
    const DATAFILE* datafile_ = nullptr;
    uint64_t builds_ = 0;
};
