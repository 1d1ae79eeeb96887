#pragma once

// Starting Allegro for programs and tests that have no display.
namespace platform {

// Starts Allegro with no system driver (no window, no timer, no sound): memory
// bitmaps, fonts, palettes and datafiles work; install_timer must never be
// called afterwards. Safe to call more than once.
bool startHeadless();

// True after startHeadless: code that would install the timer, the sound or a
// graphics mode checks this first.
bool isHeadless();

} // namespace platform
