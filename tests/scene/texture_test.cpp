/*
 * Checks how Texture and TexturePiece read, write, draw, measure and track changes. The fixture
 * gives each test a headless Scene and a 100 by 100 8-bit target cleared to index 0. `read` turns
 * one text line into a heap Texture, and `write` turns one back into text. Drawing tests look at
 * single pixels of the target. Datafiles come from MemoryDatafile, whose entries keep the order in
 * which they are added.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "support/scene_datafile.h"
#include "support/test_env.h"

namespace {

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene = Scene::createHeadless();
        // The target is 8-bit, so getpixel returns the palette index itself. Index 0 is the
        // cleared background and is never drawn by a piece.
        target = create_bitmap_ex(8, 100, 100);
        clear_to_color(target, 0);
    }
    void TearDown() override
    {
        destroy_bitmap(target);
        // The target is destroyed before the Scene, the reverse of the order used in SetUp.
        Scene::destroy();
    }

    // The caller owns the returned texture and must delete it. The datafile goes to load so that
    // piece names can be looked up while reading.
    static Texture* read(const std::string& line, DATAFILE* df = nullptr)
    {
        std::istringstream in(line);
        Texture* t = new Texture();
        t->load(in, df);
        return t;
    }
    // A refused save fails the calling test, but whatever text was written is still returned.
    static std::string write(const Texture& t, int indent)
    {
        std::ostringstream out;
        EXPECT_TRUE(t.save(out, indent));
        return out.str();
    }
    int px(int x, int y) const { return getpixel(target, x, y); }

    Scene* scene = nullptr;
    BITMAP* target = nullptr;
};

// ----------------------------------------------------------- texture lines

TEST_F(TextureTest, LinesRoundTripWithUnknownWordsNormalised)
{
    struct Case {
        const char* in;
        int indent;
        const char* out;
    };
    // The written form is ">>>>  " and then x, y, layer, type and piece count, a newline, and each
    // piece as "[ name x y flip ]  ". Pieces are indented 4*(indent+1) spaces, so indent 1 gives
    // 8. Unknown type or flip words are written as N, and the header and brackets are always
    // written as ">>>>" and "[ ]".
    const Case cases[] = {
        // type word "t" is not "T": no tile counts, the next integer is the piece count
        {">>>> 1 2 3 t 1 [ A 0 0 N ]", 0, ">>>>  1 2 3 N 1\n    [ A 0 0 N ]  "},
        {">>>> 1 2 3 X 0", 0, ">>>>  1 2 3 N 0\n    "},
        {">>>> -1 -2 4 T 3 2 2 [ A 0 0 V ] [ B 5 -6 H ]", 1,
         ">>>>  -1 -2 4 T 3 2 2\n        [ A 0 0 V ]  [ B 5 -6 H ]  "},
        {">>>>\t0 0 0 P 1\r\n [ A 1 1 HV ]", 0, ">>>>  0 0 0 P 1\n    [ A 1 1 N ]  "},
        {">>>>  0 0 0 N 1\n    [ A 1 1 VH ]  ", 0, ">>>>  0 0 0 N 1\n    [ A 1 1 VH ]  "},
        {"xxxx 0 0 0 N 1 ( A 1 1 v )", 2, ">>>>  0 0 0 N 1\n            [ A 1 1 N ]  "},
    };
    // Each output is read again and must write out unchanged, so normalising happens once and
    // holds.
    for (const Case& c : cases) {
        Texture* t = read(c.in);
        const std::string once = write(*t, c.indent);
        EXPECT_EQ(once, c.out) << c.in;
        Texture* again = read(once);
        EXPECT_EQ(write(*again, c.indent), once) << "stable: " << c.in;
        delete t;
        delete again;
    }
}

TEST_F(TextureTest, ReadingSetsPositionZeroAndKeepsTileCountsUnlessTiled)
{
    Texture t;
    t.setX(50);
    t.setY(60);
    // setTiles sets both counts, so passing the current other count changes one count at a time.
    t.setTiles(7, t.tilesDown);
    t.setTiles(t.tilesAcross, 8);
    std::istringstream in(">>>> 0 0 2 P 0");
    t.load(in, nullptr);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.type, TextureType::PRIORITY);
    EXPECT_EQ(t.tilesAcross, 7);
    EXPECT_EQ(t.tilesDown, 8);
    EXPECT_EQ(t.layer, 2);
}

TEST_F(TextureTest, DamagedLinesNeverCrashAndKeepOnlyWholePieces)
{
    const std::vector<std::string> lines = {
        "",
        ">>>>",
        ">>>> 1",
        ">>>> a b c",
        ">>>> 0 0 0 T",
        ">>>> 0 0 0 N 2000000000",
        ">>>> 0 0 0 N 3 [ A 0 0 N ] [ B 1",
        ">>>> 0 0 0 T 2000000000 2000000000 1 [ A 0 0 N ]",
        std::string(">>>> 0 0 0 N 1 [ ") + std::string(5000, 'Q') + " 0 0 N ]",
    };
    const size_t whole[] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
    for (size_t i = 0; i < lines.size(); ++i) {
        Texture* t = read(lines[i]);
        EXPECT_EQ(t->pieces.size(), whole[i]) << lines[i].substr(0, 60);
        // There is no datafile and the result is not checked; both calls must simply return on
        // every damaged line.
        t->draw(target, nullptr);
        t->bounds();
        delete t;
    }
}

TEST_F(TextureTest, WriterRefusesUnreadableNames)
{
    Texture t;
    // An empty name, or one with a space or tab, could not be read back as one word. Save refuses
    // it and writes nothing.
    for (const char* bad : {"", "two words", "tab\there"}) {
        t.clearPieces();
        TexturePiece* p = new TexturePiece();
        p->setName(bad);
        t.addPiece(p);
        std::ostringstream out;
        EXPECT_FALSE(t.save(out, 0)) << bad;
        EXPECT_EQ(out.str(), "") << "nothing written for " << bad;
    }
}

// ---------------------------------------------------------- drawing

TEST_F(TextureTest, PiecesResolveByNameWithoutCaseFirstBitmapWins)
{
    MemoryDatafile df;
    // Entries are indexed 0 (palette), 1 (Rock) and 2 (ROCK). Lookup ignores case and skips
    // anything that is not a bitmap, so "rOCK" finds index 1, which is 3 by 4.
    df.palette("ROCK", 0, 0, 0); // same name, not a bitmap
    df.bitmap("Rock", 3, 4, 40);
    df.bitmap("ROCK", 5, 5, 41);
    DATAFILE* data = df.data();
    TexturePiece p;
    p.setName("rOCK");
    p.resolve(data);
    EXPECT_EQ(p.datafileIndex, 1);
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 4);

    p.setName("MISSING");
    // A failed lookup sets the index to -1 but keeps the size from the last successful lookup.
    p.resolve(data);
    EXPECT_EQ(p.datafileIndex, -1);
    EXPECT_EQ(p.width, 3) << "a failed lookup keeps the old size";
    p.resolve(nullptr);
    EXPECT_EQ(p.datafileIndex, -1);
}

TEST_F(TextureTest, FlipsDrawMirroredPictures)
{
    MemoryDatafile df;
    BITMAP* b = df.bitmap("ARROW", 2, 2, 0);
    putpixel(b, 0, 0, 7); // only the top left pixel is opaque
    DATAFILE* data = df.data();
    struct Case {
        const char* flip;
        int x, y;
    };
    const Case cases[] = {{"N", 0, 0}, {"V", 0, 1}, {"H", 1, 0}, {"VH", 1, 1}};
    for (const Case& c : cases) {
        clear_to_color(target, 0);
        // The first two numbers are offsets. With x and y set to 30, the picture lands at (30+10,
        // 30+20) = (40, 50).
        Texture* t = read(std::string(">>>> 10 20 0 N 1 [ ARROW 0 0 ") + c.flip + " ]", data);
        t->setX(30);
        t->setY(30);
        t->draw(target, data);
        EXPECT_EQ(px(40 + c.x, 50 + c.y), 7) << c.flip;
        int opaque = 0;
        for (int y = 50; y < 52; ++y)
            for (int x = 40; x < 42; ++x)
                opaque += px(x, y) != 0;
        EXPECT_EQ(opaque, 1) << c.flip << ": index 0 is transparent";
        delete t;
    }
    TexturePiece bad;
    bad.setName("ARROW");
    bad.resolve(data);
    // A flip value outside the enum draws nothing.
    bad.setFlip(static_cast<FlipMode>(9));
    clear_to_color(target, 0);
    bad.draw(target, 0, 0, data);
    EXPECT_EQ(px(0, 0), 0);
}

TEST_F(TextureTest, TiledDrawsOnlyItsFirstPieceColumnByColumn)
{
    MemoryDatafile df;
    df.bitmap("T", 4, 3, 9);
    df.bitmap("OTHER", 50, 50, 8);
    DATAFILE* data = df.data();
    // Offset (1,1), tiled 3 across and 2 down, two pieces. Only the first piece is tiled, and its
    // own offset (1,0) puts the first tile at (2,1).
    Texture* t = read(">>>> 1 1 0 T 3 2 2 [ T 1 0 N ] [ OTHER 0 0 N ]", data);
    t->draw(target, data);
    // Tiles from (2, 1), 4 by 3 each: 3 across, 2 down.
    EXPECT_EQ(px(2, 1), 9);
    // The tiles are 4 by 3, so 3 across cover x 2..13 and 2 down cover y 1..6. The bounds are 12
    // by 6 for the same reason.
    EXPECT_EQ(px(13, 6), 9);
    EXPECT_EQ(px(14, 1), 0);
    EXPECT_EQ(px(2, 7), 0);
    EXPECT_EQ(px(30, 30), 0) << "the second piece is not drawn";
    PixelRect r = t->bounds();
    EXPECT_EQ(r.x, 2);
    EXPECT_EQ(r.y, 1);
    EXPECT_EQ(r.width, 12);
    EXPECT_EQ(r.height, 6);
    EXPECT_NE(write(*t, 0).find("[ OTHER 0 0 N ]"), std::string::npos) << "save keeps every piece";

    clear_to_color(target, 0);
    // With zero tiles across nothing is drawn, and the bounds width is 0.
    t->setTiles(0, t->tilesDown);
    t->draw(target, data);
    EXPECT_EQ(px(2, 1), 0);
    EXPECT_EQ(t->bounds().width, 0);

    // A damaged tile count covers the target without stalling the frame.
    t->setTiles(2000000000, t->tilesDown);
    t->setTiles(t->tilesAcross, 2000000000);
    // With x far to the left, the tiles still reach the far corner (99,99). Row 0 stays clear
    // because tiles begin at y = 1.
    t->setX(-1000000);
    t->draw(target, data);
    EXPECT_EQ(px(99, 99), 9);
    EXPECT_EQ(px(0, 1), 9);
    EXPECT_EQ(px(0, 0), 0);
    delete t;
}

TEST_F(TextureTest, BoundsCoverEveryPieceIncludingNegativeOffsets)
{
    MemoryDatafile df;
    df.bitmap("A", 10, 5, 1);
    df.bitmap("B", 3, 20, 1);
    DATAFILE* data = df.data();
    struct Case {
        const char* line;
        PixelRect expected;
    };
    // Bounds are x plus offset plus piece position. Case 3: A covers x 96..106 and B covers x
    // 108..111 and y 198..218, so the union is 15 by 20. In case 4 the unresolved NOPE adds only
    // its position, which widens the box to 30 by 30.
    const Case cases[] = {
        {">>>> 2 3 0 N 0", {102, 203, 0, 0}},
        {">>>> 2 3 0 N 1 [ A 0 0 N ]", {102, 203, 10, 5}},
        {">>>> 0 0 0 N 2 [ A -4 0 N ] [ B 8 -2 N ]", {96, 198, 15, 20}},
        {">>>> 0 0 0 P 2 [ A 0 0 N ] [ NOPE 30 30 N ]", {100, 200, 30, 30}},
        {">>>> 0 0 0 T 0 4 0", {100, 200, 0, 0}},
    };
    for (const Case& c : cases) {
        Texture* t = read(c.line, data);
        t->setX(100);
        t->setY(200);
        PixelRect r = t->bounds();
        EXPECT_EQ(r.x, c.expected.x) << c.line;
        EXPECT_EQ(r.y, c.expected.y) << c.line;
        EXPECT_EQ(r.width, c.expected.width) << c.line;
        EXPECT_EQ(r.height, c.expected.height) << c.line;
        delete t;
    }
}

TEST_F(TextureTest, NumbersAtTheEdgesOfTheIntegerRangeNeitherOverflowNorDrawOffTarget)
{
    MemoryDatafile df;
    df.bitmap("A", 4, 4, 12);
    DATAFILE* data = df.data();
    const int32_t big = 2147483647;
    const int32_t low = -2147483647 - 1;
    struct Case {
        int32_t x, offsetX, pieceX;
        int32_t boundsX;
        int drawnAt;
    };
    // boundsX is texture x plus offset plus piece x, held within the int32 range. drawnAt -1 means
    // nothing lands in row 0. In case 3, 2147483647 + (-2147483647) = 0 exactly, so the piece is
    // drawn at x 0.
    const Case cases[] = {
        {big, 100, 0, big, -1},     // past the top of the range: stays far right
        {low, -100, 0, low, -1},    // past the bottom: stays far left
        {big, low + 1, 0, 0, 0},    // the sum is exact, not clamped on the way
        {10, 0, low, low + 10, -1}, // a piece far left of its texture
        {0, big, big, big, -1},     // a piece far right of a far-right texture
    };
    for (const Case& c : cases) {
        // Each case is run for a plain texture and for a tiled one (3 across, 1 down).
        for (const char* type : {"N", "T 3 1"}) {
            std::string line = std::string(">>>> 0 0 0 ") + type + " 1 [ A 0 0 N ]";
            Texture* t = read(line, data);
            t->setX(c.x);
            t->setOffset(c.offsetX, t->offsetY);
            t->pieces[0]->setX(c.pieceX);
            clear_to_color(target, 0);
            t->draw(target, data);
            EXPECT_EQ(t->bounds().x, c.boundsX) << c.x << " " << c.offsetX << " " << type;
            int drawn = 0;
            for (int x = 0; x < target->w; ++x)
                drawn += px(x, 0) != 0;
            EXPECT_EQ(drawn > 0, c.drawnAt >= 0) << c.x << " " << c.offsetX << " " << type;
            if (c.drawnAt >= 0) {
                EXPECT_EQ(px(c.drawnAt, 0), 12);
            }
            delete t;
        }
    }
}

TEST_F(TextureTest, PiecesFollowTheScenesDatafileWhenItChanges)
{
    MemoryDatafile first, second;
    first.bitmap("SKY", 2, 2, 20);
    second.bitmap("FILLER", 1, 1, 1);
    second.bitmap("sky", 6, 6, 30);
    scene->attachDatafile(first.data(), "first");
    // Reading against the first datafile resolves SKY to index 0.
    Texture* t = read(">>>> 0 0 0 N 1 [ SKY 0 0 N ]", scene->datafile());
    EXPECT_EQ(t->pieces[0]->datafileIndex, 0);

    scene->attachDatafile(second.data(), "second");
    // Drawing with the second datafile looks the name up again without case. It finds "sky" at
    // index 1, which is 6 by 6, so (5,5) is covered.
    t->draw(target, scene->datafile());
    EXPECT_EQ(px(5, 5), 30);
    EXPECT_EQ(t->pieces[0]->datafileIndex, 1);
    EXPECT_EQ(t->bounds().width, 6);

    // With no datafile the piece index drops to -1 and nothing is drawn.
    scene->attachDatafile(nullptr, "");
    clear_to_color(target, 0);
    t->draw(target, scene->datafile());
    EXPECT_EQ(px(0, 0), 0) << "no datafile: nothing drawn";
    EXPECT_EQ(t->pieces[0]->datafileIndex, -1);
    delete t;
}

TEST_F(TextureTest, RemovePieceIgnoresIndicesOutsideTheList)
{
    Texture t;
    for (const char* n : {"A", "B", "C"}) {
        TexturePiece* p = new TexturePiece();
        p->setName(n);
        t.addPiece(p);
    }
    // Indices below 0 or at the list size are ignored. Removing index 1 moves C down into it.
    t.removePiece(-1);
    t.removePiece(3);
    ASSERT_EQ(t.pieces.size(), 3u);
    t.removePiece(1);
    ASSERT_EQ(t.pieces.size(), 2u);
    EXPECT_EQ(t.pieces[1]->name, "C");
}

// ------------------------------------------------------------- revisions

// What a cache keeps a texture's drawing by: every change to what it draws,
// through the texture or through one of its pieces, moves its revision and
// the count of all textures' changes on.
TEST_F(TextureTest, EveryChangeOfWhatItDrawsMovesItsRevisionOn)
{
    MemoryDatafile df;
    df.bitmap("A", 3, 3, 5);
    df.bitmap("B", 4, 2, 6);
    DATAFILE* data = df.data();
    struct Change {
        const char* what;
        std::function<void(Texture&)> make;
    };
    const Change changes[] = {
        {"id", [](Texture& t) { t.setId(7); }},
        {"position", [](Texture& t) { t.setPosition(5, 6); }},
        {"offset", [](Texture& t) { t.setOffset(-2, 3); }},
        {"layer", [](Texture& t) { t.setLayer(4); }},
        {"type", [](Texture& t) { t.setType(TextureType::TILED); }},
        {"tile counts", [](Texture& t) { t.setTiles(2, 5); }},
        {"the area's own", [](Texture& t) { t.setLevelOwned(true); }},
        {"piece added", [](Texture& t) { t.addPiece(new TexturePiece()); }},
        {"piece removed", [](Texture& t) { t.removePiece(0); }},
        {"pieces cleared", [](Texture& t) { t.clearPieces(); }},
        {"pieces swapped", [](Texture& t) { t.swapPieces(0, 1); }},
        {"line read",
         [data](Texture& t) {
             std::istringstream in(">>>> 1 2 3 T 4 4 0"); // no piece added
             t.load(in, data);
         }},
        {"piece moved", [](Texture& t) { t.pieces[1]->setPosition(8, 9); }},
        {"piece flipped", [](Texture& t) { t.pieces[1]->setFlip(FlipMode::H); }},
        {"piece renamed", [data](Texture& t) { t.pieces[1]->setName("B", data); }},
        {"piece renamed, found when drawn", [](Texture& t) { t.pieces[1]->setName("B"); }},
        {"piece size", [](Texture& t) { t.pieces[1]->setSize(11, 12); }},
        {"piece read",
         [data](Texture& t) {
             std::istringstream in("[ B 1 1 V ]");
             t.pieces[1]->load(in, data);
         }},
    };
    for (const Change& c : changes) {
        Texture t;
        // Each change gets a new texture holding two pieces named A, at (0,0) and (1,1). This
        // gives swap, removal and piece edits something to act on.
        for (int i = 0; i < 2; ++i) {
            TexturePiece* p = new TexturePiece();
            p->setName("A", data);
            p->setPosition(i, i);
            t.addPiece(p);
        }
        // Both counters are read before the change. The per-texture revision and the count shared
        // by all textures must each differ afterwards.
        const uint64_t revision = t.revision(), all = Texture::lastChange();
        c.make(t);
        EXPECT_NE(t.revision(), revision) << c.what;
        EXPECT_NE(Texture::lastChange(), all) << c.what;
    }
}

// -------------------------------------------------------------- files

TEST_F(TextureTest, TextureFilesSaveAtomicallyAndRefuseBadNames)
{
    // ScratchDir provides an empty working tree. Texture files are written and read under its
    // data/ folder.
    ScratchDir dir;
    Texture* t = read(">>>> 1 2 3 N 1 [ A 4 5 H ]");
    ASSERT_TRUE(saveTextureFile("rock.txt", *t));
    EXPECT_EQ(dir.read("data/rock.txt"), ">>>>  1 2 3 N 1\n    [ A 4 5 H ]  ");

    Texture loaded;
    ASSERT_TRUE(loadTextureFile("rock.txt", loaded, nullptr));
    EXPECT_EQ(write(loaded, 0), dir.read("data/rock.txt"));

    // An empty name and any name with a path separator are refused.
    for (const char* bad : {"", "../rock.txt", "sub/rock.txt"})
        EXPECT_FALSE(saveTextureFile(bad, *t)) << bad;
    Texture none;
    EXPECT_FALSE(loadTextureFile("missing.txt", none, nullptr));
    // A directory named dir.txt cannot be loaded as a texture file.
    dir.write("data/dir.txt/inner", "x");
    EXPECT_FALSE(loadTextureFile("dir.txt", none, nullptr));

    // The failed save leaves the earlier file as it was and no rock.txt.tmp behind.
    t->pieces[0]->setName("bad name");
    EXPECT_FALSE(saveTextureFile("rock.txt", *t));
    EXPECT_EQ(dir.read("data/rock.txt"), ">>>>  1 2 3 N 1\n    [ A 4 5 H ]  ") << "old file kept";
    EXPECT_FALSE(dir.exists("data/rock.txt.tmp"));
    delete t;
}

} // namespace
