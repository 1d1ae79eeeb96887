#pragma once

// The sprite the player steers. One process-wide hero, outside the sprite
// manager's list; the manager's update, sync and reset passes run it after
// every other sprite, and the area file writes its line first.

#include <allegro.h>

#include <cstdint>
#include <iosfwd>

#include "runtime/world/sprite.h"

class Teleport;
class TiltTile;

// Speeds in 16.16 fixed-point pixels per tick.
constexpr int32_t HERO_SPEED_X = 0x16666; // 1.4 px
constexpr int32_t HERO_SPEED_Y = 0x13333; // 1.2 px
// An arrow key moves the hero once it has been held this many ticks.
constexpr int32_t HERO_MOVE_DELAY = 4;
// Length of a kick or a smash.
constexpr int32_t HERO_ACTION_TICKS = 35;
// In TELEPORT: the tick of the jump and the tick the state ends.
constexpr int32_t HERO_TELEPORT_JUMP_TICKS = 50;
constexpr int32_t HERO_TELEPORT_END_TICKS = 100;

class Hero : public Sprite {
public:
    int32_t teleportCol = 0; // cell the hero jumps to during TELEPORT
    int32_t teleportRow = 0;
    Direction initialFacing = Direction::DOWN; // facing after a reset; the option word

    static Hero* instance();
    static Hero* create();
    // Tolerates a hero that was never created.
    static void destroy();

    Hero();
    ~Hero() override;

    void onReset() override;
    void update() override;
    // One bare word: "UP", "LEFT", "RIGHT"; any other word is DOWN.
    void loadOptions(std::istream& in, DATAFILE* datafile) override;
    // "UP ", "LEFT ", "RIGHT ", and "DOWN " for every other facing.
    void saveOptions(std::ostream& out, int indent) override;

    // Starts a teleport or a tilt when the hero stands wholly on an enabled
    // teleport or an armed tilt tile; true when it started one.
    bool checkFloor();

private:
    static Hero* instance_;
};
