// The still scenery is drawn once and kept; whatever changes what one of its
// textures draws must show in the very next frame. Each change below is made
// between two frames, with no tick between, to a texture of the kept part
// under what moves and to one of the kept part over it; the frame drawn with
// the cache is compared, pixel by pixel, with the same frame drawn plainly.

#include <gtest/gtest.h>

#include <allegro.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/scene/draw_slot.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "support/bitmap_compare.h"
#include "support/scene_datafile.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

// A picture no flip leaves as it was: a colour of its own on every pixel.
void paintUneven(BITMAP* b, int base)
{
    for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x)
            putpixel(b, x, y, base + (x * 3 + y * 5) % 23);
}

class StillSceneryChangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene = Scene::createHeadless();
        ASSERT_NE(scene, nullptr);
        rock = data.bitmap("ROCK", 9, 7, 1);
        paintUneven(rock, 10);
        paintUneven(data.bitmap("MOSS", 6, 8, 1), 60);
        paintUneven(other.bitmap("ROCK", 9, 7, 1), 120);
        paintUneven(other.bitmap("MOSS", 6, 8, 1), 180);
        scene->attachDatafile(data.data(), "scenery.dat");
        cached = create_bitmap_ex(8, kWidth, kHeight);
        plain = create_bitmap_ex(8, kWidth, kHeight);
        before = create_bitmap_ex(8, kWidth, kHeight);
        build();
    }
    void TearDown() override
    {
        empty();
        destroy_bitmap(cached);
        destroy_bitmap(plain);
        destroy_bitmap(before);
        Scene::destroy();
    }

    // The area's own scenery under the sprite, the sprite's frame (which
    // moves, so it is drawn every frame) and the area's scenery over it.
    void build()
    {
        under = levelTexture(1, 10, 10, {{"ROCK", 0, 0}, {"MOSS", 4, 2}});
        under->setTiles(2, 3);
        sprite = new Texture();
        sprite->setPosition(40, 40);
        sprite->setLayer(2);
        addPiece(sprite, "MOSS", 0, 0);
        spriteSlot = new DrawSlot{sprite};
        scene->addTexture(spriteSlot);
        over = levelTexture(3, 90, 30, {{"ROCK", 0, 0}, {"MOSS", 5, 3}});
        over->setTiles(3, 2);
    }
    // The Scene ends the area's own textures and their slots; the sprite's
    // are not its to end.
    void empty()
    {
        scene->clearAll();
        delete spriteSlot;
        delete sprite;
        spriteSlot = nullptr;
        sprite = nullptr;
    }

    struct PieceAt {
        const char* name;
        int x, y;
    };
    static void addPiece(Texture* t, const char* name, int x, int y)
    {
        TexturePiece* p = new TexturePiece();
        p->setName(name);
        p->setPosition(x, y);
        t->addPiece(p);
    }
    Texture* levelTexture(int layer, int x, int y, std::initializer_list<PieceAt> pieces)
    {
        Texture* t = new Texture();
        t->setLevelOwned(true);
        t->setPosition(x, y);
        t->setLayer(layer);
        for (const PieceAt& p : pieces)
            addPiece(t, p.name, p.x, p.y);
        scene->addTexture(new DrawSlot{t});
        return t;
    }

    // The frame with the caches on, then the same frame drawn plainly;
    // the caches are left as the first drawing left them.
    void drawBoth()
    {
        clear_to_color(cached, 0);
        scene->setFrameCaches(true);
        scene->drawOn(cached, ALL_LAYERS, false);
        clear_to_color(plain, 0);
        scene->setFrameCaches(false);
        scene->drawOn(plain, ALL_LAYERS, false);
        scene->setFrameCaches(true);
    }

    Scene* scene = nullptr;
    MemoryDatafile data, other;
    BITMAP* cached = nullptr;
    BITMAP* plain = nullptr;
    BITMAP* before = nullptr;
    BITMAP* rock = nullptr; // the first datafile's
    Texture* under = nullptr;
    Texture* over = nullptr;
    Texture* sprite = nullptr;
    DrawSlot* spriteSlot = nullptr;
};

TEST_F(StillSceneryChangesTest, EveryChangeOfAStillTextureShowsInTheNextCachedFrame)
{
    struct Change {
        const char* what;
        std::function<void(Texture*)> make;
    };
    const Change changes[] = {
        {"moved", [](Texture* t) { t->setPosition(t->x + 3, t->y + 2); }},
        {"offset", [](Texture* t) { t->setOffset(4, -3); }},
        {"tiled", [](Texture* t) { t->setType(TextureType::TILED); }},
        {"tile counts",
         [this](Texture* t) {
             t->setType(TextureType::TILED);
             drawBoth();
             t->setTiles(t->tilesAcross + 1, 1);
         }},
        {"piece added", [](Texture* t) { addPiece(t, "ROCK", 14, 1); }},
        {"piece removed", [](Texture* t) { t->removePiece(1); }},
        {"pieces cleared", [](Texture* t) { t->clearPieces(); }},
        {"pieces swapped", [](Texture* t) { t->swapPieces(0, 1); }},
        {"line read",
         [this](Texture* t) {
             // Offset and tiles read over the pieces it has (it goes to (0, 0)).
             std::istringstream in(">>>> 2 1 " + std::to_string(t->layer.get()) + " T 2 2 0");
             t->load(in, scene->datafile());
         }},
        {"piece moved", [](Texture* t) { t->pieces[0]->setPosition(2, 5); }},
        {"piece flipped", [](Texture* t) { t->pieces[0]->setFlip(FlipMode::VH); }},
        {"piece renamed", [this](Texture* t) { t->pieces[0]->setName("MOSS", scene->datafile()); }},
        {"piece renamed, found when drawn", [](Texture* t) { t->pieces[0]->setName("MOSS"); }},
        {"piece read",
         [this](Texture* t) {
             std::istringstream in("[ MOSS 1 4 H ]");
             t->pieces[0]->load(in, scene->datafile());
         }},
    };
    for (const Change& c : changes) {
        for (bool front : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (front ? ", over the sprite" : ", under the sprite"));
            empty();
            scene->attachDatafile(data.data(), "scenery.dat");
            build();
            drawBoth();
            ASSERT_EQ(firstDifference(cached, plain), "");
            blit(plain, before, 0, 0, 0, 0, kWidth, kHeight);
            c.make(front ? over : under);
            drawBoth();
            EXPECT_NE(firstDifference(plain, before), "") << "the change shows";
            EXPECT_EQ(firstDifference(cached, plain), "");
        }
    }
}

TEST_F(StillSceneryChangesTest, AnotherDatafileUnderTheSameNamesShowsInTheNextCachedFrame)
{
    drawBoth();
    ASSERT_EQ(firstDifference(cached, plain), "");
    blit(plain, before, 0, 0, 0, 0, kWidth, kHeight);
    scene->attachDatafile(other.data(), "other.dat");
    drawBoth();
    EXPECT_NE(firstDifference(plain, before), "");
    EXPECT_EQ(firstDifference(cached, plain), "");

    // The same datafile again, its pictures painted over in between: it is
    // loaded anew, so the pieces look their pictures up and draw them again.
    paintUneven(rock, 200);
    scene->attachDatafile(data.data(), "scenery.dat");
    drawBoth();
    EXPECT_EQ(firstDifference(cached, plain), "");
}

} // namespace
