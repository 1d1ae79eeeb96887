// The level editor's keys, prompts and overlays, with the forms answered by a
// stand-in and the area operations recorded instead of run.

#include <gtest/gtest.h>

#include <allegro.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/editor_mode.h"
#include "editor/level_editor.h"
#include "editor/propdesk_client.h"
#include "runtime/core/types.h"
#include "runtime/core/input.h"
#include "runtime/game/mouse.h"
#include "runtime/panels/panel_manager.h"
#include "runtime/scene/scene.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/hero.h"
#include "runtime/world/sprite_factory.h"
#include "runtime/world/sprite_manager.h"
#include "support/fake_mouse.h"
#include "support/game_world.h"
#include "support/test_env.h"

#if __has_include("editor/sprite_mode.h") && __has_include("editor/sprite_mode.cpp")
#include "editor/sprite_mode.h"
// Defined only when both the sprite mode's header and its source are present; the two tests that
// read SpriteMode's addMode and sprites are compiled only under it.
#define TEST_HAS_SPRITE_MODE 1
#endif

namespace {

// Answers every form as the test says and keeps what each was asked.
class FakeForms : public EditorForms {
public:
    // Copies the request into lastInput before touching it, so a test sees exactly what the editor
    // asked. When ok is false the record is left as sent; otherwise only text is overwritten with
    // inputAnswer, and title and filter stay as the editor wrote them.
    bool inputString(ipc::InputStringRecord& record) override
    {
        calls.push_back("-is");
        lastInput = record;
        if (!ok)
            return false;
        ipc::writeText(record.text, inputAnswer);
        return true;
    }
    // The confirmation's answer is simply ok: true stands for the designer pressing OK, false for
    // Cancel or for no box at all.
    bool showMessageBox(const std::string& text, const std::string& caption, std::int32_t style) override
    {
        calls.push_back("-mb");
        boxText = text;
        boxCaption = caption;
        boxStyle = style;
        return ok;
    }
    // Keeps the request, then on OK replaces the whole record with a zeroed one. The title and any
    // field not written below therefore come back empty, and the four fixed values are what the
    // new-area test expects to reach recordNew.
    bool editAreaOptions(ipc::AreaOptionsRecord& record) override
    {
        calls.push_back("-op");
        lastArea = record;
        if (!ok)
            return false;
        ipc::AreaOptionsRecord answer{};
        ipc::writeText(answer.currentFile, areaFile);
        ipc::writeText(answer.nextFile, "202.lvl");
        ipc::writeText(answer.datafile, "other.dat");
        ipc::writeText(answer.palette, "OTHER_PAL");
        ipc::writeText(answer.font, "OTHER_FONT");
        record = answer;
        return true;
    }
    // The sprite and texture forms always report a cancel and never change the record; no test
    // here needs their answers.
    bool editSprite(ipc::SpriteRecord&) override
    {
        calls.push_back("-sp");
        return false;
    }
    bool editTexture(ipc::TextureRecord&) override
    {
        calls.push_back("-tx");
        return false;
    }
    // Flags and dialogue keep the request and then cancel, so tests check only the title and area
    // file the editor sent.
    bool editFlagsAndTriggers(ipc::FlagsRecord& record) override
    {
        calls.push_back("-f");
        lastFlags = record;
        return false;
    }
    bool editDialogue(ipc::DialogueRecord& record) override
    {
        calls.push_back("-d");
        lastDialogue = record;
        return false;
    }

    // Empty while ok is true, so a fault is seen only after a failed form. A failed form with an
    // empty fault is an ordinary cancel, which the leave-question test relies on.
    std::string lastFault() const override { return ok ? std::string() : fault; }

    bool ok = true;
    // Why a failed form could not be had (empty: it was cancelled).
    std::string fault;
    // "picked.lvl" is the name enterEditing's load succeeds with. areaFile is the currentFile the
    // area form hands back, which becomes the editor's fileName after a new area.
    std::string inputAnswer = "picked.lvl";
    std::string areaFile = "new.lvl";
    // One tag per form in call order; tests compare the whole list, so an unexpected extra form
    // fails them.
    std::vector<std::string> calls;
    ipc::InputStringRecord lastInput{};
    ipc::AreaOptionsRecord lastArea{};
    ipc::FlagsRecord lastFlags{};
    ipc::DialogueRecord lastDialogue{};
    std::string boxText, boxCaption;
    std::int32_t boxStyle = 0;
};

// How many pixels of the rectangle are not `ground`.
int pixelsNot(BITMAP* b, int ground, int x0, int y0, int x1, int y1)
{
    // Both corners are inclusive. For x 0..639 and 8 rows the count runs from 0 to 5120.
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += getpixel(b, x, y) != ground;
    return n;
}

// What the area operations were called with, and what they answer.
// `during` runs inside every operation, as a change of the world would.
struct Operations {
    bool loadResult = true, saveResult = true, newResult = true;
    std::vector<std::string> loads, saves;
    std::vector<std::vector<std::string>> news;
    std::function<void()> during;
};

// context is the Operations registered in SetUp. The name is recorded and `during` runs before the
// result is known, so a failed load still shows its name and still changes the world.
bool recordLoad(const std::string& name, void* context)
{
    auto* ops = static_cast<Operations*>(context);
    ops->loads.push_back(name);
    if (ops->during)
        ops->during();
    return ops->loadResult;
}

bool recordSave(const std::string& name, void* context)
{
    auto* ops = static_cast<Operations*>(context);
    ops->saves.push_back(name);
    if (ops->during)
        ops->during();
    return ops->saveResult;
}

// The five strings are kept in parameter order, the order the new-area tests compare against.
bool recordNew(const std::string& file, const std::string& next, const std::string& datafile,
               const std::string& palette, const std::string& fontName, void* context)
{
    auto* ops = static_cast<Operations*>(context);
    ops->news.push_back({file, next, datafile, palette, fontName});
    if (ops->during)
        ops->during();
    return ops->newResult;
}

// Builds the editor over a headless scene with every singleton it uses, forms answered by
// FakeForms and area operations recorded in ops.
class LevelEditorTest : public ::testing::Test {
protected:
    // Keys are released first so no key state carries over from another test. The palette is set
    // before any draw so colour() has values to return. The mouse device is set before
    // Mouse::create so the manager uses the FakeMouse whose installs the lifecycle test counts.
    // The forms are set before the editor is created.
    void SetUp() override
    {
        letGoOfAllKeys();
        Scene* scene = Scene::createHeadless();
        ASSERT_NE(scene, nullptr);
        scene->setPalette(default_palette);
        ASSERT_NE(FlagManager::create(), nullptr);
        ASSERT_NE(Input::create(), nullptr);
        Mouse::setDevice(&mouse);
        ASSERT_NE(Mouse::create(), nullptr);
        ASSERT_NE(PanelManager::create(), nullptr);
        ASSERT_NE(AreaGrid::create(), nullptr);
        ASSERT_NE(SpriteManager::create(), nullptr);
        ASSERT_NE(Hero::create(), nullptr);
        setEditorForms(&forms);
        editor = LevelEditor::create();
        ASSERT_NE(editor, nullptr);
        editor->setLoadCallback(recordLoad, &ops);
        editor->setSaveCallback(recordSave, &ops);
        editor->setNewAreaCallback(recordNew, &ops);
    }
    // The editor and its forms go before the world singletons and the scene, and the mouse device
    // is cleared only after the Mouse manager is destroyed.
    void TearDown() override
    {
        SpriteManager::destroy();
        Hero::destroy();
        LevelEditor::destroy();
        setEditorForms(nullptr);
        PanelManager::destroy();
        AreaGrid::destroy();
        Scene::destroy();
        FlagManager::destroy();
        Mouse::destroy();
        Mouse::setDevice(nullptr);
        Input::destroy();
        letGoOfAllKeys();
    }

    // One editor tick with these keys pressed on it, then let go.
    void tick(std::initializer_list<int> keys = {})
    {
        // Input::update latches the raised keys so the editor sees them pressed on this tick.
        // Releasing them and updating again makes the next tick see them up, so each tick is one
        // fresh press.
        for (int k : keys)
            key[k] = 1;
        Input::instance()->update();
        editor->update();
        for (int k : keys)
            key[k] = 0;
        Input::instance()->update();
    }

    // The editor in SPRITES after a successful load of "picked.lvl".
    void enterEditing()
    {
        // On the welcome screen L prompts, the form answers "picked.lvl" and recordLoad succeeds,
        // which leads to SPRITES. Assigning a fresh Operations keeps ops at the same address, so
        // the pointer the callbacks hold stays valid.
        editor->enter();
        tick({KEY_L});
        ASSERT_EQ(editor->mode, EditorModeId::SPRITES);
        forms.calls.clear();
        ops = Operations();
    }

    BITMAP* back() { return Scene::instance()->backBuffer(); }
    // Maps a palette index to the pixel value the back buffer holds, which is what getpixel
    // results are compared with.
    int colour(int i) { return Scene::instance()->colour(i); }

    // The back buffer after the editor's draw on a background of `ground`.
    void drawOn(int ground)
    {
        // Any pixel that differs from ground after this was drawn by the editor.
        clear_to_color(back(), ground);
        editor->draw();
    }

    // True when the back buffer shows `text` as the built-in font draws it,
    // centred on x at y in `c`.
    bool showsText(const std::string& text, int x, int y, int c)
    {
        // Renders the text in index 1 with a transparent background into an 8-bit 640x480 bitmap.
        // Then, over the text's rows only, every glyph pixel must be c in the back buffer; pixels
        // between glyphs are not checked. found stays false when nothing was rendered, so text
        // that draws no pixels never passes.
        BITMAP* want = create_bitmap_ex(8, 640, 480);
        clear_to_color(want, 0);
        textout_centre_ex(want, font, text.c_str(), x, y, 1, -1);
        bool found = false, same = true;
        for (int py = y; py < y + text_height(font) && same; ++py)
            for (int px = 0; px < 640; ++px)
                if (getpixel(want, px, py) == 1) {
                    found = true;
                    if (getpixel(back(), px, py) != c) {
                        same = false;
                        break;
                    }
                }
        destroy_bitmap(want);
        return found && same;
    }

    ScratchDir dir;
    FakeMouse mouse;
    FakeForms forms;
    Operations ops;
    LevelEditor* editor = nullptr;
};

// ---------------------------------------------------------------- lifecycle

TEST_F(LevelEditorTest, EnterAndExitSetEveryFieldAndTheMouse)
{
    // Before any enter, the editor is inactive and already offers "101.lvl".
    EXPECT_FALSE(editor->active);
    EXPECT_EQ(editor->mode, EditorModeId::INACTIVE);
    EXPECT_EQ(editor->fileName, "101.lvl");

    // Each field is set away from its enter value so the checks below prove enter writes every one
    // of them.
    editor->fileName = "x.lvl";
    editor->message = "old";
    editor->setShowGrid(true);
    editor->setShowSpriteBoxes(false);
    editor->setShowCollision(false);
    EXPECT_TRUE(editor->enter());
    EXPECT_EQ(editor->mode, EditorModeId::WELCOME);
    EXPECT_EQ(editor->fileName, "101.lvl");
    EXPECT_EQ(editor->message, "");
    EXPECT_FALSE(editor->showGrid);
    EXPECT_TRUE(editor->showSpriteBoxes);
    EXPECT_TRUE(editor->showCollision);
    EXPECT_TRUE(Mouse::instance()->installed);

    // A second enter changes nothing.
    editor->message = "kept";
    // Already active: enter returns true without resetting the message or installing the mouse a
    // second time.
    EXPECT_TRUE(editor->enter());
    EXPECT_EQ(editor->message, "kept");
    EXPECT_EQ(mouse.installs, 1);

    editor->exit();
    EXPECT_FALSE(editor->active);
    EXPECT_EQ(editor->mode, EditorModeId::INACTIVE);
    EXPECT_EQ(editor->message, "");
    EXPECT_FALSE(Mouse::instance()->installed);

    // Not active: no keys.
    tick({KEY_N, KEY_G});
    // While inactive, neither a form key nor a view toggle has any effect.
    EXPECT_TRUE(forms.calls.empty());
    EXPECT_FALSE(editor->showGrid);
}

TEST_F(LevelEditorTest, WithoutADisplayNoPropdeskClientTakesTheSharedNames)
{
    // A test must never take over the objects of a game running beside it.
    EXPECT_EQ(PropdeskClient::instance(), nullptr);
    // Without a stand-in every form counts as cancelled.
    setEditorForms(nullptr);
    // With no forms at all, N and L both fail as cancels: no operation runs and the welcome screen
    // stays.
    editor->enter();
    tick({KEY_N});
    tick({KEY_L});
    EXPECT_EQ(editor->mode, EditorModeId::WELCOME);
    EXPECT_TRUE(ops.news.empty());
    EXPECT_TRUE(ops.loads.empty());
}

// ---------------------------------------------------------------- welcome screen

TEST_F(LevelEditorTest, NewAreaFormOffersTheDefaultsAndCancelChangesNothing)
{
    // A message from an earlier failure must survive a cancelled new-area form, as must fileName.
    editor->enter();
    editor->message = "ERROR: Could not load file.";
    forms.ok = false;
    tick({KEY_N});
    ASSERT_EQ(forms.calls, std::vector<std::string>{"-op"});
    EXPECT_EQ(ipc::readText(forms.lastArea.title), "New Area");
    EXPECT_EQ(ipc::readText(forms.lastArea.currentFile), "");
    EXPECT_EQ(ipc::readText(forms.lastArea.nextFile), "");
    // A datafile the runnable tree ships (there is no current area yet).
    EXPECT_EQ(ipc::readText(forms.lastArea.datafile), "game.dat");
    EXPECT_EQ(ipc::readText(forms.lastArea.palette), "GAME_PAL");
    EXPECT_EQ(ipc::readText(forms.lastArea.font), "GAME_FONT");
    EXPECT_EQ(editor->mode, EditorModeId::WELCOME);
    EXPECT_EQ(editor->message, "ERROR: Could not load file.");
    EXPECT_EQ(editor->fileName, "101.lvl");
    EXPECT_TRUE(ops.news.empty());
}

TEST_F(LevelEditorTest, ConfirmedNewAreaRunsTheOperationAndKeepsTheToggles)
{
    // The grid is switched on before the new area. After the successful new area the mode is
    // SPRITES with all three toggles as they were, unlike switching with key 1, which sets them.
    editor->enter();
    tick({KEY_G}); // grid on while on the welcome screen
    tick({KEY_N});
    ASSERT_EQ(ops.news.size(), 1u);
    EXPECT_EQ(ops.news[0], (std::vector<std::string>{"new.lvl", "202.lvl", "other.dat", "OTHER_PAL", "OTHER_FONT"}));
    EXPECT_EQ(editor->fileName, "new.lvl");
    EXPECT_EQ(editor->mode, EditorModeId::SPRITES);
    EXPECT_TRUE(editor->showGrid);
    EXPECT_TRUE(editor->showSpriteBoxes);
    EXPECT_TRUE(editor->showCollision);
}

TEST_F(LevelEditorTest, FailedNewAreaKeepsTheWelcomeScreenWithItsMessage)
{
    editor->enter();
    // Only the operation fails here; the form was confirmed, so its file name is taken even though
    // the mode stays WELCOME.
    ops.newResult = false;
    tick({KEY_N});
    EXPECT_EQ(editor->mode, EditorModeId::WELCOME);
    EXPECT_EQ(editor->message, "ERROR: Could not create new file.");
    // The name confirmed in the form is offered from now on.
    EXPECT_EQ(editor->fileName, "new.lvl");
}

TEST_F(LevelEditorTest, FailedLoadShowsItsMessageUnderTheMenuUntilTheNextPrompt)
{
    editor->enter();
    ops.loadResult = false;
    forms.inputAnswer = "missing.lvl";
    tick({KEY_L});
    EXPECT_EQ(ops.loads, std::vector<std::string>{"missing.lvl"});
    EXPECT_EQ(editor->mode, EditorModeId::WELCOME);
    EXPECT_EQ(editor->message, "ERROR: Could not load file.");

    drawOn(200);
    // The ink must differ from the background, or showsText would match whatever colour was
    // already there.
    const int ink = colour(0);
    ASSERT_NE(ink, 200);
    EXPECT_TRUE(showsText("<<<   WELCOME TO THE ORBA LEVEL EDITOR  >>>", 320, 220, ink));
    EXPECT_TRUE(showsText("Hit [N] to create a new area", 320, 240, ink));
    EXPECT_TRUE(showsText("Hit [L] to load an existing area", 320, 250, ink));
    EXPECT_TRUE(showsText("Hit [ESC] to exit", 320, 260, ink));
    EXPECT_TRUE(showsText("ERROR: Could not load file.", 320, 310, ink));

    // The next prompt clears the message as it asks, even when cancelled, and
    // offers the name last confirmed.
    forms.ok = false;
    tick({KEY_L});
    EXPECT_EQ(editor->message, "");
    EXPECT_EQ(ipc::readText(forms.lastInput.text), "missing.lvl");

    // A successful load leaves the welcome screen.
    forms.ok = true;
    ops.loadResult = true;
    tick({KEY_L});
    EXPECT_EQ(editor->mode, EditorModeId::SPRITES);
}

TEST_F(LevelEditorTest, NewAreaTakesPrecedenceOverLoadOnOneTick)
{
    // N is handled first and succeeds, so this tick goes on in SPRITES, where L is not a key. The
    // -mb is the notice that follows the new area.
    editor->enter();
    tick({KEY_N, KEY_L});
    // N succeeded, so the tick's editing keys ran too, but L is not one of them.
    // (The stand-in operation loads no datafile, which the designer is told.)
    EXPECT_EQ(forms.calls, (std::vector<std::string>{"-op", "-mb"}));
    EXPECT_TRUE(ops.loads.empty());
}

TEST_F(LevelEditorTest, EditingKeysRunOnTheTickTheWelcomeScreenIsLeft)
{
    // The load leaves the welcome screen, and KEY_2 is handled on the same tick, giving TEXTURES.
    editor->enter();
    tick({KEY_L, KEY_2});
    EXPECT_EQ(editor->mode, EditorModeId::TEXTURES);
    // F-keys and number keys do nothing on the welcome screen itself.
    editor->exit();
    editor->enter();
    forms.calls.clear();
    // ESC included: on the welcome screen it opens no confirmation box.
    tick({KEY_F1, KEY_F2, KEY_F3, KEY_1, KEY_4, KEY_5, KEY_ESC});
    EXPECT_TRUE(forms.calls.empty());
    EXPECT_EQ(editor->mode, EditorModeId::WELCOME);
}

// ---------------------------------------------------------------- prompts

TEST_F(LevelEditorTest, LoadAndSavePromptsCarryTheLastConfirmedName)
{
    // Each prompt offers the last confirmed name: "101.lvl" first, then "picked.lvl" after the
    // load, "saved.1" after the save, and "new.lvl" after F1's area form.
    editor->enter();
    tick({KEY_L});
    EXPECT_EQ(ipc::readText(forms.lastInput.title), "Load File");
    EXPECT_EQ(ipc::readText(forms.lastInput.filter), "Area Files (*.lvl)|*.lvl|All Files (*.*)|*.*||");
    EXPECT_EQ(ipc::readText(forms.lastInput.text), "101.lvl");

    forms.inputAnswer = "saved.1";
    tick({KEY_F3});
    EXPECT_EQ(ipc::readText(forms.lastInput.title), "Save File");
    EXPECT_EQ(ipc::readText(forms.lastInput.filter), "Area Files (*.1)|*.1|All Files (*.*)|*.*||");
    EXPECT_EQ(ipc::readText(forms.lastInput.text), "picked.lvl");
    EXPECT_EQ(ops.saves, std::vector<std::string>{"saved.1"});
    EXPECT_EQ(editor->fileName, "saved.1");

    tick({KEY_F1});
    tick({KEY_F2});
    EXPECT_EQ(ipc::readText(forms.lastInput.text), "new.lvl");
}

TEST_F(LevelEditorTest, SaveKeepsTheModeAndReportsItsFailure)
{
    // KEY_3 moves to ANI_TEXTURES, so the checks below show that save and load keep a mode other
    // than the one enterEditing starts in.
    enterEditing();
    tick({KEY_3});
    ASSERT_EQ(editor->mode, EditorModeId::ANI_TEXTURES);
    tick({KEY_F3});
    EXPECT_EQ(editor->mode, EditorModeId::ANI_TEXTURES);
    EXPECT_EQ(editor->message, "");

    ops.saveResult = false;
    tick({KEY_F3});
    EXPECT_EQ(editor->mode, EditorModeId::ANI_TEXTURES);
    EXPECT_EQ(editor->message, "ERROR: Could not save file.");

    // A failed load in an editing mode keeps the mode as well.
    ops.loadResult = false;
    tick({KEY_F2});
    EXPECT_EQ(editor->mode, EditorModeId::ANI_TEXTURES);
    EXPECT_EQ(editor->message, "ERROR: Could not load file.");
}

TEST_F(LevelEditorTest, PromptsWithoutRegisteredOperationsFail)
{
    // Without callbacks, the confirmed load and new area fail as if the operations had returned
    // false.
    editor->setLoadCallback(nullptr, nullptr);
    editor->setNewAreaCallback(nullptr, nullptr);
    editor->enter();
    tick({KEY_L});
    EXPECT_EQ(editor->message, "ERROR: Could not load file.");
    tick({KEY_N});
    EXPECT_EQ(editor->message, "ERROR: Could not create new file.");
    EXPECT_EQ(editor->mode, EditorModeId::WELCOME);
}

// ---------------------------------------------------------------- mode keys

TEST_F(LevelEditorTest, NumberKeysSwitchModesAndSetTheViewToggles)
{
    // Before each case every toggle is set opposite to what is expected, so the key must write all
    // three. The repeated KEY_3 shows that switching to the current mode still sets them.
    struct Case {
        int key;
        EditorModeId mode;
        bool grid, boxes, collision;
    };
    const Case cases[] = {
        {KEY_2, EditorModeId::TEXTURES, false, false, false},
        {KEY_1, EditorModeId::SPRITES, false, true, true},
        {KEY_3, EditorModeId::ANI_TEXTURES, false, false, false},
        {KEY_3, EditorModeId::ANI_TEXTURES, false, false, false}, // again: afresh
        {KEY_1, EditorModeId::SPRITES, false, true, true},
    };
    enterEditing();
    for (const Case& c : cases) {
        editor->setShowGrid(!c.grid);
        editor->setShowSpriteBoxes(!c.boxes);
        editor->setShowCollision(!c.collision);
        editor->message = "stale";
        tick({c.key});
        EXPECT_EQ(editor->mode, c.mode) << c.key;
        EXPECT_EQ(editor->showGrid, c.grid) << c.key;
        EXPECT_EQ(editor->showSpriteBoxes, c.boxes) << c.key;
        EXPECT_EQ(editor->showCollision, c.collision) << c.key;
        EXPECT_EQ(editor->message, "") << c.key;
        EXPECT_EQ(editor->drawLayerLimit(), -1) << c.key; // no mode is adding
    }
}

TEST_F(LevelEditorTest, ViewTogglesWorkOnTheWelcomeScreenToo)
{
    // From grid off, boxes on and collision on, G, A and S flip all three. The second A restores
    // collision. Holding G for 50 ticks flips the grid only on the first tick, from true to false.
    editor->enter();
    tick({KEY_G, KEY_A, KEY_S});
    EXPECT_TRUE(editor->showGrid);
    EXPECT_FALSE(editor->showCollision);
    EXPECT_FALSE(editor->showSpriteBoxes);
    tick({KEY_A});
    EXPECT_TRUE(editor->showCollision);
    // Held keys do not toggle again.
    key[KEY_G] = 1;
    for (int i = 0; i < 50; ++i) {
        Input::instance()->update();
        editor->update();
    }
    key[KEY_G] = 0;
    EXPECT_FALSE(editor->showGrid);
}

#ifdef TEST_HAS_SPRITE_MODE
// addMode is set again before each key, so each of the four must reset it independently.
TEST_F(LevelEditorTest, ModesAreResetWhenSwitchedToAndAfterEveryAreaPrompt)
{
    enterEditing();
    struct Case {
        const char* what;
        int key;
    };
    const Case cases[] = {{"key 1", KEY_1}, {"load", KEY_F2}, {"save", KEY_F3}, {"new", KEY_F1}};
    for (const Case& c : cases) {
        SpriteMode::instance()->setAddMode(true);
        tick({c.key});
        EXPECT_FALSE(SpriteMode::instance()->addMode) << c.what;
    }
    // A cancelled prompt leaves the mode as it was.
    forms.ok = false;
    SpriteMode::instance()->setAddMode(true);
    tick({KEY_F2});
    EXPECT_TRUE(SpriteMode::instance()->addMode);
    // A failed load resets it: the old world is gone.
    forms.ok = true;
    ops.loadResult = false;
    tick({KEY_F2});
    EXPECT_FALSE(SpriteMode::instance()->addMode);
}

TEST_F(LevelEditorTest, ModesAreEnteredAfterTheOperationOnlyWhereItMayHaveChangedTheWorld)
{
    // Each operation adds a sprite to the world; a mode entered after it has
    // the sprite in its copy, a mode only reset (or left alone) has not.
    struct Case {
        const char* what;
        int key;
        bool succeeds;
        bool reset, entered;
    };
    const Case cases[] = {
        {"load", KEY_F2, true, true, true}, {"failed load", KEY_F2, false, true, true}, // the old world is gone
        {"save", KEY_F3, true, true, true}, {"failed save", KEY_F3, false, true, false},
        {"new", KEY_F1, true, true, true},  {"failed new", KEY_F1, false, false, false},
    };
    enterEditing();
    for (const Case& c : cases) {
        Sprite* added = nullptr;
        // One flag drives all three results because each case runs only one operation.
        ops.loadResult = ops.saveResult = ops.newResult = c.succeeds;
        // An ASSERT inside the lambda can only leave the lambda, so `added` is checked again after
        // the tick.
        ops.during = [&added] {
            added = makeSprite("SLIDEBLOCK");
            ASSERT_NE(added, nullptr);
            SpriteManager::instance()->add(added);
        };
        SpriteMode* mode = SpriteMode::instance();
        mode->setAddMode(true);
        tick({c.key});
        ASSERT_NE(added, nullptr) << c.what;
        EXPECT_EQ(!mode->addMode, c.reset) << c.what;
        // The copy is keyed by sprite id. The new SLIDEBLOCK is in it only when the mode was
        // entered after the operation ran.
        EXPECT_EQ(mode->sprites.count(added->id) == 1, c.entered) << c.what;
        // Entered or not, the copy never loses the sprites it had.
        EXPECT_EQ(mode->sprites.count(0), 1u) << c.what;
    }
}
#endif

TEST_F(LevelEditorTest, ExitNeedsConfirmation)
{
    enterEditing();
    // The first ESC is answered Cancel: one box is shown with style 1, and editing goes on.
    forms.ok = false;
    tick({KEY_ESC});
    EXPECT_EQ(forms.calls, std::vector<std::string>{"-mb"});
    EXPECT_EQ(forms.boxText, "Are you sure you want to exit?");
    EXPECT_EQ(forms.boxCaption, "Close Editor");
    EXPECT_EQ(forms.boxStyle, 1);
    EXPECT_EQ(editor->mode, EditorModeId::SPRITES);

    forms.ok = true;
    tick({KEY_ESC});
    EXPECT_EQ(editor->mode, EditorModeId::CLOSE_REQUESTED);
    // Nothing is drawn once the exit is confirmed.
    drawOn(200);
    // The point lies on the top legend row, which is drawn in every editing mode.
    EXPECT_EQ(getpixel(back(), 320, 1), 200);
}

// When Propdesk cannot ask, the editor asks in its own window, on its
// message line: N or ESC keeps editing, Y or ENTER leaves.
TEST_F(LevelEditorTest, WhereNoFormCanBeHadTheEditorTellsItAndAsksItselfBeforeLeaving)
{
    enterEditing();
    drawOn(200);
    // Before any fault, the band around the message line, including the question rows above it, is
    // blank.
    EXPECT_EQ(pixelsNot(back(), 200, 0, LevelEditor::MESSAGE_LINE_Y - 10, 639, LevelEditor::MESSAGE_LINE_Y + 7), 0);
    forms.ok = false;
    forms.fault = "No form: the exchange with Propdesk is damaged.";
    tick({KEY_F2});
    EXPECT_EQ(editor->message, forms.fault);
    drawOn(200);
    // The built-in font is 8 pixels wide, so the 47-character fault must set more than 8*47/2 =
    // 188 pixels on its line.
    const int lineTold = pixelsNot(back(), 200, 0, LevelEditor::MESSAGE_LINE_Y, 639, LevelEditor::MESSAGE_LINE_Y + 7);
    EXPECT_GT(lineTold, 8 * static_cast<int>(forms.fault.size()) / 2) << "the message line is not drawn";

    struct Step {
        int key;
        bool asking;
        EditorModeId mode;
    };
    // Trace: ESC asks, F2 leaves the question standing without opening a form, N answers no, ESC
    // asks, ESC answers no, ESC asks again, and Y leaves.
    const Step steps[] = {
        {KEY_ESC, true, EditorModeId::SPRITES},        {KEY_F2, true, EditorModeId::SPRITES}, // only the answer counts
        {KEY_N, false, EditorModeId::SPRITES},         {KEY_ESC, true, EditorModeId::SPRITES},
        {KEY_ESC, false, EditorModeId::SPRITES},       {KEY_ESC, true, EditorModeId::SPRITES},
        {KEY_Y, false, EditorModeId::CLOSE_REQUESTED},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        tick({step.key});
        EXPECT_EQ(editor->askingToLeave, step.asking);
        EXPECT_EQ(editor->mode, step.mode);
        // After Y nothing is drawn, so the question rows are checked only while editing goes on.
        if (step.mode == EditorModeId::SPRITES) {
            drawOn(200);
            // The question sits in the rows from ten above to three above the message line, clear
            // of the fault text.
            const int question =
                pixelsNot(back(), 200, 0, LevelEditor::MESSAGE_LINE_Y - 10, 639, LevelEditor::MESSAGE_LINE_Y - 3);
            EXPECT_EQ(question > 0, step.asking);
        }
    }
    // A cancelled question (Propdesk asked, the designer said Cancel) asks nothing more.
    editor->exit();
    forms.ok = true;
    enterEditing();
    forms.ok = false;
    forms.fault.clear();
    tick({KEY_ESC});
    EXPECT_FALSE(editor->askingToLeave);
    EXPECT_EQ(editor->message, "");
}

TEST_F(LevelEditorTest, KeysFourAndFiveStartTheFlagsAndDialogueForms)
{
    // The flags form carries the loaded area's name. Both this form and the dialogue form go out
    // with the same title.
    enterEditing();
    tick({KEY_4});
    ASSERT_EQ(forms.calls, std::vector<std::string>{"-f"});
    EXPECT_EQ(ipc::readText(forms.lastFlags.title), "Edit Flags and Triggers");
    EXPECT_EQ(ipc::readText(forms.lastFlags.areaFile), "picked.lvl");
    tick({KEY_5});
    EXPECT_EQ(forms.calls.back(), "-d");
    EXPECT_EQ(ipc::readText(forms.lastDialogue.title), "Edit Flags and Triggers");
}

// ---------------------------------------------------------------- overlays

TEST_F(LevelEditorTest, SpriteBoxesAreTheStartCellsInsetByFour)
{
    // Cells are 20 by 18 pixels from (20, 15). The hero's 2x2 start at (0, 0) covers x 20..60 and
    // y 15..51, inset by four to 24..56 and 19..47. The block at (5, 3) gives 124..136 and 73..83.
    // (224, 199) is where cell (10, 10) would be boxed.
    enterEditing();
    Hero* hero = Hero::instance();
    hero->setStart(0, 0);
    hero->setSize(2, 2);
    hero->col = 10; // the box follows the start cell, not the current one
    hero->row = 10;
    Sprite* block = makeSprite("SLIDEBLOCK");
    ASSERT_NE(block, nullptr);
    block->setStart(5, 3);
    block->setSize(1, 1);
    ASSERT_TRUE(SpriteManager::instance()->add(block));

    editor->setShowCollision(false);
    drawOn(200);
    const int box = colour(7);
    ASSERT_NE(box, 200);
    struct Point {
        int x, y;
        bool inside;
    };
    const Point points[] = {
        {24, 19, true},  {56, 47, true},  {23, 19, false},  {24, 18, false},  {57, 47, false},   {56, 48, false},
        {124, 73, true}, {136, 83, true}, {137, 83, false}, {124, 72, false}, {224, 199, false},
    };
    for (const Point& p : points)
        EXPECT_EQ(getpixel(back(), p.x, p.y) == box, p.inside) << p.x << "," << p.y;

    editor->setShowSpriteBoxes(false);
    drawOn(200);
    EXPECT_EQ(getpixel(back(), 30, 30), 200);
}

TEST_F(LevelEditorTest, CellKindsAndLegend)
{
    enterEditing();
    AreaGrid* grid = AreaGrid::instance();
    struct Cell {
        int col, row;
        CellType type;
        int colourIndex; // -1: nothing drawn
    };
    const Cell cells[] = {
        {2, 3, CellType::NO_GO, 3}, {29, 24, CellType::HERO, 4}, {7, 11, CellType::BLOCK, 10},
        {15, 3, CellType::DOOR, 5}, {16, 3, CellType::FREE, -1},
    };
    for (const Cell& c : cells)
        grid->setCellType(c.col, c.row, static_cast<int>(c.type));
    editor->setShowSpriteBoxes(false);
    drawOn(200); // the sprite mode's cursor stands on cell (0, 0)
    for (const Cell& c : cells) {
        // The fill covers the cell's interior: cell (2, 3) spans x 61..79 and y 70..86. The border
        // lines at x 60 and y 87 stay clear.
        const int x0 = 20 * c.col + 21, y0 = 18 * c.row + 16, x1 = 20 * c.col + 39, y1 = 18 * c.row + 32;
        const int want = c.colourIndex < 0 ? 200 : colour(c.colourIndex);
        EXPECT_EQ(getpixel(back(), x0, y0), want) << c.col << "," << c.row;
        EXPECT_EQ(getpixel(back(), x1, y1), want) << c.col << "," << c.row;
        // The cell's border lines stay clear.
        EXPECT_EQ(getpixel(back(), x0 - 1, y0), 200) << c.col << "," << c.row;
        EXPECT_EQ(getpixel(back(), x1, y1 + 1), 200) << c.col << "," << c.row;
    }
    EXPECT_TRUE(showsText("NO_GO", 500, 1, colour(3)));
    EXPECT_TRUE(showsText("HERO", 540, 1, colour(4)));
    EXPECT_TRUE(showsText("BLOCK", 580, 1, colour(10)));
    EXPECT_TRUE(showsText("DOOR", 620, 1, colour(5)));

    // (61, 70) is the NO_GO cell's first filled pixel; with collision off it and the legend are
    // gone.
    editor->setShowCollision(false);
    drawOn(200);
    EXPECT_EQ(getpixel(back(), 61, 70), 200);
    EXPECT_FALSE(showsText("DOOR", 620, 1, colour(5)));
}

TEST_F(LevelEditorTest, GridLinesCoverTheAreaExactly)
{
    enterEditing();
    editor->setShowGrid(true);
    editor->setShowSpriteBoxes(false);
    editor->setShowCollision(false);
    // Vertical lines run at x = 20 + 20k from 20 to 620 and horizontal lines at y = 15 + 18k from
    // 15 to 465.
    drawOn(200); // away from the sprite mode's cursor and status line at the top left
    const int line = colour(0);
    ASSERT_NE(line, 200);
    struct Point {
        int x, y;
        bool onLine;
    };
    // (40, 100) and (300, 33) lie on inner lines. (310, 24) misses both: 290 is not a multiple of
    // 20 and 9 is not a multiple of 18. The four points just outside the frame show the lines stop
    // at its edges.
    const Point points[] = {
        {620, 15, true},  {620, 465, true},  {20, 300, true},   {40, 100, true},  {300, 33, true},  {21, 301, false},
        {19, 300, false}, {621, 465, false}, {620, 466, false}, {620, 14, false}, {310, 24, false}, {20, 465, true},
    };
    for (const Point& p : points)
        EXPECT_EQ(getpixel(back(), p.x, p.y) == line, p.onLine) << p.x << "," << p.y;
}

} // namespace
