/*
 * Converts between runtime sprites and the ipc::SpriteRecord that the sprite form edits.
 * initSpriteRecord lays down defaults, which makeSpriteRecord then overwrites from a sprite.
 * applySpriteRecord and createSpriteFromRecord go the other way, both through applyTypeFields and
 * then applyCommonFields, with enumerations, sizes and start cells held to a range before they
 * reach the sprite. Type-specific fields are reached by dynamic_cast, so a sprite whose object is
 * not of its type's class takes or gives only the common fields. pairSpringsAsSaved rebuilds the
 * spring links over the sprite manager's list.
 */
#include "editor/sprite_records.h"

#include "ipc/form_names.h"

#include <new>
#include <string>
#include <vector>

#include "runtime/core/text_io.h"
#include "runtime/core/types.h"
#include "runtime/world/area_grid.h"
#include "runtime/world/floor_tiles.h"
#include "runtime/world/hero.h"
#include "runtime/world/moving_blocks.h"
#include "runtime/world/sprite.h"
#include "runtime/world/sprite_manager.h"
#include "runtime/world/struck_blocks.h"

using ipc::SpriteRecord;

namespace {

// The highest type value accepted from a record; both the type check in createSpriteFromRecord and
// the switch-tile filter range end here.
constexpr std::int32_t MAX_SPRITE_TYPE = static_cast<std::int32_t>(SpriteType::ORBATILT);

// Booleans go into the record as 1 or 0; on the way back any non-zero byte reads as true.
std::uint8_t flagByte(bool b) { return b ? 1 : 0; }

template <typename E>
std::int32_t valueOf(E e)
{
    return static_cast<std::int32_t>(e);
}

// A value within [lo, hi] as the enumeration, any other value as `fallback`.
template <typename E>
E enumIn(std::int32_t v, std::int32_t lo, std::int32_t hi, E fallback)
{
    // Both ends are inclusive: with lo -1 and hi 4, both -1 and 4 are kept, while 5 or -2 becomes
    // the fallback.
    return v >= lo && v <= hi ? static_cast<E>(v) : fallback;
}

// Example: a direction of 7 from the form becomes UP, the same value initSpriteRecord writes as
// the default.
Direction directionOf(std::int32_t v) { return enumIn(v, -1, 4, Direction::UP); }
ActivationMode activationOf(std::int32_t v) { return enumIn(v, 0, 2, ActivationMode::ACTIVE); }
SwitchBlockMode blockModeOf(std::int32_t v) { return enumIn(v, 0, 2, SwitchBlockMode::PERSIST); }
SwitchTileMode tileModeOf(std::int32_t v) { return enumIn(v, 0, 1, SwitchTileMode::PERSIST); }
OverlapMode overlapOf(std::int32_t v) { return enumIn(v, 0, 1, OverlapMode::FULL); }
SpriteType filterOf(std::int32_t v) { return enumIn(v, 0, MAX_SPRITE_TYPE, SpriteType::HERO); }

// Clamped to 1..max: with max GRID_COLUMNS, 0 or any negative width becomes 1, and GRID_COLUMNS +
// 5 becomes GRID_COLUMNS.
std::int32_t sizeWithin(std::int32_t v, std::int32_t max) { return v < 1 ? 1 : (v > max ? max : v); }

// The graphics name of the record when it can be written back as one word.
bool acceptedGraphicsName(const SpriteRecord& record, std::string& name)
{
    // The name is read out of the record's fixed text field before the check, so it is filled in
    // even on refusal; applySpriteRecord then replaces it and createSpriteFromRecord gives up.
    name = ipc::readText(record.graphicsName);
    return textio::isWritableWord(name);
}

// The record's fields of the sprite's type onto the sprite. The sprite's
// class is checked, so a sprite of an unexpected class takes nothing here.
void applyTypeFields(Sprite& sprite, const SpriteRecord& r)
{
    // The switch is on the sprite's own type; applySpriteRecord has already matched it to the
    // record's, so fields meant for another type are never read.
    switch (sprite.type) {
    case SpriteType::HERO:
        if (Hero* hero = dynamic_cast<Hero*>(&sprite))
            hero->initialFacing = directionOf(r.direction);
        break;
    case SpriteType::SPRING:
        if (Spring* spring = dynamic_cast<Spring*>(&sprite))
            spring->up = r.springUp != 0;
        break;
    case SpriteType::TILTBLOCK:
    case SpriteType::ORBATILT:
        // Tilt blocks and their ORBATILT variant keep their size in the teleport's destination
        // fields; setSize is on the base class, so no cast is needed, and each side is held to the
        // grid.
        sprite.setSize(sizeWithin(r.destXOrWidth, GRID_COLUMNS), sizeWithin(r.destYOrHeight, GRID_ROWS));
        break;
    case SpriteType::SWITCHBLOCK:
        if (SwitchBlock* b = dynamic_cast<SwitchBlock*>(&sprite)) {
            b->switchFlag = r.blockSwitchOnFlag;
            b->switchValue = r.blockSwitchOnValue != 0;
            b->resetFlag = r.blockResetFlag;
            b->resetValue = r.blockResetValue != 0;
            b->switchMode = blockModeOf(r.blockSwitchMode);
            b->hitMode = blockModeOf(r.blockHitMode);
        }
        break;
    case SpriteType::TILT:
        if (TiltTile* t = dynamic_cast<TiltTile*>(&sprite))
            t->maxMoves = r.tiltCounter;
        break;
    case SpriteType::SWITCHTILE:
        if (SwitchTile* t = dynamic_cast<SwitchTile*>(&sprite)) {
            t->switchFlag = r.tileSwitchOnFlag;
            t->switchValue = r.tileSwitchOnValue != 0;
            t->resetFlag = r.tileResetFlag;
            t->resetValue = r.tileResetValue != 0;
            t->switchMode = tileModeOf(r.tileSwitchMode);
            t->overlapMode = overlapOf(r.tileOverlap);
            // Any sprite type from 0 to MAX_SPRITE_TYPE is a valid filter; anything else becomes
            // HERO.
            t->filterType = filterOf(r.tileSpriteType);
            t->blockStop = r.tileBlockStop != 0;
        }
        break;
    case SpriteType::TELEPORT:
        if (Teleport* t = dynamic_cast<Teleport*>(&sprite)) {
            t->targetCol = r.destXOrWidth;
            t->targetRow = r.destYOrHeight;
        }
        break;
    case SpriteType::DEFORM:
        if (DeformTile* t = dynamic_cast<DeformTile*>(&sprite))
            t->up = r.deformUp != 0;
        break;
    default: break;
    }
}

// A start cell from a record held within the grid: -1 (not placed yet, the
// record's default) up to the last column or row. Far-off numbers would
// overflow every pixel position worked out from the cell.
std::int32_t startCellWithin(std::int32_t v, std::int32_t cells)
{
    // Example: with 20 columns, -5 becomes -1, 7 stays 7 and 1000 becomes 19.
    return v < -1 ? -1 : (v > cells - 1 ? cells - 1 : v);
}

// The common fields of every sprite, the graphics name given apart.
void applyCommonFields(Sprite& sprite, const SpriteRecord& r, const std::string& graphicsName)
{
    sprite.setId(r.id);
    sprite.setStart(startCellWithin(r.x, GRID_COLUMNS), startCellWithin(r.y, GRID_ROWS));
    // The hero's direction comes only through initialFacing in applyTypeFields, so its shared
    // direction field is left as it was.
    if (sprite.type != SpriteType::HERO)
        sprite.direction = directionOf(r.direction);
    sprite.graphicsName = graphicsName;
    sprite.activationMode = activationOf(r.activationMode);
    sprite.activateFlag = r.activateFlag;
    sprite.activateValue = r.activateValue != 0;
    sprite.deactivateFlag = r.deactivateFlag;
    sprite.deactivateValue = r.deactivateValue != 0;
}

// A new object of the record type's class; null for a type without one.
Sprite* newSpriteOfType(std::int32_t type)
{
    // The caller's range test runs before this cast; in-range types with no case here, HERO among
    // them, come back null.
    switch (static_cast<SpriteType>(type)) {
    // nothrow new gives null on a failed allocation instead of throwing, and
    // createSpriteFromRecord passes that null on as its own result.
    case SpriteType::SLIDEBLOCK: return new (std::nothrow) SlideBlock();
    case SpriteType::SMASHBLOCK: return new (std::nothrow) SmashBlock();
    case SpriteType::REACTIONBLOCK: return new (std::nothrow) ReactionBlock();
    case SpriteType::SPRING: return new (std::nothrow) Spring();
    case SpriteType::TILTBLOCK: return new (std::nothrow) TiltBlock();
    case SpriteType::SWITCHBLOCK: return new (std::nothrow) SwitchBlock();
    case SpriteType::DETONATOR: return new (std::nothrow) Detonator();
    case SpriteType::DYNAMITE: return new (std::nothrow) Dynamite();
    case SpriteType::TILT: return new (std::nothrow) TiltTile();
    case SpriteType::SWITCHTILE: return new (std::nothrow) SwitchTile();
    case SpriteType::HOLE: return new (std::nothrow) Hole();
    case SpriteType::TELEPORT: return new (std::nothrow) Teleport();
    case SpriteType::DEFORM: return new (std::nothrow) DeformTile();
    case SpriteType::PROP: return new (std::nothrow) Prop();
    // ORBABLOCK has no class of its own: it is a slide block retyped, so later switches on the
    // type see ORBABLOCK and applyTypeFields gives it no type fields.
    case SpriteType::ORBABLOCK: {
        Sprite* s = new (std::nothrow) SlideBlock();
        if (s)
            s->setType(SpriteType::ORBABLOCK);
        return s;
    }
    case SpriteType::ORBATILT: {
        Sprite* s = new (std::nothrow) TiltBlock();
        if (s)
            s->setType(SpriteType::ORBATILT);
        return s;
    }
    default: return nullptr;
    }
}

} // namespace

void initSpriteRecord(SpriteRecord& r)
{
    r.id = -1;
    // An x and y of -1 mean "not placed yet", a value that startCellWithin keeps.
    r.x = -1;
    r.y = -1;
    r.direction = valueOf(Direction::UP);
    r.type = valueOf(SpriteType::SLIDEBLOCK);
    // The slide block's own animation, as the tree ships it.
    ipc::writeText(r.graphicsName, ipc::shippedAnimationOf(r.type));
    r.activationMode = valueOf(ActivationMode::ACTIVE);
    r.activateFlag = -1;
    r.activateValue = 1;
    r.deactivateFlag = -1;
    r.deactivateValue = 1;
    r.destXOrWidth = -1;
    r.destYOrHeight = -1;
    r.springUp = 1;
    r.deformUp = 1;
    r.blockSwitchOnFlag = -1;
    r.blockSwitchOnValue = 1;
    r.blockResetFlag = -1;
    r.blockResetValue = 1;
    r.blockSwitchMode = valueOf(SwitchBlockMode::PERSIST);
    r.blockHitMode = valueOf(SwitchBlockMode::PERSIST);
    r.tileSwitchOnFlag = -1;
    r.tileSwitchOnValue = 1;
    r.tileResetFlag = -1;
    r.tileResetValue = 1;
    r.tileSwitchMode = valueOf(SwitchTileMode::PERSIST);
    r.tileOverlap = valueOf(OverlapMode::FULL);
    r.tileSpriteType = valueOf(SpriteType::HERO);
    r.tileBlockStop = 0;
    r.tiltCounter = 0;
}

SpriteRecord makeSpriteRecord(const Sprite& sprite)
{
    // Value-initialised first, so fields that initSpriteRecord leaves alone, title and
    // typeSelectable among them, start at zero.
    SpriteRecord r{};
    initSpriteRecord(r);

    // Every field the sprite's type does not overwrite below keeps its default; for example, a
    // slide block's record still carries springUp 1.
    r.id = sprite.id;
    r.x = sprite.startCol;
    r.y = sprite.startRow;
    r.direction = valueOf(sprite.direction);
    r.type = valueOf(sprite.type);
    ipc::writeText(r.graphicsName, sprite.graphicsName);
    r.activationMode = valueOf(sprite.activationMode);
    r.activateFlag = sprite.activateFlag;
    r.activateValue = flagByte(sprite.activateValue);
    r.deactivateFlag = sprite.deactivateFlag;
    r.deactivateValue = flagByte(sprite.deactivateValue);

    switch (sprite.type) {
    case SpriteType::HERO:
        // For the hero, the direction written above is replaced by its starting facing, the field
        // applyTypeFields writes back.
        if (const Hero* hero = dynamic_cast<const Hero*>(&sprite))
            r.direction = valueOf(hero->initialFacing);
        break;
    case SpriteType::SPRING:
        if (const Spring* spring = dynamic_cast<const Spring*>(&sprite))
            r.springUp = flagByte(spring->up);
        break;
    case SpriteType::TILTBLOCK:
    case SpriteType::ORBATILT:
        // Width and height go into the same two fields that a teleport uses for its target cell.
        r.destXOrWidth = sprite.width;
        r.destYOrHeight = sprite.height;
        break;
    case SpriteType::SWITCHBLOCK:
        if (const SwitchBlock* b = dynamic_cast<const SwitchBlock*>(&sprite)) {
            r.blockSwitchOnFlag = b->switchFlag;
            r.blockSwitchOnValue = flagByte(b->switchValue);
            r.blockResetFlag = b->resetFlag;
            r.blockResetValue = flagByte(b->resetValue);
            r.blockSwitchMode = valueOf(b->switchMode);
            r.blockHitMode = valueOf(b->hitMode);
        }
        break;
    case SpriteType::TILT:
        if (const TiltTile* t = dynamic_cast<const TiltTile*>(&sprite))
            r.tiltCounter = t->maxMoves;
        break;
    case SpriteType::SWITCHTILE:
        if (const SwitchTile* t = dynamic_cast<const SwitchTile*>(&sprite)) {
            r.tileSwitchOnFlag = t->switchFlag;
            r.tileSwitchOnValue = flagByte(t->switchValue);
            r.tileResetFlag = t->resetFlag;
            r.tileResetValue = flagByte(t->resetValue);
            r.tileSwitchMode = valueOf(t->switchMode);
            r.tileOverlap = valueOf(t->overlapMode);
            r.tileSpriteType = valueOf(t->filterType);
            r.tileBlockStop = flagByte(t->blockStop);
        }
        break;
    case SpriteType::TELEPORT:
        if (const Teleport* t = dynamic_cast<const Teleport*>(&sprite)) {
            r.destXOrWidth = t->targetCol;
            r.destYOrHeight = t->targetRow;
        }
        break;
    case SpriteType::DEFORM:
        if (const DeformTile* t = dynamic_cast<const DeformTile*>(&sprite))
            r.deformUp = flagByte(t->up);
        break;
    default: break;
    }
    return r;
}

void applySpriteRecord(Sprite& sprite, const SpriteRecord& record)
{
    // A record of another type is ignored as a whole: no field is taken and the graphics are not
    // reloaded.
    if (valueOf(sprite.type) != record.type)
        return;
    std::string name;
    if (!acceptedGraphicsName(record, name))
        name = sprite.graphicsName; // a name that could not be saved is not taken
    // Type fields go first and the common fields second; only then are the graphics loaded and the
    // animation synced.
    applyTypeFields(sprite, record);
    applyCommonFields(sprite, record, name);
    sprite.loadGraphics();
    sprite.syncAnimation();
}

Sprite* createSpriteFromRecord(const SpriteRecord& record)
{
    // Because this range check comes first, the enum cast in newSpriteOfType only ever sees values
    // from HERO to ORBATILT.
    if (record.type < valueOf(SpriteType::HERO) || record.type > MAX_SPRITE_TYPE)
        return nullptr;
    std::string name;
    if (!acceptedGraphicsName(record, name))
        return nullptr;

    Sprite* sprite = nullptr;
    if (record.type == valueOf(SpriteType::HERO))
        sprite = Hero::instance();
    else
        sprite = newSpriteOfType(record.type);
    if (!sprite)
        return nullptr;

    applyTypeFields(*sprite, record);
    applyCommonFields(*sprite, record, name);
    // Unlike applySpriteRecord, no syncAnimation call follows here.
    sprite->loadGraphics();
    return sprite;
}

void pairSpringsAsSaved()
{
    SpriteManager* manager = SpriteManager::instance();
    if (!manager)
        return;
    // One slot per list entry, null for anything that is not a spring, so neighbours in this
    // vector are neighbours in the saved list.
    std::vector<Spring*> springs(manager->sprites.size(), nullptr);
    for (std::size_t i = 0; i < manager->sprites.size(); ++i) {
        Sprite* s = manager->sprites[i];
        if (s && s->type == SpriteType::SPRING)
            springs[i] = dynamic_cast<Spring*>(s);
        if (springs[i])
            springs[i]->partner = nullptr;
    }
    for (std::size_t i = 0; i + 1 < springs.size(); ++i) {
        if (springs[i] && springs[i + 1]) {
            // After a pair is made, the index skips the partner. Example: spring, spring, spring,
            // block, spring pairs the first two; the third and the last have no spring right after
            // them and stand alone.
            Spring::pair(springs[i], springs[i + 1]);
            ++i;
        }
    }
}
