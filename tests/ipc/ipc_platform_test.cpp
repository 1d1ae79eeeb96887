// The POSIX stand-ins of the packet exchange: shared memory and mutexes seen
// from two processes, a holder that keeps or dies with the mutex, starting a
// child program without a shell, and the registered message.

#include <gtest/gtest.h>

#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/window_message.h"
#include "support/test_env.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using platform::LockResult;
using platform::NamedMutex;
using platform::NamedMutexLock;
using platform::SharedMemory;

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point t)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// A name of this test process's own, so that parallel runs never meet.
std::string uniqueName(const char* what)
{
    static int counter = 0;
    return std::string("pell-platform-") + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" + what;
}

// Waits for a forked child at most `ms`, then kills it. Its exit status, or -1.
int reap(pid_t pid, int ms = 5000)
{
    auto start = Clock::now();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (msSince(start) > ms) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A forked child that runs `body` and exits with its result; alarm() bounds it.
template <typename Body>
pid_t forkChild(Body body)
{
    pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        _exit(body());
    }
    return pid;
}

// One byte through a pipe: the child says "I hold it now".
struct Signal {
    int fds[2];
    Signal() { EXPECT_EQ(pipe(fds), 0); }
    ~Signal()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    void raise()
    {
        char c = 1;
        (void)!write(fds[1], &c, 1);
    }
    bool await(int ms)
    {
        auto start = Clock::now();
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        char c;
        while (read(fds[0], &c, 1) != 1) {
            if (msSince(start) > ms)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

// Removes the named objects at the end of a test, whatever happened.
struct Removal {
    std::string name;
    ~Removal() { shm_unlink(("/" + name).c_str()); }
};

} // namespace

TEST(SharedMemory, IsSeenByAnotherProcess)
{
    std::string name = uniqueName("map");
    Removal removal{name};
    SharedMemory mine;
    ASSERT_TRUE(mine.createOrOpen(name, 4096));
    EXPECT_TRUE(mine.created());
    EXPECT_EQ(mine.size(), 4096u);

    struct stat st;
    ASSERT_EQ(stat(("/dev/shm/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 4096);

    pid_t pid = forkChild([&] {
        SharedMemory theirs;
        if (!theirs.createOrOpen(name, 4096) || theirs.created())
            return 1;
        const auto* b = static_cast<const unsigned char*>(theirs.data());
        for (std::size_t i = 0; i < 4096; ++i)
            if (b[i] != 0)
                return 2;
        std::memcpy(static_cast<char*>(theirs.data()) + 4000, "from the child", 15);
        return 0;
    });
    ASSERT_EQ(reap(pid), 0);
    EXPECT_STREQ(static_cast<const char*>(mine.data()) + 4000, "from the child");
}

TEST(SharedMemory, RemovalLeavesOpenMappingsAndTheNextCreatorStartsAfresh)
{
    std::string name = uniqueName("map");
    Removal removal{name};
    SharedMemory first, second;
    ASSERT_TRUE(first.createOrOpen(name, 4096));
    std::memset(first.data(), 0x42, 4096);
    ASSERT_TRUE(second.createOrOpen(name, 4096));
    EXPECT_FALSE(second.created());
    EXPECT_EQ(static_cast<unsigned char*>(second.data())[17], 0x42);

    EXPECT_TRUE(SharedMemory::remove(name));
    EXPECT_TRUE(SharedMemory::remove(name)); // nothing left is no failure
    EXPECT_EQ(static_cast<unsigned char*>(first.data())[17], 0x42);

    SharedMemory fresh;
    ASSERT_TRUE(fresh.createOrOpen(name, 4096));
    EXPECT_TRUE(fresh.created());
    EXPECT_EQ(static_cast<unsigned char*>(fresh.data())[17], 0);
}

TEST(SharedMemory, DoesNotOpenWhatItCannotSafelyMap)
{
    // A creator that never gave its object a size, and one too small: the
    // opener gives up after its short wait instead of mapping past the end.
    std::string unsized = uniqueName("unsized"), small = uniqueName("small");
    Removal r1{unsized}, r2{small};
    int fd = shm_open(("/" + unsized).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    fd = shm_open(("/" + small).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 100), 0);
    ::close(fd);

    SharedMemory m;
    EXPECT_FALSE(m.createOrOpen(unsized, 4096));
    EXPECT_FALSE(m.createOrOpen(small, 4096));
    EXPECT_FALSE(m.isOpen());

    for (const char* bad : {"", "a/b", "/lead"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(m.createOrOpen(bad, 4096));
    }
}

TEST(NamedMutex, AWaitEndsAfterItsTimeOutAndADeadHoldersMutexRecovers)
{
    std::string name = uniqueName("mutex");
    Removal removal{name};
    NamedMutex mine;
    ASSERT_TRUE(mine.createOrOpen(name));
    EXPECT_TRUE(mine.created());

    Signal holding;
    pid_t holder = forkChild([&] {
        NamedMutex theirs;
        if (!theirs.createOrOpen(name) || theirs.created())
            return 1;
        if (theirs.lock(200) != LockResult::LOCKED)
            return 2;
        holding.raise();
        pause(); // holds the mutex until it is killed
        return 0;
    });
    ASSERT_TRUE(holding.await(5000));

    auto start = Clock::now();
    EXPECT_EQ(mine.lock(200), LockResult::TIMED_OUT);
    EXPECT_GE(msSince(start), 190);
    {
        // A guard whose wait failed releases nothing.
        NamedMutexLock guard(mine, 10);
        EXPECT_FALSE(guard.locked());
    }
    EXPECT_EQ(mine.lock(10), LockResult::TIMED_OUT);

    // The holder dies with the mutex: the next wait reports it and fails,
    // the one after it takes the mutex.
    kill(holder, SIGKILL);
    reap(holder);
    EXPECT_EQ(mine.lock(200), LockResult::ABANDONED);
    EXPECT_EQ(mine.lock(200), LockResult::LOCKED);
    mine.unlock();
}

TEST(NamedMutex, AGuardReleasesOnEveryWayOut)
{
    std::string name = uniqueName("mutex");
    Removal removal{name};
    NamedMutex mine;
    ASSERT_TRUE(mine.createOrOpen(name));

    auto takeElsewhere = [&] {
        pid_t pid = forkChild([&] {
            NamedMutex theirs;
            if (!theirs.createOrOpen(name))
                return 1;
            LockResult r = theirs.lock(200);
            if (r == LockResult::LOCKED)
                theirs.unlock();
            return r == LockResult::LOCKED ? 0 : 3;
        });
        return reap(pid);
    };

    auto leaveEarly = [&](bool early) {
        NamedMutexLock guard(mine, 200);
        if (!guard.locked())
            return false;
        if (early)
            return true;
        EXPECT_EQ(takeElsewhere(), 3); // held while the guard lives
        return true;
    };
    EXPECT_TRUE(leaveEarly(false));
    EXPECT_TRUE(leaveEarly(true));
    EXPECT_EQ(takeElsewhere(), 0);
}

TEST(NamedMutex, AnObjectNobodyMarkedReadyDoesNotOpen)
{
    // The creator died between sizing its object and initialising the mutex.
    std::string name = uniqueName("unready");
    Removal removal{name};
    int fd = shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 4096), 0);
    ::close(fd);

    NamedMutex m;
    EXPECT_FALSE(m.createOrOpen(name));
    EXPECT_EQ(m.lock(0), LockResult::FAILED);

    // Removing the stale object lets the next creator start clean.
    EXPECT_TRUE(NamedMutex::remove(name));
    ASSERT_TRUE(m.createOrOpen(name));
    EXPECT_TRUE(m.created());
    EXPECT_EQ(m.lock(0), LockResult::LOCKED);
    m.unlock();
}

TEST(ChildProcess, StartsProgramsDirectlyAndNoticesTheirEnd)
{
    struct Case {
        const char* program;
        std::vector<std::string> args;
        bool starts;
        int exitStatus;
    };
    const Case cases[] = {
        // Arguments reach the program as they are: no shell splits or expands them.
        {"/usr/bin/test", {"a; b $HOME *", "=", "a; b $HOME *"}, true, 0},
        {"/usr/bin/test", {"x", "=", "y"}, true, 1},
        {"/bin/sh", {"-c", "exit 3"}, true, 3},
        {"data/missing-program", {"-sp"}, false, -1},
        {"data/not-executable", {}, false, -1},
        {"data", {}, false, -1},
    };
    ScratchDir dir;
    dir.write("data/not-executable", "#!/bin/sh\nexit 0\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        platform::ChildProcess child;
        ASSERT_EQ(child.start(c.program, c.args), c.starts);
        if (!c.starts) {
            EXPECT_TRUE(child.hasEnded());
            continue;
        }
        auto start = Clock::now();
        while (!child.hasEnded() && msSince(start) < 5000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(child.hasEnded());
        EXPECT_EQ(child.exitStatus(), c.exitStatus);
        // Reaped: the process is gone, and asking again changes nothing.
        EXPECT_EQ(waitpid(child.pid(), nullptr, WNOHANG), -1);
        EXPECT_TRUE(child.hasEnded());
    }
}

TEST(ChildProcess, ARunningChildIsNotWaitedFor)
{
    platform::ChildProcess child;
    ASSERT_TRUE(child.start("/bin/sh", {"-c", "sleep 5"}));
    EXPECT_FALSE(child.hasEnded());
    EXPECT_FALSE(child.start("/bin/true", {})); // one child at a time
    kill(child.pid(), SIGKILL);
    auto start = Clock::now();
    while (!child.hasEnded() && msSince(start) < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(child.hasEnded());
    EXPECT_EQ(child.exitStatus(), -1); // killed, not exited
}

TEST(WindowMessage, NumbersAreFixedPerNameAndTheBroadcastDoesNothing)
{
    const char* a = "916BEA66-5AFF-4b8b-820C-8775142B220D";
    unsigned int id = platform::registerWindowMessage(a);
    EXPECT_GE(id, 0xC000u);
    EXPECT_LE(id, 0xFFFFu);
    EXPECT_EQ(platform::registerWindowMessage(std::string(a).c_str()), id);
    EXPECT_NE(platform::registerWindowMessage("another message"), id);
    EXPECT_NE(platform::registerWindowMessage(""), 0u);
    EXPECT_TRUE(platform::postBroadcastMessage(id, 0, 0));
}

// Another program of the user writes over the open objects or cuts them
// short: the mutex and the view say so and touch nothing that is gone (a
// touch would end this process with a bus error).
TEST(DamagedObjects, AreFoundAndNeverTouched)
{
    struct Case {
        const char* what;
        bool cut; // truncate -s 0; otherwise 48 bytes of 0x5A over the start
    };
    for (const Case c : {Case{"overwritten", false}, Case{"cut", true}}) {
        SCOPED_TRACE(c.what);
        const std::string mutexName = uniqueName("damaged-mutex"), viewName = uniqueName("damaged-view");
        Removal removeMutex{mutexName}, removeView{viewName};
        NamedMutex m;
        SharedMemory view;
        ASSERT_TRUE(m.createOrOpen(mutexName));
        ASSERT_TRUE(view.createOrOpen(viewName, 4096));
        for (const std::string& name : {mutexName, viewName}) {
            int fd = shm_open(("/" + name).c_str(), O_RDWR, 0);
            ASSERT_GE(fd, 0);
            unsigned char junk[48];
            std::memset(junk, 0x5A, sizeof junk);
            ASSERT_TRUE(c.cut ? ftruncate(fd, 0) == 0 : pwrite(fd, junk, sizeof junk, 0) == 48);
            ::close(fd);
        }
        EXPECT_EQ(m.lock(0), LockResult::DAMAGED);
        m.unlock(); // does nothing on a damaged object

        unsigned char bytes[48] = {};
        if (c.cut) {
            EXPECT_FALSE(view.intact());
            EXPECT_EQ(view.readStart(bytes, sizeof bytes), SharedMemory::Access::DAMAGED);
            EXPECT_EQ(view.writeStart(bytes, sizeof bytes), SharedMemory::Access::DAMAGED);
            struct stat st;
            ASSERT_EQ(fstat(view.fd(), &st), 0);
            EXPECT_EQ(st.st_size, 0) << "a damaged view was written (and so given a size again)";
        } else {
            // A view written over is still a view: what it holds is judged
            // by the reader of the packet.
            EXPECT_EQ(view.readStart(bytes, sizeof bytes), SharedMemory::Access::OK);
            EXPECT_EQ(bytes[47], 0x5A);
        }
    }
}
