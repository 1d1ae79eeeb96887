#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/core/text_io.h"
#include "runtime/core/types.h"
#include "support/test_env.h"

using namespace textio;

TEST(TextIo, WordsStopAtTheEndAndCrLfReadsLikeLf)
{
    std::istringstream in("ONE two\r\n3\r\n\r\n");
    std::string w;
    ASSERT_TRUE(readWord(in, w));
    EXPECT_EQ(w, "ONE");
    ASSERT_TRUE(readWord(in, w));
    EXPECT_EQ(w, "two");
    int v = 0;
    ASSERT_TRUE(readInt(in, v));
    EXPECT_EQ(v, 3);
    EXPECT_FALSE(readWord(in, w));
    EXPECT_EQ(w, "");
    EXPECT_FALSE(readInt(in, v));
}

TEST(TextIo, IntegersReadLikeTheStreamOperator)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"42", true, 42},
        {"-7", true, -7},
        {"+5", true, 5},
        {"12abc", true, 12},
        {"abc", false, 0},
        {"-", false, 0},
        {"99999999999", true, 2147483647},
        {"-99999999999", true, -2147483647 - 1},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        int v = -1;
        EXPECT_EQ(readInt(in, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(TextIo, AFailedNumberFailsEveryLaterRead)
{
    std::istringstream in("x 5 WORD");
    int v;
    EXPECT_FALSE(readInt(in, v));
    std::string w;
    EXPECT_FALSE(readWord(in, w));
    EXPECT_FALSE(readInt(in, v));
}

TEST(TextIo, LinesDropTheirCarriageReturn)
{
    std::istringstream in("KEY=value\r\nnext\n");
    std::string line;
    ASSERT_TRUE(readLine(in, line));
    EXPECT_EQ(line, "KEY=value");
    ASSERT_TRUE(readLine(in, line));
    EXPECT_EQ(line, "next");
    EXPECT_FALSE(readLine(in, line));
}

TEST(TextIo, WritableWordsAndBareNames)
{
    EXPECT_TRUE(isWritableWord("hero.ani"));
    EXPECT_FALSE(isWritableWord(""));
    EXPECT_FALSE(isWritableWord("two words"));
    EXPECT_FALSE(isWritableWord("tab\t"));

    EXPECT_TRUE(isBareName("101.lvl"));
    for (const char* bad : {"", "../cfg/game.1", "a/b", "a\\b", ".."})
        EXPECT_FALSE(isBareName(bad)) << bad;
}

TEST(TextIo, OnlyRegularFilesUnderTheFolderOpen)
{
    ScratchDir dir;
    dir.write("data/a.txt", "x");
    ::mkdir("data/sub", 0755);
    std::ifstream in;
    EXPECT_TRUE(openForRead(in, "data", "a.txt"));
    std::ifstream dirIn;
    EXPECT_FALSE(openForRead(dirIn, "data", "sub"));
    std::ifstream missing;
    EXPECT_FALSE(openForRead(missing, "data", "none.txt"));
    std::ifstream up;
    EXPECT_FALSE(openForRead(up, "data", "../data/a.txt"));
    std::ifstream empty;
    EXPECT_FALSE(openForRead(empty, "data", ""));
}

TEST(TextIo, AFailedSaveLeavesTheOldFile)
{
    ScratchDir dir;
    dir.write("data/area.lvl", "old");
    EXPECT_FALSE(saveAtomically("data/area.lvl", [](std::ostream& o) {
        o << "half";
        return false;
    }));
    EXPECT_EQ(dir.read("data/area.lvl"), "old");
    EXPECT_FALSE(dir.exists("data/area.lvl.tmp"));

    EXPECT_TRUE(saveAtomically("data/area.lvl", [](std::ostream& o) {
        o << "new";
        return true;
    }));
    EXPECT_EQ(dir.read("data/area.lvl"), "new");

    // A folder that does not exist cannot be written.
    EXPECT_FALSE(saveAtomically("nowhere/area.lvl", [](std::ostream& o) { return true; }));
    // A directory in the file's place is never replaced.
    ::mkdir("data/dir.lvl", 0755);
    EXPECT_FALSE(saveAtomically("data/dir.lvl", [](std::ostream& o) { return true; }));
}

// A save killed before its rename leaves "<target>.tmp-XXXXXX" beside the
// target. The next save of that file removes those of its own naming, and
// nothing else: not another file's, not one of another length or letters,
// not a link or a folder of that name, not one in another folder.
TEST(TextIo, TemporariesOfAKilledSaveAreRemovedAtTheNextSave)
{
    ScratchDir dir;
    dir.write("data/area.lvl", "old");
    for (const char* left : {"data/area.lvl.tmp-Ab3xY9", "data/area.lvl.tmp-000000"})
        dir.write(left, "half");
    const char* kept[] = {"data/area.lvl.tmp-abcde",   "data/area.lvl.tmp-abcdefg", "data/area.lvl.tmp-ab_cde",
                          "data/other.lvl.tmp-ABCDEF", "cfg/area.lvl.tmp-QQQQQQ",   "data/area.lvl.tmp-ABCDEF.bak",
                          "data/xarea.lvl.tmp-ABCDEF"};
    for (const char* other : kept)
        dir.write(other, "someone else's");
    ASSERT_EQ(::symlink("area.lvl", "data/area.lvl.tmp-LINKED"), 0);
    ASSERT_EQ(::mkdir("data/area.lvl.tmp-FOLDER", 0755), 0);

    EXPECT_TRUE(saveAtomically("data/area.lvl", [](std::ostream& o) {
        o << "new";
        return true;
    }));
    EXPECT_EQ(dir.read("data/area.lvl"), "new");
    EXPECT_FALSE(dir.exists("data/area.lvl.tmp-Ab3xY9"));
    EXPECT_FALSE(dir.exists("data/area.lvl.tmp-000000"));
    for (const char* other : kept)
        EXPECT_TRUE(dir.exists(other)) << other;
    struct stat st;
    EXPECT_EQ(::lstat("data/area.lvl.tmp-LINKED", &st), 0);
    EXPECT_EQ(::lstat("data/area.lvl.tmp-FOLDER", &st), 0);

    // Through a link the temporaries lie beside the file it points to.
    dir.write("cfg/real.sav", "old");
    dir.write("cfg/real.sav.tmp-k1LLed", "half");
    ASSERT_EQ(::symlink("../cfg/real.sav", "data/link.sav"), 0);
    EXPECT_EQ(removeLeftTemporaries("data/link.sav"), 1);
    EXPECT_FALSE(dir.exists("cfg/real.sav.tmp-k1LLed"));
    EXPECT_EQ(dir.read("cfg/real.sav"), "old");
    // A target not there yet: its temporaries go all the same.
    dir.write("cfg/new.sav.tmp-AAAAAA", "half");
    EXPECT_EQ(removeLeftTemporaries("cfg/new.sav"), 1);
}

// A failed save says why, in the C library's words where it has them.
TEST(TextIo, FailedSavesSayWhy)
{
    ScratchDir dir;
    ASSERT_EQ(::mkdir("data/folder.sav", 0755), 0);
    ASSERT_EQ(::mkfifo("data/fifo.sav", 0644), 0);
    dir.write("data/protected.sav", "old");
    ASSERT_EQ(::chmod("data/protected.sav", 0444), 0);
    ASSERT_EQ(::mkdir("data/shut", 0755), 0);
    ASSERT_EQ(::chmod("data/shut", 0555), 0);
    const struct {
        const char* path;
        bool contentFails;
        const char* why;
    } cases[] = {
        {"data/folder.sav", false, "Is a directory"},
        // A FIFO is never opened: nothing waits for a reader.
        {"data/fifo.sav", false, "not a regular file"},
        {"data/protected.sav", false, "Permission denied"},
        // Left alone also by a user who passes every permission check.
        {"data/shut/new.sav", false, "Permission denied"},
        {"nowhere/new.sav", false, "No such file or directory"},
        {"data/fresh.sav", true, "its content could not be made"},
    };
    for (const auto& c : cases) {
        std::string why;
        const bool fails = c.contentFails;
        EXPECT_FALSE(saveAtomically(
            c.path,
            [fails](std::ostream& o) {
                o << "new";
                return !fails;
            },
            &why))
            << c.path;
        EXPECT_EQ(why, c.why) << c.path;
    }
    EXPECT_EQ(dir.read("data/protected.sav"), "old");
    ::chmod("data/shut", 0755);
}

TEST(TextIo, SavesGoThroughLinksToTheirTargets)
{
    ScratchDir dir;
    auto save = [](const char* path) {
        return saveAtomically(path, [](std::ostream& o) {
            o << "new";
            return true;
        });
    };
    // A relative link counts from its own folder, through a chain of links.
    dir.write("cfg/real.txt", "old");
    ASSERT_EQ(::symlink("../cfg/real.txt", "data/middle.txt"), 0);
    ASSERT_EQ(::symlink("middle.txt", "data/first.txt"), 0);
    EXPECT_TRUE(save("data/first.txt"));
    EXPECT_EQ(dir.read("cfg/real.txt"), "new");
    struct stat st;
    ASSERT_EQ(::lstat("data/first.txt", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A link to a name not there yet creates it; a loop of links is refused.
    ASSERT_EQ(::symlink("fresh.txt", "data/dangling.txt"), 0);
    EXPECT_TRUE(save("data/dangling.txt"));
    EXPECT_EQ(dir.read("data/fresh.txt"), "new");
    ASSERT_EQ(::symlink("loop_b", "data/loop_a"), 0);
    ASSERT_EQ(::symlink("loop_a", "data/loop_b"), 0);
    EXPECT_FALSE(save("data/loop_a"));

    // A new file gets the mode a plain create gives it.
    const mode_t mask = ::umask(022);
    EXPECT_TRUE(save("data/plain.txt"));
    ::umask(mask);
    ASSERT_EQ(::stat("data/plain.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(Types, FileWordsRoundTripAndUnknownWordsFallBack)
{
    for (int i = 0; i <= 17; ++i) {
        auto t = static_cast<SpriteType>(i);
        EXPECT_EQ(spriteTypeFromName(spriteTypeName(t)), t);
    }
    EXPECT_EQ(spriteTypeFromName("TILTBLOCKX"), SpriteType::UNKNOWN);
    EXPECT_EQ(cellTypeFromWord("x"), CellType::FREE);
    EXPECT_EQ(cellTypeFromWord("D"), CellType::DOOR);
    EXPECT_EQ(directionFromName("ALL", Direction::NONE), Direction::ANY);
    EXPECT_EQ(directionFromName("up", Direction::DOWN), Direction::DOWN);
    EXPECT_STREQ(flipModeName(FlipMode::VH), "VH");
    EXPECT_EQ(textureTypeFromName("P", TextureType::NORMAL), TextureType::PRIORITY);
}
