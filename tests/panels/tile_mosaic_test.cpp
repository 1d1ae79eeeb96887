#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/game_random.h"
#include "runtime/panels/tile_mosaic.h"
#include "runtime/panels/tile_raster.h"
#include "runtime/scene/masked_copy.h"
#include "runtime/scene/scene.h"
#include "support/bitmap_compare.h"
#include "support/scene_datafile.h"
#include "support/test_env.h"

namespace {

class TileMosaicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        seedGameRandom(1234);
        scene = Scene::createHeadless();
        ASSERT_NE(scene, nullptr);
        target = create_bitmap(640, 480);
        clear_to_color(target, 0);
    }
    void TearDown() override
    {
        scene->attachDatafile(nullptr, "");
        Scene::destroy();
        destroy_bitmap(target);
    }

    static int updatesUntil(TileMosaic& m, int wanted, int limit = 1000)
    {
        for (int n = 1; n <= limit; ++n) {
            m.update();
            if (m.state() == wanted)
                return n;
        }
        return -1;
    }

    Scene* scene = nullptr;
    BITMAP* target = nullptr;
};

TEST_F(TileMosaicTest, DialogueBoxAssemblesOn61stUpdateAndVanishes52AfterDisperse)
{
    TileMosaic m;
    m.setRect(20, 20, 600, 100);
    ASSERT_EQ(m.tileCount(), 600);
    EXPECT_EQ(m.columns, 60);
    EXPECT_EQ(m.rows, 10);
    // Numbered row by row from the top-left corner.
    std::set<std::pair<int, int>> homes;
    for (int i = 0; i < m.tileCount(); ++i)
        homes.insert({m.tiles[i]->homeX, m.tiles[i]->homeY});
    EXPECT_EQ(m.tiles[61]->homeX, 30);
    EXPECT_EQ(m.tiles[61]->homeY, 30);
    EXPECT_EQ(homes.size(), 600u);

    m.start();
    EXPECT_EQ(m.state(), TileMosaic::ASSEMBLING);
    EXPECT_EQ(updatesUntil(m, TileMosaic::COMPLETE), 61);
    for (auto& t : m.tiles)
        EXPECT_TRUE(t->shown);
    // The shuffled tiles still cover every home place once.
    std::set<std::pair<int, int>> after;
    for (auto& t : m.tiles)
        after.insert({t->homeX, t->homeY});
    EXPECT_EQ(after, homes);

    for (int i = 0; i < 40; ++i)
        m.update(); // wobbling while complete
    EXPECT_EQ(m.state(), TileMosaic::COMPLETE);

    m.disperse();
    EXPECT_EQ(updatesUntil(m, TileMosaic::HIDDEN), 52);
    for (auto& t : m.tiles)
        EXPECT_FALSE(t->shown);

    // Hidden: nothing moves, nothing is drawn.
    int x0 = m.tiles[0]->x;
    for (int i = 0; i < 10; ++i)
        m.update();
    EXPECT_EQ(m.tiles[0]->x, x0);
    m.draw(target);
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(getpixel(target, x, y), 0);
}

TEST_F(TileMosaicTest, ShapesSmallerThanATileHaveNoTilesAndCompleteAtOnce)
{
    struct Case {
        int w, h, tiles;
    };
    const Case cases[] = {{9, 100, 0}, {100, 9, 0}, {0, 0, 0}, {-20, -20, 0}, {10, 10, 1}, {80, 80, 64}};
    for (const Case& c : cases) {
        TileMosaic m;
        m.setRect(0, 0, c.w, c.h);
        EXPECT_EQ(m.tileCount(), c.tiles) << c.w << "x" << c.h;
        m.start();
        m.update();
        if (c.tiles == 0) {
            EXPECT_EQ(m.state(), TileMosaic::COMPLETE) << c.w << "x" << c.h;
        }
    }
}

TEST_F(TileMosaicTest, ExplodeWithoutWobbleOnlyShufflesTheTiles)
{
    TileMosaic m;
    m.setRect(0, 0, 200, 100);
    m.start();
    updatesUntil(m, TileMosaic::COMPLETE);
    m.setWobble(false);
    struct Snapshot {
        MosaicTile* tile;
        int vx, vy, ox, oy;
    };
    std::vector<Snapshot> before;
    for (auto& t : m.tiles)
        before.push_back({t.get(), t->vx, t->vy, t->offsetX, t->offsetY});

    m.explode(5, 100, 50, 0);

    bool orderChanged = false;
    for (size_t i = 0; i < before.size(); ++i)
        orderChanged |= m.tiles[i].get() != before[i].tile;
    EXPECT_TRUE(orderChanged);
    for (const Snapshot& s : before) {
        EXPECT_EQ(s.tile->vx, s.vx);
        EXPECT_EQ(s.tile->vy, s.vy);
        EXPECT_EQ(s.tile->offsetX, s.ox);
        EXPECT_EQ(s.tile->offsetY, s.oy);
    }
}

TEST_F(TileMosaicTest, ExplodeThrowsTilesAwayFromTheCentreInProportionToDistance)
{
    // With strength 1 the random parts of mode 1 vanish: the offset is the
    // half Manhattan distance, signed away from the centre.
    TileMosaic m;
    m.setRect(0, 0, 100, 100);
    m.start();
    m.explode(1, 50, 50, 1);
    for (auto& t : m.tiles) {
        const int d = (std::abs(t->x - 50) + std::abs(t->y - 50)) / 2;
        const int sx = t->x < 50 ? -1 : 1, sy = t->y < 50 ? -1 : 1;
        EXPECT_EQ(t->offsetX, d * sx);
        EXPECT_EQ(t->offsetY, d * sy);
        EXPECT_EQ(t->vx, t->offsetX / 10 + 1);
        EXPECT_EQ(t->vy, t->offsetY / 10 + 1);
    }
    // Mode 0 keeps the sign for tiles far from the centre.
    m.start();
    m.explode(3, 50, 50, 0);
    for (auto& t : m.tiles) {
        if (t->x == 0 && t->y == 0) {
            EXPECT_LT(t->offsetX, 0);
            EXPECT_LT(t->offsetY, 0);
        }
        if (t->x == 90 && t->y == 90) {
            EXPECT_GT(t->offsetX, 0);
            EXPECT_GT(t->offsetY, 0);
        }
    }
}

TEST_F(TileMosaicTest, VelocityIsLimitedOnlyTowardTheTarget)
{
    // One tile at home 0,0; without wobble its target is home, so the error is
    // minus its position.
    struct Case {
        int x, vx, limit, wantVx;
    };
    const Case cases[] = {
        {-5, 0, 4, 1},                 // accelerates toward home
        {-5, 10, 4, 4},                // moving toward home faster than the limit: cut
        {5, 10, 4, 9},                 // moving away faster than the limit: slowed by one
        {5, -10, 4, -4},               // toward home from the other side: cut
        {0, 3, 4, 2},                  // at the target: one step toward rest
        {0, -3, 4, -2},  {0, 3, 0, 3}, // no limit: keeps its speed at the target
        {-5, 10, 0, 11},               // no limit: no cut either
    };
    for (const Case& c : cases) {
        TileMosaic m;
        m.setRect(0, 0, 10, 10);
        m.start();
        m.setWobble(false);
        m.setWobbleAmount(c.limit);
        MosaicTile& t = *m.tiles[0];
        t.x = c.x;
        t.vx = c.vx;
        m.update(); // shows the tile and runs the first movement step
        EXPECT_EQ(t.vx, c.wantVx) << "x " << c.x << " vx " << c.vx << " limit " << c.limit;
        EXPECT_EQ(t.x, c.x + c.wantVx);
        EXPECT_EQ(t.y, 0);
        EXPECT_EQ(t.offsetX, 0);
    }
}

TEST_F(TileMosaicTest, WobbleSettingAndCalmingDown)
{
    TileMosaic m;
    m.setRect(0, 0, 50, 50);
    m.setWobbleAmount(7);
    m.setWobble(true); // already on: the limit stays
    EXPECT_EQ(m.wobbleAmount, 7);
    m.setWobble(false);
    m.setWobble(true);
    EXPECT_EQ(m.wobbleAmount, 4);

    m.start();
    m.setWobble(false);
    m.setWobbleAmount(3);
    std::vector<int> amounts;
    for (int tick = 1; tick <= 75; ++tick) {
        m.update();
        if (tick % 15 == 0)
            amounts.push_back(m.wobbleAmount);
        if (tick == 14) {
            EXPECT_EQ(m.wobbleAmount, 3);
        }
    }
    EXPECT_EQ(amounts, (std::vector<int>{2, 1, 0, 0, 0}));

    // Wobbling tiles stay near home: offsets within 2 pixels.
    m.setWobble(true);
    for (int i = 0; i < 30; ++i)
        m.update();
    for (auto& t : m.tiles) {
        EXPECT_LE(std::abs(t->offsetX), 2);
        EXPECT_LE(std::abs(t->offsetY), 2);
    }
}

TEST_F(TileMosaicTest, PictureMosaicHasOneTilePerNonZeroPixel)
{
    BITMAP* pic = create_bitmap(3, 2);
    clear_to_color(pic, 0);
    putpixel(pic, 0, 1, 40);
    putpixel(pic, 2, 0, 41);
    putpixel(pic, 2, 1, 42);
    MemoryDatafile df;
    df.object("HERO_07", DAT_BITMAP, pic);
    scene->attachDatafile(df.data(), "test.dat");

    TileMosaic m;
    m.setShape(100, 50, "hero_07", 7, 7);
    ASSERT_EQ(m.tileCount(), 3);
    // Scanned column by column.
    struct Want {
        int homeX, homeY, colour;
    };
    const Want want[] = {{100, 57, 40}, {114, 50, 41}, {114, 57, 42}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.tiles[i]->homeX, want[i].homeX);
        EXPECT_EQ(m.tiles[i]->homeY, want[i].homeY);
        EXPECT_EQ(m.tiles[i]->colour, want[i].colour);
        EXPECT_FALSE(m.tiles[i]->shown);
    }
    EXPECT_EQ(m.width, 0);
    EXPECT_EQ(m.columns, 0);

    // An unknown picture leaves the tiles as they were.
    m.setShape(0, 0, "NO_SUCH_PICTURE", 5, 5);
    EXPECT_EQ(m.tileCount(), 3);
    EXPECT_EQ(m.tiles[0]->homeX, 100);
    scene->attachDatafile(nullptr, "");
    destroy_bitmap(pic);
}

TEST_F(TileMosaicTest, TileColoursByShape)
{
    // A palette that is not the game's: rectangle tiles still use 82 and 159,
    // picture tiles their pixel's index and the table's light grey outline.
    scene->setPalette(default_palette);
    BITMAP* pic = create_bitmap(1, 1);
    putpixel(pic, 0, 0, 40);
    MemoryDatafile df;
    df.object("PIC", DAT_BITMAP, pic);
    scene->attachDatafile(df.data(), "test.dat");

    TileMosaic rectMosaic, picMosaic;
    rectMosaic.setRect(100, 100, 10, 10);
    picMosaic.setShape(300, 100, "PIC", 10, 10);
    for (TileMosaic* m : {&rectMosaic, &picMosaic}) {
        m->start();
        m->setWobble(false);
        m->update();
        m->draw(target);
    }
    ASSERT_NE(scene->colour(18), 0);
    struct Probe {
        int x, y, want;
    };
    const Probe probes[] = {
        {99, 99, TileMosaic::RECT_OUTLINE},   // outline one pixel up and left
        {112, 112, TileMosaic::RECT_OUTLINE}, // and three right and down
        {105, 105, TileMosaic::RECT_FILL},
        {111, 111, TileMosaic::RECT_FILL},
        {113, 105, 0},
        {299, 99, scene->colour(18)},
        {305, 105, 40},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(getpixel(target, p.x, p.y), p.want) << p.x << "," << p.y;
    scene->attachDatafile(nullptr, "");
    destroy_bitmap(pic);
}

TEST_F(TileMosaicTest, HideAndResetStopAtOnce)
{
    TileMosaic m;
    m.setRect(0, 0, 100, 100);
    m.setAssembleSpeed(2);
    m.start();
    m.update();
    m.hide();
    EXPECT_EQ(m.state(), TileMosaic::HIDDEN);
    m.update();
    EXPECT_EQ(m.counter, 2);
    m.start();
    m.setWobble(false);
    m.update();
    m.reset();
    EXPECT_EQ(m.state(), TileMosaic::HIDDEN);
    EXPECT_TRUE(m.wobble);
    EXPECT_EQ(m.counter, 0);
    EXPECT_EQ(m.tickCount, 0);
    EXPECT_EQ(m.assembleSpeed, 2); // speeds are kept
}

// The version a report keys the tiles on, with the bounds from the same
// pass: the same version means the same drawing, and a drawing that differs
// has moved the version on.
TEST_F(TileMosaicTest, DrawingVersionFollowsTheDrawingAndGivesTheBounds)
{
    seedGameRandom(3);
    TileMosaic m;
    m.setRect(20, 20, 120, 50);
    BITMAP* before = create_bitmap_ex(8, 200, 120);
    BITMAP* now = create_bitmap_ex(8, 200, 120);
    clear_to_color(before, 0);
    PixelRect box;
    uint64_t version = m.drawingVersion(box);
    EXPECT_EQ(box.width, 0);
    int changes = 0, stills = 0;
    for (int n = 0; n < 260; ++n) {
        if (n == 5)
            m.start();
        if (n == 100)
            m.explode(4, 80, 45, 1);
        if (n == 160)
            m.disperse();
        if (n == 230)
            m.start();
        m.update();
        clear_to_color(now, 0);
        m.draw(now);
        const uint64_t next = m.drawingVersion(box);
        const PixelRect want = m.bounds();
        EXPECT_TRUE(box.x == want.x && box.y == want.y && box.width == want.width && box.height == want.height)
            << "tick " << n;
        const bool drawingChanged = !firstDifference(before, now).empty();
        if (drawingChanged) {
            EXPECT_NE(next, version) << "tick " << n;
        }
        (next == version ? stills : changes) += 1;
        version = next;
        blit(now, before, 0, 0, 0, 0, now->w, now->h);
    }
    EXPECT_EQ(m.drawingVersion(), version); // asked again, nothing changed
    EXPECT_GT(changes, 50);
    EXPECT_GT(stills, 50); // the wobble moves the tiles on one tick in three
    destroy_bitmap(before);
    destroy_bitmap(now);
}

// ---- drawing with the frame caches on: the same bytes as Allegro's

// A target to draw on: a bitmap of its own or a sub-bitmap of a larger one,
// with or without a clipping rectangle.
struct Target {
    const char* what;
    int w, h;
    bool sub;     // a sub-bitmap at (13, 7) of a bitmap 40 pixels larger
    int clip[4];  // set_clip_rect corners; {0, 0, -1, -1} for none
    bool clipOff; // clipping switched off (the bitmap's edges still hold)
};

class MosaicDrawing {
public:
    explicit MosaicDrawing(const Target& t) : target(t)
    {
        if (t.sub) {
            parent = create_bitmap_ex(8, t.w + 40, t.h + 40);
            fillNoise(parent, 5);
            bmp = create_sub_bitmap(parent, 13, 7, t.w, t.h);
        } else {
            bmp = create_bitmap_ex(8, t.w, t.h);
        }
        under = create_bitmap_ex(8, t.w, t.h);
        fillNoise(under, 77);
        allegroFrame = create_bitmap_ex(8, t.w, t.h);
        if (t.clip[2] >= 0)
            set_clip_rect(bmp, t.clip[0], t.clip[1], t.clip[2], t.clip[3]);
        if (t.clipOff)
            set_clip_state(bmp, 0);
    }
    ~MosaicDrawing()
    {
        destroy_bitmap(bmp);
        if (parent)
            destroy_bitmap(parent);
        destroy_bitmap(under);
        destroy_bitmap(allegroFrame);
    }
    // Draws m both ways over the same picture, the cached way twice (the
    // second from what the first kept); "" when the frames are the same.
    std::string compare(const TileMosaic& m)
    {
        Scene* scene = Scene::instance();
        blit(under, bmp, 0, 0, 0, 0, under->w, under->h);
        scene->setFrameCaches(false);
        m.draw(bmp);
        blit(bmp, allegroFrame, 0, 0, 0, 0, bmp->w, bmp->h);
        scene->setFrameCaches(true);
        for (const char* way : {"drawn", "kept"}) {
            blit(under, bmp, 0, 0, 0, 0, under->w, under->h);
            m.draw(bmp);
            const std::string diff = firstDifference(allegroFrame, bmp);
            if (!diff.empty())
                return std::string(way) + ": " + diff;
        }
        return "";
    }

    const Target& target;
    BITMAP* parent = nullptr;
    BITMAP* bmp = nullptr;
    BITMAP* under = nullptr;
    BITMAP* allegroFrame = nullptr;
};

const Target TARGETS[] = {
    {"whole screen", 640, 480, false, {0, 0, -1, -1}, false},
    {"clip through the tiles", 640, 480, false, {37, 23, 401, 95}, false},
    {"clip of one pixel", 640, 480, false, {100, 60, 100, 60}, false},
    {"smaller than the box", 300, 70, false, {0, 0, -1, -1}, false},
    {"sub-bitmap with a clip", 500, 200, true, {5, 30, 480, 180}, false},
};

// Runs the mosaic's whole life, comparing every frame on every target (or on
// the first alone: the kept drawing then serves one target frame after frame).
void expectSameFramesOnEveryTarget(TileMosaic& m, const std::function<void(int)>& tick, int ticks,
                                   const std::string& what, bool firstTargetOnly = false)
{
    std::vector<std::unique_ptr<MosaicDrawing>> drawings;
    for (const Target& t : TARGETS) {
        drawings.push_back(std::make_unique<MosaicDrawing>(t));
        if (firstTargetOnly)
            break;
    }
    int mismatches = 0;
    for (int n = 0; n < ticks; ++n) {
        tick(n);
        for (auto& d : drawings) {
            const std::string diff = d->compare(m);
            if (!diff.empty() && mismatches++ < 5)
                ADD_FAILURE() << what << ", " << d->target.what << ", tick " << n << ": " << diff;
        }
    }
    EXPECT_EQ(mismatches, 0) << what;
}

TEST_F(TileMosaicTest, CachedDrawingMatchesAllegroThroughARectangleMosaicsLife)
{
    struct Case {
        const char* what;
        int x, y, w, h, tile;
    };
    const Case cases[] = {
        {"dialogue box", 20, 20, 600, 100, 10},
        {"save-slot box", 345, 200, 80, 80, 10},
        {"box over the edges", -6, -4, 660, 80, 10},
        {"tiles of 4 (8 wide with outline)", 30, 10, 120, 60, 4},
        {"tiles of 5", 30, 10, 120, 60, 5},
        {"tiles of 12 (16 wide)", 30, 10, 120, 60, 12},
        {"tiles of 13 (wider than 16)", 30, 10, 130, 65, 13},
        {"tiles of 1", 50, 40, 20, 10, 1},
    };
    {
        for (const Case& c : cases) {
            for (bool oneTarget : {false, true}) {
                seedGameRandom(7);
                TileMosaic m;
                m.tileWidth = m.tileHeight = c.tile;
                m.setRect(c.x, c.y, c.w, c.h);
                m.start();
                expectSameFramesOnEveryTarget(
                    m,
                    [&](int n) {
                        if (n == 90)
                            m.explode(6, c.x + c.w / 2, c.y + c.h / 2, 0);
                        if (n == 120)
                            m.setWobble(false);
                        if (n == 150)
                            m.disperse();
                        m.update();
                    },
                    230, c.what, oneTarget);
                EXPECT_EQ(m.state(), TileMosaic::HIDDEN) << c.what;
            }
        }
    }
}

TEST_F(TileMosaicTest, CachedDrawingMatchesAllegroWithClippingOff)
{
    // Allegro does not cut to the edges then: the tiles stay well inside.
    const Target off = {"clipping off", 640, 480, false, {0, 0, -1, -1}, true};
    MosaicDrawing d(off);
    seedGameRandom(9);
    TileMosaic m;
    m.setRect(100, 100, 300, 100);
    m.start();
    for (int n = 0; n < 80; ++n) {
        m.update();
        ASSERT_EQ(d.compare(m), "") << n;
    }
}

TEST_F(TileMosaicTest, CachedDrawingMatchesAllegroForTheTitlePicture)
{
    // The title's own picture, palette and outline colour, with its settings:
    // assembling faster and faster, both explosions, calming down, dispersing.
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(treeDir());
    scene->loadDatafile("title.dat");
    scene->setPaletteByName("TITLE_PAL");
    std::filesystem::current_path(back);
    TileMosaic m;
    m.setShape(200, 30, "HERO_07", 7, 7);
    ASSERT_GT(m.tileCount(), 100);
    m.setWobbleAmount(10);
    m.setAssembleSpeed(1);
    m.start();
    int speed = 1, wobble = 10;
    expectSameFramesOnEveryTarget(
        m,
        [&](int n) {
            if (m.state() == TileMosaic::ASSEMBLING && n % 5 == 4)
                m.setAssembleSpeed(++speed);
            if (n == 120)
                m.explode(4, 320, 240, 1);
            if (n == 120 || n == 260)
                m.setWobbleAmount(wobble = 40);
            if (n == 260)
                m.explode(4, 300, 200, -1);
            if (n > 130 && n % 20 == 0 && wobble > 2)
                m.setWobbleAmount(wobble -= wobble > 30 ? 2 : 1);
            if (n == 330) {
                m.setDisperseSpeed(30);
                m.disperse();
            }
            m.update();
        },
        400, "title picture");
    EXPECT_EQ(m.state(), TileMosaic::HIDDEN);
    // A palette in which the outline's colour is index 0 draws it as 0 too.
    RGB black[PAL_SIZE] = {};
    PALETTE pal;
    for (int i = 0; i < PAL_SIZE; ++i)
        pal[i] = black[i];
    scene->setPalette(pal);
    ASSERT_EQ(scene->colour(18), 0);
    m.start();
    expectSameFramesOnEveryTarget(
        m, [&](int) { m.update(); }, 40, "title picture, black palette");
}

TEST_F(TileMosaicTest, OutlinedRectanglesMatchAllegroAtTheClipEdges)
{
    // Corners in either order, degenerate sizes, and every position against
    // a clip of 10 x 8: the fast rectangle writes what rectfill and rect write.
    BITMAP* a = create_bitmap_ex(8, 40, 30);
    BITMAP* b = create_bitmap_ex(8, 40, 30);
    const int sizes[][2] = {{0, 0}, {1, 0}, {0, 3}, {1, 1}, {5, 2}, {13, 13}, {-4, 6}, {7, -3}};
    // How the rectangles lay against the clip: wholly inside, cut, wholly outside.
    int inside = 0, cut = 0, outside = 0;
    for (const auto& size : sizes)
        for (int y = 2; y < 24; y += 3)
            for (int x = 3; x < 32; x += 2) {
                for (BITMAP* bmp : {a, b}) {
                    fillNoise(bmp, 3);
                    set_clip_rect(bmp, 12, 9, 21, 16);
                }
                rectfill(a, x, y, x + size[0], y + size[1], 82);
                rect(a, x, y, x + size[0], y + size[1], 159);
                ASSERT_TRUE(outlinedRectOn8(b, x, y, x + size[0], y + size[1], 82, 159));
                ASSERT_EQ(firstDifference(a, b), "") << x << "," << y << " size " << size[0] << "x" << size[1];
                const int l = std::min(x, x + size[0]), r = std::max(x, x + size[0]);
                const int t = std::min(y, y + size[1]), btm = std::max(y, y + size[1]);
                if (l >= 12 && r <= 21 && t >= 9 && btm <= 16)
                    ++inside;
                else if (r < 12 || l > 21 || btm < 9 || t > 16)
                    ++outside;
                else
                    ++cut;
            }
    EXPECT_GT(inside, 20);
    EXPECT_GT(cut, 100);
    EXPECT_GT(outside, 100);
    // Not an 8-bit memory bitmap: left to Allegro.
    BITMAP* deep = create_bitmap_ex(16, 10, 10);
    EXPECT_FALSE(outlinedRectOn8(deep, 0, 0, 5, 5, 1, 2));
    destroy_bitmap(deep);
    destroy_bitmap(a);
    destroy_bitmap(b);
}

TEST_F(TileMosaicTest, CachedDrawingLeavesOtherBitmapsToAllegro)
{
    // A 16-bit target: both ways through Allegro, the same pixels.
    BITMAP* a = create_bitmap_ex(16, 200, 100);
    BITMAP* b = create_bitmap_ex(16, 200, 100);
    clear_to_color(a, 1234);
    clear_to_color(b, 1234);
    TileMosaic m;
    m.setRect(10, 10, 100, 50);
    m.start();
    for (int i = 0; i < 20; ++i)
        m.update();
    scene->setFrameCaches(false);
    m.draw(a);
    scene->setFrameCaches(true);
    m.draw(b);
    for (int y = 0; y < 100; ++y)
        ASSERT_EQ(std::memcmp(a->line[y], b->line[y], 200 * 2), 0) << y;
    destroy_bitmap(a);
    destroy_bitmap(b);
}

} // namespace
