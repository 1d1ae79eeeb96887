/*
 * Drives the Game state machine tick by tick over a headless Scene, with its screen calls and
 * sound calls recorded. SetUp copies one area file into the scratch data folder as test_01, 210
 * and 111. Finishing the area then has three outcomes: 210 marks `completed[1][9]` and loads the
 * next area, 111 marks `completed[0][10]` and goes to the world map, and a name without a number
 * is an error. Each `tick()` sets one pending tick and runs one loop cycle with waiting turned
 * off. The helpers `enter`, `press` and `walkRightUntilStateChanges` put together loading, single
 * key presses and walking to the area's exit.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <sys/stat.h>
#include <filesystem>
#include <string>

#include "runtime/core/file_report.h"
#include "runtime/core/config.h"
#include "runtime/game/game.h"
#include "runtime/core/input.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/panels/panel_manager.h"
#include "runtime/panels/pause_panel.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/screen_output.h"
#include "runtime/sound/sound_backend.h"
#include "runtime/sound/sound_manager.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/hero.h"
#include "runtime/world/sprite_manager.h"
#include "support/game_world.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

// The loop's own steps, but no waiting: each cycle runs what is pending.
struct NoWait : LoopSteps {
    // With no wait, `runCycle` goes straight on to whatever ticks are pending, and returns instead
    // of blocking.
    void waitForTick() override {}
};

// The whole game world around a headless Scene, in a scratch folder holding
// the test area (under its own and under numbered names) and the tree's data.
class PlayStatesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Both the key array and `pendingTicks` are globals shared by every test, so they are
        // reset on both sides of each test.
        letGoOfAllKeys();
        pendingTicks.store(0);
        const fs::path area = fs::path(SOURCE_DIR) / "assets/data/test_01.lvl";
        for (const char* name : {"test_01.lvl", "210.lvl", "111.lvl"})
            fs::copy_file(area, fs::path("data") / name);
        copyDataFiles(fs::path(treeDir()) / "data", isAnimationOrAreaDatafile);
        // These volumes show up later as `targetSampleVolume` 200 and `targetMidiVolume` 100.
        dir.write("cfg/game.1", "MIDI_VOLUME=100\nSAMPLE_VOLUME=200\n");
        ASSERT_TRUE(startHeadlessGame(game));
        // The headless scene's output records its calls as strings, for example "fadeIn 8", which
        // the tests search.
        screen = dynamic_cast<RecordingScreenOutput*>(Scene::instance()->screenOutput());
        // Loading an area writes it back under this name in data/, and the loading test checks
        // that file.
        game.saveName = "output.txt";
        SoundBackend::use(&sound);
    }
    void TearDown() override
    {
        game.shutdown();
        SoundBackend::use(nullptr);
        letGoOfAllKeys();
        pendingTicks.store(0);
    }

    // One cycle of the main loop with one pending tick.
    void tick()
    {
        // One pending tick means each cycle runs exactly one game tick.
        pendingTicks.store(1);
        game.runCycle(steps);
    }
    // Loads an area through the load state and closes its dialogue box.
    void enter(const std::string& name, bool closeDialogue = true)
    {
        // A failed load stops the test here and prints `errorMessage`.
        game.nextArea = name;
        game.setState(GameState::LOAD_AREA);
        tick();
        ASSERT_EQ(game.state, GameState::PLAY) << game.errorMessage;
        if (closeDialogue)
            DialoguePanel::instance()->close();
    }
    // The key is down for one tick and up from the next, which gives one press.
    void press(int k)
    {
        key[k] = 1;
        tick();
        key[k] = 0;
    }
    // Holds RIGHT until the state changes or the tick budget runs out.
    int walkRightUntilStateChanges(int budget = 600)
    {
        key[KEY_RIGHT] = 1;
        int t = 0;
        while (game.state == GameState::PLAY && t < budget) {
            tick();
            ++t;
        }
        key[KEY_RIGHT] = 0;
        return t;
    }
    int fadesIn() const
    {
        int n = 0;
        for (const std::string& c : screen->calls)
            n += c == "fadeIn 8";
        return n;
    }

    ScratchDir dir;
    RecordingSoundBackend sound;
    Game game;
    NoWait steps;
    RecordingScreenOutput* screen = nullptr;
};

TEST_F(PlayStatesTest, LoadingEntersPlayWithTheDialogueAndWritesTheAreaBack)
{
    // The dialogue is left open here, so the test can check it.
    enter("test_01.lvl", false);
    EXPECT_EQ(game.currentArea, "test_01.lvl");
    EXPECT_EQ(game.nextArea, "test_02.lvl");
    EXPECT_FALSE(DialoguePanel::instance()->isClosed());
    EXPECT_TRUE(dir.exists("data/output.txt"));
    // An `rfind` at position 0 that returns 0 means the written file starts with that header line.
    EXPECT_EQ(dir.read("data/output.txt").rfind("DATAFILE= game.dat PAL= GAME_PAL\n", 0), 0u);
    const auto& calls = screen->calls;
    auto out = std::find(calls.begin(), calls.end(), "fadeOut 8");
    auto in = std::find(calls.begin(), calls.end(), "fadeIn 8");
    ASSERT_NE(out, calls.end());
    ASSERT_NE(in, calls.end());
    EXPECT_LT(out, in);
    // A "show" call lies between the fade-out and the fade-in.
    EXPECT_NE(std::find(out, in, "show"), in) << "the first frame is shown before the fade in";
    EXPECT_EQ(SoundManager::instance()->targetSampleVolume, 200) << "volumes from the configuration";
}

TEST_F(PlayStatesTest, MissingAreaShowsTheErrorWithAnEmptyWorld)
{
    enter("test_01.lvl");
    game.nextArea = "nothere.lvl";
    game.setState(GameState::LOAD_AREA);
    tick();
    EXPECT_EQ(game.state, GameState::ERROR_SCREEN);
    EXPECT_EQ(game.errorMessage,
              "Error: Could not open area file nothere.lvl\n(looked for in " + fs::current_path().string() + "/data)");
    // After the failed load the old area's sprites are gone and the cell reads FREE.
    EXPECT_TRUE(SpriteManager::instance()->sprites.empty());
    EXPECT_EQ(AreaGrid::instance()->cellType(10, 5), static_cast<int>(CellType::FREE));
}

// The area's datafile gone or cut: nothing of the area could be drawn, so the
// error screen names the file over an empty world instead of a black area
// that runs on.
TEST_F(PlayStatesTest, AreaWhoseDatafileCannotBeLoadedShowsTheErrorNamingIt)
{
    // Runs once with the datafile deleted and once with it cut to half its bytes. `forgetSaid`
    // runs each round so the message is printed again.
    const std::string whole = dir.read("data/game.dat");
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "deleted");
        fs::remove("data/game.dat");
        if (cut)
            dir.write("data/game.dat", whole.substr(0, whole.size() / 2));
        filereport::forgetSaid();
        game.nextArea = "test_01.lvl";
        game.setState(GameState::LOAD_AREA);
        testing::internal::CaptureStderr();
        tick();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(game.state, GameState::ERROR_SCREEN);
        EXPECT_EQ(game.errorMessage,
                  "Error: Could not load datafile data/game.dat\n(looked for in " + fs::current_path().string() + ")");
        EXPECT_NE(said.find("game: cannot load datafile data/game.dat (looked for in " + fs::current_path().string() +
                            "): " + (cut ? "refused: " : "No such file or directory")),
                  std::string::npos)
            << said;
        EXPECT_TRUE(SpriteManager::instance()->sprites.empty());
        EXPECT_TRUE(Scene::instance()->drawList().empty());
        EXPECT_TRUE(DialoguePanel::instance()->isClosed());
    }
}

// A sprite animation that is missing leaves its sprite invisible; the file
// is named on standard error (once, however many sprites use it).
TEST_F(PlayStatesTest, AMissingAnimationIsNamed)
{
    // The animation is needed by two loads and a restart, yet the exact match below allows a
    // single line.
    fs::remove("data/hero.ani");
    filereport::forgetSaid();
    testing::internal::CaptureStderr();
    enter("test_01.lvl");
    game.setState(GameState::RESTART_AREA);
    tick();
    enter("test_01.lvl");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "game: cannot load the animation data/hero.ani (looked for in " + fs::current_path().string() +
                        "): No such file or directory\n");
}

TEST_F(PlayStatesTest, WhileTheDialogueIsOpenTheWorldStandsStill)
{
    // The dialogue stays open: 50 ticks of RIGHT leave the hero in place, and F1, ESC and H change
    // no state.
    enter("test_01.lvl", false);
    Hero* hero = Hero::instance();
    const int startX = hero->x;
    key[KEY_RIGHT] = 1;
    for (int i = 0; i < 50; ++i)
        tick();
    key[KEY_RIGHT] = 0;
    EXPECT_EQ(hero->x, startX);
    EXPECT_FALSE(FlagManager::instance()->flags[0]) << "no trigger runs";
    for (int k : {KEY_F1, KEY_ESC, KEY_H}) {
        press(k);
        EXPECT_EQ(game.state, GameState::PLAY) << k;
    }
    EXPECT_FALSE(DialoguePanel::instance()->isClosed());
}

TEST_F(PlayStatesTest, FinishingAnAreaWithoutANumberIsAnError)
{
    // test_01 carries no world or area number, so finishing it is the bad-format error and slot 1
    // is never written.
    FlagManager::instance()->selectSlot(1);
    enter("test_01.lvl");
    walkRightUntilStateChanges();
    EXPECT_TRUE(FlagManager::instance()->flags[0]) << "the trigger opened the doors";
    EXPECT_EQ(game.state, GameState::ERROR_SCREEN);
    EXPECT_EQ(game.errorMessage, "Error: Area file bad format test_01.lvl");
    EXPECT_FALSE(dir.exists("cfg/game_1.sav"));
}

TEST_F(PlayStatesTest, FinishingAreaTenLoadsItsNextArea)
{
    // "210" is world 2, area 10, and finishing it marks `completed[1][9]` and saves slot 2.
    FlagManager::instance()->selectSlot(2);
    enter("210.lvl");
    walkRightUntilStateChanges();
    EXPECT_EQ(game.state, GameState::LOAD_AREA);
    EXPECT_EQ(game.nextArea, "test_02.lvl");
    EXPECT_TRUE(FlagManager::instance()->completed[1][9]);
    EXPECT_TRUE(dir.exists("cfg/game_2.sav"));
}

// Progress that cannot be saved is told to the player: a notice at the foot
// of the next area's frames (and of the world map's) for five seconds.
TEST_F(PlayStatesTest, ProgressThatCannotBeSavedIsToldAtTheNextAreasStart)
{
    // test_02 is 210's next area, so a copy is made for it to load. A directory in slot 2's place
    // makes the save fail with "Is a directory".
    dir.write("data/test_02.lvl", dir.read("data/test_01.lvl")); // 210's next area
    ASSERT_EQ(::mkdir("cfg/game_2.sav", 0755), 0);
    FlagManager::instance()->selectSlot(2);
    enter("210.lvl");
    Scene* scene = Scene::instance();
    // Counts the pixels in the bottom 40 rows (y 440 to 479, x 0 to 639) that match the given
    // colour.
    auto band = [scene](int colour) {
        int n = 0;
        for (int y = 440; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                n += getpixel(scene->backBuffer(), x, y) == scene->colour(colour);
        return n;
    };
    const int blueBefore = band(20);
    walkRightUntilStateChanges();
    ASSERT_EQ(game.state, GameState::LOAD_AREA);
    EXPECT_EQ(game.notice, "Your progress could not be saved:\nIs a directory");
    tick(); // the next area starts
    ASSERT_EQ(game.state, GameState::PLAY);
    // More than 640 × 20 = 12800 extra pixels of colour 20 means the band covers at least half of
    // those rows.
    EXPECT_GT(band(20), blueBefore + 640 * 20) << "the notice's band";
    EXPECT_GT(band(0), 100) << "its white text";
    // After 500 ticks the notice's counter has run out and the band is gone.
    for (int t = 0; t < 500; ++t)
        tick();
    EXPECT_EQ(game.noticeTicks, 0);
    EXPECT_LT(band(20), blueBefore + 640) << "gone after five seconds";
}

TEST_F(PlayStatesTest, FinishingAreaElevenGoesToTheWorldMapWithAnEmptyWorld)
{
    // "111" is world 1, area 11, and finishing it marks `completed[0][10]` and goes to the world
    // map. No fade-in follows, and sprites, triggers and the grid are emptied.
    FlagManager::instance()->selectSlot(3);
    enter("111.lvl");
    const int fades = fadesIn();
    walkRightUntilStateChanges();
    EXPECT_EQ(game.state, GameState::WORLD_MAP);
    EXPECT_TRUE(FlagManager::instance()->completed[0][10]);
    EXPECT_TRUE(dir.exists("cfg/game_3.sav"));
    EXPECT_EQ(fadesIn(), fades);
    EXPECT_TRUE(SpriteManager::instance()->sprites.empty());
    EXPECT_TRUE(FlagManager::instance()->triggers.empty());
    EXPECT_EQ(AreaGrid::instance()->cellType(10, 5), static_cast<int>(CellType::FREE));
}

TEST_F(PlayStatesTest, EscapeInTheTickTheDoorIsReachedStillFinishesTheArea)
{
    struct Case {
        const char* area;
        GameState next;
    } cases[] = {{"210.lvl", GameState::LOAD_AREA}, {"111.lvl", GameState::WORLD_MAP}};
    dir.write("data/test_02.lvl", dir.read("data/test_01.lvl")); // 210's next area
    for (const Case& c : cases) {
        FlagManager::instance()->selectSlot(1);
        enter(c.area);
        // The exit is reached and ESC is pressed in the same tick; the finish still wins over the
        // pause.
        AreaGrid::instance()->exitReached = true;
        press(KEY_ESC);
        EXPECT_EQ(game.state, c.next) << c.area << ": the finish was set after the pause";
        if (c.next == GameState::LOAD_AREA) {
            // On the way to the next area, the pause panel opened in this tick is still open until
            // the following tick runs the load.
            EXPECT_FALSE(PausePanel::instance()->isClosed()) << "opened in that tick";
            tick();
            EXPECT_EQ(game.state, GameState::PLAY) << c.area;
        }
        EXPECT_TRUE(PausePanel::instance()->isClosed()) << c.area << ": closed by the reset";
        EXPECT_TRUE(dir.exists("cfg/game_1.sav")) << c.area;
        // Puts the state back to PLAY so the next case starts its `enter` from the state it
        // expects.
        game.setState(GameState::PLAY);
    }
}

TEST_F(PlayStatesTest, EnteringAFinishedAreaOpensTheDoorsAndNoDialogue)
{
    // Marking world 2, area 10 as done beforehand makes the load open the doors (`flags[0]`) and
    // skip the dialogue.
    FlagManager::instance()->completed[1][9] = true;
    enter("210.lvl", false);
    EXPECT_TRUE(FlagManager::instance()->flags[0]);
    EXPECT_TRUE(DialoguePanel::instance()->isClosed());
    press(KEY_H);
    EXPECT_FALSE(DialoguePanel::instance()->isClosed()) << "H still shows it";
}

TEST_F(PlayStatesTest, EscapeWinsOverF1InTheSameTick)
{
    enter("test_01.lvl");
    // Both keys are down in the same tick; the pause must open.
    key[KEY_F1] = 1;
    key[KEY_ESC] = 1;
    tick();
    EXPECT_EQ(game.state, GameState::PAUSE);
    EXPECT_FALSE(PausePanel::instance()->isClosed());
}

TEST_F(PlayStatesTest, RestartPutsTheHeroBackAndIgnoresAKeyStillHeld)
{
    enter("test_01.lvl");
    Hero* hero = Hero::instance();
    key[KEY_RIGHT] = 1;
    for (int i = 0; i < 30; ++i)
        tick();
    key[KEY_RIGHT] = 0;
    ASSERT_NE(hero->x, AreaGrid::cellToPixelX(5));

    // ESC stays down from before the restart until after it. Because it was never seen released,
    // it does not count as a press.
    key[KEY_ESC] = 1; // held through the restart
    game.setState(GameState::RESTART_AREA);
    tick();
    EXPECT_EQ(game.state, GameState::PLAY);
    EXPECT_EQ(hero->col, 5);
    EXPECT_EQ(hero->row, 5);
    EXPECT_FALSE(FlagManager::instance()->flags[0]) << "flags back to their initial values";
    tick();
    EXPECT_EQ(game.state, GameState::PLAY) << "ESC held since before the restart is no press";
    key[KEY_ESC] = 0;
}

TEST_F(PlayStatesTest, PauseMenuChoices)
{
    // Each case closes the pause panel with a chosen result and runs one tick. The unknown values
    // 0 and 17 fall back to PLAY, and only CHANGE_LEVEL and QUIT_GAME empty the world.
    struct Case {
        int result;
        GameState next;
        bool worldEmptied;
    } cases[] = {
        {PausePanel::CONTINUE, GameState::PLAY, false},
        {PausePanel::RESTART_LEVEL, GameState::RESTART_AREA, false},
        {PausePanel::CHANGE_LEVEL, GameState::WORLD_MAP, true},
        {PausePanel::QUIT_GAME, GameState::END_SCREEN, true},
        {0, GameState::PLAY, false},
        {17, GameState::PLAY, false},
    };
    for (const Case& c : cases) {
        enter("test_01.lvl");
        press(KEY_ESC);
        ASSERT_EQ(game.state, GameState::PAUSE);
        PausePanel* pause = PausePanel::instance();
        pause->close();
        pause->resultValue = c.result;
        tick();
        EXPECT_EQ(game.state, c.next) << c.result;
        EXPECT_EQ(SpriteManager::instance()->sprites.empty(), c.worldEmptied) << c.result;
    }
}

// While paused, 30 ticks of RIGHT leave the hero where he was.
TEST_F(PlayStatesTest, PausedGameDoesNotMove)
{
    enter("test_01.lvl");
    press(KEY_ESC);
    ASSERT_EQ(game.state, GameState::PAUSE);
    const int x = Hero::instance()->x;
    key[KEY_RIGHT] = 1;
    for (int i = 0; i < 30; ++i)
        tick();
    key[KEY_RIGHT] = 0;
    EXPECT_EQ(Hero::instance()->x, x);
}

TEST_F(PlayStatesTest, TheSamePieceOfMusicPlaysOnAcrossRestartsAndAreas)
{
    enter("test_01.lvl");
    EXPECT_EQ(sound.count("play_midi"), 1);
    ASSERT_NE(sound.midi, nullptr);

    game.setState(GameState::RESTART_AREA);
    tick();
    // The count of `play_midi` calls stays at 1 after a restart and after moving to a new area,
    // because the same piece is still playing.
    EXPECT_EQ(sound.count("play_midi"), 1) << "a restart keeps the music";
    EXPECT_EQ(SoundManager::instance()->targetMidiVolume, 100);

    enter("210.lvl");
    EXPECT_EQ(sound.count("play_midi"), 1) << "the same piece, still playing, goes on";

    // With the music stopped, the next area starts it again, so the count rises to 2.
    sound.stopMidi();
    enter("111.lvl");
    EXPECT_EQ(sound.count("play_midi"), 2) << "no music playing: it starts again";
}

} // namespace
