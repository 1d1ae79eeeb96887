// The floor for the game's idle CPU: an Allegro program with the game's
// window (8-bit colour, 640x480, windowed), keyboard and 10 ms timer, which
// waits for each tick as the game's loop does and draws nothing. ESC or the
// close button ends it; so does SIGTERM.
#include <allegro.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <semaphore.h>

#include "platform/timed_wait.h"

namespace {

std::atomic<int> pending{0};
std::atomic<bool> closed{false};
sem_t posted;

void tick()
{
    pending.fetch_add(1);
    sem_post(&posted);
}
END_OF_FUNCTION(tick)

void onClose() { closed.store(true); }

void onTerm(int) { closed.store(true); }

} // namespace

int main()
{
    if (allegro_init() != 0)
        return 2;
    install_keyboard();
    install_timer();
    std::signal(SIGTERM, onTerm);
    set_color_depth(8);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0)
        return 2;
    sem_init(&posted, 0, 0);
    install_int(tick, 10);
    set_close_button_callback(onClose);
    set_window_title("Bare Allegro");
    while (!closed.load() && !key[KEY_ESC]) {
        pending.store(0);
        while (pending.load() == 0 && !closed.load()) {
            platform::waitForPostAtMost(posted, 10);
        }
    }
    remove_int(tick);
    return 0;
}
END_OF_MAIN()
