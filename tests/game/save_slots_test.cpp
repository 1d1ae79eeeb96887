#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "runtime/core/file_report.h"
#include "runtime/core/flag_manager.h"
#include "support/test_env.h"

namespace {

// A slot text of 66 area characters with its checksum, computed the way any
// CRC-16/MODBUS implementation does (checked against the standard check value
// below), hex digits in lower case unless told otherwise.
std::string slotText(const std::string& areas, bool upperHex = false)
{
    FlagManager fm;
    uint8_t low = 0, high = 0;
    fm.crc16(areas.data(), static_cast<int>(areas.size()), low, high);
    char hex[5];
    std::snprintf(hex, sizeof hex, upperHex ? "%02X%02X" : "%02x%02x", low, high);
    return areas + hex;
}

std::string areasWith(int finished)
{
    std::string s(SAVE_AREA_CHARS, 'F');
    for (int i = 0; i < finished; ++i)
        s[i] = 'T';
    return s;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void setAll(FlagManager& fm, bool v)
{
    for (auto& world : fm.completed)
        for (bool& a : world)
            a = v;
}

} // namespace

TEST(SaveSlotChecksum, IsCrc16Modbus)
{
    FlagManager fm;
    uint8_t low = 0, high = 0;
    fm.crc16("123456789", 9, low, high);
    EXPECT_EQ(low, 0x37);
    EXPECT_EQ(high, 0x4B);
    EXPECT_EQ(fm.crcRegister, 0x4B37);
    // A fresh slot: 66 "F" carry the checksum 0x4405, written low byte first.
    const std::string fresh(SAVE_AREA_CHARS, 'F');
    fm.crc16(fresh.data(), SAVE_AREA_CHARS, low, high);
    EXPECT_EQ(low, 0x05);
    EXPECT_EQ(high, 0x44);

    char h = 0, l = 0;
    FlagManager::byteToHexPair(0xAF, h, l);
    EXPECT_EQ(h, 'a');
    EXPECT_EQ(l, 'f');
    EXPECT_EQ(FlagManager::hexPairToByte('a', 'f'), 0xAF);
    EXPECT_EQ(FlagManager::hexPairToByte('A', 'F'), 0x00) << "upper case counts as 0";
    EXPECT_EQ(FlagManager::hexPairToByte('9', 'z'), 0x90);

    EXPECT_FALSE(fm.checkCrc("abcd", 4));
    EXPECT_FALSE(fm.checkCrc(nullptr, 10));
    const std::string good = slotText(areasWith(3));
    EXPECT_TRUE(fm.checkCrc(good.data(), 70));

    // The first two areas finished give the checksum 0xCACA: only its
    // lower-case digits match.
    const std::string two = areasWith(2);
    EXPECT_TRUE(fm.checkCrc((two + "caca").data(), 70));
    EXPECT_FALSE(fm.checkCrc((two + "CACA").data(), 70));
    EXPECT_FALSE(fm.checkCrc((two + "cacA").data(), 70));
    EXPECT_TRUE(fm.checkCrc((fresh + "0544").data(), 70));
    EXPECT_FALSE(fm.checkCrc((fresh + "4405").data(), 70)) << "high byte first is wrong";
}

TEST(SaveSlots, WritesSeventyCharactersWithoutLineEnd)
{
    ScratchDir dir;
    FlagManager fm;
    fm.completed[0][0] = true;
    fm.completed[0][1] = true;
    fm.selectSlot(2);
    EXPECT_EQ(fm.saveFileName, "game_2.sav");
    EXPECT_TRUE(fm.writeProgress());

    EXPECT_EQ(dir.read("cfg/game_2.sav"), areasWith(2) + "caca");
    FlagManager fresh;
    fresh.selectSlot(3);
    EXPECT_TRUE(fresh.writeProgress());
    EXPECT_EQ(dir.read("cfg/game_3.sav"), areasWith(0) + "0544");

    // File order: world by world, area 1 to 11 within a world.
    setAll(fm, false);
    fm.completed[5][10] = true;
    fm.completed[1][0] = true;
    EXPECT_TRUE(fm.writeProgress());
    const std::string order = dir.read("cfg/game_2.sav");
    EXPECT_EQ(order.find('T'), 11u);
    EXPECT_EQ(order.rfind('T'), 65u);

    // Read back into another manager.
    FlagManager other;
    other.selectSlot(2);
    EXPECT_TRUE(other.loadProgress());
    EXPECT_TRUE(other.completed[5][10]);
    EXPECT_TRUE(other.completed[1][0]);
    EXPECT_FALSE(other.completed[0][0]);
}

TEST(SaveSlots, InvalidFilesLeaveProgressAsItWas)
{
    struct Case {
        const char* name;
        std::string content; // the case "<missing>" has no file, "<dir>" a directory
        int percent;
    };
    const std::string ten = areasWith(10);
    const std::string good = slotText(ten);
    std::string tampered = good;
    tampered[20] = 'T';
    const std::vector<Case> cases = {
        {"valid", good, 15},
        {"blanks and line ends around the word", "\r\n  \t" + good + "\r\nanything else", 15},
        {"69 characters", good.substr(1), -1},
        {"71 characters", good + "0", -1},
        {"upper-case checksum", slotText(std::string(SAVE_AREA_CHARS, 'T'), true), -1},
        {"upper-case CACA", areasWith(2) + "CACA", -1},
        {"lower-case caca", areasWith(2) + "caca", 3},
        {"a changed area", tampered, -1},
        {"empty file", "", -1},
        {"other characters count as finished", slotText("XT" + std::string(64, 'F')), 3},
        {"<missing>", "", -1},
        {"<dir>", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        if (std::string(c.name) == "<dir>")
            ASSERT_EQ(mkdir("cfg/game_3.sav", 0755), 0);
        else if (std::string(c.name) != "<missing>")
            dir.write("cfg/game_3.sav", c.content);

        FlagManager fm;
        EXPECT_EQ(fm.slotPercent(3), c.percent);
        setAll(fm, true);
        fm.completed[2][4] = false;
        fm.selectSlot(3);
        EXPECT_EQ(fm.loadProgress(), c.percent != -1);
        if (c.percent == -1) {
            EXPECT_FALSE(fm.completed[2][4]);
            EXPECT_TRUE(fm.completed[0][0]);
        } else {
            EXPECT_TRUE(fm.completed[0][1]);
            EXPECT_FALSE(fm.completed[5][10]);
        }
    }
}

TEST(SaveSlots, PercentOfFinishedAreas)
{
    ScratchDir dir;
    FlagManager fm;
    const int cases[][2] = {{0, 0}, {1, 1}, {33, 50}, {65, 98}, {66, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        dir.write("cfg/game_4.sav", slotText(areasWith(c[0])));
        EXPECT_EQ(fm.slotPercent(4), c[1]);
    }
    for (int slot : {0, 5, -1}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(fm.slotPercent(slot), -1);
    }
}

TEST(SaveSlots, SelectDeleteAndRefusedSlots)
{
    ScratchDir dir;
    FlagManager fm;

    // Nothing selected: loading and writing do nothing.
    fm.completed[0][0] = true;
    EXPECT_FALSE(fm.loadProgress());
    EXPECT_TRUE(fm.completed[0][0]);
    EXPECT_FALSE(fm.writeProgress());

    fm.selectSlot(1);
    for (int slot : {0, 5, 100, -3})
        fm.selectSlot(slot);
    EXPECT_EQ(fm.saveFileName, "game_1.sav");

    EXPECT_TRUE(fm.writeProgress());
    EXPECT_TRUE(dir.exists("cfg/game_1.sav"));
    fm.deleteSlot(0);
    fm.deleteSlot(5);
    EXPECT_TRUE(dir.exists("cfg/game_1.sav"));
    fm.deleteSlot(1);
    EXPECT_FALSE(dir.exists("cfg/game_1.sav"));
    fm.deleteSlot(1); // already gone: no error
    EXPECT_EQ(fm.slotPercent(1), -1);
}

TEST(SaveSlots, FailedWriteKeepsTheOldSlot)
{
    ScratchDir dir;
    FlagManager fm;
    fm.selectSlot(1);
    // A directory in place of the slot file cannot be replaced.
    ASSERT_EQ(mkdir("cfg/game_1.sav", 0755), 0);
    EXPECT_FALSE(fm.writeProgress());
    struct stat st;
    ASSERT_EQ(stat("cfg/game_1.sav", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // No cfg folder at all: nothing is written and failure is reported.
    fm.selectSlot(2);
    ASSERT_EQ(rmdir("cfg/game_1.sav"), 0);
    ASSERT_EQ(rmdir("cfg"), 0);
    EXPECT_FALSE(fm.writeProgress());
}

// Progress that cannot be written is said with its reason, on standard
// error and for the game to tell; the old slot stays whole and no temporary
// is left. A FIFO in a slot's place is not opened, so nothing waits on it.
TEST(SaveSlots, AFailedWriteSaysWhy)
{
    ScratchDir dir;
    ASSERT_EQ(mkdir("cfg/game_1.sav", 0755), 0);
    ASSERT_EQ(mkfifo("cfg/game_2.sav", 0644), 0);
    const struct {
        int slot;
        const char* why;
    } cases[] = {{1, "Is a directory"}, {2, "not a regular file"}};
    for (const auto& c : cases) {
        FlagManager fm;
        fm.selectSlot(c.slot);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(fm.writeProgress());
        EXPECT_FALSE(fm.writeProgress());
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string line = "game: cannot save the progress to cfg/game_" + std::to_string(c.slot) +
                                 ".sav (looked for in " + dir.path() + "): " + c.why + "\n";
        EXPECT_EQ(said, line + line) << "each failure is said";
        std::string why;
        EXPECT_TRUE(fm.takeProgressFailure(why));
        EXPECT_EQ(why, c.why);
        EXPECT_FALSE(fm.takeProgressFailure(why)) << "taken once";
        // The chooser reads the slot as new, and says what lies there.
        testing::internal::CaptureStderr();
        EXPECT_EQ(fm.slotPercent(c.slot), -1);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot read the save slot"), std::string::npos);
    }
    // A slot that is simply not there yet is new, without a word.
    FlagManager fm;
    testing::internal::CaptureStderr();
    EXPECT_EQ(fm.slotPercent(3), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Runs `body` in a child process with a mount namespace of its own (a user
// namespace too when not root), in which it may mount; its exit status, and
// what it wrote to `report` in `message`.
int inOwnMountNamespace(const std::function<int(int report)>& body, std::string& message)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        auto say = [&](const std::string& text) {
            ssize_t n = write(pipeFds[1], text.data(), text.size());
            (void)n;
        };
        if (unshare(CLONE_NEWNS) != 0) {
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
                say("cannot unshare a mount namespace (as a normal user unprivileged user namespaces must be enabled)");
                _exit(90);
            }
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            say("cannot make the mounts private");
            _exit(91);
        }
        _exit(body(pipeFds[1]));
    }
    close(pipeFds[1]);
    char buf[512];
    ssize_t n;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0)
        message.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A full disk and a read-only cfg/: a small tmpfs mounted over cfg/ in a
// mount namespace of the test's own, filled to the last byte or made
// read-only after the slot was first written.
TEST(SaveSlots, ProgressOnAFullOrReadOnlyFileSystemIsSaidAndTheOldSlotKept)
{
    const struct {
        const char* what;
        bool full;
        const char* why;
    } cases[] = {{"full", true, "No space left on device"}, {"read-only", false, "Read-only file system"}};
    for (const auto& c : cases) {
        ScratchDir dir;
        const std::string folder = dir.path();
        std::string message;
        const bool full = c.full;
        const std::string expectedWhy = c.why;
        const int status = inOwnMountNamespace(
            [&](int report) {
                auto fail = [report](const std::string& text) {
                    ssize_t n = write(report, text.data(), text.size());
                    (void)n;
                    return 1;
                };
                if (mount("pell-test-cfg", "cfg", "tmpfs", 0, "size=64k,mode=0755") != 0)
                    return fail("cannot mount a tmpfs on cfg/");
                FlagManager fm;
                fm.selectSlot(1);
                setAll(fm, false);
                if (!fm.writeProgress())
                    return fail("the first write failed");
                const std::string before = readAll("cfg/game_1.sav");
                if (full) {
                    // Fill the file system to its last byte.
                    std::FILE* filler = std::fopen("cfg/filler", "wb");
                    if (!filler)
                        return fail("cannot make the filler");
                    static const char block[4096] = {};
                    while (std::fwrite(block, 1, sizeof block, filler) == sizeof block) {
                    }
                    while (std::fwrite(block, 1, 1, filler) == 1 && std::fflush(filler) == 0) {
                    }
                    std::fclose(filler);
                } else if (mount(nullptr, "cfg", nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                    return fail("cannot make cfg/ read-only");
                }
                fm.completed[0][0] = true;
                if (fm.writeProgress())
                    return fail("the write succeeded");
                std::string why;
                if (!fm.takeProgressFailure(why) || why != expectedWhy)
                    return fail("reason '" + why + "'");
                if (readAll("cfg/game_1.sav") != before)
                    return fail("the old slot changed");
                for (const auto& e : std::filesystem::directory_iterator("cfg"))
                    if (e.path().filename() != "game_1.sav" && e.path().filename() != "filler")
                        return fail("left behind: " + e.path().string());
                return 0;
            },
            message);
        EXPECT_EQ(status, 0) << c.what << ": " << message;
    }
}

// A huge one-word slot file is not read whole: no more of its word than a slot
// word could be, however often the chooser asks.
TEST(SaveSlots, AHugeOneWordFileIsNotReadWhole)
{
    ScratchDir dir;
    const std::string good = slotText(areasWith(66));
    const long long size = 64LL << 20; // 64 MiB; the word is the valid slot and more
    {
        std::ofstream out("cfg/game_1.sav", std::ios::binary);
        out << good;
    }
    ASSERT_EQ(truncate("cfg/game_1.sav", size), 0);
    FlagManager fm;
    const long long before = bytesRead();
    ASSERT_GE(before, 0);
    for (int round = 0; round < 4; ++round)
        EXPECT_EQ(fm.slotPercent(1), -1);
    fm.selectSlot(1);
    EXPECT_FALSE(fm.loadProgress());
    EXPECT_LT(bytesRead() - before, 1LL << 20);
}

TEST(SaveSlots, WorldCompleted)
{
    FlagManager fm;
    for (int a = 0; a < 10; ++a)
        fm.completed[1][a] = true;
    EXPECT_FALSE(fm.isWorldCompleted(2)) << "10 of 11";
    fm.completed[1][10] = true;
    EXPECT_TRUE(fm.isWorldCompleted(2));
    EXPECT_FALSE(fm.isWorldCompleted(1));
    setAll(fm, true);
    for (int w : {0, 7, -1})
        EXPECT_FALSE(fm.isWorldCompleted(w)) << w;
    for (int w = 1; w <= 6; ++w)
        EXPECT_TRUE(fm.isWorldCompleted(w)) << w;
}

// What lies in a slot's place: nothing is a new slot, said nowhere; a file
// that does not read as a slot is damaged, and standard error names the
// file with the reason (the chooser used to show it as NEW, without a word).
TEST(SaveSlots, DamagedSlotsAreToldApartFromNewOnesWithTheirReason)
{
    const std::string good = slotText(areasWith(11));
    std::string badSum = good;
    badSum[20] = 'T'; // world 1 finished, and an area changed after
    const struct {
        const char* what;
        std::string content; // "<missing>": no file; "<dir>": a folder
        SlotState state;
        int percent;
        std::string why;
    } cases[] = {
        {"<missing>", "", SlotState::NEW, -1, ""},
        {"valid", good, SlotState::SAVED, 16, ""},
        {"valid, line end after", good + "\n", SlotState::SAVED, 16, ""},
        {"bad checksum", badSum, SlotState::DAMAGED, -1, "damaged: its checksum does not match its areas"},
        {"69 characters", good.substr(0, 69), SlotState::DAMAGED, -1, "damaged: 69 characters where a slot has 70"},
        {"a huge word", std::string(100000, 'T'), SlotState::DAMAGED, -1,
         "damaged: more than 255 characters where a slot has 70"},
        {"empty", "", SlotState::DAMAGED, -1, "damaged: it holds no characters"},
        {"only blanks", " \r\n\t", SlotState::DAMAGED, -1, "damaged: it holds no characters"},
        {"<dir>", "", SlotState::DAMAGED, -1, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        if (std::string(c.what) == "<dir>")
            ASSERT_EQ(mkdir("cfg/game_2.sav", 0755), 0);
        else if (std::string(c.what) != "<missing>")
            dir.write("cfg/game_2.sav", c.content);
        FlagManager fm;
        filereport::forgetSaid();
        testing::internal::CaptureStderr();
        int percent = 99;
        std::string why = "x";
        EXPECT_EQ(fm.slotState(2, percent, &why), c.state);
        EXPECT_EQ(fm.slotPercent(2), c.percent) << "read again: said once";
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(percent, c.percent);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(said, c.why.empty() ? ""
                                      : "game: cannot read the save slot cfg/game_2.sav (looked for in " + dir.path() +
                                            "): " + c.why + "\n");
    }
    FlagManager fm;
    int percent = 0;
    EXPECT_EQ(fm.slotState(0, percent), SlotState::NEW);
    EXPECT_EQ(percent, -1);
}

// Starting anew in a damaged slot keeps its file beside the new one: the
// first free of ".damaged", ".damaged.2" ...; when none is free (or it cannot
// be moved) nothing is written over it, and the failure is kept to be told.
TEST(SaveSlots, ADamagedSlotIsSetAsideBeforeANewGameIsWritten)
{
    ScratchDir dir;
    FlagManager fm;
    dir.write("cfg/game_1.sav", "first damaged");
    testing::internal::CaptureStderr();
    std::string keptAs;
    EXPECT_TRUE(fm.setDamagedSlotAside(1, &keptAs));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "game: kept the damaged save slot cfg/game_1.sav (looked for in " + dir.path() +
                  "): moved to cfg/game_1.sav.damaged; the slot starts anew\n");
    EXPECT_EQ(keptAs, "cfg/game_1.sav.damaged");
    EXPECT_FALSE(dir.exists("cfg/game_1.sav"));
    EXPECT_EQ(dir.read("cfg/game_1.sav.damaged"), "first damaged");

    dir.write("cfg/game_1.sav", "second damaged");
    EXPECT_TRUE(fm.setDamagedSlotAside(1, &keptAs));
    EXPECT_EQ(keptAs, "cfg/game_1.sav.damaged.2");
    EXPECT_EQ(dir.read("cfg/game_1.sav.damaged"), "first damaged");
    EXPECT_EQ(dir.read("cfg/game_1.sav.damaged.2"), "second damaged");

    // Every name taken: the slot stays as it is and is no longer selected.
    for (int n = 3; n <= 99; ++n)
        dir.write("cfg/game_1.sav.damaged." + std::to_string(n), "taken");
    dir.write("cfg/game_1.sav", "third damaged");
    fm.selectSlot(1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fm.setDamagedSlotAside(1));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "game: cannot start a new game in cfg/game_1.sav (looked for in " + dir.path() +
                        "): the damaged slot could not be set aside: no free name beside it\n");
    std::string why;
    EXPECT_TRUE(fm.takeProgressFailure(why));
    EXPECT_EQ(why, "the damaged slot could not be set aside: no free name beside it");
    EXPECT_EQ(fm.saveFileName, "");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fm.writeProgress());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(dir.read("cfg/game_1.sav"), "third damaged");
    EXPECT_FALSE(fm.setDamagedSlotAside(0));
    EXPECT_FALSE(fm.setDamagedSlotAside(5));
}
