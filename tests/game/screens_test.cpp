// The screens as tick traces: the game's state handlers run tick by tick with
// a headless Scene, the recording sound card and the generated datafiles.

#include <gtest/gtest.h>

#include "runtime/core/file_report.h"
#include "runtime/core/flag_manager.h"
#include "runtime/core/game_random.h"
#include "runtime/core/config.h"
#include "runtime/game/game.h"
#include "runtime/core/input.h"
#include "runtime/panels/save_slot_panel.h"
#include "runtime/panels/game_map_panel.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/screen_output.h"
#include "runtime/sound/sound_backend.h"
#include "runtime/sound/sound_manager.h"
#include "support/game_world.h"
#include "support/test_env.h"

#include <allegro.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The game's own configuration, as the build's tree ships it.
std::string shippedConfig()
{
    std::ifstream in(treeDir() + "/cfg/game.1", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string kNoConfigFile = "<no cfg/game.1>";

// The shipped configuration with one line's text replaced.
std::string configWith(const std::string& line, const std::string& replacement)
{
    std::string config = shippedConfig();
    const std::size_t at = config.find(line + "\n");
    if (at == std::string::npos || (at > 0 && config[at - 1] != '\n'))
        return "";
    return config.replace(at, line.size(), replacement);
}

class ScreensTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"intro.dat", "title.dat", "map.dat", "gameover.dat", "game.dat"})
            fs::copy_file(treeDir() + "/data/" + name, dir.path() + "/data/" + name,
                          fs::copy_options::overwrite_existing);
        letGoOfAllKeys();
        SoundBackend::use(&programSoundCard());
    }
    void TearDown() override
    {
        if (started)
            game.shutdown();
        SoundBackend::use(nullptr);
        letGoOfAllKeys();
    }
    // Starts the game's objects with the given configuration, in `state`
    // (kNoConfigFile: with no cfg/game.1 at all).
    void start(GameState state, const std::string& config = shippedConfig())
    {
        if (config == kNoConfigFile)
            fs::remove(dir.path() + "/cfg/game.1");
        else
            dir.write("cfg/game.1", config);
        filereport::forgetSaid();
        Scene::createHeadless();
        ASSERT_TRUE(game.init());
        started = true;
        game.setState(state);
        programSoundCard().calls.clear();
        screen().calls.clear();
    }
    RecordingScreenOutput& screen() { return *static_cast<RecordingScreenOutput*>(Scene::instance()->screenOutput()); }
    // One tick of the main loop's update, with the keys pressed on it.
    void tick(std::initializer_list<int> keys = {}) { tickGame(game, keys); }
    // Ticks until the state changes (at most n); the number of ticks run.
    int ticksUntilStateChanges(int n)
    {
        GameState s = game.state;
        for (int i = 1; i <= n; ++i) {
            tick();
            if (game.state != s)
                return i;
        }
        return -1;
    }
    int sounds(const std::string& prefix) { return programSoundCard().count(prefix); }
    bool screenCalled(const std::string& call)
    {
        auto& c = screen().calls;
        return std::find(c.begin(), c.end(), call) != c.end();
    }
    // Lit pixels of the back buffer in a band of rows.
    int litPixels(int y0, int y1)
    {
        BITMAP* bb = Scene::instance()->backBuffer();
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = 0; x < 640; ++x)
                n += getpixel(bb, x, y) != 0;
        return n;
    }
    int pixel(int x, int y) { return getpixel(Scene::instance()->backBuffer(), x, y); }
    int colour(int i) { return Scene::instance()->colour(i); }

    ScratchDir dir;
    Game game;
    bool started = false;
};

// ---------------------------------------------------------------- credits

TEST_F(ScreensTest, CreditsPlayTheSampleAtTick70AndLeaveAt161)
{
    start(GameState::CREDITS);
    tick(); // entry
    EXPECT_TRUE(screenCalled("fadeOut 8"));
    EXPECT_TRUE(screenCalled("fadeIn 64"));
    EXPECT_EQ(game.state, GameState::CREDITS);
    for (int t = 1; t < 70; ++t) {
        tick(t == 50 ? std::initializer_list<int>{KEY_ENTER} : std::initializer_list<int>{});
        ASSERT_EQ(game.state, GameState::CREDITS) << "tick " << t; // ENTER before 71 does nothing
    }
    EXPECT_EQ(sounds("start"), 0);
    EXPECT_EQ(litPixels(100, 360), 0);
    tick(); // 70
    EXPECT_EQ(sounds("start"), 1);
    EXPECT_EQ(sounds("volume 0 204"), 1); // 80 percent of 255
    EXPECT_EQ(litPixels(100, 360), 0);
    tick(); // 71: the texts
    EXPECT_GT(litPixels(105, 115), 0);
    EXPECT_GT(litPixels(340, 355), 0);
    EXPECT_EQ(ticksUntilStateChanges(200), 90); // tick 161
    EXPECT_EQ(game.state, GameState::TITLE);
    EXPECT_TRUE(screenCalled("fadeOut 2"));
}

TEST_F(ScreensTest, CreditsEnterAfterTick70GoesToTheTitle)
{
    start(GameState::CREDITS);
    for (int t = 0; t <= 80; ++t)
        tick();
    tick({KEY_SPACE});
    EXPECT_EQ(game.state, GameState::TITLE);
    EXPECT_FALSE(game.quit);
}

TEST_F(ScreensTest, CreditsEscEndsAndLeavesTheSoundAlone)
{
    start(GameState::CREDITS);
    for (int t = 0; t <= 80; ++t)
        tick();
    ASSERT_EQ(sounds("start"), 1);
    tick({KEY_ESC});
    EXPECT_TRUE(game.quit);
    // The sample plays on (released, not stopped); the rest of the cycle's
    // ticks do not touch the deleted trigger.
    EXPECT_EQ(sounds("stop"), 0);
    size_t calls = programSoundCard().calls.size();
    for (int t = 0; t < 20; ++t)
        tick();
    EXPECT_EQ(programSoundCard().calls.size(), calls);
}

TEST_F(ScreensTest, CreditsWithoutTheSampleRunSilently)
{
    // The end screen's datafile, which holds no sample (its palette named).
    std::string config = shippedConfig();
    config.replace(config.find("intro.dat"), 9, "gameover.dat");
    config.replace(config.find("INTRO_PAL"), 9, "GAMEOVER_PAL");
    start(GameState::CREDITS, config);
    for (int t = 0; t <= 100; ++t)
        tick();
    EXPECT_EQ(sounds("allocate"), 0);
    EXPECT_EQ(game.state, GameState::CREDITS);
}

// The error screen's text for a datafile that could not be loaded: the file,
// then the folder it was looked for in.
std::string datafileError(const std::string& name)
{
    return "Error: Could not load datafile data/" + name + "\n(looked for in " + fs::current_path().string() + ")";
}

TEST_F(ScreensTest, CreditsWithoutADatafileShowTheError)
{
    std::string config = shippedConfig();
    config.replace(config.find("intro.dat"), 9, "missing.dat");
    start(GameState::CREDITS, config);
    testing::internal::CaptureStderr();
    tick();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(game.state, GameState::ERROR_SCREEN);
    EXPECT_EQ(game.errorMessage, datafileError("missing.dat"));
    EXPECT_EQ(said, "game: cannot load datafile data/missing.dat (looked for in " + fs::current_path().string() +
                        "): No such file or directory\n");
}

// A cut or damaged copy of a screen's datafile counts as one that cannot be
// loaded: the credits show the error, the other screens run on with nothing of
// the file drawn or played (Allegro's loader crashed on all of these).
void damageDatafile(const std::string& path, bool cut)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream raw;
    raw << in.rdbuf();
    std::string bytes = raw.str();
    in.close();
    if (cut)
        bytes.resize(bytes.size() / 2);
    else
        for (size_t i = 8; i < 72 && i < bytes.size(); ++i)
            bytes[i] = char(0xFF);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(ScreensTest, CreditsWithADamagedDatafileShowTheError)
{
    for (bool cut : {true, false}) {
        fs::copy_file(treeDir() + "/data/intro.dat", dir.path() + "/data/intro.dat",
                      fs::copy_options::overwrite_existing);
        damageDatafile(dir.path() + "/data/intro.dat", cut);
        start(GameState::CREDITS);
        tick();
        EXPECT_EQ(Scene::instance()->datafile(), nullptr);
        EXPECT_EQ(game.state, GameState::ERROR_SCREEN);
        EXPECT_EQ(game.errorMessage, datafileError("intro.dat"));
        for (int t = 0; t < 20; ++t)
            tick();
        EXPECT_EQ(sounds("allocate"), 0);
        game.shutdown();
        started = false;
    }
}

// A broken install: each screen whose datafile cannot be loaded shows the
// error screen naming the file (it used to run on black, ENTER choosing
// blindly), says so on standard error, plays nothing, and ends the game.
TEST_F(ScreensTest, EachScreenWhoseDatafileCannotBeLoadedShowsTheErrorNamingIt)
{
    enum Damage { CUT, DELETED, TYPO };
    const struct {
        const char* file;
        Damage damage;
        GameState state;
        const char* reason; // the end of the line on standard error
    } cases[] = {
        {"title.dat", CUT, GameState::TITLE, "refused: "},
        {"title.dat", DELETED, GameState::TITLE, "No such file or directory"},
        {"titel.dat", TYPO, GameState::TITLE, "No such file or directory"},
        {"map.dat", CUT, GameState::WORLD_MAP, "refused: "},
        {"map.dat", DELETED, GameState::WORLD_MAP, "No such file or directory"},
        {"gameover.dat", CUT, GameState::END_SCREEN, "refused: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        for (const char* name : {"title.dat", "map.dat", "gameover.dat"})
            fs::copy_file(treeDir() + "/data/" + name, dir.path() + "/data/" + name,
                          fs::copy_options::overwrite_existing);
        std::string config = shippedConfig();
        if (c.damage == CUT)
            damageDatafile(dir.path() + "/data/" + c.file, true);
        else if (c.damage == DELETED)
            fs::remove(dir.path() + "/data/" + c.file);
        else
            config.replace(config.find("title.dat"), 9, c.file);
        start(c.state, config);
        testing::internal::CaptureStderr();
        tick();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(game.state, GameState::ERROR_SCREEN);
        EXPECT_EQ(game.errorMessage, datafileError(c.file));
        EXPECT_EQ(said.rfind("game: cannot load datafile data/" + std::string(c.file) + " (looked for in " +
                                 fs::current_path().string() + "): " + c.reason,
                             0),
                  0u)
            << said;
        int t = 0;
        while (!game.quit && t < 600) {
            tick();
            ++t;
        }
        EXPECT_TRUE(game.quit) << "the error screen ends the game";
        EXPECT_EQ(sounds("play_midi"), 0);
        EXPECT_EQ(sounds("allocate"), 0);
        game.shutdown();
        started = false;
    }
}

// The save-slot chooser draws its boxes with the title's datafile: without
// it, the error names the file the title could not load.
TEST_F(ScreensTest, SaveSlotsWithoutTheTitlesDatafileShowTheError)
{
    damageDatafile(dir.path() + "/data/title.dat", true);
    start(GameState::SAVE_SLOTS);
    Scene::instance()->loadDatafile("title.dat");
    tick();
    EXPECT_EQ(game.state, GameState::ERROR_SCREEN);
    EXPECT_EQ(game.errorMessage, datafileError("title.dat"));
    EXPECT_TRUE(SaveSlotPanel::instance()->isClosed()) << "no slot is chosen blindly";
}

// The error screen draws each line of its text in Allegro's font, the second
// (the folder) under the first.
TEST_F(ScreensTest, ErrorScreenShowsEveryLineOfItsText)
{
    start(GameState::ERROR_SCREEN);
    game.errorMessage = "Error: first\n(second)";
    tick();
    Scene* scene = Scene::instance();
    BITMAP* expected = create_bitmap_ex(8, 640, 480);
    clear_to_color(expected, 0);
    textout_centre_ex(expected, ::font, "Error: first", 320, 200, scene->colour(0), -1);
    textout_centre_ex(expected, ::font, "(second)", 320, 212, scene->colour(0), -1);
    int differ = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            differ += getpixel(expected, x, y) != getpixel(scene->backBuffer(), x, y);
    destroy_bitmap(expected);
    EXPECT_EQ(differ, 0);
}

// A game killed while it wrote a slot left the slot's temporary file beside
// it: start-up removes those of the four slots, and only those.
TEST_F(ScreensTest, StartUpRemovesWhatKilledSlotSavesLeft)
{
    dir.write("cfg/game_1.sav.tmp-Ab12Cd", "half");
    dir.write("cfg/game_4.sav.tmp-zzzzzz", "half");
    dir.write("cfg/game_5.sav.tmp-Ab12Cd", "not a slot of ours");
    dir.write("cfg/notes.txt.tmp-Ab12Cd", "someone else's");
    start(GameState::CREDITS);
    EXPECT_FALSE(dir.exists("cfg/game_1.sav.tmp-Ab12Cd"));
    EXPECT_FALSE(dir.exists("cfg/game_4.sav.tmp-zzzzzz"));
    EXPECT_TRUE(dir.exists("cfg/game_5.sav.tmp-Ab12Cd"));
    EXPECT_TRUE(dir.exists("cfg/notes.txt.tmp-Ab12Cd"));
}

// ---------------------------------------------------------------- configuration typos

// A misspelt key in cfg/game.1, a misspelt palette or font name, a binary or
// missing cfg/game.1: standard error and the error screen name the file, the
// key and the name that was not found (these used to give a black screen or
// Allegro's own font without a word), and the game ends as after any error.
TEST_F(ScreensTest, ConfigurationTyposAreNamedOnStandardErrorAndTheErrorScreen)
{
    const std::string folder = fs::current_path().string();
    std::string binary;
    {
        std::ifstream in(treeDir() + "/data/intro.dat", std::ios::binary);
        std::ostringstream raw;
        raw << in.rdbuf();
        binary = raw.str();
    }
    const struct {
        const char* what;
        std::string config;
        GameState state;
        std::string screen; // the error screen's lines above the folder's
        std::string said;   // standard error's line, before " (looked for in"
        std::string why;    // and after "): "
    } cases[] = {
        {"misspelt title palette", configWith("TITLE_PAL=TITLE_PAL", "TITLE_PAL=TITLE_PALL"), GameState::TITLE,
         "Error: no palette TITLE_PALL in data/title.dat\nnamed by TITLE_PAL in cfg/game.1",
         "cannot find the palette TITLE_PALL (TITLE_PAL in cfg/game.1) in data/title.dat", "no palette of that name"},
        {"misspelt credits palette", configWith("INTRO_MENU_PAL=INTRO_PAL", "INTRO_MENU_PAL=INTRO-PAL"),
         GameState::CREDITS, "Error: no palette INTRO-PAL in data/intro.dat\nnamed by INTRO_MENU_PAL in cfg/game.1",
         "cannot find the palette INTRO-PAL (INTRO_MENU_PAL in cfg/game.1) in data/intro.dat",
         "no palette of that name"},
        {"misspelt map palette", configWith("MAP_SELECT_PAL=MAP_PAL", "MAP_SELECT_PAL=MAPPAL"), GameState::WORLD_MAP,
         "Error: no palette MAPPAL in data/map.dat\nnamed by MAP_SELECT_PAL in cfg/game.1",
         "cannot find the palette MAPPAL (MAP_SELECT_PAL in cfg/game.1) in data/map.dat", "no palette of that name"},
        {"misspelt font", configWith("GAME_FONT=GAME_FONT", "GAME_FONT=GAME_FNT"), GameState::END_SCREEN,
         "Error: no font GAME_FNT in data/gameover.dat\nnamed by GAME_FONT in cfg/game.1",
         "cannot find the font GAME_FNT (GAME_FONT in cfg/game.1) in data/gameover.dat", "no font of that name"},
        {"a palette named for the font", configWith("GAME_FONT=GAME_FONT", "GAME_FONT=TITLE_PAL"), GameState::TITLE,
         "Error: no font TITLE_PAL in data/title.dat\nnamed by GAME_FONT in cfg/game.1",
         "cannot find the font TITLE_PAL (GAME_FONT in cfg/game.1) in data/title.dat", "no font of that name"},
        {"misspelt title key", configWith("TITLE_DAT=title.dat", "TITEL_DAT=title.dat"), GameState::TITLE,
         "Error: no key TITLE_DAT in cfg/game.1", "cannot find the key TITLE_DAT in cfg/game.1", "no such key"},
        {"misspelt credits key", configWith("INTRO_MENU_DAT=intro.dat", "INTRO_MENU_DATA=intro.dat"),
         GameState::CREDITS, "Error: no key INTRO_MENU_DAT in cfg/game.1",
         "cannot find the key INTRO_MENU_DAT in cfg/game.1", "no such key"},
        {"font key missing on the save slots", configWith("GAME_FONT=GAME_FONT", "GAMEFONT=GAME_FONT"),
         GameState::SAVE_SLOTS, "Error: no key GAME_FONT in cfg/game.1", "cannot find the key GAME_FONT in cfg/game.1",
         "no such key"},
        {"binary configuration", binary, GameState::CREDITS,
         "Error: no key INTRO_MENU_DAT in cfg/game.1 (not a text file)",
         "cannot find the key INTRO_MENU_DAT in cfg/game.1", "not a text file"},
        {"no configuration", kNoConfigFile, GameState::CREDITS,
         "Error: no key INTRO_MENU_DAT in cfg/game.1 (No such file or directory)",
         "cannot find the key INTRO_MENU_DAT in cfg/game.1", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.config.empty());
        start(c.state, c.config);
        if (c.state == GameState::SAVE_SLOTS)
            Scene::instance()->loadDatafile("title.dat");
        testing::internal::CaptureStderr();
        tick();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(game.state, GameState::ERROR_SCREEN);
        EXPECT_EQ(game.errorMessage, c.screen + "\n(looked for in " + folder + ")");
        EXPECT_NE(said.find("game: " + c.said + " (looked for in " + folder + "): " + c.why + "\n"), std::string::npos)
            << said;
        tick(); // the error screen's entry: its lines in Allegro's font
        EXPECT_GT(litPixels(200, 207), 0);
        EXPECT_GT(litPixels(212, 219), 0);
        int t = 0;
        while (!game.quit && t < 600) {
            tick();
            ++t;
        }
        EXPECT_TRUE(game.quit) << "the error screen ends the game";
        EXPECT_EQ(sounds("play_midi"), 0);
        game.shutdown();
        started = false;
    }
}

// Music the configuration names but the datafile does not hold, or no
// music key at all: said on standard error; the screen goes on, silent.
TEST_F(ScreensTest, MusicThatCannotBeFoundIsSaidAndTheScreenGoesOnSilent)
{
    const std::string folder = fs::current_path().string();
    const struct {
        std::string config;
        GameState state;
        std::string said;
    } cases[] = {
        {configWith("TITLE_MIDI=TITLE_TUNE", "TITLE_MIDI=TITLE_TUNA"), GameState::TITLE,
         "game: cannot find the music TITLE_TUNA (TITLE_MIDI in cfg/game.1) in data/title.dat (looked for in " +
             folder + "): no music of that name; none plays\n"},
        {configWith("MAP_SELECT_MIDI=MAP_TUNE", "MAP_SELECT_TUNE=MAP_TUNE"), GameState::WORLD_MAP,
         "game: cannot find the key MAP_SELECT_MIDI in cfg/game.1 (looked for in " + folder +
             "): no such key; no music plays\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        start(c.state, c.config);
        testing::internal::CaptureStderr();
        for (int t = 0; t <= 130; ++t)
            tick();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(game.state, c.state);
        EXPECT_EQ(sounds("play_midi"), 0);
        game.shutdown();
        started = false;
    }
}

// ---------------------------------------------------------------- title

TEST_F(ScreensTest, TitleBurstsAtTick120ThenFramesAndWaitsForEnter)
{
    // The title draws in the game's frame: each tick here is followed by it.
    const auto tick = [this](std::initializer_list<int> keys = {}) {
        tickGame(game, keys);
        game.draw();
    };
    start(GameState::TITLE);
    tick(); // entry
    EXPECT_TRUE(screenCalled("fadeIn 64"));
    tick({KEY_ENTER}); // still assembling: nothing
    for (int n = 2; n <= 120; ++n)
        tick();
    EXPECT_EQ(sounds("play_midi"), 0);
    EXPECT_NE(pixel(600, 460), colour(20));
    tick(); // 121: the burst and the music
    EXPECT_EQ(sounds("play_midi"), 1);
    tick(); // 122: the dark blue background
    EXPECT_EQ(pixel(600, 460), colour(20));
    for (int n = 123; n <= 126; ++n)
        tick();
    EXPECT_NE(pixel(6, 240), colour(2));
    tick(); // 127: the grey frame
    EXPECT_EQ(pixel(6, 240), colour(2));
    EXPECT_EQ(pixel(2, 240), colour(2));
    for (int n = 128; n <= 132; ++n)
        tick();
    EXPECT_EQ(pixel(2, 240), colour(13)); // the brown frame on top
    EXPECT_EQ(pixel(6, 240), colour(2));
    for (int n = 133; n <= 400; ++n)
        tick();
    EXPECT_EQ(game.state, GameState::TITLE); // the early ENTER did nothing
    // The texts and pictures while the mosaic is complete.
    EXPECT_GT(litPixels(200, 250), 0);

    tick({KEY_ENTER});
    int n = ticksUntilStateChanges(200);
    EXPECT_GT(n, 0);
    EXPECT_EQ(game.state, GameState::SAVE_SLOTS);
    EXPECT_EQ(sounds("play_midi"), 1);
}

TEST_F(ScreensTest, TitleSaveSlotsAndMapDrawTheSameFramesWithTheFrameCachesOffAndOn)
{
    // The same road twice from the same random numbers: the title to its
    // burst and dispersal, the save slots chosen, the map walked; once drawn
    // with Allegro alone, once with the frame caches and the kept texts and
    // pictures. Every frame (the tick's drawing and the game's frame) must
    // come out the same.
    auto road = [&](bool caches) {
        for (int slot = 1; slot <= 4; ++slot)
            fs::remove(dir.path() + "/cfg/game_" + std::to_string(slot) + ".sav");
        start(GameState::TITLE);
        seedGameRandom(21); // after the start-up's own seed
        Scene::instance()->setFrameCaches(caches);
        std::vector<uint64_t> frames;
        std::vector<GameState> states;
        for (int n = 0; n < 1400 && game.state != GameState::END_SCREEN; ++n) {
            int k = 0;
            if (game.state == GameState::TITLE && n == 700)
                k = KEY_ENTER;
            if (game.state == GameState::SAVE_SLOTS && n % 40 == 0) {
                static const int slotKeys[] = {KEY_RIGHT, KEY_DEL, KEY_RIGHT, KEY_LEFT, KEY_ENTER};
                k = slotKeys[(n / 40) % 5];
            }
            if (game.state == GameState::WORLD_MAP && n % 30 == 0) {
                static const int mapKeys[] = {KEY_UP, KEY_RIGHT, KEY_DOWN, KEY_LEFT, KEY_UP, KEY_UP, KEY_ESC};
                k = mapKeys[(n / 30) % 7];
            }
            if (k)
                tick({k});
            else
                tick();
            game.draw();
            // FNV-1a of the back buffer.
            BITMAP* bb = Scene::instance()->backBuffer();
            uint64_t h = 1469598103934665603ull;
            for (int y = 0; y < bb->h; ++y)
                for (int x = 0; x < bb->w; ++x)
                    h = (h ^ bb->line[y][x]) * 1099511628211ull;
            frames.push_back(h);
            states.push_back(game.state);
        }
        Scene::instance()->setFrameCaches(true);
        game.shutdown();
        started = false;
        return std::make_pair(frames, states);
    };
    const auto plain = road(false);
    const auto cached = road(true);
    ASSERT_EQ(plain.second, cached.second);
    for (GameState s : {GameState::TITLE, GameState::SAVE_SLOTS, GameState::WORLD_MAP, GameState::END_SCREEN})
        EXPECT_NE(std::find(plain.second.begin(), plain.second.end(), s), plain.second.end()) << static_cast<int>(s);
    int mismatches = 0;
    for (size_t n = 0; n < plain.first.size(); ++n)
        if (plain.first[n] != cached.first[n] && mismatches++ < 5)
            ADD_FAILURE() << "frame " << n << " in state " << static_cast<int>(plain.second[n]) << " differs";
    EXPECT_EQ(mismatches, 0);
}

TEST_F(ScreensTest, TitleMusicOnlyWhenTheDatafileHoldsIt)
{
    std::string config = shippedConfig();
    config.replace(config.find("TITLE_TUNE"), 10, "NO_SUCH_TUNE");
    start(GameState::TITLE, config);
    for (int n = 0; n <= 130; ++n)
        tick();
    EXPECT_EQ(sounds("play_midi"), 0);
}

// The screens' music percents from the configuration are held within 0 to
// 100 where they are read (a huge negative one overflowed the volume); -1
// leaves the percent as it was.
TEST_F(ScreensTest, MusicPercentsFromTheConfigurationStayInRange)
{
    struct Case {
        const char* key;
        GameState state;
        const char* value;
        int percent;
    };
    const Case cases[] = {
        {"TITLE_MIDI_VOLUME", GameState::TITLE, "60", 60},
        {"TITLE_MIDI_VOLUME", GameState::TITLE, "150", 100},
        {"TITLE_MIDI_VOLUME", GameState::TITLE, "-40", 0},
        {"TITLE_MIDI_VOLUME", GameState::TITLE, "-2147483648", 0},
        {"TITLE_MIDI_VOLUME", GameState::TITLE, "-1", 100},
        {"MAP_SELECT_MIDI_VOLUME", GameState::WORLD_MAP, "-7", 0},
        {"MAP_SELECT_MIDI_VOLUME", GameState::WORLD_MAP, "99999999999", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        std::string config = shippedConfig();
        const std::size_t at = config.find(std::string("\n") + c.key + "=");
        ASSERT_NE(at, std::string::npos);
        const std::size_t end = config.find('\n', at + 1);
        config.replace(at, end - at, std::string("\n") + c.key + "=" + c.value);
        start(c.state, config);
        tick();
        SoundManager* sound = SoundManager::instance();
        EXPECT_EQ(sound->musicVolumePercent, c.percent);
        EXPECT_GE(programSoundCard().midiVolume, 0);
        EXPECT_LE(programSoundCard().midiVolume, 255);
        game.shutdown();
        started = false;
    }
}

TEST_F(ScreensTest, TitleEscOnTheEntryTickEnds)
{
    start(GameState::TITLE);
    tick({KEY_ESC});
    EXPECT_TRUE(game.quit);
    for (int n = 0; n < 130; ++n) // the cycle's remaining ticks
        tick();
    EXPECT_EQ(game.state, GameState::TITLE);
    EXPECT_EQ(sounds("play_midi"), 0);
}

// ---------------------------------------------------------------- save slots and map

TEST_F(ScreensTest, SaveSlotsLeadToTheWorldMapWhichLoadsTheChosenWorld)
{
    start(GameState::SAVE_SLOTS);
    Scene::instance()->loadDatafile("title.dat");
    tick(); // entry
    SaveSlotPanel* slots = SaveSlotPanel::instance();
    ASSERT_NE(slots, nullptr);
    EXPECT_FALSE(slots->isClosed());
    EXPECT_EQ(pixel(320, 20), colour(20));
    EXPECT_EQ(pixel(1, 1), colour(13));
    for (int t = 0; t < 40; ++t)
        tick();
    tick({KEY_ENTER});
    EXPECT_EQ(slots->result(), 1);
    int n = ticksUntilStateChanges(200);
    EXPECT_GT(n, 0);
    EXPECT_EQ(game.state, GameState::WORLD_MAP);
    EXPECT_EQ(SoundManager::instance()->midiVolume, 80);     // ducked
    EXPECT_TRUE(fs::exists(dir.path() + "/cfg/game_1.sav")); // a new game in slot 1

    tick(); // map entry
    EXPECT_EQ(Scene::instance()->datafileName(), "map.dat");
    EXPECT_EQ(sounds("play_midi"), 1);
    GameMapPanel* map = GameMapPanel::instance();
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->isClosed());
    tick({KEY_UP});
    tick({KEY_ENTER});
    EXPECT_EQ(game.state, GameState::LOAD_AREA);
    EXPECT_EQ(game.nextArea, "201.lvl");
}

TEST_F(ScreensTest, WorldMapEscShowsTheEndScreenWhichEndsAfter300Ticks)
{
    start(GameState::WORLD_MAP);
    tick();
    tick();
    tick({KEY_ESC});
    EXPECT_EQ(game.state, GameState::END_SCREEN);
    EXPECT_TRUE(GameMapPanel::instance()->isClosed());

    tick(); // end screen entry
    EXPECT_EQ(Scene::instance()->datafileName(), "gameover.dat");
    EXPECT_GT(litPixels(195, 240), 0);
    for (int t = 1; t <= 300; ++t) {
        tick();
        ASSERT_FALSE(game.quit) << "tick " << t;
    }
    tick();
    EXPECT_TRUE(game.quit);
}

TEST_F(ScreensTest, WorldMapResultOutsideTheWorldsIsAnError)
{
    start(GameState::WORLD_MAP);
    game.nextArea = "305.lvl";
    tick();
    GameMapPanel::instance()->close(); // closed with no choice
    tick();
    EXPECT_EQ(game.state, GameState::ERROR_SCREEN);
    EXPECT_EQ(game.errorMessage, "Error: Could not open area file 305.lvl");
}

// The damaged slot of a world 1 finished with a bad checksum: it used to show
// as NEW and be written over without a word. Standard error names the file
// and the reason; ENTER asks under the boxes; ENTER again starts a new game
// there, keeping the damaged file beside it.
TEST_F(ScreensTest, ADamagedSlotIsNamedAskedAboutAndKeptBesideTheNewOne)
{
    std::string areas(66, 'F');
    for (int i = 0; i < 11; ++i)
        areas[i] = 'T';
    const std::string damaged = areas + "0000";
    dir.write("cfg/game_1.sav", damaged);
    start(GameState::SAVE_SLOTS);
    // As the title leaves them.
    Scene::instance()->loadDatafile("title.dat");
    ASSERT_TRUE(Scene::instance()->setPaletteByName("TITLE_PAL"));
    testing::internal::CaptureStderr();
    tick(); // entry
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "game: cannot read the save slot cfg/game_1.sav (looked for in " +
                                                          fs::current_path().string() +
                                                          "): damaged: its checksum does not match its areas\n");
    SaveSlotPanel* slots = SaveSlotPanel::instance();
    EXPECT_TRUE(slots->damaged[0]);
    // White pixels of the question's band, and of its ends within the frame.
    auto questionPixels = [&](int x0, int x1) {
        game.draw();
        int n = 0;
        for (int y = 360; y <= 420; ++y)
            for (int x = x0; x <= x1; ++x)
                n += pixel(x, y) == colour(0);
        return n;
    };
    for (int t = 0; t < 40; ++t)
        tick();
    EXPECT_EQ(questionPixels(0, 639), 0);
    tick({KEY_ENTER});
    EXPECT_EQ(game.state, GameState::SAVE_SLOTS);
    EXPECT_EQ(slots->phase, SaveSlotPanel::CHOOSING) << "asked, not taken";
    EXPECT_GT(questionPixels(0, 639), 0);
    EXPECT_EQ(questionPixels(0, 7) + questionPixels(632, 639), 0) << "the question fits inside the frame";
    EXPECT_EQ(dir.read("cfg/game_1.sav"), damaged);
    tick({KEY_ENTER});
    EXPECT_GT(ticksUntilStateChanges(200), 0);
    EXPECT_EQ(game.state, GameState::WORLD_MAP);
    EXPECT_EQ(dir.read("cfg/game_1.sav.damaged"), damaged);
    EXPECT_EQ(FlagManager::instance()->slotPercent(1), 0) << "a new game";
    EXPECT_TRUE(game.notice.empty());
}

// ---------------------------------------------------------------- end and error

TEST_F(ScreensTest, EndAndErrorScreensQuitOnKeysOrTime)
{
    struct Case {
        GameState state;
        int key;         // pressed on the tick after the entry; 0: none
        int quitsOnTick; // counting the entry tick as 1
    };
    const Case cases[] = {
        {GameState::ERROR_SCREEN, 0, 501},       {GameState::ERROR_SCREEN, KEY_ESC, 2},
        {GameState::ERROR_SCREEN, KEY_SPACE, 2}, {GameState::END_SCREEN, 0, 302},
        {GameState::END_SCREEN, KEY_ENTER, 2},
    };
    for (const Case& c : cases) {
        if (started)
            game.shutdown();
        start(c.state);
        game.errorMessage = "Error: Could not open area file x.lvl";
        int t = 0;
        while (!game.quit && t < 1000) {
            ++t;
            if (t == 2 && c.key)
                tick({c.key});
            else
                tick();
        }
        EXPECT_EQ(t, c.quitsOnTick) << int(c.state) << " key " << c.key;
    }
    // The error text is drawn every tick.
    game.shutdown();
    start(GameState::ERROR_SCREEN);
    game.errorMessage = "Error: Could not open area file x.lvl";
    tick();
    EXPECT_GT(litPixels(200, 207), 0);
    EXPECT_TRUE(screenCalled("fadeIn 8"));
}

// ---------------------------------------------------------------- configuration and datafiles

TEST_F(ScreensTest, ConfigurationNamesWhatTheDatafilesHold)
{
    const std::string text = shippedConfig();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\r'), std::string::npos); // LF line ends
    EXPECT_EQ(text.back(), '\n');
    start(GameState::CREDITS, text);
    Config& config = *Config::instance();

    // Each screen's datafile key, then the objects it must hold: by the key
    // that names them, or by their own name.
    struct Object {
        const char* key; // nullptr: `name` is the object's own name
        const char* name;
        int type;
    };
    struct Datafile {
        const char* key;
        std::vector<Object> objects;
    };
    const Object font = {"GAME_FONT", nullptr, DAT_FONT};
    const std::vector<Datafile> datafiles = {
        {"INTRO_MENU_DAT", {font, {"INTRO_MENU_PAL", nullptr, DAT_PALETTE}, {nullptr, "GAME_SAMPLE_08", DAT_SAMPLE}}},
        {"TITLE_DAT",
         {font,
          {"TITLE_PAL", nullptr, DAT_PALETTE},
          {"TITLE_MIDI", nullptr, DAT_MIDI},
          {nullptr, "GAME_TITLE", DAT_BITMAP},
          {nullptr, "GAME_PRESS_ENTER", DAT_BITMAP},
          {nullptr, "HERO_07", DAT_BITMAP},
          {nullptr, "GAME_SAVE_1A", DAT_BITMAP},
          {nullptr, "GAME_SAVE_1B", DAT_BITMAP},
          {nullptr, "GAME_SAVE_2A", DAT_BITMAP},
          {nullptr, "GAME_SAVE_2B", DAT_BITMAP},
          {nullptr, "GAME_SAVE_3A", DAT_BITMAP},
          {nullptr, "GAME_SAVE_3B", DAT_BITMAP},
          {nullptr, "GAME_SAVE_4A", DAT_BITMAP},
          {nullptr, "GAME_SAVE_4B", DAT_BITMAP}}},
        {"MAP_SELECT_DAT",
         {font,
          {"MAP_SELECT_PAL", nullptr, DAT_PALETTE},
          {"MAP_SELECT_MIDI", nullptr, DAT_MIDI},
          {nullptr, "GAME_MAP_BACK", DAT_BITMAP},
          {nullptr, "GAME_MAP", DAT_BITMAP},
          {nullptr, "GAME_MAP_LOCK", DAT_BITMAP},
          {nullptr, "GAME_MAP_FLAG", DAT_BITMAP}}},
        {"GAME_OVER_DAT", {font, {"GAME_OVER_PAL", nullptr, DAT_PALETTE}}},
    };
    Scene& scene = *Scene::instance();
    for (const Datafile& d : datafiles) {
        std::string file;
        ASSERT_TRUE(config.getString(d.key, file)) << d.key;
        scene.loadDatafile(file);
        ASSERT_NE(scene.datafile(), nullptr) << d.key << " = " << file;
        for (const Object& o : d.objects) {
            std::string name = o.name ? o.name : "";
            if (o.key) {
                ASSERT_TRUE(config.getString(o.key, name)) << o.key;
            }
            EXPECT_NE(scene.datafileIndexByName(name.c_str(), o.type), -1) << file << ": " << name;
        }
    }
    for (const char* key : {"TITLE_MIDI_VOLUME", "MAP_SELECT_MIDI_VOLUME", "MIDI_VOLUME", "SAMPLE_VOLUME"}) {
        int value = -1;
        EXPECT_TRUE(config.getInt(key, value)) << key;
        EXPECT_GE(value, 0) << key;
        EXPECT_LE(value, 255) << key;
    }
}

// The texts use '+' as a small spacer ("World 1+++: Orba Temple"): in the
// game font of every datafile that shows text it draws nothing and is
// narrower than a letter.
TEST_F(ScreensTest, GameFontDrawsPlusAsANarrowBlank)
{
    start(GameState::CREDITS);
    Scene& scene = *Scene::instance();
    BITMAP* bmp = create_bitmap_ex(8, 64, 32);
    for (const char* file : {"intro.dat", "title.dat", "map.dat", "gameover.dat", "game.dat"}) {
        scene.loadDatafile(file);
        FONT* f = scene.fontAt(scene.datafileIndexByName("GAME_FONT", DAT_FONT));
        ASSERT_NE(f, nullptr) << file;
        EXPECT_GT(text_length(f, "+"), 0) << file;
        EXPECT_LT(text_length(f, "+"), text_length(f, "A")) << file;
        EXPECT_LT(text_length(f, "+"), text_length(f, " ")) << file;
        auto lit = [&](const char* text) {
            clear_to_color(bmp, 0);
            textout_ex(bmp, f, text, 0, 0, 7, -1);
            int n = 0;
            for (int y = 0; y < bmp->h; ++y)
                for (int x = 0; x < bmp->w; ++x)
                    n += getpixel(bmp, x, y) != 0;
            return n;
        };
        EXPECT_EQ(lit("+++"), 0) << file;
        EXPECT_GT(lit("A"), 0) << file;
        // The caption widths stay on the screen.
        EXPECT_LT(text_length(f, "Please Select A Level+++.+++.+++."), 640) << file;
    }
    destroy_bitmap(bmp);
}

} // namespace
