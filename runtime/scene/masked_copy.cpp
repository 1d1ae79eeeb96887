#include "runtime/scene/masked_copy.h"

#include <algorithm>
#include <cstring>

void copyClip(BITMAP* to, const BITMAP* from)
{
    to->clip = from->clip;
    to->cl = from->cl;
    to->ct = from->ct;
    to->cr = from->cr;
    to->cb = from->cb;
}

void copyNonZero(uint8_t* dst, const uint8_t* src, int n)
{
    // Blocks of 16 bytes. Each byte's "is 0" is made as a mask of all ones or
    // none in a loop of fixed length, which the compiler turns into one vector
    // compare on any processor it builds for (SSE2 and up); the mask read as
    // two words tells a block of background (all 0), which is skipped. Any
    // other block is blended (kept where 0) without asking whether it is
    // solid: a picture's edges and gaps fall where nothing can foretell them,
    // and a guess missed costs more than the blend. Through local copies,
    // which alias nothing, none of it needs a check of overlap.
    constexpr int kBlock = 16;
    int i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        uint8_t s[kBlock], zero[kBlock];
        std::memcpy(s, src + i, kBlock);
        for (int k = 0; k < kBlock; ++k)
            zero[k] = s[k] == 0 ? 0xFF : 0;
        uint64_t low, high;
        std::memcpy(&low, zero, 8);
        std::memcpy(&high, zero + 8, 8);
        if ((low & high) == ~0ull)
            continue;
        uint8_t d[kBlock];
        std::memcpy(d, dst + i, kBlock);
        for (int k = 0; k < kBlock; ++k)
            d[k] = static_cast<uint8_t>((d[k] & zero[k]) | s[k]);
        std::memcpy(dst + i, d, kBlock);
    }
    for (; i < n; ++i)
        if (src[i])
            dst[i] = src[i];
}

RasterClip rasterClipOf(const BITMAP* bmp)
{
    RasterClip c;
    c.right = bmp->w;
    c.bottom = bmp->h;
    if (bmp->clip) {
        c.left = std::max(c.left, bmp->cl);
        c.top = std::max(c.top, bmp->ct);
        c.right = std::min(c.right, bmp->cr);
        c.bottom = std::min(c.bottom, bmp->cb);
    }
    return c;
}

ptrdiff_t linePitch(const BITMAP* bmp)
{
    if (bmp->h < 2)
        return bmp->w;
    // It is asked for the back buffer and the cached scenery every frame:
    // the answer for the last few bitmaps is kept with what it was found on.
    struct Known {
        const BITMAP* bmp;
        const uint8_t *first, *second, *last;
        int h;
        ptrdiff_t pitch;
    };
    static thread_local Known known[4] = {};
    static thread_local unsigned next = 0;
    uint8_t* const* lines = bmp->line;
    for (const Known& k : known)
        if (k.bmp == bmp && k.h == bmp->h && k.first == lines[0] && k.second == lines[1] && k.last == lines[bmp->h - 1])
            return k.pitch;
    const ptrdiff_t pitch = lines[1] - lines[0];
    ptrdiff_t found = pitch;
    for (int y = 2; y < bmp->h; ++y)
        if (lines[y] - lines[0] != pitch * y) {
            found = 0;
            break;
        }
    known[next++ % 4] = {bmp, lines[0], lines[1], lines[bmp->h - 1], bmp->h, found};
    return found;
}

bool isMemory8(const BITMAP* bmp)
{
    return bmp && is_memory_bitmap(const_cast<BITMAP*>(bmp)) && bitmap_color_depth(const_cast<BITMAP*>(bmp)) == 8;
}

void copyKeptRows(BITMAP* target, const BITMAP* kept, int top, int bottom, int left, int right)
{
    const RasterClip clip = rasterClipOf(target);
    const int y0 = std::max(top, clip.top), y1 = std::min(bottom, clip.bottom);
    const int x0 = std::max(left, clip.left), x1 = std::min(right, clip.right);
    if (y0 >= y1 || x0 >= x1)
        return;
    for (int y = y0; y < y1; ++y)
        copyNonZero(target->line[y] + x0, kept->line[y] + x0, x1 - x0);
}

bool drawMasked8(BITMAP* dst, const BITMAP* src, int x, int y)
{
    if (!isMemory8(dst) || !isMemory8(src))
        return false;
    const RasterClip clip = rasterClipOf(dst);
    // In 64 bits: far-off places must not wrap into the picture.
    const long long x0 = std::max<long long>(clip.left, x);
    const long long x1 = std::min<long long>(clip.right, static_cast<long long>(x) + src->w);
    const long long y0 = std::max<long long>(clip.top, y);
    const long long y1 = std::min<long long>(clip.bottom, static_cast<long long>(y) + src->h);
    if (x0 >= x1 || y0 >= y1)
        return true;
    const int n = static_cast<int>(x1 - x0);
    const int sx = static_cast<int>(x0 - x);
    for (long long row = y0; row < y1; ++row)
        copyNonZero(dst->line[row] + x0, src->line[row - y] + sx, n);
    return true;
}

void NonZeroRuns::clear()
{
    kept_ = nullptr;
    runs_.clear();
    firstRun_.clear();
    masked_.clear();
}

void NonZeroRuns::take(const BITMAP* kept, int top, int bottom)
{
    clear();
    if (!kept)
        return;
    top = std::max(top, 0);
    bottom = std::min(bottom, kept->h);
    kept_ = kept;
    top_ = top;
    const int w = kept->w;
    // More than one run in this many pixels: the masked copy goes faster.
    constexpr int kShortRun = 16;
    for (int y = top; y < bottom; ++y) {
        firstRun_.push_back(static_cast<uint32_t>(runs_.size()));
        const uint8_t* row = kept->line[y];
        const size_t first = runs_.size();
        for (int x = 0; x < w;) {
            while (x < w && row[x] == 0)
                ++x;
            const int left = x;
            while (x < w && row[x] != 0)
                ++x;
            if (x > left)
                runs_.push_back({left, x - left});
        }
        const bool many = static_cast<int>(runs_.size() - first) * kShortRun > w;
        if (many)
            runs_.resize(first);
        masked_.push_back(many ? 1 : 0);
    }
    firstRun_.push_back(static_cast<uint32_t>(runs_.size()));
}

void NonZeroRuns::putOn(BITMAP* target) const
{
    if (!kept_ || !target || target->w != kept_->w || target->h != kept_->h)
        return;
    const RasterClip clip = rasterClipOf(target);
    const int rows = static_cast<int>(masked_.size());
    // Rows filled from edge to edge, one under the other, on two bitmaps
    // whose lines lie one after another: one copy for them all.
    const int w = kept_->w;
    const bool wholeRows = clip.left == 0 && clip.right == w && linePitch(target) == w && linePitch(kept_) == w;
    const auto full = [&](int i) {
        return !masked_[i] && firstRun_[i + 1] - firstRun_[i] == 1 && runs_[firstRun_[i]].length == w;
    };
    for (int i = std::max(0, clip.top - top_); i < rows && top_ + i < clip.bottom; ++i) {
        const int y = top_ + i;
        uint8_t* to = target->line[y];
        const uint8_t* from = kept_->line[y];
        if (wholeRows && full(i)) {
            int end = i + 1;
            while (end < rows && top_ + end < clip.bottom && full(end))
                ++end;
            std::memcpy(to, from, static_cast<size_t>(end - i) * static_cast<size_t>(w));
            i = end - 1;
            continue;
        }
        if (masked_[i]) {
            if (clip.left < clip.right)
                copyNonZero(to + clip.left, from + clip.left, clip.right - clip.left);
            continue;
        }
        for (uint32_t k = firstRun_[i]; k < firstRun_[i + 1]; ++k) {
            const int left = std::max(runs_[k].left, clip.left);
            const int right = std::min(runs_[k].left + runs_[k].length, clip.right);
            if (left < right)
                std::memcpy(to + left, from + left, static_cast<size_t>(right - left));
        }
    }
}
