/*
 * Keeps a drawing made in Allegro's solid mode on an 8-bit memory target, and copies it back onto
 * that target on later frames. draw only adds a snapshot of the target for the frame check, and
 * then calls put. put rebuilds whenever the key, the target's size or the kept state is out of
 * date. build paints twice, on scratch bitmaps filled with 0 and with 255, and finds the drawing's
 * mask from the difference. findSegments turns that mask into row-ordered segments, and apply
 * copies the segments cut to the clip; pixels_ and mask_ are reused between builds.
 */
#include "runtime/scene/kept_layer.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <algorithm>
#include <cstring>

#include "runtime/scene/frame_check.h"
#include "runtime/scene/masked_copy.h"
#include "runtime/scene/scene.h"

namespace {

// Runs of the drawing's pixels at least this long are copied whole; the
// pixels of shorter ones are set one by one.
constexpr int SOLID_RUN = 16;

} // namespace

void pushKey(std::vector<int32_t>& key, const void* p)
{
    // The pointer's bits are widened through uintptr_t to 64 bits and stored as two words.
    pushKey64(key, static_cast<int64_t>(reinterpret_cast<uintptr_t>(p)));
}

void pushKey64(std::vector<int32_t>& key, int64_t v)
{
    // The low word is pushed first and the high word second. For example, 0x100000002 pushes 2 and
    // then 1.
    key.push_back(static_cast<int32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu));
    key.push_back(static_cast<int32_t>(static_cast<uint64_t>(v) >> 32));
}

KeptLayer::~KeptLayer() { drop(); }

void KeptLayer::freeScratch()
{
    if (pixels_)
        destroy_bitmap(pixels_);
    if (mask_)
        destroy_bitmap(mask_);
    pixels_ = mask_ = nullptr;
}

void KeptLayer::drop()
{
    freeScratch();
    // With valid_ false, the next kept put must rebuild.
    valid_ = refused_ = false;
    key_.clear();
    segments_.clear();
    data_.clear();
    points_.clear();
}

bool KeptLayer::sameShape(const BITMAP* t) const { return shape_[0] == t->w && shape_[1] == t->h; }

bool KeptLayer::keeps(const BITMAP* target)
{
    const Scene* scene = Scene::instance();
    // Only the solid drawing mode leaves what lies under a drawing alone.
    return scene && scene->frameCaches() && isMemory8(target) && _drawing_mode == DRAW_MODE_SOLID;
}

void KeptLayer::draw(BITMAP* target, const std::vector<int32_t>& key, const std::function<void(BITMAP*)>& paint,
                     bool clearFirst)
{
    if (!target)
        return;
    const bool kept = keeps(target);
    BITMAP* before = nullptr;
    if (framecheck::enabled && kept) {
        // What the plain painting is compared with starts from the target.
        before = create_bitmap_ex(8, target->w, target->h);
        if (before) {
            blit(target, before, 0, 0, 0, 0, target->w, target->h);
            copyClip(before, target);
            if (clearFirst)
                clear_to_color(before, 0);
        }
    }
    put(target, kept, key, paint, clearFirst);
    if (before) {
        framecheck::compareKept("kept drawing", target, before, paint);
        destroy_bitmap(before);
    }
}

void KeptLayer::put(BITMAP* target, bool kept, const std::vector<int32_t>& key,
                    const std::function<void(BITMAP*)>& paint, bool clearFirst)
{
    // key_ is stored before build, and build sets valid_ even when it refuses. A refused drawing
    // is therefore not rebuilt again until its key or the target's size changes; until then it is
    // painted directly on every frame.
    if (kept && (!valid_ || !sameShape(target) || key != key_)) {
        key_ = key;
        build(target, paint);
    }
    if (kept && !refused_ && clearFirst) {
        // pixels_ holds 0 wherever nothing is drawn, so this one copy stands in for the clear
        // followed by the put.
        blit(pixels_, target, 0, 0, 0, 0, pixels_->w, pixels_->h);
        return;
    }
    if (clearFirst)
        clear_to_color(target, 0);
    if (kept && !refused_)
        apply(target);
    else
        paint(target);
}

void KeptLayer::build(BITMAP* target, const std::function<void(BITMAP*)>& paint)
{
    ++builds_;
    valid_ = true;
    refused_ = false;
    segments_.clear();
    data_.clear();
    points_.clear();
    const int w = target->w, h = target->h;
    shape_[0] = w;
    shape_[1] = h;
    // The scratch bitmaps are reallocated only when the target's size changes.
    if (!pixels_ || pixels_->w != w || pixels_->h != h) {
        freeScratch();
        pixels_ = create_bitmap_ex(8, w, h);
        mask_ = create_bitmap_ex(8, w, h);
    }
    // If only one of the two allocations succeeded, freeScratch releases it.
    if (!pixels_ || !mask_) {
        // No room to keep it: drawn on the target every frame.
        freeScratch();
        refused_ = true;
        return;
    }
    // The drawing on 0 and on 255, whole: each put cuts it to the target's
    // clipping rectangle of the moment.
    for (BITMAP* b : {pixels_, mask_}) {
        const int fill = b == pixels_ ? 0 : 255;
        for (int y = 0; y < h; ++y)
            std::memset(b->line[y], fill, static_cast<size_t>(w));
        // The clip covers the whole scratch bitmap (Allegro's clip coordinates here are
        // inclusive), so the drawing is kept whole.
        set_clip_rect(b, 0, 0, w - 1, h - 1);
        paint(b);
    }
    // The second becomes the mask.
    for (int y = 0; y < h; ++y) {
        const uint8_t* a = pixels_->line[y];
        uint8_t* b = mask_->line[y];
        for (int x = 0; x < w; ++x) {
            // Equal on both bitmaps means the drawing set this pixel, even to 0. The value stays
            // in pixels_ and the mask becomes 255.
            if (a[x] == b[x]) {
                b[x] = 255;
            } else if (a[x] == 0 && b[x] == 255) {
                b[x] = 0;
            } else {
                // The drawing depends on what lies under it.
                refused_ = true;
                // segments_ stays empty here and refused_ stays set, so apply is never reached.
                return;
            }
        }
    }
    findSegments();
}

void KeptLayer::findSegments()
{
    const int w = mask_->w;
    for (int y = 0; y < mask_->h; ++y) {
        const uint8_t* m = mask_->line[y];
        const uint8_t* p = pixels_->line[y];
        const size_t firstPoint = points_.size();
        int x = 0;
        while (x < w) {
            if (!m[x]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < w && m[end])
                ++end;
            // A run of 20 becomes one solid segment backed by 20 bytes in data_. A run of 5
            // becomes 5 entries in points_.
            if (end - x >= SOLID_RUN) {
                segments_.push_back({y, x, end - x, true, data_.size()});
                data_.insert(data_.end(), p + x, p + end);
            } else {
                for (int i = x; i < end; ++i)
                    points_.push_back(static_cast<uint32_t>(i) << 8 | p[i]);
            }
            x = end;
        }
        // Each row ends with at most one point segment after its solid ones. Rows are taken in
        // order, so segments_ stays sorted by y.
        if (points_.size() > firstPoint)
            segments_.push_back({y, 0, static_cast<int>(points_.size() - firstPoint), false, firstPoint});
    }
}

void KeptLayer::apply(BITMAP* target) const
{
    const RasterClip clip = rasterClipOf(target);
    if (clip.empty())
        return;
    // When the clip is the whole bitmap, point segments can skip the per-pixel column check.
    const bool whole = clip.left == 0 && clip.top == 0 && clip.right == target->w && clip.bottom == target->h;
    // The segments lie row by row: those of the clip's rows only.
    const auto first = std::lower_bound(segments_.begin(), segments_.end(), clip.top,
                                        [](const Segment& s, int top) { return s.y < top; });
    for (auto it = first; it != segments_.end() && it->y < clip.bottom; ++it) {
        const Segment& s = *it;
        uint8_t* row = target->line[s.y];
        if (s.solid) {
            // The solid run is cut to the clip's columns, and data_ is read from the same offset
            // into the run.
            const int from = std::max(s.x0, clip.left), to = std::min(s.x0 + s.n, clip.right);
            if (from < to)
                std::memcpy(row + from, data_.data() + s.at + (from - s.x0), static_cast<size_t>(to - from));
        } else if (whole) {
            const uint32_t* p = points_.data() + s.at;
            for (int i = 0; i < s.n; ++i)
                row[p[i] >> 8] = static_cast<uint8_t>(p[i]);
        } else {
            const uint32_t* p = points_.data() + s.at;
            for (int i = 0; i < s.n; ++i) {
                const int x = static_cast<int>(p[i] >> 8);
                if (x >= clip.left && x < clip.right)
                    row[x] = static_cast<uint8_t>(p[i]);
            }
        }
    }
}
