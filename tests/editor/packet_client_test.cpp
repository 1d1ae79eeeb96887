// The game's packet client against a stand-in Propdesk. The stand-in is this
// test program itself: each test links data/Propdesk to it, and when the
// client starts it with PELL_FAKE_PROPDESK in its environment it answers the
// request in the way that variable names and ends before any test runs.

#include <gtest/gtest.h>

#include "editor/packet_client.h"
#include "ipc/ipc_names.h"
#include "ipc/ipc_packet.h"
#include "ipc/packet_transfer.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "support/packet_records.h"
#include "support/test_env.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ipc;

namespace {

const char MODE_VAR[] = "PELL_FAKE_PROPDESK";
const char NAMES_VAR[] = "PELL_FAKE_PROPDESK_NAMES";

std::vector<std::string> ownArguments()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    std::string a;
    while (std::getline(in, a, '\0'))
        args.push_back(a);
    return args;
}

// What the stand-in's forms write on OK: the request's record with the
// fields a form never returns cleared, and one value changed per form.
void answerPayload(const std::string& option, const IpcPacket& request, IpcPacket& result)
{
    if (option == OPTION_INPUT_STRING) {
        InputStringRecord r{};
        writeText(r.title, "FAKE TITLE");
        writeText(r.filter, "FAKE FILTER");
        writeText(r.text, "picked.lvl");
        putRecord(result, r);
    } else if (option == OPTION_AREA_OPTIONS) {
        AreaOptionsRecord r;
        getRecord(request, r);
        writeText(r.title, "");
        writeText(r.nextFile, "next.lvl");
        putRecord(result, r);
    } else if (option == OPTION_SPRITE) {
        SpriteRecord r;
        getRecord(request, r);
        writeText(r.title, "");
        r.typeSelectable = 0;
        r.x += 1;
        putRecord(result, r);
    } else if (option == OPTION_TEXTURE) {
        TextureRecord r;
        getRecord(request, r);
        writeText(r.title, "");
        r.idEditable = 0;
        r.layer += 1;
        putRecord(result, r);
    } else if (option == OPTION_FLAGS) {
        FlagsRecord r;
        getRecord(request, r);
        writeText(r.title, "");
        writeText(r.areaFile, "");
        r.flags[7] = r.flags[7] ? 0 : 1;
        putRecord(result, r);
    } else if (option == OPTION_DIALOGUE) {
        DialogueRecord r;
        getRecord(request, r);
        writeText(r.title, "");
        r.disabled = 1;
        writeText(r.text, "changed;");
        putRecord(result, r);
    }
}

int runFakePropdesk(const std::string& mode)
{
    alarm(10); // never outlives a test
    std::vector<std::string> args = ownArguments();
    {
        std::ofstream out("args.txt");
        for (std::size_t i = 1; i < args.size(); ++i)
            out << args[i] << "\n";
    }
    StandInEnds ends;
    if (!ends.openWithPrefixFrom(NAMES_VAR))
        return 3;
    IpcPacket request{};
    if (!ends.readRequest(request))
        return 4;
    {
        std::ofstream out("request.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(&request), sizeof request);
    }
    const std::string option = args.size() > 1 ? args[1] : "";

    IpcPacket result{};
    result.sequence = request.sequence;
    if (mode == "silent")
        return 0;
    if (mode == "die-holding") {
        ends.resultMutex.lock(IPC_WAIT_MS);
        raise(SIGKILL);
    }
    if (mode == "late")
        usleep(50 * 1000);
    if (mode == "wrong") // an answer to an earlier request
        result.sequence = request.sequence - 1;
    if (mode != "cancel") {
        result.result = RESULT_OK;
        answerPayload(option, request, result);
    }
    return ends.writeResult(result) ? 0 : 5;
}

const StandInEntry fakePropdeskEntry(MODE_VAR, runFakePropdesk);

class PacketClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefix = "pell-client-" + std::to_string(getpid()) + "-";
        names = namesWithPrefix(prefix);
        ASSERT_EQ(symlink(selfPath().c_str(), "data/Propdesk"), 0);
        setenv(NAMES_VAR, prefix.c_str(), 1);
        setMode("answer");
        client = std::make_unique<PropdeskClient>(names);
        ASSERT_TRUE(client->isReady());
    }
    void TearDown() override
    {
        client.reset();
        unsetenv(MODE_VAR);
        unsetenv(NAMES_VAR);
    }

    void setMode(const char* mode) { setenv(MODE_VAR, mode, 1); }

    // The option the stand-in was started with ("" when it was not started),
    // and the request it read. Both are cleared for the next exchange.
    std::string takeArgs()
    {
        std::string a = dir.read("args.txt");
        unlink("args.txt");
        return a;
    }
    IpcPacket takeRequest()
    {
        IpcPacket p{};
        std::string bytes = dir.read("request.bin");
        if (bytes.size() == sizeof p)
            std::memcpy(&p, bytes.data(), sizeof p);
        unlink("request.bin");
        return p;
    }

    ScratchDir dir;
    std::string prefix;
    IpcObjectNames names;
    std::unique_ptr<PropdeskClient> client;
};

} // namespace

TEST_F(PacketClient, EveryEndOfAnExchangeAndTheSequenceNumbers)
{
    struct Case {
        const char* mode;
        bool ok;          // the command reports OK and the record changes
        bool startsFake;  // the stand-in ran
    };
    // In this order: after the first answer the result view holds an answer
    // to request 1, which none of the later requests may take for theirs.
    const Case cases[] = {
        {"answer", true, true},       {"silent", false, true}, {"wrong", false, true},
        {"cancel", false, true},      {"late", true, true},    {"die-holding", false, true},
        {"answer", true, true},       {"missing", false, false},
    };
    // The first number is above every number an earlier run could have used.
    std::int32_t expectedSequence = client->requestCounter;
    EXPECT_GE(expectedSequence, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        if (std::string(c.mode) == "missing") {
            ASSERT_EQ(unlink("data/Propdesk"), 0);
        }
        setMode(c.mode);
        SpriteRecord sent = patterned<SpriteRecord>(static_cast<unsigned>(expectedSequence));
        SpriteRecord record = sent;

        EXPECT_EQ(client->editSprite(record), c.ok);
        // Every request that was written used a new, higher number, also when
        // the form was cancelled or never answered.
        EXPECT_GT(client->requestCounter, expectedSequence);
        expectedSequence = client->requestCounter;

        if (c.ok) {
            SpriteRecord expected = sent;
            writeText(expected.title, "");
            expected.typeSelectable = 0;
            expected.x += 1;
            EXPECT_TRUE(sameBytes(record, expected));
        } else {
            EXPECT_TRUE(sameBytes(record, sent)); // left exactly as it was
        }
        EXPECT_EQ(takeArgs(), c.startsFake ? "-sp\n" : "");
        if (c.startsFake) {
            IpcPacket request = takeRequest();
            EXPECT_EQ(request.sequence, expectedSequence);
            EXPECT_EQ(request.result, 0);
            SpriteRecord carried;
            getRecord(request, carried);
            EXPECT_TRUE(sameBytes(carried, sent));
            for (std::size_t i = sizeof(SpriteRecord); i < IPC_PAYLOAD_SIZE; ++i)
                ASSERT_EQ(request.payload[i], 0) << i;
        }
    }
}

// Propdesk ends by itself after its answer: the client reaps it when asked
// (the editor asks every tick), without waiting for the next form.
TEST_F(PacketClient, APropdeskThatAnsweredIsReapedBeforeTheNextForm)
{
    SpriteRecord record{};
    ASSERT_TRUE(client->editSprite(record));
    bool childLeft = true;
    for (int waited = 0; waited < 5000 && childLeft; ++waited) {
        client->reapEnded();
        // Looks without reaping: no child at all, ended or running, is left.
        siginfo_t info{};
        errno = 0;
        childLeft = !(waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD);
        if (childLeft)
            usleep(1000);
    }
    EXPECT_FALSE(childLeft) << "the answered Propdesk was not reaped";
}

TEST_F(PacketClient, WholeRecordCommandsSendTheirOptionAndTakeTheAnswerBack)
{
    struct Case {
        const char* option;
        std::function<bool()> run; // runs the command, checks the record it got back
    };
    const Case cases[] = {
        {"-op", [&] {
             AreaOptionsRecord r{};
             writeText(r.title, "New Area");
             writeText(r.currentFile, "101.lvl");
             AreaOptionsRecord expected = r;
             writeText(expected.title, "");
             writeText(expected.nextFile, "next.lvl");
             return client->editAreaOptions(r) && sameBytes(r, expected);
         }},
        {"-tx", [&] {
             TextureRecord r = patterned<TextureRecord>(5);
             TextureRecord expected = r;
             writeText(expected.title, "");
             expected.idEditable = 0;
             expected.layer += 1;
             return client->editTexture(r) && sameBytes(r, expected);
         }},
        {"-f", [&] {
             FlagsRecord r{};
             writeText(r.areaFile, "101.lvl");
             r.triggerCount = MAX_TRIGGERS;
             r.triggers[MAX_TRIGGERS - 1].mode = 2;
             FlagsRecord expected = r;
             writeText(expected.areaFile, "");
             expected.flags[7] = 1;
             return client->editFlagsAndTriggers(r) && sameBytes(r, expected);
         }},
        {"-d", [&] {
             // Exactly 3101 bytes come back: the storage after the record is untouched.
             struct {
                 DialogueRecord record;
                 unsigned char guard[16];
             } storage;
             std::memset(&storage, 0x5E, sizeof storage);
             writeText(storage.record.text, std::string(2999, 'w'));
             bool ok = client->editDialogue(storage.record);
             for (unsigned char g : storage.guard)
                 if (g != 0x5E)
                     return false;
             return ok && storage.record.disabled == 1 && readText(storage.record.text) == "changed;" &&
                    readText(storage.record.title).empty();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_TRUE(c.run());
        EXPECT_EQ(takeArgs(), std::string(c.option) + "\n");
    }
}

TEST_F(PacketClient, InputStringTakesBackOnlyTheText)
{
    InputStringRecord r{};
    writeText(r.title, "Load Area");
    writeText(r.filter, "Area Files (*.lvl)|*.lvl|All Files (*.*)|*.*||");
    writeText(r.text, "101.lvl");
    InputStringRecord before = r;

    ASSERT_TRUE(client->inputString(r));
    EXPECT_EQ(takeArgs(), "-is\n");
    EXPECT_EQ(readText(r.text), "picked.lvl");
    EXPECT_TRUE(std::memcmp(r.title, before.title, sizeof r.title) == 0);
    EXPECT_TRUE(std::memcmp(r.filter, before.filter, sizeof r.filter) == 0);
    for (std::size_t i = std::strlen("picked.lvl"); i < sizeof r.text; ++i)
        ASSERT_EQ(r.text[i], '\0') << i; // nothing of "101.lvl" left behind

    setMode("cancel");
    before = r;
    EXPECT_FALSE(client->inputString(r));
    EXPECT_TRUE(sameBytes(r, before));
}

TEST_F(PacketClient, MessageBoxCarriesItsTextsAndStyle)
{
    struct Case {
        const char* mode;
        std::string text;
        std::int32_t style;
        bool ok;
    };
    const Case cases[] = {
        {"answer", "Are you sure you want to exit?", 1, true},
        {"cancel", "Are you sure you want to exit?", 1, false},
        {"answer", std::string(150, 'm'), 0, true},
        {"answer", "", INT_MIN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        setMode(c.mode);
        EXPECT_EQ(client->showMessageBox(c.text, "Exit", c.style), c.ok);
        EXPECT_EQ(takeArgs(), "-mb\n");
        MessageBoxRecord sent;
        getRecord(takeRequest(), sent);
        EXPECT_EQ(readText(sent.text), c.text.substr(0, 99));
        EXPECT_EQ(sent.text[99], '\0');
        EXPECT_EQ(readText(sent.caption), "Exit");
        EXPECT_EQ(sent.style, c.style);
    }
}

TEST_F(PacketClient, ABusyRequestViewEndsTheCommandWithoutStartingPropdesk)
{
    // Another process holds the request mutex for longer than the wait.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t holder = fork();
    if (holder == 0) {
        alarm(10);
        platform::NamedMutex m;
        if (!m.createOrOpen(names.requestMutex) || m.lock(200) != platform::LockResult::LOCKED)
            _exit(1);
        char c = 1;
        (void)!write(fds[1], &c, 1);
        pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    close(fds[0]);
    close(fds[1]);

    const std::int32_t start = client->requestCounter;
    SpriteRecord r = patterned<SpriteRecord>(3), before = r;
    EXPECT_FALSE(client->editSprite(r));
    EXPECT_TRUE(sameBytes(r, before));
    EXPECT_EQ(client->requestCounter, start); // no number used
    EXPECT_EQ(takeArgs(), "");

    // The holder dies with the mutex: that wait fails too, the next one works.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_FALSE(client->editSprite(r));
    EXPECT_EQ(client->requestCounter, start);
    EXPECT_TRUE(client->editSprite(r));
    EXPECT_GT(client->requestCounter, start);
}

TEST_F(PacketClient, StartsFromFreshObjectsAndRemovesThemAtTheEnd)
{
    // A stale answer left by an earlier run of the game, numbered as this
    // run's first request could be.
    client.reset();
    const std::int32_t next = PropdeskClient::numberClock() + 1;
    {
        platform::SharedMemory staleView;
        platform::NamedMutex staleMutex;
        ASSERT_TRUE(staleView.createOrOpen(names.resultMapping, IPC_MAPPING_SIZE));
        ASSERT_TRUE(staleMutex.createOrOpen(names.resultMutex));
        IpcPacket stale{};
        stale.sequence = next;
        stale.result = RESULT_OK;
        std::memset(stale.payload, 0x33, sizeof stale.payload);
        ASSERT_TRUE(writePacket(staleView, staleMutex, stale));
    }
    client = std::make_unique<PropdeskClient>(names);
    ASSERT_TRUE(client->isReady());
    {
        // The stale answer is gone from the view the game starts with.
        platform::SharedMemory view;
        platform::NamedMutex mutex;
        ASSERT_TRUE(view.createOrOpen(names.resultMapping, IPC_MAPPING_SIZE));
        ASSERT_TRUE(mutex.createOrOpen(names.resultMutex));
        IpcPacket seen{};
        ASSERT_TRUE(readPacket(view, mutex, seen));
        EXPECT_EQ(seen.sequence, 0);
        EXPECT_EQ(seen.payload[0], 0);
    }

    setMode("silent");
    SpriteRecord r = patterned<SpriteRecord>(8), before = r;
    EXPECT_FALSE(client->editSprite(r));
    EXPECT_GE(client->requestCounter, next);
    EXPECT_TRUE(sameBytes(r, before));

    client.reset();
    for (const std::string& n : objectNames(names)) {
        SCOPED_TRACE(n);
        int fd = shm_open(("/" + n).c_str(), O_RDONLY, 0);
        EXPECT_LT(fd, 0);
        if (fd >= 0)
            close(fd);
    }
}

TEST_F(PacketClient, WithoutItsObjectsEveryCommandFailsAtOnce)
{
    IpcObjectNames broken = namesWithPrefix(prefix + "lame-");
    broken.resultMutex = "no/such/name";
    PropdeskClient lame(broken);
    EXPECT_FALSE(lame.isReady());
    const std::int32_t start = lame.requestCounter;
    SpriteRecord r = patterned<SpriteRecord>(1), before = r;
    EXPECT_FALSE(lame.editSprite(r));
    EXPECT_TRUE(sameBytes(r, before));
    EXPECT_FALSE(lame.showMessageBox("a", "b", 1));
    EXPECT_EQ(lame.requestCounter, start);
    EXPECT_EQ(takeArgs(), ""); // Propdesk is not started to wait for an answer that cannot come
}

TEST(PropdeskClientInstance, DestroyToleratesANeverCreatedClient)
{
    PropdeskClient::destroy();
    EXPECT_EQ(PropdeskClient::instance(), nullptr);
    PropdeskClient::destroy();
}
