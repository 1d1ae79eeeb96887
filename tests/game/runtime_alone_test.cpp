// The game's library on its own: this program links the runtime without the
// editor, and the game runs its screens with no editor connected (F5 on the
// credits then does nothing, and the editing states run nothing).

#include <gtest/gtest.h>

#include "platform/allegro_system.h"
#include "runtime/game/editor_states.h"
#include "runtime/game/game.h"
#include "runtime/core/input.h"
#include "runtime/scene/scene.h"
#include "support/test_env.h"

#include <allegro.h>

#include <filesystem>

namespace {

void tick(Game& game, int pressedKey = -1)
{
    game.beginTick();
    if (pressedKey >= 0)
        key[pressedKey] = 1;
    game.pollKeyboard();
    game.dispatch();
    if (pressedKey >= 0) {
        key[pressedKey] = 0;
        Input::instance()->update();
    }
}

} // namespace

TEST(RuntimeAloneTest, WithoutAnEditorF5OnTheCreditsDoesNothing)
{
    ASSERT_EQ(connectedEditor(), nullptr);
    ScratchDir dir;
    std::filesystem::copy_file(treeDir() + "/data/intro.dat", dir.path() + "/data/intro.dat");
    std::filesystem::copy_file(treeDir() + "/cfg/game.1", dir.path() + "/cfg/game.1");
    Scene::createHeadless();
    Game game;
    ASSERT_TRUE(game.init());
    game.setState(GameState::CREDITS);
    tick(game);
    tick(game, KEY_F5);
    tick(game);
    EXPECT_EQ(game.state, GameState::CREDITS);

    // The editing states and the editor's frame have nothing to run.
    for (GameState s : {GameState::EDITOR_START, GameState::EDITOR, GameState::EDITOR_TEST_PLAY}) {
        game.setState(s);
        tick(game);
        game.drawEditor();
        EXPECT_EQ(game.state, s);
        EXPECT_FALSE(game.quit);
    }
    game.shutdown();
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!platform::startHeadless())
        return 2;
    return RUN_ALL_TESTS();
}
