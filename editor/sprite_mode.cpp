/*
 * Runs the editor's sprite mode as a single instance: the designer adds, selects, moves, edits and
 * deletes sprites on the area grid with keys and the mouse, and the mode draws its cursor,
 * selection box and status line. `sprites` is a copy of the manager's id map with the hero under
 * key 0; enter() rebuilds it, and placing or deleting a sprite calls enter() again so the copy
 * holds no stale pointer. update() runs each tick: Space switches between add mode (updateAdd) and
 * view mode (updateView). Forms go through editorForms() and change a sprite or addRecord only
 * when answered OK.
 */
#include "editor/sprite_mode.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "editor/sprite_records.h"
#include "runtime/core/free_ids.h"
#include "runtime/core/types.h"
#include "runtime/core/input.h"
#include "runtime/game/mouse.h"
#include "runtime/scene/scene.h"
#include "runtime/world/area_grid.h"
#include "runtime/world/hero.h"
#include "runtime/world/sprite.h"
#include "runtime/world/sprite_manager.h"

SpriteMode* SpriteMode::instance_ = nullptr;

namespace {

// The highest start cell the mode puts a sprite on with the mouse: a 2 by 2
// sprite then still lies inside the grid.
constexpr int32_t LAST_START_COLUMN = GRID_COLUMNS - 2; // 28
constexpr int32_t LAST_START_ROW = GRID_ROWS - 2;       // 23

// True only when held[k] equals exactly 1, unlike keyDown below, which reads down[k]; both are
// false without an Input.
bool pressed(int k)
{
    Input* in = Input::instance();
    return in && in->held[k] == 1;
}

bool keyDown(int k)
{
    Input* in = Input::instance();
    return in && in->down[k];
}

int colourOf(int i)
{
    Scene* scene = Scene::instance();
    return scene ? scene->colour(i) : 0;
}

// Caps only the upper end: a mouse column of 29 becomes 28, while a lower value passes unchanged.
int32_t atMost(int32_t v, int32_t max) { return v > max ? max : v; }

// A cell's pixel corner; false when it lies so far off the screen that the
// drawing coordinates would not fit.
bool cellCorner(int64_t c, int64_t r, int& px, int& py)
{
    // Cells are 20 pixels wide and 18 high, taken in 64 bits so a huge index cannot overflow:
    // column 28 gives x 560, while column 2000 gives 40000 and fails the bound.
    const int64_t x = 20 * c, y = 18 * r;
    if (x < -32000 || x > 32000 || y < -32000 || y > 32000)
        return false;
    px = static_cast<int>(x);
    py = static_cast<int>(y);
    return true;
}

const char* statusTypeName(int32_t type)
{
    // Values outside the range from HERO to ORBATILT print as <UNKNOWN> instead of reaching
    // spriteTypeName.
    if (type < static_cast<int32_t>(SpriteType::HERO) || type > static_cast<int32_t>(SpriteType::ORBATILT))
        return "<UNKNOWN>";
    return spriteTypeName(static_cast<SpriteType>(type));
}

// Whether a sprite other than `self` has the id; the hero counts as well,
// since the mode lists it beside the others.
bool idInUse(int32_t id, const Sprite* self)
{
    if (const Hero* hero = Hero::instance())
        if (hero != self && hero->id == id)
            return true;
    if (const SpriteManager* manager = SpriteManager::instance())
        for (const Sprite* s : manager->sprites)
            if (s && s != self && s->id == id)
                return true;
    return false;
}

// The lowest id from 1 up that no sprite has, the hero's included.
int32_t freeSpriteId()
{
    std::vector<const Sprite*> all;
    if (const SpriteManager* manager = SpriteManager::instance())
        all.assign(manager->sprites.begin(), manager->sprites.end());
    if (const Hero* hero = Hero::instance())
        all.push_back(hero);
    // A null entry counts as id 0, which never takes an id from 1 up.
    return smallestFreeId(all, [](const Sprite* s) { return s ? s->id : 0; });
}

ipc::SpriteRecord freshRecord(const ipc::SpriteRecord& previous, bool withNextId)
{
    ipc::SpriteRecord r = previous;
    initSpriteRecord(r);
    if (withNextId)
        r.id = freeSpriteId();
    return r;
}

// The sprite form until it is cancelled or answered with an id that keeps
// the ids unique: another sprite's id is refused (and so is an id below 1
// for any sprite but the hero; -1 when `unsetAllowed`, which the place step
// turns into a free id). A refusal is shown and the form opens again with
// the answer; when the message cannot be shown the edit ends as cancelled.
bool editSpriteKeepingIdsUnique(ipc::SpriteRecord& record, const Sprite* editing, bool unsetAllowed)
{
    // The title is kept apart because the answer comes back with its title and typeSelectable
    // cleared; both are written back before the form reopens.
    const std::string title = ipc::readText(record.title);
    ipc::SpriteRecord asked = record;
    for (;;) {
        ipc::SpriteRecord answer = asked;
        // A Cancel or a failed exchange returns false and leaves record untouched.
        if (!editorForms()->editSprite(answer))
            return false;
        const bool hero = answer.type == static_cast<int32_t>(SpriteType::HERO);
        // For a hero, the Hero instance is excluded so the hero may keep its own id; otherwise the
        // excluded sprite is the one being edited, or none when adding.
        const Sprite* self = hero ? Hero::instance() : editing;
        std::string problem;
        if (answer.id == -1 && unsetAllowed)
            problem.clear();
        else if (!hero && answer.id < 1)
            problem = "ID " + std::to_string(answer.id) + " cannot be used: IDs start at 1.";
        else if (idInUse(answer.id, self))
            problem = "ID " + std::to_string(answer.id) + " is already used by another sprite.";
        if (problem.empty()) {
            record = answer;
            return true;
        }
        if (!editorForms()->showMessageBox(problem, title, 0))
            return false;
        // The form reopens with the refused answer, so the designer's other entries are kept;
        // record changes only when an answer is accepted.
        asked = answer;
        ipc::writeText(asked.title, title);
        asked.typeSelectable = record.typeSelectable;
    }
}

} // namespace

SpriteMode* SpriteMode::instance() { return instance_; }

SpriteMode* SpriteMode::create()
{
    // A second create returns the existing instance; a failed allocation leaves it null.
    if (!instance_)
        instance_ = new (std::nothrow) SpriteMode();
    return instance_;
}

void SpriteMode::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

SpriteMode::SpriteMode() : cursorColumn(-1), cursorRow(-1), selectedId(-1), dragColumn(-1), dragRow(-1), addRecord{}
{
    initSpriteRecord(addRecord);
}

SpriteMode::~SpriteMode() = default;

bool SpriteMode::enter()
{
    sprites.clear();
    if (SpriteManager* manager = SpriteManager::instance())
        sprites = manager->idMap();
    if (Hero* hero = Hero::instance()) {
        // The hero always takes key 0, whatever its id, replacing any sprite with id 0 from the
        // manager's map.
        sprites[0] = hero;
        if (hero->graphicsName.empty()) {
            hero->graphicsName = "hero.ani";
            hero->initiallyActive = true;
            hero->loadGraphics();
        }
    }
    return true;
}

void SpriteMode::reset()
{
    setAddMode(false);
    setCursor(-1, -1);
    setSelectedId(-1);
    dragColumn = dragRow = -1;
}

void SpriteMode::clearSelection()
{
    setCursor(-1, -1);
    setSelectedId(-1);
}

Sprite* SpriteMode::selectedSprite() const
{
    if (selectedId == -1)
        return nullptr;
    auto it = sprites.find(selectedId);
    return it == sprites.end() ? nullptr : it->second;
}

Sprite* SpriteMode::spriteAt(int32_t column, int32_t row) const
{
    // Walks the map in ascending key order, so where sprites overlap the lowest key wins; sums are
    // taken in 64 bits so a large start plus width cannot overflow.
    for (const auto& entry : sprites) {
        const Sprite* s = entry.second;
        if (!s)
            continue;
        const int64_t c = column, r = row;
        if (s->startCol <= c && c < int64_t{s->startCol} + s->width && s->startRow <= r &&
            r < int64_t{s->startRow} + s->height)
            return entry.second;
    }
    return nullptr;
}

void SpriteMode::update()
{
    Mouse* mouse = Mouse::instance();
    // Without a mouse, every reading falls back to pixel 0 and no button; leftHeld == 1 serves as
    // the click, and left as the button being down for dragging.
    const int32_t mouseColumn = AreaGrid::pixelToCellX(mouse ? mouse->x : 0);
    const int32_t mouseRow = AreaGrid::pixelToCellY(mouse ? mouse->y : 0);
    const bool leftClick = mouse && mouse->leftHeld == 1;
    const bool leftDown = mouse && mouse->left;
    const bool rightClick = mouse && mouse->rightHeld == 1;

    if (pressed(KEY_SPACE)) {
        // Switching modes either way drops the selection and any drag, and gives addRecord the
        // lowest free id.
        setAddMode(!addMode);
        clearSelection();
        dragColumn = dragRow = -1;
        addRecord = freshRecord(addRecord, true);
        addRecordChanged();
    }

    if (addMode)
        updateAdd(mouseColumn, mouseRow, leftClick);
    else
        updateView(mouseColumn, mouseRow, leftClick, leftDown);

    if (rightClick) {
        if (AreaGrid* grid = AreaGrid::instance()) {
            // A right click in either mode steps the cell type by one; one past DOOR wraps back to
            // FREE.
            int t = grid->cellType(mouseColumn, mouseRow) + 1;
            if (t > static_cast<int>(CellType::DOOR))
                t = static_cast<int>(CellType::FREE);
            grid->setCellType(mouseColumn, mouseRow, t);
        }
    }
}

void SpriteMode::updateAdd(int32_t mouseColumn, int32_t mouseRow, bool leftClick)
{
    if (pressed(KEY_E)) {
        ipc::SpriteRecord record = addRecord;
        ipc::writeText(record.title, "Add New Sprite");
        record.typeSelectable = 1;
        // Adding allows id -1 in the answer, which placeSprite replaces with a free id.
        if (editSpriteKeepingIdsUnique(record, nullptr, true)) {
            addRecord = record;
            addRecordChanged();
            // The cursor follows a position from the form; -1 in either coordinate leaves it
            // alone.
            if (addRecord.x != -1 && addRecord.y != -1) {
                setCursor(addRecord.x, addRecord.y);
            }
        }
    }
    if (leftClick) {
        addRecord.x = atMost(mouseColumn, LAST_START_COLUMN);
        addRecord.y = atMost(mouseRow, LAST_START_ROW);
        addRecordChanged();
    }
    if (pressed(KEY_ENTER))
        placeSprite();
}

void SpriteMode::selectNext()
{
    if (sprites.empty())
        return;
    // After the selected key (or, when the selected id is no key of the copy,
    // after where it would stand), wrapping to the first.
    auto it = selectedId == -1 ? sprites.begin() : sprites.upper_bound(selectedId);
    // With keys 0, 3 and 7, a selected 3 gives 7, a selected 7 wraps to 0, and a selected 5 (no
    // key) gives 7.
    if (it == sprites.end())
        it = sprites.begin();
    Sprite* s = it->second;
    if (!s)
        return;
    setCursor(s->startCol, s->startRow);
    setSelectedId(s->id);
}

void SpriteMode::deleteSelected()
{
    Sprite* s = selectedSprite();
    SpriteManager* manager = SpriteManager::instance();
    if (!s || !manager || !manager->remove(s))
        return;
    // The copy is rebuilt at once so it no longer holds the removed pointer, and addRecord takes
    // the lowest id now free.
    enter();
    clearSelection();
    addRecord = freshRecord(addRecord, true);
    addRecordChanged();
    pairSpringsAsSaved();
}

void SpriteMode::editSelected()
{
    Sprite* s = selectedSprite();
    if (!s)
        return;
    ipc::SpriteRecord record = makeSpriteRecord(*s);
    ipc::writeText(record.title, "Edit Sprite");
    // Unlike adding, the edit form gets typeSelectable 0, and id -1 is refused.
    record.typeSelectable = 0;
    if (!editSpriteKeepingIdsUnique(record, s, false))
        return;
    applySpriteRecord(*s, record);
    setCursor(s->startCol, s->startRow);
    setSelectedId(s->id);
}

void SpriteMode::updateView(int32_t mouseColumn, int32_t mouseRow, bool leftClick, bool leftDown)
{
    if (pressed(KEY_TAB))
        selectNext();

    if (pressed(KEY_DEL) && selectedId != -1)
        deleteSelected();

    if (!leftDown)
        dragColumn = dragRow = -1;

    // The click selects before the shift check below, so one shift-click can select a sprite and
    // grab it in the same tick.
    if (leftClick) {
        if (Sprite* s = spriteAt(mouseColumn, mouseRow)) {
            setCursor(s->startCol, s->startRow);
            setSelectedId(s->id);
        }
    }

    const bool shift = keyDown(KEY_LSHIFT);
    if (shift && leftClick && selectedId != -1) {
        if (Sprite* s = selectedSprite()) {
            const int64_t c = mouseColumn, r = mouseRow;
            // The grab area is the 3 by 3 cells from the start cell, inclusive: a sprite starting
            // at (4, 6) is grabbed from columns 4 to 6 and rows 6 to 8.
            if (s->startCol <= c && c <= int64_t{s->startCol} + 2 && s->startRow <= r &&
                r <= int64_t{s->startRow} + 2) {
                dragColumn = mouseColumn;
                dragRow = mouseRow;
            }
        }
    }

    if (shift && leftDown && dragColumn != -1 && dragRow != -1 && selectedId != -1) {
        // Each tick moves by the cells the mouse crossed since the last tick, then takes the mouse
        // cell as the new reference, so distance lost to clamping is not made up later.
        const int32_t dx = mouseColumn - dragColumn;
        const int32_t dy = mouseRow - dragRow;
        dragColumn = mouseColumn;
        dragRow = mouseRow;
        if (Sprite* s = selectedSprite()) {
            // The start cell stays on the grid on every side.
            int64_t c = int64_t{cursorColumn} + dx, r = int64_t{cursorRow} + dy;
            // With the cursor at (27, 5) and the mouse moving 3 right and 1 up, c is 30 and
            // becomes 28, and r becomes 4.
            c = c > LAST_START_COLUMN ? LAST_START_COLUMN : (c < 0 ? 0 : c);
            r = r > LAST_START_ROW ? LAST_START_ROW : (r < 0 ? 0 : r);
            setCursor(static_cast<int32_t>(c), static_cast<int32_t>(r));
            s->setStart(cursorColumn, cursorRow);
            s->loadGraphics();
            s->syncAnimation();
        }
    }

    if (pressed(KEY_E) && selectedId != -1)
        editSelected();
}

void SpriteMode::placeSprite()
{
    // Ids stay unique: a new sprite without one, or with one another sprite
    // has, takes a free one; the hero keeps its own instead.
    ipc::SpriteRecord record = addRecord;
    if (record.type == static_cast<int32_t>(SpriteType::HERO)) {
        if (Hero* hero = Hero::instance())
            if (idInUse(record.id, hero))
                record.id = hero->id;
    } else if (record.id < 1 || idInUse(record.id, nullptr)) {
        record.id = freeSpriteId();
    }
    // A hero record is not added to the manager; any other sprite is added, or deleted when there
    // is no manager.
    if (Sprite* sprite = createSpriteFromRecord(record)) {
        if (sprite->type != SpriteType::HERO) {
            SpriteManager* manager = SpriteManager::instance();
            if (manager) {
                manager->add(sprite);
                manager->syncAnimationAll();
                pairSpringsAsSaved();
            } else {
                delete sprite;
            }
        }
    }
    // Whether or not a sprite was made, the copy is rebuilt and addRecord is renewed without a new
    // id; the next placement swaps an id below 1 or in use for a free one.
    enter();
    clearSelection();
    addRecord = freshRecord(addRecord, false);
    addRecordChanged();
}

void SpriteMode::drawStill(BITMAP* bmp)
{
    if (!bmp)
        return;

    // The selection box over the 2 by 2 cells from (c, r).
    bool boxShown = false;
    int64_t boxCol = 0, boxRow = 0;
    if (addMode) {
        // In add mode the box marks addRecord's start cell once both coordinates are set; in view
        // mode it marks the cursor while something is selected.
        boxShown = addRecord.x != -1 && addRecord.y != -1;
        boxCol = addRecord.x;
        boxRow = addRecord.y;
    } else {
        boxShown = selectedId != -1;
        boxCol = cursorColumn;
        boxRow = cursorRow;
    }
    int px = 0, py = 0;
    if (boxShown && cellCorner(boxCol, boxRow, px, py)) {
        const int c5 = colourOf(5);
        rect(bmp, px + 23, py + 18, px + 57, py + 48, c5);
        line(bmp, px + 23, py + 18, px + 57, py + 48, c5);
        line(bmp, px + 57, py + 18, px + 23, py + 48, c5);
    }
}

void SpriteMode::drawMoving(BITMAP* bmp)
{
    if (!bmp)
        return;
    int px = 0, py = 0;
    // The mouse cell and the mouse point.
    Mouse* mouse = Mouse::instance();
    const int mx = mouse ? mouse->x : 0;
    const int my = mouse ? mouse->y : 0;
    if (cellCorner(AreaGrid::pixelToCellX(mx), AreaGrid::pixelToCellY(my), px, py)) {
        const int c10 = colourOf(10);
        rect(bmp, px + 20, py + 15, px + 40, py + 33, c10);
        rect(bmp, px + 21, py + 16, px + 39, py + 32, c10);
        rect(bmp, px + 22, py + 17, px + 38, py + 31, c10);
    }
    rect(bmp, mx - 1, my - 1, mx + 1, my + 1, colourOf(8));

    const int c0 = colourOf(0);
    const char* title = addMode ? "SPRITE ADD MODE" : "SPRITE VIEW MODE";

    std::string status = "ID: ???";
    const Sprite* shown = addMode ? nullptr : selectedSprite();
    if (addMode || shown) {
        const ipc::SpriteRecord r = addMode ? addRecord : makeSpriteRecord(*shown);
        const std::string ani = ipc::readText(r.graphicsName);
        char line[256];
        std::snprintf(line, sizeof line, "ID: %d  X: %d  Y: %d  TYPE: %s  ANI: %s", static_cast<int>(r.id),
                      static_cast<int>(r.x), static_cast<int>(r.y), statusTypeName(r.type), ani.c_str());
        status = line;
    }
    // The texts are taken down anew each frame and drawn through textLayer_, which repaints them
    // only when they differ from the last frame.
    texts_.clear();
    texts_.text(RecordedTexts::Align::LEFT, 1, 1, c0, title);
    texts_.text(RecordedTexts::Align::LEFT, 1, 470, c0, status);
    texts_.drawOn(bmp, textLayer_);
}
