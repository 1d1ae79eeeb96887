#pragma once

#include <string>

// The states of a sprite, shared by sprites, animations and sound sets; the
// names are those used in animation files and sound sets.
enum class SpriteState : int {
    UNKNOWN = -1,
    NONE = 0,
    IDLE = 1,
    MOVING = 2,
    STOPPING = 3,
    TELEPORT = 4,
    FALLING = 5,
    EXPLODING = 6,
    DEAD = 7,
    SWITCH_ON = 8,
    HERO_PUSHING = 100,
    HERO_KICK = 101,
    HERO_SMASH = 102,
    HERO_TILT = 103,
    HOLE_FULL = 104,
    TELEPORT_OFF = 105,
    DETONATOR_COUNTING = 106,
    SPRING_DOWN = 107,
    TILT_ACTIVE = 108,
    DEFORM = 109,
};

// The file name of a state ("IDLE"); "UNKNOWN" for a value without a name.
const char* spriteStateName(SpriteState s);
// The state of a name, compared exactly; any other word is UNKNOWN.
SpriteState spriteStateFromName(const std::string& name);
