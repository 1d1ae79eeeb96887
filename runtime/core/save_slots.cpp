// The progress of finished areas and its four save slots "cfg/game_%d.sav":
// 66 "T"/"F" characters (world by world, area 1 to 11 within a world) followed
// by their CRC-16/MODBUS, low byte then high byte, in lower-case hexadecimal.

#include "runtime/core/flag_manager.h"

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>

#include "platform/files.h"
#include "runtime/core/file_report.h"
#include "runtime/core/text_io.h"

namespace {

std::string slotFileName(int slot)
{
    char name[32];
    std::snprintf(name, sizeof name, "game_%d.sav", slot);
    return name;
}

bool isSlot(int slot) { return slot >= 1 && slot <= SLOT_COUNT; }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

} // namespace

uint8_t FlagManager::hexPairToByte(char high, char low)
{
    return static_cast<uint8_t>(hexDigit(high) * 16 + hexDigit(low));
}

void FlagManager::byteToHexPair(uint8_t byte, char& high, char& low)
{
    static const char digits[] = "0123456789abcdef";
    high = digits[byte >> 4];
    low = digits[byte & 0x0F];
}

void FlagManager::crc16(const char* text, int length, uint8_t& low, uint8_t& high)
{
    crcRegister = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        uint8_t byte = static_cast<uint8_t>(text[i]);
        for (int bit = 0; bit < 8; ++bit) {
            if ((crcRegister ^ byte) & 1)
                crcRegister = static_cast<uint16_t>((crcRegister >> 1) ^ 0xA001);
            else
                crcRegister = static_cast<uint16_t>(crcRegister >> 1);
            byte >>= 1;
        }
    }
    low = static_cast<uint8_t>(crcRegister & 0xFF);
    high = static_cast<uint8_t>(crcRegister >> 8);
}

bool FlagManager::checkCrc(const char* text, int length)
{
    if (!text || length <= 4)
        return false;
    const uint8_t wantLow = hexPairToByte(text[length - 4], text[length - 3]);
    const uint8_t wantHigh = hexPairToByte(text[length - 2], text[length - 1]);
    uint8_t low = 0, high = 0;
    crc16(text, length - 4, low, high);
    return low == wantLow && high == wantHigh;
}

bool FlagManager::readSaveFile(const std::string& name, bool* out, int count)
{
    std::ifstream in;
    std::string why;
    if (!textio::openForRead(in, "cfg", name, &why)) {
        // A slot that is not there is a new one; anything else in its place
        // (a folder, a FIFO) is said.
        if (platform::nameTaken("cfg/" + name))
            filereport::say("cannot read the save slot", "cfg/" + name, why);
        return false;
    }
    // The first word, but no more of it than a slot word could be: a huge
    // file is not read whole.
    std::string word;
    if (!textio::readWord(in, word, 255) || word.size() != static_cast<std::size_t>(SAVE_FILE_LENGTH))
        return false;
    if (!checkCrc(word.data(), SAVE_FILE_LENGTH))
        return false;
    if (count > SAVE_AREA_CHARS)
        count = SAVE_AREA_CHARS;
    for (int i = 0; i < count; ++i)
        out[i] = word[i] != 'F';
    return true;
}

int FlagManager::slotPercent(int slot)
{
    if (!isSlot(slot))
        return -1;
    bool areas[SAVE_AREA_CHARS] = {};
    if (!readSaveFile(slotFileName(slot), areas, SAVE_AREA_CHARS))
        return -1;
    int finished = 0;
    for (bool a : areas)
        finished += a ? 1 : 0;
    int percent = finished * 100 / SAVE_AREA_CHARS;
    return percent < 0 ? 0 : percent > 100 ? 100 : percent;
}

void FlagManager::deleteSlot(int slot)
{
    if (!isSlot(slot))
        return;
    std::remove(("cfg/" + slotFileName(slot)).c_str());
}

void FlagManager::selectSlot(int slot)
{
    if (isSlot(slot))
        saveFileName = slotFileName(slot);
}

bool FlagManager::loadProgress()
{
    if (saveFileName.empty())
        return false;
    bool areas[SAVE_AREA_CHARS] = {};
    if (!readSaveFile(saveFileName, areas, SAVE_AREA_CHARS))
        return false;
    for (int i = 0; i < SAVE_AREA_CHARS; ++i)
        completed[i / AREAS_PER_WORLD][i % AREAS_PER_WORLD] = areas[i];
    return true;
}

bool FlagManager::writeProgress()
{
    std::string why;
    if (saveFileName.empty() || !textio::isBareName(saveFileName)) {
        why = "no save slot was chosen";
    } else {
        char text[SAVE_FILE_LENGTH];
        for (int i = 0; i < SAVE_AREA_CHARS; ++i)
            text[i] = completed[i / AREAS_PER_WORLD][i % AREAS_PER_WORLD] ? 'T' : 'F';
        uint8_t low = 0, high = 0;
        crc16(text, SAVE_AREA_CHARS, low, high);
        byteToHexPair(low, text[66], text[67]);
        byteToHexPair(high, text[68], text[69]);
        if (textio::saveAtomically(
                "cfg/" + saveFileName,
                [&](std::ostream& out) {
                    out.write(text, SAVE_FILE_LENGTH);
                    return static_cast<bool>(out);
                },
                &why))
            return true;
    }
    filereport::sayEachTime("cannot save the progress to", "cfg/" + saveFileName, why);
    progressFailed_ = true;
    progressFailure_ = why;
    return false;
}

bool FlagManager::takeProgressFailure(std::string& why)
{
    if (!progressFailed_)
        return false;
    why = progressFailure_;
    progressFailed_ = false;
    return true;
}

void FlagManager::removeLeftSlotTemporaries()
{
    for (int slot = 1; slot <= SLOT_COUNT; ++slot)
        textio::removeLeftTemporaries("cfg/" + slotFileName(slot));
}

bool FlagManager::isWorldCompleted(int world) const
{
    if (world < 1 || world > WORLD_COUNT)
        return false;
    for (int a = 0; a < AREAS_PER_WORLD; ++a)
        if (!completed[world - 1][a])
            return false;
    return true;
}
