/*
 * Holds an area's 100 flags, the initial values they start from, and the triggers that drive them.
 * load reads the section and save writes it back in the same word layout. evaluateTriggers then
 * changes the running flags from the triggers. Triggers are heap objects owned through the vector
 * and deleted by clearTriggers and by the destructor.
 */
#include "runtime/core/area_flags.h"

#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "runtime/core/area_limits.h"
#include "runtime/core/text_io.h"

AreaFlags::~AreaFlags() { clearTriggers(); }

// ---------------------------------------------------------------- triggers

bool AreaFlags::addTrigger(Trigger* trigger)
{
    if (trigger)
        triggers_.push_back(trigger);
    return true;
}

void AreaFlags::clearTriggers()
{
    // Each pointer is deleted once and the vector emptied, so a later call or the destructor
    // deletes nothing twice.
    for (Trigger*& t : triggers_) {
        delete t;
        t = nullptr;
    }
    triggers_.clear();
}

void AreaFlags::restoreFlags() { std::memcpy(flags_, initialFlags_, sizeof flags_); }

void AreaFlags::evaluateTriggers(int maxPasses)
{
    // A flag that a trigger changed stays as it is for the rest of this call,
    // so every call ends after at most FLAG_COUNT + 1 passes.
    bool changed[FLAG_COUNT] = {};
    // For example, maxPasses 3 counts down to 2 and then 1, with a pass after each, and returns at
    // 0: two passes. A limit of 0 or 1 returns at once. A negative limit never counts down.
    for (;;) {
        if (maxPasses >= 0) {
            --maxPasses;
            if (maxPasses <= 0)
                return;
        }
        bool next[FLAG_COUNT];
        // Every trigger in a pass reads flags_ as the pass found it and writes into next, so
        // trigger order within a pass does not change what the triggers see.
        std::memcpy(next, flags_, sizeof next);
        bool passChanged = false;

        for (const Trigger* t : triggers_) {
            if (!t)
                continue;
            const int target = t->targetFlag;
            // Only the first trigger to fire on a target in this call changes it. Later triggers
            // for that target are skipped, in this pass and the passes after it.
            if (!isFlagNumber(target) || changed[target])
                continue;
            const bool v = t->targetValue;
            bool allHold = true;
            bool anyHolds = false;
            // With no conditions, allHold stays true and anyHolds stays false.
            for (const TriggerCondition& c : t->conditions) {
                if (flag(c.flag) == c.value)
                    anyHolds = true;
                else
                    allHold = false;
            }
            // A flag away from its target value is set to it when every condition holds. A flag
            // already at its target is flipped back by a STRONG trigger when some condition fails,
            // and by an INVERSE trigger when none holds. A WEAK trigger never flips it back.
            bool fire = false;
            if (flags_[target] != v)
                fire = allHold;
            else if (t->mode == TriggerMode::STRONG)
                fire = !allHold;
            else if (t->mode == TriggerMode::INVERSE)
                fire = !anyHolds;
            if (fire) {
                next[target] = !flags_[target];
                changed[target] = true;
                passChanged = true;
            }
        }

        // A pass that fired nothing ends the call; otherwise another pass runs on the new flags.
        std::memcpy(flags_, next, sizeof flags_);
        if (!passChanged)
            return;
    }
}

// ---------------------------------------------------------------- section

void AreaFlags::load(std::istream& in)
{
    std::string word;
    textio::readWord(in, word); // "FLAGS="
    for (int i = 0; i < FLAG_COUNT; ++i) {
        bool b = false;
        textio::readBool(in, b);
        initialFlags_[i] = b;
    }
    // The running flags start from the initial values just read.
    restoreFlags();

    textio::readWord(in, word); // "TRIGGER_COUNT="
    int count = 0;
    // Without a readable count no trigger is read, and the flags already read stay.
    if (!textio::readInt(in, count))
        return;
    // The count is only an upper bound: reading stops where the stream ends,
    // and a trigger cut off by the end is dropped.
    for (int k = 0; k < count && in; ++k) {
        // Past the trigger limit the stream fails, which also stops every section read after this
        // one.
        if (!arealimits::countOne(in, arealimits::Thing::TRIGGERS))
            break;
        Trigger* t = new Trigger();
        textio::readWord(in, word); // "["
        int target = 0;
        textio::readInt(in, target);
        t->targetFlag = target;
        textio::readBool(in, t->targetValue);
        textio::readWord(in, word); // "]"
        textio::readWord(in, word); // "<---"
        textio::readWord(in, word);
        // Any word other than STRONG or INVERSE gives WEAK.
        t->mode = word == "STRONG" ? TriggerMode::STRONG : word == "INVERSE" ? TriggerMode::INVERSE : TriggerMode::WEAK;
        int conditions = 0;
        textio::readInt(in, conditions);
        for (int j = 0; j < conditions && in && arealimits::countOne(in, arealimits::Thing::TRIGGER_CONDITIONS); ++j) {
            TriggerCondition c;
            textio::readWord(in, word); // "["
            textio::readInt(in, c.flag);
            textio::readBool(in, c.value);
            textio::readWord(in, word); // "]"
            // A condition whose read failed is not kept.
            if (in)
                t->conditions.push_back(c);
        }
        // A trigger whose read failed is freed together with its conditions and is not added.
        if (!in) {
            delete t;
            break;
        }
        addTrigger(t);
    }
}

bool AreaFlags::save(std::ostream& out, int indent) const
{
    // A negative indent gives no tabs; otherwise one tab more than indent, so indent 0 gives one
    // tab.
    const std::string tabs(indent < 0 ? 0 : indent + 1, '\t');
    out << "FLAGS= ";
    for (int i = 0; i < FLAG_COUNT; ++i) {
        // Each line holds twenty-five flags and opens with a line end and the tabs, so the 100
        // flags take four lines.
        if (i % 25 == 0)
            out << '\n' << tabs;
        out << textio::boolWord(initialFlags_[i]) << ' ';
    }
    out << '\n' << "TRIGGER_COUNT= " << triggers_.size();
    for (const Trigger* t : triggers_) {
        out << '\n' << tabs << "[ " << t->targetFlag << ' ' << textio::boolWord(t->targetValue) << " ] <--- ";
        switch (t->mode) {
        case TriggerMode::STRONG: out << "STRONG "; break;
        case TriggerMode::INVERSE: out << "INVERSE "; break;
        default: out << "WEAK "; break;
        }
        out << t->conditions.size() << ' ';
        for (const TriggerCondition& c : t->conditions)
            out << "[ " << c.flag << ' ' << textio::boolWord(c.value) << " ] ";
    }
    out << '\n';
    return static_cast<bool>(out);
}
