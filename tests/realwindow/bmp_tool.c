/* Reads the game's screenshots (8-bit or 24-bit BMP) for the real-window
 * tests, so that they need nothing beyond a C compiler:
 *   bmp_tool size FILE                      prints "WIDTH HEIGHT BITS" ("0 0 0" if not a BMP)
 *   bmp_tool lit FILE [X0 Y0 X1 Y1]          prints how many pixels are not black
 *                                            (in the rectangle, rows counted from the top)
 *   bmp_tool colours FILE X0 Y0 X1 Y1        prints how many palette indices that are
 *                                            not black show in the rectangle (8-bit only)
 *   bmp_tool index FILE I X0 Y0 X1 Y1        prints how many pixels of the rectangle hold
 *                                            palette index I (8-bit only)
 *   bmp_tool diff A B                        prints how many bytes of pixel data differ
 *                                            (plus the difference in length)
 *   bmp_tool diff A B X0 Y0 X1 Y1            prints how many pixels of the rectangle differ
 *                                            (a pixel outside either file counts as one)
 * A damaged file never makes it read out of bounds: what lies outside the file
 * counts as missing. Exit status 2 on a usage error or an unreadable file. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
    unsigned char* d;
    long n;
} Buf;

static int load(const char* path, Buf* b)
{
    FILE* f = fopen(path, "rb");
    long cap = 1 << 20;
    b->n = 0;
    b->d = NULL;
    if (!f)
        return 0;
    b->d = malloc(cap);
    while (b->d) {
        size_t got = fread(b->d + b->n, 1, cap - b->n, f);
        b->n += (long)got;
        if (b->n < cap)
            break;
        cap *= 2;
        b->d = realloc(b->d, cap);
    }
    fclose(f);
    return b->d != NULL;
}

static unsigned long le(const Buf* b, long at, int bytes)
{
    unsigned long v = 0;
    int i;
    if (at < 0 || at + bytes > b->n)
        return 0;
    for (i = bytes - 1; i >= 0; --i)
        v = (v << 8) | b->d[at + i];
    return v;
}

typedef struct {
    long w, h, bits, off, stride, palAt, ncol;
    int bottomUp;
} Info;

static int info(const Buf* b, Info* in)
{
    long hdr;
    long sh;
    memset(in, 0, sizeof *in);
    if (b->n < 30 || b->d[0] != 'B' || b->d[1] != 'M')
        return 0;
    in->off = (long)le(b, 10, 4);
    hdr = (long)le(b, 14, 4);
    in->w = (long)(int)le(b, 18, 4);
    sh = (long)(int)le(b, 22, 4);
    in->bottomUp = sh > 0;
    in->h = sh < 0 ? -sh : sh;
    in->bits = (long)le(b, 28, 2);
    if (in->w <= 0 || in->w > 100000 || in->h > 100000)
        return 0;
    in->stride = in->bits == 8 ? (in->w + 3) & ~3L : (in->w * 3 + 3) & ~3L;
    in->palAt = 14 + hdr;
    in->ncol = (long)le(b, 46, 4);
    if (in->ncol <= 0 || in->ncol > 256)
        in->ncol = 256;
    return 1;
}

/* -1 when the pixel is outside the file; else 1 when lit, 0 when black.
 * *index gets the palette index of an 8-bit pixel. */
static int pixel_lit(const Buf* b, const Info* in, long x, long y, int* index)
{
    long row = in->bottomUp ? in->h - 1 - y : y;
    long at;
    if (in->bits == 8) {
        int p;
        long pa;
        at = in->off + row * in->stride + x;
        if (at < 0 || at >= b->n)
            return -1;
        p = b->d[at];
        if (index)
            *index = p;
        if (p >= in->ncol)
            return 1;
        pa = in->palAt + 4L * p;
        if (pa < 0 || pa + 3 > b->n)
            return 1;
        return b->d[pa] || b->d[pa + 1] || b->d[pa + 2];
    }
    if (in->bits == 24) {
        at = in->off + row * in->stride + 3 * x;
        if (at < 0 || at + 3 > b->n)
            return -1;
        return b->d[at] || b->d[at + 1] || b->d[at + 2];
    }
    return -1;
}

/* The pixel's bytes (one for 8 bits, three for 24) in each file; 0 when
 * either lies outside its file. */
static int same_pixel(const Buf* a, const Info* ia, const Buf* b, const Info* ib, long x, long y)
{
    int bytes = ia->bits == 8 ? 1 : 3, i;
    long ra = ia->bottomUp ? ia->h - 1 - y : y, rb = ib->bottomUp ? ib->h - 1 - y : y;
    long pa = ia->off + ra * ia->stride + bytes * x, pb = ib->off + rb * ib->stride + bytes * x;
    if (x >= ib->w || y >= ib->h || pa < 0 || pb < 0 || pa + bytes > a->n || pb + bytes > b->n)
        return 0;
    for (i = 0; i < bytes; ++i)
        if (a->d[pa + i] != b->d[pb + i])
            return 0;
    return 1;
}

static int rect(int argc, char** argv, int first, const Info* in, long r[4])
{
    r[0] = 0;
    r[1] = 0;
    r[2] = in->w - 1;
    r[3] = in->h - 1;
    if (argc >= first + 4) {
        int i;
        for (i = 0; i < 4; ++i)
            r[i] = strtol(argv[first + i], NULL, 10);
    }
    if (r[0] < 0) r[0] = 0;
    if (r[1] < 0) r[1] = 0;
    if (r[2] > in->w - 1) r[2] = in->w - 1;
    if (r[3] > in->h - 1) r[3] = in->h - 1;
    return 1;
}

int main(int argc, char** argv)
{
    Buf a, b2;
    Info in;
    long r[4], x, y, count = 0;
    if (argc < 3)
        return 2;
    if (strcmp(argv[1], "diff") == 0) {
        Info ib;
        long i, na, nb, oa, ob;
        if (argc < 4 || !load(argv[2], &a) || !load(argv[3], &b2))
            return 2;
        if (argc >= 8) {
            if (!info(&a, &in) || !info(&b2, &ib) || in.bits != ib.bits)
                return 2;
            rect(argc, argv, 4, &in, r);
            for (y = r[1]; y <= r[3]; ++y)
                for (x = r[0]; x <= r[2]; ++x)
                    count += !same_pixel(&a, &in, &b2, &ib, x, y);
            printf("%ld\n", count);
            return 0;
        }
        oa = info(&a, &in) ? in.off : 0;
        ob = info(&b2, &ib) ? ib.off : 0;
        if (oa < 0 || oa > a.n) oa = a.n;
        if (ob < 0 || ob > b2.n) ob = b2.n;
        na = a.n - oa;
        nb = b2.n - ob;
        for (i = 0; i < na && i < nb; ++i)
            count += a.d[oa + i] != b2.d[ob + i];
        count += na > nb ? na - nb : nb - na;
        printf("%ld\n", count);
        return 0;
    }
    if (!load(argv[2], &a))
        return 2;
    if (strcmp(argv[1], "size") == 0) {
        if (info(&a, &in))
            printf("%ld %ld %ld\n", in.w, in.h, in.bits);
        else
            printf("0 0 0\n");
        return 0;
    }
    if (strcmp(argv[1], "lit") == 0) {
        if (info(&a, &in)) {
            rect(argc, argv, 3, &in, r);
            for (y = r[1]; y <= r[3]; ++y)
                for (x = r[0]; x <= r[2]; ++x)
                    count += pixel_lit(&a, &in, x, y, NULL) == 1;
        }
        printf("%ld\n", count);
        return 0;
    }
    if (strcmp(argv[1], "index") == 0) {
        if (info(&a, &in) && in.bits == 8 && argc >= 8) {
            const int want = atoi(argv[3]);
            rect(argc, argv, 4, &in, r);
            for (y = r[1]; y <= r[3]; ++y)
                for (x = r[0]; x <= r[2]; ++x) {
                    int p = -1;
                    if (pixel_lit(&a, &in, x, y, &p) >= 0 && p == want)
                        ++count;
                }
        }
        printf("%ld\n", count);
        return 0;
    }
    if (strcmp(argv[1], "colours") == 0) {
        char seen[256];
        memset(seen, 0, sizeof seen);
        if (info(&a, &in) && in.bits == 8 && argc >= 7) {
            rect(argc, argv, 3, &in, r);
            for (y = r[1]; y <= r[3]; ++y)
                for (x = r[0]; x <= r[2]; ++x) {
                    int p = 0;
                    if (pixel_lit(&a, &in, x, y, &p) == 1 && !seen[p]) {
                        seen[p] = 1;
                        ++count;
                    }
                }
        }
        printf("%ld\n", count);
        return 0;
    }
    return 2;
}
