/*
 * Keeps which of the 66 areas are finished and moves that progress to and from four slot files
 * under cfg/. readSlotFile opens a slot, takes its first word, checks its length and its CRC-16,
 * and turns each character other than 'F' into a finished area; slotState and loadProgress both
 * read through it. writeProgress goes the other way: it turns the completed_ grid into 'T'/'F'
 * characters, appends the checksum as four hex digits and hands the text to an atomic save.
 * selectSlot must come first, since loading and writing act on the slot name it stores. A failed
 * write or set-aside stays in progressFailed_ until takeProgressFailure takes it.
 */
#include "runtime/core/save_slots.h"

#include <cerrno>
#include <cstring>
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
    // Room for "game_" and ".sav" around any int's digits, so the name is never cut short.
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

bool isArea(int world, int area) { return world >= 1 && world <= WORLD_COUNT && area >= 1 && area <= AREAS_PER_WORLD; }

} // namespace

// ---------------------------------------------------------------- checksum

uint8_t SaveSlots::hexPairToByte(char high, char low)
{
    // For example '3' and 'c' give 3 * 16 + 12 = 60.
    return static_cast<uint8_t>(hexDigit(high) * 16 + hexDigit(low));
}

void SaveSlots::byteToHexPair(uint8_t byte, char& high, char& low)
{
    static const char digits[] = "0123456789abcdef";
    // The high nibble becomes the first character: 60 (0x3C) gives '3' then 'c'.
    high = digits[byte >> 4];
    low = digits[byte & 0x0F];
}

void SaveSlots::crc16(const char* text, int length, uint8_t& low, uint8_t& high)
{
    // Starts from 0xFFFF on every call, so no earlier result carries into this one.
    crcRegister_ = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        uint8_t byte = static_cast<uint8_t>(text[i]);
        for (int bit = 0; bit < 8; ++bit) {
            // Reflected form: bits are taken lowest first, and 0xA001 is applied when the bit
            // shifted out differs from the data bit.
            if ((crcRegister_ ^ byte) & 1)
                crcRegister_ = static_cast<uint16_t>((crcRegister_ >> 1) ^ 0xA001);
            else
                crcRegister_ = static_cast<uint16_t>(crcRegister_ >> 1);
            byte >>= 1;
        }
    }
    low = static_cast<uint8_t>(crcRegister_ & 0xFF);
    high = static_cast<uint8_t>(crcRegister_ >> 8);
}

bool SaveSlots::checkCrc(const char* text, int length)
{
    if (!text || length <= 4)
        return false;
    // The four digits sit after the data as low byte then high byte, the order writeProgress puts
    // them in; for a 70-character word the checksum covers the first 66.
    const uint8_t wantLow = hexPairToByte(text[length - 4], text[length - 3]);
    const uint8_t wantHigh = hexPairToByte(text[length - 2], text[length - 1]);
    uint8_t low = 0, high = 0;
    crc16(text, length - 4, low, high);
    return low == wantLow && high == wantHigh;
}

// ---------------------------------------------------------------- slots

SlotState SaveSlots::readSlotFile(const std::string& name, bool* out, int count, std::string* why)
{
    std::string reason;
    const SlotState state = [&] {
        std::ifstream in;
        // On failure the reason from openForRead is kept, and a missing file is still told apart
        // from one that exists but cannot be opened.
        if (!textio::openForRead(in, "cfg", name, &reason)) {
            // A slot that is not there is a new one; anything else in its
            // place (a folder, a FIFO) is damaged.
            if (!platform::nameTaken("cfg/" + name))
                return SlotState::NEW;
            return SlotState::DAMAGED;
        }
        // The first word, but no more of it than a slot word could be: a
        // huge file is not read whole.
        constexpr std::size_t MAX_WORD = 255;
        std::string word;
        if (!textio::readWord(in, word, MAX_WORD)) {
            reason = "damaged: it holds no characters";
            return SlotState::DAMAGED;
        }
        // A word cut off at MAX_WORD characters is reported as "more than 255" rather than by its
        // own length.
        if (word.size() != static_cast<std::size_t>(SAVE_FILE_LENGTH)) {
            reason = "damaged: " +
                     (word.size() >= MAX_WORD ? std::string("more than ") + std::to_string(MAX_WORD)
                                              : std::to_string(word.size())) +
                     " characters where a slot has " + std::to_string(SAVE_FILE_LENGTH);
            return SlotState::DAMAGED;
        }
        if (!checkCrc(word.data(), SAVE_FILE_LENGTH)) {
            reason = "damaged: its checksum does not match its areas";
            return SlotState::DAMAGED;
        }
        if (count > SAVE_AREA_CHARS)
            count = SAVE_AREA_CHARS;
        // Only 'F' reads as unfinished; 'T' and any other character read as finished. out is
        // written only here, after every check has passed.
        for (int i = 0; i < count; ++i)
            out[i] = word[i] != 'F';
        return SlotState::SAVED;
    }();
    // Only a damaged slot is reported; a new one is normal.
    if (state == SlotState::DAMAGED)
        filereport::say("cannot read the save slot", "cfg/" + name, reason);
    if (why)
        *why = state == SlotState::DAMAGED ? reason : "";
    return state;
}

bool SaveSlots::readSaveFile(const std::string& name, bool* out, int count)
{
    return readSlotFile(name, out, count) == SlotState::SAVED;
}

SlotState SaveSlots::slotState(int slot, int& percent, std::string* why)
{
    percent = -1;
    if (why)
        why->clear();
    if (!isSlot(slot))
        return SlotState::NEW;
    // Zeroed so the count below is 0 if the read failed to fill it.
    bool areas[SAVE_AREA_CHARS] = {};
    const SlotState state = readSlotFile(slotFileName(slot), areas, SAVE_AREA_CHARS, why);
    if (state != SlotState::SAVED)
        return state;
    int finished = 0;
    for (bool a : areas)
        finished += a ? 1 : 0;
    // Integer division rounds down: 33 finished areas give 3300 / 66 = 50, and one area gives 1.
    percent = finished * 100 / SAVE_AREA_CHARS;
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    return state;
}

int SaveSlots::slotPercent(int slot)
{
    int percent = -1;
    slotState(slot, percent);
    return percent;
}

bool SaveSlots::setDamagedSlotAside(int slot, std::string* keptAs)
{
    if (!isSlot(slot))
        return false;
    const std::string path = "cfg/" + slotFileName(slot);
    std::string why = "no free name beside it";
    for (int n = 1; n <= 99; ++n) {
        // n = 1 gives "cfg/game_2.sav.damaged", n = 2 gives "cfg/game_2.sav.damaged.2", and so on.
        const std::string aside = path + ".damaged" + (n == 1 ? std::string() : "." + std::to_string(n));
        if (platform::nameTaken(aside))
            continue; // taken (or not to be looked at): the next name
        // A failed rename ends the search, since a later name would fail the same way; the errno
        // text replaces the default reason.
        if (std::rename(path.c_str(), aside.c_str()) != 0) {
            why = filereport::reasonOf(errno);
            break;
        }
        filereport::sayEachTime("kept the damaged save slot", path, "moved to " + aside + "; the slot starts anew");
        if (keptAs)
            *keptAs = aside;
        return true;
    }
    why = "the damaged slot could not be set aside: " + why;
    filereport::sayEachTime("cannot start a new game in", path, why);
    // Deselecting makes a later writeProgress fail with "no save slot was chosen" instead of
    // writing over the damaged file.
    if (saveFileName_ == slotFileName(slot))
        saveFileName_.clear();
    progressFailed_ = true;
    progressFailure_ = why;
    return false;
}

void SaveSlots::deleteSlot(int slot)
{
    if (!isSlot(slot))
        return;
    std::remove(("cfg/" + slotFileName(slot)).c_str());
}

void SaveSlots::selectSlot(int slot)
{
    if (isSlot(slot))
        saveFileName_ = slotFileName(slot);
}

bool SaveSlots::loadProgress()
{
    if (saveFileName_.empty())
        return false;
    bool areas[SAVE_AREA_CHARS] = {};
    if (!readSaveFile(saveFileName_, areas, SAVE_AREA_CHARS))
        return false;
    // Area index i lies in world i / 11 and area i % 11 within it: i = 12 fills completed_[1][1],
    // area 2 of world 2.
    for (int i = 0; i < SAVE_AREA_CHARS; ++i)
        completed_[i / AREAS_PER_WORLD][i % AREAS_PER_WORLD] = areas[i];
    return true;
}

bool SaveSlots::writeProgress()
{
    std::string why;
    // A name that is not bare counts as no slot chosen, so the write stays directly under cfg/.
    if (saveFileName_.empty() || !textio::isBareName(saveFileName_)) {
        why = "no save slot was chosen";
    } else {
        // Not NUL-terminated: it is written with an exact length.
        char text[SAVE_FILE_LENGTH];
        for (int i = 0; i < SAVE_AREA_CHARS; ++i)
            text[i] = completed_[i / AREAS_PER_WORLD][i % AREAS_PER_WORLD] ? 'T' : 'F';
        uint8_t low = 0, high = 0;
        crc16(text, SAVE_AREA_CHARS, low, high);
        // Positions 66 to 69 follow the 66 area characters, in the order checkCrc reads them back.
        byteToHexPair(low, text[66], text[67]);
        byteToHexPair(high, text[68], text[69]);
        if (textio::saveAtomically(
                "cfg/" + saveFileName_,
                [&](std::ostream& out) {
                    out.write(text, SAVE_FILE_LENGTH);
                    return static_cast<bool>(out);
                },
                &why))
            return true;
    }
    filereport::sayEachTime("cannot save the progress to", "cfg/" + saveFileName_, why);
    progressFailed_ = true;
    progressFailure_ = why;
    return false;
}

bool SaveSlots::takeProgressFailure(std::string& why)
{
    // Each failure is handed out once; a second call returns false until another failure is kept.
    if (!progressFailed_)
        return false;
    why = progressFailure_;
    progressFailed_ = false;
    return true;
}

void SaveSlots::removeLeftSlotTemporaries()
{
    for (int slot = 1; slot <= SLOT_COUNT; ++slot)
        textio::removeLeftTemporaries("cfg/" + slotFileName(slot));
}

// ---------------------------------------------------------------- progress

bool SaveSlots::isAreaCompleted(int world, int area) const
{
    // Out-of-range values are rejected before they are used as indices, so they read as
    // unfinished.
    return isArea(world, area) && completed_[world - 1][area - 1];
}

void SaveSlots::setAreaCompleted(int world, int area, bool finished)
{
    if (isArea(world, area))
        completed_[world - 1][area - 1] = finished;
}

bool SaveSlots::isWorldCompleted(int world) const
{
    // A world out of 1..6 gives false on its first area, so it never counts as completed.
    for (int a = 1; a <= AREAS_PER_WORLD; ++a)
        if (!isAreaCompleted(world, a))
            return false;
    return true;
}
