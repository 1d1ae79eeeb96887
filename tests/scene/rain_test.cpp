#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <cstring>

#include "runtime/scene/rain.h"
#include "runtime/scene/scene.h"

namespace {

class RainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene = Scene::createHeadless();
        scene->setPalette(default_palette);
        ASSERT_NE(scene->colour(15), scene->colour(16));
    }
    void TearDown() override { Scene::destroy(); }
    Scene* scene = nullptr;
};

TEST_F(RainTest, DropsStartWithStaggeredLivesAndJumpWhenTheyRunOut)
{
    Rain rain;
    rain.init(RAIN_DROP_COUNT);
    ASSERT_EQ(rain.count, 60);
    struct Case {
        int drop;
        int life;
    };
    for (Case c : {Case{0, 1}, Case{7, 8}, Case{8, 1}, Case{59, 4}})
        EXPECT_EQ(rain.drops[c.drop].life, c.life) << c.drop;
    for (int i = 0; i < rain.count; ++i) {
        EXPECT_GE(rain.drops[i].x, 0);
        EXPECT_LT(rain.drops[i].x, 640);
        EXPECT_GE(rain.drops[i].y, 0);
        EXPECT_LT(rain.drops[i].y, 480);
    }

    rain.update();
    for (int i = 0; i < rain.count; ++i)
        EXPECT_EQ(rain.drops[i].life, i % 8 == 0 ? 8 : i % 8) << i;
    // Every drop jumps exactly once in 8 ticks, so after 8 the lives repeat.
    for (int t = 0; t < 7; ++t)
        rain.update();
    for (int i = 0; i < rain.count; ++i)
        EXPECT_EQ(rain.drops[i].life, (i % 8) + 1) << i;

    rain.init(3); // replaces the drops
    EXPECT_EQ(rain.count, 3);
}

TEST_F(RainTest, StreaksUseTheDarkColourForTheFirstQuarterOnly)
{
    BITMAP* target = create_bitmap_ex(8, 640, 480);
    struct Case {
        int count;
        int darkDrops;
    };
    for (Case c : {Case{3, 0}, Case{4, 1}, Case{60, 15}}) {
        clear_to_color(target, 0);
        Rain rain;
        rain.init(c.count);
        for (int i = 0; i < c.count; ++i) {
            rain.drops[i].x = 20 + 35 * i % 600;
            rain.drops[i].y = 40 + 100 * (i / 17);
        }
        rain.draw(target);
        for (int i = 0; i < c.count; ++i) {
            // The streak's top right end, drawn last where streaks cross.
            const int expected = i < c.darkDrops ? scene->colour(16) : scene->colour(15);
            const RainDrop& d = rain.drops[i];
            EXPECT_EQ(getpixel(target, d.x - 15, d.y + 35), expected) << "count " << c.count << " drop " << i;
        }
    }
    destroy_bitmap(target);
}

TEST_F(RainTest, StreakAtTheLeftEdgeIsClipped)
{
    BITMAP* target = create_bitmap_ex(8, 640, 480);
    clear_to_color(target, 0);
    Rain rain;
    rain.init(1);
    rain.drops[0].x = 0;
    rain.drops[0].y = 100;
    rain.draw(target);
    EXPECT_EQ(getpixel(target, 15, 65), scene->colour(15));
    EXPECT_EQ(getpixel(target, 0, 100), scene->colour(15));
    EXPECT_EQ(getpixel(target, 0, 130), 0) << "the lower half lies left of the bitmap";
    destroy_bitmap(target);
}

// Streaks cut by the clip are drawn from what fastline itself set at that
// place, so the rain is the same with the caches on and off: drops at every
// edge and corner, moved, on two clips and two target sizes.
TEST_F(RainTest, StreaksCutByTheClipSetTheSamePixelsAsFastline)
{
    struct Target {
        int w, h, cl, ct, cr, cb;
    };
    const Target targets[] = {{640, 480, 0, 0, 640, 480}, {640, 480, 7, 9, 600, 450}, {100, 90, 0, 0, 100, 90}};
    Rain rain;
    rain.init(40);
    for (const Target& t : targets) {
        BITMAP* with = create_bitmap_ex(8, t.w, t.h);
        BITMAP* without = create_bitmap_ex(8, t.w, t.h);
        // Cleared whole before the clip is set: clear_to_color keeps to the
        // clip, and what lies outside it is compared too.
        clear_to_color(with, 0);
        clear_to_color(without, 0);
        set_clip_rect(with, t.cl, t.ct, t.cr - 1, t.cb - 1);
        set_clip_rect(without, t.cl, t.ct, t.cr - 1, t.cb - 1);
        for (int round = 0; round < 30; ++round) {
            for (int i = 0; i < rain.count; ++i) {
                // Near an edge or a corner, a few pixels further each round.
                const int side = (i + round) % 8;
                const int along = (i * 37 + round * 11) % std::max(t.w, t.h);
                const int depth = (i * 7 + round * 3) % 45 - 5;
                int x = side < 2 ? (side == 0 ? depth : t.w - 1 - depth) : along % t.w;
                int y = side < 2 ? along % t.h : (side < 4 ? (side == 2 ? depth : t.h - 1 - depth) : along % t.h);
                if (side >= 4) { // corners
                    x = side % 2 ? depth : t.w - 1 - depth;
                    y = side < 6 ? depth : t.h - 1 - depth;
                }
                rain.drops[i].x = x;
                rain.drops[i].y = y;
            }
            // Every other round keeps the places: what was kept is used again.
            for (int again = 0; again < 2; ++again) {
                clear_to_color(with, 0);
                clear_to_color(without, 0);
                scene->setFrameCaches(true);
                rain.draw(with);
                scene->setFrameCaches(false);
                rain.draw(without);
                scene->setFrameCaches(true);
                bool same = true, drawn = false;
                for (int y = 0; y < t.h; ++y) {
                    same = same && std::memcmp(with->line[y], without->line[y], t.w) == 0;
                    for (int x = 0; x < t.w && !drawn; ++x)
                        drawn = with->line[y][x] != 0;
                }
                ASSERT_TRUE(same) << t.w << "x" << t.h << " clip " << t.cl << " round " << round;
                ASSERT_TRUE(drawn) << "the rain drew nothing, round " << round;
            }
        }
        destroy_bitmap(with);
        destroy_bitmap(without);
    }
}

} // namespace
