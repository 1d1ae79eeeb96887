#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/core/revision.h"
#include "runtime/scene/draw_slot.h"
#include "runtime/scene/frame_changes.h"
#include "runtime/scene/scenery_cache.h"

class DrawList;
class FrameOutput;
class Rain;
class SceneLook;

// The layer limit of a drawing that draws every layer.
constexpr int ALL_LAYERS = -1;

// The drawing of the area's scenery on the frame: the draw list's slots in
// order (the still ones from the SceneryCache), then the rain, which it
// holds; in a frame told by reports, first its report of what that drawing
// changes, then the drawing within the changed places only (frame_path.h,
// 1a and 1b). It draws the Scene's DrawList with its SceneLook, on the
// FrameOutput's back buffer, and whether the caches are on is the
// FrameOutput's.
class SceneryPainter {
public:
    SceneryPainter(DrawList& list, const SceneLook& look, FrameOutput& out);
    // The rain gone.
    ~SceneryPainter();
    SceneryPainter(const SceneryPainter&) = delete;
    SceneryPainter& operator=(const SceneryPainter&) = delete;

    // The draw list's and the rain's report to the frame's record: the still
    // scenery as one drawing of the whole frame, each slot drawn over it
    // with its box, each streak. draw then draws what this said.
    void reportDrawList(int maxLayer, bool nothingMoves);
    // What reportDrawList found forgotten: a new frame (the owed clear, or
    // a frame begun with reports) is drawn from the start.
    void forgetReport() { listReport_.made = false; }
    // Draws the draw list in order on the back buffer, stopping after
    // maxLayer (ALL_LAYERS: every layer), then the rain. nothingMoves: slots
    // seldom change between frames (the editor, where sprites stand still),
    // so every slot, not only the area's own scenery, goes into the still
    // scenery.
    void draw(int maxLayer, bool nothingMoves);
    // The same drawing on target in place of the back buffer, over whatever
    // target holds.
    void drawOn(BITMAP* target, int maxLayer, bool nothingMoves);
    // How many times the still scenery has been drawn since start (for tests).
    uint64_t sceneryCacheBuilds() const { return scenery_.builds(); }

    // ---- the rain
    bool rainOn() const { return rainOn_; }
    // Null until the first update while on, and after clearRain.
    Rain* rain() const { return rain_.get(); }
    // The rain on or off (it is made on the first update while on).
    void setRainOn(bool on)
    {
        if (on != rainOn_)
            rainChanges_.advance();
        rainOn_ = on;
    }
    // One tick of the rain while on, made first if need be.
    void updateRain();
    // The rain gone (it stays on or off).
    void clearRain();
    // Advanced whenever anything draw draws may have changed: what the draw
    // list draws (see DrawList::revision), or the rain turned on or off,
    // made, moved or gone.
    uint64_t drawnRevision() const;

private:
    // Whether the still scenery is drawn from the cache onto target (an 8-bit
    // memory bitmap clipped to its edges, the caches on).
    bool stillCached(const BITMAP* target) const;
    // How many leading slots of the sorted draw list are still scenery.
    size_t stillSlots(int maxLayer, bool nothingMoves) const;
    // Where the still slots that end the list begin, from first on (the
    // list's size when none of them has a texture).
    size_t closingFrom(size_t first, int maxLayer, bool nothingMoves) const;
    // Puts the still scenery on target; returns how many leading slots it
    // stands for (0: none, nothing put there). With clearOwed, target is
    // owed a clear, which the copy of the still scenery stands in for when
    // there is one (clearOwed is then false).
    size_t drawStillScenery(BITMAP* target, int maxLayer, bool nothingMoves, bool& clearOwed);
    // draw and drawOn: the owed clear is done (or stood in for) before
    // anything is drawn; it stays owed when nothing is.
    void drawFrame(BITMAP* target, int maxLayer, bool nothingMoves, bool& clearOwed);
    // Within the changed places of a reported frame: the still scenery
    // copied, and over it what reportDrawList listed, cut to each place.
    void drawChanged(BITMAP* back);

    DrawList& list_;
    const SceneLook& look_;
    FrameOutput& out_;
    // What reportDrawList found, for draw: the layer limit and stillness it
    // was asked with, whether the still scenery and its closing part are
    // drawn from the cache, and the slots between with their places.
    struct Listed {
        DrawSlot* slot;
        ChangeRect box;
    };
    struct ListReport {
        bool made = false;
        int maxLayer = ALL_LAYERS;
        bool nothingMoves = false;
        bool still = false, closing = false;
        std::vector<Listed> between;
    } listReport_;
    SceneryCache scenery_;
    bool rainOn_ = false;
    std::unique_ptr<Rain> rain_;
    Revision rainChanges_;
};
