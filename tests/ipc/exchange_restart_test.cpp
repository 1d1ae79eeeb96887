// The packet exchange across crashes and restarts of the game: request
// numbers never repeat from one run to the next, a Propdesk never outlives the
// game that started it, objects left by a killed game are found stale and made
// afresh, and a termination signal ends a game that waits for a form, within a
// bounded time and with its objects removed.
//
// Each "run of the game" here is a process of its own (fork), since what is
// tested is what one process leaves to the next. The stand-in Propdesk is this
// test program, started with PELL_RESTART_FAKE in its environment.

#include <gtest/gtest.h>

#include "editor/propdesk_client.h"
#include "ipc/ipc_names.h"
#include "ipc/ipc_packet.h"
#include "ipc/packet_transfer.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/termination.h"
#include "support/fake_propdesk.h"
#include "support/packet_records.h"
#include "support/test_env.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ipc;
using Clock = std::chrono::steady_clock;

namespace {

const char MODE_VAR[] = "PELL_RESTART_FAKE";
const char NAMES_VAR[] = "PELL_RESTART_NAMES";

// The stand-in Propdesk: "answer" answers OK with the request's number and
// the record's first byte changed; "hang" writes its pid to propdesk.pid and
// waits for ever (a form nobody answers).
int runFake(const std::string& mode)
{
    alarm(20); // never outlives a test
    StandInEnds ends;
    if (!ends.openWithPrefixFrom(NAMES_VAR))
        return 3;
    IpcPacket request{};
    if (!ends.readRequest(request))
        return 4;
    if (mode == "hang") {
        {
            std::ofstream out("propdesk.pid.new");
            out << getpid() << "\n";
        }
        rename("propdesk.pid.new", "propdesk.pid");
        for (;;)
            pause();
    }
    IpcPacket result = request;
    result.result = RESULT_OK;
    result.payload[0] ^= 0x40;
    return ends.writeResult(result) ? 0 : 5;
}

const StandInEntry fakeEntry(MODE_VAR, runFake);

int msSince(Clock::time_point t)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Waits (bounded) for `pid`, a child of this process; its wait status, or -1.
int waitFor(pid_t pid, int ms)
{
    auto start = Clock::now();
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return status;
        if (r < 0 || msSince(start) > ms)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool processGone(pid_t pid)
{
    if (kill(pid, 0) != 0)
        return true;
    // A zombie nobody has reaped yet has ended too.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = all.rfind(')');
    return close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'Z';
}

bool waitGone(pid_t pid, int ms)
{
    auto start = Clock::now();
    while (!processGone(pid)) {
        if (msSince(start) > ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

pid_t readPidFile(const std::string& path, int ms)
{
    auto start = Clock::now();
    for (;;) {
        std::ifstream in(path);
        pid_t pid = 0;
        if (in >> pid && pid > 0)
            return pid;
        if (msSince(start) > ms)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

class ExchangeRestart : public FakePropdeskTest {
protected:
    ExchangeRestart() : FakePropdeskTest(MODE_VAR, NAMES_VAR, "pell-restart-", "answer") {}
};

// One run of the game in a process of its own: makes `requests` requests and
// reports their numbers through a pipe; ends cleanly, or is killed with the
// objects left behind.
std::vector<std::int32_t> runGame(const IpcObjectNames& names, int requests, bool killed)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        close(fds[0]);
        {
            PropdeskClient client(names, "/nonexistent/propdesk");
            for (int i = 0; i < requests; ++i) {
                IpcPacket p{};
                if (!client.send(p))
                    _exit(2);
                (void)!write(fds[1], &p.sequence, sizeof p.sequence);
            }
            if (killed) {
                close(fds[1]);
                raise(SIGKILL);
            }
        }
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    std::vector<std::int32_t> numbers;
    std::int32_t n;
    while (read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n))
        numbers.push_back(n);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return numbers;
}

} // namespace

TEST_F(ExchangeRestart, RequestNumbersNeverRepeatAcrossRuns)
{
    // Runs back to back, as fast as processes start, some of them killed with
    // their objects left: every run's numbers lie above every earlier one's.
    std::set<std::int32_t> seen;
    std::int32_t highest = 0;
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE(run);
        std::vector<std::int32_t> numbers = runGame(names, 1 + run % 3, run % 4 == 1);
        ASSERT_EQ(numbers.size(), static_cast<std::size_t>(1 + run % 3));
        for (std::int32_t n : numbers) {
            EXPECT_GT(n, 0);
            EXPECT_GT(n, highest) << "a number at or below one an earlier run used";
            EXPECT_TRUE(seen.insert(n).second) << n << " used twice";
            highest = n;
        }
    }
}

TEST_F(ExchangeRestart, NumbersGoAboveWhatTheSharedViewsHold)
{
    // Another program holds the objects, and its views carry numbers far
    // above the clock (a request in flight, and an answer to it).
    platform::SharedMemory requestView, resultView;
    platform::NamedMutex requestMutex, resultMutex;
    ASSERT_TRUE(requestView.createOrOpen(names.requestMapping, IPC_MAPPING_SIZE));
    ASSERT_TRUE(resultView.createOrOpen(names.resultMapping, IPC_MAPPING_SIZE));
    ASSERT_TRUE(requestMutex.createOrOpen(names.requestMutex));
    ASSERT_TRUE(resultMutex.createOrOpen(names.resultMutex));
    const std::int32_t clock = PropdeskClient::numberClock();
    struct Case {
        std::int32_t inRequest, inResult, expected;
    };
    const Case cases[] = {
        {clock + 5000, clock + 7000, clock + 7001},
        {clock + 9000, clock + 8000, clock + 9001},
        {-5, 0, 0},        // nothing usable in the views: the client's own next number
        {INT32_MAX, 3, 1}, // the largest number: back to 1
    };
    PropdeskClient client(names, "/nonexistent/propdesk");
    ASSERT_TRUE(client.isReady());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inRequest);
        IpcPacket held{};
        held.sequence = c.inRequest;
        ASSERT_TRUE(writePacket(requestView, requestMutex, held));
        held.sequence = c.inResult;
        ASSERT_TRUE(writePacket(resultView, resultMutex, held));
        const std::int32_t before = client.requestCounter;
        IpcPacket p{};
        ASSERT_TRUE(client.send(p));
        if (c.expected == 0)
            EXPECT_GT(p.sequence, before);
        else
            EXPECT_EQ(p.sequence, c.expected);
        EXPECT_EQ(client.requestCounter, p.sequence);
    }
}

TEST(ChildProcessLifetime, AChildDiesWithTheProcessThatStartedIt)
{
    // This process takes over orphans, so it sees how the child ends.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t game = fork();
    if (game == 0) {
        alarm(20);
        close(fds[0]);
        platform::ChildProcess child;
        pid_t pid = child.start("/bin/sleep", {"30"}) ? child.pid() : -1;
        (void)!write(fds[1], &pid, sizeof pid);
        for (;;)
            pause();
    }
    close(fds[1]);
    pid_t propdesk = -1;
    ASSERT_EQ(read(fds[0], &propdesk, sizeof propdesk), static_cast<ssize_t>(sizeof propdesk));
    close(fds[0]);
    ASSERT_GT(propdesk, 0);

    kill(game, SIGKILL);
    waitpid(game, nullptr, 0);
    int status = waitFor(propdesk, 3000);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_NE(status, -1) << "the child outlived the process that started it";
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST_F(ExchangeRestart, AGameKilledDuringAFormLeavesNothingThatBlocksTheNext)
{
    // The first game is killed with kill -9 while its form is open.
    setMode("hang");
    pid_t game = fork();
    if (game == 0) {
        alarm(20);
        PropdeskClient client(names);
        ipc::SpriteRecord r{};
        client.editSprite(r);
        _exit(0);
    }
    pid_t propdesk = readPidFile("propdesk.pid", 5000);
    ASSERT_GT(propdesk, 0) << "the first game's form did not open";
    kill(game, SIGKILL);
    waitpid(game, nullptr, 0);
    EXPECT_TRUE(waitGone(propdesk, 2000)) << "the form outlived its game";
    // What is left is stale: nobody holds it.
    for (const std::string& n : objectNames(names)) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(shmObjectExists(n));
    }

    // The next game makes the objects afresh and its forms work.
    setMode("answer");
    PropdeskClient next(names);
    ASSERT_TRUE(next.isReady());
    platform::SharedMemory view;
    platform::NamedMutex mutex;
    ASSERT_TRUE(view.createOrOpen(names.resultMapping, IPC_MAPPING_SIZE));
    ASSERT_TRUE(mutex.createOrOpen(names.resultMutex));
    IpcPacket left{};
    ASSERT_TRUE(readPacket(view, mutex, left));
    EXPECT_EQ(left.sequence, 0) << "the new objects are not fresh";
    for (std::uint8_t first : {0x01, 0x22}) {
        ipc::SpriteRecord r{};
        r.title[0] = static_cast<char>(first);
        ASSERT_TRUE(next.editSprite(r));
        EXPECT_EQ(static_cast<std::uint8_t>(r.title[0]), first ^ 0x40);
    }
}

TEST_F(ExchangeRestart, ATerminationSignalEndsTheGameWithinItsGraceAndRemovesTheObjects)
{
    // A game waits for a form nobody answers; a signal arrives. The exchange
    // ends as cancelled at once; the game then either ends by itself or hangs
    // on its way out (as Allegro's exit does without a display), in which case
    // the watchdog ends it. Either way: status 1, within a second, the form
    // gone, the objects removed.
    struct Case {
        int signal;
        bool hangs;
    };
    const Case cases[] = {{SIGTERM, false}, {SIGINT, true}, {SIGHUP, false}, {SIGTERM, true}};
    setMode("hang");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.hangs ? ", hangs" : ""));
        unlink("propdesk.pid");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t game = fork();
        if (game == 0) {
            alarm(20);
            close(fds[0]);
            platform::installTerminationHandlers(300);
            auto* client = new PropdeskClient(names);
            ipc::SpriteRecord r{};
            char answered = client->editSprite(r) ? 'y' : 'n';
            (void)!write(fds[1], &answered, 1);
            if (c.hangs)
                for (;;)
                    pause();
            delete client; // the ordinary shut-down
            _exit(1);
        }
        close(fds[1]);
        pid_t propdesk = readPidFile("propdesk.pid", 5000);
        ASSERT_GT(propdesk, 0) << "the form did not open";

        auto sent = Clock::now();
        kill(game, c.signal);
        int status = waitFor(game, 3000);
        int took = msSince(sent);
        char answered = 0;
        EXPECT_EQ(read(fds[0], &answered, 1), 1);
        close(fds[0]);
        EXPECT_EQ(answered, 'n') << "the waiting exchange did not end as cancelled";
        ASSERT_NE(status, -1) << "the game did not end";
        EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 1);
        }
        EXPECT_LT(took, 1000);
        EXPECT_TRUE(waitGone(propdesk, 1000)) << "the form outlived the game";
        for (const std::string& n : objectNames(names)) {
            SCOPED_TRACE(n);
            EXPECT_FALSE(shmObjectExists(n)) << "left in /dev/shm";
        }
    }
}
