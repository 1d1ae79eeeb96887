/*
 * Tests the main loop, its state changes and start-up, and the game's per-tick key handling. Each
 * runCycle runs an update for each pending tick, stopping early on a change of state, then draws
 * one frame and waits once for the next tick. ScriptedSteps stands in for the update, frame and
 * wait steps and records what happened in each. pendingTicks and closeRequested are process-wide,
 * so they are reset around every test. The tick tests build the singletons by hand around a
 * headless Scene and press keys by writing Allegro's key array.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/game/game.h"
#include "runtime/core/input.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sound_manager.h"
#include "runtime/core/flag_manager.h"
#include "support/game_world.h"
#include "support/test_env.h"

namespace {

// Drives the loop without a display: each update runs a scripted action and
// is recorded with the state it ran in; frames and waits are counted.
class ScriptedSteps : public LoopSteps {
public:
    // The state is recorded before the scripted action runs, so statesRun shows the state each
    // update ran in.
    void update(Game& game) override
    {
        ++updates;
        statesRun.push_back(game.state);
        if (onUpdate)
            onUpdate(game, updates);
    }
    // Records how many updates had run before each frame.
    void drawFrame(Game& game) override
    {
        ++frames;
        updatesBeforeFrame.push_back(updates);
    }
    // onWait can call timerTick to model ticks that arrive during the wait.
    void waitForTick() override
    {
        ++waits;
        if (onWait)
            onWait();
    }

    int updates = 0;
    int frames = 0;
    int waits = 0;
    std::vector<GameState> statesRun;
    std::vector<int> updatesBeforeFrame;
    // Receives the 1-based count of the update, so a script can act on the nth.
    std::function<void(Game&, int)> onUpdate;
    std::function<void()> onWait;
};

class GameLoopTest : public testing::Test {
protected:
    // Both counters are process-wide and may hold what an earlier test left; entering PLAY gives
    // the cycles a state to run.
    void SetUp() override
    {
        pendingTicks.store(0);
        closeRequested.store(false);
        game.setState(GameState::PLAY);
    }
    void TearDown() override
    {
        pendingTicks.store(0);
        closeRequested.store(false);
    }
    Game game;
    ScriptedSteps steps;
};

// All 30 ticks run before the single frame, the wait comes once per cycle, and the counter is
// drained to 0.
TEST_F(GameLoopTest, AllPendingTicksRunThenOneFrame)
{
    pendingTicks.store(30);
    EXPECT_TRUE(game.runCycle(steps));
    EXPECT_EQ(steps.updates, 30);
    EXPECT_EQ(steps.frames, 1);
    EXPECT_EQ(steps.updatesBeforeFrame, std::vector<int>{30});
    EXPECT_EQ(steps.waits, 1);
    EXPECT_EQ(pendingTicks.load(), 0);
}

TEST_F(GameLoopTest, NoPendingTickStillDrawsOneFrame)
{
    EXPECT_TRUE(game.runCycle(steps));
    EXPECT_EQ(steps.updates, 0);
    EXPECT_EQ(steps.frames, 1);
}

// A change at update 3 of 10 drops the other 7 ticks, yet the frame is still drawn. The next
// cycle's 2 updates both run in PAUSE.
TEST_F(GameLoopTest, StateChangeDropsTheRestOfTheCycle)
{
    pendingTicks.store(10);
    steps.onUpdate = [](Game& g, int n) {
        if (n == 3)
            g.setState(GameState::PAUSE);
    };
    EXPECT_TRUE(game.runCycle(steps));
    EXPECT_EQ(steps.updates, 3);
    EXPECT_EQ(pendingTicks.load(), 0);
    EXPECT_EQ(steps.frames, 1);

    // The new state's first update waits for the next tick.
    pendingTicks.store(2);
    EXPECT_TRUE(game.runCycle(steps));
    std::vector<GameState> expected = {GameState::PLAY, GameState::PLAY, GameState::PLAY, GameState::PAUSE,
                                       GameState::PAUSE};
    EXPECT_EQ(steps.statesRun, expected);
}

// Setting PLAY while in PLAY leaves the cycle whole: all 4 updates run and stateEntered stays
// true.
TEST_F(GameLoopTest, SettingTheSameStateIsNoChange)
{
    pendingTicks.store(4);
    steps.onUpdate = [](Game& g, int) { g.setState(GameState::PLAY); };
    game.runCycle(steps);
    EXPECT_EQ(steps.updates, 4);
    EXPECT_TRUE(game.stateEntered);
}

// Quit does not cut the cycle short: updates 2 and 3 still run in PLAY, and only afterwards does
// runCycle answer false.
TEST_F(GameLoopTest, QuitLetsTheCycleFinishInTheSameState)
{
    pendingTicks.store(3);
    steps.onUpdate = [](Game& g, int n) {
        if (n == 1)
            g.quit = true;
    };
    EXPECT_FALSE(game.runCycle(steps));
    EXPECT_EQ(steps.updates, 3);
    EXPECT_EQ(steps.statesRun, std::vector<GameState>(3, GameState::PLAY));
    EXPECT_EQ(steps.frames, 1);
    EXPECT_EQ(steps.waits, 1) << "the loop still waits for the next tick before it ends";
}

TEST_F(GameLoopTest, CloseButtonEndsTheLoopAfterItsCycle)
{
    for (GameState s : {GameState::CREDITS, GameState::EDITOR_START, GameState::PLAY}) {
        // A fresh recorder for each state makes the counts start from 0.
        ScriptedSteps run;
        game.quit = false;
        game.setState(s);
        closeRequested.store(false);
        pendingTicks.store(2);
        run.onUpdate = [](Game&, int n) {
            if (n == 1)
                onCloseButton();
        };
        EXPECT_FALSE(game.runCycle(run)) << static_cast<int>(s);
        EXPECT_TRUE(game.quit);
        EXPECT_EQ(run.updates, 2);
        EXPECT_EQ(run.frames, 1);
    }
}

// The first cycle has no ticks, and its wait counts 5. The second runs those 5, then its own wait
// counts 5 more, which stay pending.
TEST_F(GameLoopTest, TicksCountedDuringTheWaitRunInTheNextCycle)
{
    steps.onWait = [] {
        for (int i = 0; i < 5; ++i)
            timerTick();
    };
    game.runCycle(steps);
    EXPECT_EQ(steps.updates, 0);
    game.runCycle(steps);
    EXPECT_EQ(steps.updates, 5);
    EXPECT_EQ(pendingTicks.load(), 5) << "ticks of the second wait";
}

TEST_F(GameLoopTest, UnknownStateRunsNothingButTheLoopGoesOn)
{
    game.state = static_cast<GameState>(42);
    // Only the wait is replaced, so it does not block; update and drawFrame keep the game's own
    // dispatch.
    struct RealUpdate : LoopSteps {
        void waitForTick() override {}
    } realUpdate;
    pendingTicks.store(3);
    // A real dispatch of a value without a handler; the frame goes to the
    // game's drawing, which does nothing without a Scene.
    EXPECT_TRUE(game.runCycle(realUpdate));
    EXPECT_EQ(pendingTicks.load(), 0);
    EXPECT_EQ(static_cast<int>(game.state), 42);
}

TEST(GameTest, StartsOnCreditsWithTheDefaultNames)
{
    Game game;
    // Whatever the object held before, the start-up sets the defaults.
    game.quit = true;
    game.showFlagsOverlay = game.showGridOverlay = true;
    game.currentArea = "999.lvl";
    game.nextArea = "";
    game.saveName = "";
    game.state = GameState::PLAY;
    game.stateEntered = false;
    {
        ScratchDir scratch;
        ASSERT_TRUE(startHeadlessGame(game));
        EXPECT_EQ(game.state, GameState::CREDITS);
        EXPECT_TRUE(game.stateEntered);
        EXPECT_EQ(game.currentArea, "");
        EXPECT_EQ(game.nextArea, "101.lvl");
        EXPECT_EQ(game.saveName, "output.txt");
        EXPECT_FALSE(game.quit);
        EXPECT_FALSE(game.showFlagsOverlay);
        EXPECT_FALSE(game.showGridOverlay);
        game.shutdown();
    }
    // setState still works after shutdown, outside the scratch folder.
    game.setState(GameState::TITLE);
    EXPECT_EQ(game.state, GameState::TITLE);
    EXPECT_TRUE(game.stateEntered);
}

TEST(GameTest, AGraphicsModeThatCannotBeSetIsReportedAndStartsNothing)
{
    // Without a display driver no graphics mode can be set: the start-up says
    // so and answers false, so that main goes to the shut-down (and returns 1)
    // without running a single cycle of the loop.
    ScratchDir scratch;
    // No Scene may exist before the failed start, nor after it.
    ASSERT_EQ(Scene::instance(), nullptr);
    Game game;
    game.state = GameState::PLAY;
    game.stateEntered = false;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool started = game.init();
    const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_FALSE(started);
    EXPECT_NE(said.find("Error setting graphics mode\n"), std::string::npos) << said;
    EXPECT_EQ(Scene::instance(), nullptr);
    EXPECT_EQ(game.state, GameState::PLAY) << "no state was entered";
    EXPECT_FALSE(game.stateEntered);
    // shutdown answers true even after the failed start.
    EXPECT_TRUE(game.shutdown());
}

// ---------------------------------------------------------------- ticks and keys

class GameTickTest : public testing::Test {
protected:
    // Keys are released and counters cleared first; the singletons are then created in this order,
    // and TearDown destroys them in reverse.
    void SetUp() override
    {
        letGoOfAllKeys();
        pendingTicks.store(0);
        closeRequested.store(false);
        Input::create();
        FlagManager::create();
        Scene::createHeadless();
        SoundManager::create();
        game.setState(GameState::PLAY);
    }
    void TearDown() override
    {
        SoundManager::destroy();
        Scene::destroy();
        FlagManager::destroy();
        Input::destroy();
        letGoOfAllKeys();
        pendingTicks.store(0);
    }
    // One cycle of `n` updates in which `action` runs; then the game's frame.
    void cycle(int n, std::function<void(Game&, int)> action = nullptr)
    {
        ScriptedSteps steps;
        steps.onUpdate = std::move(action);
        pendingTicks.store(n);
        game.runCycle(steps);
        // ScriptedSteps' drawFrame only counts, so the game's own drawing is run here.
        game.draw();
    }
    void press(int k)
    {
        // The key stays down until it is cleared, so a later cycle sees it held, not pressed.
        key[k] = 1;
        cycle(1);
    }
    void releaseAll()
    {
        letGoOfAllKeys();
        cycle(1);
    }
    ScratchDir dir;
    Game game;
};

// Pixel 7, put by each update, is back to 0 by the next one, so each update starts on a cleared
// buffer. A held key reads as pressed only on the first update.
TEST_F(GameTickTest, EachUpdateSeesAFreshBackBufferAndTheKeys)
{
    key[KEY_SPACE] = 1;
    std::vector<int> pixelsSeen;
    std::vector<bool> pressesSeen;
    cycle(3, [&](Game&, int) {
        BITMAP* back = Scene::instance()->backBuffer();
        pixelsSeen.push_back(getpixel(back, 5, 5));
        pressesSeen.push_back(Input::instance()->wasPressed(KEY_SPACE));
        putpixel(back, 5, 5, 7);
    });
    EXPECT_EQ(pixelsSeen, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(pressesSeen, (std::vector<bool>{true, false, false}));
}

TEST_F(GameTickTest, AFrameThatDrawsNothingIsCleared)
{
    // The tick's clear waits for whoever draws first; with nothing drawn
    // (no area, no panel) the frame itself does it.
    clear_to_color(Scene::instance()->backBuffer(), 9);
    cycle(1);
    BITMAP* back = Scene::instance()->backBuffer();
    int lit = 0;
    // Every pixel is checked for a return to 0 after the fill with 9.
    for (int y = 0; y < back->h; ++y)
        for (int x = 0; x < back->w; ++x)
            lit += back->line[y][x] != 0;
    EXPECT_EQ(lit, 0);
}

// F11 toggles the grid overlay only while D is down, and only on a new press: holding it does
// nothing more, and a release and second press toggle it back. F12 does the same for the flags
// overlay.
TEST_F(GameTickTest, OverlayKeysActOnlyWhileDIsDown)
{
    press(KEY_F11);
    EXPECT_FALSE(game.showGridOverlay) << "F11 without D";
    releaseAll();

    key[KEY_D] = 1;
    press(KEY_F11);
    EXPECT_TRUE(game.showGridOverlay);
    cycle(1); // F11 still held: no second toggle
    EXPECT_TRUE(game.showGridOverlay);
    key[KEY_F11] = 0;
    cycle(1);
    press(KEY_F11);
    EXPECT_FALSE(game.showGridOverlay);

    press(KEY_F12);
    EXPECT_TRUE(game.showFlagsOverlay);
}

// F11 set during the first of three updates does not toggle the overlay within that cycle.
TEST_F(GameTickTest, KeyPressedOnAnEarlierUpdateOfTheCycleIsNotSeen)
{
    key[KEY_D] = 1;
    cycle(1);
    cycle(3, [](Game&, int n) {
        if (n == 1)
            key[KEY_F11] = 1;
    });
    EXPECT_FALSE(game.showGridOverlay);
}

// D with 0 toggles flag 0 on each new press, even with no area loaded.
TEST_F(GameTickTest, DebugZeroTogglesFlagZeroWithoutAnArea)
{
    FlagManager* flags = FlagManager::instance();
    flags->flags[0] = false;
    key[KEY_D] = 1;
    press(KEY_0);
    EXPECT_TRUE(flags->flags[0]);
    key[KEY_0] = 0;
    cycle(1);
    press(KEY_0);
    EXPECT_FALSE(flags->flags[0]);
}

TEST_F(GameTickTest, VolumeKeysStayWithinTheirRange)
{
    SoundManager* sound = SoundManager::instance();
    struct Case {
        int keyCode;
        int midiBefore, sampleBefore;
        int midiAfter, sampleAfter;
    } cases[] = {
        {KEY_U, 0, 100, 0, 100}, {KEY_U, 10, 100, 9, 100}, {KEY_I, 255, 100, 255, 100}, {KEY_I, 254, 100, 255, 100},
        {KEY_O, 100, 0, 100, 0}, {KEY_O, 100, 1, 100, 0},  {KEY_P, 100, 255, 100, 255}, {KEY_P, 100, 7, 100, 8},
    };
    for (const Case& c : cases) {
        // releaseAll also lets go of D, so D is set again and each key arrives as a new press.
        releaseAll();
        sound->setMidiVolume(c.midiBefore);
        sound->setSampleVolume(c.sampleBefore);
        key[KEY_D] = 1;
        press(c.keyCode);
        EXPECT_EQ(sound->midiVolume, c.midiAfter) << c.keyCode << " " << c.midiBefore;
        EXPECT_EQ(sound->sampleVolume, c.sampleAfter) << c.keyCode << " " << c.sampleBefore;
    }
}

// F10 alone writes nothing; with D held it writes cfg/screenshot.bmp.
TEST_F(GameTickTest, DebugF10WritesTheScreenshot)
{
    press(KEY_F10);
    EXPECT_FALSE(dir.exists("cfg/screenshot.bmp")) << "F10 without D";
    releaseAll();
    key[KEY_D] = 1;
    press(KEY_F10);
    EXPECT_TRUE(dir.exists("cfg/screenshot.bmp"));
}

} // namespace
