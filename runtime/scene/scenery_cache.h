#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/scene/draw_slot.h"
#include "runtime/scene/masked_copy.h"

// The still scenery: the leading slots of the Scene's sorted draw list that
// do not change from one frame to the next, drawn once over a cleared bitmap
// of the back buffer's size; and the still slots that end the list (after
// the last that moves), drawn once the same way on a bitmap of their own, to
// go over what moves. Each is drawn again when it is told that what it holds
// may be stale (changed), and when it is asked for other slots, layer limit,
// datafile or size than it holds; it never looks at the slots' fields to
// find out. It never draws on the frame itself: the Scene copies it there.
class SceneryCache {
public:
    SceneryCache() = default;
    ~SceneryCache();
    SceneryCache(const SceneryCache&) = delete;
    SceneryCache& operator=(const SceneryCache&) = delete;

    // What it holds may no longer be what the slots draw.
    void changed()
    {
        back_.stale = true;
        front_.stale = true;
    }
    // The first `still` slots of list (each with a texture) drawn with the
    // datafile over a cleared w by h bitmap, drawn again first if stale or
    // asked for otherwise than last time; null when no bitmap can be made.
    const BITMAP* ready(const std::vector<DrawSlot*>& list, size_t still, int maxLayer, DATAFILE* data, int w, int h);
    // Puts what ready last made ready over target (of its size) as the
    // slots would go: its pixels but where it holds 0. Each row's runs of
    // pixels that are not 0 are copied as they stand (a row of many short
    // runs pixel by pixel).
    void putOn(BITMAP* target) const;
    // What putOn would leave on a cleared target: the whole bitmap copied.
    void copyTo(BITMAP* target) const;
    // The same for the slots of list from `first` to its end (each with a
    // texture): readyFront makes them ready, putFrontOn puts them.
    const BITMAP* readyFront(const std::vector<DrawSlot*>& list, size_t first, int maxLayer, DATAFILE* data, int w,
                             int h);
    void putFrontOn(BITMAP* target) const;
    // Frees the bitmaps; the next ready draws them again.
    void drop();
    // How many times the leading slots have been drawn (for tests).
    uint64_t builds() const { return builds_; }

private:
    // One drawing of a stretch of slots [first, end) of the list.
    struct Part {
        BITMAP* bitmap = nullptr;
        NonZeroRuns runs;
        bool stale = true;
        size_t first = 0, end = 0;
        int maxLayer = -1;
        const DATAFILE* datafile = nullptr;
    };
    static bool make(Part& part, const std::vector<DrawSlot*>& list, size_t first, size_t end, int maxLayer,
                     DATAFILE* data, int w, int h);
    static void drop(Part& part);

    Part back_, front_;
    uint64_t builds_ = 0;
};
