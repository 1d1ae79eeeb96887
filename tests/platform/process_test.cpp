#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/process.h"
#include "platform/shared_memory.h"
#include "support/test_env.h"

using platform::ChildProcess;

namespace {

// Reaps `child` as the game does, sleeping on its end descriptor between
// looks; false when it has not ended within 20 s.
bool reapWithin20s(ChildProcess& child)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!child.hasEnded()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        pollfd fd{child.endFd(), POLLIN, 0};
        if (fd.fd >= 0)
            poll(&fd, 1, 100);
        else
            usleep(1000);
    }
    return true;
}

// True while `pid` names a process, a zombie included.
bool processThere(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

} // namespace

TEST(Process, AStartedChildIsReapedWithTheStatusItExitedWith)
{
    struct Case {
        const char* script;
        int status; // -1: ended by a signal
    };
    const Case cases[] = {
        {"exit 0", 0},
        {"exit 7", 7},
        {"exit 255", 255},
        {"kill -9 $$", -1},
    };
    for (const Case& c : cases) {
        ChildProcess child;
        ASSERT_TRUE(child.start("/bin/sh", {"-c", c.script})) << c.script;
        EXPECT_TRUE(child.started());
        const pid_t pid = child.pid();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(reapWithin20s(child)) << c.script;
        EXPECT_EQ(child.exitStatus(), c.status) << c.script;
        // Reaped: no zombie is left, and the end descriptor is closed.
        EXPECT_FALSE(processThere(pid)) << c.script;
        EXPECT_EQ(child.endFd(), -1);
        EXPECT_TRUE(child.hasEnded()) << "stays ended";
    }
}

TEST(Process, AChildStillRunningIsNotWaitedForUntilItIsKilled)
{
    ChildProcess child;
    ASSERT_TRUE(child.start("/bin/sleep", {"60"}));
    const pid_t pid = child.pid();
    // Each look returns at once and leaves the child running.
    for (int look = 0; look < 20; ++look) {
        const auto before = std::chrono::steady_clock::now();
        EXPECT_FALSE(child.hasEnded());
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    }
    EXPECT_EQ(child.exitStatus(), -1);
    EXPECT_TRUE(processThere(pid));
    if (child.endFd() >= 0) {
        pollfd fd{child.endFd(), POLLIN, 0};
        EXPECT_EQ(poll(&fd, 1, 0), 0) << "the end descriptor is quiet while the child runs";
    }

    child.kill();
    EXPECT_TRUE(child.hasEnded());
    EXPECT_EQ(child.exitStatus(), -1);
    EXPECT_FALSE(processThere(pid));
}

TEST(Process, AProgramThatCannotRunIsNotStarted)
{
    ScratchDir dir;
    dir.write("data/not_executable", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(::chmod("data/not_executable", 0644), 0);
    const char* programs[] = {
        "data/missing",
        "data/not_executable",
        "data", // a folder
        "sh",   // the path is used as given: no search
        "",
    };
    for (const char* program : programs) {
        ChildProcess child;
        EXPECT_FALSE(child.start(program, {})) << program;
        EXPECT_FALSE(child.started()) << program;
        EXPECT_TRUE(child.hasEnded()) << program;
    }
}

TEST(Process, OnlyOneChildAtATimeAndAnotherOnceItHasEnded)
{
    ChildProcess child;
    ASSERT_TRUE(child.start("/bin/sleep", {"60"}));
    const pid_t first = child.pid();
    EXPECT_FALSE(child.start("/bin/sh", {"-c", "exit 3"}));
    EXPECT_EQ(child.pid(), first);
    child.kill();
    ASSERT_TRUE(child.start("/bin/sh", {"-c", "exit 3"}));
    ASSERT_TRUE(reapWithin20s(child));
    EXPECT_EQ(child.exitStatus(), 3);
}

TEST(Process, TheEmergencyKillEndsAndReapsAChild)
{
    ChildProcess child;
    ASSERT_TRUE(child.start("/bin/sleep", {"60"}));
    const pid_t pid = child.pid();
    platform::killAndReapNow(pid);
    EXPECT_FALSE(processThere(pid));
    // The child's owner then finds nothing left to wait for.
    EXPECT_TRUE(child.hasEnded());
    EXPECT_EQ(child.exitStatus(), -1);
    platform::killAndReapNow(0); // no child: nothing happens
    platform::killAndReapNow(-1);
}

TEST(Process, AnEndingProcessRemovesOnlyTheObjectsNoOtherHolds)
{
    // What the game does for its exchange's objects as it is being ended,
    // after its children are gone.
    const std::string name = "pell-process-" + std::to_string(getpid()) + "-held";
    const std::string path = platform::sharedObjectPath(name);
    platform::SharedMemory mine, theirs;
    ASSERT_TRUE(mine.createOrOpen(name, 4096));
    ASSERT_TRUE(theirs.createOrOpen(name, 4096));
    EXPECT_FALSE(platform::removeHeldObjectIfSoleNow(mine.fd(), path.c_str())) << "another holds it";
    theirs.close();
    platform::SharedMemory again;
    ASSERT_TRUE(again.createOrOpen(name, 4096));
    EXPECT_FALSE(again.created()) << "it was kept";
    again.close();
    EXPECT_TRUE(platform::removeHeldObjectIfSoleNow(mine.fd(), path.c_str()));
    EXPECT_FALSE(platform::removeHeldObjectIfSoleNow(-1, path.c_str()));
    ASSERT_TRUE(again.createOrOpen(name, 4096));
    EXPECT_TRUE(again.created()) << "it was removed";
    again.close();
    mine.close();
    platform::SharedMemory::remove(name);
}
