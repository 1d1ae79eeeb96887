#pragma once

// The floor plan of the current area: 30 x 25 cells of 20 x 18 pixels, each with
// a cell type and the sprites standing on it. Two layers: `stored` holds the
// types as the area file and the editor define them, `live` the types and the
// occupants that play uses. The grid lists sprites but never owns them.

#include <allegro.h>

#include <functional>
#include <iosfwd>
#include <vector>

#include "runtime/core/geometry.h"
#include "runtime/core/revision.h"
#include "runtime/core/types.h"

class Sprite;

// Area geometry, shared by the game and the editor.
constexpr int GRID_COLUMNS = 30;
constexpr int GRID_ROWS = 25;
constexpr int CELL_WIDTH = 20;
constexpr int CELL_HEIGHT = 18;
// Pixel of the top-left corner of cell (0, 0).
constexpr int GRID_LEFT = 20;
constexpr int GRID_TOP = 15;
constexpr int GRID_CELL_COUNT = GRID_COLUMNS * GRID_ROWS; // 750
// Sprite types (as ints) below this, UNKNOWN aside, have a list of their own
// in each live cell.
constexpr int GRID_TYPE_LISTS = static_cast<int>(SpriteType::ORBATILT) + 1;

struct GridCell {
    CellType type = CellType::FREE;
    // Not owned; in placement order, duplicates kept.
    std::vector<Sprite*> occupants;
};

class AreaGrid {
public:
    // Cells are addressed column-major: index = column * GRID_ROWS + row.
    GridCell live[GRID_CELL_COUNT];
    GridCell stored[GRID_CELL_COUNT];
    // Set when the hero is placed on a door cell while flag 0 is set.
    bool exitReached = false;

    static AreaGrid* instance();
    static AreaGrid* create();
    // Tolerates a grid that was never created.
    static void destroy();

    AreaGrid();
    AreaGrid(const AreaGrid&) = delete;
    AreaGrid& operator=(const AreaGrid&) = delete;

    static int cellIndex(int col, int row) { return col * GRID_ROWS + row; }
    static bool isInside(int col, int row) { return col >= 0 && col < GRID_COLUMNS && row >= 0 && row < GRID_ROWS; }

    // Cell <-> pixel: column c starts at x = 20c + 20, row r at y = 18r + 15.
    static int cellToPixelX(int col);
    static int cellToPixelY(int row);
    // Clamped into the grid.
    static int pixelToCellX(int x);
    static int pixelToCellY(int y);

    // The stored type (as an int); -1 outside the grid.
    int cellType(int col, int row) const;
    // Sets both layers; nothing outside the grid.
    void setCellType(int col, int row, int type);
    // Advanced whenever a stored type may have changed (setCellType, clear,
    // load). The stored types are written nowhere else.
    uint64_t cellsRevision() const { return cells_.value(); }

    // Lists the sprite in the live cells of its width x height rectangle at
    // (col, row) and makes the door test; false, nothing changed, when the
    // rectangle leaves the grid.
    bool placeSprite(Sprite* sprite, int col, int row);
    // Unlists one occurrence of the sprite from each cell of the rectangle at
    // its current col/row; false when that rectangle leaves the grid.
    bool removeSprite(Sprite* sprite);
    // Removes the sprite from every live and stored occupant list, wherever it
    // stands: for a sprite about to be deleted.
    void forgetSprite(Sprite* sprite);
    // forgetSprite for each of them, in one pass over the cells.
    void forgetSprites(const std::vector<Sprite*>& sprites);
    // Gives the sprite another type and files it under that type in the live
    // cells that list it (Sprite::setType comes here).
    void retype(Sprite* sprite, SpriteType type);
    // May the sprite stand with its top-left cell at (col, row)? With commit and
    // a yes, it is moved there in the grid (its col/row are the caller's).
    bool tryMove(Sprite* sprite, int col, int row, bool commit);

    // Queries: append the active sprites (state not NONE) of the given cells not
    // yet in the list, optionally only of one type (UNKNOWN = any); true when
    // this call appended something.
    bool spritesOverlapping(const Sprite* sprite, std::vector<Sprite*>& list,
                            SpriteType filter = SpriteType::UNKNOWN) const;
    bool spritesInRect(int col, int row, int width, int height, std::vector<Sprite*>& list,
                       SpriteType filter = SpriteType::UNKNOWN) const;
    // The first sprite that spritesInRect would list (with `self` left out, as
    // spritesOverlapping leaves the sprite out) for which `condition` holds;
    // null when none does. It stops at that one.
    Sprite* firstSprite(int col, int row, int width, int height, const Sprite* self, SpriteType filter,
                        const std::function<bool(const Sprite&)>& condition) const;
    // The band of cells next to the sprite on one side (corners included), or
    // the whole ring with Direction::ANY.
    bool spritesAround(const Sprite* sprite, std::vector<Sprite*>& list, Direction side,
                       SpriteType filter = SpriteType::UNKNOWN) const;

    // Live layer back to the stored types with no occupants; exitReached false.
    void resetLive();
    // Both layers free and empty; exitReached false.
    void clear();

    // Off: a query for one type walks every occupant of its cells as it
    // would without the lists by type (tests compare the two).
    static void setTypeLists(bool on);

    // The grid lines and the stored types in colour, occupied cells in grey.
    void drawDebug(BITMAP* bmp) const;

    // The "AREA_GRID=" section.
    void load(std::istream& in);
    // False when the stream failed.
    bool save(std::ostream& out, int indent) const;

private:
    static AreaGrid* instance_;
    Revision cells_;

    // For each live cell and each type with a list, the cell's occupants of
    // that type in placement order (duplicates kept): a query for one type
    // walks only those, however many others stand in the cell. Kept in step
    // with `occupants` by every operation that lists or unlists; it holds
    // because a listed sprite's type changes only through retype.
    std::vector<std::vector<Sprite*>> liveByType_;
    std::vector<Sprite*>* typeList(int cell, SpriteType type);
    // Takes one listing of the sprite out of the cell's lists by type.
    void unlistTyped(int cell, const Sprite* sprite);
    void clearTypeLists();
};
