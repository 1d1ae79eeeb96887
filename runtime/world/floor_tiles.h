#pragma once

// The sprites that lie on the floor (draw layer 3) and act on what stands on
// them: deform tiles, holes, switch tiles, teleports and tilt tiles; and the
// prop, scenery that switches between two states by flags.

#include "runtime/core/types.h"
#include "runtime/world/sprite.h"

#include <cstdint>
#include <iosfwd>

// Raised or lowered by flag 9; a raised tile keeps blocks out but not the hero.
class DeformTile : public Sprite {
public:
    DeformTile();
    ~DeformTile() override;

    void onReset() override;
    void update() override;
    void loadOptions(std::istream& in, DATAFILE* datafile) override;
    void saveOptions(std::ostream& out, int indent) override;

    bool up = false; // starts raised
};

// Swallows a falling block and becomes floor.
class Hole : public Sprite {
public:
    Hole();
    ~Hole() override;

    void onReset() override;
    void update() override;
    void loadOptions(std::istream& in, DATAFILE* datafile) override;
    void saveOptions(std::ostream& out, int indent) override;

    bool full = false;
};

// Writes a flag while the right kind of sprite stands on it. Flag numbers
// outside 0..99 are "no flag"; the writer never writes one.
class SwitchTile : public Sprite {
public:
    SwitchTile();
    ~SwitchTile() override;

    void onReset() override;
    void update() override;
    void loadOptions(std::istream& in, DATAFILE* datafile) override;
    void saveOptions(std::ostream& out, int indent) override;

    int32_t switchFlag = -1;
    bool switchValue = true;
    int32_t resetFlag = -1;
    bool resetValue = true;
    SwitchTileMode switchMode = SwitchTileMode::PERSIST;
    OverlapMode overlapMode = OverlapMode::FULL;
    SpriteType filterType = SpriteType::HERO; // 0 (UNKNOWN) means any kind
    bool blockStop = false;
};

// Sends the hero and moving blocks to another cell while that cell is free.
class Teleport : public Sprite {
public:
    Teleport();
    ~Teleport() override;

    void onReset() override;
    void update() override;
    void loadOptions(std::istream& in, DATAFILE* datafile) override;
    void saveOptions(std::ostream& out, int indent) override;

    bool enabled = true;
    int32_t targetCol = 0;
    int32_t targetRow = 0;
};

// Once the hero stands on it, turns the arrow keys into pushes that move every
// tilt block (flags 4 to 7), counting the pushes on the tilt panel. Its
// `direction` holds the last push, -1 for none.
class TiltTile : public Sprite {
public:
    TiltTile();
    ~TiltTile() override;

    void onReset() override;
    void update() override;
    void loadOptions(std::istream& in, DATAFILE* datafile) override;
    void saveOptions(std::ostream& out, int indent) override;

    // Called by the hero standing on an armed tile.
    void activate();

    bool armed = true;
    int32_t movesUsed = 0;
    int32_t maxMoves = 0;
};

// Scenery never placed in the grid; switches on and off by flags.
class Prop : public Sprite {
public:
    Prop();
    ~Prop() override;

    void onReset() override;
    void update() override;
    void loadOptions(std::istream& in, DATAFILE* datafile) override;
    void saveOptions(std::ostream& out, int indent) override;

    int32_t switchFlag = -1;
    bool switchValue = true;
    int32_t resetFlag = -1;
    bool resetValue = true;
    int32_t layerOption = 5; // 3 TILE or 5 BLOCK
};
