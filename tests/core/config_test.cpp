/*
 * Tests Config's key table. parse splits text into key=value entries by the rules the cases spell
 * out. getString and getInt leave their output untouched when a key is absent. Config::create
 * reads cfg/game.1 once. A file that is not text, or that is larger than 1 MiB, gives an empty
 * table, with the reason kept in problem and printed on standard error. The fixture makes one
 * Config per test, and the ConfigFileTest tests create and destroy their own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

#include "runtime/core/config.h"
#include "support/test_env.h"

namespace {

class ConfigTest : public testing::Test {
protected:
    void SetUp() override { config = Config::create(); }
    void TearDown() override { Config::destroy(); }
    Config* config = nullptr;
};

// When found is false, the output must still hold the sentinel "unchanged".
struct ParseCase {
    const char* name;
    std::string text;
    std::string key;
    bool found;
    std::string value;
};

// A key runs up to the first "=" with its blanks kept. After a blank line the key gains the line
// end ("\nY"). A comment without "=" joins the next line into one key starting with "#", which is
// dropped with it.
TEST_F(ConfigTest, KeysRunToTheNextEqualsSignAndValuesToTheLineEnd)
{
    // The 300-character key is cut to its first 255; the next entry still reads normally.
    const std::string longKey(300, 'K');
    const ParseCase cases[] = {
        {"plain", "GAME_FONT=FONT_A\n", "GAME_FONT", true, "FONT_A"},
        {"blank before =", "A = b\n", "A ", true, " b"},
        {"key without its blank", "A = b\n", "A", false, ""},
        {"second = belongs to the value", "K=v=w\n", "K", true, "v=w"},
        {"after a blank line", "X=1\n\nY=2\n", "Y", false, ""},
        {"blank line joins the next key", "X=1\n\nY=2\n", "\nY", true, "2"},
        {"comment with =", "#c=1\nZ=3\n", "Z", true, "3"},
        {"comment with = is dropped", "#c=1\nZ=3\n", "#c", false, ""},
        {"comment without = swallows the next key", "#note\nZ=3\nW=4\n", "Z", false, ""},
        {"and the entry after that is read", "#note\nZ=3\nW=4\n", "W", true, "4"},
        {"empty value", "E=\nF=ok\n", "E", false, ""},
        {"entry after an empty value", "E=\nF=ok\n", "F", true, "ok"},
        {"line beginning with =", "=v\nG=1\n", "G", true, "1"},
        {"last occurrence wins", "S=1\nS=2\n", "S", true, "2"},
        {"last line without line end", "A=1\nL=last", "L", true, "last"},
        {"CR LF reads like LF", "A=1\r\nB=2\r\n", "A", true, "1"},
        {"CR LF second line", "A=1\r\nB=2\r\n", "B", true, "2"},
        {"trailing blanks are kept", "T=x  \n", "T", true, "x  "},
        {"keys are case-sensitive", "abc=1\n", "ABC", false, ""},
        {"long key is cut to 255", longKey + "=v\nN=1\n", std::string(255, 'K'), true, "v"},
        {"entry after a long key", longKey + "=v\nN=1\n", "N", true, "1"},
    };
    for (const ParseCase& c : cases) {
        config->parse(c.text);
        // A sentinel that must survive a miss, showing that getString writes nothing then.
        std::string out = "unchanged";
        bool found = config->getString(c.key.c_str(), out);
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(out, c.found ? c.value : "unchanged") << c.name;
    }
}

TEST_F(ConfigTest, EmptyEntriesAreNeverStored)
{
    // Empty keys ("=", "=x"), an empty value ("E="), a comment and a blank line each leave no
    // entry.
    config->parse("=\n=x\nE=\n#=1\n\n");
    EXPECT_TRUE(config->entries.empty());
}

TEST_F(ConfigTest, IntegersConvertLikeAtoi)
{
    // Like atoi, a leading blank is skipped, reading stops at the first non-digit and a non-number
    // gives 0. Unlike plain atoi, values beyond int saturate: 12345678901 gives INT_MAX.
    config->parse("V1=300\nV2=-5\nV3=loud\nV4= 12x\nV5=+7\n"
                  "BIG=99999999999999999999\nSMALL=-99999999999999999999\nEDGE=2147483647\nLONG=12345678901\n");
    const struct {
        const char* key;
        int value;
    } cases[] = {{"V1", 300},      {"V2", -5},         {"V3", 0},         {"V4", 12},       {"V5", 7},
                 {"BIG", INT_MAX}, {"SMALL", INT_MIN}, {"EDGE", INT_MAX}, {"LONG", INT_MAX}};
    for (const auto& c : cases) {
        int out = 99;
        // getInt reports true even for "loud", which converts to 0.
        EXPECT_TRUE(config->getInt(c.key, out)) << c.key;
        EXPECT_EQ(out, c.value) << c.key;
    }
    int out = 42;
    EXPECT_FALSE(config->getInt("MISSING", out));
    EXPECT_EQ(out, 42);
}

TEST(ConfigFileTest, ReadsCfgGameOneAtCreation)
{
    ScratchDir dir;
    Config::destroy();
    Config* empty = Config::create();
    EXPECT_TRUE(empty->entries.empty()) << "missing file gives an empty table";
    Config::destroy();

    // A CR LF line end and a last line without a line end must both read.
    dir.write("cfg/game.1", "TITLE_DAT=title.dat\r\nMIDI_VOLUME=200");
    Config* config = Config::create();
    std::string name;
    int volume = 0;
    EXPECT_TRUE(config->getString("TITLE_DAT", name));
    EXPECT_EQ(name, "title.dat");
    EXPECT_TRUE(config->getInt("MIDI_VOLUME", volume));
    EXPECT_EQ(volume, 200);

    // The file is read once: later changes are not seen.
    dir.write("cfg/game.1", "TITLE_DAT=other.dat\n");
    EXPECT_TRUE(config->getString("TITLE_DAT", name));
    EXPECT_EQ(name, "title.dat");
    Config::destroy();
    Config::destroy(); // tolerated
}

// A cfg/game.1 that is not a configuration gives an empty table, says why on
// standard error and keeps the reason for the screens to tell. One far
// larger than any configuration (1 GiB, sparse) is refused unread.
TEST(ConfigFileTest, FilesThatAreNoConfigurationAreRefusedWithTheirReason)
{
    // size grows the file with zero bytes or cuts it. The 20-byte text "TITLE_DAT=title.dat\n"
    // puts the first zero at offset 20. 1 MiB itself is still read, so that case fails as not
    // text, while one byte more is refused as too large.
    const struct {
        const char* what;
        std::string text;
        long long size; // the file is cut or grown to this size; -1 keeps the text's
        const char* problem;
        const char* said; // the end of standard error's line
    } cases[] = {
        {"a zero byte", std::string("TITLE_DAT=title.dat\n\0\x01\x02=x\n", 26), -1, "not a text file",
         "not a text file (a zero byte at offset 20)\n"},
        {"1 GiB", "TITLE_DAT=title.dat\n", 1LL << 30, "too large",
         "refused: 1073741824 bytes, larger than any configuration can be (at most 1048576)\n"},
        {"one byte over the bound", "TITLE_DAT=title.dat\n", (1LL << 20) + 1, "too large",
         "refused: 1048577 bytes, larger than any configuration can be (at most 1048576)\n"},
        {"at the bound", "TITLE_DAT=title.dat\n", 1LL << 20, "not a text file",
         "not a text file (a zero byte at offset 20)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("cfg/game.1", c.text);
        if (c.size >= 0) {
            // truncate with a larger size makes a sparse file, so the 1 GiB case costs no disk.
            ASSERT_EQ(truncate("cfg/game.1", static_cast<off_t>(c.size)), 0);
        }
        Config::destroy();
        // The rise in bytesRead across create must stay under 2 MiB, showing that an oversized
        // file is refused without being read through.
        const long long before = bytesRead();
        testing::internal::CaptureStderr();
        Config* config = Config::create();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_LT(bytesRead() - before, (2LL << 20)) << "no more than the bound is read";
        EXPECT_TRUE(config->entries.empty());
        EXPECT_EQ(config->problem, c.problem);
        // The message names the folder where the file was looked for.
        EXPECT_EQ(said, "game: cannot read the configuration cfg/game.1 (looked for in " + dir.path() + "): " + c.said);
        Config::destroy();
    }
    // A configuration that reads leaves no reason.
    ScratchDir dir;
    // After the refusals, a good file must clear the reason and give its one entry.
    dir.write("cfg/game.1", "TITLE_DAT=title.dat\n");
    Config* config = Config::create();
    EXPECT_EQ(config->problem, "");
    EXPECT_EQ(config->entries.size(), 1u);
    Config::destroy();
}

} // namespace
