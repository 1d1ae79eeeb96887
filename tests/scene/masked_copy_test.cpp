// The hand-made masked drawing puts exactly the pixels Allegro's draw_sprite
// puts: every place a picture can take on the target (inside, across each
// edge and corner, far off), with and without a clipping rectangle, on a
// sub-bitmap, and pictures whose rows start, end and break anywhere.

#include <gtest/gtest.h>

#include <allegro.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "runtime/scene/masked_copy.h"

namespace {

// Builds an 8-bit picture of random pixels. Each pixel is index 0, the colour draw_sprite leaves
// out, with a chance of one in clearOneIn, and 1 to 255 otherwise. clearOneIn 2 makes about half
// the picture clear; 1000 makes almost none of it clear.
BITMAP* noise(int w, int h, int clearOneIn)
{
    BITMAP* b = create_bitmap_ex(8, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b->line[y][x] = (std::rand() % clearOneIn == 0) ? 0 : static_cast<uint8_t>(1 + std::rand() % 255);
    return b;
}

// Compares row by row through line, so bitmaps whose lines are not laid one after another still
// compare. It assumes 8-bit rows of equal width.
bool same(BITMAP* a, BITMAP* b)
{
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(a->line[y], b->line[y], a->w) != 0)
            return false;
    return true;
}

struct Place {
    int x, y;
};

class MaskedCopy : public ::testing::Test {};

TEST_F(MaskedCopy, DrawsWhatDrawSpriteDrawsWhereverThePictureLies)
{
    // A fixed seed, so a failing case comes back the same on each run.
    std::srand(7);
    // The target is 80x60 and pictures are up to 79 wide and 21 tall. The places lie inside,
    // across each edge and corner, and touching only the last pixel at (79, 59). Some are wholly
    // off, at (-200, 0) and (0, 500). At INT_MAX - 10 the picture is so far off that adding its
    // width would overflow int.
    const Place places[] = {{10, 10},  {-5, 12}, {50, -7}, {70, 40},   {-30, -30},        {75, 55},
                            {-200, 0}, {0, 500}, {79, 59}, {-36, -20}, {INT_MAX - 10, 3}, {INT_MIN + 5, INT_MIN + 5}};
    for (int clearOneIn : {2, 3, 17, 1000}) {
        // Widths lie on both sides of 16 and 64, from a single pixel up to one less than the
        // target's width.
        for (int w : {1, 5, 15, 16, 17, 37, 64, 65, 79}) {
            BITMAP* pic = noise(w, 21, clearOneIn);
            for (const Place& p : places) {
                // Clip 0 is the default clip of the whole bitmap, 1 is an inner rectangle, and 2
                // is the single pixel (30, 30).
                for (int clipped = 0; clipped < 3; ++clipped) {
                    BITMAP* viaAllegro = noise(80, 60, 4);
                    BITMAP* byHand = create_bitmap_ex(8, 80, 60);
                    // byHand starts as an exact copy of viaAllegro's noise, so any difference
                    // comes from the two drawings.
                    blit(viaAllegro, byHand, 0, 0, 0, 0, 80, 60);
                    if (clipped == 1) {
                        set_clip_rect(viaAllegro, 7, 4, 61, 50);
                        set_clip_rect(byHand, 7, 4, 61, 50);
                    } else if (clipped == 2) {
                        set_clip_rect(viaAllegro, 30, 30, 30, 30);
                        set_clip_rect(byHand, 30, 30, 30, 30);
                    }
                    // Allegro's own clipping arithmetic is not safe that far off.
                    if (p.x > -1000 && p.x < 1000 && p.y > -1000 && p.y < 1000)
                        draw_sprite(viaAllegro, pic, p.x, p.y);
                    // Where draw_sprite is skipped, matching viaAllegro means drawMasked8 left
                    // every pixel alone. A return of true says it took the 8-bit drawing on
                    // itself.
                    ASSERT_TRUE(drawMasked8(byHand, pic, p.x, p.y));
                    EXPECT_TRUE(same(viaAllegro, byHand))
                        << "picture " << w << " wide at (" << p.x << ", " << p.y << "), clip " << clipped << ", one in "
                        << clearOneIn << " clear";
                    destroy_bitmap(viaAllegro);
                    destroy_bitmap(byHand);
                }
            }
            destroy_bitmap(pic);
        }
    }
}

TEST_F(MaskedCopy, DrawsOnASubBitmapWithinItsEdges)
{
    std::srand(11);
    BITMAP* pic = noise(30, 30, 3);
    BITMAP* parentA = noise(100, 100, 5);
    BITMAP* parentB = create_bitmap_ex(8, 100, 100);
    blit(parentA, parentB, 0, 0, 0, 0, 100, 100);
    BITMAP* subA = create_sub_bitmap(parentA, 20, 30, 40, 25);
    BITMAP* subB = create_sub_bitmap(parentB, 20, 30, 40, 25);
    // The sub-bitmap is 40x25 at (20, 30) of its parent. (-10, -10) crosses its top-left corner,
    // (25, 10) crosses its right and bottom edges, and (5, 5) crosses its bottom. Comparing the
    // whole parents shows that nothing lands outside the sub-bitmap.
    for (const Place& p : {Place{-10, -10}, Place{25, 10}, Place{5, 5}}) {
        draw_sprite(subA, pic, p.x, p.y);
        ASSERT_TRUE(drawMasked8(subB, pic, p.x, p.y));
    }
    EXPECT_TRUE(same(parentA, parentB));
    destroy_bitmap(subA);
    destroy_bitmap(subB);
    destroy_bitmap(parentA);
    destroy_bitmap(parentB);
    destroy_bitmap(pic);
}

TEST(MaskedDrawing, LeavesOtherDepthsToAllegro)
{
    BITMAP* pic8 = create_bitmap_ex(8, 4, 4);
    BITMAP* pic16 = create_bitmap_ex(16, 4, 4);
    BITMAP* target = create_bitmap_ex(8, 10, 10);
    clear_to_color(target, 9);
    // For a 16-bit picture, a 16-bit target or no target, drawMasked8 returns false, and the
    // target keeps its 9 at (0, 0).
    EXPECT_FALSE(drawMasked8(target, pic16, 0, 0));
    EXPECT_FALSE(drawMasked8(pic16, pic8, 0, 0));
    EXPECT_FALSE(drawMasked8(nullptr, pic8, 0, 0));
    EXPECT_EQ(getpixel(target, 0, 0), 9);
    destroy_bitmap(pic8);
    destroy_bitmap(pic16);
    destroy_bitmap(target);
}

TEST_F(MaskedCopy, CopyNonZeroKeepsWhatIsUnderIndexZero)
{
    uint8_t dst[140], src[140], want[140];
    // Counts lie around 16, 64 and 128, from 0 up to the whole buffer.
    for (int n : {0, 1, 15, 16, 17, 33, 63, 64, 65, 70, 128, 129, 140}) {
        for (int i = 0; i < 140; ++i) {
            dst[i] = static_cast<uint8_t>(200 + i % 50);
            // Index 0 appears at every third byte and from 21 to 39, so the copy meets both single
            // zeros and a long run of them. Bytes past n must stay as they were.
            src[i] = (i % 3 == 0 || (i > 20 && i < 40)) ? 0 : static_cast<uint8_t>(i + 1);
            want[i] = (i < n && src[i]) ? src[i] : dst[i];
        }
        copyNonZero(dst, src, n);
        EXPECT_EQ(std::memcmp(dst, want, sizeof dst), 0) << n << " bytes";
    }
}

TEST_F(MaskedCopy, CopyRowCopiesExactlyItsBytes)
{
    uint8_t dst[160], src[160], want[160];
    for (int n : {0, 1, 15, 16, 17, 31, 32, 33, 48, 63, 64, 65, 127, 128, 129, 150}) {
        for (int i = 0; i < 160; ++i) {
            dst[i] = static_cast<uint8_t>(200 + i % 50);
            src[i] = static_cast<uint8_t>(i + 1);
            want[i] = i >= 3 && i < 3 + n ? src[i] : dst[i];
        }
        // Starting at offset 3 keeps both ends of the copy off any alignment. The three bytes
        // before it and those past 3 + n must stay untouched.
        copyRow(dst + 3, src + 3, static_cast<size_t>(n));
        EXPECT_EQ(std::memcmp(dst, want, sizeof dst), 0) << n << " bytes";
    }
}

// The kept drawing's runs put exactly what copyNonZero puts row by row:
// rows filled from edge to edge (one under the other, as one copy), rows of
// a few runs, rows of many short runs, empty rows; with every kind of clip,
// and on a target whose lines do not lie one after another.
TEST_F(MaskedCopy, KeptRunsPutWhatTheMaskedCopyPuts)
{
    constexpr int w = 96, h = 40;
    BITMAP* kept = create_bitmap_ex(8, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // 1 plus a remainder of 250 keeps every pixel outside the marked bands between 1 and
            // 250, never 0.
            uint8_t v = static_cast<uint8_t>(1 + (x * 7 + y) % 250);
            if (y >= 10 && y < 20 && (x < 5 || (x > 40 && x < 60)))
                v = 0; // a few runs
            if (y >= 20 && y < 28 && x % 3 == 0)
                v = 0; // many short runs
            if (y >= 28 && y < 31)
                v = 0; // nothing
            kept->line[y][x] = v;
        }
    struct Clip {
        bool on;
        int left, top, right, bottom;
    };
    // Right and bottom are exclusive here. The clips are: off, the whole bitmap, top and bottom
    // cut, one column off the left, one column off the right, an inner rectangle, only the top
    // five rows, and only rows 33 to 35.
    const Clip clips[] = {{false, 0, 0, w, h},    {true, 0, 0, w, h},     {true, 0, 3, w, 25}, {true, 1, 0, w, h},
                          {true, 0, 0, w - 1, h}, {true, 30, 12, 70, 35}, {true, 0, 0, w, 5},  {true, 0, 33, w, 36}};
    // The parent is eight columns wider than the target, so the sub-bitmap at x 4 has lines that
    // do not follow one another.
    BITMAP* parent = create_bitmap_ex(8, w + 8, h);
    for (bool sub : {false, true})
        for (const Clip& c : clips) {
            BITMAP* target = sub ? create_sub_bitmap(parent, 4, 0, w, h) : create_bitmap_ex(8, w, h);
            BITMAP* want = create_bitmap_ex(8, w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    target->line[y][x] = want->line[y][x] = static_cast<uint8_t>(251 + (x + y) % 4);
            // set_clip_rect takes inclusive bounds, hence one less on right and bottom.
            set_clip_rect(target, c.left, c.top, c.right - 1, c.bottom - 1);
            set_clip_state(target, c.on);
            // The wanted picture is copyNonZero of each kept row within the clip. When clipping is
            // off, the rectangle is the whole bitmap, so every row is copied in full.
            for (int y = c.top; y < c.bottom; ++y)
                copyNonZero(want->line[y] + c.left, kept->line[y] + c.left, c.right - c.left);
            NonZeroRuns runs;
            runs.take(kept, 0, h);
            runs.putOn(target);
            EXPECT_TRUE(same(target, want)) << (sub ? "sub-bitmap, " : "") << "clip " << c.on << " " << c.left << ","
                                            << c.top << "-" << c.right << "," << c.bottom;
            destroy_bitmap(want);
            destroy_bitmap(target);
        }
    destroy_bitmap(parent);
    destroy_bitmap(kept);
}

} // namespace
