// After every show the screen holds exactly the back buffer, in every state
// the game and the editor have, over a few hundred ticks with keys: the
// screen is the game's own screen output copying to a memory bitmap.

#include <gtest/gtest.h>

#include <allegro.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "editor/editor_mode.h"
#include "editor/level_editor.h"
#include "runtime/game/game.h"
#include "runtime/core/input.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/panels/pause_panel.h"
#include "runtime/panels/tilt_panel.h"
#include "runtime/scene/scene.h"
#include "support/checked_screen.h"
#include "support/loop_cycle.h"
#include "support/editor_forms.h"
#include "support/shipped_world.h"

namespace {

// Its waitForTick does nothing, so every cycle follows the last with no wait between them, and the
// few hundred cycles per case cost no real time.
class Steps : public LoopSteps {
public:
    void waitForTick() override {}
};

class WindowHoldsFrameTest : public ShippedWorldTest {
protected:
    // The checked screen is made before startWorld, so the world's drawing goes to it from the
    // very first frame.
    void SetUp() override
    {
        screen = createCheckedScene(target);
        ASSERT_NE(screen, nullptr);
        prompt.boxAnswer = false;
        ASSERT_TRUE(startWorld(prompt));
    }
    // Teardown runs in the reverse order of SetUp: the base fixture first, then the scene, and the
    // target bitmap last, so the scene is gone before the bitmap it drew to is freed.
    void TearDown() override
    {
        ShippedWorldTest::TearDown();
        Scene::destroy();
        destroy_bitmap(target);
    }

    // One loop cycle of one update with these keys held on it.
    void cycle(std::initializer_list<int> keys = {}) { runCycleWithKeys(game, steps, keys); }
    // A key is held only on ticks where t % 7 == 3, and it is picked as keys[(t / 7) % size]. Over
    // 50 ticks that gives presses at t = 3, 10, 17, 24, 31, 38 and 45, which are keys 0 to 6
    // modulo size. Each call starts again at keys[0]. With no keys, every cycle runs bare.
    void ticks(int n, const std::vector<int>& keys)
    {
        for (int t = 0; t < n; ++t) {
            if (!keys.empty() && t % 7 == 3)
                cycle({keys[(t / 7) % keys.size()]});
            else
                cycle();
        }
    }

    // nextArea must be set before LOAD_AREA, so that the single cycle loads that area.
    void playArea(const std::string& area)
    {
        game.nextArea = area;
        game.setState(GameState::LOAD_AREA);
        cycle();
    }
    void closeBox()
    {
        // ESC is held on odd cycles, with a bare cycle between presses. The loop stops once no
        // dialogue panel exists or it reports closed, and it gives up after 400 cycles.
        for (int t = 0; t < 400 && DialoguePanel::instance() && !DialoguePanel::instance()->isClosed(); ++t)
            cycle(t % 2 ? std::initializer_list<int>{KEY_ESC} : std::initializer_list<int>{});
    }
    // The area name goes into the prompt before loadArea is called, and the welcome screen has run
    // one cycle by then. The final assert checks that the editor stayed in EDITOR after one cycle.
    void enterEditor(const std::string& area)
    {
        game.setState(GameState::EDITOR_START);
        cycle();
        prompt.name = area;
        ASSERT_TRUE(LevelEditor::instance()->loadArea());
        game.setState(GameState::EDITOR);
        cycle();
        ASSERT_EQ(game.state, GameState::EDITOR);
    }

    BITMAP* target = nullptr;
    CheckedScreen* screen = nullptr;
    AreaPrompt prompt;
    Steps steps;
};

// Each case gives a way into one state, the keys that ticks cycles through, the state expected
// after the 300 ticks, and whether changed-only shows must make up most frames. Cases that leave
// out the last field get false.
struct StateCase {
    const char* name;
    // Brings the game into the state; the ticks with keys follow.
    std::function<void()> enter;
    std::vector<int> keys;
    GameState expected;
    // Its frames keep the back buffer and send only what changed.
    bool keepsBackBuffer = false;
};

TEST_F(WindowHoldsFrameTest, InEveryStateTheScreenIsTheBackBufferAfterEachShow)
{
    const StateCase cases[] = {
        // The credits give way to the title after a while.
        {"credits", [this] { game.setState(GameState::CREDITS); }, {}, GameState::TITLE},
        {"title",
         [this] {
             game.setState(GameState::TITLE);
             cycle();
         },
         {KEY_DOWN, KEY_UP},
         GameState::TITLE,
         true},
        {"save slots",
         [this] { game.setState(GameState::SAVE_SLOTS); },
         {KEY_DOWN, KEY_DOWN, KEY_UP},
         GameState::SAVE_SLOTS},
        {"world map",
         [this] { game.setState(GameState::WORLD_MAP); },
         {KEY_RIGHT, KEY_RIGHT, KEY_LEFT, KEY_DOWN, KEY_UP},
         GameState::WORLD_MAP,
         true},
        {"play, the box open", [this] { playArea("101.lvl"); }, {}, GameState::PLAY, true},
        {"play in the rain, the box open", [this] { playArea("202.lvl"); }, {}, GameState::PLAY, true},
        {"play, the box closed",
         [this] {
             playArea("102.lvl");
             closeBox();
         },
         {KEY_RIGHT, KEY_RIGHT, KEY_DOWN, KEY_LEFT, KEY_UP, KEY_SPACE},
         GameState::PLAY,
         true},
        {"play in the rain, the box closed",
         [this] {
             playArea("204.lvl");
             closeBox();
         },
         {KEY_LEFT, KEY_UP, KEY_RIGHT, KEY_DOWN},
         GameState::PLAY,
         true},
        {"pause opened and closed",
         [this] {
             playArea("101.lvl");
             closeBox();
         },
         {KEY_ESC, KEY_DOWN, KEY_UP, KEY_ESC, KEY_RIGHT, KEY_ESC, KEY_DOWN, KEY_ESC},
         GameState::PLAY,
         true},
        {"pause held open",
         [this] {
             playArea("102.lvl");
             closeBox();
             cycle();
             // One bare cycle runs first, then ESC opens the pause panel, which the assert checks
             // before the ticks begin.
             cycle({KEY_ESC});
             ASSERT_EQ(game.state, GameState::PAUSE);
         },
         {KEY_DOWN, KEY_UP},
         GameState::PAUSE,
         true},
        {"the tilt counter",
         [this] {
             playArea("106.lvl");
             closeBox();
             TiltPanel* tilt = TiltPanel::instance();
             ASSERT_NE(tilt, nullptr);
             // The count is set before the panel opens, so the opened counter shows 5.
             tilt->setCount(5);
             tilt->open();
         },
         {KEY_RIGHT, KEY_LEFT, KEY_UP, KEY_DOWN},
         GameState::PLAY,
         true},
        {"the end screen", [this] { game.setState(GameState::END_SCREEN); }, {}, GameState::END_SCREEN},
        {"the error screen",
         [this] {
             game.errorMessage = "Error: Could not open area file 999.lvl";
             game.setState(GameState::ERROR_SCREEN);
         },
         {},
         GameState::ERROR_SCREEN},
        {"the editor's welcome screen",
         [this] { game.setState(GameState::EDITOR_START); },
         {},
         GameState::EDITOR_START},
        {"the editor's sprite mode with every overlay",
         [this] {
             enterEditor("101.lvl");
             cycle({KEY_1});
         },
         {KEY_G, KEY_A, KEY_S, KEY_SPACE, KEY_G, KEY_A, KEY_S, KEY_SPACE},
         GameState::EDITOR},
        {"the editor's texture mode with every overlay",
         [this] {
             enterEditor("202.lvl");
             cycle({KEY_2});
         },
         {KEY_G, KEY_A, KEY_S, KEY_SPACE, KEY_G, KEY_A, KEY_S, KEY_SPACE},
         GameState::EDITOR},
        {"the editor's animated texture mode with every overlay",
         [this] {
             enterEditor("102.lvl");
             cycle({KEY_3});
         },
         {KEY_G, KEY_A, KEY_S, KEY_SPACE, KEY_G, KEY_A, KEY_S, KEY_SPACE},
         GameState::EDITOR},
        {"test play",
         [this] {
             enterEditor("101.lvl");
             // F5 from the editor starts test play, and the case expects the game to stay in that
             // state through its ESC presses.
             cycle({KEY_F5});
         },
         {KEY_ESC, KEY_RIGHT, KEY_DOWN, KEY_LEFT},
         GameState::EDITOR_TEST_PLAY,
         true},
    };
    // The cases run in order on one game. Each case ends back on the title, so the next case
    // starts from there.
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        screen->where = c.name;
        c.enter();
        // An ASSERT inside an enter lambda only returns from the lambda, so the test is stopped
        // here instead.
        ASSERT_FALSE(HasFatalFailure());
        // The show counters add up across cases. They are taken now so that only this case's shows
        // are counted.
        const int shows = screen->shows, changedShows = screen->changedShows;
        // The mouse wanders too (the editor follows it).
        for (int t = 0; t < 300; t += 50) {
            mouse.x = (t * 7) % 640;
            mouse.y = (t * 3) % 480;
            ticks(50, c.keys);
        }
        EXPECT_EQ(game.state, c.expected);
        // At least 250 shows must come from the 300 cycles. Cases that keep the back buffer must
        // also have at least 200 changed-only shows.
        EXPECT_GE(screen->shows - shows, 250);
        if (c.keepsBackBuffer) {
            EXPECT_GE(screen->changedShows - changedShows, 200);
        }
        // mismatches is not taken before each case, so a difference in one case also fails every
        // case after it.
        EXPECT_EQ(screen->mismatches, 0) << "first difference: " << screen->firstMismatch;
        // The editor is left only while the game is in one of its three states. Then the switch to
        // TITLE and one cycle reset the game for the next case.
        if (LevelEditor* editor = LevelEditor::instance())
            if (game.state == GameState::EDITOR || game.state == GameState::EDITOR_START ||
                game.state == GameState::EDITOR_TEST_PLAY)
                editor->exit();
        game.setState(GameState::TITLE);
        cycle();
    }
}

} // namespace
