// The game's packet client against a stand-in Propdesk. The stand-in is this
// test program itself: each test links data/Propdesk to it, and when the
// client starts it with PELL_FAKE_PROPDESK in its environment it answers the
// request in the way that variable names and ends before any test runs.

#include <gtest/gtest.h>

#include "editor/propdesk_client.h"
#include "ipc/ipc_names.h"
#include "ipc/ipc_packet.h"
#include "ipc/packet_transfer.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "support/fake_propdesk.h"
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
template <typename Record>
void answerWith(const IpcPacket& request, IpcPacket& result, void (*change)(Record&))
{
    Record r;
    getRecord(request, r);
    change(r);
    putRecord(result, r);
}

struct FormAnswer {
    const char* option;
    void (*answer)(const IpcPacket& request, IpcPacket& result);
};

const FormAnswer formAnswers[] = {
    {OPTION_INPUT_STRING,
     [](const IpcPacket&, IpcPacket& result) {
         InputStringRecord r{};
         writeText(r.title, "FAKE TITLE");
         writeText(r.filter, "FAKE FILTER");
         writeText(r.text, "picked.lvl");
         putRecord(result, r);
     }},
    {OPTION_AREA_OPTIONS,
     [](const IpcPacket& q, IpcPacket& a) {
         answerWith<AreaOptionsRecord>(q, a, [](AreaOptionsRecord& r) {
             writeText(r.title, "");
             writeText(r.nextFile, "next.lvl");
         });
     }},
    {OPTION_SPRITE,
     [](const IpcPacket& q, IpcPacket& a) {
         answerWith<SpriteRecord>(q, a, [](SpriteRecord& r) {
             writeText(r.title, "");
             r.typeSelectable = 0;
             r.x += 1;
         });
     }},
    {OPTION_TEXTURE,
     [](const IpcPacket& q, IpcPacket& a) {
         answerWith<TextureRecord>(q, a, [](TextureRecord& r) {
             writeText(r.title, "");
             r.idEditable = 0;
             r.layer += 1;
         });
     }},
    {OPTION_FLAGS,
     [](const IpcPacket& q, IpcPacket& a) {
         answerWith<FlagsRecord>(q, a, [](FlagsRecord& r) {
             writeText(r.title, "");
             writeText(r.areaFile, "");
             r.flags[7] = r.flags[7] ? 0 : 1;
         });
     }},
    {OPTION_DIALOGUE,
     [](const IpcPacket& q, IpcPacket& a) {
         answerWith<DialogueRecord>(q, a, [](DialogueRecord& r) {
             writeText(r.title, "");
             r.disabled = 1;
             writeText(r.text, "changed;");
         });
     }},
};

void answerPayload(const std::string& option, const IpcPacket& request, IpcPacket& result)
{
    for (const FormAnswer& f : formAnswers)
        if (option == f.option)
            f.answer(request, result);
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
    if (mode == "cut") { // another program cuts the result view short
        int fd = shm_open(("/" + namesWithPrefix(std::getenv(NAMES_VAR)).resultMapping).c_str(), O_RDWR, 0);
        return fd >= 0 && ftruncate(fd, 0) == 0 ? 0 : 6;
    }
    if (mode != "cancel") {
        result.result = RESULT_OK;
        answerPayload(option, request, result);
    }
    if (mode == "forged") { // the sprite form's answer with a cell far off the grid
        SpriteRecord r;
        getRecord(result, r);
        r.x = 1091950142;
        putRecord(result, r);
    }
    return ends.writeResult(result) ? 0 : 5;
}

const StandInEntry fakePropdeskEntry(MODE_VAR, runFakePropdesk);

// Records a form could answer (every field in its range, so that the
// client's check takes them), different for every seed; the stand-in's
// change (X + 1, layer + 1) keeps them in range.
SpriteRecord formSprite(unsigned seed)
{
    SpriteRecord r{};
    writeText(r.title, "Edit Sprite " + std::to_string(seed));
    r.typeSelectable = seed & 1;
    r.id = static_cast<std::int32_t>(seed % 1000);
    r.x = static_cast<std::int32_t>(seed % 29);
    r.y = static_cast<std::int32_t>(seed / 29 % 25);
    r.direction = static_cast<std::int32_t>(seed % 5);
    r.type = static_cast<std::int32_t>(1 + seed % 17);
    writeText(r.graphicsName, "s" + std::to_string(seed % 100000) + ".ani");
    r.activationMode = static_cast<std::int32_t>(seed % 3);
    r.activateFlag = static_cast<std::int32_t>(seed % 100);
    r.activateValue = 1;
    r.deactivateFlag = -1;
    r.destXOrWidth = static_cast<std::int32_t>(seed % 31);
    r.destYOrHeight = static_cast<std::int32_t>(seed % 26);
    r.springUp = seed & 1;
    r.blockSwitchMode = static_cast<std::int32_t>(seed % 3);
    r.tileSpriteType = static_cast<std::int32_t>(seed % 18);
    r.tiltCounter = static_cast<std::int32_t>(seed % 1000);
    return r;
}

TextureRecord formTexture(unsigned seed)
{
    TextureRecord r{};
    writeText(r.title, "Edit Texture");
    r.idEditable = 1;
    r.id = static_cast<std::int32_t>(seed);
    r.baseX = -static_cast<std::int32_t>(seed);
    r.baseY = 480;
    r.layer = static_cast<std::int32_t>(seed % 100);
    r.type = 2;
    r.tilesX = r.tilesY = 3;
    r.pieceCount = ipc::MAX_TEXTURE_PIECES;
    for (int i = 0; i < ipc::MAX_TEXTURE_PIECES; ++i) {
        r.pieces[i].x = i;
        r.pieces[i].y = -i;
        writeText(r.pieces[i].name, "PIECE_" + std::to_string(i));
        r.pieces[i].flip = i % 4;
    }
    return r;
}

class PropdeskClientTest : public FakePropdeskTest {
protected:
    PropdeskClientTest() : FakePropdeskTest(MODE_VAR, NAMES_VAR, "pell-client-", "answer") {}

    void SetUp() override
    {
        FakePropdeskTest::SetUp();
        clockBeforeClient = PropdeskClient::numberClock();
        client = std::make_unique<PropdeskClient>(names);
        ASSERT_TRUE(client->isReady());
    }
    void TearDown() override
    {
        client.reset();
        FakePropdeskTest::TearDown();
    }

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

    std::int32_t clockBeforeClient = 0;
    std::unique_ptr<PropdeskClient> client;
};

} // namespace

TEST_F(PropdeskClientTest, EveryEndOfAnExchangeAndTheSequenceNumbers)
{
    struct Case {
        const char* mode;
        bool ok;             // the command reports OK and the record changes
        bool startsFake;     // the stand-in ran
        ExchangeFault fault; // why it failed, other than by Cancel
    };
    // In this order: after the first answer the result view holds an answer
    // to request 1, which none of the later requests may take for theirs.
    const ExchangeFault none = ExchangeFault::NONE, ended = ExchangeFault::ENDED_WITHOUT_ANSWER;
    const Case cases[] = {
        {"answer", true, true, none},
        {"silent", false, true, ended},
        {"wrong", false, true, ended},
        {"cancel", false, true, none},
        {"late", true, true, none},
        {"die-holding", false, true, ended},
        {"forged", false, true, ExchangeFault::REFUSED},
        {"answer", true, true, none},
        {"missing", false, false, ExchangeFault::NOT_STARTED},
    };
    // The first number is above every number an earlier run could have used:
    // the counter starts at the number clock of the client's construction.
    std::int32_t expectedSequence = client->requestCounter;
    EXPECT_GE(expectedSequence, clockBeforeClient);
    EXPECT_LE(expectedSequence, PropdeskClient::numberClock());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        if (std::string(c.mode) == "missing") {
            ASSERT_EQ(unlink("data/Propdesk"), 0);
        }
        setMode(c.mode);
        SpriteRecord sent = formSprite(static_cast<unsigned>(expectedSequence));
        SpriteRecord record = sent;

        EXPECT_EQ(client->editSprite(record), c.ok);
        EXPECT_EQ(client->fault, c.fault);
        EXPECT_EQ(client->faultMessage().empty(), c.fault == none);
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
TEST_F(PropdeskClientTest, APropdeskThatAnsweredIsReapedBeforeTheNextForm)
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

TEST_F(PropdeskClientTest, WholeRecordCommandsSendTheirOptionAndTakeTheAnswerBack)
{
    struct Case {
        const char* option;
        std::function<bool()> run; // runs the command, checks the record it got back
    };
    const Case cases[] = {
        {"-op",
         [&] {
             AreaOptionsRecord r{};
             writeText(r.title, "New Area");
             writeText(r.currentFile, "101.lvl");
             AreaOptionsRecord expected = r;
             writeText(expected.title, "");
             writeText(expected.nextFile, "next.lvl");
             return client->editAreaOptions(r) && sameBytes(r, expected);
         }},
        {"-tx",
         [&] {
             TextureRecord r = formTexture(5);
             TextureRecord expected = r;
             writeText(expected.title, "");
             expected.idEditable = 0;
             expected.layer += 1;
             return client->editTexture(r) && sameBytes(r, expected);
         }},
        {"-f",
         [&] {
             FlagsRecord r{};
             writeText(r.areaFile, "101.lvl");
             r.triggerCount = MAX_TRIGGERS;
             r.triggers[MAX_TRIGGERS - 1].mode = 2;
             FlagsRecord expected = r;
             writeText(expected.areaFile, "");
             expected.flags[7] = 1;
             return client->editFlagsAndTriggers(r) && sameBytes(r, expected);
         }},
        {"-d",
         [&] {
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

TEST_F(PropdeskClientTest, InputStringTakesBackOnlyTheText)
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

TEST_F(PropdeskClientTest, MessageBoxCarriesItsTextsAndStyle)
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

TEST_F(PropdeskClientTest, ABusyRequestViewEndsTheCommandWithoutStartingPropdesk)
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
    SpriteRecord r = formSprite(3), before = r;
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

TEST_F(PropdeskClientTest, StartsFromFreshObjectsAndRemovesThemAtTheEnd)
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

TEST_F(PropdeskClientTest, WithoutItsObjectsEveryCommandFailsAtOnce)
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

// Another program cuts the result view to nothing while the form is open:
// the client reads it through its descriptor, so it fails the command and
// says why instead of dying of a bus error, and stays failing (and alive).
TEST_F(PropdeskClientTest, AResultViewCutShortIsADamagedExchange)
{
    setMode("cut");
    SpriteRecord r = patterned<SpriteRecord>(4), before = r;
    EXPECT_FALSE(client->editSprite(r));
    EXPECT_EQ(client->fault, ExchangeFault::DAMAGED);
    EXPECT_EQ(client->faultMessage(), "No form: the exchange with Propdesk is damaged.");
    EXPECT_TRUE(sameBytes(r, before));

    const std::int32_t counter = client->requestCounter;
    setMode("answer");
    EXPECT_FALSE(client->showMessageBox("Are you sure you want to exit?", "Close Editor", 1));
    EXPECT_EQ(client->fault, ExchangeFault::DAMAGED);
    EXPECT_EQ(client->requestCounter, counter); // nothing asked
    EXPECT_EQ(takeArgs(), "-sp\n");             // only the first form was started
}

TEST(PropdeskClientInstance, DestroyToleratesANeverCreatedClient)
{
    PropdeskClient::destroy();
    EXPECT_EQ(PropdeskClient::instance(), nullptr);
    PropdeskClient::destroy();
}
