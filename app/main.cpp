#include <allegro.h>

#include "editor/game_editor.h"
#include "platform/termination.h"
#include "runtime/game/game.h"

int main(int argc, char** argv)
{
    connectLevelEditor();
    Game game;
    if (game.init()) {
        install_int(timerTick, 10);
        set_close_button_callback(onCloseButton);
        set_window_title("Pell and the Orba Varns - Demo");
        LoopSteps steps;
        while (game.runCycle(steps)) {
        }
        // From here the exit is bounded: a shut-down that blocks (Allegro's
        // exit can, the more so when the display has gone) is ended with
        // status 1.
        platform::beginBoundedExit();
        remove_int(timerTick);
    }
    game.shutdown();
    return 1;
}
END_OF_MAIN()
