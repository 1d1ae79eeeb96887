#include "runtime/scene/rain.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/game_random.h"
#include "runtime/scene/masked_copy.h"
#include "runtime/scene/scene.h"

namespace {
constexpr int kAreaWidth = 640;
constexpr int kAreaHeight = 480;
constexpr int kColourDark = 16;  // blue grey
constexpr int kColourLight = 15; // light blue

int colourOf(int entry)
{
    Scene* s = Scene::instance();
    return s ? s->colour(entry) : 0;
}

// Every streak has the same shape, so the pixels that fastline sets for one
// streak, taken from fastline itself once, serve every streak that lies wholly
// inside the target's clip (a clipped line is left to fastline).
constexpr int kHalfWidth = Rain::STREAK_HALF_WIDTH;
constexpr int kHalfHeight = Rain::STREAK_HALF_HEIGHT;

struct StreakShape {
    StreakShape()
    {
        BITMAP* probe = create_bitmap_ex(8, 2 * kHalfWidth + 1, 2 * kHalfHeight + 1);
        if (!probe)
            return;
        clear_to_color(probe, 0);
        fastline(probe, 2 * kHalfWidth, 0, 0, 2 * kHalfHeight, 1);
        for (int y = 0; y < probe->h; ++y)
            for (int x = 0; x < probe->w; ++x)
                if (probe->line[y][x])
                    offsets.push_back({x - kHalfWidth, y - kHalfHeight});
        destroy_bitmap(probe);
        ready = !offsets.empty();
    }
    struct Offset {
        int x, y;
    };
    std::vector<Offset> offsets;
    bool ready = false;
};

const StreakShape& streakShape()
{
    static const StreakShape shape;
    return shape;
}

bool inside(const BITMAP* target, int x, int y)
{
    return target->clip && x - kHalfWidth >= target->cl && x + kHalfWidth < target->cr &&
           y - kHalfHeight >= target->ct && y + kHalfHeight < target->cb;
}
} // namespace

Rain::~Rain()
{
    delete[] drops;
    if (scratch_)
        destroy_bitmap(scratch_);
}

void Rain::init(int n)
{
    delete[] drops;
    drops = nullptr;
    count = n > 0 ? n : 0;
    if (count == 0)
        return;
    drops = new RainDrop[count];
    cut_.assign(count, CutStreak{});
    set_.assign(count, SetStreak{});
    ++version_;
    for (int i = 0; i < count; ++i) {
        drops[i].x = gameRandom() % kAreaWidth;
        drops[i].y = gameRandom() % kAreaHeight;
        drops[i].life = (i % 8) + 1;
    }
}

void Rain::update()
{
    for (int i = 0; i < count; ++i) {
        RainDrop& d = drops[i];
        --d.life;
        if (d.life < 1) {
            d.x = gameRandom() % kAreaWidth;
            d.y = gameRandom() % kAreaHeight;
            d.life = 8;
        }
    }
}

bool Rain::standsAsSet(const BITMAP* target) const
{
    if (!target || set_.size() != static_cast<size_t>(count))
        return false;
    for (int i = 0; i < count; ++i) {
        const SetStreak& set = set_[i];
        if (!set.set || set.x != drops[i].x || set.y != drops[i].y || set.width != target->w)
            return false;
    }
    return true;
}

void Rain::draw(BITMAP* target, const uint8_t* rowsLeft, const BITMAP* cover) const
{
    if (!target)
        return;
    const int dark = colourOf(kColourDark);
    const int light = colourOf(kColourLight);
    const int darkCount = count / 4;
    Scene* scene = Scene::instance();
    const bool shortcut = (!scene || scene->frameCaches()) && isMemory8(target) && streakShape().ready;
    // Drops set from outside init get their kept streaks here.
    if (set_.size() != static_cast<size_t>(count))
        set_.assign(count, SetStreak{});
    if (cut_.size() != static_cast<size_t>(count))
        cut_.assign(count, CutStreak{});
    // On lines one pitch apart, each streak's pixels lie at fixed distances
    // from its centre.
    const int32_t* along = shortcut ? streakAlongLines(target) : nullptr;
    const size_t pixels = streakShape().offsets.size();
    // Pixels left alone go to a byte of no account (no branch per pixel).
    uint8_t sink = 0;
    if (cover && (cover->w != target->w || cover->h != target->h))
        cover = nullptr;
    // On the rows left: nothing while the rain stands as set; else, given
    // the cover, what the cover leaves free.
    const bool stands = rowsLeft && shortcut && standsAsSet(target);
    const uint8_t* left = stands || cover ? rowsLeft : nullptr;
    constexpr int span = 2 * kHalfHeight + 1;
    // The cover's pixels at the streaks' distances, when its lines lie as the target's.
    const bool coverAlong = cover && along && linePitch(cover) == alongPitch_;
    const auto offLeft = [&](int y, int x) { return left[y] && (stands || cover->line[y][x]); };
    // How many rows are left above each row: a streak's count at once.
    if (left) {
        leftAbove_.resize(static_cast<size_t>(target->h) + 1);
        leftAbove_[0] = 0;
        for (int y = 0; y < target->h; ++y)
            leftAbove_[y + 1] = leftAbove_[y] + (left[y] != 0);
    }
    for (int i = 0; i < count; ++i) {
        const RainDrop& d = drops[i];
        const int c = i < darkCount ? dark : light;
        SetStreak& set = set_[i];
        set = SetStreak{};
        if (shortcut && inside(target, d.x, d.y)) {
            const int rowsLeftHere = left ? leftAbove_[d.y + kHalfHeight + 1] - leftAbove_[d.y - kHalfHeight] : 0;
            if (rowsLeftHere > 0) {
                // A standing streak whose rows are all left is there as it is.
                if (stands && rowsLeftHere == span) {
                    set = SetStreak{true, false, d.x, d.y, target->w};
                    continue;
                }
                const auto& offsets = streakShape().offsets;
                if (!stands && coverAlong) {
                    // A pixel the cover holds keeps its value, on any row:
                    // the layer goes over the rows not left. No branch per pixel.
                    uint8_t* centre = target->line[d.y] + d.x;
                    const uint8_t* under = cover->line[d.y] + d.x;
                    for (size_t k = 0; k < pixels; ++k) {
                        uint8_t& p = centre[along[k]];
                        p = under[along[k]] ? p : static_cast<uint8_t>(c);
                    }
                } else {
                    for (const StreakShape::Offset& o : offsets) {
                        const int y = d.y + o.y, x = d.x + o.x;
                        uint8_t* p = offLeft(y, x) ? &sink : target->line[y] + x;
                        *p = static_cast<uint8_t>(c);
                    }
                }
            } else if (along) {
                uint8_t* centre = target->line[d.y] + d.x;
                for (size_t k = 0; k < pixels; ++k)
                    centre[along[k]] = static_cast<uint8_t>(c);
            } else {
                for (const StreakShape::Offset& o : streakShape().offsets)
                    target->line[d.y + o.y][d.x + o.x] = static_cast<unsigned char>(c);
            }
            set = SetStreak{true, false, d.x, d.y, target->w};
            continue;
        }
        if (shortcut && target->clip) {
            const CutStreak& cut = cutStreak(i, target);
            if (cut.known && (!left || (!stands && coverAlong)) && along && alongPitch_ == target->w) {
                // Lines that follow each other: a pixel's place is its offset
                // from the first line's start.
                uint8_t* first = target->line[0];
                if (left) {
                    const uint8_t* under = cover->line[0];
                    for (int32_t p : cut.pixels)
                        first[p] = under[p] ? first[p] : static_cast<uint8_t>(c);
                } else {
                    for (int32_t p : cut.pixels)
                        first[p] = static_cast<uint8_t>(c);
                }
                set = SetStreak{true, true, d.x, d.y, target->w};
                continue;
            }
            if (cut.known) {
                for (int32_t p : cut.pixels) {
                    const int y = p / target->w, x = p % target->w;
                    uint8_t* to = left && offLeft(y, x) ? &sink : target->line[y] + x;
                    *to = static_cast<uint8_t>(c);
                }
                set = SetStreak{true, true, d.x, d.y, target->w};
                continue;
            }
        }
        fastline(target, d.x + kHalfWidth, d.y - kHalfHeight, d.x - kHalfWidth, d.y + kHalfHeight, c);
    }
}

const int32_t* Rain::streakAlongLines(const BITMAP* target) const
{
    const ptrdiff_t pitch = linePitch(target);
    if (pitch == 0)
        return nullptr;
    if (pitch != alongPitch_ || along_.size() != streakShape().offsets.size()) {
        along_.clear();
        for (const StreakShape::Offset& o : streakShape().offsets)
            along_.push_back(static_cast<int32_t>(o.y * pitch + o.x));
        alongPitch_ = pitch;
    }
    return along_.data();
}

// fastline cuts a line at the clip by its own arithmetic, which sets other
// pixels than the whole streak's inside the clip: what it sets is taken from
// fastline itself, drawn once on a scratch bitmap of the target's size and clip.
const Rain::CutStreak& Rain::cutStreak(int drop, const BITMAP* target) const
{
    CutStreak& cut = cut_[drop];
    const RainDrop& d = drops[drop];
    if (cut.known && cut.x == d.x && cut.y == d.y && cut.w == target->w && cut.h == target->h &&
        cut.cl == target->cl && cut.ct == target->ct && cut.cr == target->cr && cut.cb == target->cb)
        return cut;
    cut.known = false;
    cut.pixels.clear();
    // Far-off places are left to fastline as they come.
    if (d.x < -kAreaWidth || d.x > 2 * kAreaWidth || d.y < -kAreaHeight || d.y > 2 * kAreaHeight)
        return cut;
    if (!scratch_ || scratch_->w != target->w || scratch_->h != target->h) {
        if (scratch_)
            destroy_bitmap(scratch_);
        scratch_ = create_bitmap_ex(8, target->w, target->h);
        if (!scratch_)
            return cut;
        clear_to_color(scratch_, 0);
    }
    set_clip_rect(scratch_, target->cl, target->ct, target->cr - 1, target->cb - 1);
    fastline(scratch_, d.x + kHalfWidth, d.y - kHalfHeight, d.x - kHalfWidth, d.y + kHalfHeight, 1);
    // A line cut at the clip keeps to the whole line within a pixel: each row
    // is looked at a few pixels either side of where the whole line crosses it.
    const int x0 = std::max(0, d.x - kHalfWidth), x1 = std::min(target->w - 1, d.x + kHalfWidth);
    const int y0 = std::max(0, d.y - kHalfHeight), y1 = std::min(target->h - 1, d.y + kHalfHeight);
    constexpr int kNear = 3;
    for (int y = y0; y <= y1; ++y) {
        const int down = y - (d.y - kHalfHeight);
        const int across = d.x + kHalfWidth - (down * 2 * kHalfWidth + kHalfHeight) / (2 * kHalfHeight);
        uint8_t* row = scratch_->line[y];
        for (int x = std::max(x0, across - kNear), end = std::min(x1, across + kNear); x <= end; ++x)
            if (row[x]) {
                cut.pixels.push_back(y * target->w + x);
                row[x] = 0;
            }
    }
    cut.x = d.x;
    cut.y = d.y;
    cut.w = target->w;
    cut.h = target->h;
    cut.cl = target->cl;
    cut.ct = target->ct;
    cut.cr = target->cr;
    cut.cb = target->cb;
    cut.known = true;
    return cut;
}

bool Rain::setAt(int i, int32_t& x, int32_t& y, int& width) const
{
    if (i < 0 || static_cast<size_t>(i) >= set_.size() || !set_[i].set)
        return false;
    x = set_[i].x;
    y = set_[i].y;
    width = set_[i].width;
    return true;
}

template <typename F>
bool Rain::visitPixelsSet(int i, F&& f) const
{
    if (i < 0 || static_cast<size_t>(i) >= set_.size() || !set_[i].set)
        return true;
    const SetStreak& set = set_[i];
    if (!set.cut) {
        for (const StreakShape::Offset& o : streakShape().offsets)
            f(static_cast<uint32_t>((set.y + o.y) * set.width + set.x + o.x));
        return true;
    }
    // The cut pixels are kept while the drop stays where they were taken.
    const CutStreak& cut = cut_[i];
    if (!cut.known || cut.x != set.x || cut.y != set.y || cut.w != set.width)
        return false;
    for (int32_t p : cut.pixels)
        f(static_cast<uint32_t>(p));
    return true;
}

bool Rain::forEachPixelSet(int i, const std::function<void(uint32_t)>& f) const { return visitPixelsSet(i, f); }

bool Rain::copyPixelsSet(int i, uint8_t* to, const uint8_t* from, const uint8_t* cover) const
{
    if (cover)
        return visitPixelsSet(i, [to, from, cover](uint32_t p) { to[p] = cover[p] ? to[p] : from[p]; });
    return visitPixelsSet(i, [to, from](uint32_t p) { to[p] = from[p]; });
}
