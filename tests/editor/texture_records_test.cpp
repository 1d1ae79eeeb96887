// Conversions between textures and the texture form's records, and the hit
// test that finds the texture under a point.

#include <gtest/gtest.h>

#include <allegro.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/texture_records.h"
#include "ipc/ipc_packet.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "support/scene_datafile.h"

namespace {

// One piece for make: a datafile name, a position and a flip value that make casts to FlipMode, so
// out-of-range flips such as 17 can be built.
struct PieceSetup {
    const char* name;
    int x, y;
    int flip;
};

// Runs each test against a headless scene with an in-memory datafile. Pieces resolve by name
// against that datafile: PAL at index 0 is a palette, and ROCK (10 x 8), MOSS (4 x 4) and SAND (6
// x 2) sit at indices 1 to 3. TearDown destroys the scene again.
class TextureRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene = Scene::createHeadless();
        // ASSERT_NE leaves SetUp early on failure, so no test runs with a null scene.
        ASSERT_NE(scene, nullptr);
        data.palette("PAL", 0, 0, 0);  // index 0: not a picture
        data.bitmap("ROCK", 10, 8, 3); // 1
        data.bitmap("MOSS", 4, 4, 5);  // 2
        data.bitmap("SAND", 6, 2, 7);  // 3
        // The indices 1 and 3 that later tests expect for ROCK and SAND come from the order in
        // which these entries were added above.
        scene->attachDatafile(data.data(), "mem.dat");
    }
    void TearDown() override { Scene::destroy(); }

    // Builds a heap texture that the caller wraps in a unique_ptr. Pieces are resolved at once, so
    // their datafileIndex, width and height can be compared with a texture rebuilt from a record.
    static Texture* make(int id, int x, int y, int ox, int oy, int layer, int type, int tx, int ty,
                         const std::vector<PieceSetup>& pieces)
    {
        Texture* t = new Texture();
        t->setId(id);
        t->setX(x);
        t->setY(y);
        // setOffset takes both coordinates, so each call passes the current value of the other one
        // and changes a single field at a time.
        t->setOffset(ox, t->offsetY);
        t->setOffset(t->offsetX, oy);
        t->setLayer(layer);
        t->setType(static_cast<TextureType>(type));
        // The same one-at-a-time pattern as setOffset: across first, then down.
        t->setTiles(tx, t->tilesDown);
        t->setTiles(t->tilesAcross, ty);
        for (const PieceSetup& s : pieces) {
            TexturePiece* p = new TexturePiece();
            p->setName(s.name);
            p->setX(s.x);
            p->setY(s.y);
            p->setFlip(static_cast<FlipMode>(s.flip));
            p->resolve(Scene::instance()->datafile());
            t->addPiece(p);
        }
        return t;
    }

    // Compares what a record carries: id, position, offset, layer, type, tiles, and each piece's
    // name, position and flip. It does not compare levelOwned or resolved sizes, which tests check
    // themselves. The ASSERT on the piece count returns from this helper only.
    static void expectSameFields(const Texture& a, const Texture& b)
    {
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.offsetX, b.offsetX);
        EXPECT_EQ(a.offsetY, b.offsetY);
        EXPECT_EQ(a.layer, b.layer);
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.tilesAcross, b.tilesAcross);
        EXPECT_EQ(a.tilesDown, b.tilesDown);
        ASSERT_EQ(a.pieces.size(), b.pieces.size());
        for (size_t i = 0; i < a.pieces.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(a.pieces[i]->name, b.pieces[i]->name);
            EXPECT_EQ(a.pieces[i]->x, b.pieces[i]->x);
            EXPECT_EQ(a.pieces[i]->y, b.pieces[i]->y);
            EXPECT_EQ(a.pieces[i]->flip, b.pieces[i]->flip);
        }
    }

    Scene* scene = nullptr;
    MemoryDatafile data;
};

// Returns true when every byte in [from, size) is zero. It also returns true when from >= size,
// since the loop then does nothing.
bool zeroFrom(const void* p, size_t from, size_t size)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = from; i < size; ++i)
        if (b[i] != 0)
            return false;
    return true;
}

} // namespace

TEST_F(TextureRecords, RoundTripKeepsEveryFieldAndResolvesPiecesByName)
{
    struct Case {
        const char* what;
        std::unique_ptr<Texture> t;
    };
    // The last case shows that makeTextureRecord and createTextureFromRecord pass values through
    // unchecked: type 9, flip 17, INT_MIN and INT_MAX all come back unchanged, and the unknown
    // name NOPE still round-trips.
    Case cases[] = {
        {"normal with pieces",
         std::unique_ptr<Texture>(make(4, 100, 50, -3, 7, 12, 0, 0, 0, {{"ROCK", 0, 0, 0}, {"moss", -5, 9, 3}}))},
        {"tiled", std::unique_ptr<Texture>(make(1, -20, 470, 0, 0, 0, 1, 6, 3, {{"SAND", 2, 1, 1}}))},
        {"priority, no pieces", std::unique_ptr<Texture>(make(77, 0, 0, 0, 0, 100, 2, 0, 0, {}))},
        {"values the files never hold",
         std::unique_ptr<Texture>(make(INT_MAX, INT_MIN, -1, 5, 5, 250, 9, -4, INT_MAX, {{"NOPE", 1, 2, 17}}))},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Marked level-owned so the test can show that a texture rebuilt from the record does not
        // inherit the flag (see the levelOwned check below).
        c.t->setLevelOwned(true);
        ipc::TextureRecord r = makeTextureRecord(*c.t);
        EXPECT_EQ(r.title[0], '\0');
        EXPECT_EQ(r.idEditable, 0);
        EXPECT_EQ(r.pieceCount, static_cast<int>(c.t->pieces.size()));
        // Field by field, so that a pair mixed up both ways still shows.
        const std::vector<std::pair<int32_t, int32_t>> pairs = {
            {r.id, c.t->id},
            {r.baseX, c.t->x},
            {r.baseY, c.t->y},
            {r.offsetX, c.t->offsetX},
            {r.offsetY, c.t->offsetY},
            {r.layer, c.t->layer},
            {r.type, static_cast<int32_t>(c.t->type.get())},
            {r.tilesX, c.t->tilesAcross},
            {r.tilesY, c.t->tilesDown},
        };
        for (size_t i = 0; i < pairs.size(); ++i)
            EXPECT_EQ(pairs[i].first, pairs[i].second) << "field " << i;
        for (int i = 0; i < r.pieceCount; ++i) {
            EXPECT_EQ(r.pieces[i].x, c.t->pieces[i]->x) << i;
            EXPECT_EQ(r.pieces[i].y, c.t->pieces[i]->y) << i;
            EXPECT_EQ(r.pieces[i].flip, static_cast<int32_t>(c.t->pieces[i]->flip.get())) << i;
        }
        // Unused entries (and everything after the used ones) stay zero.
        EXPECT_TRUE(zeroFrom(&r, offsetof(ipc::TextureRecord, pieces) + r.pieceCount * sizeof(ipc::TexturePieceRecord),
                             sizeof r));

        // createTextureFromRecord returns a new texture, which this unique_ptr then owns.
        std::unique_ptr<Texture> back(createTextureFromRecord(r));
        expectSameFields(*c.t, *back);
        EXPECT_FALSE(back->levelOwned);
        for (size_t i = 0; i < back->pieces.size(); ++i) {
            // Resolved again by name: the same picture the original found.
            EXPECT_EQ(back->pieces[i]->datafileIndex, c.t->pieces[i]->datafileIndex);
            EXPECT_EQ(back->pieces[i]->width, c.t->pieces[i]->width);
            EXPECT_EQ(back->pieces[i]->height, c.t->pieces[i]->height);
        }
    }
}

// Names are looked up case-insensitively: "sand" gives index 3 and 6 x 2. A palette entry and an
// empty name both leave index -1 and width 0.
TEST_F(TextureRecords, PiecesResolveAgainstTheSceneDatafile)
{
    ipc::TextureRecord r;
    // Start from initTextureRecord, so only pieceCount and the three names below are set by the
    // test.
    initTextureRecord(r);
    r.pieceCount = 3;
    ipc::writeText(r.pieces[0].name, "sand");
    ipc::writeText(r.pieces[1].name, "PAL"); // a palette, not a picture
    ipc::writeText(r.pieces[2].name, "");
    std::unique_ptr<Texture> t(createTextureFromRecord(r));
    ASSERT_EQ(t->pieces.size(), 3u);
    EXPECT_EQ(t->pieces[0]->datafileIndex, 3);
    EXPECT_EQ(t->pieces[0]->width, 6);
    EXPECT_EQ(t->pieces[0]->height, 2);
    for (int i : {1, 2}) {
        EXPECT_EQ(t->pieces[i]->datafileIndex, -1) << i;
        EXPECT_EQ(t->pieces[i]->width, 0) << i;
    }
}

// A record holds 50 pieces with 52-byte names, which means 51 characters plus a NUL.
// textureFitsRecord reports whether a texture fits, while makeTextureRecord truncates instead of
// failing.
TEST_F(TextureRecords, RecordLimitsArePiecesAndNameLength)
{
    const std::string longest(51, 'n');
    struct Case {
        const char* what;
        int pieces;
        std::string name;
        int expectedCount;
        std::string expectedName;
        bool fits;
    };
    const Case cases[] = {
        {"50 pieces fill the record", 50, "ROCK", 50, "ROCK", true},
        {"51 pieces: the first 50 go", 51, "ROCK", 50, "ROCK", false},
        {"a 51-character name fits", 1, longest, 1, longest, true},
        {"a 52-character name is cut", 1, longest + "X", 1, longest, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Pieces are added without resolve, because only their name and x reach the record.
        std::unique_ptr<Texture> t(make(1, 0, 0, 0, 0, 0, 0, 0, 0, {}));
        for (int i = 0; i < c.pieces; ++i) {
            TexturePiece* p = new TexturePiece();
            p->setName(c.name);
            // x = i marks each piece's source: with 51 pieces, entry 49 holds x 49, so pieces 0 to
            // 49 were kept and the 51st was dropped.
            p->setX(i);
            t->addPiece(p);
        }
        EXPECT_EQ(textureFitsRecord(*t), c.fits);
        ipc::TextureRecord r = makeTextureRecord(*t);
        ASSERT_EQ(r.pieceCount, c.expectedCount);
        EXPECT_EQ(ipc::readText(r.pieces[c.expectedCount - 1].name), c.expectedName);
        EXPECT_EQ(r.pieces[c.expectedCount - 1].x, c.expectedCount - 1);
        // Byte 51 is NUL even when a 52-character name was cut.
        EXPECT_EQ(r.pieces[c.expectedCount - 1].name[51], '\0');
    }
}

// Both readers clamp pieceCount to [0, 50]: -5 and INT_MIN give 0 pieces, while 51 and INT_MAX
// give 50.
TEST_F(TextureRecords, ReadersTakeAtMostTheRecordsEntries)
{
    struct Case {
        int32_t pieceCount;
        size_t expected;
    };
    const Case cases[] = {{-5, 0}, {INT_MIN, 0}, {0, 0}, {3, 3}, {50, 50}, {51, 50}, {INT_MAX, 50}};
    ipc::TextureRecord r;
    initTextureRecord(r);
    for (int i = 0; i < ipc::MAX_TEXTURE_PIECES; ++i) {
        // Names without their NUL inside the field: read as 51 characters.
        std::memset(r.pieces[i].name, 'q', sizeof r.pieces[i].name);
        r.pieces[i].x = i;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pieceCount);
        r.pieceCount = c.pieceCount;
        std::unique_ptr<Texture> made(createTextureFromRecord(r));
        EXPECT_EQ(made->pieces.size(), c.expected);

        // Starts with one ROCK piece, so the cases with pieceCount 0 show that apply removes
        // existing pieces instead of keeping them.
        std::unique_ptr<Texture> applied(make(3, 0, 0, 0, 0, 0, 0, 0, 0, {{"ROCK", 0, 0, 0}}));
        applyTextureRecord(*applied, r);
        ASSERT_EQ(applied->pieces.size(), c.expected);
        if (c.expected > 0) {
            // Reading stops at the field's 51 characters even though no NUL was found.
            EXPECT_EQ(applied->pieces.back()->name, std::string(51, 'q'));
            EXPECT_EQ(applied->pieces.back()->x, static_cast<int>(c.expected) - 1);
        }
    }
}

// applyTextureRecord overwrites each record field and replaces the piece list, but levelOwned
// keeps its earlier value of true.
TEST_F(TextureRecords, ApplyReplacesFieldsAndPiecesButKeepsOwnership)
{
    std::unique_ptr<Texture> t(make(3, 10, 10, 1, 1, 5, 0, 0, 0, {{"ROCK", 0, 0, 0}, {"MOSS", 2, 2, 1}}));
    t->setLevelOwned(true);

    ipc::TextureRecord r;
    initTextureRecord(r);
    r.id = 9;
    r.baseX = 30;
    r.baseY = -4;
    r.offsetX = -2;
    r.offsetY = 6;
    r.layer = 101; // not limited here
    r.type = static_cast<int>(TextureType::TILED);
    r.tilesX = 2;
    r.tilesY = 5;
    r.pieceCount = 0;

    applyTextureRecord(*t, r);
    EXPECT_TRUE(t->pieces.empty());
    EXPECT_TRUE(t->levelOwned);
    // Built with type 1, so the expectSameFields check also ties TextureType::TILED to 1.
    std::unique_ptr<Texture> expected(make(9, 30, -4, -2, 6, 101, 1, 2, 5, {}));
    expectSameFields(*expected, *t);

    // A second apply on the same texture: new pieces are resolved against the datafile (SAND to 3,
    // ROCK to 1), and flip 2 reads back as FlipMode::H.
    r.pieceCount = 2;
    ipc::writeText(r.pieces[0].name, "SAND");
    r.pieces[0].flip = 2;
    ipc::writeText(r.pieces[1].name, "ROCK");
    r.pieces[1].x = -7;
    applyTextureRecord(*t, r);
    ASSERT_EQ(t->pieces.size(), 2u);
    EXPECT_EQ(t->pieces[0]->name, "SAND");
    EXPECT_EQ(t->pieces[0]->flip, FlipMode::H);
    EXPECT_EQ(t->pieces[0]->datafileIndex, 3);
    EXPECT_EQ(t->pieces[1]->x, -7);
    EXPECT_EQ(t->pieces[1]->datafileIndex, 1);
}

// Boxes are half-open. Texture 2 tiles ROCK 3 x 2, giving 100..130 x 100..116. Texture 9 has base
// (95, 90) plus offset (5, 10), so it starts at (100, 100).
TEST_F(TextureRecords, HitTest)
{
    // ROCK is 10 x 8. Textures 2 (tiled), 5 and 9 all cover (105, 104).
    std::vector<std::unique_ptr<Texture>> owned;
    owned.emplace_back(make(2, 100, 100, 0, 0, 0, 1, 3, 2, {{"ROCK", 0, 0, 0}})); // 100..130 x 100..116
    owned.emplace_back(make(5, 100, 100, 0, 0, 0, 0, 0, 0, {{"ROCK", 0, 0, 0}})); // 100..110 x 100..108
    owned.emplace_back(make(9, 95, 90, 5, 10, 0, 2, 0, 0, {{"ROCK", 0, 0, 0}}));  // 100..110 x 100..108
    owned.emplace_back(make(12, 0, 0, 0, 0, 0, 0, 0, 0, {}));                     // no pieces
    // std::map keeps ids in ascending order, so textureAtIn walks 2, 5, 9, 12 in that order.
    std::map<int32_t, Texture*> textures;
    for (auto& t : owned)
        textures[t->id] = t.get();

    struct Case {
        int x, y, afterId;
        int expectedId; // -1: null
    };
    // With afterId -1, non-tiled hits win over the tiled one, so 5 beats 2 despite its higher id.
    // With an existing afterId, the next hit after it in id order is returned, wrapping to the
    // start. An unknown afterId gives null.
    const Case cases[] = {
        {105, 104, -1, 5},  // TILED comes last with afterId -1
        {120, 104, -1, 2},  // only the tiled one is hit
        {110, 104, -1, 2},  // right edge of 5 and 9 is outside them
        {109, 107, -1, 5},  // last pixel inside
        {105, 108, -1, 2},  // bottom edge of 5 and 9
        {130, 110, -1, -1}, // right edge of the tiled one
        {105, 104, 5, 9},   // walks on from 5
        {105, 104, 9, 2},   // wraps round to the first
        {105, 104, 2, 5},   // no TILED-last rule when walking
        {105, 104, 4, -1},  // afterId not present
        {120, 104, 2, 2},   // the only hit is afterId itself
        {0, 0, -1, -1},     // a texture without pieces is never hit
        {0, 0, 12, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " after " << c.afterId);
        Texture* hit = textureAtIn(textures, c.x, c.y, c.afterId);
        // A null result maps to -1, matching expectedId's marker for "no texture".
        EXPECT_EQ(hit ? hit->id : -1, c.expectedId);
    }
}
