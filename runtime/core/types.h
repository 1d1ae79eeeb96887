#pragma once

// The enumerations shared across the game, with the words that stand for them
// in area and animation files. Each xxxName returns the file word of a value;
// each xxxFromName reads one, with the fallback the files use for any other word.
// The kinds that Propdesk's forms edit too are in common/kinds.h.

#include <string>

#include "common/kinds.h"

// The kind of an area cell; in area files "_", "X", "H", "B", "D".
enum class CellType : int { FREE = 0, NO_GO = 1, HERO = 2, BLOCK = 3, DOOR = 4 };

// A sprite's category for the grid's rules.
enum class CollisionCategory : int { NONE = 0, HERO = 1, BLOCK = 2, FLOOR = 3, HOLE = 4, PROP = 5, RAISED = 6 };

// The screen states of the game.
enum class GameState : int {
    ERROR_SCREEN = -2,
    CREDITS = 1,
    TITLE = 2,
    SAVE_SLOTS = 3,
    WORLD_MAP = 4,
    LOAD_AREA = 5,
    RESTART_AREA = 6,
    PLAY = 7,
    PAUSE = 8,
    END_SCREEN = 9,
    EDITOR = 101,
    EDITOR_START = 102,
    EDITOR_TEST_PLAY = 103,
};

// "_", "X", "H", "B", "D"; any other word reads as FREE.
const char* cellTypeWord(CellType t);
CellType cellTypeFromWord(const std::string& w);

// "UP", "LEFT", "DOWN", "RIGHT", "ALL" (ANY); NONE has no word of its own and
// writes as "NONE". Reading: any other word gives `fallback`.
const char* directionName(Direction d);
Direction directionFromName(const std::string& w, Direction fallback);

// "UNKNOWN", "HERO", "SLIDEBLOCK", ... "ORBATILT"; any other word is UNKNOWN.
const char* spriteTypeName(SpriteType t);
SpriteType spriteTypeFromName(const std::string& w);

// "ACTIVE", "INACTIVE", "RESPAWN"; any other word gives `fallback`.
const char* activationModeName(ActivationMode m);
ActivationMode activationModeFromName(const std::string& w, ActivationMode fallback);

// "WEAK", "STRONG", "INVERSE"; any other word gives `fallback`.
const char* triggerModeName(TriggerMode m);
TriggerMode triggerModeFromName(const std::string& w, TriggerMode fallback);

// "N", "T", "P"; any other word gives `fallback`.
const char* textureTypeName(TextureType t);
TextureType textureTypeFromName(const std::string& w, TextureType fallback);

// "N", "V", "H", "VH"; any other word gives `fallback`.
const char* flipModeName(FlipMode f);
FlipMode flipModeFromName(const std::string& w, FlipMode fallback);

// "PERSIST", "TOGGLE", "PULSE"; any other word gives `fallback`.
const char* switchBlockModeName(SwitchBlockMode m);
SwitchBlockMode switchBlockModeFromName(const std::string& w, SwitchBlockMode fallback);

// "PERSIST", "HOLD"; any other word gives `fallback`.
const char* switchTileModeName(SwitchTileMode m);
SwitchTileMode switchTileModeFromName(const std::string& w, SwitchTileMode fallback);

// "FULL", "PART"; any other word gives `fallback`.
const char* overlapModeName(OverlapMode m);
OverlapMode overlapModeFromName(const std::string& w, OverlapMode fallback);
