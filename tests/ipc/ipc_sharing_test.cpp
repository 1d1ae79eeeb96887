// Named objects of the packet exchange live while some program holds them:
// a second game that starts or ends must not take them away from a game that
// still uses them, and the last holder removes them.

#include <gtest/gtest.h>

#include "editor/propdesk_client.h"
#include "ipc/ipc_names.h"
#include "ipc/ipc_packet.h"
#include "ipc/packet_transfer.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "support/packet_records.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string uniqueName(const char* what) { return "pell-sharing-" + std::to_string(getpid()) + "-" + what; }

ipc::IpcObjectNames testNames() { return namesWithPrefix(uniqueName("client-")); }

// A child process that opens `name` (a mapping or a mutex), reports, and
// holds it until it is killed.
pid_t holdInChild(const std::string& name, bool mutex)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        platform::SharedMemory view;
        platform::NamedMutex m;
        bool ok = mutex ? m.createOrOpen(name) : view.createOrOpen(name, 4096);
        char c = ok ? 1 : 0;
        (void)!write(fds[1], &c, 1);
        pause();
        _exit(0);
    }
    close(fds[1]);
    char c = 0;
    bool ok = read(fds[0], &c, 1) == 1 && c == 1;
    close(fds[0]);
    if (!ok && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

} // namespace

TEST(SharedObjects, AreRemovedOnlyWhenNoProcessHoldsThem)
{
    for (bool mutex : {false, true}) {
        SCOPED_TRACE(mutex ? "mutex" : "mapping");
        const std::string name = uniqueName(mutex ? "mutex" : "mapping");
        auto removeIfUnused = [&] {
            return mutex ? platform::NamedMutex::removeIfUnused(name) : platform::SharedMemory::removeIfUnused(name);
        };
        pid_t holder = holdInChild(name, mutex);
        ASSERT_GT(holder, 0);
        EXPECT_FALSE(removeIfUnused());
        EXPECT_TRUE(shmObjectExists(name));

        // Held in this process too, through an object of its own.
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        {
            platform::SharedMemory view;
            platform::NamedMutex m;
            ASSERT_TRUE(mutex ? m.createOrOpen(name) : view.createOrOpen(name, 4096));
            EXPECT_FALSE(removeIfUnused());
            EXPECT_TRUE(shmObjectExists(name));
        }
        // The holder that died and the closed object let go of it.
        EXPECT_TRUE(removeIfUnused());
        EXPECT_FALSE(shmObjectExists(name));
        EXPECT_TRUE(removeIfUnused()); // nothing left is no failure
    }
}

TEST(SharedObjects, ASecondClientSharesTheObjectsOfARunningOne)
{
    const ipc::IpcObjectNames names = testNames();
    auto first = std::make_unique<PropdeskClient>(names, "/nonexistent/propdesk");
    ASSERT_TRUE(first->isReady());

    // The first game has an exchange in flight when the second one starts.
    platform::SharedMemory view;
    platform::NamedMutex mutex;
    ASSERT_TRUE(view.createOrOpen(names.requestMapping, ipc::IPC_MAPPING_SIZE));
    ASSERT_TRUE(mutex.createOrOpen(names.requestMutex));
    ipc::IpcPacket inFlight{};
    inFlight.sequence = 7;
    std::memset(inFlight.payload, 0x5a, sizeof inFlight.payload);
    ASSERT_TRUE(ipc::writePacket(view, mutex, inFlight));

    {
        PropdeskClient second(names, "/nonexistent/propdesk");
        EXPECT_TRUE(second.isReady());
        // Opened afresh by name, as the next Propdesk would.
        platform::SharedMemory again;
        platform::NamedMutex againMutex;
        ASSERT_TRUE(again.createOrOpen(names.requestMapping, ipc::IPC_MAPPING_SIZE));
        ASSERT_TRUE(againMutex.createOrOpen(names.requestMutex));
        ipc::IpcPacket seen{};
        ASSERT_TRUE(ipc::readPacket(again, againMutex, seen));
        EXPECT_EQ(seen.sequence, 7) << "the second client zeroed or replaced a view in use";
        EXPECT_EQ(std::memcmp(seen.payload, inFlight.payload, sizeof seen.payload), 0);
    }
    // The second one ended: the objects are still there for the first.
    for (const std::string& n : {names.requestMapping, names.resultMapping, names.requestMutex, names.resultMutex}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(shmObjectExists(n));
    }
    view.close();
    mutex.close();

    // The last holder removes them.
    first.reset();
    for (const std::string& n : {names.requestMapping, names.resultMapping, names.requestMutex, names.resultMutex}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(shmObjectExists(n));
    }
}
