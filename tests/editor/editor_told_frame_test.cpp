// The editor's kept frame (the scenery, the overlays and each mode's outlines
// and selection) is made again only when a revision of what it reads moves
// on: whatever the designer's keys and clicks change, the modes entered
// again, the mode, toggles, colours, font or datafile. Here the designer acts
// with keys and clicks while the mouse stands still, and every frame, the
// one right after each change above all, must be the one drawn without the
// caches; standing still, pressing a key that changes nothing or moving only
// the mouse's cursor, nothing is drawn anew.

#include <gtest/gtest.h>

#include <allegro.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "editor/level_editor.h"
#include "runtime/game/game.h"
#include "runtime/scene/scene.h"
#include "runtime/world/area_grid.h"
#include "runtime/world/sprite_manager.h"
#include "support/compare_steps.h"
#include "support/editor_forms.h"
#include "support/loop_cycle.h"
#include "support/editor_on_area.h"
#include "support/shipped_world.h"

namespace {

class EditorToldFrameTest : public EditorOnAreaTest {
protected:
    void SetUp() override
    {
        EditorOnAreaTest::SetUp();
        if (HasFatalFailure())
            return;
        mouse.x = 20 * 14 + 30;
        mouse.y = 18 * 11 + 24;
        still(3);
    }

    // The frames drawn anew: the kept frame made again, or a frame drawn
    // whole because what the kept one reads had just changed.
    uint64_t drawnAnew() const { return editor->stillFrameBuilds() + editor->unsettledFrames(); }
};

TEST_F(EditorToldFrameTest, EveryChangeShowsOnTheFrameAfterIt)
{
    const int cellCol = 14, cellRow = 11;
    const int kindBefore = AreaGrid::instance()->cellType(cellCol, cellRow);
    const size_t spritesBefore = SpriteManager::instance()->sprites.size();
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"G shows the grid", [&] { cycle({KEY_G}); }},
        {"a right click under a still mouse changes the cell's kind",
         [&] {
             mouse.right = true;
             cycle();
             mouse.right = false;
             cycle();
             EXPECT_NE(AreaGrid::instance()->cellType(cellCol, cellRow), kindBefore);
         }},
        {"TAB selects the hero", [&] { cycle({KEY_TAB}); }},
        {"TAB selects the next sprite", [&] { cycle({KEY_TAB}); }},
        {"DEL deletes it",
         [&] {
             cycle({KEY_DEL});
             EXPECT_EQ(SpriteManager::instance()->sprites.size(), spritesBefore - 1);
         }},
        {"2 enters the texture mode", [&] { cycle({KEY_2}); }},
        {"A shows the cell kinds there", [&] { cycle({KEY_A}); }},
        {"TAB selects a texture, its outline alone shown", [&] { cycle({KEY_TAB}); }},
        {"DEL deletes it", [&] { cycle({KEY_DEL}); }},
        {"1 goes back to the sprites", [&] { cycle({KEY_1}); }},
        {"another palette, with no key", [&] { Scene::instance()->setPalette(default_palette); }},
        {"another area loaded with F2",
         [&] {
             prompt.name = "102.lvl";
             cycle({KEY_F2});
         }},
    };
    for (const auto& c : cases) {
        steps.where = c.what;
        const int before = steps.frames;
        c.act();
        still(3);
        EXPECT_GT(steps.frames, before) << c.what;
    }
    EXPECT_EQ(steps.mismatches, 0) << "first difference in " << steps.firstMismatch;
    EXPECT_EQ(editor->fileName, "102.lvl");
}

TEST_F(EditorToldFrameTest, StandingStillDrawsNothingAnew)
{
    const uint64_t builds = editor->stillFrameBuilds();
    const uint64_t drawn = drawnAnew();
    still(50);
    EXPECT_EQ(drawnAnew(), drawn);
    cycle({KEY_S});
    still(50);
    // Drawn anew once, when the switch has changed.
    EXPECT_EQ(editor->stillFrameBuilds() - builds, 1u);
    EXPECT_EQ(steps.mismatches, 0) << "first difference in " << steps.firstMismatch;
}

TEST_F(EditorToldFrameTest, WhatChangesNothingKeptDrawsNothingAnew)
{
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"a key bound to nothing", [&] { cycle({KEY_Z}); }},
        {"a key held, then let go",
         [&] {
             key[KEY_M] = 1;
             still(5);
             key[KEY_M] = 0;
         }},
        {"the mouse moving its cursor",
         [&] {
             for (int i = 0; i < 20; ++i) {
                 mouse.x = 40 + 17 * i;
                 mouse.y = 30 + 11 * i;
                 cycle();
             }
         }},
        {"the wheel turned",
         [&] {
             mouse.z += 3;
             still(2);
         }},
    };
    for (const auto& c : cases) {
        steps.where = c.what;
        const uint64_t drawn = drawnAnew();
        c.act();
        still(3);
        EXPECT_EQ(drawnAnew(), drawn) << c.what;
    }
    EXPECT_EQ(steps.mismatches, 0) << "first difference in " << steps.firstMismatch;
}

} // namespace

// In each mode, with an object selected or being added, standing still draws
// nothing anew: drawing the frame changes nothing the kept frame reads.
TEST_F(EditorToldFrameTest, StandingStillInEachModeDrawsNothingAnew)
{
    const struct {
        const char* what;
        int modeKey;
        int secondKey;
    } cases[] = {
        {"a sprite selected", KEY_1, KEY_TAB},
        {"sprites added", KEY_1, KEY_SPACE},
        {"a texture selected", KEY_2, KEY_TAB},
        {"textures added", KEY_2, KEY_SPACE},
        {"an animated texture selected", KEY_3, KEY_TAB},
    };
    for (const auto& c : cases) {
        steps.where = c.what;
        cycle({c.modeKey});
        cycle({c.secondKey});
        still(3);
        const uint64_t drawn = drawnAnew();
        still(20);
        EXPECT_EQ(drawnAnew(), drawn) << c.what;
    }
    EXPECT_EQ(steps.mismatches, 0) << "first difference in " << steps.firstMismatch;
}
