/*
 * Holds the part every grid sprite shares: reset to a start cell, activation by flags, the
 * cell-sharing and cell-type rules, reading and writing the sprite line, and graphics loading.
 * Start cells become fixed-point pixels through clamped conversions, so a far-off cell cannot
 * overflow. A file-wide list tracks sprites set to a few short-lived states. setState adds a
 * sprite to it; it leaves lazily, when a scan or forgetLeftWatchedStates finds it out of those
 * states, or when it is destroyed. The constructor, the destructor and the id, start and size
 * setters advance one shared revision counter.
 */
#include "runtime/world/sprite.h"

#include <fstream>
#include <istream>
#include <ostream>
#include <vector>

#include "runtime/core/file_report.h"
#include "runtime/core/text_io.h"
#include "runtime/scene/animation.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sprite_sound_set.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"

namespace {

constexpr int CATEGORY_COUNT = 7;

// shareTable[this][other]: may a sprite of category `this` stand in a cell
// with one of category `other`? NONE, HERO, BLOCK, FLOOR, HOLE, PROP, RAISED.
constexpr bool shareTable[CATEGORY_COUNT][CATEGORY_COUNT] = {
    /* NONE   */ {true, true, true, true, true, true, true},
    /* HERO   */ {true, false, false, true, false, true, true},
    /* BLOCK  */ {true, false, false, true, true, true, false},
    /* FLOOR  */ {true, true, true, true, true, true, true},
    /* HOLE   */ {true, false, false, true, true, true, true},
    /* PROP   */ {true, true, true, true, true, true, true},
    /* RAISED */ {true, false, false, true, true, true, true},
};

// A whole pixel as a fixed-point number, kept well within the range 16.16
// holds, so that a few steps from it cannot overflow either.
constexpr long long PIXEL_LIMIT = 30000;

// Clamps to ±PIXEL_LIMIT before scaling by 65536. At the limit, 30000 * 65536 = 1,966,080,000,
// which is below the int32 maximum of 2,147,483,647, so the cast never wraps.
fix pixelToFix(long long pixel)
{
    if (pixel > PIXEL_LIMIT)
        pixel = PIXEL_LIMIT;
    if (pixel < -PIXEL_LIMIT)
        pixel = -PIXEL_LIMIT;
    fix f;
    f.v = static_cast<int32_t>(pixel * 65536);
    return f;
}

// Cells this far out already lie beyond PIXEL_LIMIT.
constexpr int CELL_LIMIT = 4000;

// Takes long long so that stepCell can add its delta before clamping without int overflow.
int limitCell(long long cell)
{
    return static_cast<int>(cell > CELL_LIMIT ? CELL_LIMIT : cell < -CELL_LIMIT ? -CELL_LIMIT : cell);
}

bool isWatchedState(SpriteState s)
{
    return s == SpriteState::STOPPING || s == SpriteState::EXPLODING || s == SpriteState::DEAD ||
           s == SpriteState::FALLING;
}

// Every sprite set to a watched state and not yet seen out of it; few at a
// time in any area (a state each holds for a few dozen ticks at most).
std::vector<Sprite*> watched;
// With more than this, a look through them costs more than it saves.
constexpr std::size_t WATCH_LIMIT = 64;
bool watchShortcut = true;

// Removes in constant time by moving the last entry into s's slot and updating that entry's
// watchSlot. When s is itself last, it overwrites itself before the pop and still ends with
// watchSlot -1.
void unwatch(Sprite* s)
{
    const std::size_t at = static_cast<std::size_t>(s->watchSlot);
    watched[at] = watched.back();
    watched[at]->watchSlot = static_cast<int32_t>(at);
    watched.pop_back();
    s->watchSlot = -1;
}

} // namespace

// Walks the watched list and drops entries that have left the watched states as it goes. It
// answers true as soon as one listed sprite could overlap the query rectangle. A list longer than
// WATCH_LIMIT skips the walk.
bool Sprite::mayBeInWatchedState(long long col, long long row, long long width, long long height)
{
    if (!watchShortcut || watched.size() > WATCH_LIMIT)
        return true;
    for (std::size_t i = 0; i < watched.size();) {
        Sprite* s = watched[i];
        if (!isWatchedState(s->state)) {
            unwatch(s); // the last one now stands at i
            continue;
        }
        ++i;
        if (s->gridListings == 0)
            continue; // in no cell: no query meets it
        const long long c = s->col, r = s->row, w = s->width, h = s->height;
        // Listed in the cells of its own rectangle, once each; a sprite listed
        // otherwise could stand anywhere.
        if (c < 0 || r < 0 || w < 1 || h < 1 || c + w > GRID_COLUMNS || r + h > GRID_ROWS ||
            static_cast<long long>(s->gridListings) > w * h)
            return true;
        // This is a half-open overlap of cell rectangles. A sprite at column 3 with width 2 covers
        // columns 3 and 4, so a query at column 5 fails 5 < 3 + 2 and is not met.
        if (c < col + width && col < c + w && r < row + height && row < r + h)
            return true;
    }
    return false;
}

void Sprite::setWatchShortcut(bool on) { watchShortcut = on; }

// Prunes the same way as the scan above. Because unwatch moves the last entry to i, i advances
// only when the entry stays.
void Sprite::forgetLeftWatchedStates()
{
    for (std::size_t i = 0; i < watched.size();) {
        if (!isWatchedState(watched[i]->state))
            unwatch(watched[i]);
        else
            ++i;
    }
}

fix cellPixelX(int col) { return pixelToFix(AreaGrid::cellToPixelX(limitCell(col))); }
fix cellPixelY(int row) { return pixelToFix(AreaGrid::cellToPixelY(limitCell(row))); }

int stepCell(int cell, int delta) { return limitCell(static_cast<long long>(cell) + delta); }

Sprite::Sprite() { placements_.advance(); }

// Advances the revision because a sprite goes. It leaves the watch list first, so no later scan
// reaches a deleted sprite, then frees its graphics and leaves every grid cell.
Sprite::~Sprite()
{
    placements_.advance();
    if (watchSlot >= 0)
        unwatch(this);
    discardGraphics();
    if (AreaGrid* grid = AreaGrid::instance())
        grid->forgetSprite(this);
}

void Sprite::discardGraphics()
{
    if (animation) {
        animation->detach();
        delete animation;
        animation = nullptr;
    }
    if (soundSet) {
        soundSet->clear();
        delete soundSet;
        soundSet = nullptr;
    }
}

// The old animation and sound set go first, so a failed open leaves both null rather than stale.
// On success, the animation and then the sounds are read from one stream.
void Sprite::readGraphics(DATAFILE* datafile)
{
    discardGraphics();
    std::ifstream file;
    std::string why;
    if (!textio::openBoundedForRead(file, "data", graphicsName, &why)) {
        // The sprite stays without pictures: say which file it lacks.
        filereport::say("cannot load the animation", "data/" + graphicsName, why);
        return;
    }
    animation = new Animation();
    animation->load(file, datafile);
    soundSet = new SpriteSoundSet();
    soundSet->load(file);
}

void Sprite::syncAnimation()
{
    if (animation) {
        animation->update(state, direction);
        animation->setPosition(roundToPixel(x), roundToPixel(y), layer);
    }
    if (soundSet)
        soundSet->setState(state);
}

// Props are never placed in the grid by a reset.
void Sprite::reset()
{
    col = startCol;
    row = startRow;
    active = initiallyActive;
    state = SpriteState::IDLE;
    stateTicks = 0;
    layer = 5;
    direction = Direction::DOWN;
    x = cellPixelX(startCol);
    y = cellPixelY(startRow);
    if (animation)
        animation->visible = initiallyActive;
    if (soundSet)
        soundSet->stopAll();
    if (category != CollisionCategory::PROP) {
        if (AreaGrid* grid = AreaGrid::instance())
            grid->placeSprite(this, startCol, startRow); // a refusal is ignored
    }
    onReset();
}

// Acts only when the flag for the opposite state holds. Trace for RESPAWN while inactive: the
// sprite leaves the grid, reset puts it back at its start cell with active = initiallyActive
// (false), and the toggle below then makes it true.
void Sprite::updateActivation()
{
    if (activationMode == ActivationMode::ACTIVE)
        return;
    if (active ? !FlagManager::holds(deactivateFlag, deactivateValue)
               : !FlagManager::holds(activateFlag, activateValue))
        return;
    if (activationMode == ActivationMode::RESPAWN && !active) {
        if (AreaGrid* grid = AreaGrid::instance())
            grid->removeSprite(this);
        reset();
    }
    active = !active;
    if (animation)
        animation->visible = active;
}

// The table is asymmetric. In the order its comment lists, a BLOCK may join a HOLE's cell but a
// HOLE may not join a BLOCK's. A null other, or a category outside the table, allows sharing.
bool Sprite::canShareCellWith(const Sprite* other) const
{
    if (!other)
        return true;
    int a = static_cast<int>(category);
    int b = static_cast<int>(other->category);
    if (a < 0 || a >= CATEGORY_COUNT || b < 0 || b >= CATEGORY_COUNT)
        return true;
    return shareTable[a][b];
}

bool Sprite::canEnterCellType(CellType cellType) const
{
    switch (category) {
    case CollisionCategory::HERO:
        return cellType == CellType::FREE || cellType == CellType::HERO || cellType == CellType::DOOR;
    case CollisionCategory::BLOCK:
        return cellType == CellType::FREE || cellType == CellType::BLOCK || cellType == CellType::DOOR;
    default: return true;
    }
}

void Sprite::setId(int32_t value)
{
    id = value;
    placements_.advance();
}

void Sprite::setStart(int32_t column, int32_t row)
{
    startCol = column;
    startRow = row;
    placements_.advance();
}

void Sprite::setSize(int32_t columns, int32_t rows)
{
    width = columns;
    height = rows;
    placements_.advance();
}

// The words standing for punctuation are read but never compared. Options are read before the
// graphics and the reset, so a class's options are in place when its onReset first runs.
void Sprite::load(std::istream& in, DATAFILE* datafile)
{
    std::string word;
    textio::readWord(in, word); // "-->"
    textio::readWord(in, graphicsName);
    int value = 0;
    textio::readInt(in, value);
    const int32_t column = value;
    value = 0;
    textio::readInt(in, value);
    setStart(column, value);

    textio::readWord(in, word);
    if (word == "INACTIVE" || word == "RESPAWN") {
        activationMode = word == "INACTIVE" ? ActivationMode::INACTIVE : ActivationMode::RESPAWN;
        initiallyActive = false;
        // A flag number the line has lost is no flag (not flag 0).
        textio::readWord(in, word); // "<"
        textio::readFlagNumber(in, activateFlag);
        textio::readBool(in, activateValue);
        textio::readWord(in, word); // "|"
        textio::readFlagNumber(in, deactivateFlag);
        textio::readBool(in, deactivateValue);
        textio::readWord(in, word); // ">"
    } else {
        initiallyActive = true;
    }

    loadOptions(in, datafile);
    readGraphics(datafile);
    reset();
}

// Both checks refuse before anything is written, so a refused sprite leaves no partial line.
bool Sprite::save(std::ostream& out, int indent)
{
    int t = static_cast<int>(type);
    if (t < 0 || t > static_cast<int>(SpriteType::ORBATILT))
        return false; // no keyword would read back
    if (!textio::isWritableWord(graphicsName))
        return false;
    out << spriteTypeName(type) << " --> " << graphicsName << " " << startCol << " " << startRow << " ";
    switch (activationMode) {
    case ActivationMode::INACTIVE:
    case ActivationMode::RESPAWN:
        out << (activationMode == ActivationMode::INACTIVE ? "INACTIVE < " : "RESPAWN < ") << activateFlag
            << (activateValue ? " T | " : " F | ") << deactivateFlag << (deactivateValue ? " T > " : " F > ");
        break;
    default: out << "ACTIVE "; break;
    }
    saveOptions(out, indent);
    out << "\n";
    return static_cast<bool>(out);
}

void Sprite::loadGraphics()
{
    DATAFILE* datafile = Scene::instance() ? Scene::instance()->datafile() : nullptr;
    readGraphics(datafile);
    reset();
}

// This is inclusive containment. A 2x2 sprite at (3,3) lies within a 4x4 sprite at (2,2), since 2
// <= 3 and 2 + 4 >= 3 + 2.
bool Sprite::isWithin(const Sprite& other) const
{
    return other.col <= col && other.row <= row && other.col + other.width >= col + width &&
           other.row + other.height >= row + height;
}

// Shared edges are tested in order: left column, top row, right column, bottom row. The first
// match decides, by comparing the other coordinate. Same col with other.row 5 against row 2 gives
// DOWN.
Direction Sprite::sideTowards(const Sprite& other) const
{
    if (other.col == col)
        return other.row > row ? Direction::DOWN : Direction::UP;
    if (other.row == row)
        return other.col > col ? Direction::RIGHT : Direction::LEFT;
    if (other.col + other.width == col + width)
        return other.row > row ? Direction::DOWN : Direction::UP;
    if (other.row + other.height == row + height)
        return other.col > col ? Direction::RIGHT : Direction::LEFT;
    return Direction::NONE;
}

bool Sprite::isInState(SpriteState s, int32_t maxTicks) const
{
    return state == s && (maxTicks == -1 || stateTicks <= maxTicks);
}

// A sprite listed in any cell is retyped through the grid, so the grid's per-type lists stay
// consistent.
void Sprite::setType(SpriteType t)
{
    AreaGrid* grid = AreaGrid::instance();
    if (grid && gridListings > 0)
        grid->retype(this, t);
    else
        type = t;
}

void Sprite::setState(SpriteState s)
{
    state = s;
    stateTicks = 0;
    // A sprite enters the list only once. Entering a watched state again while listed only
    // restarts the tick count.
    if (watchSlot < 0 && isWatchedState(s)) {
        watchSlot = static_cast<int32_t>(watched.size());
        watched.push_back(this);
    }
}
