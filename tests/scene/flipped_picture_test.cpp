// The pieces' fast drawing (drawMasked8, mirrored copies kept by the piece)
// against Allegro's draw_sprite and its flipped forms, pixel for pixel.

#include <gtest/gtest.h>

#include <allegro.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/scene/flipped_picture.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "support/scene_datafile.h"

namespace {

// Tests index this table as kFlips[f], so f == 0 is N, the one flip that is never expected to keep
// a mirrored copy.
const FlipMode kFlips[] = {FlipMode::N, FlipMode::V, FlipMode::H, FlipMode::VH};

const char* flipName(FlipMode f) { return flipModeName(f); }

// A picture where every pixel differs from its mirror images and about one in
// five is transparent.
void paintPicture(BITMAP* b, int seed)
{
    // Pixels where (x + 2y + seed) is a multiple of 5 get 0, which draw_sprite skips in 8-bit; the
    // rest fall in 1..254. With seed 1, (0, 2) gives 0 + 4 + 1 = 5, so 0; (1, 0) gives 2, so 1 +
    // (13 + 7) % 254 = 21.
    for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x)
            b->line[y][x] = (x + 2 * y + seed) % 5 == 0 ? 0 : 1 + (x * 13 + y * 29 + seed * 7) % 254;
}

void paintBackground(BITMAP* b)
{
    // Values run 1..200 and are never 0, so a transparent pixel that was wrongly written, or a
    // pixel left out, shows as a difference.
    for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x)
            b->line[y][x] = 1 + (x * 7 + y * 3) % 200;
}

void allegroDraw(BITMAP* target, BITMAP* pic, int x, int y, FlipMode flip)
{
    switch (flip) {
    case FlipMode::N: draw_sprite(target, pic, x, y); break;
    case FlipMode::V: draw_sprite_v_flip(target, pic, x, y); break;
    case FlipMode::H: draw_sprite_h_flip(target, pic, x, y); break;
    case FlipMode::VH: draw_sprite_vh_flip(target, pic, x, y); break;
    }
}

// Empty when both bitmaps hold the same pixels, else where they first differ.
std::string difference(BITMAP* a, BITMAP* b)
{
    // Each row is first checked whole with memcmp, one byte per pixel in 8-bit, and only a row
    // that differs is walked to name its first differing pixel.
    if (a->w != b->w || a->h != b->h)
        return "sizes differ";
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(a->line[y], b->line[y], a->w) != 0)
            for (int x = 0; x < a->w; ++x)
                if (a->line[y][x] != b->line[y][x])
                    return "first at (" + std::to_string(x) + ", " + std::to_string(y) +
                           "): " + std::to_string(a->line[y][x]) + " vs " + std::to_string(b->line[y][x]);
    // Empty means equal, which is why the tests compare the answer with "".
    return "";
}

// Each test gets a headless Scene and two 100 x 80 8-bit targets, expected for Allegro's drawing
// and drawn for the piece's.
class FlippedPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene = Scene::createHeadless();
        expected = create_bitmap_ex(8, 100, 80);
        drawn = create_bitmap_ex(8, 100, 80);
    }
    void TearDown() override
    {
        destroy_bitmap(expected);
        destroy_bitmap(drawn);
        Scene::destroy();
    }

    // Draws the piece on a fresh background of `drawn` with the caches as
    // `caches` says, and Allegro's routine on `expected`; returns the difference.
    std::string compare(TexturePiece& piece, BITMAP* pic, int x, int y, DATAFILE* data, bool caches,
                        BITMAP* onExpected = nullptr, BITMAP* onDrawn = nullptr)
    {
        // Both targets are repainted each time, so no earlier draw carries over into this
        // comparison.
        paintBackground(expected);
        paintBackground(drawn);
        // Scene::instance can yield no scene (the test that destroys it), so the caches are set
        // only when a scene exists; they go back on afterwards, so later draws default to caches
        // on.
        if (Scene* s = Scene::instance())
            s->setFrameCaches(caches);
        // The sub-bitmap targets, when given, lie inside expected and drawn, so difference still
        // compares the whole parent bitmaps, including the parts outside the sub-bitmap.
        allegroDraw(onExpected ? onExpected : expected, pic, x, y, piece.flip);
        piece.draw(onDrawn ? onDrawn : drawn, x, y, data);
        if (Scene* s = Scene::instance())
            s->setFrameCaches(true);
        return difference(expected, drawn);
    }

    // Pictures "A" and "B" of the sizes given, painted with the seeds given,
    // in a datafile the Scene has attached.
    void attachTwoPictures(MemoryDatafile& df, const int (&sizes)[4], int seedA, int seedB, BITMAP*& a, BITMAP*& b)
    {
        a = df.bitmap("A", sizes[0], sizes[1], 0);
        b = df.bitmap("B", sizes[2], sizes[3], 0);
        paintPicture(a, seedA);
        paintPicture(b, seedB);
        scene->attachDatafile(df.data(), "pics");
    }

    // Whether the Scene keeps a mirrored copy of the piece's picture as it flips it.
    bool mirrored(const TexturePiece& piece) const
    {
        // The copy is looked up by index, flip, datafile and generation, the same key
        // FlippedPicture::get takes in the last test.
        return scene->flippedPictures().holds(piece.datafileIndex, piece.flip, scene->datafile(),
                                              scene->datafileGeneration());
    }

    Scene* scene = nullptr;
    BITMAP* expected = nullptr;
    BITMAP* drawn = nullptr;
};

struct Place {
    const char* what;
    int x, y;
};
// The target is 100 x 80, the picture 37 x 13.
const Place kPlaces[] = {
    {"inside", 10, 10},
    {"off the left", -5, 20},
    {"off the right", 80, 20},
    {"off the top", 20, -4},
    {"off the bottom", 20, 75},
    {"top left", -5, -4},
    {"top right", 80, -4},
    {"bottom left", -5, 75},
    {"bottom right", 80, 75},
    {"one column left", -36, 3},
    {"one column right", 99, 3},
    {"one row below", 3, 79},
    {"just off the left", -37, 3},
    {"just off the bottom", 3, 80},
    {"far off", INT_MIN + 5, INT_MAX - 50},
};

// Each flip is drawn at each place with the caches off and on, onto the whole target, through a
// clipping rectangle and into a sub-bitmap.
TEST_F(FlippedPictureTest, EveryFlipAtEveryEdgeDrawsAsAllegroBothWays)
{
    MemoryDatafile df;
    // FILLER comes first, so PIC resolves to index 1 and not 0, as checked below.
    df.bitmap("FILLER", 2, 2, 3);
    BITMAP* pic = df.bitmap("PIC", 37, 13, 0);
    paintPicture(pic, 1);
    scene->attachDatafile(df.data(), "pics");
    BITMAP* parent = create_bitmap_ex(8, 100, 80);
    for (FlipMode flip : kFlips) {
        TexturePiece piece;
        piece.setName("PIC");
        piece.setFlip(flip);
        piece.resolve(scene->datafile());
        ASSERT_EQ(piece.datafileIndex, 1);
        for (const Place& p : kPlaces) {
            for (bool caches : {false, true}) {
                SCOPED_TRACE(std::string(flipName(flip)) + " " + p.what + (caches ? " caches on" : " caches off"));
                EXPECT_EQ(compare(piece, pic, p.x, p.y, scene->datafile(), caches), "");

                // A clipping rectangle inside the target.
                set_clip_rect(expected, 15, 12, 70, 60);
                // The clip is x 15..70, y 12..60, and the place moves by (8, 6): inside becomes
                // (18, 16), wholly in the clip, while off the left becomes (3, 26) and crosses the
                // clip's left edge.
                set_clip_rect(drawn, 15, 12, 70, 60);
                EXPECT_EQ(compare(piece, pic, p.x + 8, p.y + 6, scene->datafile(), caches), "") << "clipped";
                // The full 100 x 80 clip (bounds inclusive) again, so the next comparison is
                // unclipped.
                set_clip_rect(expected, 0, 0, 99, 79);
                set_clip_rect(drawn, 0, 0, 99, 79);

                // A sub-bitmap of the target, drawn through.
                BITMAP* subExpected = create_sub_bitmap(expected, 7, 5, 60, 50);
                // The sub-bitmap is 60 x 50 at (7, 5), and halving the place keeps it near the
                // sub-bitmap's edges: off the right becomes x 40, and 40 + 37 passes 60.
                BITMAP* subDrawn = create_sub_bitmap(drawn, 7, 5, 60, 50);
                EXPECT_EQ(compare(piece, pic, p.x / 2, p.y / 2, scene->datafile(), caches, subExpected, subDrawn), "")
                    << "sub-bitmap";
                destroy_bitmap(subExpected);
                destroy_bitmap(subDrawn);
            }
        }
        // Checked after every place, with the caches on half the time, so a mirrored copy is
        // expected only for the three flipped modes.
        EXPECT_EQ(mirrored(piece), flip != FlipMode::N) << flipName(flip) << ": mirrored copy kept";
    }
    destroy_bitmap(parent);
}

TEST_F(FlippedPictureTest, OddSizesAndADatafileTheSceneDoesNotKnowDrawAsAllegro)
{
    MemoryDatafile df;
    // Widths around 16 (15, 16, 17), a single pixel, and pictures as big as the target or bigger.
    const int sizes[][2] = {{1, 1}, {15, 2}, {16, 3}, {17, 1}, {100, 80}, {130, 90}};
    for (const auto& sz : sizes)
        paintPicture(df.bitmap("P" + std::to_string(sz[0]), sz[0], sz[1], 0), sz[0]);
    // The same array is drawn from directly in the first pass, before the Scene attaches it.
    DATAFILE* foreign = df.data();
    for (bool attached : {false, true}) {
        if (attached)
            scene->attachDatafile(foreign, "pics");
        for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
            // The array holds the pictures in the order they were made, which is the order of
            // sizes.
            BITMAP* pic = static_cast<BITMAP*>(foreign[i].dat);
            for (FlipMode flip : kFlips) {
                TexturePiece piece;
                piece.setName("P" + std::to_string(sizes[i][0]));
                piece.setFlip(flip);
                // Inside, top left and bottom right from kPlaces.
                for (const Place& p : {kPlaces[0], kPlaces[5], kPlaces[8]}) {
                    SCOPED_TRACE(piece.name.get() + " " + flipName(flip) + " " + p.what +
                                 (attached ? " attached" : ""));
                    EXPECT_EQ(compare(piece, pic, p.x, p.y, foreign, true), "");
                }
                // While the array is not attached, drawing with the caches on must still make no
                // copy.
                if (!attached) {
                    EXPECT_EQ(scene->flippedPictures().size(), 0u)
                        << "no copy of a datafile whose changes nobody counts";
                }
            }
        }
    }
}

TEST_F(FlippedPictureTest, WithoutASceneThePiecesDrawAsAllegro)
{
    MemoryDatafile df;
    BITMAP* pic = df.bitmap("PIC", 37, 13, 0);
    paintPicture(pic, 4);
    DATAFILE* data = df.data();
    // With the Scene gone, compare skips setting the caches and the piece draws with no scene at
    // all.
    Scene::destroy();
    for (FlipMode flip : kFlips) {
        TexturePiece piece;
        piece.setName("PIC");
        piece.setFlip(flip);
        for (const Place& p : kPlaces) {
            SCOPED_TRACE(std::string(flipName(flip)) + " " + p.what);
            EXPECT_EQ(compare(piece, pic, p.x, p.y, data, true), "");
        }
    }
    // A Scene is made again because TearDown destroys one.
    scene = Scene::createHeadless();
}

TEST_F(FlippedPictureTest, AnotherDatafileAtTheSameIndexesIsNeverDrawnFromOldCopies)
{
    // The same datafile array, the same bitmap objects and sizes, other
    // pixels: only the Scene's generation tells the datafiles apart.
    MemoryDatafile df;
    BITMAP* a = df.bitmap("A", 37, 13, 0);
    BITMAP* b = df.bitmap("B", 20, 9, 0);
    paintPicture(a, 1);
    paintPicture(b, 2);
    DATAFILE* data = df.data();
    scene->attachDatafile(data, "first");
    // Two pictures in four flips, resolved once against the first attach and kept through every
    // later attach.
    TexturePiece pieces[2][4];
    for (int k = 0; k < 2; ++k)
        for (int f = 0; f < 4; ++f) {
            pieces[k][f].setName(k == 0 ? "A" : "B");
            pieces[k][f].setFlip(kFlips[f]);
            pieces[k][f].resolve(scene->datafile());
        }
    // Each round draws all eight pieces, then repaints a and b in place and attaches the same
    // array again, so only the Scene's generation tells one attach from the next.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int k = 0; k < 2; ++k)
            for (int f = 0; f < 4; ++f) {
                BITMAP* pic = k == 0 ? a : b;
                EXPECT_EQ(compare(pieces[k][f], pic, 4, 6, scene->datafile(), true), "")
                    << pieces[k][f].name << " " << flipName(kFlips[f]);
                // f != 0 is any flip but N.
                EXPECT_EQ(mirrored(pieces[k][f]), f != 0);
            }
        paintPicture(a, 10 + round);
        paintPicture(b, 20 + round);
        if (round == 1) {
            // Unloaded in between: nothing drawn, nothing kept.
            scene->attachDatafile(nullptr, "");
            for (int f = 0; f < 4; ++f) {
                paintBackground(drawn);
                paintBackground(expected);
                pieces[0][f].draw(drawn, 4, 6, scene->datafile());
                EXPECT_EQ(difference(expected, drawn), "") << "nothing drawn " << flipName(kFlips[f]);
                EXPECT_EQ(scene->flippedPictures().size(), 0u);
            }
        }
        // Round 0 gives "second", round 1 "first", and so on, so each attach names something other
        // than the one before it.
        const std::string name = round % 2 ? "first" : "second";
        scene->attachDatafile(df.data(), name);
        ASSERT_EQ(scene->datafile(), data) << "the same array again";
    }
}

TEST_F(FlippedPictureTest, ChangingTheFlipOrThePictureOfAPieceMakesANewCopy)
{
    MemoryDatafile df;
    BITMAP *a, *b;
    // Both pictures are 23 x 11, so a stale copy of the other would fit the draw and pass only by
    // its pixels.
    attachTwoPictures(df, {23, 11, 23, 11}, 5, 6, a, b);
    TexturePiece piece;
    piece.setName("A");
    piece.resolve(scene->datafile());
    // H comes first and last with the other flips between, so a return to H must not draw from an
    // older copy.
    const FlipMode order[] = {FlipMode::H, FlipMode::V, FlipMode::N, FlipMode::VH, FlipMode::H};
    for (const char* name : {"A", "B", "A"}) {
        piece.setName(name);
        piece.resolve(scene->datafile());
        for (FlipMode flip : order) {
            piece.setFlip(flip);
            EXPECT_EQ(compare(piece, std::string(name) == "A" ? a : b, 3, 2, scene->datafile(), true), "")
                << name << " " << flipName(flip);
        }
    }
    // A copy of a piece draws from the same mirrored picture.
    EXPECT_TRUE(mirrored(piece));
    // A copy made by construction and one made by assignment both draw from the kept copy, so the
    // count must not grow.
    const std::size_t kept = scene->flippedPictures().size();
    TexturePiece copy = piece;
    EXPECT_EQ(compare(copy, a, 3, 2, scene->datafile(), true), "");
    copy = piece;
    EXPECT_EQ(compare(copy, a, 3, 2, scene->datafile(), true), "");
    EXPECT_EQ(scene->flippedPictures().size(), kept);
}

TEST_F(FlippedPictureTest, ManyPiecesOfOnePictureShareOneCopyForEachFlip)
{
    MemoryDatafile df;
    BITMAP *a, *b;
    attachTwoPictures(df, {19, 7, 8, 5}, 3, 4, a, b);
    // Names alternate B, A and the flip changes every two pieces: 0 is B N, 1 is A N, 2 is B V, 3
    // is A V, 4 is B H.
    std::vector<TexturePiece> pieces(40);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        pieces[i].setName(i % 2 ? "A" : "B");
        pieces[i].setFlip(kFlips[(i / 2) % 4]);
        pieces[i].resolve(scene->datafile());
        EXPECT_EQ(compare(pieces[i], i % 2 ? a : b, static_cast<int>(i) % 60, 5, scene->datafile(), true), "") << i;
    }
    // Two pictures times the three flips that are not N gives 6.
    EXPECT_EQ(scene->flippedPictures().size(), 6u) << "two pictures, three flips each";
    // Another datafile: the old copies go.
    scene->attachDatafile(df.data(), "again");
    EXPECT_EQ(scene->flippedPictures().size(), 0u);
    // Piece 3 is A flipped V, so exactly one copy is made again.
    EXPECT_EQ(compare(pieces[3], a, 2, 2, scene->datafile(), true), "");
    EXPECT_EQ(scene->flippedPictures().size(), 1u);
}

TEST_F(FlippedPictureTest, TargetsOtherThanEightBitMemoryBitmapsDrawWithAllegro)
{
    MemoryDatafile df;
    BITMAP* pic = df.bitmap("PIC", 37, 13, 0);
    paintPicture(pic, 3);
    scene->attachDatafile(df.data(), "pics");
    // 16-bit targets, cleared to 1234, which is outside the 8-bit picture's 0..254.
    BITMAP* wide = create_bitmap_ex(16, 100, 80);
    BITMAP* wideExpected = create_bitmap_ex(16, 100, 80);
    for (FlipMode flip : kFlips) {
        TexturePiece piece;
        piece.setName("PIC");
        piece.setFlip(flip);
        clear_to_color(wide, 1234);
        clear_to_color(wideExpected, 1234);
        allegroDraw(wideExpected, pic, -3, 70, flip);
        piece.draw(wide, -3, 70, scene->datafile());
        bool same = true;
        for (int y = 0; y < 80; ++y)
            same = same && std::memcmp(wide->line[y], wideExpected->line[y], 200) == 0;
        EXPECT_TRUE(same) << flipName(flip);
        // Drawing onto a 16-bit target keeps no mirrored copy, even for a flipped piece.
        EXPECT_FALSE(mirrored(piece)) << flipName(flip);
    }
    destroy_bitmap(wide);
    destroy_bitmap(wideExpected);
}

TEST_F(FlippedPictureTest, TexturesOfEveryKindDrawTheSameWithTheCachesOffAndOn)
{
    MemoryDatafile df;
    paintPicture(df.bitmap("A", 13, 7, 0), 1);
    paintPicture(df.bitmap("B", 9, 17, 0), 2);
    scene->attachDatafile(df.data(), "pics");
    const char* lines[] = {
        ">>>> -20 -3 0 T 12 14 1 [ A 0 0 H ]",
        ">>>> -5 -8 0 T 9 6 1 [ B 2 1 VH ]",
        ">>>> 0 0 0 N 4 [ A -6 -2 V ] [ B 95 70 H ] [ A 40 30 N ] [ B 93 -9 VH ]",
        ">>>> 3 3 0 P 2 [ B 0 0 V ] [ A 4 4 H ]",
    };
    for (const char* line : lines) {
        std::istringstream in(line);
        Texture t;
        t.load(in, scene->datafile());
        // The second round draws again with the caches on after the first did, so whatever the
        // first kept is drawn from.
        for (int round = 0; round < 2; ++round) {
            paintBackground(expected);
            paintBackground(drawn);
            scene->setFrameCaches(false);
            t.draw(expected, scene->datafile());
            scene->setFrameCaches(true);
            t.draw(drawn, scene->datafile());
            EXPECT_EQ(difference(expected, drawn), "") << line << " round " << round;
        }
    }
}

TEST(FlippedPicture, KeepsItsCopyUntilAnyPartOfTheKeyChanges)
{
    BITMAP* src = create_bitmap_ex(8, 5, 3);
    paintPicture(src, 1);
    FlippedPicture f;
    int token = 0;
    // N gets no copy: get answers null.
    EXPECT_EQ(f.get(src, FlipMode::N, &token, 1, 0), nullptr);
    const BITMAP* first = f.get(src, FlipMode::H, &token, 1, 0);
    ASSERT_NE(first, nullptr);
    // H mirrors the columns: with width 5, column x of the copy is column 4 - x of the source.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(first->line[y][x], src->line[y][4 - x]);
    const uint8_t kept = first->line[0][0];
    paintPicture(src, 2);
    ASSERT_NE(src->line[0][4], kept) << "the picture changed under the copy";
    // src changed but the key did not, so the old pixels are still returned.
    EXPECT_EQ(f.get(src, FlipMode::H, &token, 1, 0)->line[0][0], kept) << "kept while the key holds";
    struct Change {
        const char* what;
        FlipMode flip;
        const void* df;
        uint32_t gen;
        int32_t index;
    };
    int other = 0;
    // Each entry changes one more part of the key than the one before: generation 1 to 2, then the
    // datafile, then the index 0 to 1, then the flip H to V.
    const Change changes[] = {{"generation", FlipMode::H, &token, 2, 0},
                              {"datafile", FlipMode::H, &other, 2, 0},
                              {"index", FlipMode::H, &other, 2, 1},
                              {"flip", FlipMode::V, &other, 2, 1}};
    int seed = 3;
    for (const Change& c : changes) {
        // Repainted before each get, so a copy kept from the key before would differ.
        paintPicture(src, seed++);
        const BITMAP* m = f.get(src, c.flip, c.df, c.gen, c.index);
        ASSERT_NE(m, nullptr) << c.what;
        const bool v = c.flip == FlipMode::V;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(m->line[y][x], src->line[v ? 2 - y : y][v ? x : 4 - x]) << c.what;
    }
    BITMAP* wide = create_bitmap_ex(16, 5, 3);
    // A 16-bit source gets no copy, and holds() must then be false.
    EXPECT_EQ(f.get(wide, FlipMode::H, &other, 2, 1), nullptr);
    EXPECT_FALSE(f.holds());
    destroy_bitmap(wide);
    destroy_bitmap(src);
}

} // namespace
