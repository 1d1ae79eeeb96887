/*
 * Works out which parts of the frame must be drawn again, in square blocks of BLOCK pixels, with
 * each row of blocks held in one 64-bit mask. begin opens a frame and makes the last frame's
 * entries the record to compare against. report, changedSince and redraw then note each drawing by
 * key, part, box and version, and a drawing that differs marks both its old and its new box.
 * settle marks the boxes of drawings that are gone and merges the marked blocks into rectangles,
 * and the queries answer from those. ClipTo puts a bitmap's clipping back when it ends.
 */
#include "runtime/scene/frame_changes.h"

#include <allegro.h>

#include <algorithm>

namespace {

bool sameBox(const PixelRect& a, const PixelRect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

ClipTo::ClipTo(BITMAP* target)
    : target_(target), clip_(target->clip), cl_(target->cl), ct_(target->ct), cr_(target->cr), cb_(target->cb)
{
}

ClipTo::~ClipTo()
{
    // Allegro keeps cr and cb one past the clip edge, while set_clip_rect takes the last pixel
    // inside, hence the minus one.
    set_clip_rect(target_, cl_, ct_, cr_ - 1, cb_ - 1);
    set_clip_state(target_, clip_);
}

// ChangeRect's right and bottom are exclusive, so one is taken off each.
void ClipTo::set(const ChangeRect& r) { set_clip_rect(target_, r.left, r.top, r.right - 1, r.bottom - 1); }

void FrameChanges::begin(int w, int h, bool kept)
{
    // A frame of another size cannot be compared with the last one, so the record is forgotten.
    if (w != w_ || h != h_)
        remembered_ = false;
    w_ = std::max(w, 0);
    h_ = std::max(h, 0);
    // Columns are capped at 64 because each row of blocks is one uint64_t.
    cols_ = std::min((w_ + BLOCK - 1) / BLOCK, 64);
    rows_ = (h_ + BLOCK - 1) / BLOCK;
    blocks_.assign(static_cast<size_t>(rows_), 0);
    rects_.clear();
    last_.swap(now_);
    now_.clear();
    if (!remembered_)
        last_.clear();
    lastSeen_.assign(last_.size(), 0);
    nextLast_ = 0;
    lastIndex_.clear();
    indexed_ = false;
    settled_ = false;
    // Unless the caller kept the last picture and a record exists, the whole frame is one change.
    whole_ = !(kept && remembered_);
    remembered_ = true;
    if (whole_)
        rects_.push_back({0, 0, w_, h_});
}

void FrameChanges::forget()
{
    remembered_ = false;
    now_.clear();
    last_.clear();
}

ChangeRect FrameChanges::cut(const PixelRect& r) const
{
    // The sums are done in long long so that x plus width cannot overflow. With x -5, width 10 and
    // w_ 100, the result spans 0 to 5.
    const long long left = std::max<long long>(r.x, 0);
    const long long top = std::max<long long>(r.y, 0);
    const long long right = std::min<long long>(static_cast<long long>(r.x) + std::max(r.width, 0), w_);
    const long long bottom = std::min<long long>(static_cast<long long>(r.y) + std::max(r.height, 0), h_);
    if (left >= right || top >= bottom)
        return {};
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
}

void FrameChanges::addWhole()
{
    whole_ = true;
    rects_.assign(1, ChangeRect{0, 0, w_, h_});
}

void FrameChanges::add(int x, int y, int w, int h)
{
    if (whole_)
        return;
    const ChangeRect r = cut(PixelRect{x, y, w, h});
    if (!r.empty())
        addRect(r);
}

// Gives n ones from bit c0: c0 2 and n 3 give 0b11100. An n of 64 or more is handled apart,
// because a shift by 64 is undefined.
uint64_t FrameChanges::runBits(int c0, int n) { return (n >= 64 ? ~0ull : ((1ull << n) - 1)) << c0; }

uint64_t FrameChanges::columnBits(const ChangeRect& r) const
{
    const int c0 = r.left / BLOCK, c1 = std::min((r.right - 1) / BLOCK, cols_ - 1);
    return runBits(c0, c1 - c0 + 1);
}

void FrameChanges::addRect(const ChangeRect& r)
{
    const uint64_t bits = columnBits(r);
    for (int row = r.top / BLOCK; row <= (r.bottom - 1) / BLOCK; ++row)
        blocks_[static_cast<size_t>(row)] |= bits;
    // A block marked after settle would be missing from rects_, so the rectangles are built again.
    if (settled_)
        settle();
}

const FrameChanges::Entry* FrameChanges::lastOf(const Key& key)
{
    if (!indexed_) {
        // While keys arrive in the last frame's order, each one is matched with the next in line,
        // with no lookup.
        if (nextLast_ < last_.size() && last_[nextLast_].key == key) {
            lastSeen_[nextLast_] = 1;
            return &last_[nextLast_++];
        }
        // Out of the last frame's order: looked up from now on.
        for (size_t i = last_.size(); i-- > 0;)
            lastIndex_[last_[i].key] = i;
        indexed_ = true;
    }
    auto it = lastIndex_.find(key);
    if (it == lastIndex_.end() || lastSeen_[it->second])
        return nullptr;
    lastSeen_[it->second] = 1;
    return &last_[it->second];
}

bool FrameChanges::differs(const Entry& e, PixelRect& was)
{
    now_.push_back(e);
    was = PixelRect{};
    if (whole_)
        return false;
    const Entry* old = lastOf(e.key);
    if (old)
        was = old->box;
    // A drawing marked always differs in this frame, and because it is remembered as always, it
    // differs in the next frame too.
    return !old || e.always || old->always || !sameBox(old->box, e.box) || !(old->version == e.version);
}

void FrameChanges::note(const Entry& e)
{
    PixelRect was;
    if (differs(e, was)) {
        // The old box is marked so that what was drawn there is wiped. was is empty for a new
        // drawing.
        add(was);
        add(e.box);
    }
}

void FrameChanges::report(const void* key, int part, const PixelRect& box, const Version& version)
{
    note({{key, part}, box, version, false});
}

bool FrameChanges::changedSince(const void* key, int part, const PixelRect& box, const Version& version, PixelRect& was)
{
    return differs({{key, part}, box, version, false}, was);
}

void FrameChanges::redraw(const void* key, int part, const PixelRect& box) { note({{key, part}, box, {}, true}); }

void FrameChanges::settle()
{
    // (The drawings that went are added unsettled: addRect settles again
    // only a record already settled.)
    settled_ = false;
    if (!whole_)
        for (size_t i = 0; i < last_.size(); ++i)
            if (!lastSeen_[i]) {
                lastSeen_[i] = 1;
                const ChangeRect r = cut(last_[i].box);
                if (!r.empty())
                    addRect(r);
            }
    settled_ = true;
    if (whole_)
        return;
    // Each row's runs of changed blocks; a run under one of the same
    // columns in the row above makes that rectangle taller.
    rects_.clear();
    struct Open {
        int c0, c1;
        size_t at;
    };
    std::vector<Open> open, next;
    for (int row = 0; row < rows_; ++row) {
        next.clear();
        uint64_t bits = blocks_[static_cast<size_t>(row)];
        const int top = row * BLOCK, bottom = std::min(top + BLOCK, h_);
        while (bits) {
            // c0 is the run's first column, and n counts the ones from there. When the rest of the
            // bits are all ones, the run reaches bit 63.
            const int c0 = __builtin_ctzll(bits);
            const uint64_t from = bits >> c0;
            const int n = ~from ? __builtin_ctzll(~from) : 64 - c0;
            const int c1 = c0 + n - 1;
            bits = c1 >= 63 ? 0 : bits & ~runBits(c0, n);
            // Only a run of exactly the same columns extends the rectangle above: rows 0 and 1
            // both set in columns 2 to 4 give one rectangle two blocks tall.
            auto same = std::find_if(open.begin(), open.end(), [&](const Open& o) { return o.c0 == c0 && o.c1 == c1; });
            if (same != open.end()) {
                rects_[same->at].bottom = bottom;
                next.push_back(*same);
            } else {
                next.push_back({c0, c1, rects_.size()});
                rects_.push_back({c0 * BLOCK, top, std::min((c1 + 1) * BLOCK, w_), bottom});
            }
        }
        open.swap(next);
    }
}

bool FrameChanges::crosses(const ChangeRect& r) const
{
    if (r.empty())
        return false;
    if (whole_)
        return true;
    const uint64_t bits = columnBits(r);
    // The answer is by whole blocks, so a box that only shares a block with a change still counts
    // as crossing it.
    for (int row = r.top / BLOCK; row <= (r.bottom - 1) / BLOCK; ++row)
        if (blocks_[static_cast<size_t>(row)] & bits)
            return true;
    return false;
}

bool FrameChanges::crosses(const PixelRect& r) const { return crosses(cut(r)); }

bool FrameChanges::covers(const PixelRect& box) const
{
    if (whole_)
        return true;
    const ChangeRect r = cut(box);
    // A box wholly off the frame needs nothing drawn, so it counts as covered.
    if (r.empty())
        return true;
    const uint64_t bits = columnBits(r);
    for (int row = r.top / BLOCK; row <= (r.bottom - 1) / BLOCK; ++row)
        if ((blocks_[static_cast<size_t>(row)] & bits) != bits)
            return false;
    return true;
}

ChangeRect FrameChanges::boundsCrossing(const PixelRect& box) const
{
    const ChangeRect b = cut(box);
    // The bounds start inverted so that any crossing rectangle sets every side. Each rectangle is
    // clipped to the box first, and when none crosses, the result is empty.
    ChangeRect out{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const ChangeRect& r : rects_)
        if (r.crosses(b)) {
            out.left = std::min(out.left, std::max(r.left, b.left));
            out.top = std::min(out.top, std::max(r.top, b.top));
            out.right = std::max(out.right, std::min(r.right, b.right));
            out.bottom = std::max(out.bottom, std::min(r.bottom, b.bottom));
        }
    return out.empty() ? ChangeRect{} : out;
}
