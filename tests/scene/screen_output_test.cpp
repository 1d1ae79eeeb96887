#include <gtest/gtest.h>

#include <allegro.h>

#include <cstdint>
#include <random>
#include <string>

#include "runtime/scene/screen_output.h"
#include "support/bitmap_compare.h"

namespace {

// The game's screen output copying to a memory bitmap that stands for the
// screen, fed frames that differ from the one shown last in the ways frames
// do: nothing, one pixel, thin slanted streaks all over (the rain), boxes,
// whole rows and columns, the edges and corners, a whole new frame.
class ScreenOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        back = create_bitmap_ex(8, kW, kH);
        screen = create_bitmap_ex(8, kW, kH);
        ASSERT_TRUE(back && screen);
        clear_to_color(back, 0);
        clear_to_color(screen, 0);
    }
    void TearDown() override
    {
        destroy_bitmap(back);
        destroy_bitmap(screen);
    }

    void streak(int cx, int cy, int c)
    {
        for (int y = -35; y <= 35; ++y)
            putpixel(back, cx + 15 - (y + 35) * 30 / 70, cy + y, c);
    }

    // A width that is not a whole number of blocks, as a bitmap may have.
    static constexpr int kW = 630, kH = 470;
    BITMAP* back = nullptr;
    BITMAP* screen = nullptr;
};

TEST_F(ScreenOutputTest, EveryShowLeavesTheScreenHoldingTheBackBuffer)
{
    AllegroScreenOutput out(screen);
    std::mt19937 random(7);
    auto any = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int frame = 0; frame < 400; ++frame) {
        std::string what;
        switch (frame % 7) {
        case 0: what = "nothing"; break;
        case 1:
            what = "one pixel";
            putpixel(back, any(kW), any(kH), any(256));
            break;
        case 2:
            what = "streaks";
            for (int i = 0; i < 16; ++i)
                streak(any(kW), any(kH), any(256));
            break;
        case 3:
            what = "boxes";
            for (int i = 0; i < 5; ++i) {
                const int x = any(kW), y = any(kH);
                rectfill(back, x, y, x + any(120), y + any(90), any(256));
            }
            break;
        case 4:
            what = "a row and a column";
            hline(back, 0, any(kH), kW - 1, any(256));
            vline(back, any(kW), 0, kH - 1, any(256));
            break;
        case 5:
            what = "the corners";
            for (int x : {0, kW - 1})
                for (int y : {0, kH - 1})
                    putpixel(back, x, y, any(256));
            break;
        default:
            what = "a new frame";
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    back->line[y][x] = static_cast<uint8_t>(random());
            break;
        }
        out.show(back, kW, kH);
        ASSERT_EQ(firstDifference(back, screen), "") << "frame " << frame << ": " << what;
    }
}

TEST_F(ScreenOutputTest, OnlyWhatDiffersIsCopied)
{
    AllegroScreenOutput out(screen);
    out.show(back, kW, kH); // the first show copies the whole frame
    ASSERT_EQ(out.pixelsCopied(), static_cast<uint64_t>(kW) * kH);

    uint64_t before = out.pixelsCopied();
    out.show(back, kW, kH);
    EXPECT_EQ(out.pixelsCopied(), before) << "the same frame again";

    // A pixel: one block of 32 columns by 16 rows at most.
    before = out.pixelsCopied();
    putpixel(back, 317, 233, 9);
    out.show(back, kW, kH);
    EXPECT_GT(out.pixelsCopied(), before);
    EXPECT_LE(out.pixelsCopied() - before, 32u * 16u);

    // Sixteen streaks over most rows: their blocks, not the rows.
    std::mt19937 random(3);
    before = out.pixelsCopied();
    for (int i = 0; i < 16; ++i)
        streak(40 + static_cast<int>(random() % 550), 40 + static_cast<int>(random() % 390), 5);
    out.show(back, kW, kH);
    EXPECT_LT(out.pixelsCopied() - before, static_cast<uint64_t>(kW) * kH / 4);
    EXPECT_EQ(firstDifference(back, screen), "");
}

} // namespace
