// The sprite editing mode, driven through Allegro's key array and a fake
// mouse device, with a stand-in for Propdesk's sprite form: add mode (the
// record, the click cell, placing), view mode (click, TAB, drag, edit, DEL),
// the cell-kind cycle and what the mode draws.

#include <gtest/gtest.h>

#include <allegro.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/editor_mode.h"
#include "editor/sprite_mode.h"
#include "editor/sprite_records.h"
#include "ipc/ipc_packet.h"
#include "runtime/core/input.h"
#include "runtime/game/mouse.h"
#include "runtime/scene/scene.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/floor_tiles.h"
#include "runtime/world/hero.h"
#include "runtime/world/moving_blocks.h"
#include "runtime/world/sprite.h"
#include "runtime/world/sprite_manager.h"
#include "support/editor_forms.h"
#include "support/editor_mode_ticks.h"
#include "support/fake_mouse.h"
#include "support/game_world.h"
#include "support/sprite_world.h"
#include "support/test_env.h"

namespace {

// The sprite form as Propdesk answers it: the request is kept, and OK hands
// back `answer` (a result never carries the title or typeSelectable).
class FakeForms : public NoForms {
public:
    bool showMessageBox(const std::string& text, const std::string&, std::int32_t) override
    {
        boxes.push_back(text);
        return boxOk;
    }
    bool editSprite(ipc::SpriteRecord& record) override
    {
        requests.push_back(record);
        if (cancel)
            return false;
        if (!laterAnswers.empty() && requests.size() > 1) {
            answer = laterAnswers.front();
            laterAnswers.erase(laterAnswers.begin());
        }
        record = answer;
        ipc::writeText(record.title, "");
        record.typeSelectable = 0;
        return true;
    }

    std::vector<ipc::SpriteRecord> requests;
    bool cancel = false;
    ipc::SpriteRecord answer{};
    // The answers after the first form of a test, in order.
    std::vector<ipc::SpriteRecord> laterAnswers;
    std::vector<std::string> boxes;
    bool boxOk = false;
};

int pixelX(int col) { return 20 + 20 * col + 7; }
int pixelY(int row) { return 15 + 18 * row + 7; }

class SpriteModeTest : public SpriteWorldTest {
protected:
    void SetUp() override
    {
        letGoOfAllKeys();
        SpriteWorldTest::SetUp();
        scene = Scene::instance();
        ASSERT_NE(scene, nullptr);
        scene->setPalette(default_palette);
        hero = Hero::instance();
        Mouse::setDevice(&fakeMouse);
        Mouse::create()->install();
        setEditorForms(&forms);
        mode = SpriteMode::create();
        ASSERT_NE(mode, nullptr);
        hero->graphicsName = "hero.ani";
        placeHero(0, 0);
    }
    void TearDown() override
    {
        SpriteMode::destroy();
        setEditorForms(nullptr);
        Mouse::destroy();
        Mouse::setDevice(nullptr);
        SpriteWorldTest::TearDown();
        letGoOfAllKeys();
    }

    void placeHero(int col, int row)
    {
        hero->startCol = col;
        hero->startRow = row;
        hero->reset();
        mode->reset();
        mode->enter();
    }
    Sprite* addSprite(int id, int col, int row, SpriteType type = SpriteType::SLIDEBLOCK)
    {
        ipc::SpriteRecord r{};
        initSpriteRecord(r);
        r.id = id;
        r.x = col;
        r.y = row;
        r.type = static_cast<std::int32_t>(type);
        Sprite* s = createSpriteFromRecord(r);
        SpriteManager::instance()->add(s);
        mode->enter();
        return s;
    }

    void mouseAtCell(int col, int row)
    {
        fakeMouse.x = pixelX(col);
        fakeMouse.y = pixelY(row);
    }
    void tick() { tickMode(*mode); }
    // A key down for one tick, then up again.
    void press(int k) { pressKey(*mode, k); }
    void leftClick(int col, int row)
    {
        mouseAtCell(col, row);
        clickButton(*mode, fakeMouse.left);
    }
    void rightClick(int col, int row)
    {
        mouseAtCell(col, row);
        clickButton(*mode, fakeMouse.right);
    }

    FakeMouse fakeMouse;
    FakeForms forms;
    ScratchDir scratch;
    Scene* scene = nullptr;
    Hero* hero = nullptr;
    SpriteMode* mode = nullptr;
};

} // namespace

TEST_F(SpriteModeTest, EnterCopiesTheSpritesWithTheHeroUnderKeyZero)
{
    Sprite* a = addSprite(1, 4, 4);
    Sprite* b = addSprite(3, 8, 4);
    hero->graphicsName.clear();
    hero->initiallyActive = false;
    EXPECT_TRUE(mode->enter());
    ASSERT_EQ(mode->sprites.size(), 3u);
    EXPECT_EQ(mode->sprites[0], hero);
    EXPECT_EQ(mode->sprites[1], a);
    EXPECT_EQ(mode->sprites[3], b);
    // A hero without graphics gets the standard ones and starts active.
    EXPECT_EQ(hero->graphicsName, "hero.ani");
    EXPECT_TRUE(hero->initiallyActive);
}

TEST_F(SpriteModeTest, SpaceThenEnterPlacesASlideBlockFromTheFreshRecord)
{
    press(KEY_SPACE);
    EXPECT_TRUE(mode->addMode);
    EXPECT_EQ(mode->addRecord.id, 1);

    press(KEY_ENTER);
    auto& list = SpriteManager::instance()->sprites;
    ASSERT_EQ(list.size(), 1u);
    Sprite* s = list[0];
    EXPECT_NE(dynamic_cast<SlideBlock*>(s), nullptr);
    EXPECT_EQ(s->id, 1);
    EXPECT_EQ(s->startCol, -1);
    EXPECT_EQ(s->startRow, -1);
    EXPECT_EQ(s->graphicsName, "slide.ani");
    // The mode follows: the new sprite is in the copy, the record starts again
    // with id -1, and the mode stays in add mode.
    EXPECT_EQ(mode->sprites.count(1), 1u);
    EXPECT_EQ(mode->addRecord.id, -1);
    EXPECT_TRUE(mode->addMode);

    press(KEY_ENTER); // the next one gets its id from the manager
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]->id, 2);

    press(KEY_SPACE);
    EXPECT_FALSE(mode->addMode);
    EXPECT_EQ(mode->addRecord.id, 3);
}

TEST_F(SpriteModeTest, AClickInAddModeSetsTheRecordCellWithinTheLastStartCell)
{
    press(KEY_SPACE);
    struct Case {
        int col, row, x, y;
    };
    const Case cases[] = {{0, 0, 0, 0}, {29, 24, 28, 23}, {28, 23, 28, 23}, {12, 24, 12, 23}, {29, 3, 28, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.col << "," << c.row);
        leftClick(c.col, c.row);
        EXPECT_EQ(mode->addRecord.x, c.x);
        EXPECT_EQ(mode->addRecord.y, c.y);
    }
}

TEST_F(SpriteModeTest, TheAddFormTakesTheRecordAndItsAnswer)
{
    press(KEY_SPACE);
    leftClick(3, 4);
    const ipc::SpriteRecord before = mode->addRecord;

    forms.cancel = true;
    press(KEY_E);
    ASSERT_EQ(forms.requests.size(), 1u);
    EXPECT_EQ(ipc::readText(forms.requests[0].title), "Add New Sprite");
    EXPECT_EQ(forms.requests[0].typeSelectable, 1);
    EXPECT_EQ(forms.requests[0].x, 3);
    EXPECT_EQ(std::memcmp(&mode->addRecord, &before, sizeof before), 0); // Cancel: unchanged

    forms.cancel = false;
    forms.answer = before;
    forms.answer.type = 13;
    forms.answer.x = 10;
    forms.answer.y = 11;
    forms.answer.destXOrWidth = 2;
    forms.answer.destYOrHeight = 3;
    press(KEY_E);
    EXPECT_EQ(mode->addRecord.type, 13);
    EXPECT_EQ(mode->cursorColumn, 10);
    EXPECT_EQ(mode->cursorRow, 11);

    press(KEY_ENTER);
    ASSERT_EQ(SpriteManager::instance()->sprites.size(), 1u);
    Teleport* t = dynamic_cast<Teleport*>(SpriteManager::instance()->sprites[0]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->startCol, 10);
    EXPECT_EQ(t->targetCol, 2);
    EXPECT_EQ(t->targetRow, 3);

    // A record of no known type makes nothing; ENTER only starts a new record.
    // (Its id is left unset: the teleport has taken the one the form had.)
    forms.answer.type = 0;
    forms.answer.id = -1;
    press(KEY_E);
    press(KEY_ENTER);
    EXPECT_EQ(SpriteManager::instance()->sprites.size(), 1u);
    EXPECT_EQ(mode->addRecord.type, 2);
}

TEST_F(SpriteModeTest, IdsStayUniqueWithTheHeroAmongThem)
{
    // The hero placed from a fresh record takes its id 1 ...
    press(KEY_SPACE);
    ASSERT_EQ(mode->addRecord.id, 1);
    forms.answer = mode->addRecord;
    forms.answer.type = 1;
    press(KEY_E);
    press(KEY_ENTER);
    EXPECT_EQ(hero->id, 1);
    // ... so the next sprites take 2 and 3, whether the record has an id or not.
    press(KEY_SPACE);
    press(KEY_SPACE); // out of add mode and in again: a fresh record
    EXPECT_EQ(mode->addRecord.id, 2);
    press(KEY_ENTER);
    press(KEY_ENTER); // the record's id is unset now
    ASSERT_EQ(SpriteManager::instance()->sprites.size(), 2u);
    EXPECT_EQ(SpriteManager::instance()->sprites[0]->id, 2);
    EXPECT_EQ(SpriteManager::instance()->sprites[1]->id, 3);
    EXPECT_EQ(mode->sprites.size(), 3u);

    // The form refuses an id in use: the reason is shown and the form opens
    // again with the answer; put right, it is taken.
    press(KEY_SPACE); // to view mode
    mode->setSelectedId(3);
    forms.requests.clear();
    forms.answer = makeSpriteRecord(*SpriteManager::instance()->sprites[1]);
    forms.answer.id = 1;
    ipc::SpriteRecord fixed = forms.answer;
    fixed.id = 9;
    forms.laterAnswers = {fixed};
    forms.boxOk = true;
    press(KEY_E);
    ASSERT_EQ(forms.requests.size(), 2u);
    EXPECT_EQ(forms.requests[1].id, 1); // the refused answer, shown again
    EXPECT_EQ(ipc::readText(forms.requests[1].title), "Edit Sprite");
    EXPECT_EQ(forms.boxes, std::vector<std::string>{"ID 1 is already used by another sprite."});
    EXPECT_EQ(SpriteManager::instance()->sprites[1]->id, 9);

    // An id below 1, refused with the box closed, changes nothing.
    forms.requests.clear();
    forms.boxes.clear();
    forms.boxOk = false;
    mode->enter();
    mode->setSelectedId(9);
    forms.answer.id = 0;
    press(KEY_E);
    EXPECT_EQ(forms.requests.size(), 1u);
    EXPECT_EQ(forms.boxes, std::vector<std::string>{"ID 0 cannot be used: IDs start at 1."});
    EXPECT_EQ(SpriteManager::instance()->sprites[1]->id, 9);
}

TEST_F(SpriteModeTest, AHeroRecordMovesTheOneHero)
{
    press(KEY_SPACE);
    forms.answer = mode->addRecord;
    forms.answer.type = 1;
    forms.answer.id = 0;
    forms.answer.x = 6;
    forms.answer.y = 7;
    ipc::writeText(forms.answer.graphicsName, "hero.ani");
    press(KEY_E);
    press(KEY_ENTER);
    EXPECT_TRUE(SpriteManager::instance()->sprites.empty());
    EXPECT_EQ(hero->startCol, 6);
    EXPECT_EQ(hero->col, 6);
    EXPECT_EQ(mode->sprites[0], hero);
}

// Every key of the mode acts on its press tick only, and a button only on the
// tick it goes down: holding them does nothing more.
TEST_F(SpriteModeTest, HeldKeysAndButtonsActOnceOnly)
{
    addSprite(1, 5, 5);
    auto hold = [&](int k) {
        key[k] = 1;
        for (int i = 0; i < 60; ++i)
            tick();
        key[k] = 0;
        tick();
    };

    hold(KEY_TAB);
    EXPECT_EQ(mode->selectedId, 0); // the hero only, not on to sprite 1

    hold(KEY_SPACE);
    EXPECT_TRUE(mode->addMode);

    hold(KEY_ENTER);
    EXPECT_EQ(SpriteManager::instance()->sprites.size(), 2u);

    // The left button held while the mouse moves keeps the cell of its press.
    mouseAtCell(3, 4);
    fakeMouse.left = true;
    for (int i = 0; i < 45; ++i) {
        tick();
        mouseAtCell(10 + i % 5, 12);
    }
    fakeMouse.left = false;
    tick();
    EXPECT_EQ(mode->addRecord.x, 3);
    EXPECT_EQ(mode->addRecord.y, 4);

    // A right button held cycles the cell kind once.
    mouseAtCell(7, 7);
    fakeMouse.right = true;
    for (int i = 0; i < 45; ++i)
        tick();
    fakeMouse.right = false;
    tick();
    EXPECT_EQ(AreaGrid::instance()->cellType(7, 7), 1);
}

TEST_F(SpriteModeTest, SpriteAtTriesTheHeroFirstThenAscendingIds)
{
    Sprite* wide = addSprite(2, 10, 10, SpriteType::TILTBLOCK);
    wide->width = 4;
    wide->height = 1;
    Sprite* a = addSprite(5, 1, 1);
    struct Case {
        int col, row;
        Sprite* expected;
    };
    const Case cases[] = {
        {0, 0, hero},   {1, 1, hero},   {2, 2, a},         {2, 1, a},         {3, 3, nullptr},
        {10, 10, wide}, {13, 10, wide}, {14, 10, nullptr}, {10, 11, nullptr}, {-1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.col << "," << c.row);
        EXPECT_EQ(mode->spriteAt(c.col, c.row), c.expected);
    }
}

TEST_F(SpriteModeTest, TabCyclesThroughTheHeroAndTheSpritesInIdOrder)
{
    addSprite(1, 5, 5);
    addSprite(2, 9, 5);
    const int expected[] = {0, 1, 2, 0};
    for (int id : expected) {
        press(KEY_TAB);
        EXPECT_EQ(mode->selectedId, id);
        EXPECT_EQ(mode->cursorColumn, mode->sprites[id]->startCol);
    }
    // A selected id that is no key of the copy goes on after where it would stand.
    mode->setSelectedId(1);
    mode->sprites.erase(1);
    press(KEY_TAB);
    EXPECT_EQ(mode->selectedId, 2);
}

TEST_F(SpriteModeTest, ClickingSelectsAndAnEmptyCellKeepsTheSelection)
{
    addSprite(1, 5, 5);
    leftClick(6, 6);
    EXPECT_EQ(mode->selectedId, 1);
    EXPECT_EQ(mode->cursorColumn, 5);
    leftClick(20, 20);
    EXPECT_EQ(mode->selectedId, 1);
}

TEST_F(SpriteModeTest, ShiftDragGrabsNearTheStartCellAndStaysOnTheGrid)
{
    Sprite* s = addSprite(1, 5, 5);
    key[KEY_LSHIFT] = 1;
    struct Grab {
        int col, row;
        bool grabs;
    };
    const Grab grabs[] = {{5, 5, true}, {7, 7, true}, {6, 7, true}, {4, 5, false}, {8, 5, false}, {5, 8, false}};
    for (const Grab& g : grabs) {
        SCOPED_TRACE(::testing::Message() << g.col << "," << g.row);
        mode->setSelectedId(1);
        mode->setCursor(5, 5);
        mouseAtCell(g.col, g.row);
        fakeMouse.left = true;
        tick();
        EXPECT_EQ(mode->dragColumn != -1, g.grabs);
        fakeMouse.left = false;
        tick();
        EXPECT_EQ(mode->dragColumn, -1); // released
        EXPECT_EQ(s->startCol, 5);
    }

    // Grab at (6, 6) and carry the mouse to the last cell: the start cell
    // stops at column 28 and row 23, then follows back.
    mouseAtCell(6, 6);
    fakeMouse.left = true;
    tick();
    mouseAtCell(29, 24);
    tick();
    EXPECT_EQ(s->startCol, 28);
    EXPECT_EQ(s->startRow, 23);
    EXPECT_EQ(s->col, 28); // the graphics reload put it on its new start cell
    mouseAtCell(27, 24);
    tick();
    EXPECT_EQ(s->startCol, 26);
    EXPECT_EQ(s->startRow, 23);
    // Up and left it stops at the grid's first cell.
    mouseAtCell(0, 0);
    tick();
    EXPECT_EQ(s->startCol, 0);
    EXPECT_EQ(s->startRow, 0);
    fakeMouse.left = false;
    key[KEY_LSHIFT] = 0;
    tick();
}

TEST_F(SpriteModeTest, EditingTheSelectedSprite)
{
    Sprite* s = addSprite(1, 5, 5, SpriteType::TILTBLOCK);
    s->width = 2;
    s->height = 2;
    s->initiallyActive = true;
    press(KEY_E); // nothing selected: no form
    EXPECT_TRUE(forms.requests.empty());

    leftClick(5, 5);
    forms.answer = makeSpriteRecord(*s);
    forms.answer.id = 7;
    forms.answer.x = 12;
    forms.answer.activationMode = 1;
    forms.answer.destXOrWidth = 3;
    press(KEY_E);
    ASSERT_EQ(forms.requests.size(), 1u);
    EXPECT_EQ(ipc::readText(forms.requests[0].title), "Edit Sprite");
    EXPECT_EQ(forms.requests[0].typeSelectable, 0);
    EXPECT_EQ(forms.requests[0].destXOrWidth, 2);
    EXPECT_EQ(s->id, 7);
    EXPECT_EQ(s->startCol, 12);
    EXPECT_EQ(s->width, 3);
    EXPECT_EQ(s->activationMode, ActivationMode::INACTIVE);
    EXPECT_TRUE(s->initiallyActive);
    EXPECT_EQ(mode->selectedId, 7);
    EXPECT_EQ(mode->cursorColumn, 12);

    // An answer of another type changes nothing.
    mode->setSelectedId(1); // the copy still lists it under its old id
    forms.answer.type = 2;
    forms.answer.x = 20;
    press(KEY_E);
    EXPECT_EQ(s->startCol, 12);
}

TEST_F(SpriteModeTest, DelRemovesTheSelectedSpriteButNotTheHero)
{
    addSprite(1, 5, 5);
    leftClick(5, 5);
    press(KEY_DEL);
    EXPECT_TRUE(SpriteManager::instance()->sprites.empty());
    EXPECT_EQ(mode->sprites.count(1), 0u);
    EXPECT_EQ(mode->selectedId, -1);
    EXPECT_EQ(mode->addRecord.id, 1);

    leftClick(0, 0);
    EXPECT_EQ(mode->selectedId, 0);
    press(KEY_DEL);
    EXPECT_EQ(mode->sprites[0], hero);
    EXPECT_EQ(mode->selectedId, 0);
}

TEST_F(SpriteModeTest, RightClickCyclesTheCellKindInBothSubModes)
{
    AreaGrid* grid = AreaGrid::instance();
    const int kinds[] = {1, 2, 3, 4, 0, 1};
    for (int i = 0; i < 6; ++i) {
        if (i == 3)
            press(KEY_SPACE); // add mode does it too
        rightClick(29, 24);
        EXPECT_EQ(grid->cellType(29, 24), kinds[i]);
    }
    EXPECT_EQ(grid->cellType(28, 24), 0);
}

TEST_F(SpriteModeTest, ResetKeepsTheCopyAndTheRecord)
{
    addSprite(1, 5, 5);
    press(KEY_SPACE);
    leftClick(4, 4);
    mode->reset();
    EXPECT_FALSE(mode->addMode);
    EXPECT_EQ(mode->selectedId, -1);
    EXPECT_EQ(mode->cursorColumn, -1);
    EXPECT_EQ(mode->dragColumn, -1);
    EXPECT_EQ(mode->sprites.size(), 2u);
    EXPECT_EQ(mode->addRecord.x, 4);
}

// What the mode draws, compared region by region with the same figures drawn
// by hand.
class SpriteModeDrawing : public SpriteModeTest {
protected:
    void SetUp() override
    {
        SpriteModeTest::SetUp();
        bmp = create_bitmap(640, 480);
        expected = create_bitmap(640, 480);
        background = 254;
        clear_to_color(bmp, background);
        clear_to_color(expected, background);
    }
    void TearDown() override
    {
        destroy_bitmap(bmp);
        destroy_bitmap(expected);
        SpriteModeTest::TearDown();
    }
    bool sameRegion(int x0, int y0, int x1, int y1) const
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (getpixel(bmp, x, y) != getpixel(expected, x, y))
                    return false;
        return true;
    }
    void expectedText(const std::string& text, int y)
    {
        textout_ex(expected, font, text.c_str(), 1, y, scene->colour(0), -1);
    }
    BITMAP* bmp = nullptr;
    BITMAP* expected = nullptr;
    int background = 0;
};

TEST_F(SpriteModeDrawing, StatusLinesByModeAndSelection)
{
    Sprite* tile = addSprite(4, 10, 10, SpriteType::SWITCHTILE);
    tile->graphicsName = "switch.ani";
    struct Case {
        const char* what;
        std::function<void()> setUp;
        const char* modeLine;
        const char* status;
    };
    const Case cases[] = {
        {"view, nothing selected", [] {}, "SPRITE VIEW MODE", "ID: ???"},
        {"view, a switch tile",
         [&] {
             mode->setSelectedId(4);
             mode->setCursor(10, 10);
         },
         "SPRITE VIEW MODE", "ID: 4  X: 10  Y: 10  TYPE: SWITCHTILE  ANI: switch.ani"},
        {"view, an id not in the copy", [&] { mode->setSelectedId(9); }, "SPRITE VIEW MODE", "ID: ???"},
        {"add, fresh",
         [&] {
             mode->setAddMode(true);
             initSpriteRecord(mode->addRecord);
         },
         "SPRITE ADD MODE", "ID: -1  X: -1  Y: -1  TYPE: SLIDEBLOCK  ANI: slide.ani"},
        {"add, type 0",
         [&] {
             mode->setAddMode(true);
             mode->addRecord.type = 0;
             mode->addRecord.x = 3;
         },
         "SPRITE ADD MODE", "ID: -1  X: 3  Y: -1  TYPE: <UNKNOWN>  ANI: slide.ani"},
        {"add, type 18",
         [&] {
             mode->setAddMode(true);
             mode->addRecord.type = 18;
         },
         "SPRITE ADD MODE", "ID: -1  X: 3  Y: -1  TYPE: <UNKNOWN>  ANI: slide.ani"},
    };
    mouseAtCell(20, 12); // away from both lines
    Mouse::instance()->poll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        clear_to_color(bmp, background);
        clear_to_color(expected, background);
        mode->draw(bmp);
        expectedText(c.modeLine, 1);
        expectedText(c.status, 470);
        EXPECT_TRUE(sameRegion(0, 0, 639, 9));
        EXPECT_TRUE(sameRegion(0, 468, 639, 479));
    }
}

TEST_F(SpriteModeDrawing, SelectionBoxAndMouseCell)
{
    addSprite(1, 2, 3);
    mode->setSelectedId(1);
    mode->setCursor(2, 3);
    fakeMouse.x = 205;
    fakeMouse.y = 100; // cell (9, 4)
    Mouse::instance()->poll();
    mode->draw(bmp);

    const int c5 = scene->colour(5), c10 = scene->colour(10), c8 = scene->colour(8);
    rect(expected, 63, 72, 97, 102, c5);
    line(expected, 63, 72, 97, 102, c5);
    line(expected, 97, 72, 63, 102, c5);
    rect(expected, 200, 87, 220, 105, c10);
    rect(expected, 201, 88, 219, 104, c10);
    rect(expected, 202, 89, 218, 103, c10);
    rect(expected, 204, 99, 206, 101, c8);
    EXPECT_TRUE(sameRegion(0, 20, 639, 460));

    // A selection far off the grid draws no box and does not fault.
    mode->setCursor(2000000000, -2000000000);
    clear_to_color(bmp, background);
    mode->draw(bmp);
    EXPECT_EQ(getpixel(bmp, 63, 72), background);
}
