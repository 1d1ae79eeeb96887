#include "runtime/scene/screen_output.h"

#include <algorithm>
#include <cstring>

#include "runtime/scene/masked_copy.h"

ScreenOutput::~ScreenOutput() = default;

namespace {

// Changed rows closer than this share one band (one copy to the screen).
constexpr int kBandGap = 8;
// A band of fewer rows is cut to its changed columns; a taller one, more
// often than not a whole moving scene, is copied at full width.
constexpr int kTrimmedBand = 32;

uint64_t wordAt(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The first column before `limit` where the rows differ; `limit` if none.
int firstDifference(const uint8_t* a, const uint8_t* b, int limit)
{
    int x = 0;
    for (; x + 8 <= limit; x += 8) {
        const uint64_t d = wordAt(a + x) ^ wordAt(b + x);
        if (d)
            return x + __builtin_ctzll(d) / 8; // little-endian: the lowest byte is the first
    }
    for (; x < limit; ++x)
        if (a[x] != b[x])
            return x;
    return limit;
}

// The last column after `floor` (below w) where the rows differ; `floor` if none.
int lastDifference(const uint8_t* a, const uint8_t* b, int floor, int w)
{
    int x = w;
    for (; x - 8 > floor; x -= 8) {
        const uint64_t d = wordAt(a + x - 8) ^ wordAt(b + x - 8);
        if (d)
            return x - 1 - __builtin_clzll(d) / 8;
    }
    for (--x; x > floor; --x)
        if (a[x] != b[x])
            return x;
    return floor;
}

// A box's row: as a rule a few dozen bytes, copied with two overlapping moves.
void copyRun(uint8_t* to, const uint8_t* from, int n)
{
    if (n >= 16 && n <= 32) {
        uint8_t head[16], tail[16];
        std::memcpy(head, from, 16);
        std::memcpy(tail, from + n - 16, 16);
        std::memcpy(to, head, 16);
        std::memcpy(to + n - 16, tail, 16);
    } else {
        std::memcpy(to, from, static_cast<size_t>(n));
    }
}

} // namespace

AllegroScreenOutput::AllegroScreenOutput(BITMAP* target) : target_(target) {}

AllegroScreenOutput::~AllegroScreenOutput()
{
    if (shown_ && shown_ != target_)
        destroy_bitmap(shown_);
}

void AllegroScreenOutput::show(BITMAP* backBuffer, int w, int h, const uint8_t* rows, const Span* spans,
                               const std::vector<Box>* boxes)
{
    BITMAP* to = target_ ? target_ : screen;
    if (!to || !backBuffer)
        return;
    w = std::min({w, backBuffer->w, to->w});
    h = std::min({h, backBuffer->h, to->h});
    if (w <= 0 || h <= 0)
        return;
    if (!shown_ || w != shownW_ || h != shownH_) {
        // Nothing known of what the screen holds: all of it.
        if (shown_ && shown_ != target_)
            destroy_bitmap(shown_);
        shown_ = target_ ? target_ : create_bitmap_ex(8, w, h);
        shownW_ = w;
        shownH_ = h;
        copyBand(backBuffer, to, 0, 0, w - 1, h - 1);
        return;
    }
    const auto state = [&](int y) { return rows ? rows[y] : static_cast<uint8_t>(ROW_MAYBE); };
    // The columns row y can differ in: its span, when it is only maybe changed.
    const auto columns = [&](int y, int& left, int& right) {
        left = 0;
        right = w;
        if (spans && state(y) == ROW_MAYBE) {
            left = std::max<int>(spans[y].left, 0);
            right = std::min<int>(spans[y].right, w);
        }
    };
    const auto changed = [&](int y) {
        const uint8_t st = state(y);
        if (st == ROW_CHANGED)
            return true;
        if (st != ROW_MAYBE)
            return false;
        int left, right;
        columns(y, left, right);
        return left < right &&
               std::memcmp(backBuffer->line[y] + left, shown_->line[y] + left, static_cast<size_t>(right - left)) != 0;
    };
    int y = 0;
    while (y < h) {
        if (!changed(y)) {
            ++y;
            continue;
        }
        const int top = y;
        int bottom = y;
        bool copiedOutright = state(y) == ROW_CHANGED;
        // The columns the band's changed rows can differ in.
        int spanLeft, spanRight;
        columns(y, spanLeft, spanRight);
        for (++y; y < h && y - bottom <= kBandGap; ++y) {
            if (changed(y)) {
                bottom = y;
                copiedOutright = copiedOutright || state(y) == ROW_CHANGED;
                int left, right;
                columns(y, left, right);
                spanLeft = std::min(spanLeft, left);
                spanRight = std::max(spanRight, right);
            }
        }
        int left = copiedOutright ? 0 : spanLeft;
        int right = copiedOutright ? w - 1 : spanRight - 1;
        if (!copiedOutright && bottom - top < kTrimmedBand) {
            left = spanRight;
            right = spanLeft - 1;
            for (int r = top; r <= bottom; ++r) {
                const auto* a = static_cast<const uint8_t*>(backBuffer->line[r]) + spanLeft;
                const auto* b = static_cast<const uint8_t*>(shown_->line[r]) + spanLeft;
                const int n = spanRight - spanLeft;
                left = spanLeft + firstDifference(a, b, left - spanLeft);
                right = spanLeft + lastDifference(a, b, right - spanLeft, n);
            }
        }
        copyBand(backBuffer, to, left, top, right, bottom);
    }
    if (boxes)
        copyBoxes(backBuffer, to, w, h, *boxes);
}

void AllegroScreenOutput::copyBoxes(BITMAP* backBuffer, BITMAP* to, int w, int h, const std::vector<Box>& boxes)
{
    // Memory bitmaps take the rows directly; the real screen one blit per box.
    const bool rowsDirect = isMemory8(backBuffer);
    const auto copy = [&](BITMAP* into, int left, int top, int n, int bottom) {
        if (rowsDirect && isMemory8(into)) {
            for (int y = top; y < bottom; ++y)
                copyRun(into->line[y] + left, backBuffer->line[y] + left, n);
        } else {
            blit(backBuffer, into, left, top, left, top, n, bottom - top);
        }
    };
    if (!target_ && !boxes.empty())
        acquire_screen();
    for (const Box& b : boxes) {
        const int left = std::max(b.left, 0), top = std::max(b.top, 0);
        const int right = std::min(b.right, w), bottom = std::min(b.bottom, h);
        const int n = right - left;
        if (n <= 0 || top >= bottom)
            continue;
        boxPixels_ += static_cast<uint64_t>(n) * static_cast<uint64_t>(bottom - top);
        copy(to, left, top, n, bottom);
        if (shown_ && shown_ != to)
            copy(shown_, left, top, n, bottom);
    }
    if (!target_ && !boxes.empty())
        release_screen();
}

// The band to the screen, and to the copy of it kept to compare with.
void AllegroScreenOutput::copyBand(BITMAP* backBuffer, BITMAP* to, int left, int top, int right, int bottom)
{
    const int bw = right - left + 1;
    const int bh = bottom - top + 1;
    if (bw <= 0 || bh <= 0)
        return;
    rowsCopied_ += static_cast<uint64_t>(bh);
    if (!target_)
        acquire_screen();
    blit(backBuffer, to, left, top, left, top, bw, bh);
    if (!target_)
        release_screen();
    if (shown_ && shown_ != to)
        blit(backBuffer, shown_, left, top, left, top, bw, bh);
}

void AllegroScreenOutput::setPalette(const RGB* pal)
{
    if (pal)
        set_palette(pal);
}

void AllegroScreenOutput::fadeIn(const RGB* pal, int speed)
{
    if (pal)
        fade_in(pal, speed);
}

void AllegroScreenOutput::fadeOut(int speed) { fade_out(speed); }

void RecordingScreenOutput::show(BITMAP*, int, int, const uint8_t*, const Span*, const std::vector<Box>*)
{
    calls.push_back("show");
    ++shows;
}

void RecordingScreenOutput::setPalette(const RGB* pal)
{
    calls.push_back("setPalette");
    if (pal)
        std::memcpy(screenPalette, pal, sizeof(PALETTE));
}

void RecordingScreenOutput::fadeIn(const RGB* pal, int speed)
{
    calls.push_back("fadeIn " + std::to_string(speed));
    if (pal)
        std::memcpy(screenPalette, pal, sizeof(PALETTE));
}

void RecordingScreenOutput::fadeOut(int speed)
{
    calls.push_back("fadeOut " + std::to_string(speed));
    std::memset(screenPalette, 0, sizeof(PALETTE));
}
