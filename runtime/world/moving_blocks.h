#pragma once

// The blocks that slide over the grid from cell to cell: slide blocks (and Orba
// blocks), reaction blocks, dynamite and tilt blocks (and Orba tilts). Also the
// rules the struck blocks share with them: how a block finds the sprite that
// acts on it, and whether that sprite faces it.

#include "runtime/world/sprite.h"

#include <cstdint>
#include <functional>
#include <iosfwd>

namespace blocks {

// The side opposite to `side` (UP <-> DOWN, LEFT <-> RIGHT); NONE for any other.
Direction oppositeSide(Direction side);

// Whether the fixed flag `n` is set / sets it (no flag manager: clear, nothing).
bool flagSet(int n);
void writeFlag(int n, bool value);

// The other sprite faces the block: it lies on a side of the block whose edge
// lines up with it and its direction points at the block.
bool faces(const Sprite& block, const Sprite& other);

// The hero in `heroState` (kick or smash) within its first tick, facing the block.
bool strikes(const Sprite& block, const Sprite& other, SpriteState heroState);

// The first active sprite in the ring around the block (type filter as the
// grid's queries, 0 = any) that meets `condition`; null when none does.
Sprite* findContact(Sprite& block, SpriteType filter, const std::function<bool(Sprite&)>& condition);

// Sprite::mayBeInWatchedState for the block's cells and the ring around them.
bool mayBeInWatchedStateAround(const Sprite& block);

// The hero that kicks (or smashes) the block this tick, or null.
Sprite* kickingHero(Sprite& block);
Sprite* smashingHero(Sprite& block);

// Moves the block's pixel position at most 2 pixels per axis toward its cell;
// true when it has arrived, having set IDLE.
bool stepTowardCell(Sprite& block);

// Looks for an open hole or an enabled teleport under the block and sets
// FALLING or TELEPORT (the teleport's target copied into col/row); true when
// anything matched.
bool checkFloor(Sprite& block, int32_t& teleportCol, int32_t& teleportRow);

// The neighbour of (col, row) in `direction`.
void nextCell(Direction direction, int col, int row, int& nextCol, int& nextRow);

// The options' "FLAG T|F FLAG T|F " of switch tiles, switch blocks and props:
// the flag written on switching and its value, then the flag that resets the
// switch and its value.
void readSwitchFlags(std::istream& in, int32_t& switchFlag, bool& switchValue, int32_t& resetFlag, bool& resetValue);
void writeSwitchFlags(std::ostream& out, int32_t switchFlag, bool switchValue, int32_t resetFlag, bool resetValue);

} // namespace blocks

// A block that the hero kicks; it slides until something stops it. An Orba
// block is a SlideBlock with type ORBABLOCK.
class SlideBlock : public Sprite {
public:
    SlideBlock();
    ~SlideBlock() override;

    void onReset() override;
    void update() override;
    void loadOptions(std::istream& in, DATAFILE* datafile) override;
    void saveOptions(std::ostream& out, int indent) override;

    int32_t teleportCol = 0;
    int32_t teleportRow = 0;
    // The first step after being set in motion was refused: a short stop.
    bool blocked = false;
};

// A block set moving by a slide or reaction block that stops against it.
class ReactionBlock : public Sprite {
public:
    ReactionBlock();
    ~ReactionBlock() override;

    void onReset() override;
    void update() override;
    void loadOptions(std::istream& in, DATAFILE* datafile) override;
    void saveOptions(std::ostream& out, int indent) override;

    int32_t teleportCol = 0;
    int32_t teleportRow = 0;
    bool blocked = false;
};

// A kickable block that explodes when a detonator or another dynamite next to
// it goes off.
class Dynamite : public Sprite {
public:
    Dynamite();
    ~Dynamite() override;

    void onReset() override;
    void update() override;
    void loadOptions(std::istream& in, DATAFILE* datafile) override;
    void saveOptions(std::ostream& out, int indent) override;

    int32_t teleportCol = 0;
    int32_t teleportRow = 0;
};

// A block moved by the tilt tile's direction flags (4 up, 5 left, 6 down,
// 7 right); it may be larger than 2 by 2. An Orba tilt is a TiltBlock with
// type ORBATILT.
class TiltBlock : public Sprite {
public:
    TiltBlock();
    ~TiltBlock() override;

    void onReset() override;
    void update() override;
    // "[ width height ]"; sizes below 1 read as 1, sizes beyond the grid as
    // the grid's.
    void loadOptions(std::istream& in, DATAFILE* datafile) override;
    void saveOptions(std::ostream& out, int indent) override;

    int32_t teleportCol = 0;
    int32_t teleportRow = 0;
};
