#pragma once

// The flag manager in use: the area's flags with their triggers (AreaFlags),
// the progress of finished areas with its four save slots (SaveSlots) and the
// flags overlay (flagsoverlay), under the one name and the fields the rest of
// the game, the editor and the tests know. It holds the two parts and hands
// every call on to one of them; its public fields name the parts' own.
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

#include "runtime/core/area_flags.h"
#include "runtime/core/save_slots.h"
#include "runtime/core/trigger.h"

class FlagManager {
private:
    // Declared first: the public fields below are bound to theirs.
    AreaFlags area_;
    SaveSlots slots_;

public:
    bool (&flags)[FLAG_COUNT];
    bool (&initialFlags)[FLAG_COUNT];
    // completed[w-1][a-1]: area a of world w is finished.
    bool (&completed)[WORLD_COUNT][AREAS_PER_WORLD];
    // Owned by the area's flags (deleted with the manager); file order is
    // evaluation order.
    std::vector<Trigger*>& triggers;
    // Bare name of the selected slot ("game_2.sav") under cfg/; "" when none.
    std::string& saveFileName;
    uint16_t& crcRegister;

    static FlagManager* instance();
    static FlagManager* create();
    // Tolerates a manager that was never created.
    static void destroy();

    FlagManager();
    FlagManager(const FlagManager&) = delete;
    FlagManager& operator=(const FlagManager&) = delete;

    // ---- the checked accessor (see the top of this file)
    static bool isFlagNumber(int n) { return AreaFlags::isFlagNumber(n); }
    bool flag(int n) const { return area_.flag(n); }
    // Whether flag `n` of the manager in use has `value`. A number outside the
    // flags is "no flag", which never holds a value; nor does any flag while
    // there is no manager.
    static bool holds(int n, bool value);
    void setFlag(int n, bool value) { area_.setFlag(n, value); }

    // ---- flags and triggers (AreaFlags)
    // Reads the "FLAGS=" / "TRIGGER_COUNT=" section; appends the triggers read.
    void load(std::istream& in) { area_.load(in); }
    // Writes the section (initial flags, then the triggers); false when the
    // stream failed.
    bool save(std::ostream& out, int indent) const { return area_.save(out, indent); }
    // Runs trigger passes until one changes nothing (maxPasses -1), or until
    // the pass limit is used up (a limit n >= 1 allows n - 1 passes).
    void evaluateTriggers(int maxPasses) { area_.evaluateTriggers(maxPasses); }
    // Appends and takes ownership; always true.
    bool addTrigger(Trigger* trigger) { return area_.addTrigger(trigger); }
    void clearTriggers() { area_.clearTriggers(); }
    void restoreFlags() { area_.restoreFlags(); }
    // Flags 0..29 as digits in palette index 255 at the top left of the bitmap.
    void drawDebug(BITMAP* bmp) const;

    // ---- save slots and progress (SaveSlots; see there for the details)
    int slotPercent(int slot) { return slots_.slotPercent(slot); }
    SlotState slotState(int slot, int& percent, std::string* why = nullptr)
    {
        return slots_.slotState(slot, percent, why);
    }
    bool setDamagedSlotAside(int slot, std::string* keptAs = nullptr)
    {
        return slots_.setDamagedSlotAside(slot, keptAs);
    }
    void deleteSlot(int slot) { slots_.deleteSlot(slot); }
    void selectSlot(int slot) { slots_.selectSlot(slot); }
    bool loadProgress() { return slots_.loadProgress(); }
    bool writeProgress() { return slots_.writeProgress(); }
    bool takeProgressFailure(std::string& why) { return slots_.takeProgressFailure(why); }
    void removeLeftSlotTemporaries() { slots_.removeLeftSlotTemporaries(); }
    bool isWorldCompleted(int world) const { return slots_.isWorldCompleted(world); }

    bool readSaveFile(const std::string& name, bool* out, int count) { return slots_.readSaveFile(name, out, count); }
    SlotState readSlotFile(const std::string& name, bool* out, int count, std::string* why = nullptr)
    {
        return slots_.readSlotFile(name, out, count, why);
    }
    bool checkCrc(const char* text, int length) { return slots_.checkCrc(text, length); }
    // CRC-16/MODBUS over the characters, computed in crcRegister.
    void crc16(const char* text, int length, uint8_t& low, uint8_t& high) { slots_.crc16(text, length, low, high); }
    static uint8_t hexPairToByte(char high, char low) { return SaveSlots::hexPairToByte(high, low); }
    static void byteToHexPair(uint8_t byte, char& high, char& low) { SaveSlots::byteToHexPair(byte, high, low); }

private:
    static FlagManager* instance_;
};
