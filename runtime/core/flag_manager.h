#pragma once

// The area's 100 numbered flags, their initial values, the area's triggers and
// the progress of finished areas with its four save slots.
//
// READING AND WRITING FLAGS: use flag(n) and setFlag(n, v). They are the one
// checked way to a flag by a number that came from a file or a form: a number
// outside 0..99 is "no flag" -- flag() answers false and setFlag() writes
// nothing. Keep such a number where it came from (a sprite field, a trigger),
// so the file saves back unchanged. The arrays below stay public for code that
// loops over all of them (the editor's flags record, the area writer) or uses
// a fixed flag number of its own.

#include <allegro.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "runtime/core/trigger.h"

constexpr int FLAG_COUNT = 100;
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

class FlagManager {
public:
    bool flags[FLAG_COUNT];
    bool initialFlags[FLAG_COUNT];
    // completed[w-1][a-1]: area a of world w is finished.
    bool completed[WORLD_COUNT][AREAS_PER_WORLD];
    // Owned; file order is evaluation order.
    std::vector<Trigger*> triggers;
    // Bare name of the selected slot ("game_2.sav") under cfg/; "" when none.
    std::string saveFileName;
    uint16_t crcRegister;

    static FlagManager* instance();
    static FlagManager* create();
    // Tolerates a manager that was never created.
    static void destroy();

    FlagManager();
    ~FlagManager();
    FlagManager(const FlagManager&) = delete;
    FlagManager& operator=(const FlagManager&) = delete;

    // ---- the checked accessor (see the top of this file)
    static bool isFlagNumber(int n) { return n >= 0 && n < FLAG_COUNT; }
    bool flag(int n) const { return isFlagNumber(n) && flags[n]; }
    // Whether flag `n` of the manager in use has `value`. A number outside the
    // flags is "no flag", which never holds a value; nor does any flag while
    // there is no manager.
    static bool holds(int n, bool value);
    void setFlag(int n, bool value)
    {
        if (isFlagNumber(n))
            flags[n] = value;
    }

    // ---- flags and triggers
    // Reads the "FLAGS=" / "TRIGGER_COUNT=" section; appends the triggers read.
    void load(std::istream& in);
    // Writes the section (initial flags, then the triggers); false when the
    // stream failed.
    bool save(std::ostream& out, int indent) const;
    // Runs trigger passes until one changes nothing (maxPasses -1), or until
    // the pass limit is used up (a limit n >= 1 allows n - 1 passes).
    void evaluateTriggers(int maxPasses);
    // Appends and takes ownership; always true.
    bool addTrigger(Trigger* trigger);
    void clearTriggers();
    void restoreFlags();
    // Flags 0..29 as digits in palette index 255 at the top left of the bitmap.
    void drawDebug(BITMAP* bmp) const;

    // ---- save slots and progress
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
    void selectSlot(int slot);
    // Reads the selected slot into completed; false (completed unchanged) when
    // no slot is selected or its file is missing or invalid.
    bool loadProgress();
    // Writes completed into the selected slot; the old file is replaced only
    // after a complete write. False when nothing was written: the slot file
    // and the reason are then named on standard error and kept for
    // takeProgressFailure.
    bool writeProgress();
    // True, with the reason, when a writeProgress has failed since the last
    // call; the failure is then taken (the next call answers false).
    bool takeProgressFailure(std::string& why);
    // Removes the temporary files that saves of the four slots killed before
    // their end left in cfg/ (start-up).
    void removeLeftSlotTemporaries();
    bool isWorldCompleted(int world) const;

    // The slot reader: "cfg/" + name, one word of exactly 70 characters with a
    // good checksum; fills out[0..count-1] (count at most 66) only on success.
    bool readSaveFile(const std::string& name, bool* out, int count);
    // As readSaveFile, with what was found: NEW when there is no file,
    // DAMAGED (with why) when it does not read as a slot.
    SlotState readSlotFile(const std::string& name, bool* out, int count, std::string* why = nullptr);
    bool checkCrc(const char* text, int length);
    // CRC-16/MODBUS over the characters, computed in crcRegister.
    void crc16(const char* text, int length, uint8_t& low, uint8_t& high);
    static uint8_t hexPairToByte(char high, char low);
    static void byteToHexPair(uint8_t byte, char& high, char& low);

private:
    static FlagManager* instance_;
    bool progressFailed_ = false;
    std::string progressFailure_;
};
