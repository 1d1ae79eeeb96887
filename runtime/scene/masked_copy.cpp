#include "runtime/scene/masked_copy.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void copyNonZero(uint8_t* dst, const uint8_t* src, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i clear = _mm_cmpeq_epi8(s, zero);
        const int bits = _mm_movemask_epi8(clear);
        if (bits == 0xFFFF)
            continue; // nothing to draw here
        if (bits == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, s)));
    }
#endif
    for (; i < n; ++i)
        if (src[i])
            dst[i] = src[i];
}

bool isMemory8(const BITMAP* bmp)
{
    return bmp && is_memory_bitmap(const_cast<BITMAP*>(bmp)) &&
           bitmap_color_depth(const_cast<BITMAP*>(bmp)) == 8;
}

void claimRows(BITMAP* bmp, int y0, int y1)
{
    if (!bmp)
        return;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, bmp->h);
    for (int y = y0; y < y1; ++y)
        bmp_write_line(bmp, y);
    if (y0 < y1)
        bmp_unwrite_line(bmp);
}

bool drawMasked8(BITMAP* dst, const BITMAP* src, int x, int y)
{
    if (!isMemory8(dst) || !isMemory8(src))
        return false;
    int left = 0, top = 0, right = dst->w, bottom = dst->h;
    if (dst->clip) {
        left = std::max(left, dst->cl);
        top = std::max(top, dst->ct);
        right = std::min(right, dst->cr);
        bottom = std::min(bottom, dst->cb);
    }
    // In 64 bits: far-off places must not wrap into the picture.
    const long long x0 = std::max<long long>(left, x);
    const long long x1 = std::min<long long>(right, static_cast<long long>(x) + src->w);
    const long long y0 = std::max<long long>(top, y);
    const long long y1 = std::min<long long>(bottom, static_cast<long long>(y) + src->h);
    if (x0 >= x1 || y0 >= y1)
        return true;
    const int n = static_cast<int>(x1 - x0);
    const int sx = static_cast<int>(x0 - x);
    // Through Allegro's line access, as its own drawing goes.
    for (long long row = y0; row < y1; ++row) {
        auto* d = reinterpret_cast<uint8_t*>(bmp_write_line(dst, static_cast<int>(row)));
        copyNonZero(d + x0, src->line[row - y] + sx, n);
    }
    bmp_unwrite_line(dst);
    return true;
}
