/*
 * Runs the game: after a successful init it ticks a 10 ms timer and loops runCycle until false;
 * shutdown runs either way.
 */
#include <allegro.h>

#include "runtime/game.h"

int main(int argc, char** argv)
{
    Game game;
    if (game.init()) {
        install_int(timerTick, 10);
        set_close_button_callback(onCloseButton);
        set_window_title("Pell and the Orba Varns - Demo");
        LoopSteps steps;
        while (game.runCycle(steps)) {
        }
        remove_int(timerTick);
    }
    game.shutdown();
    return 1;
}
END_OF_MAIN()
