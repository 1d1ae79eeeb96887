#include "platform/termination.h"

#include <X11/Xlib.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <initializer_list>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

namespace platform {
namespace {

std::atomic<bool> requested{false};
std::atomic<EmergencyRelease> releaseFunction{nullptr};
std::atomic<bool> installed{false};
std::atomic<bool> watchdogRunning{false};
std::atomic<int> graceTime{TERMINATION_GRACE_MS};
sem_t wakeWatchdog;

static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
static_assert(std::atomic<EmergencyRelease>::is_always_lock_free, "read from a signal handler");

void onSignal(int) { requestTermination(); }

void* watchdog(void*)
{
    while (sem_wait(&wakeWatchdog) != 0) {
    }
    int ms = graceTime.load();
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
    // The ordinary shut-down did not finish in time (it may hang in a library
    // whose display has gone): end here.
    runEmergencyRelease();
    _exit(1);
}

// Xlib calls this when the connection to the X server is lost; it must not
// return (Xlib would call exit()).
int onXConnectionLost(Display*)
{
    runEmergencyRelease();
    _exit(1);
}

} // namespace

bool installTerminationHandlers(int graceMs)
{
    if (installed.exchange(true))
        return true;
    graceTime.store(graceMs < 0 ? 0 : graceMs);
    bool ok = true;
    if (sem_init(&wakeWatchdog, 0, 0) == 0) {
        pthread_attr_t attr;
        pthread_t thread;
        if (pthread_attr_init(&attr) == 0) {
            pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
            // The watchdog takes no signals: they go to the other threads.
            sigset_t all, old;
            sigfillset(&all);
            pthread_sigmask(SIG_SETMASK, &all, &old);
            watchdogRunning.store(pthread_create(&thread, &attr, watchdog, nullptr) == 0);
            pthread_sigmask(SIG_SETMASK, &old, nullptr);
            pthread_attr_destroy(&attr);
        }
        ok = watchdogRunning.load();
    } else {
        ok = false;
    }

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ok = sigaction(sig, &sa, nullptr) == 0 && ok;
    XSetIOErrorHandler(onXConnectionLost);
    return ok;
}

bool terminationRequested() { return requested.load(); }

static std::atomic<bool> watchdogWoken{false};

void beginBoundedExit()
{
    if (watchdogRunning.load() && !watchdogWoken.exchange(true))
        sem_post(&wakeWatchdog);
}

void requestTermination()
{
    requested.store(true);
    beginBoundedExit();
}

void setEmergencyRelease(EmergencyRelease release) { releaseFunction.store(release); }

void runEmergencyRelease()
{
    if (EmergencyRelease release = releaseFunction.load())
        release();
}

} // namespace platform
