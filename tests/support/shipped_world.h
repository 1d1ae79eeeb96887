#pragma once

#include <gtest/gtest.h>

#include "runtime/game/game.h"
#include "support/fake_mouse.h"
#include "support/game_world.h"
#include "support/test_env.h"

class EditorForms;

// The game on the shipped world in a scratch folder: every file of the tree's
// data/ and its cfg/game.1 copied in, the keys let go, the program's sound
// card, a FakeMouse and the given editor forms in place, the game started
// around a headless Scene. TearDown shuts the game down and takes the
// stand-ins out again.
class ShippedWorldTest : public ::testing::Test {
protected:
    // Copies the world in, puts the stand-ins in place and starts the game;
    // false if the game did not start.
    bool startWorld(EditorForms& forms);
    void TearDown() override;

    ScratchDir dir;
    FakeMouse mouse;
    Game game;
    bool started = false;
};
