#include "runtime/scene/masked_copy.h"

#include "runtime/scene/scene.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#ifdef WIDE_STORES_BUILT
#include <immintrin.h>
#endif

namespace {

#ifdef WIDE_STORES_BUILT
// The masked stores of AVX-512 (BW, with VL for 16 bytes), where the
// processor has them: they touch no byte their mask leaves out.
const bool wideThere = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");

// 64 bytes at a time, loading only the bytes of the row and storing only the
// non-zero ones.
__attribute__((target("avx512f,avx512bw"))) void copyNonZeroWide(uint8_t* dst, const uint8_t* src, int n)
{
    for (int i = 0; i < n; i += 64) {
        const int len = n - i < 64 ? n - i : 64;
        const __mmask64 row = len == 64 ? ~__mmask64(0) : (__mmask64(1) << len) - 1;
        const __m512i s = _mm512_maskz_loadu_epi8(row, src + i);
        _mm512_mask_storeu_epi8(dst + i, _mm512_test_epi8_mask(s, s), s);
    }
}
#else
const bool wideThere = false;
void copyNonZeroWide(uint8_t*, const uint8_t*, int) {}
#endif

bool wideAllowed = true;

} // namespace

bool allowWideStores(bool allowed)
{
    wideAllowed = allowed;
    return wideThere;
}

bool wideStores() { return wideThere && wideAllowed; }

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
    if (wideStores()) {
        copyNonZeroWide(dst, src, n);
        return;
    }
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
        if (k.bmp == bmp && k.h == bmp->h && k.first == lines[0] && k.second == lines[1] &&
            k.last == lines[bmp->h - 1])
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
    return bmp && is_memory_bitmap(const_cast<BITMAP*>(bmp)) &&
           bitmap_color_depth(const_cast<BITMAP*>(bmp)) == 8;
}

void claimRows(BITMAP* bmp, int y0, int y1, int x0, int x1)
{
    if (!bmp)
        return;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, bmp->h);
    if (Scene::claimBackBufferRows(bmp, y0, y1, x0, x1))
        return;
    for (int y = y0; y < y1; ++y)
        bmp_write_line(bmp, y);
    if (y0 < y1)
        bmp_unwrite_line(bmp);
}

void copyKeptRows(BITMAP* target, const BITMAP* kept, int top, int bottom, int left, int right,
                  const uint8_t* needed)
{
    const RasterClip clip = rasterClipOf(target);
    const int y0 = std::max(top, clip.top), y1 = std::min(bottom, clip.bottom);
    const int x0 = std::max(left, clip.left), x1 = std::min(right, clip.right);
    if (y0 >= y1 || x0 >= x1)
        return;
    for (int y = y0; y < y1;) {
        if (needed && !needed[y]) {
            ++y;
            continue;
        }
        int end = y + 1;
        while (end < y1 && (!needed || needed[end]))
            ++end;
        claimRows(target, y, end, x0, x1);
        for (; y < end; ++y)
            copyNonZero(target->line[y] + x0, kept->line[y] + x0, x1 - x0);
    }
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
    // The rows asked for through Allegro's line access, as its own drawing
    // goes, all at once where the Scene watches them.
    if (Scene::claimBackBufferRows(dst, static_cast<int>(y0), static_cast<int>(y1), static_cast<int>(x0),
                                   static_cast<int>(x1))) {
        for (long long row = y0; row < y1; ++row)
            copyNonZero(dst->line[row] + x0, src->line[row - y] + sx, n);
        return true;
    }
    for (long long row = y0; row < y1; ++row) {
        auto* d = reinterpret_cast<uint8_t*>(bmp_write_line(dst, static_cast<int>(row)));
        copyNonZero(d + x0, src->line[row - y] + sx, n);
    }
    bmp_unwrite_line(dst);
    return true;
}
