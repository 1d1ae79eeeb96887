// How a child program is started: what it inherits of the starter's signal
// set-up, and that starting leaves nothing behind in the starter.

#include <gtest/gtest.h>

#include "platform/process.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> handledInStarter{0};
void onSignal(int) { handledInStarter.fetch_add(1); }

// The child's exit status once it has ended (-1: ended by a signal), or -2
// when it is still running after 5 s.
int statusAtEnd(platform::ChildProcess& child)
{
    auto start = std::chrono::steady_clock::now();
    while (!child.hasEnded()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5))
            return -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return child.exitStatus();
}

int openDescriptors()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

} // namespace

TEST(ChildStart, TheChildHasDefaultActionsAndNothingBlockedWhateverTheStarterHas)
{
    // The starter catches SIGUSR1 and blocks both user signals; the child
    // sends each to itself and must end by it.
    struct sigaction catching {};
    catching.sa_handler = onSignal;
    sigemptyset(&catching.sa_mask);
    struct sigaction before1 {
    }, before2{};
    ASSERT_EQ(sigaction(SIGUSR1, &catching, &before1), 0);
    ASSERT_EQ(sigaction(SIGUSR2, &catching, &before2), 0);
    sigset_t blocked, maskBefore;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGUSR2);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &maskBefore), 0);

    struct Case {
        const char* script;
        int status;
    };
    const Case cases[] = {
        {"kill -USR1 $$; exit 3", -1},
        {"kill -USR2 $$; exit 3", -1},
        {"exit 3", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        platform::ChildProcess child;
        ASSERT_TRUE(child.start("/bin/sh", {"-c", c.script}));
        // The starter's own mask is as it was.
        sigset_t now;
        ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &now), 0);
        EXPECT_TRUE(sigismember(&now, SIGUSR1));
        EXPECT_TRUE(sigismember(&now, SIGUSR2));
        EXPECT_FALSE(sigismember(&now, SIGTERM));
        EXPECT_FALSE(sigismember(&now, SIGCHLD));
        EXPECT_EQ(statusAtEnd(child), c.status);
    }
    EXPECT_EQ(handledInStarter.load(), 0);

    pthread_sigmask(SIG_SETMASK, &maskBefore, nullptr);
    sigaction(SIGUSR1, &before1, nullptr);
    sigaction(SIGUSR2, &before2, nullptr);
}

TEST(ChildStart, StartsFromAnyThreadOverAndOverAndLeavesNoDescriptor)
{
    const int descriptors = openDescriptors();
    std::vector<int> statuses;
    int refused = 0;
    std::thread starter([&] {
        for (int i = 0; i < 20; ++i) {
            platform::ChildProcess child;
            if (i % 4 == 3) {
                refused += child.start("data/missing-program", {}) ? 0 : 1;
                continue;
            }
            if (child.start("/bin/sh", {"-c", "exit " + std::to_string(i)}))
                statuses.push_back(statusAtEnd(child));
        }
    });
    starter.join();
    EXPECT_EQ(refused, 5);
    ASSERT_EQ(statuses.size(), 15u);
    for (int i = 0, k = 0; i < 20; ++i) {
        if (i % 4 != 3) {
            EXPECT_EQ(statuses[k++], i);
        }
    }
    EXPECT_EQ(openDescriptors(), descriptors);
}
