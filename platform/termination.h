#pragma once

// Ending the game on SIGTERM, SIGINT and SIGHUP the way its close button ends
// it, and never hanging on the way out.
//
// The handlers only set a flag that the main loop (and an exchange that waits
// for Propdesk) reads; the game then ends through its ordinary shut-down. From
// the moment the first signal arrives the process has a bounded time to end
// by itself: a watchdog thread then runs the emergency release and ends the
// process with status 1. A lost connection to the X server (Xlib's fatal I/O
// error, which would otherwise call exit() and hang in Allegro's exit) runs
// the emergency release and ends the process with status 1 at once.

namespace platform {

// The time the ordinary shut-down gets after a signal.
constexpr int TERMINATION_GRACE_MS = 300;

// Installs the three handlers (replacing Allegro's own, so call it after
// allegro_init), the X I/O error handler and the watchdog. True when all are
// in place; calling it again changes nothing.
bool installTerminationHandlers(int graceMs = TERMINATION_GRACE_MS);

// True once one of the signals has arrived (or requestTermination was called).
bool terminationRequested();

// What a handler does: sets the flag and, when the watchdog runs, starts its
// count. Async-signal-safe.
void requestTermination();

// Starts the watchdog's count without a signal: the game calls it when its
// loop has ended, so that its shut-down (which may block in Allegro's exit)
// ends within the grace time whatever ended the loop. Async-signal-safe.
void beginBoundedExit();

// The function the watchdog and the X I/O error handler call before the
// process ends: it must make only async-signal-safe calls (no locks, no
// allocation). One function for the process; null removes it.
using EmergencyRelease = void (*)();
void setEmergencyRelease(EmergencyRelease release);

// Calls the installed emergency release, if any.
void runEmergencyRelease();

} // namespace platform
