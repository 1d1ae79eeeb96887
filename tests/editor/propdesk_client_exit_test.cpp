// The game's end with a Propdesk that answered its last form but is slow to
// end (a busy machine): the end is bounded, and the exchange's objects must be
// removed within that bound all the same. The game is a child process of this
// test; its Propdesk is this program again, started as the stand-in.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "editor/propdesk_client.h"
#include "platform/termination.h"
#include "support/packet_records.h"

namespace {

constexpr const char* MODE_VAR = "EXIT_TEST_STAND_IN";
constexpr const char* PREFIX_VAR = "EXIT_TEST_PREFIX";

// Answers the request OK, then lingers the given milliseconds before ending.
int lingeringPropdesk(const std::string& lingerMs)
{
    StandInEnds ends;
    ipc::IpcPacket p{};
    if (!ends.openWithPrefixFrom(PREFIX_VAR) || !ends.readRequest(p))
        return 3;
    p.result = ipc::RESULT_OK;
    ends.writeResult(p);
    usleep(static_cast<useconds_t>(std::stoi(lingerMs)) * 1000);
    return 0;
}

const StandInEntry standInEntry(MODE_VAR, lingeringPropdesk);

TEST(PropdeskClientExit, AnAnsweredPropdeskSlowToEndLeavesNoObjectsBehind)
{
    for (const char* lingerMs : {"0", "800"}) {
        const std::string prefix = "exit-test-" + std::to_string(getpid()) + "-" + lingerMs + "-";
        const ipc::IpcObjectNames names = namesWithPrefix(prefix);
        const pid_t game = fork();
        ASSERT_GE(game, 0);
        if (game == 0) {
            setenv(PREFIX_VAR, prefix.c_str(), 1);
            setenv(MODE_VAR, lingerMs, 1);
            platform::installTerminationHandlers(300);
            auto* client = new PropdeskClient(names, selfPath());
            ipc::SpriteRecord record{};
            const bool answered = client->editSprite(record);
            platform::beginBoundedExit(); // as main does when its loop has ended
            delete client;                // the game's shut-down
            _exit(answered ? 0 : 5);
        }
        int status = 0;
        ASSERT_EQ(waitpid(game, &status, 0), game);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "linger " << lingerMs << " ms: the game ended with status " << status
            << " (1: cut off by the bounded exit)";
        for (const std::string& object : objectNames(names)) {
            EXPECT_FALSE(shmObjectExists(object)) << "linger " << lingerMs << " ms: " << object << " left";
            platform::SharedMemory::remove(object);
        }
    }
}

} // namespace
