// The texture editing mode: view mode's selection, drags, layer keys, piece
// keys and exchanges; add mode's building, pictures, drags and placing; and
// the overlay. Driven through Allegro's key array, a fake mouse device and a
// stand-in for Propdesk's forms.

#include <gtest/gtest.h>

#include <allegro.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor_mode.h"
#include "editor/texture_mode.h"
#include "editor/texture_records.h"
#include "ipc/ipc_packet.h"
#include "runtime/core/input.h"
#include "runtime/game/mouse.h"
#include "runtime/scene/draw_slot.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "support/bitmap_compare.h"
#include "support/editor_forms.h"
#include "support/editor_mode_ticks.h"
#include "support/fake_mouse.h"
#include "support/game_world.h"
#include "support/scene_datafile.h"
#include "support/test_env.h"

namespace {

// Answers as Propdesk's forms would: OK with what `onTexture` / `answer`
// make of the request, or Cancel.
class FakeForms : public NoForms {
public:
    // Each prompt is recorded as the mode sent it. On Cancel the record's text is left untouched
    // and false is returned. On OK `answer` is written into the text field, so an empty `answer`
    // sends back empty text.
    bool inputString(ipc::InputStringRecord& record) override
    {
        prompts.push_back(record);
        if (cancel)
            return false;
        ipc::writeText(record.text, answer);
        return true;
    }
    // The request is copied into `textureRequests` before anything changes it, so tests read the
    // title, idEditable and pieceCount the mode sent. The title is cleared and idEditable zeroed
    // only in the record handed back on OK, after `onTexture` has had its turn.
    bool editTexture(ipc::TextureRecord& record) override
    {
        textureRequests.push_back(record);
        if (cancel)
            return false;
        if (onTexture)
            onTexture(record);
        ipc::writeText(record.title, "");
        record.idEditable = 0;
        return true;
    }

    // When true, both forms answer Cancel and return the record exactly as the mode filled it.
    bool cancel = false;
    std::string answer;
    // Optional; when empty, OK hands back the mode's record unchanged apart from the cleared title
    // and idEditable.
    std::function<void(ipc::TextureRecord&)> onTexture;
    std::vector<ipc::InputStringRecord> prompts;
    std::vector<ipc::TextureRecord> textureRequests;
};

class TextureModeTest : public ::testing::Test {
public:
    // Keys are released first so a key left down by an earlier test cannot act on the first tick.
    // The mouse device is set before the mouse is created and installed, and the forms before the
    // mode is created. `restart` runs last, once the datafile is attached.
    void SetUp() override
    {
        letGoOfAllKeys();
        scene = Scene::createHeadless();
        ASSERT_NE(scene, nullptr);
        scene->setPalette(default_palette);
        // Pictures at 3, 7, 8 and 12; the other objects are no pictures.
        for (int i = 0; i <= 12; ++i) {
            // The loop index is the object's datafile position, so ROCK is 3, MOSS 7, SAND 8 and
            // WALL 12. Tests compare `datafileIndex` and `currentBitmapIndex` against these
            // numbers.
            if (i == 3)
                data.bitmap("ROCK", 10, 8, 3);
            else if (i == 7)
                data.bitmap("MOSS", 4, 4, 5);
            else if (i == 8)
                data.bitmap("SAND", 6, 2, 7);
            else if (i == 12)
                data.bitmap("WALL", 20, 18, 9);
            else
                data.palette("P" + std::to_string(i), 0, 0, 0);
        }
        scene->attachDatafile(data.data(), "mem.dat");
        ASSERT_NE(Input::create(), nullptr);
        Mouse::setDevice(&mouse);
        Mouse::create()->install();
        setEditorForms(&forms);
        mode = TextureMode::create();
        ASSERT_NE(mode, nullptr);
        restart();
    }
    // Teardown runs in the reverse order of setup: the mode goes before the forms pointer is
    // cleared and before the mouse, input and scene it uses are destroyed.
    void TearDown() override
    {
        TextureMode::destroy();
        setEditorForms(nullptr);
        Mouse::destroy();
        Mouse::setDevice(nullptr);
        Input::destroy();
        Scene::destroy();
        letGoOfAllKeys();
    }

    // The editor's way into the mode.
    void restart()
    {
        // Textures added to the scene after SetUp reach the mode only through this pair, which is
        // why tests call it after `addTexture`.
        mode->reset();
        mode->enter();
    }

    void tick() { tickMode(*mode); }
    // A key down for one tick, then let go on the next.
    void press(int k) { pressKey(*mode, k); }
    // The modifier stays down across both ticks of `press`, the press and the release, and is let
    // go afterwards.
    void pressWith(int modifier, int k)
    {
        key[modifier] = 1;
        press(k);
        key[modifier] = 0;
    }
    void moveTo(int x, int y)
    {
        mouse.x = x;
        mouse.y = y;
    }
    // The pointer is moved first so the click lands at (x, y). The chosen button field of the fake
    // mouse is what `clickButton` works on.
    void click(int x, int y, bool right = false)
    {
        moveTo(x, y);
        clickButton(*mode, right ? mouse.right : mouse.left);
    }

    // A level texture of pieces of the named pictures, each at (dx, dy).
    Texture* addTexture(int id, int x, int y, TextureType type, int layer,
                        std::vector<std::pair<std::string, int>> pieces = {{"ROCK", 0}})
    {
        // Every texture gets 1 by 1 tiles and is level-owned, so it counts as one of the area's
        // textures. Each piece sets only x from its pair and is resolved against the scene's
        // current datafile, which fills in its index and size from the named picture.
        Texture* t = new Texture();
        t->setId(id);
        t->setX(x);
        t->setY(y);
        t->setType(type);
        t->setLayer(layer);
        t->setTiles(1, 1);
        t->setLevelOwned(true);
        for (auto& pc : pieces) {
            TexturePiece* p = new TexturePiece();
            p->setName(pc.first);
            p->setX(pc.second);
            p->resolve(scene->datafile());
            t->addPiece(p);
        }
        // The texture reaches the scene's draw list through a new slot of its own.
        scene->addTexture(new DrawSlot{t});
        return t;
    }

    // Starts a texture in add mode at (x, y) and leaves its first piece there.
    Texture* startTexture(int x, int y)
    {
        // SPACE switches between view and add mode, so it is pressed only when not already adding.
        // The first click starts the texture with a piece following the mouse; the second leaves
        // that piece at (x, y).
        if (!mode->addMode)
            press(KEY_SPACE);
        click(x, y);
        click(x, y);
        return mode->buildTexture;
    }

    Scene* scene = nullptr;
    MemoryDatafile data;
    FakeMouse mouse;
    FakeForms forms;
    TextureMode* mode = nullptr;
};

// Returns -1 when nothing is selected, as the tests below expect.
int selected(TextureMode* m) { return m->selectedId; }

} // namespace

// ---------------------------------------------------------------- lifecycle

TEST_F(TextureModeTest, EnterTakesTheScenesMapsAndTheFirstPicture)
{
    // Ids 4 and 2 are added in that order, yet the mode's map begins at 2, so it is ordered by id.
    // The four pictures give four names, and the first picture, ROCK at 3, becomes current.
    addTexture(4, 0, 0, TextureType::NORMAL, 1);
    addTexture(2, 0, 0, TextureType::NORMAL, 1);
    restart();
    ASSERT_EQ(mode->textures.size(), 2u);
    EXPECT_EQ(mode->textures.begin()->first, 2);
    EXPECT_EQ(mode->bitmapNames.size(), 4u);
    EXPECT_EQ(mode->currentBitmapIndex, 3);
    EXPECT_FALSE(mode->addMode);
    EXPECT_EQ(mode->layer, 5);
    EXPECT_EQ(mode->drawLayerLimit(), -1);
    mode->setLayer(42);
    EXPECT_EQ(mode->drawLayerLimit(), -1); // whatever the layer in view mode
    mode->setLayer(5);
    // The mode's slot is listed once however often it is entered.
    mode->enter();
    int listed = 0;
    for (DrawSlot* s : scene->drawList())
        listed += s == mode->drawSlot;
    EXPECT_EQ(listed, 1);
}

// ---------------------------------------------------------------- view mode

TEST_F(TextureModeTest, ClickPrefersNonTileTildeWalksEveryTextureUnderTheMouse)
{
    // Textures 2, 5 and 9 all cover (104, 104): 2 and 5 span 100..110 by 100..108, and 9 spans
    // 102..112 by 102..110. Texture 11 is far away and must never be reached.
    addTexture(2, 100, 100, TextureType::TILED, 7);
    addTexture(5, 100, 100, TextureType::NORMAL, 8);
    addTexture(9, 102, 102, TextureType::PRIORITY, 9);
    addTexture(11, 300, 300, TextureType::NORMAL, 1);
    restart();

    // Of the three, 2 is tiled, so the click picks a non-tile texture. It also takes that
    // texture's layer and x as the mode's layer and base.
    click(104, 104);
    EXPECT_EQ(selected(mode), 5);
    EXPECT_EQ(mode->layer, 8);
    EXPECT_EQ(mode->baseX, 100);

    std::vector<int> walk;
    for (int i = 0; i < 4; ++i) {
        // Each tilde moves to the next texture under the mouse and wraps after the last. From 5
        // the order is 9, 2, 5, then 9 again, and 11 never appears.
        press(KEY_TILDE);
        walk.push_back(selected(mode));
    }
    EXPECT_EQ(walk, (std::vector<int>{9, 2, 5, 9}));

    // A left click where no texture lies keeps the current selection. Only the right button clears
    // the selection and the base.
    click(500, 20); // empty ground
    EXPECT_EQ(selected(mode), 9);
    click(500, 20, true);
    EXPECT_EQ(selected(mode), -1);
    EXPECT_EQ(mode->baseX, -1);
    EXPECT_EQ(mode->layer, 9); // the layer stays
}

TEST_F(TextureModeTest, ShiftDragMovesOnlyWhenThePressStartsInsideTheBounds)
{
    // Each case presses at (pressX, pressY) with shift held and then moves in two steps, +7,-3 and
    // +3,0. The drag totals +10,-3, so a texture that moves ends at (110, 97).
    struct Case {
        int pressX, pressY;
        bool moves;
    };
    // ROCK at (100, 100) covers 100..110 by 100..108; the drag test includes the edges.
    const Case cases[] = {{100, 100, true}, {110, 108, true}, {111, 104, false}, {105, 99, false}};
    // The scene is cleared and texture 1 rebuilt for each case, so every case starts from (100,
    // 100).
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pressX << "," << c.pressY);
        scene->clearAll();
        Texture* t = addTexture(1, 100, 100, TextureType::NORMAL, 5);
        restart();
        // The plain click at (105, 104) selects the texture before the shift drag begins.
        click(105, 104);
        ASSERT_EQ(selected(mode), 1);

        key[KEY_LSHIFT] = 1;
        moveTo(c.pressX, c.pressY);
        mouse.left = true;
        tick();
        moveTo(c.pressX + 7, c.pressY - 3);
        tick();
        moveTo(c.pressX + 10, c.pressY - 3);
        tick();
        mouse.left = false;
        key[KEY_LSHIFT] = 0;
        tick();
        EXPECT_EQ(t->x, c.moves ? 110 : 100);
        EXPECT_EQ(t->y, c.moves ? 97 : 100);
        // The mode's base must follow the texture in both outcomes, moved or not.
        EXPECT_EQ(mode->baseX, t->x);
    }
}

TEST_F(TextureModeTest, LayerKeysRepeatFromTheFortiethTickAndStopAtTheirLimits)
{
    // The texture starts on layer 3, and the click selects it so the layer keys act on it too.
    Texture* t = addTexture(1, 100, 100, TextureType::NORMAL, 3);
    restart();
    click(105, 104);

    std::vector<int> layers;
    // K is held for 42 ticks and the mode's layer is sampled after each one; layers[i] is the
    // value after tick i + 1.
    key[KEY_K] = 1;
    for (int i = 1; i <= 42; ++i) {
        tick();
        layers.push_back(mode->layer);
    }
    key[KEY_K] = 0;
    tick();
    // 3 on the press tick becomes 2; ticks 2 to 39 hold; 40, 41 and 42 act.
    EXPECT_EQ(layers.front(), 2);
    EXPECT_EQ(layers[38], 2);
    EXPECT_EQ(layers[39], 1);
    EXPECT_EQ(layers[40], 0);
    EXPECT_EQ(layers[41], 0); // not below 0
    EXPECT_EQ(t->layer, 0);

    // L is held from layer 0. The press tick adds 1 and ticks 40 to 200 add 161 more, 162 in all,
    // so reaching only 100 shows the upper limit.
    key[KEY_L] = 1;
    for (int i = 0; i < 200; ++i)
        tick();
    key[KEY_L] = 0;
    tick();
    EXPECT_EQ(mode->layer, 100);
    EXPECT_EQ(t->layer, 100);
}

TEST_F(TextureModeTest, TabWalksInIdOrderAndWraps)
{
    // Texture id sits at x = 10·id with ROCK 10 wide, so clicking at 10·start + 1 hits only that
    // texture. Without a selection, TAB and shift-TAB both go to the lowest id. From the highest,
    // TAB wraps to the lowest; from the lowest, shift-TAB wraps to the highest. A lone texture
    // stays selected.
    struct Case {
        std::vector<int> ids;
        int start; // -1: nothing selected
        bool shift;
        int expected;
    };
    const Case cases[] = {
        {{3, 6, 8}, -1, false, 3}, {{3, 6, 8}, 6, false, 8}, {{3, 6, 8}, 8, false, 3}, {{3, 6, 8}, 3, true, 8},
        {{3, 6, 8}, -1, true, 3},  {{4}, 4, false, 4},       {{4}, 4, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << (c.shift ? " shift" : ""));
        scene->clearAll();
        for (int id : c.ids)
            addTexture(id, 10 * id, 0, TextureType::NORMAL, 5);
        restart();
        if (c.start != -1)
            click(10 * c.start + 1, 1);
        ASSERT_EQ(selected(mode), c.start);
        if (c.shift)
            pressWith(KEY_LSHIFT, KEY_TAB);
        else
            press(KEY_TAB);
        EXPECT_EQ(selected(mode), c.expected);
    }
    // With no textures at all, TAB leaves the selection at -1.
    scene->clearAll();
    restart();
    press(KEY_TAB); // an empty area
    EXPECT_EQ(selected(mode), -1);
}

TEST_F(TextureModeTest, DeleteAndBackspace)
{
    // Texture 1 holds ROCK, MOSS and SAND at x 0, 10 and 20, and texture 2 lies elsewhere, so the
    // deletions can be seen to touch only texture 1.
    addTexture(1, 100, 100, TextureType::NORMAL, 5, {{"ROCK", 0}, {"MOSS", 10}, {"SAND", 20}});
    addTexture(2, 300, 300, TextureType::NORMAL, 5);
    restart();

    // Nothing selected: both keys do nothing.
    press(KEY_DEL);
    press(KEY_BACKSPACE);
    EXPECT_EQ(scene->textureMap().size(), 2u);

    // Clicking selects texture 1 with piece 0 marked, and Q moves the mark to MOSS at index 1.
    click(101, 101);
    press(KEY_Q);
    EXPECT_EQ(mode->currentPieceIndex, 1);
    press(KEY_BACKSPACE); // the marked piece
    press(KEY_BACKSPACE); // then the first
    Texture* t = scene->findTexture(1);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->pieces.size(), 1u);
    EXPECT_EQ(t->pieces[0]->name, "SAND");

    // DEL removes the whole texture from the scene and from the mode's map and clears the
    // selection.
    press(KEY_DEL);
    EXPECT_EQ(scene->findTexture(1), nullptr);
    EXPECT_EQ(mode->textures.count(1), 0u);
    EXPECT_EQ(selected(mode), -1);
    // The saved area must report one texture, texture 2, so the deleted one is gone from what is
    // written too.
    std::ostringstream area;
    ASSERT_TRUE(scene->save(area, 0));
    EXPECT_NE(area.str().find("TEXTURECOUNT= 1"), std::string::npos);
}

TEST_F(TextureModeTest, EditExchangeRebuildsOnOkAndChangesNothingOnCancel)
{
    // Texture 6 has two pieces, so a request that reaches the forms carries pieceCount 2.
    Texture* t = addTexture(6, 100, 100, TextureType::NORMAL, 5, {{"ROCK", 0}, {"MOSS", 3}});
    restart();
    click(101, 101);

    // On Cancel the request still goes out, titled "Edit Texture" with the id not editable, and
    // the texture keeps both pieces.
    forms.cancel = true;
    press(KEY_E);
    ASSERT_EQ(forms.textureRequests.size(), 1u);
    EXPECT_EQ(ipc::readText(forms.textureRequests[0].title), "Edit Texture");
    EXPECT_EQ(forms.textureRequests[0].idEditable, 0);
    EXPECT_EQ(forms.textureRequests[0].pieceCount, 2);
    EXPECT_EQ(t->pieces.size(), 2u);

    forms.cancel = false;
    // OK sends back base x 40, layer 12 and a single piece renamed WALL.
    forms.onTexture = [](ipc::TextureRecord& r) {
        r.baseX = 40;
        r.layer = 12;
        r.pieceCount = 1;
        ipc::writeText(r.pieces[0].name, "WALL");
    };
    // The texture is rebuilt from the record: one piece resolved to WALL's datafile position 12, x
    // 40 on both the texture and the mode's base, and layer 12. The selection stays on 6.
    press(KEY_E);
    ASSERT_EQ(t->pieces.size(), 1u);
    EXPECT_EQ(t->pieces[0]->datafileIndex, 12);
    EXPECT_EQ(t->x, 40);
    EXPECT_EQ(mode->baseX, 40);
    EXPECT_EQ(mode->layer, 12);
    EXPECT_EQ(selected(mode), 6);
}

TEST_F(TextureModeTest, SaveExchangeWritesTheSelectedTextureUnderData)
{
    // Files below are written and checked inside this scratch directory.
    ScratchDir dir;
    addTexture(1, 100, 100, TextureType::NORMAL, 5, {{"ROCK", 2}});
    restart();

    // F4 with nothing selected must not open the prompt at all.
    press(KEY_F4); // nothing selected: no prompt
    EXPECT_TRUE(forms.prompts.empty());

    // The click selects texture 1. F4 then asks for a name with an empty starting text and writes
    // the texture under the answer.
    click(103, 101);
    forms.answer = "rock.txt";
    press(KEY_F4);
    ASSERT_EQ(forms.prompts.size(), 1u);
    EXPECT_EQ(ipc::readText(forms.prompts[0].title), "Save Texture");
    EXPECT_EQ(ipc::readText(forms.prompts[0].filter), "Texture Files (*.txt)|*.txt|All Files (*.*)|*.*||");
    EXPECT_EQ(ipc::readText(forms.prompts[0].text), "");
    Texture back;
    // Loading the file back must give the one piece at x 2 and layer 5, as the texture was set up.
    ASSERT_TRUE(loadTextureFile("rock.txt", back, scene->datafile()));
    ASSERT_EQ(back.pieces.size(), 1u);
    EXPECT_EQ(back.pieces[0]->x, 2);
    EXPECT_EQ(back.layer, 5);

    // A name with a parent step must create no file, neither in the scratch directory nor in the
    // one above it.
    forms.answer = "../escape.txt";
    press(KEY_F4);
    EXPECT_FALSE(dir.exists("escape.txt"));
    EXPECT_FALSE(dir.exists("../escape.txt"));
}

// ---------------------------------------------------------------- add mode

TEST_F(TextureModeTest, BuildingATexturePieceByPiece)
{
    // Ids 1 and 3 are taken, so the new texture below gets 2. L in add mode raises the layer from
    // 5 to 6, and the draw limit shows 6 once in add mode.
    addTexture(1, 0, 0, TextureType::NORMAL, 5);
    addTexture(3, 0, 0, TextureType::NORMAL, 5);
    restart();
    press(KEY_SPACE);
    ASSERT_TRUE(mode->addMode);
    press(KEY_L);
    EXPECT_EQ(mode->drawLayerLimit(), 6);

    // The new texture is not level-owned until placed. It is shown through the mode's own slot,
    // and its first piece is the current picture, ROCK.
    click(200, 150); // starts the texture; its piece follows the mouse
    Texture* t = mode->buildTexture;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id, 2);
    EXPECT_EQ(t->layer, 6);
    EXPECT_FALSE(t->levelOwned);
    EXPECT_EQ(mode->drawSlot->texture, t);
    ASSERT_EQ(t->pieces.size(), 1u);
    EXPECT_EQ(t->pieces[0]->name, "ROCK");
    EXPECT_TRUE(mode->pieceAttached);
    // Piece offsets are kept relative to where the texture started: (230, 140) minus (200, 150)
    // gives (30, -10).
    moveTo(230, 140);
    tick();
    EXPECT_EQ(t->pieces[0]->x, 30);
    EXPECT_EQ(t->pieces[0]->y, -10);
    click(230, 140); // leaves it there
    EXPECT_FALSE(mode->pieceAttached);

    // With no piece following the mouse, the right button adds a second piece, makes it current at
    // index 1 and attaches it.
    click(0, 0, true); // a second piece, attached
    EXPECT_TRUE(mode->pieceAttached);
    EXPECT_EQ(t->pieces.size(), 2u);
    EXPECT_EQ(mode->currentPieceIndex, 1);
    click(0, 0, true); // the right button drops it again
    EXPECT_EQ(t->pieces.size(), 1u);
    EXPECT_EQ(mode->currentPiece, t->pieces[0]);

    // A fresh texture whose only piece the right button drops while it
    // follows the mouse: no piece is current until the right button adds one.
    press(KEY_SPACE);
    press(KEY_SPACE);
    click(200, 150);
    t = mode->buildTexture;
    ASSERT_NE(t, nullptr);
    // Dropping its only piece leaves the texture empty with no current piece, and UP then has
    // nothing to move.
    click(0, 0, true);
    EXPECT_TRUE(t->pieces.empty());
    EXPECT_FALSE(mode->pieceAttached);
    EXPECT_EQ(mode->currentPiece, nullptr);
    press(KEY_UP); // nothing to move
    click(0, 0, true);
    EXPECT_EQ(t->pieces.size(), 1u);
    EXPECT_TRUE(mode->pieceAttached);
}

TEST_F(TextureModeTest, PictureKeysAndWheelWalkThePictures)
{
    struct Case {
        int from;
        std::function<void(TextureModeTest&)> act;
        int expected;
    };
    // The pictures are 3, 7, 8 and 12. P steps forward and O back, each wrapping, and from 5,
    // which is no picture, both keys land on 3. A wheel step down goes forward and a step up goes
    // back. A jump of three steps down still moves only one picture, 7 to 8, not three.
    const Case cases[] = {
        {12, [](TextureModeTest& f) { f.press(KEY_P); }, 3},
        {3, [](TextureModeTest& f) { f.press(KEY_O); }, 12},
        {7, [](TextureModeTest& f) { f.press(KEY_P); }, 8},
        {5, [](TextureModeTest& f) { f.press(KEY_P); }, 3}, // not a picture
        {5, [](TextureModeTest& f) { f.press(KEY_O); }, 3},
        {7,
         [](TextureModeTest& f) {
             f.mouse.z -= 1;
             f.tick();
         },
         8},
        {7,
         [](TextureModeTest& f) {
             f.mouse.z += 1;
             f.tick();
         },
         3},
        {7,
         [](TextureModeTest& f) {
             f.mouse.z -= 3;
             f.tick();
         },
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.expected);
        restart();
        press(KEY_SPACE);
        click(100, 100); // a piece follows the mouse
        // The index is set directly while a piece follows the mouse. The check is that the
        // following piece takes up the new picture's index and name.
        mode->currentBitmapIndex = c.from;
        c.act(*this);
        EXPECT_EQ(mode->currentBitmapIndex, c.expected);
        ASSERT_NE(mode->currentPiece, nullptr);
        EXPECT_EQ(mode->currentPiece->datafileIndex, c.expected);
        EXPECT_EQ(mode->currentPiece->name, mode->bitmapNames[c.expected]);
    }
}

TEST_F(TextureModeTest, PieceOrderFlipAndTypeKeys)
{
    // Two right clicks each add a piece, which is then left at the clicked spot. That gives three
    // pieces, with the last, index 2, current.
    Texture* t = startTexture(100, 100);
    ASSERT_NE(t, nullptr);
    click(0, 0, true);
    click(50, 100);
    click(0, 0, true);
    click(60, 100);
    ASSERT_EQ(t->pieces.size(), 3u);
    TexturePiece* first = t->pieces[0];

    // PGUP moves the current piece one place later in the order and PGDN one place earlier; at
    // either end they do nothing. Q moves the current mark forward and wraps. After PGUP the first
    // piece sits at index 1 and the mark follows it.
    press(KEY_PGUP); // on the last piece: nothing
    EXPECT_EQ(mode->currentPieceIndex, 2);
    press(KEY_Q); // wraps to 0
    EXPECT_EQ(mode->currentPieceIndex, 0);
    press(KEY_PGDN); // on the first: nothing
    EXPECT_EQ(t->pieces[0], first);
    press(KEY_PGUP);
    EXPECT_EQ(t->pieces[1], first);
    EXPECT_EQ(mode->currentPieceIndex, 1);

    std::vector<FlipMode> flips;
    // F cycles the current piece's flip through V, H, VH and back to N.
    for (int i = 0; i < 4; ++i) {
        press(KEY_F);
        flips.push_back(first->flip);
    }
    EXPECT_EQ(flips, (std::vector<FlipMode>{FlipMode::V, FlipMode::H, FlipMode::VH, FlipMode::N}));

    // T cycles NORMAL, TILED, PRIORITY, NORMAL. Entering TILED sets tiles 1 by 1, and PRIORITY
    // sets tilesAcross to 0.
    press(KEY_T);
    EXPECT_EQ(t->type, TextureType::TILED);
    EXPECT_EQ(t->tilesAcross, 1);
    EXPECT_EQ(t->tilesDown, 1);
    press(KEY_T);
    EXPECT_EQ(t->type, TextureType::PRIORITY);
    EXPECT_EQ(t->tilesAcross, 0);
    press(KEY_T);
    EXPECT_EQ(t->type, TextureType::NORMAL);
    // A type value outside the three known ones is left as it is by T.
    t->setType(static_cast<TextureType>(7));
    press(KEY_T);
    EXPECT_EQ(static_cast<int>(t->type.get()), 7);
}

TEST_F(TextureModeTest, ModifierDragsAndArrowRows)
{
    Texture* t = startTexture(100, 100); // ROCK at 100..110 x 100..108
    ASSERT_NE(t, nullptr);
    // The press, one move and the release each take a tick, and the modifier is held for all
    // three. Presses start at (105, 104) unless given, inside ROCK's 100..110 by 100..108.
    auto drag = [&](int modifier, int dx, int dy, int fromX = 105, int fromY = 104) {
        if (modifier)
            key[modifier] = 1;
        moveTo(fromX, fromY);
        mouse.left = true;
        tick();
        moveTo(fromX + dx, fromY + dy);
        tick();
        mouse.left = false;
        tick();
        if (modifier)
            key[modifier] = 0;
    };
    struct State {
        int baseX, x, offsetX, pieceX;
    };
    auto now = [&] { return State{mode->baseX, t->x, t->offsetX, t->pieces[0]->x}; };

    // Control changes only the offset between the anchor and the drawing. Alt moves the anchor by
    // 3 and takes 3 off the offset, so the drawing stays put: 100 + 4 = 104 before and 103 + 1 =
    // 104 after.
    drag(KEY_LCONTROL, 4, 0); // the drawing moves against the anchor
    EXPECT_EQ(mode->baseX, 100);
    EXPECT_EQ(t->offsetX, 4);
    drag(KEY_ALT, 3, 0); // the anchor moves under a still drawing
    EXPECT_EQ(mode->baseX, 103);
    EXPECT_EQ(t->x, 103);
    EXPECT_EQ(t->offsetX, 1);
    // Shift moves the texture itself by (2, 5), from (103, 100) to (105, 105).
    drag(KEY_LSHIFT, 2, 5); // the whole texture
    EXPECT_EQ(t->x, 105);
    EXPECT_EQ(t->y, 105);
    // The drawing now starts at 105 + 1 + 0 = 106, so a press at (105, 104) falls outside it and
    // the piece does not move. A press at (106, 106) is inside, and that drag moves the piece by
    // -6.
    drag(0, -6, 0); // the current piece (the bounds now start at 106)
    EXPECT_EQ(t->pieces[0]->x, 0);
    drag(0, -6, 0, 106, 106);
    EXPECT_EQ(t->pieces[0]->x, -6);

    struct Row {
        int modifier, arrow;
        int dBase, dOffset, dPiece;
    };
    // The arrow rows mirror the drags: shift moves the base, control the offset, and alt both in
    // opposite directions. The right shift key moves the piece, as no modifier does. Every row
    // must keep the texture's x equal to the mode's base.
    const Row rows[] = {
        {KEY_LSHIFT, KEY_RIGHT, 1, 0, 0}, {KEY_LCONTROL, KEY_LEFT, 0, -1, 0},
        {KEY_ALT, KEY_RIGHT, 1, -1, 0},   {KEY_RSHIFT, KEY_RIGHT, 0, 0, 1},
        {0, KEY_LEFT, 0, 0, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.modifier);
        State before = now();
        if (r.modifier)
            pressWith(r.modifier, r.arrow);
        else
            press(r.arrow);
        State after = now();
        EXPECT_EQ(after.baseX - before.baseX, r.dBase);
        EXPECT_EQ(after.x, mode->baseX);
        EXPECT_EQ(after.offsetX - before.offsetX, r.dOffset);
        EXPECT_EQ(after.pieceX - before.pieceX, r.dPiece);
    }
}

TEST_F(TextureModeTest, DeleteNeverLeavesTheTextureWithoutPieces)
{
    // Each case ends in add mode with no piece following the mouse. The first has the single piece
    // placed by `startTexture`, the second has the form set pieceCount to 0, and the third takes
    // over a level texture built with no pieces, which TAB selects as the only one.
    struct Case {
        const char* what;
        std::function<Texture*(TextureModeTest&)> reach; // the editing state
    };
    const Case cases[] = {
        {"its only piece", [](TextureModeTest& f) { return f.startTexture(100, 100); }},
        {"the form emptied it",
         [](TextureModeTest& f) {
             Texture* t = f.startTexture(100, 100);
             f.forms.onTexture = [](ipc::TextureRecord& r) { r.pieceCount = 0; };
             f.press(KEY_E);
             return t;
         }},
        {"a level texture without pieces, taken over",
         [](TextureModeTest& f) {
             Texture* t = f.addTexture(4, 100, 100, TextureType::NORMAL, 5, {});
             f.restart();
             f.press(KEY_TAB);
             f.press(KEY_R);
             return t;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->clearAll();
        forms.onTexture = nullptr;
        restart();
        Texture* t = c.reach(*this);
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(mode->addMode);
        ASSERT_FALSE(mode->pieceAttached);
        // With SAND (index 8, 6 wide) current, DEL must leave exactly one new SAND piece, attached
        // and current at index 0, instead of an empty texture.
        mode->currentBitmapIndex = 8;
        press(KEY_DEL);
        ASSERT_EQ(t->pieces.size(), 1u);
        EXPECT_EQ(t->pieces[0]->name, "SAND");
        EXPECT_EQ(t->pieces[0]->width, 6);
        EXPECT_TRUE(mode->pieceAttached);
        EXPECT_EQ(mode->currentPieceIndex, 0);
        EXPECT_EQ(mode->currentPiece, t->pieces[0]);
    }
}

TEST_F(TextureModeTest, MovesSaturateAtTheIntegerLimits)
{
    // The form sets base and offset to INT32_MAX and the piece's x to INT32_MIN, so the arrows
    // below start at the limits.
    Texture* t = startTexture(100, 100);
    ASSERT_NE(t, nullptr);
    forms.onTexture = [](ipc::TextureRecord& r) {
        r.baseX = INT32_MAX;
        r.offsetX = INT32_MAX;
        r.pieces[0].x = INT32_MIN;
    };
    press(KEY_E);
    ASSERT_EQ(mode->baseX, INT32_MAX);

    struct Row {
        int modifier, arrow;
        int32_t baseX, offsetX, pieceX; // afterwards
    };
    // Moves that would pass a limit leave the value at it. Alt moves base and offset separately:
    // left takes 1 off the base while the offset stays at its maximum, and right moves the base
    // back to the maximum and takes 1 off the offset.
    const Row rows[] = {
        {KEY_LSHIFT, KEY_RIGHT, INT32_MAX, INT32_MAX, INT32_MIN},
        {KEY_LCONTROL, KEY_RIGHT, INT32_MAX, INT32_MAX, INT32_MIN},
        {0, KEY_LEFT, INT32_MAX, INT32_MAX, INT32_MIN},
        {KEY_ALT, KEY_LEFT, INT32_MAX - 1, INT32_MAX, INT32_MIN},
        {KEY_ALT, KEY_RIGHT, INT32_MAX, INT32_MAX - 1, INT32_MIN},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.modifier << " " << r.arrow);
        if (r.modifier)
            pressWith(r.modifier, r.arrow);
        else
            press(r.arrow);
        EXPECT_EQ(mode->baseX, r.baseX);
        EXPECT_EQ(t->x, r.baseX);
        EXPECT_EQ(t->offsetX, r.offsetX);
        EXPECT_EQ(t->pieces[0]->x, r.pieceX);
    }
}

TEST_F(TextureModeTest, PressOnlyKeysActOnceAutoRepeatKeysFromTheFortiethTick)
{
    // Held for 46 ticks: a key with auto-repeat acts on tick 1 and on ticks
    // 40 to 46 (8 times); any other key acts on tick 1 only.
    constexpr int HOLD = 46;
    // Sixty pieces let a repeating key act eight times without reaching the end of the list.
    auto longTexture = [](TextureModeTest& f) {
        std::vector<std::pair<std::string, int>> pieces(60, {"ROCK", 0});
        return f.addTexture(1, 10, 10, TextureType::NORMAL, 5, pieces);
    };
    auto selectLong = [longTexture](TextureModeTest& f) {
        longTexture(f);
        f.restart();
        f.click(11, 11);
    };
    // R takes the texture over with the last piece, index 59, current, and Q wraps the mark round
    // to 0 so counts start there.
    auto editLong = [selectLong](TextureModeTest& f) {
        selectLong(f);
        f.press(KEY_R);
        f.press(KEY_Q); // from the last piece round to the first
    };
    auto placing = [](TextureModeTest& f) {
        f.restart();
        f.press(KEY_SPACE);
        f.click(300, 300);
    };
    auto build = [](TextureModeTest& f) { return f.mode->buildTexture; };
    struct Case {
        const char* what;
        std::function<void(TextureModeTest&)> setup;
        int key;
        std::function<int(TextureModeTest&)> read;
        int expected;
    };
    // The expected values separate the two kinds of key. Eight acts give Q 0→8, PGUP 0→8, RIGHT x
    // 0→8, and TAB 1→8 over twelve textures, since the first TAB selects 1. P goes 3→3 by walking
    // the four pictures twice. One act gives editing Q 1, DEL and BACKSPACE 60→59, F at V and T at
    // TILED.
    const Case cases[] = {
        {"view Q", selectLong, KEY_Q, [](TextureModeTest& f) { return f.mode->currentPieceIndex; }, 8},
        {"view BACKSPACE", selectLong, KEY_BACKSPACE,
         [](TextureModeTest& f) { return static_cast<int>(f.scene->findTexture(1)->pieces.size()); }, 59},
        {"view TAB",
         [](TextureModeTest& f) {
             for (int id = 1; id <= 12; ++id)
                 f.addTexture(id, 20 * id, 0, TextureType::NORMAL, 5);
             f.restart();
         },
         KEY_TAB, [](TextureModeTest& f) { return f.mode->selectedId; }, 8},
        {"editing Q", editLong, KEY_Q, [](TextureModeTest& f) { return f.mode->currentPieceIndex; }, 1},
        {"editing PGUP", editLong, KEY_PGUP, [](TextureModeTest& f) { return f.mode->currentPieceIndex; }, 8},
        {"editing RIGHT", editLong, KEY_RIGHT, [build](TextureModeTest& f) { return build(f)->pieces[0]->x; }, 8},
        {"editing F", editLong, KEY_F,
         [build](TextureModeTest& f) { return static_cast<int>(build(f)->pieces[0]->flip.get()); },
         static_cast<int>(FlipMode::V)},
        {"editing T", editLong, KEY_T, [build](TextureModeTest& f) { return static_cast<int>(build(f)->type.get()); },
         static_cast<int>(TextureType::TILED)},
        {"editing DEL", editLong, KEY_DEL,
         [build](TextureModeTest& f) { return static_cast<int>(build(f)->pieces.size()); }, 59},
        {"placing P", placing, KEY_P, [](TextureModeTest& f) { return f.mode->currentBitmapIndex; }, 3},
        {"placing F", placing, KEY_F,
         [](TextureModeTest& f) { return static_cast<int>(f.mode->currentPiece->flip.get()); },
         static_cast<int>(FlipMode::V)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->clearAll();
        c.setup(*this);
        // The key stays down for HOLD ticks and is released on one more tick before the value is
        // read.
        key[c.key] = 1;
        for (int i = 0; i < HOLD; ++i)
            tick();
        key[c.key] = 0;
        tick();
        EXPECT_EQ(c.read(*this), c.expected);
    }
}

TEST_F(TextureModeTest, EnterPlacesTheTextureAndAddModeGoesOn)
{
    // Texture 1 already exists, so the new texture gets id 2. K in add mode lowers the layer from
    // 5 to 4 before the texture is started.
    addTexture(1, 0, 0, TextureType::NORMAL, 5);
    restart();
    press(KEY_SPACE);
    press(KEY_K);
    Texture* t = startTexture(100, 100);
    DrawSlot* slot = mode->drawSlot;
    // After ENTER the mode's slot is handed over to the placed texture, and the mode takes a fresh
    // empty slot. Add mode goes on with the layer kept and no base.
    press(KEY_ENTER);

    EXPECT_TRUE(t->levelOwned);
    EXPECT_EQ(scene->findTexture(t->id), t);
    EXPECT_EQ(mode->textures.count(t->id), 1u);
    EXPECT_EQ(slot->texture, t); // the old slot is now the texture's own
    EXPECT_NE(mode->drawSlot, slot);
    EXPECT_EQ(mode->drawSlot->texture, nullptr);
    EXPECT_EQ(mode->buildTexture, nullptr);
    EXPECT_TRUE(mode->addMode);
    EXPECT_EQ(mode->layer, 4);
    EXPECT_EQ(mode->baseX, -1);

    // It is drawn with the area and one of view mode's textures.
    clear_bitmap(scene->backBuffer());
    scene->draw(ALL_LAYERS);
    EXPECT_EQ(getpixel(scene->backBuffer(), 105, 104), 3);
    // Back in view mode, the first TAB selects texture 1 and the second the placed texture, so it
    // has joined view mode's list.
    press(KEY_SPACE);
    press(KEY_TAB);
    press(KEY_TAB);
    EXPECT_EQ(selected(mode), t->id);
}

TEST_F(TextureModeTest, TakeOverReworksTheLevelTextureAndEnterReleasesIt)
{
    // Texture 3 holds ROCK at 0 and MOSS at 12 on layer 9.
    Texture* t = addTexture(3, 100, 100, TextureType::NORMAL, 9, {{"ROCK", 0}, {"MOSS", 12}});
    restart();
    click(101, 101);
    // R takes over the very texture object with its last piece current. The mode's slot stays
    // empty because the texture keeps drawing from its own slot.
    press(KEY_R);
    EXPECT_TRUE(mode->addMode);
    EXPECT_TRUE(mode->editingLevelTexture);
    EXPECT_EQ(mode->buildTexture, t);
    EXPECT_EQ(mode->currentPieceIndex, 1);
    EXPECT_EQ(mode->drawLayerLimit(), 9);
    EXPECT_EQ(mode->drawSlot->texture, nullptr);

    // RIGHT moves MOSS from 12 to 13, and T makes the texture TILED. ENTER keeps both changes on
    // the same scene object and then clears the selection and the base.
    press(KEY_RIGHT); // the last piece
    press(KEY_T);
    press(KEY_ENTER);
    EXPECT_EQ(scene->findTexture(3), t); // still the area's, with the changes
    EXPECT_EQ(t->pieces[1]->x, 13);
    EXPECT_EQ(t->type, TextureType::TILED);
    EXPECT_FALSE(mode->editingLevelTexture);
    EXPECT_EQ(mode->buildTexture, nullptr);
    EXPECT_EQ(selected(mode), -1);
    EXPECT_EQ(mode->baseX, -1);

    // Placing a taken-over texture directly keeps it in its one slot.
    press(KEY_SPACE);
    click(101, 101);
    press(KEY_R);
    ASSERT_TRUE(mode->editingLevelTexture);
    mode->placeTexture();
    // The scan counts the draw slots pointing at `t`; placing must not add a second one.
    int slots = 0;
    for (DrawSlot* s : scene->drawList())
        slots += s && s->texture == t;
    EXPECT_EQ(slots, 1);
    EXPECT_TRUE(mode->addMode);
    EXPECT_EQ(mode->buildTexture, nullptr);

    // SPACE after R leaves the level texture alone.
    press(KEY_SPACE);
    click(101, 101);
    press(KEY_R);
    press(KEY_SPACE);
    EXPECT_EQ(scene->findTexture(3), t);
    EXPECT_EQ(t->pieces.size(), 2u);
}

TEST_F(TextureModeTest, LoadedTextureTakesTheModesLayerAndIsCarriedUntilAClick)
{
    ScratchDir dir;
    // The file lies under data/. Of its contents, the test checks only the offset, 3, and the two
    // pieces.
    dir.write("data/two.txt", ">>>>  3 4 77 N 2\n    [ ROCK 0 0 N ]  [ MOSS 5 1 H ]  \n");
    addTexture(1, 0, 0, TextureType::NORMAL, 5);
    restart();
    press(KEY_SPACE);

    // A name with no file behind it still shows the "Load Texture" prompt, but no texture is
    // built.
    forms.answer = "missing.txt";
    press(KEY_F4);
    EXPECT_EQ(mode->buildTexture, nullptr);
    ASSERT_EQ(forms.prompts.size(), 1u);
    EXPECT_EQ(ipc::readText(forms.prompts[0].title), "Load Texture");

    forms.answer = "two.txt";
    press(KEY_F4);
    // The loaded texture takes the mode's layer, 5, and the next free id, 2. It is shown through
    // the mode's slot with no current piece, and the whole texture follows the mouse.
    Texture* t = mode->buildTexture;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->layer, 5);
    EXPECT_EQ(t->id, 2);
    EXPECT_EQ(t->offsetX, 3);
    EXPECT_EQ(mode->drawSlot->texture, t);
    EXPECT_EQ(mode->currentPiece, nullptr);

    moveTo(250, 60);
    tick();
    EXPECT_EQ(t->x, 250);
    EXPECT_EQ(t->y, 60);
    // A left click fixes the texture's base at the click, (260, 70), and ends the carrying.
    click(260, 70);
    EXPECT_EQ(mode->baseX, 260);
    EXPECT_EQ(t->x, 260);
    EXPECT_FALSE(mode->pieceAttached);
    press(KEY_UP); // no current piece after a load: nothing moves
    EXPECT_EQ(t->pieces[0]->y, 0);
    press(KEY_ENTER);
    EXPECT_EQ(scene->findTexture(2), t);
}

TEST_F(TextureModeTest, NewTextureExchange)
{
    // Texture 1 exists, so the texture started below gets id 2.
    addTexture(1, 0, 0, TextureType::NORMAL, 5);
    restart();
    Texture* t = startTexture(100, 100);
    ASSERT_NE(t, nullptr);

    // A texture not yet placed is sent as "New Texture" with its id editable. Cancel leaves the id
    // at 2.
    forms.cancel = true;
    press(KEY_E);
    ASSERT_EQ(forms.textureRequests.size(), 1u);
    EXPECT_EQ(ipc::readText(forms.textureRequests[0].title), "New Texture");
    EXPECT_EQ(forms.textureRequests[0].idEditable, 1);
    EXPECT_EQ(t->id, 2);

    forms.cancel = false;
    // OK gives id 1, base x 50 and layer 140, a value L alone could not reach past 100. It also
    // keeps two pieces with the second renamed SAND, and the second becomes current.
    forms.onTexture = [](ipc::TextureRecord& r) {
        r.id = 1; // the id of another texture: taken as it is
        r.baseX = 50;
        r.layer = 140;
        r.pieceCount = 2;
        ipc::writeText(r.pieces[1].name, "SAND");
    };
    press(KEY_E);
    EXPECT_EQ(t->id, 1);
    EXPECT_EQ(mode->baseX, 50);
    EXPECT_EQ(mode->layer, 140);
    ASSERT_EQ(t->pieces.size(), 2u);
    EXPECT_EQ(mode->currentPiece, t->pieces[1]);
    EXPECT_EQ(mode->currentPieceIndex, 1);
    // The id is not checked against the area, so after ENTER two level-owned textures with id 1
    // are drawn.
    press(KEY_ENTER);
    int withId1 = 0;
    for (DrawSlot* s : scene->drawList())
        withId1 += s->texture && s->texture->levelOwned && s->texture->id == 1;
    EXPECT_EQ(withId1, 2);
}

TEST_F(TextureModeTest, SpaceAndResetDropTheTextureUnderConstruction)
{
    // Way 0 leaves add mode with SPACE and way 1 restarts the mode. In both, the texture that was
    // never placed must vanish without ever entering the scene's texture map.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        restart();
        ASSERT_NE(startTexture(100, 100), nullptr);
        if (way == 0)
            press(KEY_SPACE);
        else
            restart();
        EXPECT_FALSE(mode->addMode);
        EXPECT_EQ(mode->buildTexture, nullptr);
        EXPECT_EQ(mode->drawSlot->texture, nullptr);
        EXPECT_TRUE(scene->textureMap().empty());
    }
}

// ---------------------------------------------------------------- drawing

namespace {

// Both ranges are half-open; colour 0 counts as blank, the value `clear_bitmap` leaves.
bool rowsBlank(BITMAP* b, int x0, int x1, int y0, int y1)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (getpixel(b, x, y) != 0)
                return false;
    return true;
}

} // namespace

TEST_F(TextureModeTest, OverlayHidesWithDAndListsFollowingPicturesForAWhile)
{
    // The mouse is moved and a tick run before the first draw.
    BITMAP* bmp = create_bitmap(640, 480);
    addTexture(1, 100, 100, TextureType::NORMAL, 5);
    restart();
    moveTo(300, 300);
    tick();

    // D hides the overlay so the frame stays all blank; a second D brings it back.
    press(KEY_D);
    clear_bitmap(bmp);
    mode->draw(bmp);
    EXPECT_TRUE(rowsBlank(bmp, 0, 640, 0, 480));
    press(KEY_D);
    clear_bitmap(bmp);
    mode->draw(bmp);
    EXPECT_FALSE(rowsBlank(bmp, 0, 640, 0, 480));

    // Add mode: four pictures; from the tick of P on, the three others are
    // listed below the current one, for 100 ticks. Drawing a frame again
    // does not shorten it.
    press(KEY_SPACE);
    // The click starts a texture, so ROCK is current. P is down on the first tick only and is let
    // go for the rest.
    click(100, 100);
    key[KEY_P] = 1;
    int framesWithList = 0;
    for (int frame = 0; frame < 120; ++frame) {
        tick();
        key[KEY_P] = 0;
        // Each frame is drawn twice to show that drawing alone does not use up the list's time.
        for (int drawing = 0; drawing < 2; ++drawing) {
            clear_bitmap(bmp);
            mode->draw(bmp);
        }
        // With ROCK current, one P makes MOSS current on the line at 10. The three other pictures
        // are listed at 20, 30 and 40, and the line at 50 stays empty.
        if (frame == 0) {
            EXPECT_FALSE(rowsBlank(bmp, 0, 60, 20, 28));
            EXPECT_FALSE(rowsBlank(bmp, 0, 60, 40, 48));
            EXPECT_TRUE(rowsBlank(bmp, 0, 60, 50, 58)); // the walk stops at the current picture
        }
        framesWithList += !rowsBlank(bmp, 0, 60, 20, 28);
    }
    EXPECT_EQ(framesWithList, 100);
    destroy_bitmap(bmp);
}

TEST_F(TextureModeTest, PieceListEndsAtTheBottomAndTheTypeLineClimbs)
{
    // Piece lines are 10 pixels apart with the last at 470, and the type line sits one line above
    // the first: y = 470 - 10·pieces. That gives 460 for 1 piece, 0 for 47, and -130 for 60, which
    // is off the screen.
    BITMAP* bmp = create_bitmap(640, 480);
    struct Case {
        int pieces;
        int typeLineY; // -1: above the screen
    };
    const Case cases[] = {{1, 460}, {47, 0}, {60, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pieces);
        scene->clearAll();
        std::vector<std::pair<std::string, int>> pieces(c.pieces, {"ROCK", 0});
        addTexture(1, 10, 10, TextureType::NORMAL, 5, pieces);
        restart();
        moveTo(600, 200);
        // The click at (11, 11) selects texture 1 and moves the pointer there.
        click(11, 11);
        clear_bitmap(bmp);
        mode->draw(bmp);
        EXPECT_FALSE(rowsBlank(bmp, 500, 640, 470, 478)); // the last piece line
        if (c.typeLineY >= 0) {
            EXPECT_FALSE(rowsBlank(bmp, 500, 640, c.typeLineY, c.typeLineY + 8));
            // The ten rows above a visible type line must be empty, so nothing is drawn above it.
            if (c.typeLineY >= 10) {
                EXPECT_TRUE(rowsBlank(bmp, 500, 640, c.typeLineY - 10, c.typeLineY));
            }
        }
    }
    destroy_bitmap(bmp);
}

namespace {

// `colour` is a scene colour number, mapped through `Scene::colour` when drawn.
struct Line {
    int x, y; // right-aligned at x when `right`
    bool right;
    int colour;
    std::string text;
};

// True when the rows of every line look exactly as the lines alone drawn
// there on `background` would; the last column (the mouse's) is not compared.
bool showsExactly(Scene* scene, BITMAP* drawn, int background, const std::vector<Line>& lines)
{
    // The expected picture is built the same way, lines only on the background, with the scene's
    // font and colours.
    BITMAP* expected = create_bitmap(drawn->w, drawn->h);
    clear_to_color(expected, background);
    for (const Line& l : lines) {
        if (l.right)
            textout_right_ex(expected, font, l.text.c_str(), l.x, l.y, scene->colour(l.colour), -1);
        else
            textout_ex(expected, font, l.text.c_str(), l.x, l.y, scene->colour(l.colour), -1);
    }
    // Only rows covered by a line are compared, each across all columns but the last.
    bool same = true;
    for (const Line& l : lines)
        for (int y = l.y; y < l.y + text_height(font); ++y)
            for (int x = 0; x < drawn->w - 1; ++x)
                same = same && getpixel(drawn, x, y) == getpixel(expected, x, y);
    destroy_bitmap(expected);
    return same;
}

} // namespace

TEST_F(TextureModeTest, StatusLinesReadExactly)
{
    struct Case {
        const char* what;
        std::function<void(TextureModeTest&)> setup;
        std::vector<Line> lines;
    };
    // Texture 4 at (200, 200), tiled 2 by 3, ROCK and MOSS.
    auto tiled = [](TextureModeTest& f) {
        Texture* t = f.addTexture(4, 200, 200, TextureType::TILED, 7, {{"ROCK", 0}, {"MOSS", 10}});
        t->setTiles(2, t->tilesDown);
        t->setTiles(t->tilesAcross, 3);
        f.restart();
    };
    // The parenthesised numbers match ROCK's and MOSS's datafile positions, 3 and 7. In view mode
    // the first piece is marked; after R the last is, and in add mode each piece shows its
    // offsets.
    const Case cases[] = {
        {"view mode, nothing selected",
         [](TextureModeTest&) {},
         {{1, 1, false, 0, "TEXTURE VIEW MODE  (Hit F4 to save a texture)"}, {1, 470, false, 0, "ID: ???  LAYER: 5"}}},
        {"view mode, a tiled texture selected",
         [tiled](TextureModeTest& f) {
             tiled(f);
             f.press(KEY_TAB);
         },
         {{1, 1, false, 0, "TEXTURE VIEW MODE  (Hit F4 to save a texture)"},
          {1, 470, false, 0, "ID: 4  X: 200  Y: 200  LAYER: 7"},
          {638, 450, true, 0, "TYPE: TILE [2,3] [Total: 2]"},
          {638, 460, true, 0, ">>> [01] ROCK (3)"},
          {638, 470, true, 0, "[02] MOSS (7)"}}},
        {"add mode, the texture taken over",
         [tiled](TextureModeTest& f) {
             tiled(f);
             f.press(KEY_TAB);
             f.press(KEY_R);
             f.press(KEY_T); // TILE -> PRIORITY
         },
         {{1, 1, false, 0, "TEXTURE ADD MODE  (Hit F4 to load a texture)"},
          {1, 10, false, 3, "ROCK  (3)"},
          {1, 470, false, 0, "ID: 4  X: 200  Y: 200  LAYER: 7"},
          {638, 450, true, 0, "TYPE: PRIORITY [Total: 2]"},
          {638, 460, true, 0, "[01] ROCK (0,0)  (3)"},
          {638, 470, true, 0, ">>> [02] MOSS (10,0)  (7)"}}},
        {"add mode, a type of no name",
         [tiled](TextureModeTest& f) {
             tiled(f);
             f.press(KEY_TAB);
             f.press(KEY_R);
             // Only the type line is compared for this case.
             f.mode->buildTexture->setType(static_cast<TextureType>(9));
         },
         {{638, 450, true, 0, "TYPE: UNKNOWN [Total: 2]"}}},
        {"add mode, nothing built",
         [](TextureModeTest& f) {
             f.press(KEY_SPACE);
             // L raises the layer from 5 to 6 with nothing built, and the bottom line shows it
             // without an id.
             f.press(KEY_L);
         },
         {{1, 1, false, 0, "TEXTURE ADD MODE  (Hit F4 to load a texture)"},
          {1, 10, false, 3, "ROCK  (3)"},
          {1, 470, false, 0, "ID: ???  LAYER: 6"}}},
    };
    // A background no line colour has, so that every glyph shows, and a
    // mouse in the last column, away from the lines.
    int background = 1;
    // Each pass raises `background` past any of colours 0..21 it equals. A raise can land on a
    // colour already checked in that pass, so the passes repeat. For example, if colour 0 is 3 and
    // colour 1 is 2, the first pass ends at 3 and the second moves it to 4.
    for (int i = 0; i < 22; ++i)
        for (int j = 0; j < 22; ++j)
            if (scene->colour(j) == background)
                ++background;
    BITMAP* bmp = create_bitmap(640, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->clearAll();
        restart();
        // The pointer sits in the last column, which `showsExactly` does not compare, and a tick
        // takes the position in before setup.
        moveTo(639, 300);
        tick();
        c.setup(*this);
        clear_to_color(bmp, background);
        mode->draw(bmp);
        EXPECT_TRUE(showsExactly(scene, bmp, background, c.lines));
    }
    destroy_bitmap(bmp);
}

// The shown texture's pieces are looked up again by name in the datafile the
// Scene holds: after another datafile is attached, the next tick's frame
// shows the pieces as they stand in it, as a frame after any other change of
// the texture does.
TEST_F(TextureModeTest, ThePieceListFollowsTheDatafile)
{
    // In this datafile ROCK sits at a different position, so its piece line must change once this
    // datafile is attached.
    MemoryDatafile other;
    other.palette("P0", 0, 0, 0);
    other.bitmap("ROCK", 10, 8, 3); // 1 here, 3 in the fixture's
    BITMAP* before = create_bitmap(640, 480);
    BITMAP* after = create_bitmap(640, 480);
    BITMAP* again = create_bitmap(640, 480);
    // The pointer is kept in the last column, away from the piece lines.
    moveTo(639, 300);
    ASSERT_NE(startTexture(100, 100), nullptr);
    tick();
    clear_bitmap(before);
    mode->draw(before);
    scene->attachDatafile(other.data(), "other.dat");
    tick();
    clear_bitmap(after);
    mode->draw(after);
    // A change of the texture that leaves it as it was.
    mode->buildTexture->setX(mode->buildTexture->x);
    tick();
    clear_bitmap(again);
    mode->draw(again);
    EXPECT_NE(firstDifference(before, after), "");
    EXPECT_EQ(firstDifference(after, again), "");
    // The fixture's datafile is attached again before `other` goes out of scope at the end of the
    // test.
    scene->attachDatafile(data.data(), "mem.dat");
    destroy_bitmap(before);
    destroy_bitmap(after);
    destroy_bitmap(again);
}
