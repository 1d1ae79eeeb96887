/* Converts the game's screenshots (8-bit BMP with a palette, as Allegro's
 * save_bitmap writes them) into indexed PNG files.
 * usage: bmp2png IN.bmp OUT.png
 * Build: cc -O2 -o bmp2png bmp2png.c -lz */

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

/* Little-endian reads of BMP fields. The last byte is widened to uint32_t before the shift by 24,
   so the shift does not go through int. */
static uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
static uint16_t le16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }

/* PNG stores its numbers big-endian. */
static void be32(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

/* Writes one PNG chunk: length, type, data, then a CRC-32 over type and data but not the length.
   It returns nonzero only if every write completed, and an empty chunk such as IEND skips the data
   write. */
static int chunk(FILE* f, const char* type, const unsigned char* data, uint32_t len)
{
    unsigned char head[8], tail[4];
    be32(head, len);
    memcpy(head + 4, type, 4);
    uLong crc = crc32(0L, head + 4, 4);
    if (len)
        crc = crc32(crc, data, len);
    be32(tail, (uint32_t)crc);
    return fwrite(head, 1, 8, f) == 8 && (len == 0 || fwrite(data, 1, len, f) == len) &&
           fwrite(tail, 1, 4, f) == 4;
}

static int fail(const char* what)
{
    fprintf(stderr, "bmp2png: %s\n", what);
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return fail("usage: bmp2png IN.bmp OUT.png");
    FILE* in = fopen(argv[1], "rb");
    if (!in)
        return fail("cannot open the BMP");
    fseek(in, 0, SEEK_END);
    long size = ftell(in);
    fseek(in, 0, SEEK_SET);
    /* 54 bytes is the 14-byte file header plus a 40-byte info header, the least the fields read
       below need. */
    if (size < 54 || size > 64L * 1024 * 1024) {
        fclose(in);
        return fail("not a BMP of a usable size");
    }
    unsigned char* d = malloc((size_t)size);
    if (!d || fread(d, 1, (size_t)size, in) != (size_t)size) {
        fclose(in);
        return fail("cannot read the BMP");
    }
    fclose(in);

    /* Standard BMP header offsets: pixel data at 10, info header size at 14, width at 18, height
       at 22, bits per pixel at 28, compression at 30, colours used at 46. */
    const uint32_t offset = le32(d + 10), header = le32(d + 14);
    const int32_t w = (int32_t)le32(d + 18), rawH = (int32_t)le32(d + 22);
    const uint16_t bits = le16(d + 28);
    const uint32_t compression = le32(d + 30);
    uint32_t colours = header >= 40 ? le32(d + 46) : 0;
    if (d[0] != 'B' || d[1] != 'M' || header < 40 || bits != 8 || compression != 0)
        return fail("only uncompressed 8-bit BMP files are handled");
    /* A negative height means the rows are stored top first. */
    const int32_t h = rawH < 0 ? -rawH : rawH;
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192)
        return fail("bad picture size");
    /* A colour count of 0 means a full 8-bit palette; counts above 256 are treated the same way. */
    if (colours == 0 || colours > 256)
        colours = 256;
    /* BMP rows are padded to a multiple of 4 bytes: width 10 gives stride 12. */
    const uint32_t stride = ((uint32_t)w + 3) & ~3u;
    /* offset is checked before size - offset is formed, so the subtraction cannot wrap. The
       pixel-size product is taken in 64 bits. */
    if (14u + header + 4u * colours > (uint32_t)size || offset > (uint32_t)size ||
        (uint64_t)stride * (uint64_t)h > (uint64_t)size - offset)
        return fail("the BMP is cut short");

    unsigned char plte[768];
    for (uint32_t i = 0; i < colours; ++i) {
        /* BMP palette entries are four bytes in blue, green, red order; PLTE wants red, green,
           blue triples. */
        const unsigned char* q = d + 14 + header + 4 * i; /* blue, green, red, 0 */
        plte[3 * i] = q[2];
        plte[3 * i + 1] = q[1];
        plte[3 * i + 2] = q[0];
    }

    /* Rows top first, each after a filter byte 0 (none). */
    const size_t rawLen = (size_t)h * ((size_t)w + 1);
    /* Each row is one filter byte plus w indices: w 10, h 2 gives 22 bytes. */
    unsigned char* raw = malloc(rawLen);
    uLongf packedLen = compressBound((uLong)rawLen);
    unsigned char* packed = malloc(packedLen);
    if (!raw || !packed)
        return fail("out of memory");
    for (int32_t y = 0; y < h; ++y) {
        /* For bottom-up files, output row 0 comes from stored row h - 1. */
        const int32_t src = rawH < 0 ? y : h - 1 - y;
        unsigned char* row = raw + (size_t)y * ((size_t)w + 1);
        row[0] = 0;
        memcpy(row + 1, d + offset + (size_t)src * stride, (size_t)w);
        /* Indices past the palette become 0, so the PNG never refers outside PLTE. */
        for (int32_t x = 1; x <= w; ++x)
            if (row[x] >= colours)
                row[x] = 0;
    }
    /* compress2 writes a zlib stream, the form IDAT carries. */
    if (compress2(packed, &packedLen, raw, (uLong)rawLen, 9) != Z_OK)
        return fail("cannot compress");

    FILE* out = fopen(argv[2], "wb");
    if (!out)
        return fail("cannot write the PNG");
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char ihdr[13];
    be32(ihdr, (uint32_t)w);
    be32(ihdr + 4, (uint32_t)h);
    ihdr[8] = 8;  /* bit depth */
    ihdr[9] = 3;  /* indexed colour */
    ihdr[10] = 0; /* deflate */
    ihdr[11] = 0; /* adaptive filtering */
    ihdr[12] = 0; /* no interlace */
    /* The chunks go in the order PNG requires, and && stops at the first failed write. */
    int ok = fwrite(signature, 1, 8, out) == 8 && chunk(out, "IHDR", ihdr, 13) &&
             chunk(out, "PLTE", plte, 3 * colours) && chunk(out, "IDAT", packed, (uint32_t)packedLen) &&
             chunk(out, "IEND", NULL, 0);
    /* fclose is checked because buffered bytes may only fail to write at close. */
    ok = fclose(out) == 0 && ok;
    free(raw);
    free(packed);
    free(d);
    if (!ok) {
        /* A partly written PNG is deleted. */
        remove(argv[2]);
        return fail("cannot write the PNG");
    }
    return 0;
}
