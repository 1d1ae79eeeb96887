#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "runtime/core/geometry.h"

struct BITMAP;

// A rectangle of the frame; right and bottom exclusive.
struct ChangeRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
    bool crosses(const ChangeRect& o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

// The smallest rectangle holding both (an empty one holds nothing).
inline PixelRect united(const PixelRect& a, const PixelRect& b)
{
    if (a.width <= 0 || a.height <= 0)
        return b;
    if (b.width <= 0 || b.height <= 0)
        return a;
    const long long left = a.x < b.x ? a.x : b.x, top = a.y < b.y ? a.y : b.y;
    const long long right =
        std::max<long long>(static_cast<long long>(a.x) + a.width, static_cast<long long>(b.x) + b.width);
    const long long bottom =
        std::max<long long>(static_cast<long long>(a.y) + a.height, static_cast<long long>(b.y) + b.height);
    const auto clamp = [](long long v) { return static_cast<int32_t>(std::min<long long>(v, INT32_MAX)); };
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), clamp(right - left), clamp(bottom - top)};
}

// The one record of what a frame changes (the whole path is told in
// frame_path.h). The back buffer is kept from frame to frame; every drawer
// says where its drawing differs from the one it left in the last frame,
// before anything is drawn, and the frame then repaints, redraws and sends
// only those places. The record is kept in blocks of BLOCK by BLOCK pixels:
// a place counts as changed in every block it touches.
//
// A drawer says so in one of two ways:
// - report(key, part, box, version): a drawing kept on the back buffer
//   from frame to frame (a sprite's picture, the still scenery, a kept
//   picture of a panel). While its box and version stay those of the last
//   frame it changes nothing; otherwise its old box and its new one change.
//   A drawing reported in the last frame and not in this one (it went)
//   leaves its old box changed.
// - redraw(key, part, box): a drawing done afresh in every frame (a panel's
//   box, the rings on the map): its box changes in every frame, and so does
//   the box it had when it goes.
// Where a state changes whole (a new screen, a fade, the datafile, the
// palette, a drawer that cannot tell), addWhole.
class FrameChanges {
public:
    static constexpr int BLOCK = 16;

    // Everything a drawing holds that changes what it draws; the same
    // version in two frames means the same pixels in the same box.
    struct Version {
        uint64_t a = 0, b = 0, c = 0, d = 0;
        bool operator==(const Version& o) const { return a == o.a && b == o.b && c == o.c && d == o.d; }
    };

    // A frame of w by h pixels begins (at most 64 blocks across). kept: the
    // back buffer holds the last frame, drawn by the drawers that reported
    // in it; otherwise the whole frame changes.
    void begin(int w, int h, bool kept);
    // The drawings reported are no longer on the back buffer (another
    // drawing has covered it): the next frame begun kept is taken whole.
    void forget();
    // Whether the record of the last frame stands for the back buffer.
    bool remembers() const { return remembered_; }

    void add(int x, int y, int w, int h);
    void add(const PixelRect& r) { add(r.x, r.y, r.width, r.height); }
    void addWhole();
    void report(const void* key, int part, const PixelRect& box, const Version& version);
    // As report, but the boxes are not added: true when the drawing differs
    // from the last frame's, with `was` its box then (empty when it is
    // new), and the caller adds the places within both boxes that its
    // drawings cover (a streak of rain, not its whole box).
    bool changedSince(const void* key, int part, const PixelRect& box, const Version& version, PixelRect& was);
    void redraw(const void* key, int part, const PixelRect& box);
    // After every report of the frame: the drawings that went leave their
    // boxes changed, and the changed places are put in rectangles.
    void settle();

    bool whole() const { return whole_; }
    bool settled() const { return settled_; }
    bool nothing() const { return !whole_ && rects_.empty(); }
    // The changed places after settle, as rectangles that do not overlap
    // (the whole frame as one when whole).
    const std::vector<ChangeRect>& rects() const { return rects_; }
    // Whether pixel (x, y), inside the frame, lies in a changed place.
    bool at(int x, int y) const { return whole_ || (blocks_[static_cast<size_t>(y / BLOCK)] >> (x / BLOCK) & 1u); }
    // Row `row` of blocks as bits, block k of it bit k (all set when whole).
    uint64_t rowBits(int row) const { return whole_ ? ~0ull : blocks_[static_cast<size_t>(row)]; }
    // Whether every pixel of r (cut to the frame) lies in a changed place.
    bool covers(const PixelRect& r) const;
    // The bounds of the changed places that cross box, cut to it (empty
    // when none does).
    ChangeRect boundsCrossing(const PixelRect& box) const;
    // Whether any changed place crosses r.
    bool crosses(const PixelRect& r) const;
    bool crosses(const ChangeRect& r) const;
    // Calls draw once for each changed rectangle, with target clipped to
    // it; the clip is given back after.
    template <class F>
    void within(BITMAP* target, F&& draw) const;

    // The place a drawing changed in this frame, cut to the frame.
    ChangeRect cut(const PixelRect& r) const;
    int width() const { return w_; }
    int height() const { return h_; }

private:
    struct Key {
        const void* key;
        int part;
        bool operator==(const Key& o) const { return key == o.key && part == o.part; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            return std::hash<const void*>()(k.key) * 31u + static_cast<size_t>(k.part);
        }
    };
    struct Entry {
        Key key;
        PixelRect box;
        Version version;
        bool always;
    };
    // The bits of n blocks from block c0 on in a row's word; those of the
    // columns r covers (cut to the frame).
    static uint64_t runBits(int c0, int n);
    uint64_t columnBits(const ChangeRect& r) const;
    void addRect(const ChangeRect& r);
    // Takes e as this frame's; whether it differs from the last frame's
    // drawing under its key, with was that drawing's box (empty if none).
    bool differs(const Entry& e, PixelRect& was);
    void note(const Entry& e);
    // The entry of the last frame for key, or null (in the order they came,
    // looked up by key only once that order breaks).
    const Entry* lastOf(const Key& key);

    int w_ = 0, h_ = 0, cols_ = 0, rows_ = 0;
    bool whole_ = true;
    bool remembered_ = false;
    bool settled_ = false;
    std::vector<uint64_t> blocks_; // one word per row of blocks
    std::vector<ChangeRect> rects_;
    std::vector<Entry> last_, now_;
    std::vector<uint8_t> lastSeen_;
    size_t nextLast_ = 0;
    std::unordered_map<Key, size_t, KeyHash> lastIndex_;
    bool indexed_ = false;
};

// Clips target to r while it lives; gives the clip it had back after.
class ClipTo {
public:
    explicit ClipTo(BITMAP* target);
    ~ClipTo();
    ClipTo(const ClipTo&) = delete;
    ClipTo& operator=(const ClipTo&) = delete;
    void set(const ChangeRect& r);

private:
    BITMAP* target_;
    int clip_, cl_, ct_, cr_, cb_;
};

template <class F>
void FrameChanges::within(BITMAP* target, F&& draw) const
{
    ClipTo clip(target);
    for (const ChangeRect& r : rects_) {
        clip.set(r);
        draw(r);
    }
}
