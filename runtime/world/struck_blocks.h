#pragma once

// The blocks that never leave their cells and react to the hero's smash:
// smash blocks, detonators, switch blocks and springs.

#include "runtime/core/types.h"
#include "runtime/world/sprite.h"

#include <cstdint>
#include <iosfwd>

// Breaks away when smashed.
class SmashBlock : public Sprite {
public:
    SmashBlock();
    ~SmashBlock() override;

    void onReset() override;
    void update() override;
    void loadOptions(std::istream& in, DATAFILE* datafile) override;
    void saveOptions(std::ostream& out, int indent) override;
};

// Counts down when smashed, then explodes and sets off dynamite next to it.
class Detonator : public Sprite {
public:
    Detonator();
    ~Detonator() override;

    void onReset() override;
    void update() override;
    void loadOptions(std::istream& in, DATAFILE* datafile) override;
    void saveOptions(std::ostream& out, int indent) override;
};

// Writes a flag when smashed. `hitMode` governs the block's state, `switchMode`
// the flag. Flag numbers outside 0..99 are "no flag" and are kept as read.
class SwitchBlock : public Sprite {
public:
    SwitchBlock();
    ~SwitchBlock() override;

    void onReset() override;
    void update() override;
    void loadOptions(std::istream& in, DATAFILE* datafile) override;
    void saveOptions(std::ostream& out, int indent) override;

    bool latched = false;
    int32_t switchFlag = -1;
    bool switchValue = true;
    int32_t resetFlag = -1;
    bool resetValue = true;
    SwitchBlockMode switchMode = SwitchBlockMode::PERSIST;
    SwitchBlockMode hitMode = SwitchBlockMode::PERSIST;
};

// Pressed flat by a smash; springs work in linked pairs. A spring being
// deleted clears its partner's link to it first.
class Spring : public Sprite {
public:
    Spring();
    ~Spring() override;

    void onReset() override;
    void update() override;
    void loadOptions(std::istream& in, DATAFILE* datafile) override;
    void saveOptions(std::ostream& out, int indent) override;

    // Links two springs as a pair (either may be null: unlinks the other).
    static void pair(Spring* a, Spring* b);

    bool up = true;
    Spring* partner = nullptr; // not owned
    int32_t bounceTicks = 0;
};
