/*
 * Keeps one process-wide hero, built once by create, and drives it each update from the keyboard.
 * A fresh space or left-shift press starts a timed kick or smash. Otherwise, while idle or moving,
 * the arrow keys shift the fixed-point position, the grid's tryMove decides which cell boundaries
 * may be crossed, and col and row follow the cell nearest the hero's corner. Walking ends with
 * checkFloor, which may start a teleport or a tilt; those states then run on stateTicks, the tilt
 * until flag 2 is set.
 */
#include "runtime/world/hero.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/core/text_io.h"
#include "runtime/core/input.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/floor_tiles.h"

namespace {

// The grid's top-left corner: the walk never takes the hero left of or above it.
const fix MIN_X = fix(20);
const fix MIN_Y = fix(15);

// The count Input keeps for key k, or 0 when no Input exists, in which case no key ever counts as
// pressed or held.
int heldTicks(int k)
{
    Input* input = Input::instance();
    return input ? input->held[k] : 0;
}

fix fromRaw(int32_t raw)
{
    fix f;
    f.v = raw;
    return f;
}

fix smaller(fix a, fix b) { return a < b ? a : b; }

} // namespace

Hero* Hero::instance_ = nullptr;

Hero* Hero::instance() { return instance_; }

Hero* Hero::create()
{
    if (!instance_)
        instance_ = new Hero();
    return instance_;
}

void Hero::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

Hero::Hero()
{
    type = SpriteType::HERO;
    category = CollisionCategory::HERO;
    state = SpriteState::IDLE;
    id = 0;
    layer = 5;
}

Hero::~Hero() = default;

// Restores IDLE and the facing chosen by the option word; col, row, x and y are left as they are.
void Hero::onReset()
{
    layer = 5;
    category = CollisionCategory::HERO;
    setState(SpriteState::IDLE);
    teleportCol = 0;
    teleportRow = 0;
    direction = initialFacing;
}

void Hero::loadOptions(std::istream& in, DATAFILE*)
{
    std::string word;
    textio::readWord(in, word);
    if (word == "UP")
        initialFacing = Direction::UP;
    else if (word == "LEFT")
        initialFacing = Direction::LEFT;
    else if (word == "RIGHT")
        initialFacing = Direction::RIGHT;
    else
        initialFacing = Direction::DOWN;
}

// Every facing other than up, left and right is written as the reader takes
// it, DOWN: an option word left out would make the reader take the next
// line's keyword for it.
void Hero::saveOptions(std::ostream& out, int)
{
    switch (initialFacing) {
    case Direction::UP: out << "UP "; break;
    case Direction::LEFT: out << "LEFT "; break;
    case Direction::RIGHT: out << "RIGHT "; break;
    default: out << "DOWN "; break;
    }
}

void Hero::update()
{
    AreaGrid* grid = AreaGrid::instance();
    // The corner of the cell held at the start of the update: blocked moves snap back to it and
    // the offsets dx and dy are measured from it.
    const fix cx = cellPixelX(col);
    const fix cy = cellPixelY(row);
    const fix speedX = fromRaw(HERO_SPEED_X);
    const fix speedY = fromRaw(HERO_SPEED_Y);

    // Actions.
    if (state == SpriteState::IDLE || state == SpriteState::MOVING) {
        // Only a count of exactly 1 fires, so holding space or shift gives a single action, and
        // space wins when both are fresh. The walking block below tests the state again, so an
        // action begun here skips this update's walk.
        if (heldTicks(KEY_SPACE) == 1)
            setState(SpriteState::HERO_KICK);
        else if (heldTicks(KEY_LSHIFT) == 1)
            setState(SpriteState::HERO_SMASH);
    }

    // Walking.
    if (state == SpriteState::IDLE || state == SpriteState::MOVING) {
        fix nx = x;
        fix ny = y;
        // Only one arrow is obeyed, in the order left, right, up, down. The facing changes at
        // once, but the position moves only from the fourth held tick, so a brief tap turns the
        // hero without stepping.
        if (key[KEY_LEFT]) {
            setState(SpriteState::MOVING);
            direction = Direction::LEFT;
            if (heldTicks(KEY_LEFT) >= HERO_MOVE_DELAY) {
                nx -= speedX;
                if (nx < MIN_X)
                    nx = MIN_X;
            }
        } else if (key[KEY_RIGHT]) {
            setState(SpriteState::MOVING);
            direction = Direction::RIGHT;
            if (heldTicks(KEY_RIGHT) >= HERO_MOVE_DELAY)
                nx += speedX;
        } else if (key[KEY_UP]) {
            setState(SpriteState::MOVING);
            direction = Direction::UP;
            if (heldTicks(KEY_UP) >= HERO_MOVE_DELAY) {
                ny -= speedY;
                if (ny < MIN_Y)
                    ny = MIN_Y;
            }
        } else if (key[KEY_DOWN]) {
            setState(SpriteState::MOVING);
            direction = Direction::DOWN;
            if (heldTicks(KEY_DOWN) >= HERO_MOVE_DELAY)
                ny += speedY;
        } else {
            setState(SpriteState::IDLE);
        }

        // A positive offset from the cell corner means the new position reaches into the next
        // column or row, so that one is tested: stepping right 1.4 px from the corner gives dx =
        // 1.4 and tests the column after the one under nx.
        const int oldCol = AreaGrid::pixelToCellX(roundToPixel(x));
        const int oldRow = AreaGrid::pixelToCellY(roundToPixel(y));
        int newCol = AreaGrid::pixelToCellX(roundToPixel(nx));
        int newRow = AreaGrid::pixelToCellY(roundToPixel(ny));
        const fix dx = nx - cx;
        const fix dy = ny - cy;
        if (dx > fix(0))
            ++newCol;
        if (dy > fix(0))
            ++newRow;

        // The last argument is false here, where only the answer is used, and true in the calls
        // below that are followed by updating col and row. With no grid every test fails.
        auto allowed = [&](int c, int r) { return grid && grid->tryMove(this, c, r, false); };

        // Horizontal test: the column ahead, and for a hero straddling two
        // rows the other row too; a blocked corner eases it back toward its row.
        if (nx != x && newCol != oldCol) {
            if (!allowed(newCol, row)) {
                nx = cx;
            } else if (dy != fix(0) && !allowed(newCol, newRow)) {
                nx = cx;
                if (dy < fix(0))
                    ny += smaller(speedY, -dy);
                else
                    ny -= smaller(speedY, dy);
            }
        }
        // Vertical test, likewise.
        if (ny != y && newRow != oldRow) {
            if (!allowed(col, newRow)) {
                ny = cy;
            } else if (dx != fix(0) && !allowed(newCol, newRow)) {
                ny = cy;
                if (dx < fix(0))
                    nx += smaller(speedX, -dx);
                else
                    nx -= smaller(speedX, dx);
            }
        }
        x = nx;
        y = ny;

        // The cell whose corner is nearest to the hero's corner.
        const int centreCol = AreaGrid::pixelToCellX(roundToPixel(x) + 10);
        const int centreRow = AreaGrid::pixelToCellY(roundToPixel(y) + 9);
        // The grid entry moves to that cell if it is free, else only its column, else only its
        // row; if none is accepted, col and row stay.
        if (grid && (centreCol != col || centreRow != row)) {
            if (grid->tryMove(this, centreCol, centreRow, true)) {
                col = centreCol;
                row = centreRow;
            } else if (grid->tryMove(this, centreCol, row, true)) {
                col = centreCol;
            } else if (grid->tryMove(this, col, centreRow, true)) {
                row = centreRow;
            }
        }
        checkFloor();
    }

    // Timed states.
    if (state == SpriteState::HERO_KICK) {
        // Compares before incrementing, so the state ends on the update that finds stateTicks at
        // HERO_ACTION_TICKS.
        if (stateTicks++ == HERO_ACTION_TICKS)
            setState(SpriteState::IDLE);
    }
    if (state == SpriteState::HERO_SMASH) {
        if (stateTicks++ == HERO_ACTION_TICKS)
            setState(SpriteState::IDLE);
    }
    if (state == SpriteState::TELEPORT) {
        // The jump is tried on the update that finds stateTicks at 50; a refused target leaves the
        // hero in place but the state still runs, ending on the update that raises stateTicks to
        // 100.
        if (stateTicks++ == HERO_TELEPORT_JUMP_TICKS) {
            if (grid && grid->tryMove(this, teleportCol, teleportRow, true)) {
                col = teleportCol;
                row = teleportRow;
                x = cellPixelX(col);
                y = cellPixelY(row);
            }
        } else if (stateTicks == HERO_TELEPORT_END_TICKS) {
            setState(SpriteState::IDLE);
        }
    }
    if (state == SpriteState::HERO_TILT) {
        // Pinned to its column and eased upward by speedY, never above the cell corner; the tilt
        // ends only when a flag manager exists and flag 2 is set.
        x = cx;
        y -= speedY;
        if (y < cy)
            y = cy;
        FlagManager* flags = FlagManager::instance();
        if (flags && flags->flag(2))
            setState(SpriteState::IDLE);
    }
}

// Only sprites the hero lies wholly within count. When several match, the last one in the overlap
// list decides the state.
bool Hero::checkFloor()
{
    AreaGrid* grid = AreaGrid::instance();
    if (!grid)
        return false;
    std::vector<Sprite*> under;
    grid->spritesOverlapping(this, under);
    bool started = false;
    for (Sprite* s : under) {
        if (!isWithin(*s))
            continue;
        if (s->type == SpriteType::TELEPORT) {
            Teleport* teleport = dynamic_cast<Teleport*>(s);
            if (teleport && teleport->enabled) {
                teleportCol = teleport->targetCol;
                teleportRow = teleport->targetRow;
                setState(SpriteState::TELEPORT);
                started = true;
            }
        } else if (s->type == SpriteType::TILT) {
            TiltTile* tile = dynamic_cast<TiltTile*>(s);
            if (tile && tile->armed) {
                tile->activate();
                setState(SpriteState::HERO_TILT);
                direction = Direction::DOWN;
                started = true;
            }
        }
    }
    return started;
}
