#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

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

namespace {
// Bytes this process has read from files so far (the kernel's count).
long long bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}
} // namespace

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
