/*
 * Moves blocks in two stages: a block first claims its next cell through the grid's tryMove, then
 * stepTowardCell walks its pixel position there, at most 2 pixels per axis per update. The helpers
 * in blocks find the sprite that strikes or pushes a block and read the floor under it. The
 * file-local steps run the states in a fixed order each update: moving, stopping, falling,
 * teleporting. The four block classes differ in what sets them going (a kick, a stopping
 * neighbour, an explosion, tilt flags) and in how long they stop.
 */
#include "runtime/world/moving_blocks.h"

#include "runtime/core/text_io.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/floor_tiles.h"

#include <cstdlib>
#include <istream>
#include <ostream>
#include <vector>

namespace blocks {

bool flagSet(int n)
{
    FlagManager* flags = FlagManager::instance();
    return flags && flags->flag(n);
}

void writeFlag(int n, bool value)
{
    if (FlagManager* flags = FlagManager::instance())
        flags->setFlag(n, value);
}

Direction oppositeSide(Direction side)
{
    switch (side) {
    case Direction::UP: return Direction::DOWN;
    case Direction::LEFT: return Direction::RIGHT;
    case Direction::DOWN: return Direction::UP;
    case Direction::RIGHT: return Direction::LEFT;
    default: return Direction::NONE;
    }
}

// For example, a hero on the block's left side gives side LEFT, so it faces the block only when
// its direction is RIGHT.
bool faces(const Sprite& block, const Sprite& other)
{
    // A sprite whose edges line up with none of the block's never faces it,
    // whatever its direction.
    const Direction side = block.sideTowards(other);
    return side != Direction::NONE && other.direction == oppositeSide(side);
}

bool strikes(const Sprite& block, const Sprite& other, SpriteState heroState)
{
    return other.type == SpriteType::HERO && other.isInState(heroState, 1) && faces(block, other);
}

// Returns the first match in the order spritesAround lists the sprites; later candidates are not
// examined.
Sprite* findContact(Sprite& block, SpriteType filter, const std::function<bool(Sprite&)>& condition)
{
    AreaGrid* grid = AreaGrid::instance();
    if (!grid)
        return nullptr;
    std::vector<Sprite*> around;
    grid->spritesAround(&block, around, Direction::ANY, filter);
    for (Sprite* s : around)
        if (condition(*s))
            return s;
    return nullptr;
}

// Widens the area by one cell each way: a 2 by 2 block at (5, 3) asks about the 4 by 4 area
// starting at (4, 2), and col 0 gives -1.
bool mayBeInWatchedStateAround(const Sprite& block)
{
    return Sprite::mayBeInWatchedState(static_cast<long long>(block.col) - 1, static_cast<long long>(block.row) - 1,
                                       static_cast<long long>(block.width) + 2,
                                       static_cast<long long>(block.height) + 2);
}

Sprite* kickingHero(Sprite& block)
{
    return findContact(block, SpriteType::HERO,
                       [&block](Sprite& s) { return strikes(block, s, SpriteState::HERO_KICK); });
}

Sprite* smashingHero(Sprite& block)
{
    return findContact(block, SpriteType::HERO,
                       [&block](Sprite& s) { return strikes(block, s, SpriteState::HERO_SMASH); });
}

namespace {
// A 16.16 difference to whole pixels: shifted down, plus one when bit 15 is set.
int roundedPixels(int32_t diff) { return (diff >> 16) + ((diff & 0x8000) ? 1 : 0); }

// Clamps to -2..2: 5 gives 2, -1 gives -1.
int stepOf(int d) { return d > 0 ? (d < 2 ? d : 2) : (d > -2 ? d : -2); }
} // namespace

// Adds whole pixels only, so x keeps its fraction. Starting 5 px short, the block advances 2, 2,
// then 1 and reports arrival on the third call. Arrival needs both rounded gaps at 0, which can
// leave it less than half a pixel off.
bool stepTowardCell(Sprite& block)
{
    const int32_t targetX = itofix(AreaGrid::cellToPixelX(block.col));
    const int32_t targetY = itofix(AreaGrid::cellToPixelY(block.row));
    int dx = roundedPixels(targetX - block.x.v);
    int dy = roundedPixels(targetY - block.y.v);
    block.x.v += stepOf(dx) * 0x10000; // whole pixels; may be negative
    block.y.v += stepOf(dy) * 0x10000;
    dx = roundedPixels(targetX - block.x.v);
    dy = roundedPixels(targetY - block.y.v);
    if (dx == 0 && dy == 0) {
        block.setState(SpriteState::IDLE);
        return true;
    }
    return false;
}

// An open hole sets FALLING and an enabled teleport sets TELEPORT; if several lie under the block,
// the last one in the list sets the state.
bool checkFloor(Sprite& block, int32_t& teleportCol, int32_t& teleportRow)
{
    AreaGrid* grid = AreaGrid::instance();
    if (!grid)
        return false;
    std::vector<Sprite*> under;
    grid->spritesOverlapping(&block, under);
    bool matched = false;
    for (Sprite* s : under) {
        if (!block.isWithin(*s))
            continue;
        if (s->type == SpriteType::HOLE) {
            Hole* hole = dynamic_cast<Hole*>(s);
            if (hole && !hole->full) {
                block.setState(SpriteState::FALLING);
                matched = true;
            }
        } else if (s->type == SpriteType::TELEPORT) {
            Teleport* teleport = dynamic_cast<Teleport*>(s);
            if (teleport && teleport->enabled) {
                teleportCol = teleport->targetCol;
                teleportRow = teleport->targetRow;
                block.setState(SpriteState::TELEPORT);
                matched = true;
            }
        }
    }
    return matched;
}

// Any other direction, such as NONE or ANY, leaves both offsets 0.
void nextCell(Direction direction, int col, int row, int& nextCol, int& nextRow)
{
    int dc = 0, dr = 0;
    switch (direction) {
    case Direction::UP: dr = -1; break;
    case Direction::LEFT: dc = -1; break;
    case Direction::DOWN: dr = 1; break;
    case Direction::RIGHT: dc = 1; break;
    default: break;
    }
    nextCol = stepCell(col, dc);
    nextRow = stepCell(row, dr);
}

void readSwitchFlags(std::istream& in, int32_t& switchFlag, bool& switchValue, int32_t& resetFlag, bool& resetValue)
{
    textio::readFlagNumber(in, switchFlag);
    textio::readBool(in, switchValue);
    textio::readFlagNumber(in, resetFlag);
    textio::readBool(in, resetValue);
}

// Same field order as readSwitchFlags, each value as T or F followed by a space, which keeps the
// next field separate.
void writeSwitchFlags(std::ostream& out, int32_t switchFlag, bool switchValue, int32_t resetFlag, bool resetValue)
{
    out << switchFlag << (switchValue ? " T " : " F ") << resetFlag << (resetValue ? " T " : " F ");
}

} // namespace blocks

namespace {

using blocks::checkFloor;
using blocks::stepTowardCell;

// Moves the block to (c, r) in the grid; its own col/row follow on success.
bool moveTo(Sprite& block, int c, int r)
{
    // The cell is claimed before the pixels move, so during a slide col and row run ahead of x and
    // y until stepTowardCell closes the gap.
    AreaGrid* grid = AreaGrid::instance();
    if (!grid || !grid->tryMove(&block, c, r, true))
        return false;
    block.col = c;
    block.row = r;
    return true;
}

// A state that lasts `limit` updates: true on the update that ends it.
bool timedOut(Sprite& block, int limit)
{
    // The call that finds stateTicks at limit returns true without counting; each earlier call
    // counts one.
    if (block.stateTicks >= limit)
        return true;
    ++block.stateTicks;
    return false;
}

void movingStep(Sprite& block, int32_t& teleportCol, int32_t& teleportRow)
{
    if (block.state != SpriteState::MOVING)
        return;
    // Nothing more happens until the pixels reach the claimed cell. There stepTowardCell has set
    // IDLE, and a hole or teleport underneath takes over before any next step.
    if (!stepTowardCell(block) || checkFloor(block, teleportCol, teleportRow))
        return;
    int c, r;
    blocks::nextCell(block.direction, block.col, block.row, c, r);
    if (moveTo(block, c, r))
        block.setState(SpriteState::MOVING);
    else
        block.setState(SpriteState::STOPPING);
}

void fallingStep(Sprite& block)
{
    if (block.state == SpriteState::FALLING && timedOut(block, 50))
        block.setState(SpriteState::NONE);
}

void teleportStep(Sprite& block, int32_t teleportCol, int32_t teleportRow)
{
    if (block.state != SpriteState::TELEPORT)
        return;
    // Tested before counting, on the update that finds stateTicks at 50. The pixels are snapped to
    // the target as well, so no stepping follows. A refused target leaves the block where it is,
    // yet the state still ends at 100.
    if (block.stateTicks == 50 && moveTo(block, teleportCol, teleportRow)) {
        block.x.v = itofix(AreaGrid::cellToPixelX(teleportCol));
        block.y.v = itofix(AreaGrid::cellToPixelY(teleportRow));
    }
    ++block.stateTicks;
    if (block.stateTicks == 100)
        block.setState(SpriteState::IDLE);
}

// Sets a kicked or pushed block moving; a refused first step stops it at once.
void startSliding(Sprite& block, Direction dir, bool& blocked)
{
    block.direction = dir;
    int c, r;
    blocks::nextCell(dir, block.col, block.row, c, r);
    if (moveTo(block, c, r)) {
        block.setState(SpriteState::MOVING);
    } else {
        block.setState(SpriteState::STOPPING);
        blocked = true;
    }
}

// Steps 2 to 5 of the slide and reaction blocks.
void slideSteps(Sprite& block, int32_t& teleportCol, int32_t& teleportRow, bool& blocked)
{
    movingStep(block, teleportCol, teleportRow);
    // A refused first step stops for only 2 updates, a normal stop for 50. The steps run in
    // sequence, so a state entered by an earlier step is already advanced by a later one in the
    // same update.
    if (block.state == SpriteState::STOPPING && timedOut(block, blocked ? 2 : 50)) {
        block.setState(SpriteState::IDLE);
        blocked = false;
    }
    fallingStep(block);
    teleportStep(block, teleportCol, teleportRow);
}

void blockDefaults(Sprite& block, SpriteType type)
{
    block.type = type;
    block.category = CollisionCategory::BLOCK;
    block.state = SpriteState::IDLE;
    block.layer = 5;
}

// Reaction blocks count too, so a reaction block that stops can set another one going.
bool isSlidingKind(SpriteType t)
{
    return t == SpriteType::SLIDEBLOCK || t == SpriteType::ORBABLOCK || t == SpriteType::REACTIONBLOCK;
}

} // namespace

// ---- SlideBlock

SlideBlock::SlideBlock() { blockDefaults(*this, SpriteType::SLIDEBLOCK); }
SlideBlock::~SlideBlock() = default;

// Leaves col, row, x, y and direction untouched.
void SlideBlock::onReset()
{
    state = SpriteState::IDLE;
    layer = 5;
    teleportCol = 0;
    teleportRow = 0;
    blocked = false;
}

void SlideBlock::update()
{
    if (state == SpriteState::IDLE) {
        // Only an idle block reacts; it slides the way the hero faces, which is toward the block
        // because strikes requires it.
        if (Sprite* hero = blocks::kickingHero(*this))
            startSliding(*this, hero->direction, blocked);
    }
    slideSteps(*this, teleportCol, teleportRow, blocked);
}

void SlideBlock::loadOptions(std::istream&, DATAFILE*) {}
void SlideBlock::saveOptions(std::ostream&, int) {}

// ---- ReactionBlock

ReactionBlock::ReactionBlock() { blockDefaults(*this, SpriteType::REACTIONBLOCK); }
ReactionBlock::~ReactionBlock() = default;

void ReactionBlock::onReset()
{
    state = SpriteState::IDLE;
    layer = 5;
    teleportCol = 0;
    teleportRow = 0;
    blocked = false;
}

void ReactionBlock::update()
{
    // A sliding block that was moving toward this one and has just stopped.
    if (state == SpriteState::IDLE && blocks::mayBeInWatchedStateAround(*this)) {
        // The ring is searched only when mayBeInWatchedStateAround allows a stopping neighbour.
        // The pusher must be in its first STOPPING tick and pointing at this block, which then
        // slides on in the pusher's direction.
        Sprite* pusher = blocks::findContact(*this, SpriteType::UNKNOWN, [this](Sprite& s) {
            return isSlidingKind(s.type) && s.isInState(SpriteState::STOPPING, 1) && blocks::faces(*this, s);
        });
        if (pusher)
            startSliding(*this, pusher->direction, blocked);
    }
    slideSteps(*this, teleportCol, teleportRow, blocked);
}

void ReactionBlock::loadOptions(std::istream&, DATAFILE*) {}
void ReactionBlock::saveOptions(std::ostream&, int) {}

// ---- Dynamite

Dynamite::Dynamite() { blockDefaults(*this, SpriteType::DYNAMITE); }
Dynamite::~Dynamite() = default;

void Dynamite::onReset()
{
    state = SpriteState::IDLE;
    layer = 5;
    teleportCol = 0;
    teleportRow = 0;
}

void Dynamite::update()
{
    if (state == SpriteState::IDLE) {
        // With no exploding detonator or dead dynamite about, only the hero
        // can be the cause, and only the hero's cells need a look.
        Sprite* cause = blocks::findContact(
            *this, blocks::mayBeInWatchedStateAround(*this) ? SpriteType::UNKNOWN : SpriteType::HERO,
            [this](Sprite& s) {
                // For a detonator or another dynamite, being lined up is enough, whatever their
                // direction; the hero must also face the block and be in its first kick tick.
                bool linedUp = sideTowards(s) != Direction::NONE;
                if (s.type == SpriteType::DETONATOR)
                    return s.isInState(SpriteState::EXPLODING, 1) && linedUp;
                if (s.type == SpriteType::DYNAMITE)
                    return s.isInState(SpriteState::DEAD, 1) && linedUp;
                return blocks::strikes(*this, s, SpriteState::HERO_KICK);
            });
        // A neighbouring dynamite triggers on its first DEAD tick, so each link of a chain goes
        // off only once the previous one's EXPLODING time has run out.
        if (cause && cause->type != SpriteType::HERO) {
            setState(SpriteState::EXPLODING);
        } else if (cause) {
            // Kicked: a refused first step leaves it idle, turned the kick's way.
            direction = cause->direction;
            int c, r;
            blocks::nextCell(direction, col, row, c, r);
            if (moveTo(*this, c, r))
                setState(SpriteState::MOVING);
        }
    }
    movingStep(*this, teleportCol, teleportRow);
    if (state == SpriteState::STOPPING && timedOut(*this, 50))
        setState(SpriteState::IDLE);
    fallingStep(*this);
    // EXPLODING and DEAD run on timedOut with limits 50 and 10, and DEAD gives way to NONE.
    if (state == SpriteState::EXPLODING && timedOut(*this, 50))
        setState(SpriteState::DEAD);
    if (state == SpriteState::DEAD && timedOut(*this, 10))
        setState(SpriteState::NONE);
    teleportStep(*this, teleportCol, teleportRow);
}

void Dynamite::loadOptions(std::istream&, DATAFILE*) {}
void Dynamite::saveOptions(std::ostream&, int) {}

// ---- TiltBlock

TiltBlock::TiltBlock()
{
    blockDefaults(*this, SpriteType::TILTBLOCK);
    direction = Direction::ANY;
}

TiltBlock::~TiltBlock() = default;

void TiltBlock::onReset()
{
    state = SpriteState::IDLE;
    layer = 5;
    teleportCol = 0;
    teleportRow = 0;
    direction = Direction::ANY;
}

void TiltBlock::update()
{
    // Flags 4..7: the tilt pushes up, left, down, right; flag 2: moves used up.
    if (state == SpriteState::IDLE && !blocks::flagSet(2)) {
        struct Push {
            int flag;
            Direction dir;
            int dc, dr;
        };
        // The table order settles several set flags: up, then down, then left, then right. A flag
        // whose direction the block already holds is skipped, so a flag left set pushes it only
        // once.
        static const Push pushes[] = {
            {4, Direction::UP, 0, -1},
            {6, Direction::DOWN, 0, 1},
            {5, Direction::LEFT, -1, 0},
            {7, Direction::RIGHT, 1, 0},
        };
        for (const Push& p : pushes) {
            if (!blocks::flagSet(p.flag) || direction == p.dir)
                continue;
            direction = p.dir;
            if (moveTo(*this, stepCell(col, p.dc), stepCell(row, p.dr)))
                setState(SpriteState::MOVING);
            else
                direction = Direction::ANY; // tries again next update
            // Only one push is tried per update, even when the move was refused.
            break;
        }
    }
    movingStep(*this, teleportCol, teleportRow);
    // Tilt blocks stop with a limit of 20 rather than 50.
    if (state == SpriteState::STOPPING && timedOut(*this, 20))
        setState(SpriteState::IDLE);
    fallingStep(*this);
    teleportStep(*this, teleportCol, teleportRow);

    // Flag 3: a tilt block is busy. A block that has fallen (NONE) is not.
    if (state == SpriteState::MOVING || state == SpriteState::STOPPING || state == SpriteState::FALLING ||
        state == SpriteState::TELEPORT)
        blocks::writeFlag(3, true);
}

// The bracket words are read but not compared, so any word in their place is accepted; "[ 0 3 ]"
// gives a 1 by 3 block.
void TiltBlock::loadOptions(std::istream& in, DATAFILE*)
{
    std::string word;
    textio::readWord(in, word); // "["
    int w = 0, h = 0;
    textio::readInt(in, w);
    textio::readInt(in, h);
    textio::readWord(in, word); // "]"
    // At least one cell, and never larger than the grid.
    setSize(w < 1 ? 1 : (w > GRID_COLUMNS ? GRID_COLUMNS : w), h < 1 ? 1 : (h > GRID_ROWS ? GRID_ROWS : h));
}

// Writes the form loadOptions reads, so a size within the clamped range reloads unchanged.
void TiltBlock::saveOptions(std::ostream& out, int) { out << "[ " << width << " " << height << " ]"; }
