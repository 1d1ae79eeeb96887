// The world map, pause menu and save-slot chooser, driven key by key with a
// headless Scene.

#include <gtest/gtest.h>

#include "runtime/core/input.h"
#include "runtime/panels/pause_panel.h"
#include "runtime/panels/save_slot_panel.h"
#include "runtime/panels/tile_mosaic.h"
#include "runtime/panels/game_map_panel.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "runtime/core/flag_manager.h"
#include "support/bitmap_compare.h"
#include "support/game_world.h"
#include "support/scene_datafile.h"
#include "support/test_env.h"

#include <allegro.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

class MenusTest : public testing::Test {
protected:
    void SetUp() override { scene = startMenuWorld(); }
    void TearDown() override
    {
        if (lastPlain)
            destroy_bitmap(lastPlain);
        scene->attachDatafile(nullptr, "");
        endMenuWorld();
    }
    // One tick of a panel with the given keys pressed on it.
    static void tick(Panel& panel, std::initializer_list<int> keys = {}) { tickPanel(panel, keys); }
    void attach(MemoryDatafile& d) { scene->attachDatafile(d.data(), "mem.dat"); }
    // The frame draw puts on a cleared back buffer with the frame caches
    // off, against the one it puts there with them on, as they stand after
    // the frames before; "" when the two are the same. plainMoved: whether
    // the plain frame differs from the one the call before drew.
    std::string cachedAgainstPlain(const std::function<void(BITMAP*)>& draw)
    {
        BITMAP* back = scene->backBuffer();
        BITMAP* plain = create_bitmap_ex(8, back->w, back->h);
        scene->setFrameCaches(false);
        clear_to_color(back, 0);
        draw(back);
        blit(back, plain, 0, 0, 0, 0, back->w, back->h);
        scene->setFrameCaches(true);
        clear_to_color(back, 0);
        draw(back);
        const std::string difference = firstDifference(back, plain);
        plainMoved = !lastPlain || firstDifference(plain, lastPlain) != "";
        if (lastPlain)
            destroy_bitmap(lastPlain);
        lastPlain = plain;
        return difference;
    }
    BITMAP* lastPlain = nullptr;
    bool plainMoved = false;

    ScratchDir dir;
    Scene* scene = nullptr;
};

// ---------------------------------------------------------------- world map

TEST_F(MenusTest, MapArrowsFollowTheNeighbourGraph)
{
    // The whole graph: from each world, the world UP, DOWN, LEFT and RIGHT
    // select (a world that maps to itself does not move).
    const int graph[6][4] = {
        {2, 1, 5, 6}, {3, 1, 5, 4}, {3, 2, 5, 4}, {3, 6, 2, 6}, {3, 1, 5, 2}, {4, 6, 1, 6},
    };
    const int keys[4] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};
    GameMapPanel& map = *GameMapPanel::create();
    for (int from = 1; from <= 6; ++from)
        for (int k = 0; k < 4; ++k) {
            map.open();
            tick(map); // to the choosing phase
            map.selectWorld(from);
            tick(map, {keys[k]});
            EXPECT_EQ(map.selectedWorld, graph[from - 1][k]) << "from " << from << " key " << k;
            EXPECT_TRUE(map.visible);
        }
    // A walk: RIGHT to 6, UP to 4, DOWN back to 6, LEFT to 1.
    map.open();
    for (int k : {KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_LEFT})
        tick(map, {k});
    EXPECT_EQ(map.selectedWorld, 1);
}

TEST_F(MenusTest, MapChoosesOnlyTheOpenWorlds)
{
    GameMapPanel& map = *GameMapPanel::create();
    for (int world = 3; world <= 6; ++world)
        for (int k : {KEY_ENTER, KEY_SPACE}) {
            map.open();
            tick(map);
            map.selectWorld(world);
            tick(map, {k});
            EXPECT_FALSE(map.isClosed()) << "world " << world;
            EXPECT_EQ(map.result(), 0);
        }
    // RIGHT to world 6, ENTER does nothing, LEFT back to world 1, then up to 2.
    map.open();
    tick(map, {KEY_RIGHT});
    tick(map, {KEY_ENTER});
    EXPECT_FALSE(map.isClosed());
    tick(map, {KEY_LEFT});
    tick(map, {KEY_UP});
    EXPECT_EQ(map.selectedWorld, 2);
    // An arrow and ENTER on one tick: only the arrow counts.
    tick(map, {KEY_UP, KEY_ENTER});
    EXPECT_EQ(map.selectedWorld, 3);
    EXPECT_FALSE(map.isClosed());
    tick(map, {KEY_DOWN});
    tick(map, {KEY_ENTER});
    EXPECT_TRUE(map.isClosed()); // closed on the same tick as the choice
    EXPECT_EQ(map.result(), 2);
    EXPECT_EQ(map.phase, GameMapPanel::RESTING);
}

TEST_F(MenusTest, MapRingsAdvanceWithFramesNotTicks)
{
    GameMapPanel& map = *GameMapPanel::create();
    map.open();
    for (int i = 0; i < 10; ++i)
        tick(map);
    EXPECT_EQ(map.markerFrame, 0);
    map.draw(scene->backBuffer());
    EXPECT_EQ(map.markerFrame, 0);
    map.draw(scene->backBuffer());
    EXPECT_EQ(map.markerFrame, 1);
    for (int i = 0; i < 60; ++i)
        map.draw(scene->backBuffer());
    EXPECT_EQ(map.markerFrame, 0); // 31 steps make the circle's third
    // The three rings stand a third of the circle apart on the path.
    EXPECT_EQ(GameMapPanel::ringOffset(0).y, -16);
    EXPECT_EQ(GameMapPanel::ringOffset(23).x, 16);
    EXPECT_EQ(GameMapPanel::ringOffset(47).y, 16);
    EXPECT_EQ(GameMapPanel::ringOffset(70).x, -16);
}

TEST_F(MenusTest, MapBackgroundTilesTheScreen)
{
    MemoryDatafile d;
    d.bitmap("GAME_MAP_BACK", 100, 100, 40);
    attach(d);
    GameMapPanel& map = *GameMapPanel::create();
    map.open();
    EXPECT_EQ(map.background->tilesAcross, 7);
    EXPECT_EQ(map.background->tilesDown, 5);
    clear_to_color(scene->backBuffer(), 0);
    map.draw(scene->backBuffer());
    EXPECT_EQ(getpixel(scene->backBuffer(), 639, 479), 40);
    EXPECT_EQ(getpixel(scene->backBuffer(), 2, 470), 40);
}

TEST_F(MenusTest, MapPadlocksAlwaysAndFlagsForFinishedWorlds)
{
    MemoryDatafile d;
    d.bitmap("GAME_MAP_LOCK", 4, 4, 50);
    d.bitmap("GAME_MAP_FLAG", 4, 4, 60);
    attach(d);
    GameMapPanel& map = *GameMapPanel::create();
    FlagManager& flags = *FlagManager::instance();
    map.open();
    auto frame = [&] {
        clear_to_color(scene->backBuffer(), 0);
        map.draw(scene->backBuffer());
    };
    const int lock[4][2] = {{329, 176}, {396, 236}, {156, 256}, {472, 359}};
    frame();
    for (const auto& p : lock)
        EXPECT_EQ(getpixel(scene->backBuffer(), p[0] + 3, p[1] + 3), 50);
    EXPECT_NE(getpixel(scene->backBuffer(), 275 + 1, 338 + 1), 60);
    EXPECT_NE(getpixel(scene->backBuffer(), 298 + 1, 245 + 1), 60);

    // Ten of eleven areas are not a finished world.
    for (int a = 0; a < 10; ++a)
        flags.completed[0][a] = true;
    frame();
    EXPECT_NE(getpixel(scene->backBuffer(), 275 + 1, 338 + 1), 60);
    for (int w = 0; w < 2; ++w)
        for (int a = 0; a < 11; ++a)
            flags.completed[w][a] = true;
    frame();
    EXPECT_EQ(getpixel(scene->backBuffer(), 275 + 1, 338 + 1), 60);
    EXPECT_EQ(getpixel(scene->backBuffer(), 298 + 1, 245 + 1), 60);
}

TEST_F(MenusTest, MapKeepsNoPictureFromAnEarlierDatafile)
{
    MemoryDatafile full;
    full.bitmap("GAME_MAP_BACK", 64, 64, 40);
    full.bitmap("GAME_MAP_LOCK", 4, 4, 50);
    full.bitmap("GAME_MAP_FLAG", 4, 4, 60);
    attach(full);
    GameMapPanel& map = *GameMapPanel::create();
    map.open();
    EXPECT_NE(map.lockIndex, -1);

    // The datafile goes away while the map is open: nothing of it is drawn.
    scene->attachDatafile(nullptr, "");
    clear_to_color(scene->backBuffer(), 0);
    map.draw(scene->backBuffer());
    EXPECT_EQ(map.lockIndex, -1);
    EXPECT_EQ(map.flagIndex, -1);
    EXPECT_EQ(getpixel(scene->backBuffer(), 639, 479), 0);

    // Opened again with a datafile that lacks the pictures.
    MemoryDatafile other;
    other.bitmap("SOMETHING_ELSE", 8, 8, 70);
    attach(other);
    map.open();
    EXPECT_EQ(map.lockIndex, -1);
    clear_to_color(scene->backBuffer(), 0);
    map.draw(scene->backBuffer());
    EXPECT_EQ(getpixel(scene->backBuffer(), 639, 479), 0);
    EXPECT_EQ(getpixel(scene->backBuffer(), 329 + 1, 176 + 1), 0);
}

// What the map keeps from frame to frame follows every change of what it
// shows, made between two frames: the selection, a world finished (told by
// the flags alone), its background.
TEST_F(MenusTest, MapKeptDrawingsFollowEveryChangeOfWhatTheyShow)
{
    MemoryDatafile d;
    BITMAP* back = d.bitmap("GAME_MAP_BACK", 50, 40, 0);
    for (int y = 0; y < back->h; ++y)
        for (int x = 0; x < back->w; ++x)
            putpixel(back, x, y, 30 + (x + 2 * y) % 17);
    d.bitmap("GAME_MAP_LOCK", 4, 4, 50);
    d.bitmap("GAME_MAP_FLAG", 4, 4, 60);
    attach(d);
    scene->setPalette(default_palette);
    GameMapPanel& map = *GameMapPanel::create();
    map.open();
    // The rings stand still: each drawing is the first of two.
    const auto draw = [&](BITMAP* b) {
        map.ticks = 0;
        map.draw(b);
    };
    EXPECT_EQ(cachedAgainstPlain(draw), "") << "opened";
    FlagManager& flags = *FlagManager::instance();
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"another world selected", [&] { tick(map, {KEY_RIGHT}); }},
        {"the open worlds finished",
         [&] {
             for (int w = 0; w < 2; ++w)
                 for (int a = 0; a < AREAS_PER_WORLD; ++a)
                     flags.completed[w][a] = true;
         }},
        {"the background moved", [&] { map.background->setOffset(7, 5); }},
    };
    for (const Change& c : changes) {
        c.make();
        EXPECT_EQ(cachedAgainstPlain(draw), "") << c.what;
        EXPECT_TRUE(plainMoved) << c.what << ": the change shows";
    }
}

// ---------------------------------------------------------------- pause menu

TEST_F(MenusTest, PauseMenuMovesWrapsAndAnswers)
{
    struct Case {
        int selected;
        std::vector<int> keys;
        int expectSelected;
        int expectResult; // 0: still open
    };
    const std::vector<Case> cases = {
        {1, {KEY_UP}, 4, 0},    {4, {KEY_DOWN}, 1, 0}, {2, {KEY_DOWN, KEY_DOWN}, 4, 0}, {3, {KEY_ENTER}, 3, 3},
        {4, {KEY_ENTER}, 4, 4}, {3, {KEY_ESC}, 3, 1},  {2, {KEY_SPACE}, 2, 0},
    };
    PausePanel& pause = *PausePanel::create();
    for (const Case& c : cases) {
        pause.open();
        tick(pause);
        pause.selectedItem = c.selected;
        for (int k : c.keys)
            tick(pause, {k});
        EXPECT_EQ(pause.selectedItem, c.expectSelected) << "from " << c.selected;
        EXPECT_EQ(pause.isClosed(), c.expectResult != 0) << "from " << c.selected;
        EXPECT_EQ(pause.result(), c.expectResult) << "from " << c.selected;
    }
    // Opening again starts on CONTINUE with no answer.
    pause.open();
    EXPECT_EQ(pause.selectedItem, 1);
    EXPECT_EQ(pause.result(), 0);
}

TEST_F(MenusTest, PauseMenuPictureIsOptional)
{
    PausePanel& pause = *PausePanel::create();
    pause.open();
    EXPECT_EQ(pause.backIndex, -1);
    clear_to_color(scene->backBuffer(), 0);
    pause.draw(scene->backBuffer());
    EXPECT_EQ(getpixel(scene->backBuffer(), 210, 130), 0);

    MemoryDatafile d;
    d.bitmap("GAME_PAUSED_BACK", 20, 20, 44);
    attach(d);
    pause.open();
    pause.draw(scene->backBuffer());
    EXPECT_EQ(getpixel(scene->backBuffer(), 210, 130), 44);
}

// ---------------------------------------------------------------- save slots

class SaveSlotsTest : public MenusTest {
protected:
    SaveSlotPanel& openChoosing()
    {
        SaveSlotPanel& slots = *SaveSlotPanel::create();
        slots.open();
        for (int i = 0; i < 100 && slots.phase != SaveSlotPanel::CHOOSING; ++i)
            tick(slots);
        EXPECT_EQ(slots.phase, SaveSlotPanel::CHOOSING);
        return slots;
    }
    // Writes a slot file with the first `finished` areas done.
    void writeSlot(int slot, int finished)
    {
        FlagManager& flags = *FlagManager::instance();
        bool saved[WORLD_COUNT][AREAS_PER_WORLD];
        std::copy(&flags.completed[0][0], &flags.completed[0][0] + SAVE_AREA_CHARS, &saved[0][0]);
        for (int i = 0; i < SAVE_AREA_CHARS; ++i)
            (&flags.completed[0][0])[i] = i < finished;
        flags.selectSlot(slot);
        flags.writeProgress();
        std::copy(&saved[0][0], &saved[0][0] + SAVE_AREA_CHARS, &flags.completed[0][0]);
        flags.saveFileName.clear();
    }
    static std::string slotFile(int slot) { return "cfg/game_" + std::to_string(slot) + ".sav"; }
};

TEST_F(SaveSlotsTest, BoxesAssembleBeforeKeysCount)
{
    SaveSlotPanel& slots = *SaveSlotPanel::create();
    slots.open();
    tick(slots, {KEY_RIGHT});
    EXPECT_EQ(slots.selectedSlot, 1); // still assembling
    int ticks = 1;
    while (slots.phase == SaveSlotPanel::ASSEMBLING && ticks < 100) {
        tick(slots);
        ++ticks;
    }
    EXPECT_EQ(ticks, 33); // 64 tiles at 2 a tick
    EXPECT_EQ(slots.boxes[0]->tileCount(), 64);
    tick(slots, {KEY_RIGHT});
    EXPECT_EQ(slots.selectedSlot, 2);
    tick(slots);
    // Only the selected box wobbles.
    EXPECT_FALSE(slots.boxes[0]->wobble);
    EXPECT_TRUE(slots.boxes[1]->wobble);
}

TEST_F(SaveSlotsTest, ThreeDeletePressesInARowDeleteTheSlot)
{
    struct Case {
        const char* name;
        std::vector<int> keys; // after selecting slot 2
        bool deleted;
    };
    const std::vector<Case> cases = {
        {"DEL DEL DEL", {KEY_DEL, KEY_DEL, KEY_DEL}, true},
        {"DEL DEL", {KEY_DEL, KEY_DEL}, false},
        {"DEL RIGHT DEL DEL", {KEY_DEL, KEY_RIGHT, KEY_DEL, KEY_DEL}, false},
        {"DEL LEFT(edge) DEL DEL", {KEY_LEFT, KEY_DEL, KEY_LEFT, KEY_DEL, KEY_DEL}, false},
        {"RIGHT resets count", {KEY_DEL, KEY_DEL, KEY_RIGHT, KEY_LEFT, KEY_DEL, KEY_DEL, KEY_DEL}, true},
    };
    for (const Case& c : cases) {
        for (int slot = 1; slot <= 3; ++slot)
            writeSlot(slot, 33);
        SaveSlotPanel& slots = openChoosing();
        EXPECT_EQ(slots.percents[1], 50);
        tick(slots, {KEY_RIGHT});
        for (int k : c.keys)
            tick(slots, {k});
        int slot = slots.selectedSlot;
        EXPECT_EQ(!dir.exists(slotFile(slot)), c.deleted) << c.name;
        // A deleted slot shows NEW at once.
        EXPECT_EQ(slots.percents[slot - 1] == -1, c.deleted) << c.name;
        EXPECT_TRUE(dir.exists(slotFile(1))) << c.name;
    }
    // Two more presses delete it again once it is marked.
    writeSlot(2, 33);
    SaveSlotPanel& slots = openChoosing();
    tick(slots, {KEY_RIGHT});
    for (int i = 0; i < 3; ++i)
        tick(slots, {KEY_DEL});
    writeSlot(2, 33);
    tick(slots, {KEY_DEL});
    EXPECT_TRUE(dir.exists(slotFile(2)));
    tick(slots, {KEY_DEL});
    EXPECT_FALSE(dir.exists(slotFile(2)));
}

TEST_F(SaveSlotsTest, EnterStartsOrLoadsTheSlotAndClosesAfterDispersal)
{
    FlagManager& flags = *FlagManager::instance();
    writeSlot(3, SAVE_AREA_CHARS); // 100%
    dir.write(slotFile(4), "not a slot file");

    // ENTER on a full slot loads it.
    SaveSlotPanel& slots = openChoosing();
    EXPECT_EQ(slots.percents[2], 100);
    EXPECT_EQ(slots.percents[3], -1);
    tick(slots, {KEY_RIGHT});
    tick(slots, {KEY_RIGHT});
    tick(slots, {KEY_ENTER});
    EXPECT_EQ(slots.result(), 3);
    EXPECT_EQ(slots.phase, SaveSlotPanel::DISPERSING);
    EXPECT_TRUE(flags.isWorldCompleted(6));
    EXPECT_FALSE(slots.isClosed());
    int ticks = 0;
    while (!slots.isClosed() && ticks < 200) {
        tick(slots);
        ++ticks;
    }
    EXPECT_TRUE(slots.isClosed());
    EXPECT_EQ(slots.boxes[0]->state(), TileMosaic::HIDDEN);

    // SPACE on a damaged slot asks first; SPACE again starts it with the
    // current progress, the damaged file kept beside it.
    for (int i = 0; i < SAVE_AREA_CHARS; ++i)
        (&flags.completed[0][0])[i] = i < 11;
    SaveSlotPanel& again = openChoosing();
    for (int i = 0; i < 3; ++i)
        tick(again, {KEY_RIGHT});
    tick(again, {KEY_SPACE});
    EXPECT_EQ(again.phase, SaveSlotPanel::CHOOSING);
    EXPECT_EQ(dir.read(slotFile(4)), "not a slot file");
    tick(again, {KEY_SPACE});
    EXPECT_EQ(again.result(), 4);
    EXPECT_EQ(flags.slotPercent(4), 16);
    EXPECT_EQ(flags.saveFileName, "game_4.sav");
    EXPECT_EQ(dir.read(slotFile(4) + ".damaged"), "not a slot file");

    // ENTER on an empty slot writes it.
    SaveSlotPanel& fresh = openChoosing();
    tick(fresh, {KEY_RIGHT});
    ASSERT_FALSE(dir.exists(slotFile(2)));
    tick(fresh, {KEY_ENTER});
    EXPECT_EQ(fresh.result(), 2);
    EXPECT_EQ(flags.slotPercent(2), 16);
}

// A damaged slot shows DAMAGED (not NEW) and is not taken at the first ENTER
// or SPACE: the chooser asks under the boxes; a second one on it takes it,
// keeping the damaged file. LEFT, RIGHT and DEL withdraw the question.
TEST_F(SaveSlotsTest, ADamagedSlotIsShownAndTakenOnlyWhenAskedTwice)
{
    const struct {
        const char* name;
        std::vector<int> keys; // on slot 2, damaged
        bool taken;
    } cases[] = {
        {"ENTER ENTER", {KEY_ENTER, KEY_ENTER}, true},
        {"SPACE ENTER", {KEY_SPACE, KEY_ENTER}, true},
        {"ENTER alone", {KEY_ENTER}, false},
        {"ENTER RIGHT LEFT ENTER", {KEY_ENTER, KEY_RIGHT, KEY_LEFT, KEY_ENTER}, false},
        {"ENTER LEFT RIGHT ENTER ENTER", {KEY_ENTER, KEY_LEFT, KEY_RIGHT, KEY_ENTER, KEY_ENTER}, true},
        {"ENTER DEL ENTER", {KEY_ENTER, KEY_DEL, KEY_ENTER}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir own;
        writeSlot(1, 33);
        own.write(slotFile(2), "TTTTTTTTTTTFFFFF"); // cut short
        SaveSlotPanel& slots = openChoosing();
        EXPECT_TRUE(slots.damaged[1]);
        EXPECT_FALSE(slots.damaged[0]);
        EXPECT_FALSE(slots.damaged[2]) << "a missing slot is new";
        EXPECT_EQ(slots.percents[1], -1);
        tick(slots, {KEY_RIGHT});
        for (int k : c.keys)
            tick(slots, {k});
        EXPECT_EQ(slots.phase == SaveSlotPanel::DISPERSING, c.taken);
        EXPECT_EQ(slots.result(), c.taken ? 2 : 0);
        if (c.taken) {
            EXPECT_EQ(own.read(slotFile(2) + ".damaged"), "TTTTTTTTTTTFFFFF");
            EXPECT_EQ(FlagManager::instance()->slotPercent(2), 0) << "a new game's progress";
        } else {
            EXPECT_EQ(own.read(slotFile(2)), "TTTTTTTTTTTFFFFF");
            EXPECT_FALSE(own.exists(slotFile(2) + ".damaged"));
        }
        slots.close();
    }
}

// What the chooser draws for a damaged slot and for its question.
TEST_F(SaveSlotsTest, ADamagedSlotsWordAndQuestionAreDrawn)
{
    dir.write(slotFile(1), "damaged");
    scene->setPalette(default_palette); // the colours told apart
    ASSERT_NE(scene->colour(6), scene->colour(0));
    SaveSlotPanel& slots = openChoosing();
    auto lit = [&](int x0, int y0, int x1, int y1, int colour) {
        clear_to_color(scene->backBuffer(), 0);
        slots.draw(scene->backBuffer());
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += getpixel(scene->backBuffer(), x, y) == scene->colour(colour);
        return n;
    };
    // "DAMAGED" in orange under slot 1, nothing orange under slot 2 ("NEW").
    EXPECT_GT(lit(85, 290, 165, 310, 6), 0);
    EXPECT_EQ(lit(215, 290, 295, 310, 6), 0);
    EXPECT_EQ(lit(8, 360, 631, 420, 0), 0) << "no question yet";
    tick(slots, {KEY_ENTER});
    EXPECT_GT(lit(8, 360, 631, 420, 0), 0) << "the question under the boxes";
    tick(slots, {KEY_RIGHT});
    EXPECT_EQ(lit(8, 360, 631, 420, 0), 0) << "withdrawn";
}

// The chooser's words, kept from frame to frame, follow every change of the
// slots and of the question made between two frames.
TEST_F(SaveSlotsTest, KeptWordsFollowEveryChangeOfTheSlots)
{
    writeSlot(1, 33);
    writeSlot(2, 33);
    dir.write(slotFile(3), "damaged");
    scene->setPalette(default_palette);
    SaveSlotPanel& slots = openChoosing();
    const auto draw = [&](BITMAP* b) { slots.draw(b); };
    EXPECT_EQ(cachedAgainstPlain(draw), "") << "opened";
    struct Change {
        const char* what;
        std::vector<int> keys;
    };
    const Change changes[] = {
        {"slot 2 deleted", {KEY_RIGHT, KEY_DEL, KEY_DEL, KEY_DEL}},
        {"the damaged slot 3 asked about", {KEY_RIGHT, KEY_ENTER}},
        {"the question withdrawn", {KEY_LEFT}},
    };
    for (const Change& c : changes) {
        for (int k : c.keys)
            tick(slots, {k});
        EXPECT_EQ(cachedAgainstPlain(draw), "") << c.what;
        EXPECT_TRUE(plainMoved) << c.what << ": the change shows";
    }
    EXPECT_EQ(slots.percents[1], -1);
}

TEST_F(SaveSlotsTest, PicturesOnlyInPairsAndNotWhileDispersing)
{
    MemoryDatafile d;
    d.bitmap("GAME_SAVE_1A", 10, 10, 31);
    d.bitmap("GAME_SAVE_1B", 10, 10, 32);
    d.bitmap("GAME_SAVE_2A", 10, 10, 33); // no 2B
    attach(d);
    SaveSlotPanel& slots = openChoosing();
    auto frame = [&] {
        clear_to_color(scene->backBuffer(), 0);
        slots.draw(scene->backBuffer());
    };
    frame();
    EXPECT_EQ(getpixel(scene->backBuffer(), 88 + 5, 203 + 5), 32);  // selected: B
    EXPECT_NE(getpixel(scene->backBuffer(), 218 + 5, 203 + 5), 33); // only one picture
    tick(slots, {KEY_RIGHT});
    frame();
    EXPECT_EQ(getpixel(scene->backBuffer(), 88 + 5, 203 + 5), 31); // other: A
    tick(slots, {KEY_ENTER});
    frame();
    int p = getpixel(scene->backBuffer(), 88 + 5, 203 + 5);
    EXPECT_NE(p, 31);
    EXPECT_NE(p, 32);
}

TEST_F(SaveSlotsTest, CloseEndsAtOnce)
{
    SaveSlotPanel& slots = *SaveSlotPanel::create();
    slots.open();
    tick(slots);
    EXPECT_TRUE(slots.close());
    EXPECT_TRUE(slots.isClosed());
    for (auto& box : slots.boxes)
        EXPECT_EQ(box->state(), TileMosaic::HIDDEN);
    slots.reset();
    EXPECT_EQ(slots.selectedSlot, 1);
    EXPECT_EQ(slots.phase, SaveSlotPanel::ASSEMBLING);
}

} // namespace
