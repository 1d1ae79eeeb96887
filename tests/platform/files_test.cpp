/*
 * Tests the platform file layer against real files and POSIX calls. Each test builds files inside
 * a ScratchDir under relative "data/..." paths, and the last check expects the working folder to
 * be that scratch folder. The writeWhole tests check that the old file stays whole until the new
 * bytes are ready, that a failed write changes nothing, that symlinks are followed, and that
 * leftover temporaries are removed. The other tests cover bounded readWhole, folder listing with
 * entry kinds, and telling paths apart without opening them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "support/test_env.h"

using platform::EntryKind;
using platform::ReadWhole;

namespace {

// Returns the permission bits plus setuid, setgid and sticky, since 07777 masks out the file type;
// gives 0 when stat fails.
mode_t modeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sorts the names so comparisons don't depend on directory order; listFolder's result is ignored,
// so a folder that can't be listed gives an empty vector.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<platform::FolderEntry> entries;
    platform::listFolder(folder, entries);
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(Files, WholeWriteReplacesTheOldFileOnlyOnceTheNewOneIsComplete)
{
    ScratchDir dir;
    dir.write("data/a.txt", "old text\n");
    // 0640 differs from the 0644 a fresh create gets under umask 022, so the later mode check
    // proves the old file's mode was copied.
    ASSERT_EQ(::chmod("data/a.txt", 0640), 0);

    // While the new content is made, the old file is still whole and no
    // other file is in the folder yet.
    std::string seenDuring;
    std::vector<std::string> namesDuring;
    ASSERT_TRUE(platform::writeWhole("data/a.txt", [&](std::string& bytes) {
        seenDuring = dir.read("data/a.txt");
        namesDuring = namesIn("data");
        // Ten bytes with an embedded NUL and CRLF, built with an explicit length, check that the
        // write is byte-exact and doesn't stop at NUL.
        bytes = std::string("new\0text\r\n", 10);
        return true;
    }));
    EXPECT_EQ(seenDuring, "old text\n");
    EXPECT_EQ(namesDuring, std::vector<std::string>{"a.txt"});
    EXPECT_EQ(dir.read("data/a.txt"), std::string("new\0text\r\n", 10));
    EXPECT_EQ(modeOf("data/a.txt"), 0640u) << "the old file's mode is kept";
    EXPECT_EQ(namesIn("data"), std::vector<std::string>{"a.txt"}) << "no temporary is left";

    // A new file gets the mode an ordinary create would give it.
    const mode_t mask = ::umask(022);
    // With umask 022, an ordinary create of 0666 gives 0644; the umask is restored right after so
    // other tests see the old one.
    EXPECT_TRUE(platform::writeWhole("data/b.txt", std::string("b")));
    ::umask(mask);
    EXPECT_EQ(modeOf("data/b.txt"), 0644u);
}

TEST(Files, AFailedWholeWriteLeavesTheOldFileAsItWas)
{
    ScratchDir dir;
    dir.write("data/a.txt", "old text\n");
    dir.write("data/locked.txt", "locked\n");
    ASSERT_EQ(::chmod("data/locked.txt", 0444), 0);
    ASSERT_EQ(::mkdir("data/folder", 0755), 0);

    struct Case {
        const char* path;
        bool contentMade;
        const char* why;
    };
    const Case cases[] = {
        {"data/a.txt", false, "its content could not be made"},
        // Refused before its content is made: write-protected (also for a
        // user the permission checks let through), a folder, no folder.
        {"data/locked.txt", true, nullptr},
        {"data/folder", true, nullptr},
        {"data/none/a.txt", true, nullptr},
    };
    // Only the first case refuses inside the callback, and its reason text must come back
    // unchanged. In every other case writeWhole must refuse before asking for content, and must
    // still fill in a reason.
    for (const Case& c : cases) {
        const std::string before = dir.read(c.path);
        bool asked = false;
        std::string why;
        EXPECT_FALSE(platform::writeWhole(
            c.path,
            [&](std::string& bytes) {
                asked = true;
                bytes = "replaced";
                return c.contentMade;
            },
            &why))
            << c.path;
        EXPECT_EQ(dir.read(c.path), before) << c.path;
        EXPECT_FALSE(why.empty()) << c.path;
        if (c.why) {
            EXPECT_EQ(why, c.why);
        } else {
            EXPECT_FALSE(asked) << c.path << ": content made for a file that cannot be replaced";
        }
    }
    // No temporary remains from any failed case, and the locked file and folder are untouched.
    EXPECT_EQ(namesIn("data"), (std::vector<std::string>{"a.txt", "folder", "locked.txt"}));
    ::chmod("data/locked.txt", 0644);
}

TEST(Files, WholeWriteGoesThroughLinksAndLeavesThemLinks)
{
    ScratchDir dir;
    dir.write("data/target.txt", "old\n");
    // Two hops, link.txt to hop.txt to target.txt: the bytes must land on target.txt, and lstat
    // then checks both names are still links rather than replaced files.
    ASSERT_EQ(::symlink("target.txt", "data/hop.txt"), 0);
    ASSERT_EQ(::symlink("hop.txt", "data/link.txt"), 0);
    ASSERT_TRUE(platform::writeWhole("data/link.txt", std::string("new\n")));
    EXPECT_EQ(dir.read("data/target.txt"), "new\n");
    struct stat st;
    ASSERT_EQ(::lstat("data/link.txt", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::lstat("data/hop.txt", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A loop of links names no file.
    ASSERT_EQ(::symlink("loop2", "data/loop1"), 0);
    ASSERT_EQ(::symlink("loop1", "data/loop2"), 0);
    std::string why;
    EXPECT_FALSE(platform::writeWhole("data/loop1", std::string("x"), &why));
    // The failure reason is the same errorText the platform layer gives for ELOOP.
    EXPECT_EQ(why, platform::errorText(ELOOP));
}

TEST(Files, OnlyTheTemporariesOfAKilledWriteAreRemoved)
{
    ScratchDir dir;
    dir.write("data/a.txt", "a\n");
    // Only a's regular temporary with a full six-character alphanumeric suffix is removed. A
    // shorter suffix, a non-alphanumeric character, another file's temporary and a symlink with a
    // matching name all stay.
    dir.write("data/a.txt.tmp-Ab12cD", "left by a killed write");
    dir.write("data/a.txt.tmp-Ab12c", "one letter short");
    dir.write("data/a.txt.tmp-Ab12c!", "not a letter");
    dir.write("data/b.txt.tmp-Ab12cD", "another file's");
    ASSERT_EQ(::symlink("a.txt", "data/a.txt.tmp-zzzzzz"), 0);
    // The return value counts removed files, here 1.
    EXPECT_EQ(platform::removeLeftTemporaries("data/a.txt"), 1);
    EXPECT_EQ(namesIn("data"), (std::vector<std::string>{"a.txt", "a.txt.tmp-Ab12c", "a.txt.tmp-Ab12c!",
                                                         "a.txt.tmp-zzzzzz", "b.txt.tmp-Ab12cD"}));
    // A whole write removes them first as well.
    dir.write("data/b.txt", "b\n");
    EXPECT_TRUE(platform::writeWhole("data/b.txt", std::string("B\n")));
    EXPECT_FALSE(dir.exists("data/b.txt.tmp-Ab12cD"));
}

TEST(Files, WholeReadTakesEveryByteWithinItsBoundAndRefusesTheRest)
{
    ScratchDir dir;
    const std::string bytes("one\r\ntwo\0three", 14);
    dir.write("data/a.txt", bytes);
    dir.write("data/empty.txt", "");
    ASSERT_EQ(::mkdir("data/folder", 0755), 0);
    // A FIFO with no writer would block an ordinary open; readWhole must report NOT_OPENED instead
    // of waiting.
    ASSERT_EQ(::mkfifo("data/fifo", 0644), 0);

    struct Case {
        const char* path;
        std::uintmax_t bound;
        ReadWhole result;
        const char* bytes;
        std::size_t length;
    };
    // The bound is inclusive: 14 bytes read with a bound of 14 and are refused at 13, with size
    // still reporting the real 14. Every non-READ result leaves the output empty, never "stale".
    const Case cases[] = {
        {"data/a.txt", 14, ReadWhole::READ, "one\r\ntwo\0three", 14},
        {"data/a.txt", 13, ReadWhole::TOO_LARGE, "", 0},
        {"data/empty.txt", 0, ReadWhole::READ, "", 0},
        {"data/missing.txt", 100, ReadWhole::NOT_OPENED, "", 0},
        {"data/folder", 100, ReadWhole::NOT_OPENED, "", 0},
        // Never waits for a writer.
        {"data/fifo", 100, ReadWhole::NOT_OPENED, "", 0},
    };
    for (const Case& c : cases) {
        std::string got = "stale";
        std::uintmax_t size = 0;
        EXPECT_EQ(platform::readWhole(c.path, got, c.bound, &size), c.result) << c.path << " " << c.bound;
        EXPECT_EQ(got, std::string(c.bytes, c.length)) << c.path << " " << c.bound;
        if (c.result == ReadWhole::TOO_LARGE) {
            EXPECT_EQ(size, 14u);
        }
    }
}

TEST(Files, AFolderIsListedWithTheKindOfEachEntry)
{
    ScratchDir dir;
    dir.write("data/a.txt", "a");
    ASSERT_EQ(::mkdir("data/sub", 0755), 0);
    ASSERT_EQ(::symlink("sub", "data/to_sub"), 0);
    ASSERT_EQ(::symlink("missing", "data/dangling"), 0);
    ASSERT_EQ(::mkfifo("data/fifo", 0644), 0);

    // Links are reported as LINK without being followed, whether they point to a folder or to
    // nothing; a FIFO counts as OTHER.
    std::vector<platform::FolderEntry> entries;
    ASSERT_TRUE(platform::listFolder("data", entries));
    std::vector<std::pair<std::string, EntryKind>> got;
    for (const auto& e : entries)
        got.emplace_back(e.name, e.kind);
    std::sort(got.begin(), got.end());
    const std::vector<std::pair<std::string, EntryKind>> want = {
        {"a.txt", EntryKind::REGULAR}, {"dangling", EntryKind::LINK}, {"fifo", EntryKind::OTHER},
        {"sub", EntryKind::FOLDER},    {"to_sub", EntryKind::LINK},
    };
    EXPECT_EQ(got, want);

    // The stale entry shows that a failed listing clears the vector rather than leaving old
    // entries behind.
    entries.push_back({"stale", EntryKind::REGULAR});
    EXPECT_FALSE(platform::listFolder("data/missing", entries));
    EXPECT_TRUE(entries.empty());
    // A regular file is not a folder, so listing it fails.
    EXPECT_FALSE(platform::listFolder("data/a.txt", entries));
}

TEST(Files, PathsAreToldApartWithoutOpeningThem)
{
    ScratchDir dir;
    dir.write("data/a.txt", "a");
    ASSERT_EQ(::mkdir("data/sub", 0755), 0);
    ASSERT_EQ(::symlink("missing", "data/dangling"), 0);
    ASSERT_EQ(::mkfifo("data/fifo", 0644), 0);

    struct Case {
        const char* path;
        const char* notRegular; // "" for a regular file
        bool exists;
        bool taken;
    };
    const std::string missing = platform::errorText(ENOENT);
    const std::string folder = platform::errorText(EISDIR);
    // notARegularFile gives "" for a regular file, errno text for a folder, and a fixed phrase for
    // a FIFO. For a dangling link, pathExists follows the link and finds nothing, while nameTaken
    // sees that the name itself is in use.
    const Case cases[] = {
        {"data/a.txt", "", true, true},
        {"data/sub", folder.c_str(), true, true},
        {"data/fifo", "not a regular file", true, true},
        {"data/dangling", missing.c_str(), false, true},
        {"data/none", missing.c_str(), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::notARegularFile(c.path), c.notRegular) << c.path;
        EXPECT_EQ(platform::pathExists(c.path), c.exists) << c.path;
        EXPECT_EQ(platform::nameTaken(c.path), c.taken) << c.path;
    }
    // removeFile deletes the dangling link itself, which frees the name; a second removal then
    // fails because nothing is left.
    EXPECT_TRUE(platform::removeFile("data/dangling"));
    EXPECT_FALSE(platform::nameTaken("data/dangling"));
    EXPECT_FALSE(platform::removeFile("data/dangling"));
    EXPECT_EQ(platform::workingFolder(), dir.path());
}
