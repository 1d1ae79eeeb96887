// The floor for the game's idle CPU: an Allegro program with the game's
// window, keyboard and 10 ms timer, which waits for each tick as the game's
// loop does and draws nothing. ESC or the close button ends it; so does
// SIGTERM.
#include "bench/bare_window.h"

int main()
{
    if (!bare_window::open("Bare Allegro"))
        return 2;
    while (bare_window::nextTick() && !key[KEY_ESC]) {
    }
    bare_window::close();
    return 0;
}
END_OF_MAIN()
