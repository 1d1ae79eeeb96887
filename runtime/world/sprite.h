#pragma once

// The abstract base of every object of an area that lives on the grid: the
// hero, the blocks, the floor tiles and the props. The base holds the fields
// every sprite has and supplies animation sync, reset, activation by flags, the
// rules of who may enter which cell, the sprite line of the area file, graphics
// loading and the small geometric tests. Each class adds its reset part, its
// per-tick update and its option block.

#include <allegro.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "runtime/core/revision.h"
#include "runtime/core/types.h"
#include "runtime/core/sprite_state.h"

class Animation;
class SpriteSoundSet;

// A fixed-point pixel coordinate to the nearest whole pixel, halves upward.
inline int roundToPixel(fix v) { return static_cast<int>((static_cast<int64_t>(v.v) + 0x8000) >> 16); }

// The pixel corner of a cell (the grid's cellToPixelX / cellToPixelY) as a
// fixed-point number. A cell far outside the grid, as a damaged area file may
// name, is held at the edge of what a fixed-point pixel can hold.
fix cellPixelX(int col);
fix cellPixelY(int row);

// The cell `delta` cells from `cell`, held within the range start cells are
// held to for their pixels, so that a step from a far-off cell never overflows.
int stepCell(int cell, int delta);

// The state of a state name ("HERO_TILT" -> 103); any other word gives -1.
inline SpriteState stateFromName(const std::string& name) { return spriteStateFromName(name); }

class Sprite {
public:
    int32_t id = -1; // -1 unassigned; the hero 0; others from 1
    fix x = fix(0);  // pixel position of the top-left corner
    fix y = fix(0);
    int32_t col = 0; // top-left cell the sprite is listed in
    int32_t row = 0;
    int32_t width = 2; // size in cells
    int32_t height = 2;
    Direction direction = Direction::DOWN;
    SpriteState state = SpriteState::IDLE;
    int32_t stateTicks = 0; // ticks in the current state; each update counts it
    int32_t layer = 5;      // draw layer: 5 hero and blocks, 3 floor sprites
    // Set directly only while the sprite is listed in no grid cell (as its
    // constructor does); a listed sprite changes type through setType.
    SpriteType type = SpriteType::UNKNOWN;
    CollisionCategory category = CollisionCategory::NONE;
    bool active = true; // inactive: invisible, ignored by the grid's rules
    ActivationMode activationMode = ActivationMode::ACTIVE;
    std::string graphicsName;  // animation and sound set file under data/
    int32_t activateFlag = -1; // switches an inactive sprite on; -1 none
    bool activateValue = true;
    int32_t deactivateFlag = -1; // switches an active sprite off; -1 none
    bool deactivateValue = true;
    int32_t startCol = 0;
    int32_t startRow = 0;
    bool initiallyActive = true;        // `active` after a reset
    Animation* animation = nullptr;     // owned; null while its file failed to open
    SpriteSoundSet* soundSet = nullptr; // owned; likewise
    // The area grid's own bookkeeping, touched by nobody else: in how many
    // cells it lists the sprite, and the last query that took the sprite
    // into its answer (so that a query finds a sprite it has listed already
    // at once, however many it lists).
    uint32_t gridListings = 0;
    uint64_t gridQueryMark = 0;
    // Where the sprite stands in the list of watched sprites (see
    // mayBeInWatchedState); -1 when it is not there.
    int32_t watchSlot = -1;

    Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Discards the animation and the sound set, and takes the sprite out of
    // every grid cell that still lists it.
    virtual ~Sprite();

    // Passes state, direction, position (whole pixels) and layer to the
    // animation and the state to the sound set.
    virtual void syncAnimation();
    // Back to the start cell and start state, listed in the grid; ends with onReset.
    virtual void reset();
    // Switches `active` by the activation flags.
    virtual void updateActivation();
    // May this sprite stand in a cell together with `other`?
    virtual bool canShareCellWith(const Sprite* other) const;
    // May this sprite stand on a cell of that type?
    virtual bool canEnterCellType(CellType cellType) const;
    // Reads the rest of a sprite line (after its keyword), the option block,
    // the graphics, then resets.
    virtual void load(std::istream& in, DATAFILE* datafile);
    // Writes the sprite line. Refuses (writes nothing, false) when the graphics
    // name could not be read back as one word; false too when the stream failed.
    virtual bool save(std::ostream& out, int indent);
    // Reloads animation and sound set from graphicsName, then resets.
    virtual void loadGraphics();

    // The class's part of a reset.
    virtual void onReset() = 0;
    // The class's per-tick behaviour.
    virtual void update() = 0;
    // The class's option block on the sprite line (classes without options read nothing).
    virtual void loadOptions(std::istream& in, DATAFILE* datafile) = 0;
    virtual void saveOptions(std::ostream& out, int indent) = 0;

    // This sprite's cell rectangle lies inside the other's.
    bool isWithin(const Sprite& other) const;
    // The side of this sprite on which the other lies (by common edges), or NONE.
    Direction sideTowards(const Sprite& other) const;
    // The id, start cell and size, as the editor shows them over the area:
    // changed through these, each of which advances placementRevision. (The
    // fields stay writable for the loaders' and the tests' sake; whatever
    // writes them directly must call one of these.)
    void setId(int32_t value);
    void setStart(int32_t column, int32_t row);
    void setSize(int32_t columns, int32_t rows);
    // Advanced whenever any sprite's id, start cell or size changes and
    // whenever a sprite is made or goes.
    static uint64_t placementRevision() { return placements_.value(); }

    // `state` equals s and, unless maxTicks is -1, stateTicks <= maxTicks.
    bool isInState(SpriteState s, int32_t maxTicks = -1) const;
    // Changes the type, keeping the grid's lists by type in step.
    void setType(SpriteType t);
    // Sets the state and restarts its tick count, also for the current state.
    // The short-lived states that blocks and holes look for around them
    // (STOPPING, EXPLODING, DEAD, FALLING) are entered only through here.
    void setState(SpriteState s);

    // False only when no sprite listed in a live grid cell of the rectangle
    // can be in one of the watched states: a hole or block that looks around
    // itself for one of them need not walk the cells' occupants then. True
    // whenever it cannot be told cheaply (many sprites in those states).
    static bool mayBeInWatchedState(long long col, long long row, long long width, long long height);
    // Forgets the watched sprites that have left those states (once a tick).
    static void forgetLeftWatchedStates();
    // Off: mayBeInWatchedState always says true, and every look walks the
    // cells as it would without the watch (tests compare the two).
    static void setWatchShortcut(bool on);

private:
    inline static Revision placements_;

protected:
    // Drops the animation (detached from the draw list) and the sound set.
    void discardGraphics();
    // Opens data/<graphicsName> and reads a new animation and sound set from
    // it; leaves none when the name is not a bare file name or does not open.
    void readGraphics(DATAFILE* datafile);
};
