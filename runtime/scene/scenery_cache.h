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
// go over what moves. Each part keeps the textures it drew, in order, with
// the revision each had then, and the datafile and its generation: asked
// for a stretch of the list whose textures or revisions differ from those,
// or for another datafile or size, it draws again. It never draws on the
// frame itself: the SceneryPainter copies it there.
class SceneryCache {
public:
    SceneryCache() = default;
    ~SceneryCache();
    SceneryCache(const SceneryCache&) = delete;
    SceneryCache& operator=(const SceneryCache&) = delete;

    // The first `still` slots of list (each with a texture) drawn with the
    // datafile (of the given generation) over a cleared w by h bitmap, drawn
    // again first unless it holds just those; null when no bitmap can be
    // made.
    const BITMAP* ready(const std::vector<DrawSlot*>& list, size_t still, DATAFILE* data, uint32_t generation, int w,
                        int h);
    // Puts what ready last made ready over target (of its size) as the
    // slots would go: its pixels but where it holds 0. Each row's runs of
    // pixels that are not 0 are copied as they stand (a row of many short
    // runs pixel by pixel).
    void putOn(BITMAP* target) const;
    // What putOn would leave on a cleared target: the whole bitmap copied.
    void copyTo(BITMAP* target) const;
    // The same within left <= x < right, top <= y < bottom only (target an
    // 8-bit memory bitmap of its size).
    void copyTo(BITMAP* target, int left, int top, int right, int bottom) const;
    // The same for the slots of list from `first` to its end (empty ones
    // draw nothing): readyFront makes them ready, putFrontOn puts them.
    const BITMAP* readyFront(const std::vector<DrawSlot*>& list, size_t first, DATAFILE* data, uint32_t generation,
                             int w, int h);
    void putFrontOn(BITMAP* target) const;
    // Frees the bitmaps; the next ready draws them again.
    void drop();
    // How many times the leading slots have been drawn (for tests).
    uint64_t builds() const { return builds_; }
    // How many times the closing slots have been drawn.
    uint64_t frontBuilds() const { return frontBuilds_; }

private:
    // A texture as a part drew it.
    struct Drawn {
        const Texture* texture;
        uint64_t revision;
    };
    // One drawing of a stretch of slots [first, end) of the list.
    struct Part {
        BITMAP* bitmap = nullptr;
        NonZeroRuns runs;
        std::vector<Drawn> drawn;
        const DATAFILE* datafile = nullptr;
        uint32_t generation = 0;
    };
    // Whether part holds the textures of list[first, end) as they are now.
    static bool holds(const Part& part, const std::vector<DrawSlot*>& list, size_t first, size_t end);
    static bool make(Part& part, const std::vector<DrawSlot*>& list, size_t first, size_t end, DATAFILE* data,
                     uint32_t generation, int w, int h);
    static void drop(Part& part);

    Part back_, front_;
    uint64_t builds_ = 0;
    uint64_t frontBuilds_ = 0;
};
