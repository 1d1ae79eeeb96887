#pragma once

// A drawing kept from the frame that drew it and copied onto the target on
// later frames, for as long as its inputs stay the same.
//
// The owner describes everything the drawing reads in a small key and hands
// it in on every frame together with the drawing itself. While the key and
// the target's size are those of the kept drawing, the kept pixels are
// copied, cut to the target's clipping rectangle; otherwise the drawing is
// done again, whole, on two scratch bitmaps, one cleared to 0 and one to
// 255, and kept. A pixel the drawing left
// alone is 0 on the first and 255 on the second; every other pixel it set, to
// the same value on both (index 0 included). Any other difference means the
// drawing read the target (a drawing mode other than solid, for one): such a
// drawing is not kept but drawn on the target every frame until its key
// changes. (A drawing that only moved pixels it left alone elsewhere could not
// be told apart: what is handed in must draw, not copy from the target.)
//
// With the Scene's frame caches off, or on a target that is not an 8-bit
// memory bitmap, the drawing is simply done on the target. The kept drawing
// is copied onto the target each frame like any other drawing: the window
// learns of it from the frame itself.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct BITMAP;

class KeptLayer {
public:
    KeptLayer() = default;
    ~KeptLayer();
    KeptLayer(const KeptLayer&) = delete;
    KeptLayer& operator=(const KeptLayer&) = delete;

    // Puts what paint(target) would draw onto target. paint must draw the
    // same thing for the same key and must not change anything else: it may
    // run twice in one frame or not at all. With clearFirst, target is to be
    // cleared to 0 before the drawing: a kept drawing is then copied whole
    // (it holds 0 where it draws nothing) in place of the clear and the put.
    void draw(BITMAP* target, const std::vector<int32_t>& key, const std::function<void(BITMAP*)>& paint,
              bool clearFirst = false);
    // Whether a drawing on target would be kept (the frame's caches on, an
    // 8-bit memory bitmap, the solid drawing mode); when not, draw only
    // paints, and the caller need not build a key.
    static bool keeps(const BITMAP* target);
    // Forgets the kept drawing and frees its bitmaps.
    void drop();

    // How many times the drawing has been done again on the scratch bitmaps
    // (for tests).
    uint64_t builds() const { return builds_; }
    // True while a drawing is kept and copied (false: none, or one that read
    // the target).
    bool holding() const { return valid_ && !refused_; }

private:
    void freeScratch();
    // What row y takes from the drawing: a solid segment the n pixels from
    // x0, which stand in data_ from `at`; the other segment of the row the
    // pixels of its short runs, n of them in points_ from `at`.
    struct Segment {
        int y;
        int x0;
        int n;
        bool solid;
        size_t at;
    };

    void put(BITMAP* target, bool kept, const std::vector<int32_t>& key, const std::function<void(BITMAP*)>& paint,
             bool clearFirst);
    void build(BITMAP* target, const std::function<void(BITMAP*)>& paint);
    // After a build: the segments of the rows from the mask.
    void findSegments();
    void apply(BITMAP* target) const;
    bool sameShape(const BITMAP* target) const;

    // During a build: the drawing's pixels (0 where it drew nothing) and its
    // mask (255 where it drew, 0 elsewhere); kept for the next build.
    BITMAP* pixels_ = nullptr;
    BITMAP* mask_ = nullptr;
    std::vector<int32_t> key_;
    int shape_[2] = {};
    bool valid_ = false;
    bool refused_ = false;
    std::vector<Segment> segments_;
    std::vector<uint8_t> data_;
    // A pixel as its column times 256 plus its value.
    std::vector<uint32_t> points_;
    uint64_t builds_ = 0;
};

// Key helpers: a pointer and a 64-bit value as two 32-bit words.
void pushKey(std::vector<int32_t>& key, const void* p);
void pushKey64(std::vector<int32_t>& key, int64_t v);
