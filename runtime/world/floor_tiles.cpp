/*
 * Implements the floor-layer tiles (deform tile, hole, switch tile, teleport, tilt tile and prop)
 * and the keyword table that builds every block and tile kind. Each tile's constructor sets type,
 * category, idle state and layer through floorDefaults, and onReset restores its play state. Once
 * per tick, update reads the AreaGrid singleton and the numbered flags, and may change the tile's
 * state, category or flags. The tiles work together only through those flags: flag 9 drives the
 * deform tiles, switch tiles and props read and write their configured flags, and the tilt tile
 * uses flags 2 to 8. loadOptions and saveOptions read and write each tile's bracketed option list
 * in one fixed word order.
 */
#include "runtime/world/floor_tiles.h"

#include "runtime/core/text_io.h"
#include "runtime/core/input.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/moving_blocks.h"
#include "runtime/world/sprite_factory.h"
#include "runtime/world/struck_blocks.h"
#include "runtime/world/tilt_display.h"

#include <allegro.h>

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace {

void writeFlag(int n, bool value) { blocks::writeFlag(n, value); }

// Shared constructor setup: every tile starts idle on layer 3, and Prop then raises its layer to
// 5.
void floorDefaults(Sprite& s, SpriteType type, CollisionCategory category)
{
    s.type = type;
    s.category = category;
    s.state = SpriteState::IDLE;
    s.layer = 3;
}

// The kinds that a Hole accepts as its filling, provided they are in FALLING state when they stand
// within it.
bool isFallingKind(SpriteType t)
{
    switch (t) {
    case SpriteType::SLIDEBLOCK:
    case SpriteType::ORBABLOCK:
    case SpriteType::REACTIONBLOCK:
    case SpriteType::TILTBLOCK:
    case SpriteType::ORBATILT:
    case SpriteType::DYNAMITE: return true;
    default: return false;
    }
}

// The kinds that a teleport sends, and that keep it off when on its target.
bool isTeleportedKind(SpriteType t) { return t == SpriteType::HERO || t == SpriteType::SMASHBLOCK || isFallingKind(t); }

// The switch tile's filter words.
SpriteType filterFromWord(const std::string& w)
{
    if (w == "SLIDE")
        return SpriteType::SLIDEBLOCK;
    if (w == "ORBA")
        return SpriteType::ORBABLOCK;
    if (w == "TILT")
        return SpriteType::TILTBLOCK;
    if (w == "ORBATILT")
        return SpriteType::ORBATILT;
    if (w == "REACTION")
        return SpriteType::REACTIONBLOCK;
    // Any other word, "HERO" included, gives HERO; SwitchTile::loadOptions then reads no
    // STOP/NOSTOP word.
    return SpriteType::HERO;
}

// "HERO" for every kind without a word of its own.
const char* filterWord(SpriteType t)
{
    // Inverse of filterFromWord for the five block kinds, so a filter written by saveOptions loads
    // back unchanged.
    switch (t) {
    case SpriteType::SLIDEBLOCK: return "SLIDE";
    case SpriteType::REACTIONBLOCK: return "REACTION";
    case SpriteType::TILTBLOCK: return "TILT";
    case SpriteType::ORBABLOCK: return "ORBA";
    case SpriteType::ORBATILT: return "ORBATILT";
    default: return "HERO";
    }
}

// Reads one word and drops it; used for the "[" and "]" around each option list.
void skipWord(std::istream& in)
{
    std::string word;
    textio::readWord(in, word);
}

} // namespace

// ---- DeformTile

DeformTile::DeformTile() { floorDefaults(*this, SpriteType::DEFORM, CollisionCategory::FLOOR); }
DeformTile::~DeformTile() = default;

void DeformTile::onReset()
{
    state = SpriteState::IDLE;
    layer = 3;
    // A tile with `up` blocks as RAISED, and a low one is plain FLOOR.
    category = up ? CollisionCategory::RAISED : CollisionCategory::FLOOR;
}

void DeformTile::update()
{
    // Flag 9 raises every low tile and lowers every raised one.
    if (state == SpriteState::IDLE && blocks::flagSet(9)) {
        // Both checks run in one update, but at most one can fire. Example with `up` true:
        // IDLE/RAISED, then flag 9 set gives DEFORM/FLOOR, then flag 9 cleared gives IDLE/RAISED.
        setState(SpriteState::DEFORM);
        category = up ? CollisionCategory::FLOOR : CollisionCategory::RAISED;
    }
    if (state == SpriteState::DEFORM && !blocks::flagSet(9)) {
        setState(SpriteState::IDLE);
        category = up ? CollisionCategory::RAISED : CollisionCategory::FLOOR;
    }
}

void DeformTile::loadOptions(std::istream& in, DATAFILE*)
{
    std::string word;
    skipWord(in); // "["
    textio::readWord(in, word);
    // Any word other than "UP" gives a low tile.
    up = word == "UP";
    skipWord(in); // "]"
}

void DeformTile::saveOptions(std::ostream& out, int) { out << "[ " << (up ? "UP " : "DOWN ") << "] "; }

// ---- Hole

Hole::Hole() { floorDefaults(*this, SpriteType::HOLE, CollisionCategory::HOLE); }
Hole::~Hole() = default;

void Hole::onReset()
{
    state = SpriteState::IDLE;
    category = CollisionCategory::HOLE;
    layer = 3;
    full = false;
}

void Hole::update()
{
    AreaGrid* grid = AreaGrid::instance();
    // A filled hole stays HOLE_FULL, because only onReset puts it back to IDLE.
    if (state != SpriteState::IDLE || !grid)
        return;
    // Only a falling sprite fills it.
    if (!mayBeInWatchedState(col, row, width, height))
        return;
    std::vector<Sprite*> on;
    // spritesOverlapping leaves the hole itself out and lists only active sprites.
    grid->spritesOverlapping(this, on);
    for (Sprite* s : on) {
        // The first sprite that lies wholly within the hole, is a falling kind and is falling
        // turns the hole into FLOOR, so other sprites can then cross it.
        if (isWithin(*s) && isFallingKind(s->type) && s->state == SpriteState::FALLING) {
            setState(SpriteState::HOLE_FULL);
            category = CollisionCategory::FLOOR;
            full = true;
            return;
        }
    }
}

void Hole::loadOptions(std::istream&, DATAFILE*) {}
void Hole::saveOptions(std::ostream&, int) {}

// ---- SwitchTile

SwitchTile::SwitchTile() { floorDefaults(*this, SpriteType::SWITCHTILE, CollisionCategory::FLOOR); }
SwitchTile::~SwitchTile() = default;

void SwitchTile::onReset()
{
    state = SpriteState::IDLE;
    layer = 3;
    category = CollisionCategory::FLOOR;
}

void SwitchTile::update()
{
    bool pressed = false;
    bool heldBack = false;
    if (AreaGrid* grid = AreaGrid::instance()) {
        // firstSprite lists only sprites of filterType, leaving the tile out. In FULL mode a
        // sprite counts only when it lies wholly within the tile; in PART mode any overlap counts.
        const Sprite* s = grid->firstSprite(col, row, width, height, this, filterType, [this](const Sprite& on) {
            return overlapMode != OverlapMode::FULL || isWithin(on);
        });
        if (s) {
            pressed = true;
            // A block must have come to rest on the tile.
            heldBack = blockStop && filterType != SpriteType::HERO && s->state != SpriteState::IDLE &&
                       s->state != SpriteState::STOPPING;
        }
    }

    // The flag is written only on the change to SWITCH_ON, not on every pressed update.
    if (state == SpriteState::IDLE && pressed && !heldBack) {
        setState(SpriteState::SWITCH_ON);
        if (switchFlag != -1)
            writeFlag(switchFlag, switchValue);
    }
    if (state == SpriteState::SWITCH_ON) {
        // In HOLD mode, stepping off writes the opposite value back. A PERSIST tile stays on until
        // its reset flag holds.
        if (!pressed && switchMode == SwitchTileMode::HOLD) {
            setState(SpriteState::IDLE);
            if (switchFlag != -1)
                writeFlag(switchFlag, !switchValue);
        }
        // This check runs in the same update as the switch-on. Example: a PERSIST tile that is
        // pressed while its reset flag holds turns on, writing switchValue, and then turns off
        // again, writing !switchValue, so the flag ends at !switchValue on every update.
        if (resetFlag != -1 && FlagManager::holds(resetFlag, resetValue)) {
            setState(SpriteState::IDLE);
            if (switchFlag != -1)
                writeFlag(switchFlag, !switchValue);
        }
    }
}

void SwitchTile::loadOptions(std::istream& in, DATAFILE*)
{
    std::string word;
    skipWord(in); // "["
    // The word order is "[", the switch flags, PART/FULL, HOLD/PERSIST, the filter, STOP/NOSTOP
    // for block filters only, and then "]".
    blocks::readSwitchFlags(in, switchFlag, switchValue, resetFlag, resetValue);
    textio::readWord(in, word);
    // Any word other than FULL gives PART, and below, any word other than HOLD gives PERSIST.
    overlapMode = word == "FULL" ? OverlapMode::FULL : OverlapMode::PART;
    textio::readWord(in, word);
    switchMode = word == "HOLD" ? SwitchTileMode::HOLD : SwitchTileMode::PERSIST;
    textio::readWord(in, word);
    filterType = filterFromWord(word);
    // With a HERO filter no stop word is read, and blockStop keeps its current value.
    if (filterType != SpriteType::HERO) {
        textio::readWord(in, word);
        blockStop = word == "STOP";
    }
    skipWord(in); // "]"
}

void SwitchTile::saveOptions(std::ostream& out, int)
{
    const char* filter = filterWord(filterType);
    out << "[ ";
    blocks::writeSwitchFlags(out, switchFlag, switchValue, resetFlag, resetValue);
    out << (overlapMode != OverlapMode::FULL ? "PART " : "FULL ")
        << (switchMode == SwitchTileMode::HOLD ? "HOLD " : "PERSIST ") << filter << " ";
    // Mirrors loadOptions: the stop word is written only for a block filter.
    if (std::string(filter) != "HERO")
        out << (blockStop ? "STOP " : "NOSTOP ");
    out << "] ";
}

// ---- Teleport

Teleport::Teleport() { floorDefaults(*this, SpriteType::TELEPORT, CollisionCategory::FLOOR); }
Teleport::~Teleport() = default;

void Teleport::onReset()
{
    state = SpriteState::IDLE;
    layer = 3;
    category = CollisionCategory::FLOOR;
    enabled = true;
}

void Teleport::update()
{
    // Re-enabled on every update, so the tile is off only while something stands on its target.
    enabled = true;
    setState(SpriteState::IDLE);
    AreaGrid* grid = AreaGrid::instance();
    // A target wholly off the grid holds nobody (and is never asked about, so
    // that a far-off number from a damaged file cannot overflow the query).
    const long long c = targetCol, r = targetRow;
    // Example with width 2: a targetCol of 30 is skipped, a targetCol of -2 gives c + width = 0
    // and is skipped, and a targetCol of -1 still overlaps column 0 and is queried.
    if (!grid || c >= GRID_COLUMNS || r >= GRID_ROWS || c + width <= 0 || r + height <= 0)
        return;
    // No sprite is left out and any type is taken, so a hero, a smash block or a falling kind
    // anywhere in the target rectangle turns the teleport off.
    if (grid->firstSprite(targetCol, targetRow, width, height, nullptr, SpriteType::UNKNOWN,
                          [](const Sprite& s) { return isTeleportedKind(s.type); })) {
        setState(SpriteState::TELEPORT_OFF);
        enabled = false;
    }
}

void Teleport::loadOptions(std::istream& in, DATAFILE*)
{
    skipWord(in); // "["
    textio::readInt(in, targetCol);
    textio::readInt(in, targetRow);
    skipWord(in); // "]"
}

void Teleport::saveOptions(std::ostream& out, int) { out << "[ " << targetCol << " " << targetRow << " ] "; }

// ---- TiltTile

TiltTile::TiltTile()
{
    floorDefaults(*this, SpriteType::TILT, CollisionCategory::FLOOR);
    direction = Direction::ANY;
}

TiltTile::~TiltTile() = default;

void TiltTile::onReset()
{
    state = SpriteState::IDLE;
    layer = 3;
    category = CollisionCategory::FLOOR;
    armed = true;
    movesUsed = 0;
    direction = Direction::ANY;
}

void TiltTile::activate()
{
    // Clears the used-up flag 2 and shows the moves left. Example: maxMoves 3 and movesUsed 1 show
    // 2.
    setState(SpriteState::TILT_ACTIVE);
    writeFlag(2, false);
    if (TiltDisplay* display = TiltDisplay::instance())
        display->tiltStarted(maxMoves - movesUsed);
}

void TiltTile::update()
{
    // Flags: 2 moves used up, 3 a tilt block is busy, 4..7 the pushes up, left,
    // down, right, 8 the counter's highlight.
    TiltDisplay* display = TiltDisplay::instance();
    if (state == SpriteState::TILT_ACTIVE) {
        if (blocks::flagSet(2)) {
            setState(SpriteState::IDLE);
            writeFlag(8, false);
            if (display)
                display->tiltEnded();
            armed = false;
        }
        // A push's flag stays set for the update of the push and five more.
        if (stateTicks >= 5) {
            // This also drops the highlight flag 8 together with the push flags.
            for (int f = 4; f <= 8; ++f)
                writeFlag(f, false);
        } else {
            ++stateTicks;
        }
        const bool busy = blocks::flagSet(3);
        bool usedUp = false;
        if (!busy) {
            writeFlag(8, false);
            // When the moves are used up, the tile goes idle and sets flag 2, which other code can
            // read.
            if (movesUsed >= maxMoves) {
                setState(SpriteState::IDLE);
                armed = false;
                writeFlag(8, false);
                writeFlag(2, true);
                usedUp = true;
            } else {
                struct Push {
                    int key;
                    Direction dir;
                    int flag;
                };
                // Keys are tried in this order, and at most one push is taken per update. A key in
                // the same direction as the last push is ignored. Example: after LEFT, pressing
                // LEFT again counts nothing, and pressing UP sets flag 4 and raises movesUsed.
                static const Push pushes[] = {
                    {KEY_LEFT, Direction::LEFT, 5},
                    {KEY_RIGHT, Direction::RIGHT, 7},
                    {KEY_UP, Direction::UP, 4},
                    {KEY_DOWN, Direction::DOWN, 6},
                };
                for (const Push& p : pushes) {
                    if (!Input::pressedNow(p.key) || direction == p.dir)
                        continue;
                    writeFlag(p.flag, true);
                    stateTicks = 0;
                    direction = p.dir;
                    ++movesUsed;
                    break;
                }
                // Refreshed on every update that is not busy, whether or not a push was taken.
                if (display)
                    display->tiltMovesLeft(maxMoves - movesUsed);
            }
        }
        if (!usedUp && busy)
            writeFlag(8, true);
    }
    writeFlag(3, false);
}

void TiltTile::loadOptions(std::istream& in, DATAFILE*)
{
    skipWord(in); // "["
    textio::readInt(in, maxMoves);
    skipWord(in); // "]"
}

void TiltTile::saveOptions(std::ostream& out, int) { out << "[ " << maxMoves << " ] "; }

// ---- Prop

Prop::Prop()
{
    floorDefaults(*this, SpriteType::PROP, CollisionCategory::PROP);
    layer = 5;
}

Prop::~Prop() = default;

void Prop::onReset()
{
    state = SpriteState::IDLE;
    // The layer comes from the option: 3 for TILE and 5 for any other word, while the
    // constructor's 5 holds until the first reset.
    layer = layerOption;
}

void Prop::update()
{
    if (state == SpriteState::IDLE && switchFlag != -1 && FlagManager::holds(switchFlag, switchValue))
        setState(SpriteState::SWITCH_ON);
    // After the reset, the switch flag is written to the opposite value, so the prop waits in IDLE
    // until its switch flag holds again.
    if (state == SpriteState::SWITCH_ON && resetFlag != -1 && FlagManager::holds(resetFlag, resetValue)) {
        setState(SpriteState::IDLE);
        // Switches on again only once the flag is set anew.
        writeFlag(switchFlag, !switchValue);
    }
}

void Prop::loadOptions(std::istream& in, DATAFILE*)
{
    std::string word;
    skipWord(in); // "["
    blocks::readSwitchFlags(in, switchFlag, switchValue, resetFlag, resetValue);
    textio::readWord(in, word);
    layerOption = word == "TILE" ? 3 : 5;
    skipWord(in); // "]"
}

void Prop::saveOptions(std::ostream& out, int)
{
    out << "[ ";
    blocks::writeSwitchFlags(out, switchFlag, switchValue, resetFlag, resetValue);
    out << (layerOption == 3 ? "TILE " : "BLOCK ") << "] ";
}

// ---- The keyword factory entries of every block and tile kind. They stand
// here, in the file the hero links against, so that a static link of the
// runtime library always brings them along.

namespace {
// ORBABLOCK shares its class with SLIDEBLOCK, and ORBATILT shares its class with TILTBLOCK.
template <class T>
Sprite* make()
{
    return new T();
}

void pairSprings(Sprite* first, Sprite* second)
{
    // dynamic_cast gives null for a sprite that is not a Spring.
    Spring::pair(dynamic_cast<Spring*>(first), dynamic_cast<Spring*>(second));
}

// Maps each area-file keyword to its factory. Only SPRING has a third member, the pairing hook.
const SpriteRegistration kinds[] = {
    {"SLIDEBLOCK", &make<SlideBlock>},
    {"ORBABLOCK", &make<SlideBlock>},
    {"REACTIONBLOCK", &make<ReactionBlock>},
    {"DYNAMITE", &make<Dynamite>},
    {"TILTBLOCK", &make<TiltBlock>},
    {"ORBATILT", &make<TiltBlock>},
    {"SMASHBLOCK", &make<SmashBlock>},
    {"DETONATOR", &make<Detonator>},
    {"SWITCHBLOCK", &make<SwitchBlock>},
    {"SPRING", &make<Spring>, &pairSprings},
    {"DEFORM", &make<DeformTile>},
    {"HOLE", &make<Hole>},
    {"SWITCHTILE", &make<SwitchTile>},
    {"TELEPORT", &make<Teleport>},
    {"TILT", &make<TiltTile>},
    {"PROP", &make<Prop>},
};
} // namespace
