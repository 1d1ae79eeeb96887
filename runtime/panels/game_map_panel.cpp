/*
 * Shows the world-select map: arrow keys move the selection between fixed world nodes along
 * kGraph, and Enter or Space on world 1 or 2 ends the choice with that world as resultValue. The
 * picture has three layers: a still layer (background, map, title, node dots) kept by the
 * background's revision, the moving rings around the selected node, and a marks layer (locks,
 * flags, caption) kept by marksRevision_. setMarks advances that revision only on a real change.
 * report and drawFrame both look the datafile indexes up again when its generation moves and
 * re-read finished worlds from FlagManager.
 */
#include "runtime/panels/game_map_panel.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/core/input.h"
#include "runtime/scene/frame_check.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "runtime/core/flag_manager.h"

namespace {

// World n is entry n - 1; only worlds whose open flag is set get a dot and can be finished, and
// the others show a lock.
const GameMapPanel::WorldNode kNodes[GameMapPanel::WORLD_COUNT] = {
    {{275, 356}, "World 1+++: Orba Temple", true, {0, 0}, {275, 338}},
    {{298, 263}, "World 2+++: Spring Valley", true, {0, 0}, {298, 245}},
    {{334, 186}, "World 3+++: ?++++?++++?", false, {329, 176}, {0, 0}},
    {{401, 246}, "World 4+++: ?++++?++++?", false, {396, 236}, {0, 0}},
    {{161, 266}, "World 5+++: ?++++?++++?", false, {156, 256}, {0, 0}},
    {{477, 369}, "World 6+++: ?++++?++++?", false, {472, 359}, {0, 0}},
};

// The node each arrow selects: UP, DOWN, LEFT, RIGHT.
const int32_t kGraph[GameMapPanel::WORLD_COUNT][4] = {
    {2, 1, 5, 6}, {3, 1, 5, 4}, {3, 2, 5, 4}, {3, 6, 2, 6}, {3, 1, 5, 2}, {4, 6, 1, 6},
};

// A circle of radius 16 traced clockwise from the top.
const GameMapPanel::Point kRing[GameMapPanel::RING_PATH_LENGTH] = {
    {0, -16},   {1, -16},   {2, -16},   {3, -16},   {4, -15},  {5, -15},  {6, -15},  {7, -14},  {8, -14},  {9, -13},
    {10, -12},  {11, -12},  {12, -11},  {12, -10},  {13, -9},  {14, -8},  {14, -7},  {15, -6},  {15, -5},  {15, -4},
    {16, -3},   {16, -2},   {16, -1},   {16, 0},    {16, 1},   {16, 2},   {16, 3},   {16, 4},   {15, 5},   {15, 6},
    {14, 7},    {14, 7},    {14, 8},    {13, 9},    {12, 10},  {12, 11},  {11, 12},  {10, 12},  {9, 13},   {8, 14},
    {7, 14},    {6, 15},    {5, 15},    {4, 15},    {3, 16},   {2, 16},   {1, 16},   {0, 16},   {-1, 16},  {-2, 16},
    {-3, 16},   {-4, 15},   {-5, 15},   {-6, 15},   {-7, 14},  {-8, 14},  {-9, 13},  {-10, 12}, {-11, 12}, {-12, 11},
    {-12, 10},  {-13, 9},   {-14, 8},   {-14, 7},   {-15, 6},  {-15, 5},  {-15, 4},  {-16, 3},  {-16, 2},  {-16, 1},
    {-16, 0},   {-16, -1},  {-16, -2},  {-16, -3},  {-16, -4}, {-15, -5}, {-15, -6}, {-14, -7}, {-14, -8}, {-13, -9},
    {-12, -10}, {-12, -11}, {-11, -12}, {-10, -12}, {-9, -13}, {-8, -14}, {-7, -14}, {-6, -15}, {-5, -15}, {-4, -15},
    {-3, -16},  {-2, -16},  {-1, -16},
};

const char* const kBackgroundName = "GAME_MAP_BACK";

} // namespace

GameMapPanel* GameMapPanel::instance_ = nullptr;

GameMapPanel* GameMapPanel::instance() { return instance_; }

GameMapPanel* GameMapPanel::create()
{
    if (!instance_)
        instance_ = new GameMapPanel();
    return instance_;
}

void GameMapPanel::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

const GameMapPanel::WorldNode* GameMapPanel::nodes() { return kNodes; }

// An out-of-range selection falls back to world 1's node.
const GameMapPanel::WorldNode& GameMapPanel::selectedNode() const
{
    return kNodes[selectedWorld >= 1 && selectedWorld <= WORLD_COUNT ? selectedWorld - 1 : 0];
}

// Rows are worlds 1 to 6, columns the arrows in kGraph's order; entries are world numbers. For
// example, from world 1 Up gives 2, Down stays at 1, Left gives 5 and Right gives 6. Any other key
// or world number returns from unchanged.
int32_t GameMapPanel::neighbour(int32_t from, int key)
{
    if (from < 1 || from > WORLD_COUNT)
        return from;
    int column;
    switch (key) {
    case KEY_UP: column = 0; break;
    case KEY_DOWN: column = 1; break;
    case KEY_LEFT: column = 2; break;
    case KEY_RIGHT: column = 3; break;
    default: return from;
    }
    return kGraph[from - 1][column];
}

// An index outside the path gives no offset.
GameMapPanel::Point GameMapPanel::ringOffset(int32_t i)
{
    if (i < 0 || i >= RING_PATH_LENGTH)
        return {0, 0};
    return kRing[i];
}

// One tiled piece; bindBackground sets its picture and how many tiles cover the screen.
GameMapPanel::GameMapPanel() : background(new Texture())
{
    background->setType(TextureType::TILED);
    background->setTiles(1, 1);
    background->addPiece(new TexturePiece());
}

GameMapPanel::~GameMapPanel() = default;

// Binds the background piece by name in the current datafile, or to nothing when the bitmap is
// missing or empty.
void GameMapPanel::bindBackground()
{
    TexturePiece* piece = background->pieces.empty() ? nullptr : background->pieces.front();
    if (!piece)
        return;
    Scene* scene = Scene::instance();
    int32_t index = scene ? scene->datafileIndexByName(kBackgroundName, DAT_BITMAP) : -1;
    BITMAP* picture = scene ? scene->bitmapAt(index) : nullptr;
    if (!picture || picture->w < 1 || picture->h < 1) {
        // Not found: the piece draws nothing.
        piece->setName("", nullptr);
        return;
    }
    piece->setName(kBackgroundName, scene->datafile());
    // One tile more than fits each way so the tiling reaches the screen's edge; e.g. a 640 by 480
    // screen and a 64 by 64 picture give 11 by 8.
    background->setTiles(SCREEN_WIDTH / picture->w + 1, SCREEN_HEIGHT / picture->h + 1);
}

// Records the datafile generation, looks the lock and flag bitmaps up again through setMarks, and
// rebinds the background.
void GameMapPanel::refreshIndexes()
{
    Scene* scene = Scene::instance();
    generation_ = scene ? scene->datafileGeneration() : 0;
    setMarks(selectedWorld, finished, scene ? scene->datafileIndexByName("GAME_MAP_LOCK", DAT_BITMAP) : -1,
             scene ? scene->datafileIndexByName("GAME_MAP_FLAG", DAT_BITMAP) : -1);
    bindBackground();
}

// Each opening starts on world 1 and takes the datafile and completed worlds as they are now.
bool GameMapPanel::open()
{
    startOver(true, RESTING);
    selectWorld(1);
    markerFrame = 0;
    refreshIndexes();
    readFinished();
    return true;
}

// Like open but without reading the datafile or the flags.
void GameMapPanel::reset()
{
    startOver(false, RESTING);
    selectWorld(1);
    markerFrame = 0;
}

void GameMapPanel::selectWorld(int32_t world) { setMarks(world, finished, lockIndex, flagIndex); }

// Advances marksRevision_ only when something differs, so the kept marks layer is redrawn only
// then.
void GameMapPanel::setMarks(int32_t world, int32_t finishedWorlds, int32_t lock, int32_t flag)
{
    if (world == selectedWorld && finishedWorlds == finished && lock == lockIndex && flag == flagIndex)
        return;
    selectedWorld = world;
    finished = finishedWorlds;
    lockIndex = lock;
    flagIndex = flag;
    marksRevision_.advance();
}

// Bit w - 1 is set for each open world the flag manager marks completed, e.g. worlds 1 and 2 give
// 3; without a flag manager no bit is set.
void GameMapPanel::readFinished()
{
    FlagManager* flags = FlagManager::instance();
    int32_t bits = 0;
    for (int w = 0; w < WORLD_COUNT; ++w)
        if (kNodes[w].open && flags && flags->isWorldCompleted(w + 1))
            bits |= 1 << w;
    setMarks(selectedWorld, bits, lockIndex, flagIndex);
}

void GameMapPanel::update()
{
    if (!visible)
        return;
    // The first visible update moves from rest to choosing.
    if (phase == RESTING)
        setPhase(CHOOSING);
    if (phase == CHOOSING) {
        bool moved = false;
        // At most one arrow acts per update, checked Up, Down, Left, Right.
        for (int k : {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT}) {
            if (Input::pressedNow(k)) {
                selectWorld(neighbour(selectedWorld, k));
                moved = true;
                break;
            }
        }
        // A choice needs no arrow this update and world 1 or 2 selected; on other worlds Enter and
        // Space do nothing.
        if (!moved && (Input::pressedNow(KEY_ENTER) || Input::pressedNow(KEY_SPACE)) &&
            (selectedWorld == 1 || selectedWorld == 2)) {
            setPhase(CHOSEN);
            resultValue = selectedWorld;
        }
    }
    // The chosen state ends in this same update: the panel rests again and hides, leaving
    // resultValue for the caller.
    if (phase == CHOSEN) {
        setPhase(RESTING);
        visible = false;
    }
}

// Precondition: a Scene exists, as drawFrame checks. Draws what changes only with the background:
// the texture, the map, the title and the open worlds' dots.
void GameMapPanel::drawStill(BITMAP* target) const
{
    Scene* scene = Scene::instance();
    FONT* f = scene->textFont();
    auto text = [&](const char* s, int x, int y, int c) {
        textout_centre_ex(target, f, s, x, y, scene->colour(c), -1);
    };

    if (!background->pieces.empty() && background->pieces.front()->datafileIndex != -1)
        background->draw(target, scene->datafile());

    if (BITMAP* map = scene->bitmapAt(scene->datafileIndexByName("GAME_MAP", DAT_BITMAP)))
        draw_sprite(target, map, 70, 41);

    // The title is drawn twice; the first, two pixels down and right, lies beneath the second.
    text("Please Select A Level+++.+++.+++.", 321, 14, 17);
    text("Please Select A Level+++.+++.+++.", 319, 12, 0);

    for (int w = 0; w < WORLD_COUNT; ++w)
        if (kNodes[w].open)
            circlefill(target, kNodes[w].centre.x, kNodes[w].centre.y, 5, scene->colour(Colour::ORANGE));
    for (int w = 0; w < WORLD_COUNT; ++w)
        if (kNodes[w].open)
            circle(target, kNodes[w].centre.x, kNodes[w].centre.y, 5, scene->colour(Colour::DARK_BROWN));
}

void GameMapPanel::draw(BITMAP* target) { drawFrame(target, false); }

void GameMapPanel::drawOverClear(BITMAP* target) { drawFrame(target, true); }

// Part 0 is the still layer over the whole screen, part 1 the rings' box redrawn every frame since
// they move, part 2 the marks layer.
void GameMapPanel::report(FrameChanges& changes)
{
    Scene* scene = Scene::instance();
    if (!scene)
        return;
    if (scene->datafileGeneration() != generation_)
        refreshIndexes();
    // Reading the flags here lets part 2's key already count a newly finished world.
    readFinished();
    const PixelRect whole{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    changes.report(this, 0, whole, {background->revision(), scene->lookRevision(), 0, 0});
    changes.redraw(this, 1, ringBox());
    changes.report(this, 2, whole, {marksRevision_.value(), scene->lookRevision(), 0, 0});
}

// A square around the selected node holding every ring: reach is 16, the largest kRing coordinate,
// so half is max(22, 10) + 1 = 23 and the box is 47 pixels wide.
PixelRect GameMapPanel::ringBox() const
{
    static const int reach = [] {
        int r = 0;
        for (const Point& p : kRing)
            r = std::max({r, std::abs(p.x), std::abs(p.y)});
        return r;
    }();
    // The widest ring's radius beyond the path, and the outer circle.
    const int half = std::max(reach + 6, 10) + 1;
    const Point node = selectedNode().centre;
    return {node.x - half, node.y - half, 2 * half + 1, 2 * half + 1};
}

// Three still circles around the node, then for each size three small circles on the path 31
// entries apart, each a third of the path from the next.
void GameMapPanel::drawRings(BITMAP* target) const
{
    Scene* scene = Scene::instance();
    const Point node = selectedNode().centre;
    drawCircle(target, node.x, node.y, 7, scene->colour(Colour::YELLOW));
    drawCircle(target, node.x, node.y, 8, scene->colour(Colour::PALE_YELLOW));
    drawCircle(target, node.x, node.y, 10, scene->colour(Colour::PALE_YELLOW));
    const struct {
        int radius;
        Colour colour;
    } rings[] = {{3, Colour::YELLOW}, {4, Colour::YELLOW}, {6, Colour::PALE_YELLOW}};
    for (const auto& r : rings)
        for (int k = 0; k < 3; ++k) {
            // markerFrame stays in 0 to 30, so k = 0, 1, 2 reach indices 0 to 92.
            Point d = ringOffset(markerFrame + 31 * k);
            drawCircle(target, node.x + d.x, node.y + d.y, r.radius, scene->colour(r.colour));
        }
}

// Draws the three layers; with clearFirst the still layer is asked to clear first, and a hidden
// panel only clears when asked.
void GameMapPanel::drawFrame(BITMAP* target, bool clearFirst)
{
    Scene* scene = Scene::instance();
    if (!visible || !target || !scene) {
        if (clearFirst && target)
            clear_to_color(target, 0);
        return;
    }
    // What the marks show follows the datafile and the flag manager (both
    // looked at again on every frame: drawing twice draws the same).
    if (scene->datafileGeneration() != generation_)
        refreshIndexes();
    readFinished();

    // The rings move one path entry every second draw call (a frame drawn
    // again by the frame check is not another call).
    const auto stepRings = [this] {
        // ticks counts calls not made by the frame check's redraw; every second one advances
        // markerFrame, wrapping 30 back to 0.
        if (!framecheck::redrawing() && ++ticks >= 2) {
            ticks = 0;
            markerFrame = markerFrame + 1 >= 31 ? 0 : markerFrame + 1;
        }
    };
    const auto paintStill = [this](BITMAP* b) { drawStill(b); };
    const auto paintMarks = [this](BITMAP* b) { drawMarks(b); };
    // A kept frame: the rings step, then all three layers are drawn within each changed place
    // only.
    if (const FrameChanges* changes = scene->changesOn(target)) {
        // Only where the frame changes: the rings' place, or what went.
        stepRings();
        changes->within(target, [&](const ChangeRect&) {
            still_.draw(target, {background->revision()}, paintStill);
            drawRings(target);
            marks_.draw(target, {marksRevision_.value()}, paintMarks);
        });
        return;
    }
    // A whole frame: the still layer, then the rings over it, then the marks on top.
    still_.draw(target, {background->revision()}, paintStill, clearFirst);
    stepRings();
    drawRings(target);
    marks_.draw(target, {marksRevision_.value()}, paintMarks);
}

// Precondition: a Scene exists. Lock pictures go on closed worlds and flags on finished ones, then
// the selected world's caption with its shadow two pixels down and right.
void GameMapPanel::drawMarks(BITMAP* target) const
{
    Scene* scene = Scene::instance();
    if (BITMAP* lock = scene->bitmapAt(lockIndex))
        for (int w = 0; w < WORLD_COUNT; ++w)
            if (!kNodes[w].open)
                drawPicture(target, lock, kNodes[w].lockAt.x, kNodes[w].lockAt.y);

    if (BITMAP* flag = scene->bitmapAt(flagIndex))
        for (int w = 0; w < WORLD_COUNT; ++w)
            if (finished & (1 << w))
                drawPicture(target, flag, kNodes[w].flagAt.x, kNodes[w].flagAt.y);

    const char* caption = selectedNode().caption;
    FONT* f = scene->textFont();
    textout_centre_ex(target, f, caption, 321, 438, scene->colour(Colour::NEAR_BLACK), -1);
    textout_centre_ex(target, f, caption, 319, 436, scene->colour(Colour::WHITE), -1);
}
