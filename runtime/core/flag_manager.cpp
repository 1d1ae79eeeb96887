#include "runtime/core/flag_manager.h"

#include <cstring>
#include <istream>
#include <ostream>

#include "runtime/core/area_limits.h"
#include "runtime/core/text_io.h"

FlagManager* FlagManager::instance_ = nullptr;

FlagManager* FlagManager::instance() { return instance_; }

bool FlagManager::holds(int n, bool value) { return instance_ && isFlagNumber(n) && instance_->flags[n] == value; }

FlagManager* FlagManager::create()
{
    if (!instance_)
        instance_ = new FlagManager();
    return instance_;
}

void FlagManager::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

FlagManager::FlagManager() : crcRegister(0)
{
    std::memset(flags, 0, sizeof flags);
    std::memset(initialFlags, 0, sizeof initialFlags);
    std::memset(completed, 0, sizeof completed);
}

FlagManager::~FlagManager() { clearTriggers(); }

// ---------------------------------------------------------------- triggers

bool FlagManager::addTrigger(Trigger* trigger)
{
    if (trigger)
        triggers.push_back(trigger);
    return true;
}

void FlagManager::clearTriggers()
{
    for (Trigger*& t : triggers) {
        delete t;
        t = nullptr;
    }
    triggers.clear();
}

void FlagManager::restoreFlags() { std::memcpy(flags, initialFlags, sizeof flags); }

void FlagManager::evaluateTriggers(int maxPasses)
{
    // A flag that a trigger changed stays as it is for the rest of this call,
    // so every call ends after at most FLAG_COUNT + 1 passes.
    bool changed[FLAG_COUNT] = {};
    for (;;) {
        if (maxPasses >= 0) {
            --maxPasses;
            if (maxPasses <= 0)
                return;
        }
        bool next[FLAG_COUNT];
        std::memcpy(next, flags, sizeof next);
        bool passChanged = false;

        for (const Trigger* t : triggers) {
            if (!t)
                continue;
            const int target = t->targetFlag;
            if (!isFlagNumber(target) || changed[target])
                continue;
            const bool v = t->targetValue;
            bool allHold = true;
            bool anyHolds = false;
            for (const TriggerCondition& c : t->conditions) {
                if (flag(c.flag) == c.value)
                    anyHolds = true;
                else
                    allHold = false;
            }
            bool fire = false;
            if (flags[target] != v)
                fire = allHold;
            else if (t->mode == TriggerMode::STRONG)
                fire = !allHold;
            else if (t->mode == TriggerMode::INVERSE)
                fire = !anyHolds;
            if (fire) {
                next[target] = !flags[target];
                changed[target] = true;
                passChanged = true;
            }
        }

        std::memcpy(flags, next, sizeof flags);
        if (!passChanged)
            return;
    }
}

// ---------------------------------------------------------------- section

void FlagManager::load(std::istream& in)
{
    std::string word;
    textio::readWord(in, word); // "FLAGS="
    for (int i = 0; i < FLAG_COUNT; ++i) {
        bool b = false;
        textio::readBool(in, b);
        initialFlags[i] = b;
    }
    restoreFlags();

    textio::readWord(in, word); // "TRIGGER_COUNT="
    int count = 0;
    if (!textio::readInt(in, count))
        return;
    // The count is only an upper bound: reading stops where the stream ends,
    // and a trigger cut off by the end is dropped.
    for (int k = 0; k < count && in; ++k) {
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
        t->mode = word == "STRONG" ? TriggerMode::STRONG : word == "INVERSE" ? TriggerMode::INVERSE : TriggerMode::WEAK;
        int conditions = 0;
        textio::readInt(in, conditions);
        for (int j = 0; j < conditions && in && arealimits::countOne(in, arealimits::Thing::TRIGGER_CONDITIONS); ++j) {
            TriggerCondition c;
            textio::readWord(in, word); // "["
            textio::readInt(in, c.flag);
            textio::readBool(in, c.value);
            textio::readWord(in, word); // "]"
            if (in)
                t->conditions.push_back(c);
        }
        if (!in) {
            delete t;
            break;
        }
        addTrigger(t);
    }
}

bool FlagManager::save(std::ostream& out, int indent) const
{
    const std::string tabs(indent < 0 ? 0 : indent + 1, '\t');
    out << "FLAGS= ";
    for (int i = 0; i < FLAG_COUNT; ++i) {
        if (i % 25 == 0)
            out << '\n' << tabs;
        out << textio::boolWord(initialFlags[i]) << ' ';
    }
    out << '\n' << "TRIGGER_COUNT= " << triggers.size();
    for (const Trigger* t : triggers) {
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

void FlagManager::drawDebug(BITMAP* bmp) const
{
    if (!bmp)
        return;
    // Allegro's own font, whatever font the Scene holds for the screens.
    for (int r = 0; r < 3; ++r)
        for (int d = 0; d < 10; ++d)
            if (flags[10 * r + d]) {
                const char digit[2] = {static_cast<char>('0' + d), '\0'};
                textout_ex(bmp, ::font, digit, 10 * d, 1 + 10 * r, 255, -1);
            }
}
