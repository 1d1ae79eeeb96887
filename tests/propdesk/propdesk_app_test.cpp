// Propdesk's frame: option dispatch, the packet server, and a second process.
#include "ipc/packet_transfer.h"
#include "platform/dialog_headless.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "propdesk/dialogue_dialog.h"
#include "propdesk/propdesk_app.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

// The game's side of the exchange under names of this test alone.
class GameSide {
public:
    // Builds the four object names from this process's id and the tag, so that test runs in
    // parallel processes do not share objects. For example, pid 4321 with tag "mb" gives
    // "propdesk-test-4321-mb-reqmap". Any leftovers under those names are removed before the
    // objects are created.
    explicit GameSide(const std::string& tag)
    {
        std::string base = "propdesk-test-" + std::to_string(getpid()) + "-" + tag + "-";
        names = {base + "reqmap", base + "resmap", base + "reqmutex", base + "resmutex"};
        // Removing first means an object left behind by an earlier run is not reopened with its
        // old packet in it.
        removeAll();
        EXPECT_TRUE(requestMapping.createOrOpen(names.requestMapping, ipc::IPC_MAPPING_SIZE));
        EXPECT_TRUE(resultMapping.createOrOpen(names.resultMapping, ipc::IPC_MAPPING_SIZE));
        EXPECT_TRUE(requestMutex.createOrOpen(names.requestMutex));
        EXPECT_TRUE(resultMutex.createOrOpen(names.resultMutex));
    }
    // Handles are closed before the names are removed, so no object outlives the test under these
    // names.
    ~GameSide()
    {
        requestMapping.close();
        resultMapping.close();
        requestMutex.close();
        resultMutex.close();
        removeAll();
    }
    void removeAll()
    {
        SharedMemory::remove(names.requestMapping);
        SharedMemory::remove(names.resultMapping);
        NamedMutex::remove(names.requestMutex);
        NamedMutex::remove(names.resultMutex);
    }
    // The packet starts zeroed. Only the sequence and the record in the payload are filled in, and
    // the packet is then written under the request mutex, as the game would write it.
    template <typename Record>
    void request(int sequence, const Record& record)
    {
        ipc::IpcPacket p{};
        p.sequence = sequence;
        ipc::putRecord(p, record);
        ASSERT_TRUE(ipc::writePacket(requestMapping, requestMutex, p));
    }
    void requestEmpty(int sequence)
    {
        ipc::IpcPacket p{};
        p.sequence = sequence;
        // The payload is filled with a non-zero pattern so that payloadAllZero on the answer
        // proves the server cleared it rather than echoing the request back.
        std::memset(p.payload, 0x5A, sizeof p.payload); // whatever the request held
        ASSERT_TRUE(ipc::writePacket(requestMapping, requestMutex, p));
    }
    // The result mapping is created fresh for each GameSide, so the tests read a sequence of 0
    // here as "no answer was written".
    ipc::IpcPacket answer()
    {
        ipc::IpcPacket p{};
        EXPECT_TRUE(ipc::readPacket(resultMapping, resultMutex, p));
        return p;
    }

    ipc::IpcObjectNames names;
    SharedMemory requestMapping, resultMapping;
    NamedMutex requestMutex, resultMutex;
};

bool payloadAllZero(const ipc::IpcPacket& p)
{
    for (unsigned char b : p.payload)
        if (b)
            return false;
    return true;
}

// Collects the texts of every message box shown, checking along the way that each one carried the
// caption "Error". Every test that calls it therefore also asserts that only error boxes appeared.
std::vector<std::string> texts(const RecordingMessageBoxer& m)
{
    std::vector<std::string> out;
    for (const auto& s : m.shown) {
        EXPECT_EQ(s.caption, "Error") << s.text;
        out.push_back(s.text);
    }
    return out;
}

TEST(PropdeskApp, OptionDispatchAnswersByTheOptionGiven)
{
    struct Case {
        const char* option;
        int answerBox; // what a message box answers
        bool written;  // an answer is written
        uint8_t result;
        std::vector<std::string> errors;
    };
    // "-SP" shows that options are matched case-sensitively, and "-sp " shows that a trailing
    // blank is not trimmed. Each unknown option still writes an answer with result 1, while an
    // empty option writes no answer at all.
    const Case cases[] = {
        {"-a", IDOK, true, 1, {}},
        {"-SP", IDOK, true, 1, {"Unknown input argument."}},
        {"-sp ", IDOK, true, 1, {"Unknown input argument."}},
        {"-isx", IDOK, true, 1, {"Unknown input argument."}},
        {"", IDOK, false, 0, {"No Dialog Type Specified."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("option '") + c.option + "'");
        GameSide game("dispatch");
        game.requestEmpty(1000);
        HeadlessDialogScope ui;
        ui.messages.answer = c.answerBox;
        CPropdeskApp app;
        app.objectNames = game.names;
        app.commandLine = c.option;
        // InitInstance is expected to return false for every option, whether the request was
        // answered or not.
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(texts(ui.messages), c.errors);
        ipc::IpcPacket got = game.answer();
        EXPECT_EQ(got.sequence, c.written ? 1000 : 0);
        EXPECT_EQ(got.result, c.result);
        EXPECT_TRUE(payloadAllZero(got));
        // None of these options opens a form; only message boxes appear.
        EXPECT_TRUE(ui.runner.opened().empty());
    }
}

TEST(PropdeskApp, MessageBoxOptionShowsTheRequestAndAnswersItsButton)
{
    struct Case {
        int32_t style;
        int pressed;
        MessageBoxStyle shownStyle;
        uint8_t result;
        bool written;
    };
    // Style 1 is shown as OK/Cancel, while 0 and 7 both fall back to OK alone. A pressed value of
    // 0 stands for a box that failed: it yields "Unknown Result." and no answer.
    const Case cases[] = {
        {1, IDCANCEL, MessageBoxStyle::OkCancel, 0, true}, {1, IDOK, MessageBoxStyle::OkCancel, 1, true},
        {0, IDOK, MessageBoxStyle::Ok, 1, true},           {7, IDOK, MessageBoxStyle::Ok, 1, true},
        {1, 0, MessageBoxStyle::OkCancel, 0, false}, // the box failed
    };
    for (const Case& c : cases) {
        // Folds the style and the pressed button into one number, so a failing case can be told
        // apart in the output.
        SCOPED_TRACE(c.style * 10 + c.pressed);
        GameSide game("mb");
        ipc::MessageBoxRecord box{};
        ipc::writeText(box.text, "Are you sure you want to exit?");
        ipc::writeText(box.caption, "Exit");
        box.style = c.style;
        game.request(3, box);
        HeadlessDialogScope ui;
        // The first box shown gets this answer. In the failed-box case, a second box ("Unknown
        // Result.") follows it.
        ui.messages.answers = {c.pressed};
        CPropdeskApp app;
        app.objectNames = game.names;
        app.commandLine = "-mb";
        app.InitInstance();
        ASSERT_GE(ui.messages.shown.size(), 1u);
        EXPECT_EQ(ui.messages.shown[0].text, "Are you sure you want to exit?");
        EXPECT_EQ(ui.messages.shown[0].caption, "Exit");
        EXPECT_EQ(ui.messages.shown[0].style, c.shownStyle);
        if (!c.written) {
            ASSERT_EQ(ui.messages.shown.size(), 2u);
            EXPECT_EQ(ui.messages.shown[1].text, "Unknown Result.");
        }
        ipc::IpcPacket got = game.answer();
        EXPECT_EQ(got.sequence, c.written ? 3 : 0);
        EXPECT_EQ(got.result, c.result);
        EXPECT_TRUE(payloadAllZero(got));
    }
}

TEST(PropdeskApp, FormAnswersCarryTheFormsFieldsOnOkAndNothingOnCancel)
{
    struct Case {
        bool ok;
        bool ends;
        uint8_t result;
        bool written;
    };
    // OK gives result 1 and carries the edited fields. Cancel gives result 0 with an empty
    // payload. A form that never ends writes nothing and reports "Unknown Result.".
    const Case cases[] = {{true, true, 1, true}, {false, true, 0, true}, {false, false, 0, false}};
    for (const Case& c : cases) {
        GameSide game("form");
        ipc::DialogueRecord d{};
        ipc::writeText(d.title, "Dialogue");
        ipc::writeText(d.text, "Hi");
        game.request(42, d);
        HeadlessDialogScope ui;
        // The script types into the dialogue's script edit and then ends the form only when the
        // case says so.
        ui.runner.push([&](HeadlessSession& s) {
            s.type(CDialogueDialog::IDC_SCRIPT, "Changed");
            if (c.ends)
                c.ok ? s.pressOk() : s.pressCancel();
        });
        CPropdeskApp app;
        app.objectNames = game.names;
        app.commandLine = "-d";
        app.InitInstance();
        ipc::IpcPacket got = game.answer();
        EXPECT_EQ(got.sequence, c.written ? 42 : 0);
        EXPECT_EQ(got.result, c.result);
        ipc::DialogueRecord r{};
        ipc::getRecord(got, r);
        if (c.ok)
            EXPECT_STREQ(r.text, "Changed;");
        else
            EXPECT_TRUE(payloadAllZero(got));
        EXPECT_EQ(texts(ui.messages),
                  c.written ? std::vector<std::string>{} : std::vector<std::string>{"Unknown Result."});
    }
}

TEST(PropdeskApp, NoValidRequestGivesNoPacketDataAndNoAnswer)
{
    // Both a zero and a negative sequence count as no request. No answer is written, yet
    // lastSequence still records the value that was read.
    for (int sequence : {0, -5}) {
        SCOPED_TRACE(sequence);
        GameSide game("noreq");
        game.requestEmpty(sequence);
        HeadlessDialogScope ui;
        CPropdeskApp app;
        app.objectNames = game.names;
        app.commandLine = "-a";
        app.InitInstance();
        EXPECT_EQ(texts(ui.messages), std::vector<std::string>{"No Packet Data Found."});
        EXPECT_EQ(game.answer().sequence, 0);
        EXPECT_EQ(app.lastSequence, sequence);
    }
}

TEST(PropdeskApp, ObjectsThatCannotOpenReportSetupFailureThenNoPacketData)
{
    HeadlessDialogScope ui;
    CPropdeskApp app;
    // Names containing a slash cannot be opened as shared objects. The setup failure is reported
    // first, and then the missing request is reported as well.
    app.objectNames = {"bad/name", "bad/name", "bad/name", "bad/name"};
    app.commandLine = "-a";
    app.InitInstance();
    EXPECT_EQ(texts(ui.messages), (std::vector<std::string>{"IPC Setup failed.", "No Packet Data Found."}));
}

TEST(PropdeskApp, CommandLineIsTheArgumentsAfterTheProgramName)
{
    // Expected to join argv[1] through argv[argc-1] with single blanks. An argc of 1 gives an
    // empty line, and blanks inside an argument are kept as they are.
    char prog[] = "data/Propdesk", a[] = "-sp", b[] = "x", blank[] = "-sp ";
    char* one[] = {prog, a};
    char* two[] = {prog, a, b};
    char* trailing[] = {prog, blank};
    EXPECT_EQ(propdeskCommandLine(1, one), "");
    EXPECT_EQ(propdeskCommandLine(2, one), "-sp");
    EXPECT_EQ(propdeskCommandLine(3, two), "-sp x");
    EXPECT_EQ(propdeskCommandLine(2, trailing), "-sp ");
}

// ---- a second process answering through the shared objects

// Runs the server in a child process; the parent waits at most `limit`.
int runServerInChild(GameSide& game, const char* option, HeadlessRunner::Script script,
                     std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    // The child runs the whole server against the same named objects. It leaves through _exit(0),
    // so it never returns into the test framework or runs the rest of the test binary.
    pid_t pid = fork();
    if (pid == 0) {
        HeadlessDialogScope ui;
        if (script)
            ui.runner.push(script);
        CPropdeskApp app;
        app.objectNames = game.names;
        app.commandLine = option;
        app.InitInstance();
        _exit(0);
    }
    // Polls without blocking every 5 ms. The result is the exit code on a normal exit, -1 when a
    // signal ended the child, and -2 when the limit passed.
    auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // On timeout the child is killed and then reaped, so no zombie is left behind for later tests.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -2;
}

TEST(PropdeskServer, AnotherProcessAnswersTheRequestWithItsSequence)
{
    GameSide game("proc");
    ipc::DialogueRecord d{};
    d.disabled = 1;
    ipc::writeText(d.text, "Page one");
    game.request(1000, d);
    // The request arrives with the dialogue disabled. The child's click ticks the box, so the
    // answer comes back with disabled cleared and the script ended by a semicolon.
    ASSERT_EQ(runServerInChild(game, "-d",
                               [](HeadlessSession& s) {
                                   s.click(CDialogueDialog::IDC_DIALOGUE_ENABLED);
                                   s.pressOk();
                               }),
              0);
    ipc::IpcPacket got = game.answer();
    EXPECT_EQ(got.sequence, 1000);
    EXPECT_EQ(got.result, 1);
    ipc::DialogueRecord r{};
    ipc::getRecord(got, r);
    EXPECT_EQ(r.disabled, 0);
    EXPECT_STREQ(r.text, "Page one;");
    // The server removes nothing: the objects are still there to open.
    SharedMemory again;
    // Opening succeeds without creating anything, which shows that the server left the result
    // mapping in place.
    EXPECT_TRUE(again.createOrOpen(game.names.resultMapping, ipc::IPC_MAPPING_SIZE));
    EXPECT_FALSE(again.created());
}

TEST(PropdeskServer, AnswerIsLostWhenTheResultMutexStaysHeld)
{
    GameSide game("held");
    game.requestEmpty(9);
    {
        // The parent holds the result mutex for the whole of the child's run. The child's write
        // cannot take the mutex, yet the child still exits with 0, and afterwards the result
        // mapping holds no answer.
        NamedMutexLock hold(game.resultMutex, ipc::IPC_WAIT_MS);
        ASSERT_TRUE(hold.locked());
        ASSERT_EQ(runServerInChild(game, "-a", nullptr), 0);
    }
    EXPECT_EQ(game.answer().sequence, 0);
}

} // namespace
