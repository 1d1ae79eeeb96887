// The animated-texture editing mode: picking, dragging, layer keys, TAB and
// DEL, the F4 load prompt (through a stand-in for Propdesk's forms) and the
// overlay, driven through Allegro's key array and a fake mouse device.

#include <gtest/gtest.h>

#include <allegro.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "editor/ani_texture_mode.h"
#include "editor/editor_mode.h"
#include "ipc/ipc_packet.h"
#include "runtime/core/input.h"
#include "runtime/game/mouse.h"
#include "runtime/scene/animated_texture.h"
#include "runtime/scene/draw_slot.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "runtime/core/flag_manager.h"
#include "support/editor_forms.h"
#include "support/editor_mode_ticks.h"
#include "support/fake_mouse.h"
#include "support/game_world.h"
#include "support/test_env.h"

namespace {

// Answers the file prompt as Propdesk's would: OK with `answer`, or Cancel.
class FakeForms : public NoForms {
public:
    bool inputString(ipc::InputStringRecord& record) override
    {
        ++prompts;
        request = record;
        if (cancel)
            return false;
        ipc::writeText(record.text, answer);
        return true;
    }

    int prompts = 0;
    bool cancel = false;
    std::string answer;
    ipc::InputStringRecord request{};
};

// An inline animated-texture record (one frame without pieces) as a .txa file holds it.
const char TXA_RECORD[] = "####  300 200 9 0 0  [ 2 0 ] TRIGGER= NONE  1\n"
                          "    10 >>>>  0 0 0 N 0\n"
                          "        \n";

class AniTextureModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        letGoOfAllKeys();
        scene = Scene::createHeadless();
        ASSERT_NE(scene, nullptr);
        scene->setPalette(default_palette);
        white = scene->colour(0);
        yellow = scene->colour(5);
        green = scene->colour(8);
        ASSERT_TRUE(white != yellow && yellow != green && white != green && yellow != 0 && green != 0);
        ASSERT_NE(FlagManager::create(), nullptr);
        ASSERT_NE(Input::create(), nullptr);
        Mouse::setDevice(&fakeMouse);
        Mouse::create()->install();
        setEditorForms(&forms);
        mode = AniTextureMode::create();
        ASSERT_NE(mode, nullptr);
        bmp = create_bitmap(640, 480);
        expected = create_bitmap(640, 480);
    }
    void TearDown() override
    {
        destroy_bitmap(bmp);
        destroy_bitmap(expected);
        AniTextureMode::destroy();
        setEditorForms(nullptr);
        Mouse::destroy();
        Mouse::setDevice(nullptr);
        Input::destroy();
        Scene::destroy();
        FlagManager::destroy();
        letGoOfAllKeys();
    }

    // An animated texture of the area whose one frame covers w by h pixels.
    AnimatedTexture* add(int id, int x, int y, int w, int h, int layer = 50)
    {
        Texture* t = new Texture();
        TexturePiece* p = new TexturePiece();
        p->setSize(w, p->height);
        p->setSize(p->width, h);
        p->setName("PIC");
        t->addPiece(p);
        AnimatedTexture* a = new AnimatedTexture();
        a->addFrame(t, 10);
        a->id = id;
        a->setX(x);
        a->setY(y);
        a->setLayer(layer);
        scene->addAnimatedTexture(a);
        mode->enter();
        return a;
    }

    void mouseAt(int x, int y)
    {
        fakeMouse.x = x;
        fakeMouse.y = y;
    }
    // One editor tick with the keys and buttons as they now stand.
    void tick() { tickMode(*mode); }
    // A key down for one tick, then up again (the release tick runs too).
    void tap(int k) { pressKey(*mode, k); }
    void click(int x, int y, int shiftKey = 0)
    {
        mouseAt(x, y);
        if (shiftKey)
            key[shiftKey] = 1;
        clickButton(*mode, fakeMouse.left);
        if (shiftKey)
            key[shiftKey] = 0;
    }

    // True when the box x < x1, y0 <= y <= y1 of the drawn overlay equals that of `expected`.
    bool boxMatches(int x1, int y0, int y1) const
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = 0; x < x1; ++x)
                if (getpixel(bmp, x, y) != getpixel(expected, x, y))
                    return false;
        return true;
    }
    // Draws the overlay and checks one text line of it (and a few blank
    // pixels after it) against `text`.
    bool showsLine(int y, const std::string& text)
    {
        clear_to_color(bmp, 0);
        mode->draw(bmp);
        clear_to_color(expected, 0);
        textout_ex(expected, font, text.c_str(), 1, y, white, -1);
        return boxMatches(text_length(font, text.c_str()) + 12, y, y + text_height(font) - 1);
    }

    ScratchDir dir;
    Scene* scene = nullptr;
    AniTextureMode* mode = nullptr;
    FakeMouse fakeMouse;
    FakeForms forms;
    BITMAP* bmp = nullptr;
    BITMAP* expected = nullptr;
    int white = 0, yellow = 0, green = 0;
};

} // namespace

TEST_F(AniTextureModeTest, PickingExcludesTheRightAndBottomEdgeAndPrefersTheLowestId)
{
    add(2, 110, 105, 20, 10); // overlaps the one below
    add(1, 100, 100, 20, 10);
    AnimatedTexture* empty = new AnimatedTexture(); // no frames: 0 by 0
    empty->id = 3;
    empty->setX(200);
    empty->setY(200);
    scene->addAnimatedTexture(empty);
    mode->enter();

    struct Case {
        int x, y, id; // id 0: nothing
    } const cases[] = {
        {100, 100, 1}, {119, 109, 1}, {115, 107, 1}, // the overlap goes to the lower id
        {120, 105, 2}, {110, 110, 2}, {129, 114, 2}, {99, 100, 0},
        {100, 99, 0},  {130, 105, 0}, {110, 115, 0}, {200, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        AnimatedTexture* a = mode->aniTextureAt(c.x, c.y);
        EXPECT_EQ(a ? a->id : 0, c.id);
    }
}

TEST_F(AniTextureModeTest, ClicksSelectKeepAndClearTheSelection)
{
    AnimatedTexture* a = add(1, 100, 100, 20, 10, 42);

    click(105, 105);
    EXPECT_EQ(mode->selected, a);
    EXPECT_EQ(mode->selectedId, 1);
    EXPECT_EQ(mode->baseX, 100);
    EXPECT_EQ(mode->baseY, 100);
    EXPECT_EQ(mode->layer, 42);

    click(400, 300); // empty ground keeps it
    EXPECT_EQ(mode->selected, a);

    mouseAt(300, 300);
    fakeMouse.right = true;
    tick();
    fakeMouse.right = false;
    EXPECT_EQ(mode->selected, nullptr);
    EXPECT_EQ(mode->selectedId, -1);
    EXPECT_EQ(mode->baseX, -1);
    EXPECT_EQ(mode->baseY, -1);
    EXPECT_EQ(mode->layer, 42); // the layer stays as it was
    EXPECT_TRUE(showsLine(470, "ID: ???  LAYER: 42"));
}

TEST_F(AniTextureModeTest, DraggingNeedsShiftAtThePressAndMovesByTheMouseSteps)
{
    AnimatedTexture* a = add(1, 100, 100, 20, 10);

    // An unshifted click only selects: shift pressed afterwards does not drag.
    mouseAt(105, 105);
    fakeMouse.left = true;
    tick();
    key[KEY_LSHIFT] = 1;
    mouseAt(125, 125);
    tick();
    EXPECT_EQ(a->x, 100);
    EXPECT_EQ(a->y, 100);
    fakeMouse.left = false;
    key[KEY_LSHIFT] = 0;
    tick();

    // A shifted press on a texture not yet selected selects and grabs it.
    mode->reset();
    mouseAt(105, 105);
    key[KEY_LSHIFT] = 1;
    fakeMouse.left = true;
    tick();
    EXPECT_EQ(mode->selected, a);
    EXPECT_EQ(mode->dragX, 105);
    mouseAt(115, 108);
    tick();
    EXPECT_EQ(a->x, 110);
    EXPECT_EQ(a->y, 103);
    mouseAt(112, 100);
    tick();
    EXPECT_EQ(a->x, 107);
    EXPECT_EQ(a->y, 95);
    EXPECT_EQ(mode->baseX, 107);
    EXPECT_EQ(mode->baseY, 95);

    // Shift let go: the texture stays; releasing the button ends the drag.
    key[KEY_LSHIFT] = 0;
    mouseAt(150, 150);
    tick();
    EXPECT_EQ(a->x, 107);
    fakeMouse.left = false;
    tick();
    EXPECT_EQ(mode->dragX, -1);
    EXPECT_EQ(mode->dragY, -1);

    // The right and bottom edge are outside for picking but inside for a
    // drag start of the texture already selected (now at 107, 95, 20 by 10).
    mouseAt(127, 105);
    EXPECT_EQ(mode->aniTextureAt(127, 105), nullptr);
    key[KEY_LSHIFT] = 1;
    fakeMouse.left = true;
    tick();
    EXPECT_EQ(mode->selected, a);
    EXPECT_EQ(mode->dragX, 127);
    EXPECT_EQ(mode->dragY, 105);
    mouseAt(130, 106);
    tick();
    EXPECT_EQ(a->x, 110);
    EXPECT_EQ(a->y, 96);
    fakeMouse.left = false;
    key[KEY_LSHIFT] = 0;
    tick();

    // A shifted press beyond the edges (now 110, 96, 20 by 10) grabs nothing.
    mouseAt(131, 105);
    key[KEY_LSHIFT] = 1;
    fakeMouse.left = true;
    tick();
    EXPECT_EQ(mode->dragX, -1);
}

TEST_F(AniTextureModeTest, TabWalksTheIdsInOrderAndWrapsShiftOrNot)
{
    tap(KEY_TAB); // an empty map: nothing
    EXPECT_EQ(mode->selected, nullptr);

    add(7, 300, 10, 5, 5, 17);
    add(1, 100, 10, 5, 5, 11);
    add(3, 200, 10, 5, 5, 13);

    struct Step {
        bool shift;
        int id;
    } const steps[] = {{false, 1}, {false, 3}, {true, 7}, {false, 1}, {true, 3}};
    for (const Step& s : steps) {
        key[KEY_LSHIFT] = s.shift ? 1 : 0;
        tap(KEY_TAB);
        ASSERT_NE(mode->selected, nullptr);
        EXPECT_EQ(mode->selectedId, s.id);
        EXPECT_EQ(mode->selected->id, s.id);
        EXPECT_EQ(mode->layer, 10 + s.id);
        EXPECT_EQ(mode->baseX, mode->selected->x);
    }
    key[KEY_LSHIFT] = 0;

    // Held down, TAB acts once only.
    key[KEY_TAB] = 1;
    for (int i = 0; i < 60; ++i)
        tick();
    EXPECT_EQ(mode->selectedId, 7);
    key[KEY_TAB] = 0;

    // So do DEL and F4.
    forms.cancel = true;
    key[KEY_F4] = 1;
    key[KEY_DEL] = 1;
    for (int i = 0; i < 60; ++i)
        tick();
    key[KEY_F4] = 0;
    key[KEY_DEL] = 0;
    EXPECT_EQ(forms.prompts, 1);
    EXPECT_EQ(scene->animatedTextures().size(), 2u);
}

// An animated texture at the edge of the 32-bit range (as a damaged area may
// place it) is drawn, outlined and dragged without overflowing.
TEST_F(AniTextureModeTest, ATextureFarOffTheScreenDrawsAndDragsSafely)
{
    AnimatedTexture* a = add(1, 100, 100, 20, 10);
    click(105, 105);
    a->setX(INT32_MAX - 5);
    a->setY(INT32_MIN + 1);
    mode->baseX = a->x;
    mode->baseY = a->y;
    clear_to_color(bmp, 0);
    mode->draw(bmp);
    EXPECT_EQ(getpixel(bmp, 639, 0), 0);

    // Grabbed on screen, then, with its position at the range's ends, carried
    // right and up: the position holds there.
    a->setX(100);
    a->setY(100);
    mouseAt(105, 105);
    key[KEY_LSHIFT] = 1;
    fakeMouse.left = true;
    tick();
    ASSERT_EQ(mode->dragX, 105);
    mode->baseX = INT32_MAX - 5;
    mode->baseY = INT32_MIN + 1;
    mouseAt(200, 50);
    tick();
    EXPECT_EQ(a->x, INT32_MAX);
    EXPECT_EQ(a->y, INT32_MIN);
    clear_to_color(bmp, 0);
    mode->draw(bmp);
    fakeMouse.left = false;
    key[KEY_LSHIFT] = 0;
    tick();
}

TEST_F(AniTextureModeTest, LayerKeysRepeatFromTheFortiethTickAndStayWithinRange)
{
    struct Case {
        int start, k, ticks, layer;
    } const cases[] = {
        {50, KEY_K, 1, 49},
        {50, KEY_K, 39, 49},
        {50, KEY_K, 40, 48},
        {50, KEY_K, 45, 43},
        {50, KEY_L, 41, 53},
        {3, KEY_K, 60, 0},
        {0, KEY_K, 1, 0},
        {98, KEY_L, 60, 100},
        // A layer from the area outside 0..100 comes back within it.
        {-3, KEY_K, 1, 0},
        {-3, KEY_L, 1, -2},
        {500, KEY_L, 1, 100},
        {500, KEY_K, 1, 499},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + (c.k == KEY_K ? " K " : " L ") + std::to_string(c.ticks));
        mode->reset();
        scene->clearAll();
        AnimatedTexture* a = add(1, 100, 100, 20, 10, c.start);
        click(105, 105);
        ASSERT_EQ(mode->layer, c.start);
        key[c.k] = 1;
        for (int t = 0; t < c.ticks; ++t)
            tick();
        key[c.k] = 0;
        tick();
        EXPECT_EQ(mode->layer, c.layer);
        EXPECT_EQ(a->layer, c.layer);
    }

    // With nothing selected only the mode's layer moves.
    mode->reset();
    tap(KEY_L);
    EXPECT_EQ(mode->layer, 6);
}

TEST_F(AniTextureModeTest, DeleteRemovesOnlyASelectionTheMapHolds)
{
    AnimatedTexture* a = add(1, 100, 100, 20, 10);
    add(2, 200, 100, 20, 10);

    tap(KEY_DEL); // nothing selected
    EXPECT_EQ(scene->animatedTextures().size(), 2u);

    click(105, 105);
    mode->aniTextures.erase(1); // a selection the copy of the map does not hold
    tap(KEY_DEL);
    EXPECT_EQ(scene->animatedTextures().size(), 2u);
    EXPECT_EQ(mode->selected, a);

    mode->enter();
    DrawSlot* slot = a->drawSlot;
    tap(KEY_DEL);
    ASSERT_EQ(scene->animatedTextures().size(), 1u);
    EXPECT_EQ(scene->animatedTextures()[0]->id, 2);
    EXPECT_EQ(mode->aniTextures.count(1), 0u);
    EXPECT_EQ(mode->aniTextures.size(), 1u);
    EXPECT_EQ(mode->selected, nullptr);
    EXPECT_EQ(mode->selectedId, -1);
    EXPECT_EQ(mode->baseX, -1);
    for (DrawSlot* s : scene->drawList())
        EXPECT_NE(s, slot);
}

TEST_F(AniTextureModeTest, LoadingCarriesTheTextureAndPlacesItWhereTheMouseIs)
{
    dir.write("data/clouds.txa", TXA_RECORD);
    add(1, 10, 10, 5, 5);
    add(3, 20, 10, 5, 5);
    forms.answer = "clouds.txa";
    tap(KEY_L);
    tap(KEY_L); // the mode's layer is now 7; the file says 9

    mouseAt(320, 240);
    tap(KEY_F4);
    EXPECT_EQ(forms.prompts, 1);
    EXPECT_EQ(ipc::readText(forms.request.title), "Load AniTexture");
    EXPECT_EQ(ipc::readText(forms.request.filter), "AniTexture Files (*.txa)|*.txa|All Files (*.*)|*.*||");
    EXPECT_EQ(ipc::readText(forms.request.text), "");

    ASSERT_EQ(scene->animatedTextures().size(), 3u);
    AnimatedTexture* a = scene->animatedTextures().back();
    EXPECT_EQ(mode->selected, a);
    EXPECT_TRUE(mode->addMode);
    EXPECT_EQ(a->id, 2); // the smallest free id
    EXPECT_EQ(mode->selectedId, 2);
    EXPECT_EQ(a->layer, 7);
    EXPECT_EQ(a->fileName, "clouds.txa");
    EXPECT_EQ(a->velocityX, 2);
    EXPECT_EQ(mode->aniTextures.count(2), 1u);
    EXPECT_EQ(mode->baseX, -1);
    EXPECT_EQ(mode->drawLayerLimit(), 7);
    bool listed = false;
    for (DrawSlot* s : scene->drawList())
        listed = listed || s == a->drawSlot;
    EXPECT_TRUE(listed);

    // It follows the mouse; only K and L act while it is carried.
    mouseAt(400, 250);
    tick();
    EXPECT_EQ(a->x, 400);
    EXPECT_EQ(a->y, 250);
    tap(KEY_K);
    EXPECT_EQ(a->layer, 6);
    tap(KEY_TAB);
    tap(KEY_DEL);
    tap(KEY_F4);
    EXPECT_EQ(mode->selected, a);
    EXPECT_EQ(forms.prompts, 1);
    EXPECT_EQ(scene->animatedTextures().size(), 3u);

    click(410, 260);
    EXPECT_FALSE(mode->addMode);
    EXPECT_EQ(mode->selected, a);
    EXPECT_EQ(a->x, 410);
    EXPECT_EQ(a->y, 260);
    EXPECT_EQ(mode->baseX, 410);
    EXPECT_EQ(mode->baseY, 260);
    EXPECT_EQ(mode->drawLayerLimit(), -1);

    // The area refers to the file by name.
    std::ostringstream out;
    ASSERT_TRUE(scene->save(out, 0));
    EXPECT_NE(out.str().find("@@@@  410 260 6 0 clouds.txa"), std::string::npos) << out.str();
}

TEST_F(AniTextureModeTest, ResetWhileCarryingLeavesTheTextureWhereTheMouseWas)
{
    dir.write("data/clouds.txa", TXA_RECORD);
    forms.answer = "clouds.txa";
    mouseAt(320, 240);
    tap(KEY_F4);
    ASSERT_TRUE(mode->addMode);
    mouseAt(250, 150);
    tick();
    AnimatedTexture* a = mode->selected;
    ASSERT_NE(a, nullptr);

    mode->reset();
    mode->enter();
    EXPECT_FALSE(mode->addMode);
    EXPECT_EQ(mode->selected, nullptr);
    EXPECT_EQ(mode->layer, 5);
    ASSERT_EQ(scene->animatedTextures().size(), 1u);
    EXPECT_EQ(scene->animatedTextures()[0], a);
    EXPECT_EQ(a->x, 250);
    EXPECT_EQ(a->y, 150);
    mouseAt(10, 10);
    tick();
    EXPECT_EQ(a->x, 250);

    // Add mode with its texture gone falls back to view mode.
    mode->setAddMode(true);
    tick();
    EXPECT_FALSE(mode->addMode);
}

TEST_F(AniTextureModeTest, APromptThatGivesNoUsableFileChangesNothing)
{
    dir.write("data/clouds.txa", TXA_RECORD);
    dir.write("data/a b.txa", TXA_RECORD);
    dir.write("outside.txa", TXA_RECORD);
    struct Case {
        bool cancel;
        const char* answer;
    } const cases[] = {
        {true, "clouds.txa"},      {false, "missing.txa"}, {false, ""},
        {false, "../outside.txa"}, {false, "a b.txa"}, // would not read back from the area file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        forms.cancel = c.cancel;
        forms.answer = c.answer;
        tap(KEY_F4);
        EXPECT_TRUE(scene->animatedTextures().empty());
        EXPECT_FALSE(mode->addMode);
        EXPECT_EQ(mode->selected, nullptr);
    }
    EXPECT_EQ(forms.prompts, 5);
}

TEST_F(AniTextureModeTest, OverlayOutlinesStatusLinesAndCursor)
{
    AnimatedTexture* a = add(1, 100, 100, 20, 10, 50);
    a->velocityX = 2;
    a->velocityY = 0;
    AnimatedTexture* b = add(2, 200, 150, 30, 20);
    mouseAt(300, 300);
    tick();

    auto outlined = [&](const AnimatedTexture* t) {
        const PixelRect r = t->bounds();
        return getpixel(bmp, r.x, r.y) == yellow && getpixel(bmp, r.x + r.width - 1, r.y + r.height - 1) == yellow &&
               getpixel(bmp, r.x + 1, r.y + 1) == 0;
    };

    // Nothing selected: every one outlined, the cursor box, the view line.
    EXPECT_TRUE(showsLine(1, "ANI TEXTURE VIEW MODE  (Hit F4 to load an ANI texture)"));
    EXPECT_TRUE(outlined(a));
    EXPECT_TRUE(outlined(b));
    EXPECT_EQ(getpixel(bmp, 299, 299), green);
    EXPECT_EQ(getpixel(bmp, 301, 301), green);
    EXPECT_EQ(getpixel(bmp, 300, 300), 0);
    EXPECT_EQ(getpixel(bmp, 0, 300), 0); // no cross lines in view mode

    // A selection: only it is outlined, with its position marker.
    click(105, 105);
    mouseAt(300, 300);
    tick();
    EXPECT_TRUE(showsLine(470, "ID: 1  X: 100  Y: 100  LAYER: 50  M: 2/0   NO. of TEXT: 1"));
    EXPECT_TRUE(outlined(a));
    EXPECT_FALSE(outlined(b));
    EXPECT_EQ(getpixel(bmp, 98, 98), white);
    EXPECT_EQ(getpixel(bmp, 102, 102), white);

    // Carried: the cross lines, and no marker.
    dir.write("data/clouds.txa", TXA_RECORD);
    forms.answer = "clouds.txa";
    tap(KEY_F4);
    ASSERT_TRUE(mode->addMode);
    AnimatedTexture* c = mode->selected;
    EXPECT_TRUE(showsLine(1, "ANI TEXTURE ADD MODE"));
    EXPECT_EQ(getpixel(bmp, 0, 300), green);
    EXPECT_EQ(getpixel(bmp, 639, 300), green);
    EXPECT_EQ(getpixel(bmp, 300, 0), green);
    EXPECT_EQ(getpixel(bmp, 300, 479), green);
    EXPECT_NE(getpixel(bmp, c->x - 2, c->y - 2), white);
    EXPECT_FALSE(outlined(a));
}
