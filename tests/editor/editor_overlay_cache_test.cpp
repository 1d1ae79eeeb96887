// The editor's kept overlays change no pixel: through a whole editing session
// (the overlays toggled, sprites placed, moved and deleted, cells changed,
// another area loaded, the datafile, palette and font changed, the back
// buffer's clipping changed, each mode with its cursor moving) every frame is
// drawn twice from the same back buffer, once with the frame caches off and
// once with them on, and the two are compared pixel by pixel.

#include <gtest/gtest.h>

#include <allegro.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

#include "editor/editor_mode.h"
#include "editor/level_editor.h"
#include "editor/texture_mode.h"
#include "ipc/ipc_packet.h"
#include "runtime/game/game.h"
#include "runtime/core/input.h"
#include "runtime/game/mouse.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sound_backend.h"
#include "runtime/world/area_grid.h"
#include "runtime/world/hero.h"
#include "runtime/world/sprite.h"
#include "runtime/world/sprite_manager.h"
#include "support/compare_steps.h"
#include "support/loop_cycle.h"
#include "support/fake_mouse.h"
#include "support/test_env.h"
#include "support/shipped_areas.h"
#include "support/editor_forms.h"
#include "support/shipped_world.h"

namespace fs = std::filesystem;

namespace {

class EditorOverlayCacheTest : public ShippedWorldTest {
protected:
    void SetUp() override
    {
        prompt.boxAnswer = false; // every message box answered Cancel
        ASSERT_TRUE(startWorld(prompt));
        editor = LevelEditor::instance();
        ASSERT_NE(editor, nullptr);
    }

    // One loop cycle with these keys held on it, the mouse where it is.
    void cycle(std::initializer_list<int> keys = {}) { runCycleWithKeys(game, steps, keys); }

    // A few cycles with the mouse moving from (x, y) by (dx, dy) on each.
    void roam(int cycles, int x, int y, int dx, int dy)
    {
        for (int i = 0; i < cycles; ++i) {
            mouse.x = x + i * dx;
            mouse.y = y + i * dy;
            cycle();
        }
    }

    // A left click at the pixel: pressed on one cycle, let go on the next.
    void click(int x, int y, std::initializer_list<int> keys = {})
    {
        mouse.x = x;
        mouse.y = y;
        mouse.left = true;
        cycle(keys);
        mouse.left = false;
        cycle();
    }

    void rightClick(int x, int y)
    {
        mouse.x = x;
        mouse.y = y;
        mouse.right = true;
        cycle();
        mouse.right = false;
        cycle();
    }

    // The pixel of the middle of a cell.
    static int cellX(int col) { return 20 * col + 30; }
    static int cellY(int row) { return 18 * row + 24; }

    void enterEditorWith(const std::string& area)
    {
        game.setState(GameState::EDITOR_START);
        cycle();
        prompt.name = area;
        ASSERT_TRUE(editor->loadArea()) << area;
        game.setState(GameState::EDITOR);
        cycle();
        ASSERT_EQ(game.state, GameState::EDITOR);
        ASSERT_EQ(editor->mode, EditorModeId::SPRITES);
    }

    void expectSameFrames(const char* what)
    {
        EXPECT_GT(steps.frames, 0) << what;
        EXPECT_EQ(steps.mismatches, 0) << what << ": first difference in " << steps.firstMismatch;
    }

    AreaPrompt prompt;
    LevelEditor* editor = nullptr;
    CompareSteps steps;
};

TEST_F(EditorOverlayCacheTest, AnEditingSessionDrawsTheSameWithTheCaches)
{
    steps.where = "101.lvl";
    enterEditorWith("101.lvl");
    const uint64_t buildsAtStart = editor->overlayBuilds();

    // Every combination of the three overlays, toggled with their keys.
    const int toggles[] = {KEY_G, KEY_A, KEY_S, KEY_A, KEY_G, KEY_S, KEY_A, KEY_G, KEY_A};
    for (int k : toggles) {
        cycle({k});
        roam(6, 100, 80, 13, 9);
    }
    ASSERT_TRUE(editor->showGrid);
    ASSERT_TRUE(editor->showCollision);
    ASSERT_TRUE(editor->showSpriteBoxes);
    // Standing still, the overlays are kept: one drawing per change, not one
    // per frame.
    roam(30, 300, 200, 1, 1);
    EXPECT_LT(editor->overlayBuilds() - buildsAtStart, 20u);

    // Cells changed with right clicks (each cycles the kind) and directly.
    steps.where = "cells";
    for (int i = 0; i < 6; ++i)
        rightClick(cellX(3 + i), cellY(20));
    for (int i = 0; i < 5; ++i)
        rightClick(cellX(12), cellY(12));
    AreaGrid::instance()->setCellType(29, 24, static_cast<int>(CellType::DOOR));
    AreaGrid::instance()->setCellType(0, 0, static_cast<int>(CellType::BLOCK));
    AreaGrid::instance()->setCellType(14, 7, 77); // no kind of its own: nothing shown
    roam(4, 0, 0, 40, 30);

    // A sprite placed in add mode, then selected, dragged and deleted.
    steps.where = "sprites";
    SpriteManager* sprites = SpriteManager::instance();
    const size_t count = sprites->sprites.size();
    cycle({KEY_SPACE});
    click(cellX(24), cellY(5));
    roam(3, cellX(24), cellY(5), 2, 1);
    cycle({KEY_ENTER});
    EXPECT_EQ(sprites->sprites.size(), count + 1);
    cycle({KEY_SPACE});
    click(cellX(24), cellY(5));
    mouse.left = true;
    key[KEY_LSHIFT] = 1;
    for (int i = 0; i < 8; ++i) {
        mouse.x = cellX(24 - i);
        mouse.y = cellY(5 + i);
        cycle();
    }
    key[KEY_LSHIFT] = 0;
    mouse.left = false;
    cycle();
    roam(3, 200, 300, -5, 3);
    cycle({KEY_DEL});
    EXPECT_EQ(sprites->sprites.size(), count);
    // The hero's start and size changed under the editor.
    if (Hero* hero = Hero::instance()) {
        hero->setStart(27, 22);
        roam(2, 10, 10, 3, 3);
        hero->setSize(3, hero->height);
        roam(2, 10, 10, 3, 3);
    }
    if (!sprites->sprites.empty()) {
        Sprite* first = sprites->sprites.front();
        first->setStart(first->startCol, first->startRow + 1);
        roam(2, 400, 100, 3, 3);
        first->setSize(first->width, 1);
        roam(2, 400, 100, 3, 3);
    }

    // The datafile, the palette (and with it the colours) and the font.
    steps.where = "datafile";
    Scene* scene = Scene::instance();
    const std::string datafile = scene->datafileName();
    // Another datafile, without and then with its palette; back to the area's.
    scene->loadDatafile("title.dat");
    roam(3, 50, 50, 7, 7);
    scene->setPaletteByName("TITLE_PAL");
    roam(3, 50, 50, 7, 7);
    scene->loadDatafile(datafile);
    scene->setPaletteByName(game.paletteName);
    const int box = scene->colour(7);
    roam(3, 50, 50, 7, 7);
    scene->setPalette(default_palette);
    EXPECT_NE(scene->colour(7), box);
    roam(3, 90, 50, 7, 7);
    scene->setPaletteByName(game.paletteName);
    ASSERT_NE(scene->colour(3), scene->colour(7));
    roam(2, 90, 50, 7, 7);
    FONT* gameFont = scene->fontAt(scene->datafileIndexByName("GAME_FONT", DAT_FONT));
    ASSERT_NE(gameFont, nullptr);
    // The editor writes in Allegro's own font, which nothing changes; the
    // Scene's font is the one that changes.
    FONT* areaFont = scene->font();
    scene->setFont(areaFont == gameFont ? nullptr : gameFont);
    roam(3, 120, 60, 5, 5);
    scene->setFont(areaFont);
    roam(2, 120, 60, 5, 5);

    // The back buffer cut to a smaller rectangle, then whole again.
    steps.where = "clipping";
    BITMAP* back = scene->backBuffer();
    set_clip_rect(back, 30, 40, 500, 400);
    roam(3, 20, 20, 30, 30);
    set_clip_rect(back, 0, 0, back->w - 1, back->h - 1);
    roam(2, 20, 20, 30, 30);

    // The texture and animated-texture modes, in view and add mode, with the
    // cursor moving (their keys leave every overlay off), then overlays on.
    const struct {
        int key;
        const char* name;
    } modes[] = {{KEY_2, "textures"}, {KEY_3, "animated textures"}, {KEY_1, "sprites"}};
    for (const auto& m : modes) {
        steps.where = m.name;
        cycle({m.key});
        roam(8, 5, 5, 37, 23);
        cycle({KEY_G});
        cycle({KEY_A});
        roam(8, 600, 400, -31, -17);
        cycle({KEY_SPACE});
        roam(8, 320, 20, -11, 29);
        cycle({KEY_S});
        roam(8, 100, 460, 29, -19);
        cycle({KEY_SPACE});
        roam(4, 10, 10, 9, 9);
    }

    // Another area, loaded with F2.
    steps.where = "102.lvl";
    prompt.name = "102.lvl";
    cycle({KEY_F2});
    EXPECT_EQ(editor->fileName, "102.lvl");
    cycle({KEY_G});
    roam(20, 0, 479, 31, -23);

    expectSameFrames("session");
}

TEST_F(EditorOverlayCacheTest, EveryShippedAreaDrawsTheSameOverlays)
{
    const std::vector<std::string> areas = areaFilesIn();
    ASSERT_GE(areas.size(), 10u);
    for (const std::string& area : areas) {
        steps.where = area;
        enterEditorWith(area);
        editor->setShowGrid(true);
        roam(5, 33, 44, 41, 37);
        editor->setShowGrid(false);
        roam(3, 33, 44, 41, 37);
        editor->exit();
    }
    expectSameFrames("areas");
}

} // namespace
