#include "runtime/scene/scenery_painter.h"

#include "runtime/scene/draw_list.h"
#include "runtime/scene/frame_output.h"
#include "runtime/scene/masked_copy.h"
#include "runtime/scene/rain.h"
#include "runtime/scene/scene_look.h"
#include "runtime/scene/texture.h"

namespace {

// Drawing a texture reads its list of pieces and the pieces; one step
// further than the slots and textures fetchSlotsAhead asks for, the list of
// a texture asked for earlier, and the first piece of a nearer one.
__attribute__((always_inline)) inline void fetchPiecesAhead(const std::vector<DrawSlot*>& list, size_t i)
{
    constexpr size_t kListsAhead = 4, kPiecesAhead = 2;
    if (i + kListsAhead < list.size())
        if (const DrawSlot* slot = list[i + kListsAhead])
            if (const Texture* texture = slot->texture)
                __builtin_prefetch(texture->pieces.data());
    if (i + kPiecesAhead < list.size())
        if (const DrawSlot* slot = list[i + kPiecesAhead])
            if (const Texture* texture = slot->texture)
                if (!texture->pieces.empty())
                    __builtin_prefetch(texture->pieces.front());
}

// A slot the still scenery may stand for: the area's own scenery (nothing
// but the editor changes it, and the editor says so), or any slot where
// nothing moves; within the layer limit.
bool isStill(const DrawSlot* slot, int maxLayer, bool nothingMoves)
{
    return slot && slot->texture && (nothingMoves || slot->texture->levelOwned) &&
           (maxLayer == ALL_LAYERS || slot->texture->layer <= maxLayer);
}

// The clip of bmp is its whole area: the still scenery was drawn that way.
bool clipsNothing(const BITMAP* bmp)
{
    return bmp->clip && bmp->cl == 0 && bmp->ct == 0 && bmp->cr == bmp->w && bmp->cb == bmp->h;
}

} // namespace

SceneryPainter::SceneryPainter(DrawList& list, const SceneLook& look, FrameOutput& out)
    : list_(list), look_(look), out_(out)
{
}

SceneryPainter::~SceneryPainter() = default;

// ------------------------------------------------------------------ the report

void SceneryPainter::reportDrawList(int maxLayer, bool nothingMoves)
{
    for (AnimatedTexture* a : list_.animatedTextures())
        a->applyPosition();
    list_.sort();
    ListReport& r = listReport_;
    r.made = false;
    r.between.clear();
    bool clearOwed;
    BITMAP* back = out_.backBufferAsItIs(clearOwed);
    // Drawn the plain way (the caches off), a frame is drawn whole.
    if (!stillCached(back))
        return;
    const std::vector<DrawSlot*>& list = list_.slots();
    DATAFILE* datafile = look_.datafile();
    const int width = out_.width(), height = out_.height();
    FrameChanges& changes = out_.frameChanges();
    r.made = true;
    r.maxLayer = maxLayer;
    r.nothingMoves = nothingMoves;
    size_t first = stillSlots(maxLayer, nothingMoves);
    r.still = first > 0 && scenery_.ready(list, first, datafile, look_.generation(), width, height);
    if (!r.still)
        first = 0;
    size_t front = closingFrom(first, maxLayer, nothingMoves);
    r.closing = front < list.size() && scenery_.readyFront(list, front, datafile, look_.generation(), width, height);
    if (!r.closing)
        front = list.size();
    // The still scenery is one drawing of the whole frame: any other drawing
    // of it, a new look, another layer limit, and all of the frame changes.
    const uint64_t stretch = static_cast<uint64_t>(first) << 32 ^ front;
    const uint64_t asked = static_cast<uint64_t>(static_cast<uint32_t>(maxLayer)) << 2 | (nothingMoves ? 2u : 0u) |
                           (r.still ? 1u : 0u) | (r.closing ? 1ull << 40 : 0);
    changes.report(
        &scenery_, 0, PixelRect{0, 0, width, height},
        {scenery_.builds(), scenery_.frontBuilds(), stretch, look_.revision() * 0x9E3779B97F4A7C15ull ^ asked});
    // Each slot between, with its box: another texture, a change to it or
    // another slot before it among these changes its old and new places.
    const DrawSlot* before = nullptr;
    for (size_t i = first; i < front; ++i) {
        DrawSlot* slot = list[i];
        if (!slot || !slot->texture)
            continue;
        Texture* t = slot->texture;
        if (maxLayer != ALL_LAYERS && t->layer > maxLayer)
            break;
        // The pictures a piece names are looked up before its size is read.
        for (TexturePiece* p : t->pieces)
            p->refresh(datafile);
        const PixelRect box = t->bounds();
        changes.report(slot, 0, box,
                       {reinterpret_cast<uintptr_t>(t), t->revision(), reinterpret_cast<uintptr_t>(before), 0});
        r.between.push_back({slot, changes.cut(box)});
        before = slot;
    }
    if (rainOn_ && rain_)
        rain_->report(changes);
}

// ----------------------------------------------------------------- the drawing

void SceneryPainter::drawChanged(BITMAP* back)
{
    const ListReport& r = listReport_;
    const FrameChanges& changes = out_.frameChanges();
    DATAFILE* datafile = look_.datafile();
    changes.within(back, [&](const ChangeRect& c) {
        if (r.still)
            scenery_.copyTo(back, c.left, c.top, c.right, c.bottom);
        else
            rectfill(back, c.left, c.top, c.right - 1, c.bottom - 1, 0);
        for (const Listed& l : r.between)
            if (l.box.crosses(c))
                l.slot->texture->draw(back, datafile);
        if (r.closing)
            scenery_.putFrontOn(back);
    });
    // The streaks as the whole frame has them, cut to each place after.
    if (rainOn_ && rain_)
        rain_->drawWithin(back, changes);
}

size_t SceneryPainter::closingFrom(size_t first, int maxLayer, bool nothingMoves) const
{
    const std::vector<DrawSlot*>& list = list_.slots();
    size_t front = list.size(), textures = 0;
    for (; front > first; --front) {
        const DrawSlot* slot = list[front - 1];
        if (slot && slot->texture && !isStill(slot, maxLayer, nothingMoves))
            break;
        textures += slot && slot->texture ? 1 : 0;
    }
    return textures > 0 ? front : list.size();
}

size_t SceneryPainter::stillSlots(int maxLayer, bool nothingMoves) const
{
    const std::vector<DrawSlot*>& list = list_.slots();
    size_t still = 0;
    while (still < list.size() && isStill(list[still], maxLayer, nothingMoves)) {
        fetchSlotsAhead(list, still);
        ++still;
    }
    return still;
}

bool SceneryPainter::stillCached(const BITMAP* target) const
{
    return out_.frameCaches() && isMemory8(target) && clipsNothing(target);
}

size_t SceneryPainter::drawStillScenery(BITMAP* target, int maxLayer, bool nothingMoves, bool& clearOwed)
{
    const BITMAP* still = nullptr;
    size_t slots = 0;
    if (stillCached(target)) {
        slots = stillSlots(maxLayer, nothingMoves);
        still = scenery_.ready(list_.slots(), slots, look_.datafile(), look_.generation(), target->w, target->h);
    }
    if (!still || slots == 0)
        return 0;
    // What the still slots draw over whatever lies there: the cache's pixels
    // but where it holds 0; in place of an owed clear, all of the cache.
    if (clearOwed)
        scenery_.copyTo(target);
    else
        scenery_.putOn(target);
    clearOwed = false;
    return slots;
}

void SceneryPainter::draw(int maxLayer, bool nothingMoves)
{
    bool clearOwed;
    BITMAP* back = out_.backBufferAsItIs(clearOwed);
    if (out_.reported()) {
        FrameChanges& changes = out_.frameChanges();
        const ListReport& r = listReport_;
        if (r.made && changes.settled() && r.maxLayer == maxLayer && r.nothingMoves == nothingMoves && back) {
            if (!changes.whole()) {
                drawChanged(back);
                return;
            }
        } else if (!changes.whole()) {
            // Not told what it would draw: the whole frame, from a clear.
            changes.addWhole();
            clearOwed = back != nullptr;
        }
    }
    drawFrame(back, maxLayer, nothingMoves, clearOwed);
    out_.setClearOwed(clearOwed);
}

void SceneryPainter::drawOn(BITMAP* target, int maxLayer, bool nothingMoves)
{
    bool clearOwed = false;
    drawFrame(target, maxLayer, nothingMoves, clearOwed);
}

void SceneryPainter::drawFrame(BITMAP* target, int maxLayer, bool nothingMoves, bool& clearOwed)
{
    for (AnimatedTexture* a : list_.animatedTextures())
        a->applyPosition();
    list_.sort();
    if (!target)
        return;
    const std::vector<DrawSlot*>& list = list_.slots();
    DATAFILE* datafile = look_.datafile();
    const size_t first = drawStillScenery(target, maxLayer, nothingMoves, clearOwed);
    // With nothing more to draw (the slots without a texture sort last) the
    // clear stays owed, for whatever draws next.
    const bool more = (first < list.size() && list[first] && list[first]->texture) || (rainOn_ && rain_);
    if (clearOwed && more) {
        clear_to_color(target, 0);
        clearOwed = false;
    }
    // The still slots that end the list (and the empty ones, which sort
    // last and draw nothing) go over what moves as one drawing.
    const size_t front = stillCached(target) ? closingFrom(first, maxLayer, nothingMoves) : list.size();
    for (size_t i = first; i < front; ++i) {
        fetchSlotsAhead(list, i);
        fetchPiecesAhead(list, i);
        DrawSlot* slot = list[i];
        if (!slot || !slot->texture)
            continue;
        if (maxLayer != ALL_LAYERS && slot->texture->layer > maxLayer)
            break;
        slot->texture->draw(target, datafile);
    }
    if (front < list.size()) {
        if (scenery_.readyFront(list, front, datafile, look_.generation(), target->w, target->h))
            scenery_.putFrontOn(target);
        else
            for (size_t i = front; i < list.size(); ++i)
                if (list[i] && list[i]->texture)
                    list[i]->texture->draw(target, datafile);
    }
    if (rainOn_ && rain_)
        rain_->draw(target);
}

// -------------------------------------------------------------------- the rain

void SceneryPainter::updateRain()
{
    if (rainOn_) {
        if (!rain_) {
            rain_.reset(new Rain());
            rain_->init(RAIN_DROP_COUNT);
        }
        rain_->update();
        rainChanges_.advance();
    }
}

void SceneryPainter::clearRain()
{
    rain_.reset();
    rainChanges_.advance();
}

uint64_t SceneryPainter::drawnRevision() const { return latestOf({list_.revision(), rainChanges_.value()}); }
