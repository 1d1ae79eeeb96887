#pragma once

// The progress of finished areas and its four save slots "cfg/game_%d.sav":
// 66 "T"/"F" characters (world by world, area 1 to 11 within a world)
// followed by their CRC-16/MODBUS, low byte then high byte, in lower-case
// hexadecimal.

#include <cstdint>
#include <string>

constexpr int WORLD_COUNT = 6;
constexpr int AREAS_PER_WORLD = 11;
constexpr int SLOT_COUNT = 4;
// Characters of a save slot: one per area, then four hexadecimal digits.
constexpr int SAVE_AREA_CHARS = WORLD_COUNT * AREAS_PER_WORLD; // 66
constexpr int SAVE_FILE_LENGTH = SAVE_AREA_CHARS + 4;          // 70

// What lies in a save slot's place: nothing yet, a slot that reads, or
// something that does not read as a slot (a file of the wrong length or with
// a wrong checksum, a folder).
enum class SlotState { NEW, SAVED, DAMAGED };

class SaveSlots {
public:
    SaveSlots() = default;

    // ---- the progress
    // Area `area` (1..11) of world `world` (1..6) is finished; anything out of
    // those is never finished, and setting it writes nothing.
    bool isAreaCompleted(int world, int area) const;
    void setAreaCompleted(int world, int area, bool finished);
    bool isWorldCompleted(int world) const;

    // ---- the slots
    // Bare name of the selected slot ("game_2.sav") under cfg/; "" when none.
    const std::string& selectedFile() const { return saveFileName_; }
    // Share of finished areas in the slot's file, 0..100; -1 when the slot is
    // out of 1..4 or its file is missing or invalid.
    int slotPercent(int slot);
    // The slot's state; for a saved slot `percent` is its share of finished
    // areas, otherwise -1. A damaged slot is named on standard error with
    // its reason (once per distinct reason), which `why` (when given) also
    // receives. A slot out of 1..4 is NEW.
    SlotState slotState(int slot, int& percent, std::string* why = nullptr);
    // Moves a damaged slot's file aside, to the first free name of
    // "cfg/game_%d.sav.damaged", ".damaged.2" ... ".damaged.99", so that a
    // new game in the slot destroys nothing; standard error says where it
    // went, and `keptAs` (when given) receives that name. False when it
    // could not be moved: the slot is then no longer selected (nothing
    // will be written over it), and the failure is kept for
    // takeProgressFailure and said on standard error.
    bool setDamagedSlotAside(int slot, std::string* keptAs = nullptr);
    void deleteSlot(int slot);
    // A slot out of 1..4 leaves the selection as it was.
    void selectSlot(int slot);
    // Reads the selected slot into the progress; false (progress unchanged)
    // when no slot is selected or its file is missing or invalid.
    bool loadProgress();
    // Writes the progress into the selected slot; the old file is replaced
    // only after a complete write. False when nothing was written: the slot
    // file and the reason are then named on standard error and kept for
    // takeProgressFailure.
    bool writeProgress();
    // True, with the reason, when a writeProgress (or a setDamagedSlotAside)
    // has failed since the last call; the failure is then taken (the next
    // call answers false).
    bool takeProgressFailure(std::string& why);
    // Removes the temporary files that saves of the four slots killed before
    // their end left in cfg/ (start-up).
    void removeLeftSlotTemporaries();

    // ---- the slot reader
    // "cfg/" + name, one word of exactly 70 characters with a good checksum;
    // fills out[0..count-1] (count at most 66) only on success.
    bool readSaveFile(const std::string& name, bool* out, int count);
    // As readSaveFile, with what was found: NEW when there is no file,
    // DAMAGED (with why) when it does not read as a slot.
    SlotState readSlotFile(const std::string& name, bool* out, int count, std::string* why = nullptr);

    // ---- the checksum
    // Whether the last four characters are the checksum of those before.
    bool checkCrc(const char* text, int length);
    // CRC-16/MODBUS over the characters, computed in the CRC register (which
    // keeps the last result).
    void crc16(const char* text, int length, uint8_t& low, uint8_t& high);
    // Lower-case hexadecimal digits; any other character reads as 0.
    static uint8_t hexPairToByte(char high, char low);
    static void byteToHexPair(uint8_t byte, char& high, char& low);

private:
    // FlagManager, the front the rest of the game knows, names these fields
    // under its public names (completed, saveFileName, crcRegister).
    friend class FlagManager;

    // completed_[w-1][a-1]: area a of world w is finished.
    bool completed_[WORLD_COUNT][AREAS_PER_WORLD] = {};
    std::string saveFileName_;
    uint16_t crcRegister_ = 0;
    bool progressFailed_ = false;
    std::string progressFailure_;
};
