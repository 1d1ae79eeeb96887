#include <gtest/gtest.h>

#include "editor/game_editor.h"
#include "platform/allegro_system.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The tests run the game as the game program does: with the editor.
    connectLevelEditor();
    if (!platform::startHeadless())
        return 2;
    return RUN_ALL_TESTS();
}
