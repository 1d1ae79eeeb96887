/*
 * Tests Scene through its public calls on a headless instance that each test creates and TearDown
 * destroys, together with the FlagManager. Textures come from levelTexture, which wraps a
 * one-piece, level-owned texture in a new DrawSlot, and the tests read the results back as palette
 * indexes from the back buffer after draw. Pictures come from MemoryDatafile objects attached
 * under a name, or from datafiles written into a ScratchDir and loaded by name. The tests cover
 * draw order, the reference colour table, datafile lookups and reloads, texture ids, reading and
 * writing the area section, revision tracking and the screen output. A last test makes and ends
 * DrawSlot objects in bulk and checks that each keeps its own texture.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/scene/animated_texture.h"
#include "runtime/scene/draw_slot.h"
#include "runtime/scene/rain.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/screen_output.h"
#include "runtime/scene/texture.h"
#include "runtime/core/flag_manager.h"
#include "support/scene_datafile.h"
#include "support/test_env.h"

namespace {

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The assert stops the test before any call is made on a null scene.
        scene = Scene::createHeadless();
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        // Both singletons are ended, so the next test starts with no Scene and no FlagManager.
        Scene::destroy();
        FlagManager::destroy();
    }

    // A level-owned texture of one piece naming a datafile bitmap, in a new slot.
    Texture* levelTexture(const std::string& picture, int x, int y, int layer, TextureType type = TextureType::NORMAL)
    {
        // The texture is marked level-owned, which makes it the area's own: save writes only such
        // textures, and deleteTexture and clearAll treat them differently from foreign ones.
        Texture* t = new Texture();
        t->setLevelOwned(true);
        t->setX(x);
        t->setY(y);
        t->setLayer(layer);
        t->setType(type);
        TexturePiece* p = new TexturePiece();
        p->setName(picture);
        t->addPiece(p);
        // The id is handed out when the slot is added, so the first three textures get 1, 2 and 3.
        scene->addTexture(new DrawSlot{t});
        return t;
    }

    // The value returned is a palette index, so tests compare it with the fill value given to
    // df.bitmap or with a colour() result.
    int pixel(int x, int y) const { return getpixel(scene->backBuffer(), x, y); }

    Scene* scene = nullptr;
};

// An empty slot maps to nullptr, so the order of the draw list compares directly with a plain
// vector.
std::vector<Texture*> listedTextures(const Scene& s)
{
    std::vector<Texture*> out;
    for (DrawSlot* slot : s.drawList())
        out.push_back(slot ? slot->texture.get() : nullptr);
    return out;
}

// ---------------------------------------------------------------- draw order

TEST_F(SceneTest, DrawOrderFollowsLayerRowPriorityAndColumnStably)
{
    // Each bitmap is filled with its own value, so a pixel tells which texture was drawn last at
    // that place.
    MemoryDatafile df;
    df.bitmap("A", 10, 10, 11);
    df.bitmap("B", 10, 10, 22);
    df.bitmap("C", 10, 10, 33);
    scene->attachDatafile(df.data(), "mem");

    // Added in an order that the sort must change, a slot showing nothing first.
    DrawSlot* empty = new DrawSlot{};
    scene->addTexture(empty);
    Texture* high = levelTexture("A", 0, 0, 6);
    Texture* rowLow = levelTexture("A", 0, 50, 2);
    Texture* prio = levelTexture("C", 0, 10, 2, TextureType::PRIORITY);
    Texture* right = levelTexture("B", 30, 10, 2);
    Texture* leftFirst = levelTexture("A", 5, 10, 2);
    Texture* leftSecond = levelTexture("B", 5, 10, 2);
    Texture* rowHigh = levelTexture("A", 100, 0, 2);
    // Sorted by its position, not where its offsets put it.
    Texture* shifted = levelTexture("B", 0, 60, 2);
    // Each setOffset call keeps the other coordinate, so the result is offset (300, -60).
    shifted->setOffset(shifted->offsetX, -60);
    shifted->setOffset(300, shifted->offsetY);

    // Layer 2 comes before layer 6, and within a layer rows go in order of y. Row 0 holds rowHigh;
    // row 10 holds leftFirst and leftSecond at x 5 in the order they were added, then right at x
    // 30, then prio last despite its x of 0. Then come rowLow at y 50, shifted at y 60, high on
    // layer 6, and last the empty slot.
    const std::vector<Texture*> expected = {rowHigh, leftFirst, leftSecond, right,  prio,
                                            rowLow,  shifted,   high,       nullptr};
    // Three frames check that sorting a list already in order keeps it unchanged, including the
    // keys that are equal.
    for (int frame = 0; frame < 3; ++frame) {
        scene->clearBackBuffer();
        scene->draw(ALL_LAYERS);
        EXPECT_EQ(listedTextures(*scene), expected) << "frame " << frame;
    }
    // Equal position: the one added first is drawn first, so the later one shows.
    EXPECT_EQ(pixel(12, 10), 22);
    EXPECT_EQ(pixel(3, 10), 33) << "the priority texture over the row";
    // The empty slot is not the Scene's to delete, so it is removed from the list before it is
    // deleted here.
    scene->removeTexture(empty);
    delete empty;
    scene->clearAll();
    // The MemoryDatafile is detached before df is destroyed at the end of the test.
    scene->attachDatafile(nullptr, "");
}

TEST_F(SceneTest, PriorityTextureDrawsLastOnItsRowWhateverItsColumn)
{
    MemoryDatafile df;
    df.bitmap("P", 40, 10, 50);
    df.bitmap("N", 40, 10, 60);
    scene->attachDatafile(df.data(), "mem");
    levelTexture("P", 0, 20, 3, TextureType::PRIORITY); // smaller x
    levelTexture("N", 20, 20, 3, TextureType::NORMAL);
    scene->draw(ALL_LAYERS);
    // P covers x 0 to 39 and N covers x 20 to 59, so x 25 lies under both and x 50 lies only under
    // N.
    EXPECT_EQ(pixel(25, 25), 50) << "the priority texture covers the normal one";
    EXPECT_EQ(pixel(50, 25), 60);
    scene->clearAll();
    scene->attachDatafile(nullptr, "");
}

TEST_F(SceneTest, LayerCutStopsAtFirstHigherLayerButRainStillDraws)
{
    MemoryDatafile df;
    df.bitmap("L", 10, 10, 70);
    scene->attachDatafile(df.data(), "mem");
    levelTexture("L", 0, 0, 2);
    levelTexture("L", 20, 0, 3);
    levelTexture("L", 40, 0, 4);
    levelTexture("L", 60, 0, 5);
    scene->setPalette(default_palette);
    ASSERT_NE(scene->colour(16), 0);
    scene->setRainOn(true);
    scene->update(); // creates the rain
    ASSERT_NE(scene->rain(), nullptr);
    // Every drop is put at (300, 300), away from the textures. Of the 60 drops, the first 15 use
    // the dark colour, so the last one drawn there, drop 59, uses colour(15).
    for (int i = 0; i < scene->rain()->count; ++i) {
        scene->rain()->drops[i].x = 300;
        scene->rain()->drops[i].y = 300;
    }

    // Only layers 2 and 3 are drawn, so the textures at x 40 and x 60 stay 0.
    scene->draw(3);
    EXPECT_EQ(pixel(5, 5), 70);
    EXPECT_EQ(pixel(25, 5), 70);
    EXPECT_EQ(pixel(45, 5), 0);
    EXPECT_EQ(pixel(65, 5), 0);
    EXPECT_EQ(pixel(300, 300), scene->colour(15)) << "the rain, the last drop on top";

    // Drawing every layer on a cleared buffer then shows the layer 5 texture as well.
    scene->clearBackBuffer();
    scene->draw(ALL_LAYERS);
    EXPECT_EQ(pixel(65, 5), 70);
    scene->clearAll();
    scene->attachDatafile(nullptr, "");
}

// ---------------------------------------------------------------- colours

TEST_F(SceneTest, ColourTableMatchesNearestEntryWithLowestIndexOnTies)
{
    // With all 256 entries equally near every reference colour, each reference matches index 0.
    PALETTE pal;
    for (int i = 0; i < PAL_SIZE; ++i)
        pal[i] = RGB{0, 0, 0, 0};
    scene->setPalette(pal);
    for (int c = 0; c < REFERENCE_COLOUR_COUNT; ++c)
        EXPECT_EQ(scene->colour(c), 0) << "all black: colour " << c;

    // Entries 10 and 20 are equally near red (63,0,0); 10 wins.
    pal[10] = RGB{60, 0, 0, 0};
    // Entry 20 is 3 off in green and entry 10 is 3 off in red, so they are tied, and the lower
    // index wins.
    pal[20] = RGB{63, 3, 0, 0};
    pal[30] = RGB{0, 0, 63, 0};
    scene->setPalette(pal);
    EXPECT_EQ(scene->colour(3), 10);
    EXPECT_EQ(scene->colour(7), 30);
    // References outside the table give 0, and this includes 22.
    for (int bad : {-1, 22, 1000})
        EXPECT_EQ(scene->colour(bad), 0) << bad;

    // A null palette makes every reference 0, just as one all-black palette does.
    scene->setPalette(nullptr);
    EXPECT_EQ(scene->colour(7), 0);
    scene->setPalette(black_palette);
}

// ------------------------------------------------- datafile, palette, font

TEST_F(SceneTest, CheckedAccessorsAnswerOnlyForLoadedInRangeObjectsOfTheirType)
{
    MemoryDatafile df;
    // Objects are numbered as added: 0 PIC, 1 PAL, 2 FNT, 3 the bitmap "pal".
    df.bitmap("PIC", 4, 4, 1);
    df.palette("PAL", 1, 2, 3);
    df.font("FNT");
    df.bitmap("pal", 4, 4, 2); // a bitmap with a palette's name, in other case
    EXPECT_EQ(scene->bitmapAt(0), nullptr) << "no datafile yet";
    scene->attachDatafile(df.data(), "mem");

    EXPECT_NE(scene->bitmapAt(0), nullptr);
    EXPECT_EQ(scene->paletteAt(0), nullptr) << "wrong type";
    EXPECT_NE(scene->paletteAt(1), nullptr);
    EXPECT_NE(scene->fontAt(2), nullptr);
    // Index 4 is one past the last object.
    for (int bad : {-1, 4, 99})
        EXPECT_EQ(scene->datafileObject(bad, DAT_BITMAP), nullptr) << bad;
    // The datafile holds no samples or midis, so index 0, a bitmap, gives null for both.
    EXPECT_EQ(scene->sampleAt(0), nullptr);
    EXPECT_EQ(scene->midiAt(0), nullptr);

    struct Lookup {
        const char* name;
        int type;
        int expected;
    };
    // Names are matched without regard to case, but the type must agree: PAL asked for as a bitmap
    // finds "pal" at 3, and PIC asked for as a palette finds nothing.
    const Lookup cases[] = {
        {"pic", DAT_BITMAP, 0}, {"PIC", DAT_PALETTE, -1}, {"Pal", DAT_PALETTE, 1},
        {"PAL", DAT_BITMAP, 3}, {"", DAT_BITMAP, -1},     {"NOPE", DAT_BITMAP, -1},
    };
    for (const Lookup& c : cases)
        EXPECT_EQ(scene->datafileIndexByName(c.name, c.type), c.expected) << c.name;
    EXPECT_EQ(scene->datafileIndexByName(nullptr, DAT_BITMAP), -1);

    // The map holds only bitmaps, keyed by index and keeping the case they were stored with.
    auto names = scene->bitmapNameMap();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "PIC");
    EXPECT_EQ(names[3], "pal");

    // Once detached, every lookup is empty again.
    scene->attachDatafile(nullptr, "");
    EXPECT_EQ(scene->bitmapAt(0), nullptr);
    EXPECT_EQ(scene->datafileIndexByName("PIC", DAT_BITMAP), -1);
    EXPECT_TRUE(scene->bitmapNameMap().empty());
}

TEST_F(SceneTest, PaletteAndFontByNameTakeOnlyObjectsOfTheirTypeAndFallBackWhenUnloaded)
{
    MemoryDatafile df;
    df.bitmap("GAME_PAL", 4, 4, 1); // same name, wrong type: never a palette
    RGB* pal = df.palette("game_pal", 63, 0, 0);
    // The object named GAME_FONT is not a font, so setFontByName must pass it by and take the
    // lower-case "game_font".
    df.object("GAME_FONT", DAT_BITMAP, df.bitmap("X", 1, 1, 0));
    df.font("game_font");
    scene->attachDatafile(df.data(), "mem");

    EXPECT_EQ(scene->textFont(), ::font) << "no font set yet";
    scene->setPaletteByName("GAME_PAL");
    EXPECT_EQ(scene->palette(), pal);
    EXPECT_EQ(scene->colour(3), 0) << "every entry is red, index 0 wins";
    scene->setFontByName("GAME_FONT");
    EXPECT_EQ(scene->font(), ::font) << "the font object, not the bitmap of that name";

    // An unknown name keeps the current palette.
    scene->setPaletteByName("MISSING");
    EXPECT_EQ(scene->palette(), pal);

    // The generation moves whenever a datafile goes away, here by a load under another name.
    const uint32_t gen = scene->datafileGeneration();
    scene->loadDatafile("other.dat"); // another name unloads the attached one
    EXPECT_EQ(scene->datafile(), nullptr);
    EXPECT_NE(scene->datafileGeneration(), gen);
    // The palette and the font came from the unloaded datafile, so both fall back.
    EXPECT_EQ(scene->palette(), black_palette);
    EXPECT_EQ(scene->font(), nullptr);
    EXPECT_EQ(scene->textFont(), ::font);
}

TEST_F(SceneTest, LoadDatafileKeepsSameNameUnloadsOnOtherNameAndRetriesFailures)
{
    ScratchDir dir;
    MemoryDatafile df;
    df.bitmap("A", 1, 1, 1);
    scene->attachDatafile(df.data(), "a.dat");
    const uint32_t gen = scene->datafileGeneration();
    scene->loadDatafile("a.dat");
    EXPECT_NE(scene->datafile(), nullptr) << "same name: nothing happens";
    EXPECT_EQ(scene->datafileGeneration(), gen);

    scene->loadDatafile("missing.dat");
    EXPECT_EQ(scene->datafile(), nullptr);
    EXPECT_EQ(scene->datafileName(), "missing.dat");

    // None of these names loads a datafile.
    for (const char* bad : {"", "../a.dat", "sub/a.dat", "data"}) {
        scene->loadDatafile(bad);
        EXPECT_EQ(scene->datafile(), nullptr) << bad;
    }
    // A directory does not open either.
    dir.write("data/folder.dat/x", "");
    scene->loadDatafile("folder.dat");
    EXPECT_EQ(scene->datafile(), nullptr);
}

TEST_F(SceneTest, RealDatafileLoadsUnloadsAndReloadsWithPiecesFollowing)
{
    ScratchDir dir;
    // The real datafile is copied under data/ in the scratch directory, which is where loads by
    // name found their files above.
    std::ifstream src(treeDir() + "/data/scenery.dat", std::ios::binary);
    ASSERT_TRUE(src.is_open()) << "the build packs scenery.dat";
    std::ostringstream bytes;
    bytes << src.rdbuf();
    dir.write("data/scenery.dat", bytes.str());

    scene->loadDatafile("late.dat");
    EXPECT_EQ(scene->datafile(), nullptr);
    dir.write("data/late.dat", bytes.str());
    scene->loadDatafile("late.dat");
    EXPECT_NE(scene->datafile(), nullptr) << "a failed load is tried again";

    scene->loadDatafile("scenery.dat");
    ASSERT_NE(scene->datafile(), nullptr);
    DATAFILE* loaded = scene->datafile();
    const uint32_t gen = scene->datafileGeneration();
    // Loading the loaded name again keeps both the pointer and the generation.
    scene->loadDatafile("scenery.dat");
    EXPECT_EQ(scene->datafile(), loaded);
    EXPECT_EQ(scene->datafileGeneration(), gen);

    scene->setPaletteByName("scenery_pal");
    ASSERT_NE(scene->palette(), black_palette);
    EXPECT_NE(scene->colour(0), 0) << "white is not index 0 of the game's palette";
    // The piece finds its picture by name when drawn, after which datafileIndex holds the object's
    // index.
    Texture* rock = levelTexture("scene_rock", 100, 100, 1);
    scene->draw(ALL_LAYERS);
    EXPECT_NE(pixel(110, 110), 0);
    EXPECT_GE(rock->pieces[0]->datafileIndex, 0);

    // Unloading takes away the palette and the picture, and it resets the piece's index to -1.
    scene->loadDatafile("gone.dat");
    EXPECT_EQ(scene->datafile(), nullptr);
    EXPECT_EQ(scene->palette(), black_palette) << "the palette came from the unloaded datafile";
    EXPECT_EQ(scene->colour(0), 0);
    scene->clearBackBuffer();
    scene->draw(ALL_LAYERS);
    EXPECT_EQ(pixel(110, 110), 0);
    EXPECT_EQ(rock->pieces[0]->datafileIndex, -1);

    // After the reload, the same piece looks its name up again in the new datafile.
    scene->loadDatafile("scenery.dat");
    scene->draw(ALL_LAYERS);
    EXPECT_NE(pixel(110, 110), 0) << "the piece found its picture in the new datafile";
    scene->clearAll();

    // The shipped texture and animated-texture files find their pictures.
    for (const char* name : {"rock.txt", "clouds.txa"}) {
        std::ifstream f(treeDir() + "/data/" + name, std::ios::binary);
        std::ostringstream text;
        text << f.rdbuf();
        dir.write(std::string("data/") + name, text.str());
    }
    Texture fileRock;
    // loadTextureFile resolves piece indexes against the datafile it is given.
    ASSERT_TRUE(loadTextureFile("rock.txt", fileRock, scene->datafile()));
    EXPECT_GE(fileRock.pieces.at(0)->datafileIndex, 0);
    // The @@@@ entry reads an animated texture from clouds.txa, and each of its frames must
    // resolve its piece.
    std::istringstream area("RAIN_EFFECT= OFF TEXTURECOUNT= 0 ANI_COUNT= 1 @@@@ 5 5 2 -1 clouds.txa");
    scene->load(area);
    ASSERT_EQ(scene->animatedTextures().size(), 1u);
    ASSERT_EQ(scene->animatedTextures()[0]->frames.size(), 2u);
    for (TextureFrame* f : scene->animatedTextures()[0]->frames)
        EXPECT_GE(f->texture->pieces.at(0)->datafileIndex, 0);
    scene->clearAll();
}

// ------------------------------------------------------------------ ids

TEST_F(SceneTest, IdsReuseTheSmallestFreeNumberAndSlotsAreListedOnce)
{
    Texture* t1 = levelTexture("X", 0, 0, 1);
    Texture* t2 = levelTexture("X", 0, 0, 1);
    Texture* t3 = levelTexture("X", 0, 0, 1);
    EXPECT_EQ(t1->id, 1);
    EXPECT_EQ(t2->id, 2);
    EXPECT_EQ(t3->id, 3);
    // Deleting texture 2 frees that id; the next texture takes 2 as the smallest free id, and 4 is
    // the next after 1 to 3.
    scene->deleteTexture(t2);
    EXPECT_EQ(scene->findTexture(2), nullptr);
    Texture* t4 = levelTexture("X", 0, 0, 1);
    EXPECT_EQ(t4->id, 2);
    EXPECT_EQ(scene->nextFreeTextureId(), 4);

    // A slot is listed once; a foreign texture is listed but never numbered or deleted.
    Texture foreign;
    DrawSlot slot{&foreign};
    // A slot is accepted only the first time; a repeat and a null slot are both refused.
    EXPECT_TRUE(scene->addTexture(&slot));
    EXPECT_FALSE(scene->addTexture(&slot));
    EXPECT_FALSE(scene->addTexture(nullptr));
    EXPECT_EQ(foreign.id, -1);
    scene->deleteTexture(&foreign);
    // The list holds the three numbered textures and the foreign one, while the map holds only the
    // three numbered ones.
    EXPECT_EQ(scene->drawList().size(), 4u);
    auto map = scene->textureMap();
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map[2], t4);

    scene->clearAll(); // drops the foreign slot without deleting it
    EXPECT_TRUE(scene->drawList().empty());
    EXPECT_EQ(slot.texture, &foreign);
}

// ------------------------------------------------------------ area section

// The section after its rain line, which is read back as written.
const std::string kSectionBody = "TEXTURECOUNT= 2\n"
                                 "10 20 >>>>  1 2 3 N 1\n"
                                 "    [ ROCK 0 0 N ]  \n"
                                 "30 40 >>>>  0 0 5 T 2 3 1\n"
                                 "    [ GRASS 1 1 H ]  \n"
                                 "\n"
                                 "ANI_COUNT= 1\n"
                                 "####  5 6 4 0 0  [ 1 0 ] TRIGGER= NONE  1\n"
                                 "    3 >>>>  0 0 0 N 1\n"
                                 "        [ ROCK 0 0 N ]  \n";
// The rain word is lower-case "off", which leaves the rain on.
const std::string kSection = "RAIN_EFFECT= off \n" + kSectionBody;

TEST_F(SceneTest, SectionReadsTexturesAndAnimatedTexturesWithIdsInFileOrder)
{
    std::istringstream in(kSection);
    // Ids follow file order: the texture at 10, 20 is 1, and the one with type letter T is 2, read
    // as TILED.
    scene->load(in);
    EXPECT_TRUE(scene->rainOn()) << "only exactly OFF turns the rain off";
    auto textures = scene->textureMap();
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[1]->x, 10);
    EXPECT_EQ(textures[1]->y, 20);
    EXPECT_EQ(textures[1]->offsetX, 1);
    EXPECT_EQ(textures[2]->type, TextureType::TILED);
    EXPECT_TRUE(textures[2]->levelOwned);
    ASSERT_EQ(scene->animatedTextures().size(), 1u);
    EXPECT_EQ(scene->animatedTextures()[0]->id, 1);
    EXPECT_EQ(scene->drawList().size(), 3u) << "two textures and the animated texture's slot";

    // save writes the rain as ON and the rest exactly as it was read.
    std::ostringstream out;
    EXPECT_TRUE(scene->save(out, 0));
    EXPECT_EQ(out.str(), "RAIN_EFFECT= ON \n" + kSectionBody);

    std::istringstream off("RAIN_EFFECT= OFF TEXTURECOUNT= 0 ANI_COUNT= 0");
    scene->load(off);
    EXPECT_FALSE(scene->rainOn());
}

TEST_F(SceneTest, SectionWritesOnlyLevelTexturesAndRefusesUnreadableNames)
{
    // Three level-owned textures and two foreign frames are listed, and only the three are counted
    // by save.
    for (int i = 0; i < 3; ++i)
        levelTexture("ROCK", i, i, 1);
    Texture frameA, frameB; // frames of sprite animations share the list
    DrawSlot slotA{&frameA}, slotB{&frameB};
    scene->addTexture(&slotA);
    scene->addTexture(&slotB);
    std::ostringstream out;
    EXPECT_TRUE(scene->save(out, 0));
    EXPECT_NE(out.str().find("TEXTURECOUNT= 3\n"), std::string::npos) << out.str();

    // A piece name with a space is refused, so save returns false.
    scene->findTexture(2)->pieces[0]->setName("two words");
    std::ostringstream bad;
    EXPECT_FALSE(scene->save(bad, 0));
    // The frames live on the stack, so they are taken off the list before TearDown ends the Scene.
    scene->removeTexture(&slotA);
    scene->removeTexture(&slotB);
}

TEST_F(SceneTest, DamagedSectionsNeverCrashOrHang)
{
    const std::string full = kSection;
    // The cases are empty text, missing values, huge and non-number counts, entries cut short, a
    // file name with "..", and an unclosed bracket.
    const std::vector<std::string> damaged = {
        "",
        "RAIN_EFFECT=",
        "RAIN_EFFECT= ON TEXTURECOUNT= 2000000000 1 2 >>>>",
        "RAIN_EFFECT= ON TEXTURECOUNT= x ANI_COUNT= 1",
        "RAIN_EFFECT= ON TEXTURECOUNT= 0 ANI_COUNT= 2000000000 ####",
        "RAIN_EFFECT= ON TEXTURECOUNT= 1 0 0 >>>> 0 0 0 N 2000000000 [ A",
        "RAIN_EFFECT= ON TEXTURECOUNT= 0 ANI_COUNT= 1 @@@@ 1 2 3 4",
        "RAIN_EFFECT= ON TEXTURECOUNT= 0 ANI_COUNT= 1 @@@@ 1 2 3 4 ../../etc/passwd",
        "RAIN_EFFECT= ON TEXTURECOUNT= 0 ANI_COUNT= 1 #### 1 2 3 4 5 [ 1 1 ] TRIGGER= [ 7",
    };
    std::vector<std::string> cases = damaged;
    // Every 7-character prefix of the good section is added, so reading stops in the middle of
    // many entries.
    for (size_t cut = 0; cut < full.size(); cut += 7)
        cases.push_back(full.substr(0, cut));
    // Each text goes through load, update, draw and save, and clearAll must then leave nothing
    // listed.
    for (const std::string& text : cases) {
        std::istringstream in(text);
        scene->load(in);
        scene->update();
        scene->draw(ALL_LAYERS);
        std::ostringstream out;
        scene->save(out, 0);
        scene->clearAll();
        EXPECT_TRUE(scene->drawList().empty()) << text;
    }
}

// ------------------------------------------------------ clearing and frame

TEST_F(SceneTest, ClearAllEmptiesTheAreaButKeepsTheRainWord)
{
    std::istringstream in(kSection);
    scene->load(in);
    // The lower-case off leaves the rain on, so update creates it with RAIN_DROP_COUNT drops.
    scene->update();
    ASSERT_NE(scene->rain(), nullptr);
    EXPECT_EQ(scene->rain()->count, RAIN_DROP_COUNT);
    // clearAll ends the rain object and resets both id counters to 1, but keeps the rain word.
    scene->clearAll();
    EXPECT_TRUE(scene->drawList().empty());
    EXPECT_TRUE(scene->animatedTextures().empty());
    EXPECT_EQ(scene->rain(), nullptr);
    EXPECT_TRUE(scene->rainOn());
    EXPECT_EQ(scene->nextFreeTextureId(), 1);
    EXPECT_EQ(scene->nextFreeAnimatedTextureId(), 1);
}

// What a cache of the whole draw list keeps its drawing by: every change to
// what is listed moves drawnRevision on, even where the textures themselves
// stay as they are (a texture with no pieces yet, a slot taken out and kept).
TEST_F(SceneTest, EveryChangeOfTheListMovesTheDrawnRevisionOn)
{
    // What the list holds when a change is made.
    struct Listed {
        Scene& scene;
        DrawSlot* kept;  // a sprite's frame (not the Scene's to end)
        DrawSlot* spare; // another, not listed
        Texture* own;    // the area's own texture
        AnimatedTexture* animated;
    };
    struct Change {
        const char* what;
        std::function<void(const Listed&)> make;
    };
    const Change changes[] = {
        {"slot added", [](const Listed& l) { l.scene.addTexture(l.spare); }},
        {"slot removed", [](const Listed& l) { l.scene.removeTexture(l.kept); }},
        {"slots removed", [](const Listed& l) { l.scene.removeTextures({l.kept}); }},
        {"texture deleted", [](const Listed& l) { l.scene.deleteTexture(l.own); }},
        {"animated texture added", [](const Listed& l) { l.scene.addAnimatedTexture(new AnimatedTexture()); }},
        {"animated texture deleted", [](const Listed& l) { l.scene.deleteAnimatedTexture(l.animated); }},
        {"all cleared", [](const Listed& l) { l.scene.clearAll(); }},
    };
    // Each change starts from a fresh list holding a kept frame slot, a slot for a level-owned
    // texture and an animated texture. None of them has pieces, so only the list itself changes.
    for (const Change& c : changes) {
        // None of the textures has pieces yet.
        Texture frame, spareFrame;
        DrawSlot* kept = new DrawSlot{&frame};
        DrawSlot* spare = new DrawSlot{&spareFrame};
        Texture* own = new Texture();
        own->setLevelOwned(true);
        ASSERT_TRUE(scene->addTexture(kept));
        ASSERT_TRUE(scene->addTexture(new DrawSlot{own}));
        AnimatedTexture* animated = new AnimatedTexture();
        scene->addAnimatedTexture(animated);
        const uint64_t before = scene->drawnRevision();
        c.make({*scene, kept, spare, own, animated});
        EXPECT_NE(scene->drawnRevision(), before) << c.what;
        // kept and spare are not the Scene's, so both are removed, listed or not, and deleted
        // here.
        scene->removeTextures({kept, spare});
        scene->clearAll();
        delete kept;
        delete spare;
    }
}

TEST_F(SceneTest, ScreenGoesThroughTheOutputSeamAndScreenshotIsWritten)
{
    ScratchDir dir;
    // The headless Scene records what it sends to the screen, and the first call blacks the
    // screen.
    auto* out = dynamic_cast<RecordingScreenOutput*>(scene->screenOutput());
    ASSERT_NE(out, nullptr);
    ASSERT_FALSE(out->calls.empty());
    EXPECT_EQ(out->calls.front(), "setPalette") << "the screen starts black";

    PALETTE pal;
    for (int i = 0; i < PAL_SIZE; ++i)
        pal[i] = RGB{static_cast<unsigned char>(i / 4), 0, 0, 0};
    scene->setPalette(pal);
    scene->fadeIn(8);
    EXPECT_EQ(out->calls.back(), "fadeIn 8");
    EXPECT_EQ(out->screenPalette[200].r, 50);
    // fadeOut takes the screen to black, and applyPalette then puts the set palette back.
    scene->fadeOut(4);
    EXPECT_EQ(out->screenPalette[200].r, 0);
    scene->applyPalette();
    EXPECT_EQ(out->screenPalette[200].r, 50);
    scene->show();
    EXPECT_EQ(out->shows, 1);

    // Index 200 is put at (3, 4). The screenshot, read back from cfg, must be 640 wide and keep
    // that index.
    putpixel(scene->backBuffer(), 3, 4, 200);
    scene->saveScreenshot();
    ASSERT_TRUE(dir.exists("cfg/screenshot.bmp"));
    PALETTE back;
    BITMAP* shot = load_bitmap("cfg/screenshot.bmp", back);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 640);
    EXPECT_EQ(getpixel(shot, 3, 4), 200);
    destroy_bitmap(shot);
    scene->setPalette(black_palette);
}

} // namespace

// Slots ended in any order and made again, many at a time: each live slot
// keeps what it was given, and a new one shows nothing until told.
TEST(DrawSlotTest, SlotsEndedAndMadeAgainKeepTheirOwnTexture)
{
    // There are 3000 textures, and a fixed seed keeps the shuffle the same on every run.
    std::vector<Texture> textures(3000);
    std::vector<std::pair<DrawSlot*, Texture*>> live;
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        for (Texture& t : textures) {
            DrawSlot* fresh = new DrawSlot;
            EXPECT_EQ(fresh->texture, nullptr);
            fresh->show(&t);
            live.emplace_back(fresh, &t);
        }
        std::shuffle(live.begin(), live.end(), random);
        // Each round ends two thirds of the slots. In round 0, 3000 slots leave 1000, and one more
        // makes 1001; in round 1, 4001 leave 1333, then 1334.
        const size_t kept = live.size() / 3;
        for (size_t i = kept; i < live.size(); ++i)
            delete live[i].first;
        live.resize(kept);
        // This slot is given its texture when it is made, instead of through show.
        live.emplace_back(new DrawSlot{&textures[round]}, &textures[round]);
        for (const auto& [slot, texture] : live)
            ASSERT_EQ(slot->texture, texture) << "round " << round;
    }
    // The slots still live at the end are deleted here.
    for (const auto& entry : live)
        delete entry.first;
}
