#include "runtime/scene/rain.h"

#include "runtime/scene/frame_changes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/game_random.h"
#include "runtime/scene/masked_copy.h"
#include "runtime/scene/scene.h"

namespace {
constexpr int kAreaWidth = SCREEN_WIDTH;
constexpr int kAreaHeight = SCREEN_HEIGHT;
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
    if (edge_)
        destroy_bitmap(edge_);
}

void Rain::init(int n)
{
    delete[] drops;
    drops = nullptr;
    count = n > 0 ? n : 0;
    if (count == 0)
        return;
    drops = new RainDrop[count];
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

void Rain::draw(BITMAP* target) const
{
    if (!target)
        return;
    const int dark = colourOf(kColourDark);
    const int light = colourOf(kColourLight);
    const int darkCount = count / 4;
    Scene* scene = Scene::instance();
    const bool shortcut = (!scene || scene->frameCaches()) && isMemory8(target) && streakShape().ready;
    // On lines one pitch apart, each streak's pixels lie at fixed distances
    // from its centre.
    const int32_t* along = shortcut ? streakAlongLines(target) : nullptr;
    const size_t pixels = streakShape().offsets.size();
    for (int i = 0; i < count; ++i) {
        const RainDrop& d = drops[i];
        const uint8_t c = static_cast<uint8_t>(i < darkCount ? dark : light);
        if (shortcut && inside(target, d.x, d.y)) {
            if (along) {
                uint8_t* centre = target->line[d.y] + d.x;
                for (size_t k = 0; k < pixels; ++k)
                    centre[along[k]] = c;
            } else {
                for (const StreakShape::Offset& o : streakShape().offsets)
                    target->line[d.y + o.y][d.x + o.x] = c;
            }
            continue;
        }
        // Cut by the clip: fastline's own arithmetic decides the pixels.
        fastline(target, d.x + kHalfWidth, d.y - kHalfHeight, d.x - kHalfWidth, d.y + kHalfHeight,
                 i < darkCount ? dark : light);
    }
}

void Rain::report(FrameChanges& changes) const
{
    // A streak that moved changes the rows of its old place and its new
    // one only where its line runs: in bands of rows, from the band's
    // first row to its last, the columns the line crosses there.
    const auto addStreak = [&changes](int x, int y) {
        constexpr int band = FrameChanges::BLOCK;
        const int top = y - kHalfHeight, height = 2 * kHalfHeight + 1;
        for (int r0 = 0; r0 < height; r0 += band) {
            const int r1 = std::min(r0 + band, height) - 1;
            // The line runs from x + half width at row 0 to x - half width
            // at the last row: one pixel of slack each side.
            const int right = x + kHalfWidth - (2 * kHalfWidth * r0) / (height - 1) + 1;
            const int left = x + kHalfWidth - (2 * kHalfWidth * r1 + height - 2) / (height - 1) - 1;
            changes.add(left, top + r0, right - left + 1, r1 - r0 + 1);
        }
    };
    const int darkCount = count / 4;
    for (int i = 0; i < count; ++i) {
        const RainDrop& d = drops[i];
        PixelRect was;
        if (changes.changedSince(
                this, i, PixelRect{d.x - kHalfWidth, d.y - kHalfHeight, 2 * kHalfWidth + 1, 2 * kHalfHeight + 1},
                {static_cast<uint32_t>(d.x), static_cast<uint32_t>(d.y), i < darkCount ? 1u : 0u, 0}, was)) {
            if (was.width > 0)
                addStreak(was.x + kHalfWidth, was.y + kHalfHeight);
            addStreak(d.x, d.y);
        }
    }
}

const Rain::EdgePixels* Rain::edgePixelsOf(int i, const BITMAP* target) const
{
    if (edgePixels_.size() != static_cast<size_t>(count))
        edgePixels_.assign(static_cast<size_t>(count), EdgePixels());
    EdgePixels& e = edgePixels_[static_cast<size_t>(i)];
    const RainDrop& d = drops[i];
    if (e.x == d.x && e.y == d.y && e.w == target->w)
        return &e;
    if (edge_ && (edge_->w != target->w || edge_->h != target->h)) {
        destroy_bitmap(edge_);
        edge_ = nullptr;
    }
    if (!edge_) {
        edge_ = create_bitmap_ex(8, target->w, target->h);
        if (!edge_)
            return nullptr;
        clear_to_color(edge_, 0);
    }
    // fastline on a bitmap of the target's size and clip, read back within
    // the streak's box and cleared again.
    fastline(edge_, d.x + kHalfWidth, d.y - kHalfHeight, d.x - kHalfWidth, d.y + kHalfHeight, 1);
    e.at.clear();
    const int x0 = std::max(d.x - kHalfWidth, 0), x1 = std::min(d.x + kHalfWidth + 1, target->w);
    const int y0 = std::max(d.y - kHalfHeight, 0), y1 = std::min(d.y + kHalfHeight + 1, target->h);
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = edge_->line[y];
        // Pixel x taken if fastline set it, and left 0 for the next read.
        const auto take = [&](int x) {
            if (row[x]) {
                row[x] = 0;
                e.at.push_back(static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x));
            }
        };
        // Eight pixels at a time, passing over those fastline left alone.
        int x = x0;
        for (; x + 8 <= x1; x += 8) {
            uint64_t word;
            std::memcpy(&word, row + x, 8);
            if (word)
                for (int k = 0; k < 8; ++k)
                    take(x + k);
        }
        for (; x < x1; ++x)
            take(x);
    }
    e.x = d.x;
    e.y = d.y;
    e.w = target->w;
    return &e;
}

void Rain::drawWithin(BITMAP* target, const FrameChanges& changes) const
{
    if (!target || !isMemory8(target) || !streakShape().ready || target->w != changes.width() ||
        target->h != changes.height()) {
        draw(target);
        return;
    }
    const int dark = colourOf(kColourDark);
    const int light = colourOf(kColourLight);
    const int darkCount = count / 4;
    const int32_t* along = streakAlongLines(target);
    const std::vector<StreakShape::Offset>& shape = streakShape().offsets;
    for (int i = 0; i < count; ++i) {
        const RainDrop& d = drops[i];
        const PixelRect box{d.x - kHalfWidth, d.y - kHalfHeight, 2 * kHalfWidth + 1, 2 * kHalfHeight + 1};
        if (!changes.crosses(box))
            continue;
        const uint8_t c = static_cast<uint8_t>(i < darkCount ? dark : light);
        if (box.x >= 0 && box.x + box.width <= target->w && box.y >= 0 && box.y + box.height <= target->h) {
            const size_t n = shape.size();
            const StreakShape::Offset* offsets = shape.data();
            if (along && changes.covers(box)) {
                uint8_t* centre = target->line[d.y] + d.x;
                for (size_t k = 0; k < n; ++k)
                    centre[along[k]] = c;
                continue;
            }
            // The changed blocks of its rows read first (the pixels written
            // could be anything to the compiler); the pixels come row by
            // row, so whether each lies in a changed block goes the same
            // way for a block's rows at a time, and those that do not are
            // not touched.
            const int firstRow = box.y / FrameChanges::BLOCK;
            uint64_t rows[2 * kHalfHeight / FrameChanges::BLOCK + 2];
            for (int r = firstRow; r <= (box.y + box.height - 1) / FrameChanges::BLOCK; ++r)
                rows[r - firstRow] = changes.rowBits(r);
            uint8_t* const* lines = target->line;
            for (size_t k = 0; k < n; ++k) {
                const int x = d.x + offsets[k].x, y = d.y + offsets[k].y;
                if (rows[y / FrameChanges::BLOCK - firstRow] >> (x / FrameChanges::BLOCK) & 1u)
                    lines[y][x] = c;
            }
            continue;
        }
        // Across the edge: the pixels fastline gives it there.
        if (const EdgePixels* e = edgePixelsOf(i, target))
            for (uint32_t at : e->at) {
                const int x = static_cast<int>(at & 0xFFFFu), y = static_cast<int>(at >> 16);
                if (changes.at(x, y))
                    target->line[y][x] = c;
            }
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
