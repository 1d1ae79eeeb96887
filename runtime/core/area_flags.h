#pragma once

// The area's 100 numbered flags, the values they start from and the triggers
// that set them from one another: the "FLAGS=" / "TRIGGER_COUNT=" section of
// an area file.

#include <iosfwd>
#include <vector>

#include "runtime/core/trigger.h"

constexpr int FLAG_COUNT = 100;

class AreaFlags {
public:
    AreaFlags() = default;
    // Deletes the triggers.
    ~AreaFlags();
    AreaFlags(const AreaFlags&) = delete;
    AreaFlags& operator=(const AreaFlags&) = delete;

    // A number outside 0..99 is "no flag": flag() and initialFlag() answer
    // false for it, and setFlag() and setInitialFlag() write nothing.
    static bool isFlagNumber(int n) { return n >= 0 && n < FLAG_COUNT; }
    bool flag(int n) const { return isFlagNumber(n) && flags_[n]; }
    void setFlag(int n, bool value)
    {
        if (isFlagNumber(n))
            flags_[n] = value;
    }
    bool initialFlag(int n) const { return isFlagNumber(n) && initialFlags_[n]; }
    void setInitialFlag(int n, bool value)
    {
        if (isFlagNumber(n))
            initialFlags_[n] = value;
    }
    // Every flag back to its initial value.
    void restoreFlags();

    // File order is evaluation order.
    const std::vector<Trigger*>& triggers() const { return triggers_; }
    // Appends and takes ownership (a null trigger is not kept); always true.
    bool addTrigger(Trigger* trigger);
    void clearTriggers();
    // Runs trigger passes until one changes nothing (maxPasses -1), or until
    // the pass limit is used up (a limit n >= 1 allows n - 1 passes).
    void evaluateTriggers(int maxPasses);

    // Reads the "FLAGS=" / "TRIGGER_COUNT=" section: the initial flags, which
    // the flags then start from, and the triggers, appended to those held.
    void load(std::istream& in);
    // Writes the section (initial flags, then the triggers); false when the
    // stream failed.
    bool save(std::ostream& out, int indent) const;

private:
    // FlagManager, the front the rest of the game knows, names these fields
    // under its public names (flags, initialFlags, triggers).
    friend class FlagManager;

    bool flags_[FLAG_COUNT] = {};
    bool initialFlags_[FLAG_COUNT] = {};
    std::vector<Trigger*> triggers_;
};
