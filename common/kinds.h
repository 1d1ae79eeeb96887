#pragma once

// The kinds both programs name: the game, which plays and saves them, and
// Propdesk, whose forms edit them. Their values are what the packets carry
// between the two (see ipc/ipc_packet.h), so each is fixed here once. This
// folder is below both programs and uses nothing of the tree.

#include <cstdint>

// In files "UP", "LEFT", "DOWN", "RIGHT", "ALL".
enum class Direction : int { ANY = -1, NONE = 0, UP = 1, LEFT = 2, DOWN = 3, RIGHT = 4 };

enum class SpriteType : int {
    UNKNOWN = 0,
    HERO = 1,
    SLIDEBLOCK = 2,
    SMASHBLOCK = 3,
    REACTIONBLOCK = 4,
    SPRING = 5,
    TILTBLOCK = 6,
    SWITCHBLOCK = 7,
    DETONATOR = 8,
    DYNAMITE = 9,
    TILT = 10,
    SWITCHTILE = 11,
    HOLE = 12,
    TELEPORT = 13,
    DEFORM = 14,
    PROP = 15,
    ORBABLOCK = 16,
    ORBATILT = 17
};

enum class ActivationMode : int { ACTIVE = 0, INACTIVE = 1, RESPAWN = 2 };
enum class TriggerMode : int { WEAK = 0, STRONG = 1, INVERSE = 2 };
enum class TextureType : int { NORMAL = 0, TILED = 1, PRIORITY = 2 };
enum class FlipMode : int { N = 0, V = 1, H = 2, VH = 3 };
enum class SwitchBlockMode : int { PERSIST = 0, TOGGLE = 1, PULSE = 2 };
enum class SwitchTileMode : int { PERSIST = 0, HOLD = 1 };
enum class OverlapMode : int { FULL = 0, PART = 1 };

// One condition of a trigger: holds when flag `flag` currently equals `value`.
// A number outside 0..99 names no flag and reads as false.
struct TriggerCondition {
    int32_t flag = 0;
    bool value = true;
};
