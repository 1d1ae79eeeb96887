// Checks over the whole shipped data set: every area, texture file and
// animated-texture file reads and writes back unchanged, and every datafile
// object that the configuration, an area, a texture or an animation names
// exists with the right type in the datafile it is looked up in.

#include <gtest/gtest.h>

#include <allegro.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/config.h"
#include "runtime/game/game.h"
#include "runtime/core/input.h"
#include "runtime/panels/panel_manager.h"
#include "runtime/scene/animated_texture.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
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

std::string cfgValue(const char* key)
{
    std::string v;
    Config::instance()->getString(key, v);
    return v;
}

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> sourceFiles(const std::string& extension)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(SOURCE_DIR) / "assets/data"))
        if (e.path().extension() == extension)
            names.insert(e.path().filename().string());
    return {names.begin(), names.end()};
}

// What a text file asks of a datafile: picture pieces "[ NAME x y FLIP ]" and
// the samples of animation sound sets "... PLAYS NAME".
std::set<std::string> piecesNamedIn(const std::string& text)
{
    static const std::regex piece(R"(\[\s+([A-Za-z][A-Za-z0-9_]*)\s+-?\d+\s+-?\d+\s+[A-Z]+\s+\])");
    std::set<std::string> names;
    for (std::sregex_iterator it(text.begin(), text.end(), piece), end; it != end; ++it)
        names.insert((*it)[1]);
    return names;
}

std::set<std::string> wordsAfter(const std::string& text, const std::string& keyword)
{
    std::istringstream in(text);
    std::set<std::string> names;
    std::string w;
    while (in >> w)
        if (w == keyword && in >> w)
            names.insert(w);
    return names;
}

// The files of the animated-texture references: "@@@@ x y layer start FILE".
std::set<std::string> referencedFiles(const std::string& text)
{
    std::istringstream in(text);
    std::set<std::string> names;
    std::string w;
    while (in >> w)
        if (w == "@@@@" && in >> w >> w >> w >> w >> w)
            names.insert(w);
    return names;
}

// The sample of each FLAG / TIMER sound trigger line of an area: the word after
// the closing bracket.
std::set<std::string> triggerSamples(const std::string& text)
{
    std::set<std::string> names;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string first, w;
        if (!(in >> first) || (first != "FLAG" && first != "TIMER"))
            continue;
        while (in >> w && w != "]") {
        }
        if (in >> w)
            names.insert(w);
    }
    return names;
}

class DatasetTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& e : fs::directory_iterator(fs::path(treeDir()) / "data"))
            if (e.is_regular_file())
                fs::copy_file(e.path(), fs::path("data") / e.path().filename(), fs::copy_options::overwrite_existing);
        for (const auto& e : fs::directory_iterator(fs::path(SOURCE_DIR) / "assets/data"))
            if (e.is_regular_file())
                fs::copy_file(e.path(), fs::path("data") / e.path().filename(), fs::copy_options::overwrite_existing);
        fs::copy_file(fs::path(SOURCE_DIR) / "assets/cfg/game.1", "cfg/game.1", fs::copy_options::overwrite_existing);
        ASSERT_TRUE(startHeadlessGame(game));
        SoundBackend::use(&sound);
        game.saveName = "output.txt";
    }
    void TearDown() override
    {
        game.shutdown();
        SoundBackend::use(nullptr);
    }

    // Every name must be an object of `type` in `datafile`.
    void expectObjects(const std::string& datafile, const std::set<std::string>& names, int type,
                       const std::string& namedBy)
    {
        Scene* scene = Scene::instance();
        scene->loadDatafile(datafile);
        for (const std::string& n : names)
            EXPECT_GE(scene->datafileIndexByName(n.c_str(), type), 0)
                << namedBy << " names " << n << ", missing from " << datafile;
    }

    ScratchDir dir;
    RecordingSoundBackend sound;
    Game game;
};

// The game's own areas: the numbered ones the world map and NEXT_FILE lead to.
std::vector<std::string> gameAreas()
{
    std::vector<std::string> areas;
    for (const std::string& name : sourceFiles(".lvl"))
        if (name[0] >= '1' && name[0] <= '9')
            areas.push_back(name);
    return areas;
}

TEST_F(DatasetTest, EveryAreaReadsAndWritesBackUnchanged)
{
    const std::vector<std::string> areas = gameAreas();
    ASSERT_FALSE(areas.empty());
    for (const std::string& name : areas) {
        game.resetWorld();
        game.nextArea = name;
        ASSERT_TRUE(game.loadArea()) << name;
        ASSERT_TRUE(game.saveArea()) << name;
        const std::string written = dir.read("data/output.txt");
        EXPECT_EQ(written, readFile(fs::path(SOURCE_DIR) / "assets/data" / name))
            << name << " as the writer writes it:\n"
            << written;
    }
}

TEST_F(DatasetTest, EveryTextureAndAnimatedTextureFileWritesBackUnchanged)
{
    for (const std::string& name : sourceFiles(".txt")) {
        Texture texture;
        ASSERT_TRUE(loadTextureFile(name, texture, nullptr)) << name;
        ASSERT_TRUE(saveTextureFile("copy.txt", texture)) << name;
        EXPECT_EQ(dir.read("data/copy.txt"), readFile(fs::path(SOURCE_DIR) / "assets/data" / name)) << name;
    }
    for (const std::string& name : sourceFiles(".txa")) {
        const std::string text = readFile(fs::path(SOURCE_DIR) / "assets/data" / name);
        std::istringstream in(text);
        AnimatedTexture animated;
        animated.load(in, nullptr);
        std::ostringstream out;
        ASSERT_TRUE(animated.save(out, 0)) << name;
        EXPECT_EQ(out.str(), text) << name;
    }
}

// The configuration's datafiles, each with the palette, font and tune that
// the screens look up in it.
TEST_F(DatasetTest, TheScreensFindEveryObjectTheConfigurationNames)
{
    Config* cfg = Config::instance();
    ASSERT_NE(cfg, nullptr);
    struct Screen {
        const char* datafileKey;
        const char* paletteKey;
        const char* tuneKey; // null: no tune
    };
    const Screen screens[] = {
        {"INTRO_MENU_DAT", "INTRO_MENU_PAL", nullptr},
        {"TITLE_DAT", "TITLE_PAL", "TITLE_MIDI"},
        {"MAP_SELECT_DAT", "MAP_SELECT_PAL", "MAP_SELECT_MIDI"},
        {"GAME_OVER_DAT", "GAME_OVER_PAL", nullptr},
    };
    const std::string font = cfgValue("GAME_FONT");
    ASSERT_FALSE(font.empty());
    for (const Screen& s : screens) {
        const std::string datafile = cfgValue(s.datafileKey);
        ASSERT_FALSE(datafile.empty()) << s.datafileKey;
        ASSERT_TRUE(fs::exists(fs::path("data") / datafile)) << datafile;
        expectObjects(datafile, {cfgValue(s.paletteKey)}, DAT_PALETTE, s.paletteKey);
        expectObjects(datafile, {font}, DAT_FONT, "GAME_FONT");
        if (s.tuneKey)
            expectObjects(datafile, {cfgValue(s.tuneKey)}, DAT_MIDI, s.tuneKey);
    }
}

// An area's header, music, sound triggers, scenery, and the animations and
// texture files it uses are all looked up in the datafile its header names.
TEST_F(DatasetTest, EveryAreaFindsEveryObjectItNamesInItsDatafile)
{
    const std::string font = cfgValue("GAME_FONT");
    for (const std::string& name : sourceFiles(".lvl")) {
        const std::string text = readFile(fs::path("data") / name);
        std::istringstream header(text);
        std::string w, datafile, palette;
        header >> w >> datafile >> w >> palette;
        ASSERT_TRUE(fs::exists(fs::path("data") / datafile)) << name << ": " << datafile;
        expectObjects(datafile, {palette}, DAT_PALETTE, name);
        if (!font.empty())
            expectObjects(datafile, {font}, DAT_FONT, name);
        std::set<std::string> tunes = wordsAfter(text, "SOUND_MIDI=");
        tunes.erase("NONE");
        expectObjects(datafile, tunes, DAT_MIDI, name);
        expectObjects(datafile, triggerSamples(text), DAT_SAMPLE, name);
        expectObjects(datafile, piecesNamedIn(text), DAT_BITMAP, name);

        std::set<std::string> files = wordsAfter(text, "-->");
        for (const std::string& f : referencedFiles(text))
            files.insert(f);
        for (const std::string& f : files) {
            ASSERT_TRUE(fs::is_regular_file(fs::path("data") / f)) << name << " names " << f;
            const std::string used = readFile(fs::path("data") / f);
            expectObjects(datafile, piecesNamedIn(used), DAT_BITMAP, f);
            expectObjects(datafile, wordsAfter(used, "PLAYS"), DAT_SAMPLE, f);
        }
    }
}

// Animations are sprite graphics: whichever area uses them, the pictures and
// samples must be in the areas' datafile.
TEST_F(DatasetTest, EveryAnimationFindsItsPicturesAndSamplesInTheAreasDatafile)
{
    for (const std::string& name : sourceFiles(".ani")) {
        const std::string text = readFile(fs::path("data") / name);
        EXPECT_FALSE(piecesNamedIn(text).empty()) << name << " shows no picture";
        expectObjects("game.dat", piecesNamedIn(text), DAT_BITMAP, name);
        expectObjects("game.dat", wordsAfter(text, "PLAYS"), DAT_SAMPLE, name);
    }
}

// The map enters a world at its first area; from there NEXT_FILE= must lead
// through every shipped area of that world in number order, so none is
// left out of the road.
TEST_F(DatasetTest, EachWorldChainsThroughAllItsAreasInOrder)
{
    for (int world = 1; world <= 6; ++world) {
        std::vector<std::string> shipped;
        for (const std::string& name : gameAreas())
            if (std::atoi(name.c_str()) / 100 == world)
                shipped.push_back(name);
        if (shipped.empty())
            continue;
        std::vector<std::string> road;
        std::string next = std::to_string(world) + "01.lvl";
        while (road.size() <= shipped.size() && std::atoi(next.c_str()) / 100 == world &&
               fs::is_regular_file(fs::path("data") / next)) {
            road.push_back(next);
            std::istringstream in(readFile(fs::path("data") / next));
            std::string w;
            next.clear();
            while (in >> w)
                if (w == "NEXT_FILE=") {
                    in >> next;
                    break;
                }
        }
        EXPECT_EQ(road, shipped) << "world " << world << " leaves its chain at '" << next << "'";
    }
}

// Walls and floors are what the player sees of the grid: with the area's
// layers below the sprites drawn, every cell is mostly covered by a picture.
TEST_F(DatasetTest, EveryAreaCoversItsWholeGridWithScenery)
{
    for (const std::string& name : gameAreas()) {
        game.resetWorld();
        game.nextArea = name;
        ASSERT_TRUE(game.loadArea()) << name;
        Scene* scene = Scene::instance();
        ASSERT_NE(scene->backBuffer(), nullptr);
        scene->clearBackBuffer();
        scene->draw(1);
        int bare = 0;
        for (int col = 0; col < GRID_COLUMNS; ++col)
            for (int row = 0; row < GRID_ROWS; ++row) {
                const int x0 = AreaGrid::cellToPixelX(col), y0 = AreaGrid::cellToPixelY(row);
                int lit = 0;
                for (int y = y0; y < y0 + CELL_HEIGHT; ++y)
                    for (int x = x0; x < x0 + CELL_WIDTH; ++x)
                        lit += getpixel(scene->backBuffer(), x, y) > 0;
                if (lit * 2 < CELL_WIDTH * CELL_HEIGHT && ++bare <= 3)
                    ADD_FAILURE() << name << ": cell (" << col << ", " << row << ") is not drawn";
            }
        EXPECT_EQ(bare, 0) << name << " leaves cells bare";
    }
}

TEST(DatasetNames, PiecesAndTriggerSamplesAreFoundInText)
{
    EXPECT_EQ(piecesNamedIn(">>>>  0 0 5 N 1\n        [ HERO_01 0 -2 H ]  \n[ 10 T ] [ UP ]"),
              std::set<std::string>{"HERO_01"});
    EXPECT_EQ(referencedFiles("ANI_COUNT= 2\n@@@@  100 69 2 -1 torch.txa \n@@@@  1 2 3 0 b.txa \n"),
              (std::set<std::string>{"torch.txa", "b.txa"}));
    EXPECT_EQ(triggerSamples("\tFLAG  ---> [ 10 T NORMAL  ] SND_A 100 NOLOOP 0 0 \n"
                             "\tTIMER ---> [ 5 0 ] SND_B 90 LOOP 0 0 \n"),
              (std::set<std::string>{"SND_A", "SND_B"}));
}

} // namespace
