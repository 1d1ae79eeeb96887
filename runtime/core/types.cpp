/*
 * Converts the shared enumerations to the words that stand for them in files and back, each
 * through a small table of value and word pairs searched by two templates. The name functions look
 * up the value and the FromName functions look up the word, so a listed value written out reads
 * back as itself. An unlisted value writes as the word of its table's first row, except for
 * Direction, which writes "NONE". An unknown word reads as FREE for cells, UNKNOWN for sprite
 * types, and the caller's fallback for the rest.
 */
#include "runtime/core/types.h"

#include <cstddef>

namespace {

// One row of a lookup table: a value of enumeration E and the word that stands for it.
template <typename E>
struct Word {
    E value;
    const char* word;
};

// N is deduced from the array's type, so a table is passed without a size; the first row holding v
// wins, and none is returned when no row does.
template <typename E, std::size_t N>
const char* wordOf(const Word<E> (&table)[N], E v, const char* none)
{
    for (const auto& w : table)
        if (w.value == v)
            return w.word;
    return none;
}

// The comparison is exact and case-sensitive: "up" does not match "UP" and gives fallback.
template <typename E, std::size_t N>
E valueOf(const Word<E> (&table)[N], const std::string& word, E fallback)
{
    for (const auto& w : table)
        if (word == w.word)
            return w.value;
    return fallback;
}

const Word<CellType> kCellTypes[] = {
    {CellType::FREE, "_"}, {CellType::NO_GO, "X"}, {CellType::HERO, "H"}, {CellType::BLOCK, "B"}, {CellType::DOOR, "D"},
};

// ANY is written "ALL", and NONE has no row: it writes as "NONE" through directionName's default,
// but reading "NONE" back gives the caller's fallback, not NONE.
const Word<Direction> kDirections[] = {
    {Direction::UP, "UP"},       {Direction::LEFT, "LEFT"}, {Direction::DOWN, "DOWN"},
    {Direction::RIGHT, "RIGHT"}, {Direction::ANY, "ALL"},
};

const Word<SpriteType> kSpriteTypes[] = {
    {SpriteType::UNKNOWN, "UNKNOWN"},
    {SpriteType::HERO, "HERO"},
    {SpriteType::SLIDEBLOCK, "SLIDEBLOCK"},
    {SpriteType::SMASHBLOCK, "SMASHBLOCK"},
    {SpriteType::REACTIONBLOCK, "REACTIONBLOCK"},
    {SpriteType::SPRING, "SPRING"},
    {SpriteType::TILTBLOCK, "TILTBLOCK"},
    {SpriteType::SWITCHBLOCK, "SWITCHBLOCK"},
    {SpriteType::DETONATOR, "DETONATOR"},
    {SpriteType::DYNAMITE, "DYNAMITE"},
    {SpriteType::TILT, "TILT"},
    {SpriteType::SWITCHTILE, "SWITCHTILE"},
    {SpriteType::HOLE, "HOLE"},
    {SpriteType::TELEPORT, "TELEPORT"},
    {SpriteType::DEFORM, "DEFORM"},
    {SpriteType::PROP, "PROP"},
    {SpriteType::ORBABLOCK, "ORBABLOCK"},
    {SpriteType::ORBATILT, "ORBATILT"},
};

const Word<ActivationMode> kActivationModes[] = {
    {ActivationMode::ACTIVE, "ACTIVE"},
    {ActivationMode::INACTIVE, "INACTIVE"},
    {ActivationMode::RESPAWN, "RESPAWN"},
};

const Word<TriggerMode> kTriggerModes[] = {
    {TriggerMode::WEAK, "WEAK"},
    {TriggerMode::STRONG, "STRONG"},
    {TriggerMode::INVERSE, "INVERSE"},
};

const Word<TextureType> kTextureTypes[] = {
    {TextureType::NORMAL, "N"},
    {TextureType::TILED, "T"},
    {TextureType::PRIORITY, "P"},
};

// "N" also names TextureType::NORMAL, but each word is looked up only in its own table, so the two
// never mix.
const Word<FlipMode> kFlipModes[] = {
    {FlipMode::N, "N"},
    {FlipMode::V, "V"},
    {FlipMode::H, "H"},
    {FlipMode::VH, "VH"},
};

// PERSIST appears here and in the switch-tile table; the word means the mode of whichever table it
// is read through.
const Word<SwitchBlockMode> kSwitchBlockModes[] = {
    {SwitchBlockMode::PERSIST, "PERSIST"},
    {SwitchBlockMode::TOGGLE, "TOGGLE"},
    {SwitchBlockMode::PULSE, "PULSE"},
};

const Word<SwitchTileMode> kSwitchTileModes[] = {
    {SwitchTileMode::PERSIST, "PERSIST"},
    {SwitchTileMode::HOLD, "HOLD"},
};

const Word<OverlapMode> kOverlapModes[] = {
    {OverlapMode::FULL, "FULL"},
    {OverlapMode::PART, "PART"},
};

} // namespace

// An unlisted cell value writes "_", the word of FREE, which is also what cellTypeFromWord gives
// for an unknown word.
const char* cellTypeWord(CellType t) { return wordOf(kCellTypes, t, "_"); }
CellType cellTypeFromWord(const std::string& w) { return valueOf(kCellTypes, w, CellType::FREE); }

const char* directionName(Direction d) { return wordOf(kDirections, d, "NONE"); }
Direction directionFromName(const std::string& w, Direction fallback) { return valueOf(kDirections, w, fallback); }

// UNKNOWN has its own row, so it writes as "UNKNOWN" and reads back as itself, just like an
// unlisted value or word.
const char* spriteTypeName(SpriteType t) { return wordOf(kSpriteTypes, t, "UNKNOWN"); }
SpriteType spriteTypeFromName(const std::string& w) { return valueOf(kSpriteTypes, w, SpriteType::UNKNOWN); }

const char* activationModeName(ActivationMode m) { return wordOf(kActivationModes, m, "ACTIVE"); }
ActivationMode activationModeFromName(const std::string& w, ActivationMode fallback)
{
    return valueOf(kActivationModes, w, fallback);
}

const char* triggerModeName(TriggerMode m) { return wordOf(kTriggerModes, m, "WEAK"); }
TriggerMode triggerModeFromName(const std::string& w, TriggerMode fallback)
{
    return valueOf(kTriggerModes, w, fallback);
}

const char* textureTypeName(TextureType t) { return wordOf(kTextureTypes, t, "N"); }
TextureType textureTypeFromName(const std::string& w, TextureType fallback)
{
    return valueOf(kTextureTypes, w, fallback);
}

const char* flipModeName(FlipMode f) { return wordOf(kFlipModes, f, "N"); }
FlipMode flipModeFromName(const std::string& w, FlipMode fallback) { return valueOf(kFlipModes, w, fallback); }

const char* switchBlockModeName(SwitchBlockMode m) { return wordOf(kSwitchBlockModes, m, "PERSIST"); }
SwitchBlockMode switchBlockModeFromName(const std::string& w, SwitchBlockMode fallback)
{
    return valueOf(kSwitchBlockModes, w, fallback);
}

const char* switchTileModeName(SwitchTileMode m) { return wordOf(kSwitchTileModes, m, "PERSIST"); }
SwitchTileMode switchTileModeFromName(const std::string& w, SwitchTileMode fallback)
{
    return valueOf(kSwitchTileModes, w, fallback);
}

const char* overlapModeName(OverlapMode m) { return wordOf(kOverlapModes, m, "FULL"); }
OverlapMode overlapModeFromName(const std::string& w, OverlapMode fallback)
{
    return valueOf(kOverlapModes, w, fallback);
}
