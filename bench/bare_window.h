#pragma once

// What the bare Allegro program and drawing_floor share: the game's window
// (8-bit colour, 640x480, windowed), keyboard and 10 ms timer, and a wait for
// each tick as the game's loop waits. The close button or SIGTERM ends them.
// One program includes this once.

#include <allegro.h>

#include <atomic>
#include <csignal>
#include <semaphore.h>

#include "platform/timed_wait.h"

namespace bare_window {

inline std::atomic<int> pending{0};
inline std::atomic<bool> closed{false};
inline sem_t posted;

inline void tick()
{
    pending.fetch_add(1);
    sem_post(&posted);
}

inline void onClose() { closed.store(true); }

inline void onTerm(int) { closed.store(true); }

// Allegro, the window titled title and the timer; false when any fails.
inline bool open(const char* title)
{
    if (allegro_init() != 0)
        return false;
    install_keyboard();
    install_timer();
    std::signal(SIGTERM, onTerm);
    set_color_depth(8);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0)
        return false;
    sem_init(&posted, 0, 0);
    install_int(tick, 10);
    set_close_button_callback(onClose);
    set_window_title(title);
    return true;
}

// Waits for the next tick; false once the program is to end.
inline bool nextTick()
{
    pending.store(0);
    while (pending.load() == 0 && !closed.load())
        platform::waitForPostAtMost(posted, 10);
    return !closed.load();
}

inline void close() { remove_int(tick); }

} // namespace bare_window
