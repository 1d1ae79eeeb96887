/*
 * Checks the panel runtime against a headless scene. PanelManager runs update, reset and draw
 * passes over a fixed list of five panel slots, skipping empty ones, and it creates and destroys
 * the five singleton panels in a set order. The base Panel's open, close and phase rules are
 * checked. Most tests drive TiltPanel: its slide in, wait and slide out, timed in updates, the
 * count it draws as digits, and its datafile objects, which it finds again by name. A Scene must
 * exist before PanelManager or TiltPanel is created, and each test destroys what it created so the
 * next one starts empty.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/panels/dialogue_panel.h"
#include "runtime/panels/panel.h"
#include "runtime/panels/panel_manager.h"
#include "runtime/panels/pause_panel.h"
#include "runtime/panels/save_slot_panel.h"
#include "runtime/panels/tilt_panel.h"
#include "runtime/panels/game_map_panel.h"
#include "runtime/scene/scene.h"
#include "runtime/core/flag_manager.h"
#include "support/scene_datafile.h"

namespace {

// ---------------------------------------------------------------- manager

class RecordingPanel : public Panel {
public:
    // Writes each call into a log shared by several panels, so one vector records the order of
    // calls across all of them, and counts its own destruction through a shared int.
    RecordingPanel(std::string name, std::vector<std::string>& log, int& destroyed)
        : name_(std::move(name)), log_(log), destroyed_(destroyed)
    {
    }
    ~RecordingPanel() override { ++destroyed_; }
    void update() override { log_.push_back("update " + name_); }
    void reset() override { log_.push_back("reset " + name_); }
    void draw(BITMAP* target) override
    {
        // A draw on any bitmap other than expectedTarget adds a suffix, so the log no longer
        // matches the wanted list.
        log_.push_back("draw " + name_ + (target == expectedTarget ? "" : " (wrong target)"));
    }
    BITMAP* expectedTarget = nullptr;

private:
    std::string name_;
    std::vector<std::string>& log_;
    int& destroyed_;
};

TEST(PanelManagerTest, PassesRunInTheFixedOrderAndSkipMissingPanels)
{
    std::vector<std::string> log;
    int destroyed = 0;
    BITMAP* target = create_bitmap(16, 16);
    RecordingPanel dialogue("dialogue", log, destroyed), slots("slots", log, destroyed), pause("pause", log, destroyed),
        tilt("tilt", log, destroyed);
    for (RecordingPanel* p : {&dialogue, &slots, &pause, &tilt})
        p->expectedTarget = target;
    // The empty third slot is where GameMapPanel sits in the manager's own list (see the next
    // test), so each pass must step over a null entry without stopping.
    const std::array<Panel*, 5> list = {&dialogue, &slots, nullptr, &pause, &tilt};
    // The scene is created before the manager, which needs it.
    ASSERT_NE(Scene::createHeadless(), nullptr);
    PanelManager* manager = PanelManager::create();
    ASSERT_NE(manager, nullptr);
    // usePanels points the manager at this list in place of its own. It is set back to nullptr
    // before destroy, so the panels on the stack are out of the list when the manager goes.
    PanelManager::usePanels(&list);

    manager->updateAll();
    manager->resetAll();
    manager->drawAll(target);
    PanelManager::usePanels(nullptr);
    PanelManager::destroy();
    Scene::destroy();

    // Each pass goes through every panel in list order before the next pass starts. The null slot
    // leaves no entry, so there are 12 entries, not 15.
    const std::vector<std::string> want = {"update dialogue", "update slots", "update pause", "update tilt",
                                           "reset dialogue",  "reset slots",  "reset pause",  "reset tilt",
                                           "draw dialogue",   "draw slots",   "draw pause",   "draw tilt"};
    EXPECT_EQ(log, want);

    // A panel goes through its own destructor also when deleted as a Panel.
    Panel* owned = new RecordingPanel("x", log, destroyed);
    delete owned;
    EXPECT_EQ(destroyed, 1);
    destroy_bitmap(target);
}

TEST(PanelManagerTest, CreatesAndDestroysTheFivePanelsInOrder)
{
    // destroy with no manager is allowed, both before create and after an earlier destroy.
    PanelManager::destroy(); // never created: nothing happens
    ASSERT_NE(Scene::createHeadless(), nullptr);
    ASSERT_NE(PanelManager::create(), nullptr);
    // A second create hands back the existing manager instead of making another one.
    EXPECT_EQ(PanelManager::instance(), PanelManager::create()); // one manager
    const auto panels = PanelManager::panels();
    // The order is dialogue, save slots, map, pause, tilt. The draw passes go in this order, so
    // the tilt panel is drawn last, over the others.
    const std::array<Panel*, 5> want = {DialoguePanel::instance(), SaveSlotPanel::instance(), GameMapPanel::instance(),
                                        PausePanel::instance(), TiltPanel::instance()};
    EXPECT_EQ(panels, want);
    for (Panel* p : panels)
        EXPECT_NE(p, nullptr);
    for (Panel* p : panels)
        EXPECT_TRUE(p->isClosed());

    PanelManager::destroy();
    EXPECT_EQ(PanelManager::instance(), nullptr);
    // After destroy, panels() reports every slot as null.
    for (Panel* p : PanelManager::panels())
        EXPECT_EQ(p, nullptr);
    PanelManager::destroy(); // twice is harmless
    Scene::destroy();
}

TEST(PanelTest, BaseDefaults)
{
    // A default panel is not visible and counts as closed.
    Panel p;
    EXPECT_FALSE(p.visible);
    EXPECT_TRUE(p.isClosed());
    p.ticks = 5;
    p.resultValue = 3;
    // open returns true and zeroes ticks and the result. setPhase stores the phase and also zeroes
    // ticks.
    EXPECT_TRUE(p.open());
    EXPECT_FALSE(p.isClosed());
    EXPECT_EQ(p.ticks, 0);
    EXPECT_EQ(p.result(), 0);
    p.ticks = 9;
    p.setPhase(4);
    EXPECT_EQ(p.phase, 4);
    EXPECT_EQ(p.ticks, 0);
    EXPECT_TRUE(p.close());
    EXPECT_TRUE(p.isClosed());
}

// ---------------------------------------------------------------- tilt panel

class TiltPanelTest : public ::testing::Test {
protected:
    // The picture is 90 by 30 and filled with colour 1, so its pixels can be told apart from the
    // cleared target (0) and from the digit colours.
    static constexpr int PIC_W = 90, PIC_H = 30, PIC_COLOUR = 1;

    void SetUp() override
    {
        scene = Scene::createHeadless();
        ASSERT_NE(scene, nullptr);
        scene->setPalette(default_palette);
        flags = FlagManager::create();
        panel = TiltPanel::create();
        picture = create_bitmap(PIC_W, PIC_H);
        clear_to_color(picture, PIC_COLOUR);
        // The bottom-left pixel is 0, so masked drawing must leave the target there untouched.
        // DigitsByPixels checks this spot.
        putpixel(picture, 0, PIC_H - 1, 0); // a masked corner
        target = create_bitmap(640, 480);
    }
    void TearDown() override
    {
        TiltPanel::destroy();
        FlagManager::destroy();
        scene->attachDatafile(nullptr, "");
        Scene::destroy();
        destroy_bitmap(picture);
        destroy_bitmap(target);
    }

    void attach(bool withPicture, bool withFont)
    {
        // data is about to be replaced, which frees the old MemoryDatafile, so the scene must drop
        // its pointer into it first.
        scene->attachDatafile(nullptr, ""); // let go of the old one before it is rebuilt
        data = std::make_unique<MemoryDatafile>();
        data->object("GAME_PIC", DAT_BITMAP, picture); // keeps the panel's indexes off 0
        if (withPicture)
            data->object("tilt_panel", DAT_BITMAP, picture);
        if (withFont)
            data->object("TILT_PANEL_FONT", DAT_FONT, font);
        scene->attachDatafile(data->data(), "game.dat");
    }

    // The y values after each of n updates, and the phase after the last.
    std::vector<int> trace(int n)
    {
        std::vector<int> ys;
        for (int i = 0; i < n; ++i) {
            panel->update();
            ys.push_back(panel->y);
        }
        return ys;
    }

    void redraw()
    {
        clear_to_color(target, 0);
        panel->draw(target);
    }

    // The pixels of `text` centred on x at y 1 in `colour`, drawn alone.
    bool showsText(const char* text, int x, int colour)
    {
        BITMAP* want = create_bitmap(640, 480);
        clear_to_color(want, 0);
        textout_centre_ex(want, font, text, x, 1, colour, -1);
        bool same = true;
        bool any = false;
        // Checks a window 40 pixels wide and 12 rows high around x. Where the lone reference text
        // has a pixel of the colour, the target must too, and everywhere else the target must not
        // have that colour. any makes sure the reference text drew something at all.
        for (int py = 0; py < 12; ++py)
            for (int px = x - 20; px < x + 20; ++px) {
                int w = getpixel(want, px, py);
                if (w == colour) {
                    any = true;
                    same &= getpixel(target, px, py) == colour;
                } else {
                    same &= getpixel(target, px, py) != colour;
                }
            }
        destroy_bitmap(want);
        return any && same;
    }

    bool digitsDrawn()
    {
        // Any pixel in x 540 to 619 of the top 12 rows that is neither the picture colour nor the
        // background must come from the digits.
        for (int py = 0; py < 12; ++py)
            for (int px = 540; px < 620; ++px)
                if (getpixel(target, px, py) != PIC_COLOUR && getpixel(target, px, py) != 0)
                    return true;
        return false;
    }

    Scene* scene = nullptr;
    FlagManager* flags = nullptr;
    TiltPanel* panel = nullptr;
    BITMAP* picture = nullptr;
    BITMAP* target = nullptr;
    std::unique_ptr<MemoryDatafile> data;
};

TEST_F(TiltPanelTest, SlidesInWaitsAfterHideAndSlidesOut)
{
    // The open panel starts one picture height above the screen (y -30) and moves down 1 per
    // update. Update 1 gives -29, update 29 gives -1 and update 30 gives 0, where the phase turns
    // SHOWN.
    attach(true, true);
    panel->setCount(7);
    EXPECT_TRUE(panel->open());
    EXPECT_EQ(panel->phase, TiltPanel::SLIDING_IN);
    EXPECT_EQ(panel->width, PIC_W);
    EXPECT_EQ(panel->y, -PIC_H);

    std::vector<int> ys = trace(PIC_H);
    EXPECT_EQ(ys.front(), -PIC_H + 1);
    EXPECT_EQ(ys[PIC_H - 2], -1);
    EXPECT_EQ(ys.back(), 0);
    EXPECT_EQ(panel->phase, TiltPanel::SHOWN);
    trace(500); // stays shown
    EXPECT_EQ(panel->y, 0);
    EXPECT_EQ(panel->phase, TiltPanel::SHOWN);

    // After hide, y holds at 0 for 299 updates while the digits stay. Update 300 moves it to -1
    // and the digits go. After 28 more updates y is -29, and one more update makes the panel
    // invisible, with the phase back at SLIDING_IN.
    EXPECT_TRUE(panel->hide());
    ys = trace(299);
    for (int y : ys)
        ASSERT_EQ(y, 0);
    redraw();
    EXPECT_TRUE(digitsDrawn()); // the digits stay during the wait
    ys = trace(1);
    EXPECT_EQ(ys[0], -1); // the 300th update starts the rise
    redraw();
    EXPECT_FALSE(digitsDrawn());
    ys = trace(PIC_H - 2);
    EXPECT_EQ(ys.back(), -(PIC_H - 1));
    EXPECT_TRUE(panel->visible);
    trace(1);
    EXPECT_FALSE(panel->visible);
    EXPECT_EQ(panel->phase, TiltPanel::SLIDING_IN);
}

TEST_F(TiltPanelTest, NoMovesLeftThenOpenSlidesInAndStaysShowingZero)
{
    attach(true, true);
    // A count of 0 puts the panel straight into LEAVING with the 300-update wait loaded in ticks.
    panel->setCount(0); // the same as hide
    EXPECT_EQ(panel->phase, TiltPanel::LEAVING);
    EXPECT_EQ(panel->ticks, 300);
    // Opening from LEAVING slides the panel back in. The count stays 0, so both digit places show
    // "0" in colour index 12.
    panel->open();
    EXPECT_EQ(panel->phase, TiltPanel::SLIDING_IN);
    trace(PIC_H + 1000);
    EXPECT_EQ(panel->phase, TiltPanel::SHOWN);
    EXPECT_TRUE(panel->visible);
    redraw();
    EXPECT_TRUE(showsText("0", 560, scene->colour(12)));
    EXPECT_TRUE(showsText("0", 597, scene->colour(12)));
}

TEST_F(TiltPanelTest, DigitsByPixels)
{
    attach(true, true);
    // The three colours must differ, or the pixel checks could not tell the digits from each other
    // or from the picture.
    ASSERT_NE(scene->colour(3), scene->colour(12));
    ASSERT_NE(scene->colour(3), PIC_COLOUR);
    ASSERT_NE(scene->colour(12), PIC_COLOUR);
    panel->open();
    trace(PIC_H);
    ASSERT_EQ(panel->phase, TiltPanel::SHOWN);

    struct Case {
        int count;
        bool highlight;
        const char* tens;
        const char* units;
        int colourIndex;
    };
    // The tens text is count / 10 and the units text is count % 10, so 7 gives "0" and "7" and 123
    // gives "12" and "3". Flag 8 switches the colour from index 12 to index 3.
    const Case cases[] = {
        {42, false, "4", "2", 12},
        {7, true, "0", "7", 3},
        {123, false, "12", "3", 12}, // the tens part may have several digits
    };
    for (const Case& c : cases) {
        panel->setCount(c.count);
        flags->setFlag(8, c.highlight);
        redraw();
        const int colour = scene->colour(c.colourIndex);
        EXPECT_TRUE(showsText(c.tens, 560, colour)) << c.count;
        EXPECT_TRUE(showsText(c.units, 597, colour)) << c.count;
    }
    // The picture, masked, with its right edge at x 630 and its top at y.
    EXPECT_EQ(getpixel(target, 630 - PIC_W, 20), PIC_COLOUR);
    EXPECT_EQ(getpixel(target, 629, 20), PIC_COLOUR);
    EXPECT_EQ(getpixel(target, 630, 20), 0);
    EXPECT_EQ(getpixel(target, 630 - PIC_W, PIC_H - 1), 0);
    EXPECT_EQ(getpixel(target, 600, PIC_H), 0);
}

TEST_F(TiltPanelTest, MissingObjects)
{
    // Nothing in the datafile: opened, idle, nothing drawn.
    panel->open();
    // With no datafile, open leaves the panel IDLE with no picture index (-1), so updates never
    // move y and nothing is drawn.
    EXPECT_EQ(panel->phase, TiltPanel::IDLE);
    EXPECT_EQ(panel->pictureIndex, -1);
    trace(50);
    EXPECT_EQ(panel->y, 0);
    redraw();
    for (int x = 500; x < 640; ++x)
        ASSERT_EQ(getpixel(target, x, 5), 0);

    // Only the picture: drawn with the values of the last complete open (width
    // 0 and y 0 after construction), and it never moves.
    attach(true, false);
    // With the font missing the panel stays IDLE. width is still 0 from construction, so the
    // picture's left edge is at 630 - 0 = 630: x 630 gets the picture colour and x 629 stays 0.
    panel->setCount(5);
    panel->open();
    EXPECT_EQ(panel->phase, TiltPanel::IDLE);
    trace(50);
    EXPECT_EQ(panel->y, 0);
    redraw();
    EXPECT_EQ(getpixel(target, 630, 0), PIC_COLOUR);
    EXPECT_EQ(getpixel(target, 629, 0), 0);
}

TEST_F(TiltPanelTest, IndexesFollowTheDatafile)
{
    attach(true, true);
    panel->open();
    trace(PIC_H);
    redraw();
    EXPECT_EQ(getpixel(target, 600, 20), PIC_COLOUR);

    // Another datafile with the objects elsewhere: found again by name.
    MemoryDatafile other;
    BITMAP* second = create_bitmap(PIC_W, PIC_H);
    clear_to_color(second, PIC_COLOUR + 1);
    other.object("TILT_PANEL_FONT", DAT_FONT, font);
    // The picture is found here under "TILT_PANEL" and in attach under "tilt_panel". Being the
    // second object of this datafile, its index becomes 1 on the next draw.
    other.object("TILT_PANEL", DAT_BITMAP, second);
    scene->attachDatafile(other.data(), "other.dat");
    redraw();
    EXPECT_EQ(getpixel(target, 600, 20), PIC_COLOUR + 1);
    EXPECT_EQ(panel->pictureIndex, 1);

    // No datafile: nothing drawn, no stale object.
    scene->attachDatafile(nullptr, "");
    redraw();
    EXPECT_EQ(getpixel(target, 600, 20), 0);
    EXPECT_EQ(panel->pictureIndex, -1);
    destroy_bitmap(second);
}

TEST_F(TiltPanelTest, ResetHidesAndReopenRestartsTheSlide)
{
    attach(true, true);
    panel->setCount(3);
    panel->open();
    trace(10);
    // reset makes the panel invisible, sets the phase to SLIDING_IN and zeroes count and y. The
    // panel is then closed, so updates leave y at 0 and nothing is drawn.
    panel->reset();
    EXPECT_FALSE(panel->visible);
    EXPECT_EQ(panel->phase, TiltPanel::SLIDING_IN);
    EXPECT_EQ(panel->count, 0);
    EXPECT_EQ(panel->y, 0);
    trace(5);
    EXPECT_EQ(panel->y, 0); // closed: nothing moves
    redraw();
    EXPECT_EQ(getpixel(target, 600, 20), 0);

    panel->open();
    trace(PIC_H);
    panel->hide();
    // 310 updates run past the 300-update wait into the rise, so the next open restarts the slide
    // from -30.
    trace(310);
    panel->open(); // from the rise: back above the screen
    EXPECT_EQ(panel->y, -PIC_H);
    EXPECT_EQ(panel->phase, TiltPanel::SLIDING_IN);
}

TEST_F(TiltPanelTest, TiltPanelIsDrawnOverThePauseMenu)
{
    // A tilt picture large enough to cover the pause menu's items.
    BITMAP* big = create_bitmap(640, 300);
    clear_to_color(big, PIC_COLOUR);
    MemoryDatafile df;
    // The 640 by 300 picture covers the pause menu's area once it has fully slid down.
    df.object("TILT_PANEL", DAT_BITMAP, big);
    df.object("TILT_PANEL_FONT", DAT_FONT, font);
    scene->attachDatafile(df.data(), "game.dat");
    ASSERT_NE(PanelManager::create(), nullptr);

    // Counts, inside the 140 by 20 area at x 250 and y 180, the pixels of the picture colour and
    // the pixels of any other non-zero colour.
    auto menuArea = [&](int& other, int& tilt) {
        other = tilt = 0;
        for (int y = 180; y < 200; ++y)
            for (int x = 250; x < 390; ++x) {
                int c = getpixel(target, x, y);
                if (c == PIC_COLOUR)
                    ++tilt;
                else if (c != 0)
                    ++other;
            }
    };
    int other = 0, tilt = 0;
    PausePanel::instance()->open();
    clear_to_color(target, 0);
    PanelManager::instance()->drawAll(target);
    menuArea(other, tilt);
    ASSERT_GT(other, 0); // the menu's first item is there

    TiltPanel::instance()->open();
    // The picture is 300 high, so 300 updates at 1 pixel each bring it from -300 to y 0, fully
    // shown.
    for (int i = 0; i < 300; ++i)
        TiltPanel::instance()->update();
    clear_to_color(target, 0);
    PanelManager::instance()->drawAll(target);
    menuArea(other, tilt);
    // Every one of the 140 × 20 = 2800 pixels is the tilt picture's, so the tilt panel was drawn
    // after the pause menu.
    EXPECT_EQ(other, 0);
    EXPECT_EQ(tilt, 140 * 20);

    PanelManager::destroy();
    // A new tilt panel is made after the manager is destroyed, so the fixture's pointer and
    // TearDown's TiltPanel::destroy have a panel, as in the other tests.
    panel = TiltPanel::create();
    scene->attachDatafile(nullptr, "");
    destroy_bitmap(big);
}

} // namespace
