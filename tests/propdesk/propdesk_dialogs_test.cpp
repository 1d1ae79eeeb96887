// Propdesk's forms driven headless: request -> controls, events -> result.
#include "platform/dialog_fltk.h"
#include "platform/dialog_headless.h"
#include "propdesk/about_dialog.h"
#include "propdesk/area_dialog.h"
#include "propdesk/dialogue_dialog.h"
#include "propdesk/input_string_dialog.h"
#include "propdesk/propdesk_app.h"

#include <gtest/gtest.h>

#include "support/packet_records.h"
#include "support/propdesk_form_test.h"
#include "support/test_env.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Checks that every payload byte from `from` up to the payload's end is zero. Called with sizeof
// the record, it shows that nothing was written past the record.
bool payloadZeroFrom(const ipc::IpcPacket& p, size_t from)
{
    for (size_t i = from; i < ipc::IPC_PAYLOAD_SIZE; ++i)
        if (p.payload[i] != 0)
            return false;
    return true;
}

// Takes run, ui, result and packetWith from PropdeskFormTest; the tests below use them
// unqualified.
class PropdeskDialogs : public PropdeskFormTest {};

// ---- the file-name prompt

ipc::InputStringRecord prompt(const char* title, const char* filter, const std::string& text)
{
    ipc::InputStringRecord r{};
    ipc::writeText(r.title, title);
    ipc::writeText(r.filter, filter);
    ipc::writeText(r.text, text);
    return r;
}

TEST_F(PropdeskDialogs, PromptOpensWithTheOfferedTextSelectedAndAnswersWhatIsTyped)
{
    // The offered text "101.lvl" is 7 characters long and is selected whole, which is why selEnd
    // is expected to be 7.
    auto req = packetWith(prompt("Save Area", "Area Files (*.lvl)|*.lvl||", "101.lvl"));
    int value = run("-is", req, [](HeadlessSession& s) {
        DialogModel& m = s.model();
        EXPECT_EQ(m.title(), "Save Area");
        EXPECT_EQ(m.text(CInputStringDialog::IDC_TEXT), "101.lvl");
        EXPECT_EQ(m.focus(), CInputStringDialog::IDC_TEXT);
        const DialogControl* edit = m.find(CInputStringDialog::IDC_TEXT);
        EXPECT_EQ(edit->selStart, 0);
        EXPECT_EQ(edit->selEnd, 7);
        ASSERT_EQ(m.systemMenu().size(), 1u);
        EXPECT_EQ(m.systemMenu()[0].text, "&About Propdesk...");
        // The About item's command is 16 (0x10). The About test below shows which nearby values
        // also reach it.
        EXPECT_EQ(m.systemMenu()[0].command, 16u);
        EXPECT_EQ(m.icon(), DIALOG_ICON_PROGRAM);
        s.type(CInputStringDialog::IDC_TEXT, "202.lvl");
        s.pressOk();
    });
    EXPECT_EQ(value, IDOK);
    auto r = recordOf<ipc::InputStringRecord>(result);
    EXPECT_STREQ(r.text, "202.lvl");
    // The answer carries only the text: the title and filter sent in the request come back empty.
    EXPECT_STREQ(r.title, "");
    EXPECT_STREQ(r.filter, "");
    EXPECT_TRUE(payloadZeroFrom(result, sizeof r));
}

// An empty name is refused on the form itself. A message is shown, the form stays open and focus
// returns to the edit; only Cancel then ends it.
TEST_F(PropdeskDialogs, PromptOkWithEmptyEditIsRefusedOnTheFormAndCancelAnswersCancel)
{
    auto req = packetWith(prompt("Load", "", "x.lvl"));
    EXPECT_EQ(run("-is", req,
                  [](HeadlessSession& s) {
                      s.type(CInputStringDialog::IDC_TEXT, "");
                      s.pressOk();
                      EXPECT_FALSE(s.ended());
                      EXPECT_EQ(s.model().focus(), CInputStringDialog::IDC_TEXT);
                      s.pressCancel();
                  }),
              IDCANCEL);
    ASSERT_EQ(ui.messages.shown.size(), 1u);
    EXPECT_EQ(ui.messages.shown[0].text, "File: the name is empty.");

    // Closing the window answers IDCANCEL, just as the Cancel button does.
    EXPECT_EQ(run("-is", req, [](HeadlessSession& s) { s.close(); }), IDCANCEL);
    EXPECT_EQ(run("-is", req, [](HeadlessSession& s) { s.pressCancel(); }), IDCANCEL);
}

// The "..." chooser opens in data/, where the game looks for every name it is
// given, and shows each type's description once. A file picked there gives
// its bare name; any other is refused as the same name typed would be, and
// the edit keeps what was typed into it, selected.
TEST_F(PropdeskDialogs, BrowseOpensInDataAndTakesOnlyTheNamesOfFilesThere)
{
    // The scratch folder is the working directory and holds data/. The "levels" link points at
    // that same data/, to test a path that reaches it another way.
    ScratchDir dir; // the working directory, with its data/
    std::filesystem::create_directory_symlink("data", std::filesystem::path(dir.path()) / "levels");
    for (const char* name : {"305.lvl", "306.lvl", "307.lvl", "308.lvl"})
        dir.write(std::string("data/") + name, "");
    const std::string slash = "File: the name must not contain / or \\.";
    struct Case {
        std::string chosen;
        bool choose;
        const char* expected;
        std::string message;
    };
    // Paths that resolve into data/ give the bare file name, whether relative, absolute, through
    // ".." or through the link. Any other place is refused with the slash message a typed path
    // would get. Cases that are refused or cancelled keep "typed.lvl", which is 9 characters,
    // hence a selEnd of 9.
    const Case cases[] = {
        {"data/305.lvl", true, "305.lvl", ""},
        {dir.path() + "/data/306.lvl", true, "306.lvl", ""},
        {"data/old/../307.lvl", true, "307.lvl", ""},
        {"levels/308.lvl", true, "308.lvl", ""}, // through a link to data/
        {"data/old/309.lvl", true, "typed.lvl", slash},
        {"310.lvl", true, "typed.lvl", slash}, // beside data/
        {"/home/user/levels/311.lvl", true, "typed.lvl", slash},
        {"/home/user/My Levels/312.lvl", true, "typed.lvl", "File: the name must not contain blanks."},
        {"data/" + std::string(100, 'n'), true, "typed.lvl", "File: the name is longer than 99 characters."},
        {"data/ignored.lvl", false, "typed.lvl", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // The fake chooser's reply and its record of requests are reset for each case, so
        // asked.size() counts only this case's browse.
        ui.files.path = c.chosen;
        ui.files.choose = c.choose;
        ui.files.asked.clear();
        ui.messages.shown.clear();
        auto req = packetWith(prompt("Load", "Area Files (*.lvl)|*.lvl|All Files (*.*)|*.*||", "offered"));
        EXPECT_EQ(run("-is", req,
                      [&](HeadlessSession& s) {
                          s.type(CInputStringDialog::IDC_TEXT, "typed.lvl");
                          EXPECT_TRUE(s.click(CInputStringDialog::IDC_BROWSE));
                          EXPECT_FALSE(s.ended());
                          EXPECT_EQ(s.model().text(CInputStringDialog::IDC_TEXT), c.expected);
                          if (!c.message.empty()) {
                              EXPECT_EQ(s.model().focus(), CInputStringDialog::IDC_TEXT);
                              const DialogControl* edit = s.model().find(CInputStringDialog::IDC_TEXT);
                              EXPECT_EQ(edit->selStart, 0);
                              EXPECT_EQ(edit->selEnd, 9);
                          }
                          s.pressOk();
                      }),
                  IDOK);
        EXPECT_STREQ(recordOf<ipc::InputStringRecord>(result).text, c.expected);
        ASSERT_EQ(ui.files.asked.size(), 1u);
        EXPECT_EQ(ui.files.asked[0].folder, "data");
        // The chooser is asked exactly once, in "data". "All Files (*.*)" is shown as "All Files
        // (*)", and each description appears once.
        EXPECT_EQ(ui.files.shownTypes(), (std::vector<std::string>{"Area Files (*.lvl)", "All Files (*)"}));
        ASSERT_EQ(ui.messages.shown.size(), c.message.empty() ? 0u : 1u);
        if (!c.message.empty()) {
            EXPECT_EQ(ui.messages.shown[0].text, c.message);
        }
    }
}

// A picked name reaches the answer byte for byte, as the file system names
// the file, or not at all: a UTF-8 name with a character beyond ASCII, which
// the form's 8-bit text would show as other characters and carry as other
// bytes, is refused with a message that names it, and so is a file that has
// gone since the chooser listed it. A byte that begins no UTF-8 character is
// the 8-bit character the form shows for it (a typed name is written so).
TEST_F(PropdeskDialogs, BrowseTakesAPickedNameByteForByteOrRefusesItByName)
{
    ScratchDir dir;
    // A folder inside data/, so that picking a folder can be tested against picking a file.
    std::filesystem::create_directory("data/sub");
    const std::string inexact = "\" cannot be carried exactly:\nits characters beyond ASCII "
                                "would reach the game as other bytes.\nRename the file.";
    struct Case {
        std::string file;
        bool exists;
        std::string answer;
        std::string message;
    };
    // Following the test's own comment, a name whose bytes form characters beyond ASCII is refused
    // with a message naming it. A name whose bytes form no such character passes through
    // unchanged, and files that were never written are refused as missing.
    const Case cases[] = {
        {"caf\xc3\xa9.lvl", true, "typed.lvl", "File: the name \"caf\xe9.lvl" + inexact},
        {"\xe6\x97\xa5\xe6\x9c\xac.lvl", true, "typed.lvl", "File: the name \"<U+65E5><U+672C>.lvl" + inexact},
        {"\xf0\x9f\x99\x82\xe9.lvl", true, "typed.lvl", "File: the name \"<U+1F642>\xe9.lvl" + inexact},
        {"caf\xe9.lvl", true, "caf\xe9.lvl", ""},
        {"a\x80\xc3(\xed\xa0\x80.lvl", true, "a\x80\xc3(\xed\xa0\x80.lvl", ""}, // no UTF-8 character
        {"gone.lvl", false, "typed.lvl", "File: data/gone.lvl: no such file."},
        {"caf\xc3\xa9-gone.lvl", false, "typed.lvl", "File: data/caf\xe9-gone.lvl: no such file."},
        {"sub", true, "typed.lvl", "File: data/sub: is a folder, not a file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // "sub" already exists as a folder, so it is the only existing case not written as a file.
        if (c.exists && c.file != "sub")
            dir.write("data/" + c.file, "");
        // The chooser replies with an absolute path inside data/, so only the name's bytes decide
        // each case.
        ui.files.path = dir.path() + "/data/" + c.file;
        ui.messages.shown.clear();
        auto req = packetWith(prompt("Save", "Area Files (*.lvl)|*.lvl||", "offered"));
        EXPECT_EQ(run("-is", req,
                      [&](HeadlessSession& s) {
                          s.type(CInputStringDialog::IDC_TEXT, "typed.lvl");
                          EXPECT_TRUE(s.click(CInputStringDialog::IDC_BROWSE));
                          EXPECT_EQ(s.model().text(CInputStringDialog::IDC_TEXT), c.answer);
                          if (!c.message.empty()) {
                              EXPECT_EQ(s.model().focus(), CInputStringDialog::IDC_TEXT);
                              const DialogControl* edit = s.model().find(CInputStringDialog::IDC_TEXT);
                              EXPECT_EQ(edit->selStart, 0);
                              EXPECT_EQ(edit->selEnd, 9);
                          }
                          s.pressOk();
                      }),
                  IDOK);
        EXPECT_EQ(std::string(recordOf<ipc::InputStringRecord>(result).text), c.answer);
        ASSERT_EQ(ui.messages.shown.size(), c.message.empty() ? 0u : 1u);
        if (!c.message.empty()) {
            EXPECT_EQ(ui.messages.shown[0].text, c.message);
        }
    }
}

// Per the cases, a name containing any well-formed multi-byte sequence does not show as the file
// system names it. For messages, two-byte sequences become their single 8-bit byte, longer ones
// become <U+...>, and malformed bytes are copied unchanged.
TEST(DialogToolkit, FileNamesShowAsTheFileSystemNamesThemOrAreKnownNotTo)
{
    struct Case {
        std::string name;
        bool shows;
        std::string forMessage;
    };
    const Case cases[] = {
        {"305.lvl", true, "305.lvl"},
        {"", true, ""},
        {"caf\xc3\xa9", false, "caf\xe9"},                              // U+00E9, two bytes
        {"\xc2\x80", false, "\x80"},                                    // U+0080
        {"\xe2\x82\xac", false, "<U+20AC>"},                            // three bytes
        {"\xf4\x8f\xbf\xbf", false, "<U+10FFFF>"},                      // four, the last code
        {"caf\xe9", true, "caf\xe9"},                                   // a lone lead byte
        {"\xc3", true, "\xc3"},                                         // cut short at the end
        {"\xc0\xa9\xe0\x80\xaf", true, "\xc0\xa9\xe0\x80\xaf"},         // longer than needed
        {"\xed\xa0\x80", true, "\xed\xa0\x80"},                         // a surrogate
        {"\xf4\x90\x80\x80\xf5\x80", true, "\xf4\x90\x80\x80\xf5\x80"}, // beyond U+10FFFF
        {"\xe9\xc3\xa9", false, "\xe9\xe9"},                            // both kinds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textShowsFileName(c.name), c.shows);
        EXPECT_EQ(fileNameForMessage(c.name), c.forMessage);
    }
}

TEST_F(PropdeskDialogs, AboutItemOpensTheAboutBoxAndReturnsToThePrompt)
{
    // Only the command's low four bits are ignored.
    struct Case {
        unsigned command;
        bool opensAbout;
    };
    // Only the low four bits of the command are ignored, so 0x10 through 0x1F open About. Neither
    // 0x20 nor 0x10010 opens it, which shows the upper bits are compared in full.
    const Case cases[] = {{0x10, true}, {0x13, true}, {0x1F, true}, {0x20, false}, {0x10010, false}, {0xF060, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // A runner of this test's own gets two scripts in the order the forms open. The first
        // drives the prompt. The second runs only if the system command opens About while the
        // prompt is still open.
        HeadlessDialogScope local;
        auto req = packetWith(prompt("Load", "", "a"));
        local.runner.push([&](HeadlessSession& s) {
            s.sysCommand(c.command);
            EXPECT_FALSE(s.ended());
            s.pressOk();
        });
        local.runner.push([](HeadlessSession& s) {
            EXPECT_EQ(s.model().title(), "About Propdesk");
            s.pressOk();
        });
        // runPropdeskForm is called directly so that the local runner's scripts are the ones used.
        // Template 102 is the prompt and 100 the About box.
        EXPECT_EQ(runPropdeskForm("-is", req, result), IDOK);
        ASSERT_EQ(local.runner.opened().size(), c.opensAbout ? 2u : 1u);
        EXPECT_EQ(local.runner.opened()[0].templateId, 102);
        if (c.opensAbout) {
            EXPECT_EQ(local.runner.opened()[1].templateId, 100);
        }
        EXPECT_STREQ(recordOf<ipc::InputStringRecord>(result).text, "a");
    }
}

TEST_F(PropdeskDialogs, PromptRefusesNamesThatWouldNotOpenOrReadBack)
{
    struct Case {
        std::string typed;
        const char* message;
    };
    // Lengths of 100 and above are refused, while the 99-character name typed afterwards goes
    // through, so 99 is the limit. A trailing blank counts as a blank, and ".." is refused even
    // inside a name.
    const Case cases[] = {
        {std::string(1500, 'n'), "File: the name is longer than 99 characters."},
        {std::string(100, 'n'), "File: the name is longer than 99 characters."},
        {"my area.lvl", "File: the name must not contain blanks."},
        {"101.lvl ", "File: the name must not contain blanks."},
        {"sub/101.lvl", "File: the name must not contain / or \\."},
        {"sub\\101.lvl", "File: the name must not contain / or \\."},
        {"..", "File: the name must not contain \"..\"."},
        {"a..lvl", "File: the name must not contain \"..\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ui.messages.shown.clear();
        auto req = packetWith(prompt("Save File", "", "101.lvl"));
        EXPECT_EQ(run("-is", req,
                      [&](HeadlessSession& s) {
                          s.type(CInputStringDialog::IDC_TEXT, c.typed);
                          s.pressOk();
                          EXPECT_FALSE(s.ended());
                          const DialogControl* edit = s.model().find(CInputStringDialog::IDC_TEXT);
                          EXPECT_EQ(s.model().focus(), CInputStringDialog::IDC_TEXT);
                          EXPECT_EQ(edit->selStart, 0);
                          // Put right, the name goes through.
                          s.type(CInputStringDialog::IDC_TEXT, std::string(99, 'n'));
                          s.pressOk();
                      }),
                  IDOK);
        ASSERT_EQ(ui.messages.shown.size(), 1u);
        EXPECT_EQ(ui.messages.shown[0].text, c.message);
        EXPECT_EQ(std::string(recordOf<ipc::InputStringRecord>(result).text), std::string(99, 'n'));
    }
}

// ---- the area settings

TEST_F(PropdeskDialogs, NewAreaOpensWithTheEditorsDefaultsAndAnswersThemUnchanged)
{
    // File names are left empty; the other three fields carry the request's values into their
    // edits.
    ipc::AreaOptionsRecord in{};
    ipc::writeText(in.title, "New Area");
    ipc::writeText(in.datafile, "game.dat");
    ipc::writeText(in.palette, "GAME_PAL");
    ipc::writeText(in.font, "GAME_FONT");
    int value = run("-op", packetWith(in), [](HeadlessSession& s) {
        DialogModel& m = s.model();
        EXPECT_EQ(m.title(), "New Area");
        EXPECT_EQ(m.focus(), CAreaDialog::IDC_CURRENT_FILE);
        EXPECT_EQ(m.text(CAreaDialog::IDC_CURRENT_FILE), "");
        EXPECT_EQ(m.text(CAreaDialog::IDC_NEXT_FILE), "");
        EXPECT_EQ(m.text(CAreaDialog::IDC_DATAFILE), "game.dat");
        EXPECT_EQ(m.text(CAreaDialog::IDC_PALETTE), "GAME_PAL");
        EXPECT_EQ(m.text(CAreaDialog::IDC_FONT), "GAME_FONT");
        EXPECT_EQ(m.label(CAreaDialog::IDC_CURRENT_FILE), "Current File");
        // The two empty file names are refused in turn, each on its own edit.
        s.pressOk();
        EXPECT_FALSE(s.ended());
        EXPECT_EQ(m.focus(), CAreaDialog::IDC_CURRENT_FILE);
        s.type(CAreaDialog::IDC_CURRENT_FILE, "301.lvl");
        s.pressOk();
        EXPECT_FALSE(s.ended());
        EXPECT_EQ(m.focus(), CAreaDialog::IDC_NEXT_FILE);
        s.type(CAreaDialog::IDC_NEXT_FILE, "302.lvl");
        s.pressOk();
    });
    EXPECT_EQ(value, IDOK);
    ASSERT_EQ(ui.messages.shown.size(), 2u);
    EXPECT_EQ(ui.messages.shown[0].text, "Current File: the name is empty.");
    EXPECT_EQ(ui.messages.shown[1].text, "Next File: the name is empty.");
    auto r = recordOf<ipc::AreaOptionsRecord>(result);
    // The answer clears the title and keeps every other field as it was edited.
    EXPECT_STREQ(r.title, "");
    EXPECT_STREQ(r.currentFile, "301.lvl");
    EXPECT_STREQ(r.nextFile, "302.lvl");
    EXPECT_STREQ(r.datafile, "game.dat");
    EXPECT_STREQ(r.palette, "GAME_PAL");
    EXPECT_STREQ(r.font, "GAME_FONT");
}

TEST_F(PropdeskDialogs, AreaSettingsAnswerEachEditInItsOwnField)
{
    // The font name is typed at 150 characters. It is refused with a message rather than cut, and
    // 99 characters are then accepted.
    const std::string tooLong(150, 'z');
    run("-op", packetWith(ipc::AreaOptionsRecord{}), [&](HeadlessSession& s) {
        s.type(CAreaDialog::IDC_CURRENT_FILE, "a.lvl");
        s.type(CAreaDialog::IDC_NEXT_FILE, "b.lvl");
        s.type(CAreaDialog::IDC_DATAFILE, "c.dat");
        s.type(CAreaDialog::IDC_PALETTE, "P");
        s.type(CAreaDialog::IDC_FONT, tooLong);
        // A name longer than its field is refused, not cut.
        s.pressOk();
        EXPECT_FALSE(s.ended());
        EXPECT_EQ(s.model().focus(), CAreaDialog::IDC_FONT);
        s.type(CAreaDialog::IDC_FONT, tooLong.substr(0, 99));
        s.pressOk();
    });
    ASSERT_EQ(ui.messages.shown.size(), 1u);
    EXPECT_EQ(ui.messages.shown[0].text, "Font: the name is longer than 99 characters.");
    auto r = recordOf<ipc::AreaOptionsRecord>(result);
    EXPECT_STREQ(r.currentFile, "a.lvl");
    EXPECT_STREQ(r.nextFile, "b.lvl");
    EXPECT_STREQ(r.datafile, "c.dat");
    EXPECT_STREQ(r.palette, "P");
    EXPECT_EQ(std::string(r.font), tooLong.substr(0, 99));
    EXPECT_TRUE(payloadZeroFrom(result, sizeof r));
}

// ---- the dialogue form

ipc::DialogueRecord dialogue(const char* title, bool disabled, const std::string& text)
{
    // Builds a dialogue request; the bool becomes a disabled flag of 1 or 0.
    ipc::DialogueRecord r{};
    ipc::writeText(r.title, title);
    r.disabled = disabled ? 1 : 0;
    ipc::writeText(r.text, text);
    return r;
}

// A disabled dialogue opens unticked with its script edit disabled, and typing there fails.
// Ticking the box enables the edit again, and the kept script comes back unchanged.
TEST_F(PropdeskDialogs, DisabledDialogueOpensUntickedWithTheScriptKeptAndTickingEnablesIt)
{
    auto req = packetWith(dialogue("Area Dialogue", true, "Hello\r\nthere;\r\n"));
    int value = run("-d", req, [](HeadlessSession& s) {
        DialogModel& m = s.model();
        EXPECT_EQ(m.title(), "Area Dialogue");
        EXPECT_FALSE(m.checked(CDialogueDialog::IDC_DIALOGUE_ENABLED));
        EXPECT_FALSE(m.enabled(CDialogueDialog::IDC_SCRIPT));
        EXPECT_EQ(m.text(CDialogueDialog::IDC_SCRIPT), "Hello\r\nthere;\r\n");
        EXPECT_FALSE(s.type(CDialogueDialog::IDC_SCRIPT, "refused"));
        ASSERT_TRUE(s.click(CDialogueDialog::IDC_DIALOGUE_ENABLED));
        EXPECT_TRUE(m.enabled(CDialogueDialog::IDC_SCRIPT));
        s.pressOk();
    });
    EXPECT_EQ(value, IDOK);
    auto r = recordOf<ipc::DialogueRecord>(result);
    EXPECT_EQ(r.disabled, 0);
    // A semicolon is appended even though the script already ends with ";\r\n".
    EXPECT_STREQ(r.text, "Hello\r\nthere;\r\n;");
    EXPECT_STREQ(r.title, "");
}

TEST_F(PropdeskDialogs, DialogueScriptComesBackEndedByOneSemicolon)
{
    struct Case {
        std::string typed;
        bool untick;
        std::string expected;
        uint8_t disabled;
    };
    // An empty script answers ";". Unticking sets disabled to 1 but keeps the text. Typing 3200
    // characters gives 2998 of them plus the semicolon, so an over-long script is cut rather than
    // refused, unlike the file names.
    const Case cases[] = {
        {"first line\r\nsecond line", false, "first line\r\nsecond line;", 0},
        {"", false, ";", 0},
        {"kept while off", true, "kept while off;", 1},
        {std::string(3200, 'q'), false, std::string(2998, 'q') + ";", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 20));
        run("-d", packetWith(dialogue("D", false, "")), [&](HeadlessSession& s) {
            EXPECT_TRUE(s.model().checked(CDialogueDialog::IDC_DIALOGUE_ENABLED));
            s.type(CDialogueDialog::IDC_SCRIPT, c.typed);
            if (c.untick)
                s.click(CDialogueDialog::IDC_DIALOGUE_ENABLED);
            s.pressOk();
        });
        auto r = recordOf<ipc::DialogueRecord>(result);
        EXPECT_EQ(r.disabled, c.disabled);
        EXPECT_EQ(ipc::readText(r.text), c.expected);
    }
}

// ---- the toolkit underneath

TEST(DialogToolkit, IntegerCheckAcceptsOnlyASignedIntegerWithBlanksAround)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // A sign and surrounding C-locale blanks, including tab, CR and LF, are accepted. Anything
    // outside the int range, or a blank between the digits, fails.
    const Case cases[] = {
        {"12", true, 12},
        {" -3 ", true, -3},
        {"+7", true, 7},
        {"0", true, 0},
        {"abc", false, 0},
        {"", false, 0},
        {"  ", false, 0},
        {"1x", false, 0},
        {"-", false, 0},
        {"1 2", false, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"99999999999999999999", false, 0},
        {"\t5\r\n", true, 5},
        {"\xa0"
         "5",
         false, 0}, // the C locale's blanks only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int v = 0;
        EXPECT_EQ(parseDialogInt(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

// A small form with a number, a text, a list and a check box.
class NumberForm : public CDialog {
public:
    // Control ids 10 and 11 are edits, 12 is a drop list and 13 is a check box. The fields below
    // are bound to them in DoDataExchange.
    static const DialogTemplate& tpl()
    {
        static const DialogTemplate t{900,
                                      "Numbers",
                                      100,
                                      60,
                                      false,
                                      {
                                          {10, DialogControlKind::Edit, "", 5, 5, 40, 12},
                                          {11, DialogControlKind::Edit, "", 5, 20, 40, 12},
                                          {12, DialogControlKind::DropList, "", 50, 5, 40, 50},
                                          {13, DialogControlKind::CheckBox, "On", 50, 20, 40, 10},
                                          {IDOK, DialogControlKind::DefaultButton, "OK", 5, 40, 30, 12},
                                          {IDCANCEL, DialogControlKind::Button, "Cancel", 40, 40, 30, 12},
                                      }};
        return t;
    }
    NumberForm() : CDialog(tpl()) {}
    // Starting values: number 5 shows as "5", choice 1 selects row "b", and on 1 ticks the box.
    int number = 5, choice = 1, on = 1;
    std::string name = "n";

protected:
    bool OnInitDialog() override
    {
        // The list's three rows are set before the base initialisation runs, and the tests then
        // see row 1 selected when the form opens.
        model().setItems(12, {"a", "b", "c"});
        return CDialog::OnInitDialog();
    }
    // Binds each control id to its field; the second test below relies on these bindings to read
    // values back after OK.
    void DoDataExchange(std::vector<DialogBinding>& t) override
    {
        t.push_back(bindInt(10, number));
        t.push_back(bindText(11, name));
        t.push_back(bindList(12, choice));
        t.push_back(bindCheck(13, on));
    }
};

// An integer that fails the check shows DIALOG_INT_MESSAGE, keeps the form open and selects the
// bad text ("abc", so 0 to 3). Once corrected, every field reads back on the next OK.
TEST(DialogToolkit, FailedIntegerCheckShowsAMessageSelectsTheEditAndKeepsTheDialogOpen)
{
    HeadlessDialogScope ui;
    NumberForm form;
    ui.runner.push([](HeadlessSession& s) {
        DialogModel& m = s.model();
        EXPECT_EQ(m.text(10), "5");
        EXPECT_EQ(m.selection(12), 1);
        EXPECT_TRUE(m.checked(13));
        s.type(10, "abc");
        s.type(11, "later");
        s.pressOk();
        EXPECT_FALSE(s.ended());
        EXPECT_EQ(m.focus(), 10);
        EXPECT_EQ(m.find(10)->selStart, 0);
        EXPECT_EQ(m.find(10)->selEnd, 3);
        s.type(10, " -42");
        s.select(12, 2);
        s.click(13);
        s.pressOk();
    });
    EXPECT_EQ(form.DoModal(), IDOK);
    ASSERT_EQ(ui.messages.shown.size(), 1u);
    EXPECT_EQ(ui.messages.shown[0].text, DIALOG_INT_MESSAGE);
    EXPECT_EQ(form.number, -42);
    EXPECT_EQ(form.name, "later");
    EXPECT_EQ(form.choice, 2);
    EXPECT_EQ(form.on, 0);
}

// Choice 7 lies beyond the three rows, so nothing is selected. Row 3 does not exist (rows run 0 to
// 2), so selecting it fails, and the list reads back as -1.
TEST(DialogToolkit, ListPositionOutsideTheItemsShowsNoSelectionAndReadsBackAsMinusOne)
{
    HeadlessDialogScope ui;
    NumberForm form;
    form.choice = 7;
    ui.runner.push([](HeadlessSession& s) {
        EXPECT_EQ(s.model().selection(12), -1);
        EXPECT_FALSE(s.select(12, 3)); // no such row
        s.pressOk();
    });
    EXPECT_EQ(form.DoModal(), IDOK);
    EXPECT_EQ(form.choice, -1);
}

TEST(DialogToolkit, DialogThatIsNotEndedAndNoRunnerBothFail)
{
    {
        HeadlessDialogScope ui;
        NumberForm form;
        // With no script pushed, the headless run leaves the form open, and DoModal gives -1.
        EXPECT_EQ(form.DoModal(), -1); // the script-less run leaves it open
    }
    DialogServices none;
    // The current services are saved and restored, so later tests get the headless or real
    // services back.
    DialogServices before = dialogServices();
    setDialogServices(none);
    NumberForm form;
    EXPECT_EQ(form.DoModal(), -1);
    EXPECT_EQ(showMessageBox("x", "y"), 0);
    setDialogServices(before);
}

TEST(DialogToolkit, FileFilterSplitsIntoDescriptionAndPatternPairs)
{
    struct Case {
        const char* filter;
        size_t pairs;
        const char* firstPattern;
    };
    // A filter without the closing "||" yields no pairs at all, even when a complete description
    // and pattern precede it.
    const Case cases[] = {
        {"Area Files (*.1)|*.1|All Files (*.*)|*.*||", 2, "*.1"},
        {"Animation Files (*.ani)|*.ani|All Files (*.*)|*.*||", 2, "*.ani"},
        {"Only (*.a)|*.a||", 1, "*.a"},
        {"No end (*.b)|*.b", 0, ""},
        {"Dangling|", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        auto pairs = parseFileFilter(c.filter);
        ASSERT_EQ(pairs.size(), c.pairs);
        if (c.pairs) {
            EXPECT_EQ(pairs[0].second, c.firstPattern);
        }
    }
}

// The chooser adds each type's pattern to its name, so a description that
// already ends with it loses it there; other descriptions keep every word.
TEST(DialogToolkit, FileTypesShowEachDescriptionOnceWithTheChoosersPattern)
{
    struct Case {
        const char* filter;
        std::vector<std::string> shown;
        const char* fltk;
    };
    // A description that already ends with "(pattern)" has it dropped in the FLTK string. Several
    // patterns are joined inside braces, and "*.*" becomes "*" so that files without a dot match.
    const Case cases[] = {
        {"Area Files (*.1)|*.1|All Files (*.*)|*.*||",
         {"Area Files (*.1)", "All Files (*)"},
         "Area Files \t*.1\nAll Files \t*"}, // "*.*" is every file, also one without a dot
        {"Textures|*.txt||", {"Textures (*.txt)"}, "Textures \t*.txt"},
        {"Pics (*.bmp;*.pcx)|*.bmp;*.pcx||", {"Pics ({*.bmp,*.pcx})"}, "Pics \t{*.bmp,*.pcx}"},
        {"Any|*.txt;*.*||", {"Any ({*.txt,*})"}, "Any \t{*.txt,*}"},
        {"Areas (levels)|*.lvl||", {"Areas (levels) (*.lvl)"}, "Areas (levels) \t*.lvl"},
        {"(*.lvl)|*.lvl||", {"(*.lvl)"}, "\t*.lvl"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        std::vector<std::string> shown;
        for (const FileType& type : fileTypesOf(c.filter))
            shown.push_back(type.shown());
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(fltkFilterFor(fileTypesOf(c.filter)), c.fltk);
    }
}

TEST(DialogToolkit, EightBitTextSurvivesTheWidgetsUtf8)
{
    std::string all;
    for (int ch = 1; ch < 256; ++ch)
        all += static_cast<char>(ch);
    std::string utf8 = textToUtf8(all);
    // Bytes 1 to 127 take one UTF-8 byte each and bytes 128 to 255 take two, so 127 + 256 = 383.
    EXPECT_EQ(utf8.size(), 127u + 2 * 128u); // every upper byte takes two
    EXPECT_EQ(textFromUtf8(utf8), all);
    EXPECT_EQ(textToUtf8("caf\xe9"), "caf\xc3\xa9");
    // A character with no 8-bit form reads back as "?", while the ASCII character after it is
    // kept.
    EXPECT_EQ(textFromUtf8("\xe2\x82\xac"
                           "5"),
              "?5"); // no 8-bit form
    EXPECT_EQ(textFromUtf8(""), "");
}

} // namespace
