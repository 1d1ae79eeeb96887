#include "runtime/world/area_grid.h"

#include <algorithm>
#include <functional>
#include <istream>
#include <ostream>
#include <string>

#include "runtime/core/text_io.h"
#include "runtime/scene/scene.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/sprite.h"

AreaGrid* AreaGrid::instance_ = nullptr;

AreaGrid* AreaGrid::instance() { return instance_; }

AreaGrid* AreaGrid::create()
{
    if (!instance_)
        instance_ = new AreaGrid();
    return instance_;
}

void AreaGrid::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

AreaGrid::AreaGrid() : liveByType_(static_cast<std::size_t>(GRID_CELL_COUNT) * GRID_TYPE_LISTS) { clear(); }

std::vector<Sprite*>* AreaGrid::typeList(int cell, SpriteType type)
{
    const int t = static_cast<int>(type);
    if (t <= 0 || t >= GRID_TYPE_LISTS)
        return nullptr;
    return &liveByType_[static_cast<std::size_t>(cell) * GRID_TYPE_LISTS + t];
}

void AreaGrid::unlistTyped(int cell, const Sprite* sprite)
{
    auto takeFirst = [sprite](std::vector<Sprite*>& list) {
        auto it = std::find(list.begin(), list.end(), sprite);
        if (it == list.end())
            return false;
        list.erase(it);
        return true;
    };
    if (std::vector<Sprite*>* list = typeList(cell, sprite->type))
        if (takeFirst(*list))
            return;
    // Not under its type (set past setType): wherever it is, it goes, so
    // that no list keeps a sprite the cell no longer lists.
    for (int t = 1; t < GRID_TYPE_LISTS; ++t)
        if (takeFirst(liveByType_[static_cast<std::size_t>(cell) * GRID_TYPE_LISTS + t]))
            return;
}

void AreaGrid::clearTypeLists()
{
    for (std::vector<Sprite*>& list : liveByType_)
        list.clear();
}

// ---------------------------------------------------------------- geometry

int AreaGrid::cellToPixelX(int col) { return CELL_WIDTH * col + GRID_LEFT; }
int AreaGrid::cellToPixelY(int row) { return CELL_HEIGHT * row + GRID_TOP; }

// Worked in 64 bits so that no pixel value overflows; the quotient truncates
// toward zero before it is clamped.
int AreaGrid::pixelToCellX(int x)
{
    return static_cast<int>(std::clamp((static_cast<long long>(x) - GRID_LEFT) / CELL_WIDTH, 0LL,
                                       static_cast<long long>(GRID_COLUMNS - 1)));
}
int AreaGrid::pixelToCellY(int y)
{
    return static_cast<int>(
        std::clamp((static_cast<long long>(y) - GRID_TOP) / CELL_HEIGHT, 0LL, static_cast<long long>(GRID_ROWS - 1)));
}

int AreaGrid::cellType(int col, int row) const
{
    if (!isInside(col, row))
        return -1;
    return static_cast<int>(stored[cellIndex(col, row)].type);
}

void AreaGrid::setCellType(int col, int row, int type)
{
    if (!isInside(col, row))
        return;
    const int i = cellIndex(col, row);
    stored[i].type = static_cast<CellType>(type);
    live[i].type = static_cast<CellType>(type);
    cells_.advance();
}

// ---------------------------------------------------------------- placement

namespace {

// A rectangle that the placing operations accept: wholly inside the grid.
bool fitsGrid(int col, int row, int width, int height)
{
    return col >= 0 && row >= 0 && width >= 0 && height >= 0 && static_cast<long long>(col) + width <= GRID_COLUMNS &&
           static_cast<long long>(row) + height <= GRID_ROWS;
}

// Occupants that take part in the grid's rules and queries.
bool takesPart(const Sprite* s) { return s->active && s->state != SpriteState::NONE; }

// Each query's own mark: a sprite that carries it is in the query's answer.
uint64_t lastQueryMark = 0;

bool typeListsOn = true;

// Unlists every occupant of the cells, each listing counted off its sprite.
void emptyCells(GridCell* cells)
{
    for (int i = 0; i < GRID_CELL_COUNT; ++i) {
        for (Sprite* s : cells[i].occupants)
            if (s->gridListings > 0)
                --s->gridListings;
        cells[i].occupants.clear();
    }
}

// Takes out of the cells every occupant that `doomed` accepts, in one pass.
template <class Doomed>
void unlistFrom(GridCell* cells, Doomed doomed)
{
    for (int i = 0; i < GRID_CELL_COUNT; ++i) {
        GridCell& cell = cells[i];
        std::vector<Sprite*>& occ = cell.occupants;
        occ.erase(std::remove_if(occ.begin(), occ.end(),
                                 [&doomed](Sprite* s) {
                                     if (!doomed(s))
                                         return false;
                                     if (s->gridListings > 0)
                                         --s->gridListings;
                                     return true;
                                 }),
                  occ.end());
    }
}

// The same for the lists by type.
template <class Doomed>
void unlistFromTypeLists(std::vector<std::vector<Sprite*>>& lists, Doomed doomed)
{
    for (std::vector<Sprite*>& list : lists)
        list.erase(std::remove_if(list.begin(), list.end(), doomed), list.end());
}

} // namespace

bool AreaGrid::placeSprite(Sprite* sprite, int col, int row)
{
    if (!sprite || !fitsGrid(col, row, sprite->width, sprite->height))
        return false;
    const FlagManager* flagManager = FlagManager::instance();
    const bool doorsOpen = flagManager && flagManager->flag(0);
    for (int i = col; i < col + sprite->width; ++i)
        for (int j = row; j < row + sprite->height; ++j) {
            const int at = cellIndex(i, j);
            GridCell& cell = live[at];
            cell.occupants.push_back(sprite);
            if (std::vector<Sprite*>* list = typeList(at, sprite->type))
                list->push_back(sprite);
            ++sprite->gridListings;
            if (sprite->type == SpriteType::HERO && cell.type == CellType::DOOR && doorsOpen)
                exitReached = true;
        }
    return true;
}

bool AreaGrid::removeSprite(Sprite* sprite)
{
    if (!sprite || !fitsGrid(sprite->col, sprite->row, sprite->width, sprite->height))
        return false;
    for (int i = sprite->col; i < sprite->col + sprite->width; ++i)
        for (int j = sprite->row; j < sprite->row + sprite->height; ++j) {
            GridCell& cell = live[cellIndex(i, j)];
            std::vector<Sprite*>& occ = cell.occupants;
            auto it = std::find(occ.begin(), occ.end(), sprite);
            if (it != occ.end()) {
                occ.erase(it);
                unlistTyped(cellIndex(i, j), sprite);
                --sprite->gridListings;
            }
        }
    return true;
}

void AreaGrid::forgetSprite(Sprite* sprite)
{
    // A sprite listed nowhere (every sprite of an area being cleared, the
    // grid emptied first) costs nothing here.
    if (!sprite || sprite->gridListings == 0)
        return;
    auto doomed = [sprite](const Sprite* s) { return s == sprite; };
    for (GridCell* layer : {live, stored})
        unlistFrom(layer, doomed);
    unlistFromTypeLists(liveByType_, doomed);
    sprite->gridListings = 0;
}

void AreaGrid::forgetSprites(const std::vector<Sprite*>& sprites)
{
    bool anyListed = false;
    for (Sprite* s : sprites)
        anyListed = anyListed || (s && s->gridListings > 0);
    if (!anyListed)
        return;
    // Marked with a mark of their own, so that one pass knows them all.
    const uint64_t mark = ++lastQueryMark;
    for (Sprite* s : sprites)
        if (s)
            s->gridQueryMark = mark;
    auto doomed = [mark](const Sprite* s) { return s->gridQueryMark == mark; };
    for (GridCell* layer : {live, stored})
        unlistFrom(layer, doomed);
    unlistFromTypeLists(liveByType_, doomed);
    for (Sprite* s : sprites)
        if (s)
            s->gridListings = 0;
}

void AreaGrid::retype(Sprite* sprite, SpriteType type)
{
    if (!sprite || sprite->type == type)
        return;
    sprite->type = type;
    if (sprite->gridListings == 0)
        return;
    // A cell that lists the sprite makes its lists by type again from its
    // occupants, which keeps their order. Returns how many times it lists it.
    auto refile = [&](int c) -> uint32_t {
        const std::vector<Sprite*>& occ = live[c].occupants;
        const auto n = static_cast<uint32_t>(std::count(occ.begin(), occ.end(), sprite));
        if (n == 0)
            return 0;
        for (int t = 1; t < GRID_TYPE_LISTS; ++t)
            liveByType_[static_cast<std::size_t>(c) * GRID_TYPE_LISTS + t].clear();
        for (Sprite* s : occ)
            if (std::vector<Sprite*>* list = typeList(c, s->type))
                list->push_back(s);
        return n;
    };
    // Listed in the cells of its rectangle, as a sprite is, only those are
    // looked at; otherwise every cell is.
    uint32_t found = 0;
    const bool fits = fitsGrid(sprite->col, sprite->row, sprite->width, sprite->height);
    if (fits)
        for (int i = sprite->col; i < sprite->col + sprite->width; ++i)
            for (int j = sprite->row; j < sprite->row + sprite->height; ++j)
                found += refile(cellIndex(i, j));
    if (found >= sprite->gridListings)
        return;
    for (int i = 0; i < GRID_COLUMNS; ++i)
        for (int j = 0; j < GRID_ROWS; ++j)
            if (!fits || i < sprite->col || i >= sprite->col + sprite->width || j < sprite->row ||
                j >= sprite->row + sprite->height)
                refile(cellIndex(i, j));
}

bool AreaGrid::tryMove(Sprite* sprite, int col, int row, bool commit)
{
    if (!sprite || !fitsGrid(col, row, sprite->width, sprite->height))
        return false;
    bool answer = true;
    for (int i = col; i < col + sprite->width; ++i)
        for (int j = row; j < row + sprite->height; ++j) {
            const GridCell& cell = live[cellIndex(i, j)];
            if (!sprite->canEnterCellType(cell.type)) {
                answer = false;
                continue;
            }
            for (const Sprite* other : cell.occupants)
                if (other != sprite && takesPart(other) && !sprite->canShareCellWith(other))
                    answer = false;
        }
    if (answer && commit) {
        removeSprite(sprite);
        placeSprite(sprite, col, row);
    }
    return answer;
}

// ---------------------------------------------------------------- queries

namespace {

// Visits the occupants of the cells (col..col+w-1, row..row+h-1) that lie in
// the grid, cell by cell (column by column) and in each cell in placement
// order (for a type with lists, only those in its list in `byType`: a cell
// without one of that type is passed at once), skipping `self`,
// non-participants, other types and those met already (those carrying
// `mark`, which every one visited gets); `hole` (a rectangle inside it) is
// not visited when given. Stops when `visit` says
// true, and says whether it did. The bounds are taken in 64 bits and cut to
// the grid, so no size overflows or makes the loops run past the grid.
template <class Visit>
bool visitCells(const GridCell* live, const std::vector<Sprite*>* byType, long long col, long long row, long long width,
                long long height, const Sprite* self, SpriteType filter, const Sprite* hole, uint64_t mark, Visit visit)
{
    const int firstCol = static_cast<int>(std::max(col, 0LL));
    const int endCol = static_cast<int>(std::min(col + width, static_cast<long long>(GRID_COLUMNS)));
    const int firstRow = static_cast<int>(std::max(row, 0LL));
    const int endRow = static_cast<int>(std::min(row + height, static_cast<long long>(GRID_ROWS)));
    const int t = static_cast<int>(filter);
    const bool typed = typeListsOn && byType && t > 0 && t < GRID_TYPE_LISTS;
    for (int i = firstCol; i < endCol; ++i) {
        for (int j = firstRow; j < endRow; ++j) {
            if (hole && i >= hole->col && static_cast<long long>(i) - hole->col < hole->width && j >= hole->row &&
                static_cast<long long>(j) - hole->row < hole->height)
                continue;
            const int cell = AreaGrid::cellIndex(i, j);
            const std::vector<Sprite*>& candidates =
                typed ? byType[static_cast<std::size_t>(cell) * GRID_TYPE_LISTS + t] : live[cell].occupants;
            for (Sprite* s : candidates) {
                if (s == self || !takesPart(s))
                    continue;
                if (filter != SpriteType::UNKNOWN && s->type != filter)
                    continue;
                if (s->gridQueryMark == mark)
                    continue;
                s->gridQueryMark = mark;
                if (visit(s))
                    return true;
            }
        }
    }
    return false;
}

// Appends what visitCells visits to the list; true when something was
// appended. What the list holds already is marked as this query's, so a
// sprite met again is known at once.
bool collect(const GridCell* live, const std::vector<Sprite*>* byType, long long col, long long row, long long width,
             long long height, const Sprite* self, std::vector<Sprite*>& list, SpriteType filter,
             const Sprite* hole = nullptr)
{
    const uint64_t mark = ++lastQueryMark;
    for (Sprite* s : list)
        if (s)
            s->gridQueryMark = mark;
    bool found = false;
    visitCells(live, byType, col, row, width, height, self, filter, hole, mark, [&](Sprite* s) {
        list.push_back(s);
        found = true;
        return false;
    });
    return found;
}

} // namespace

bool AreaGrid::spritesOverlapping(const Sprite* sprite, std::vector<Sprite*>& list, SpriteType filter) const
{
    if (!sprite)
        return false;
    return collect(live, liveByType_.data(), sprite->col, sprite->row, sprite->width, sprite->height, sprite, list,
                   filter);
}

Sprite* AreaGrid::firstSprite(int col, int row, int width, int height, const Sprite* self, SpriteType filter,
                              const std::function<bool(const Sprite&)>& condition) const
{
    Sprite* first = nullptr;
    visitCells(live, liveByType_.data(), col, row, width, height, self, filter, nullptr, ++lastQueryMark,
               [&](Sprite* s) {
                   if (!condition(*s))
                       return false;
                   first = s;
                   return true;
               });
    return first;
}

bool AreaGrid::spritesInRect(int col, int row, int width, int height, std::vector<Sprite*>& list,
                             SpriteType filter) const
{
    return collect(live, liveByType_.data(), col, row, width, height, nullptr, list, filter);
}

bool AreaGrid::spritesAround(const Sprite* sprite, std::vector<Sprite*>& list, Direction side, SpriteType filter) const
{
    if (!sprite)
        return false;
    const long long c = sprite->col, r = sprite->row, w = sprite->width, h = sprite->height;
    const std::vector<Sprite*>* byType = liveByType_.data();
    switch (side) {
    case Direction::ANY: return collect(live, byType, c - 1, r - 1, w + 2, h + 2, sprite, list, filter, sprite);
    case Direction::UP: return collect(live, byType, c - 1, r - 1, w + 2, 1, sprite, list, filter);
    case Direction::LEFT: return collect(live, byType, c - 1, r - 1, 1, h + 2, sprite, list, filter);
    case Direction::DOWN: return collect(live, byType, c - 1, r + h, w + 2, 1, sprite, list, filter);
    case Direction::RIGHT: return collect(live, byType, c + w, r - 1, 1, h + 2, sprite, list, filter);
    default: return false;
    }
}

void AreaGrid::setTypeLists(bool on) { typeListsOn = on; }

// ---------------------------------------------------------------- resets

void AreaGrid::resetLive()
{
    exitReached = false;
    emptyCells(live);
    clearTypeLists();
    for (int i = 0; i < GRID_CELL_COUNT; ++i)
        live[i].type = stored[i].type;
}

void AreaGrid::clear()
{
    exitReached = false;
    emptyCells(live);
    emptyCells(stored);
    clearTypeLists();
    for (int i = 0; i < GRID_CELL_COUNT; ++i) {
        live[i].type = CellType::FREE;
        stored[i].type = CellType::FREE;
    }
    cells_.advance();
}

// ---------------------------------------------------------------- overlay

void AreaGrid::drawDebug(BITMAP* bmp) const
{
    if (!bmp)
        return;
    const Scene* scene = Scene::instance();
    auto colour = [scene](Colour c) { return scene ? scene->colour(c) : static_cast<int>(c); };

    const int right = cellToPixelX(GRID_COLUMNS);
    const int bottom = cellToPixelY(GRID_ROWS);
    for (int c = 0; c <= GRID_COLUMNS; ++c)
        vline(bmp, cellToPixelX(c), GRID_TOP, bottom, colour(Colour::WHITE));
    for (int r = 0; r <= GRID_ROWS; ++r)
        hline(bmp, GRID_LEFT, cellToPixelY(r), right, colour(Colour::WHITE));

    for (int c = 0; c < GRID_COLUMNS; ++c)
        for (int r = 0; r < GRID_ROWS; ++r) {
            const int x = cellToPixelX(c), y = cellToPixelY(r);
            const int i = cellIndex(c, r);
            bool filled = true;
            Colour fill = Colour::WHITE;
            switch (stored[i].type) {
            case CellType::NO_GO: fill = Colour::RED; break;
            case CellType::HERO: fill = Colour::BLUE; break;
            case CellType::BLOCK: fill = Colour::YELLOW_GREEN; break;
            case CellType::DOOR: fill = Colour::YELLOW; break;
            default: filled = false; break;
            }
            if (filled)
                rectfill(bmp, x, y, x + CELL_WIDTH, y + CELL_HEIGHT, colour(fill));
            for (const Sprite* s : live[i].occupants)
                if (takesPart(s)) {
                    rectfill(bmp, x, y, x + CELL_WIDTH, y + CELL_HEIGHT, colour(Colour::GREY));
                    break;
                }
        }
}

// ---------------------------------------------------------------- section

void AreaGrid::load(std::istream& in)
{
    clear();
    std::string word;
    textio::readWord(in, word); // "AREA_GRID="
    for (int r = 0; r < GRID_ROWS; ++r)
        for (int c = 0; c < GRID_COLUMNS; ++c) {
            textio::readWord(in, word);
            CellType t = CellType::FREE;
            if (word == "X")
                t = CellType::NO_GO;
            else if (word == "H")
                t = CellType::HERO;
            else if (word == "B")
                t = CellType::BLOCK;
            else if (word == "D")
                t = CellType::DOOR;
            setCellType(c, r, static_cast<int>(t));
        }
}

bool AreaGrid::save(std::ostream& out, int indent) const
{
    const std::string tabs(indent < 0 ? 0 : indent + 1, '\t');
    out << "AREA_GRID= ";
    for (int r = 0; r < GRID_ROWS; ++r) {
        out << '\n' << tabs;
        for (int c = 0; c < GRID_COLUMNS; ++c) {
            const char* letter = "_ ";
            switch (stored[cellIndex(c, r)].type) {
            case CellType::NO_GO: letter = "X "; break;
            case CellType::HERO: letter = "H "; break;
            case CellType::BLOCK: letter = "B "; break;
            case CellType::DOOR: letter = "D "; break;
            default: break;
            }
            out << letter;
        }
    }
    out << '\n';
    return static_cast<bool>(out);
}
