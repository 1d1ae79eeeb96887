#pragma once

// A game started on the shipped world with the editor open on area 101, in
// sprite mode, and a loop step that draws each frame both ways.
#include <gtest/gtest.h>
#include <initializer_list>
#include "editor/level_editor.h"
#include "runtime/game/game.h"
#include "support/compare_steps.h"
#include "support/editor_forms.h"
#include "support/loop_cycle.h"
#include "support/shipped_world.h"

class EditorOnAreaTest : public ShippedWorldTest {
protected:
    void SetUp() override
    {
        prompt.boxAnswer = false;
        ASSERT_TRUE(startWorld(prompt));
        editor = LevelEditor::instance();
        ASSERT_NE(editor, nullptr);
        game.setState(GameState::EDITOR_START);
        cycle();
        prompt.name = "101.lvl";
        ASSERT_TRUE(editor->loadArea());
        game.setState(GameState::EDITOR);
        cycle();
        ASSERT_EQ(editor->mode, EditorModeId::SPRITES);
    }

    void cycle(std::initializer_list<int> keys = {}) { runCycleWithKeys(game, steps, keys); }
    // Cycles with no key, no button and the mouse where it is.
    void still(int cycles)
    {
        for (int i = 0; i < cycles; ++i)
            cycle();
    }

    AreaPrompt prompt;
    LevelEditor* editor = nullptr;
    CompareSteps steps;
};
