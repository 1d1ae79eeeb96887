#pragma once

// A wait on a semaphore that ends by a post or after `ms` milliseconds at
// the latest, whichever comes first.

#include <semaphore.h>
#include <time.h>

namespace platform {

inline void waitForPostAtMost(sem_t& posted, long ms)
{
    timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += ms * 1000 * 1000;
    until.tv_sec += until.tv_nsec / (1000 * 1000 * 1000);
    until.tv_nsec %= 1000 * 1000 * 1000;
    sem_timedwait(&posted, &until);
}

} // namespace platform
