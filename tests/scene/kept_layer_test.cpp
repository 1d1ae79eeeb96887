// The kept layer puts on the target exactly what the drawing itself would:
// each drawing of a table (index 0 and 255 among its colours, text, shapes cut
// by the target's edges and clipping rectangle) is drawn straight onto one
// copy of a noisy background and through the kept layer onto another, first
// when it is kept and then from what was kept, over a background that changed.

#include <gtest/gtest.h>

#include <allegro.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/scene/kept_layer.h"
#include "runtime/scene/masked_copy.h"
#include "runtime/scene/scene.h"

namespace {

// Every pixel of an 8-bit bitmap, whatever its clipping.
void noise(BITMAP* b, int seed)
{
    unsigned v = 2166136261u ^ static_cast<unsigned>(seed);
    for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x) {
            v = v * 1103515245u + 12345u;
            b->line[y][x] = static_cast<unsigned char>((v >> 16) & 0xFF);
        }
}

void copyAll(BITMAP* from, BITMAP* to)
{
    for (int y = 0; y < from->h; ++y)
        std::memcpy(to->line[y], from->line[y], static_cast<size_t>(from->w));
}

// The first differing byte as "x,y", or "" when the two are the same.
std::string difference(BITMAP* a, BITMAP* b)
{
    const int bytes = a->w * ((bitmap_color_depth(a) + 7) / 8);
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < bytes; ++x)
            if (a->line[y][x] != b->line[y][x])
                return std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a->line[y][x]) + " wanted " +
                       std::to_string(b->line[y][x]);
    return "";
}

struct Clip {
    const char* name;
    bool on;
    int x1, y1, x2, y2; // as set_clip_rect takes them
};

// Clipping off is left to the test that keeps within the bitmap.
const Clip clips[] = {
    {"whole", true, 0, 0, 639, 479},
    {"middle", true, 100, 50, 400, 300},
    {"one pixel", true, 320, 240, 320, 240},
    {"edges", true, 0, 0, 19, 479},
};

struct Drawing {
    const char* name;
    std::function<void(BITMAP*)> paint;
};

const std::vector<Drawing>& drawings()
{
    static const std::vector<Drawing> table = {
        {"nothing", [](BITMAP*) {}},
        {"grid of index 0",
         [](BITMAP* b) {
             for (int x = 20; x <= 620; x += 20)
                 vline(b, x, 15, 465, 0);
             for (int y = 15; y <= 465; y += 18)
                 hline(b, 20, y, 620, 0);
         }},
        {"boxes of 255 and 0 side by side",
         [](BITMAP* b) {
             rectfill(b, 10, 10, 40, 30, 255);
             rectfill(b, 41, 10, 70, 30, 0);
             rectfill(b, 30, 20, 50, 60, 7);
         }},
        {"single pixels of every kind",
         [](BITMAP* b) {
             putpixel(b, 0, 0, 0);
             putpixel(b, 1, 0, 255);
             putpixel(b, 639, 479, 0);
             putpixel(b, 638, 479, 1);
             putpixel(b, 7, 8, 128);
             putpixel(b, 8, 8, 0);
         }},
        {"text on no background",
         [](BITMAP* b) {
             textout_centre_ex(b, font, "NO_GO", 500, 1, 3, -1);
             textout_ex(b, font, "ID: ???", 1, 470, 0, -1);
             textout_ex(b, font, "255", 600, 240, 255, -1);
         }},
        {"text on a background of 0", [](BITMAP* b) { textout_ex(b, font, "on zero", 200, 200, 9, 0); }},
        {"shapes past every edge",
         [](BITMAP* b) {
             rectfill(b, -50, -50, 30, 30, 4);
             rect(b, 600, 440, 700, 520, 0);
             line(b, -10, 470, 660, 10, 5);
             circlefill(b, 320, 240, 60, 0);
         }},
        {"a full screen of 0", [](BITMAP* b) { rectfill(b, 0, 0, 639, 479, 0); }},
    };
    return table;
}

class KeptLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Scene::createHeadless(), nullptr);
        target = create_bitmap_ex(8, 640, 480);
        want = create_bitmap_ex(8, 640, 480);
    }
    void TearDown() override
    {
        drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0);
        destroy_bitmap(target);
        destroy_bitmap(want);
        Scene::destroy();
    }

    void setClip(BITMAP* b, const Clip& c)
    {
        set_clip_rect(b, c.x1, c.y1, c.x2, c.y2);
        set_clip_state(b, c.on);
    }

    // One frame over the background of seed: straight onto want, through the
    // layer onto target; "" when they match.
    std::string frame(KeptLayer& layer, const std::vector<int32_t>& key, const std::function<void(BITMAP*)>& paint,
                      int seed)
    {
        noise(want, seed);
        copyAll(want, target);
        paint(want);
        layer.draw(target, key, paint);
        return difference(target, want);
    }

    BITMAP* target = nullptr;
    BITMAP* want = nullptr;
};

TEST_F(KeptLayerTest, EveryDrawingIsTheSameKeptAndCopiedUnderEveryClip)
{
    int seed = 1;
    for (const Clip& c : clips) {
        setClip(target, c);
        setClip(want, c);
        for (const Drawing& d : drawings()) {
            KeptLayer layer;
            const std::vector<int32_t> key = {1, 2, 3};
            EXPECT_EQ(frame(layer, key, d.paint, seed++), "") << c.name << " / " << d.name << " (kept)";
            EXPECT_TRUE(layer.holding()) << d.name;
            for (int again = 0; again < 2; ++again)
                EXPECT_EQ(frame(layer, key, d.paint, seed++), "") << c.name << " / " << d.name << " (copied)";
            EXPECT_EQ(layer.builds(), 1u) << c.name << " / " << d.name;
        }
    }
}

TEST_F(KeptLayerTest, ANewKeyDrawsAgainAnotherClipCutsWhatIsKept)
{
    KeptLayer layer;
    int colour = 0;
    const auto paint = [&colour](BITMAP* b) { rectfill(b, 5, 5, 300, 200, colour); };
    std::vector<int32_t> key = {colour};
    EXPECT_EQ(frame(layer, key, paint, 1), "");
    colour = 200;
    key = {colour};
    EXPECT_EQ(frame(layer, key, paint, 2), "");
    EXPECT_EQ(layer.builds(), 2u);

    // Same key, the target cut to another rectangle: the kept drawing is
    // put within it, as the painting would be.
    setClip(target, clips[2]);
    setClip(want, clips[2]);
    EXPECT_EQ(frame(layer, key, paint, 3), "");
    // Clipping off again, with the rectangle left as it was.
    set_clip_state(target, 0);
    set_clip_state(want, 0);
    EXPECT_EQ(frame(layer, key, paint, 4), "");
    EXPECT_EQ(frame(layer, key, paint, 5), "");
    EXPECT_EQ(layer.builds(), 2u);
}

TEST_F(KeptLayerTest, ATargetOfAnotherSizeOrADroppedLayerDrawsAgain)
{
    KeptLayer layer;
    const auto paint = [](BITMAP* b) {
        rectfill(b, 0, 0, 1000, 1000, 0);
        textout_ex(b, font, "corner", 250, 170, 12, -1);
    };
    const std::vector<int32_t> key = {7};
    // The layer drawn on `on`, noised first, against paint on a copy of it.
    const auto drawnAsPainted = [&](BITMAP* on, BITMAP* want, int seed) {
        noise(on, seed);
        copyAll(on, want);
        paint(want);
        layer.draw(on, key, paint);
        return difference(on, want);
    };
    EXPECT_EQ(frame(layer, key, paint, 1), "");
    BITMAP* small = create_bitmap_ex(8, 320, 200);
    BITMAP* smallWant = create_bitmap_ex(8, 320, 200);
    EXPECT_EQ(drawnAsPainted(small, smallWant, 9), "");
    EXPECT_EQ(layer.builds(), 2u);
    // A sub-bitmap of the big target, the same size as the small one.
    BITMAP* sub = create_sub_bitmap(target, 100, 100, 320, 200);
    EXPECT_EQ(drawnAsPainted(sub, smallWant, 10), "");
    EXPECT_EQ(layer.builds(), 2u);
    destroy_bitmap(sub);
    destroy_bitmap(small);
    destroy_bitmap(smallWant);

    // A width that is no multiple of 64, drawn to its last pixel.
    BITMAP* odd = create_bitmap_ex(8, 101, 37);
    BITMAP* oddWant = create_bitmap_ex(8, 101, 37);
    for (int seed = 11; seed <= 12; ++seed)
        EXPECT_EQ(drawnAsPainted(odd, oddWant, seed), "") << seed;
    EXPECT_EQ(layer.builds(), 3u);
    destroy_bitmap(odd);
    destroy_bitmap(oddWant);

    layer.drop();
    EXPECT_FALSE(layer.holding());
    EXPECT_EQ(frame(layer, key, paint, 2), "");
    EXPECT_EQ(layer.builds(), 4u);
}

TEST_F(KeptLayerTest, ADrawingThatReadsTheTargetIsDrawnEveryFrame)
{
    // A box in the colour after the one that lies at the corner.
    const auto reads = [](BITMAP* b) {
        rectfill(b, 100, 100, 150, 110, (getpixel(b, 0, 0) + 1) & 0xFF);
        rectfill(b, 300, 300, 310, 310, 0);
    };
    KeptLayer layer;
    const std::vector<int32_t> key = {1};
    for (int seed = 1; seed <= 3; ++seed)
        EXPECT_EQ(frame(layer, key, reads, seed), "") << seed;
    EXPECT_FALSE(layer.holding());
    EXPECT_EQ(layer.builds(), 1u); // found out once, not tried again for the same key

    // The same drawing in the exclusive-or mode.
    const auto xorBox = [](BITMAP* b) { rectfill(b, 10, 10, 200, 100, 0x5A); };
    KeptLayer other;
    drawing_mode(DRAW_MODE_XOR, nullptr, 0, 0);
    for (int seed = 1; seed <= 2; ++seed)
        EXPECT_EQ(frame(other, key, xorBox, seed), "") << seed;
    EXPECT_EQ(other.builds(), 0u);
    drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0);
    EXPECT_EQ(frame(other, key, xorBox, 3), "");
    EXPECT_EQ(other.builds(), 1u);
}

TEST_F(KeptLayerTest, WithTheCachesOffOrOnAnotherKindOfBitmapItOnlyDraws)
{
    KeptLayer layer;
    int calls = 0;
    const auto paint = [&calls](BITMAP* b) {
        ++calls;
        rectfill(b, 1, 1, 50, 50, 3);
    };
    const std::vector<int32_t> key = {1};
    Scene::instance()->setFrameCaches(false);
    EXPECT_EQ(frame(layer, key, paint, 1), "");
    EXPECT_EQ(layer.builds(), 0u);
    EXPECT_EQ(calls, 2); // want's and target's
    Scene::instance()->setFrameCaches(true);

    BITMAP* deep = create_bitmap_ex(16, 64, 64);
    BITMAP* deepWant = create_bitmap_ex(16, 64, 64);
    clear_to_color(deep, makecol16(10, 200, 30));
    clear_to_color(deepWant, makecol16(10, 200, 30));
    paint(deepWant);
    layer.draw(deep, key, paint);
    EXPECT_EQ(difference(deep, deepWant), "");
    EXPECT_EQ(layer.builds(), 0u);
    destroy_bitmap(deep);
    destroy_bitmap(deepWant);
}

} // namespace
