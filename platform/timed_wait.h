#pragma once

// Bounded waits and the wall clock.

#include <cstdint>
#include <poll.h>
#include <semaphore.h>
#include <time.h>

namespace platform {

// A wait on a semaphore that ends by a post or after `ms` milliseconds at
// the latest, whichever comes first.

inline void waitForPostAtMost(sem_t& posted, long ms)
{
    timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += ms * 1000 * 1000;
    until.tv_sec += until.tv_nsec / (1000 * 1000 * 1000);
    until.tv_nsec %= 1000 * 1000 * 1000;
    sem_timedwait(&posted, &until);
}

// Sleeps `ms` milliseconds (a signal may end it early).
inline void sleepMs(long ms)
{
    timespec ts{ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&ts, nullptr);
}

// Sleeps until descriptor `a` or `b` polls readable, or `ms` milliseconds
// have passed, whichever comes first.
inline void waitForEitherReadable(int a, int b, int ms)
{
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    poll(fds, 2, ms);
}

// The wall clock: seconds and nanoseconds since 1970, as CLOCK_REALTIME.
struct WallTime {
    std::int64_t seconds;
    std::int64_t nanoseconds;
};
inline WallTime wallClock()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return {static_cast<std::int64_t>(now.tv_sec), static_cast<std::int64_t>(now.tv_nsec)};
}

} // namespace platform
