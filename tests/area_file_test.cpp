/*
 * Checks area files end to end through Game. A load sets the header fields and fills every
 * manager's section. A save writes a fixed header and the sections in a fixed order. A failed load
 * or save leaves the game, or the file already on disk, as it was. The fixture copies the test
 * area with the tree's animations and datafile into data/, creates the singletons and ends each
 * test with game.shutdown. AreaNumberTest checks on its own how a file name's leading digits give
 * a world and an area.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include <filesystem>
#include <string>

#include "runtime/area_grid.h"
#include "runtime/config.h"
#include "runtime/dialogue_panel.h"
#include "runtime/flag_manager.h"
#include "runtime/game.h"
#include "runtime/hero.h"
#include "runtime/input.h"
#include "runtime/panel_manager.h"
#include "runtime/scene.h"
#include "runtime/sound_manager.h"
#include "runtime/sprite_manager.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

// The process-wide objects of the game around a headless Scene, in a scratch
// folder that holds the test area and the tree's animations and datafile.
class AreaFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::copy_file(fs::path(SOURCE_DIR) / "assets/data/test_01.lvl", "data/test_01.lvl");
        // Only the .ani files and game.dat are copied from the tree's data folder.
        for (const auto& e : fs::directory_iterator(fs::path(treeDir()) / "data"))
            if (e.path().extension() == ".ani" || e.path().filename() == "game.dat")
                fs::copy_file(e.path(), fs::path("data") / e.path().filename());
        Config::create();
        Input::create();
        FlagManager::create();
        Scene::createHeadless();
        PanelManager::create();
        SoundManager::create();
        AreaGrid::create();
        SpriteManager::create();
        Hero::create();
    }
    // Runs after every test, whether it passed or failed.
    void TearDown() override { game.shutdown(); }

    bool load(const std::string& name)
    {
        // resetWorld comes before every read, so each load starts from the same world.
        game.resetWorld();
        game.nextArea = name;
        return game.loadArea();
    }
    bool saveAs(const std::string& name)
    {
        game.saveName = name;
        return game.saveArea();
    }
    // Returns the text of the copied test area, the base that several tests edit.
    std::string area() const { return dir.read("data/test_01.lvl"); }

    ScratchDir dir;
    Game game;
};

TEST_F(AreaFileTest, ReadsTheHeaderAndEverySection)
{
    ASSERT_TRUE(load("test_01.lvl"));
    EXPECT_EQ(game.currentArea, "test_01.lvl");
    EXPECT_EQ(game.nextArea, "test_02.lvl");
    EXPECT_EQ(game.datafileName, "game.dat");
    EXPECT_EQ(game.paletteName, "GAME_PAL");
    // The Scene's datafile must be set before the sections that use it are read.
    EXPECT_NE(Scene::instance()->datafile, nullptr) << "the datafile is loaded before the sections";
    EXPECT_EQ(AreaGrid::instance()->cellType(10, 5), static_cast<int>(CellType::DOOR));
    EXPECT_FALSE(FlagManager::instance()->initialFlags[0]);
    EXPECT_EQ(FlagManager::instance()->triggers.size(), 1u);
    EXPECT_EQ(SpriteManager::instance()->sprites.size(), 1u);
    EXPECT_EQ(Hero::instance()->startCol, 5);
    EXPECT_FALSE(DialoguePanel::instance()->disabled);
    EXPECT_EQ(DialoguePanel::instance()->pages.size(), 1u);
}

// Header words count only by position. The second header puts A, B and C where the keywords go and
// mixes blanks and line ends, yet each save writes the keyword form. 56 characters are 33 for the
// first line, 19 for the NEXT_FILE line and "AREA".
TEST_F(AreaFileTest, HeaderWordsCountOnlyByTheirOrder)
{
    // The body from AREA_GRID= onward is kept, and only the header changes.
    const std::string body = area().substr(area().find("AREA_GRID="));
    const std::string headers[] = {
        "DATAFILE= game.dat PAL= GAME_PAL NEXT_FILE= 102.lvl ",
        "A\n\n\tgame.dat\n\nB GAME_PAL\n\n\nC\n102.lvl\n",
        "DATAFILE= game.dat PAL= GAME_PAL\r\nNEXT_FILE= 102.lvl\r\n",
    };
    for (const std::string& header : headers) {
        dir.write("data/101.lvl", header + body);
        ASSERT_TRUE(load("101.lvl")) << header;
        EXPECT_EQ(game.currentArea, "101.lvl");
        EXPECT_EQ(game.nextArea, "102.lvl") << header;
        EXPECT_EQ(game.datafileName, "game.dat") << header;
        EXPECT_EQ(game.paletteName, "GAME_PAL") << header;
        EXPECT_EQ(AreaGrid::instance()->cellType(10, 5), static_cast<int>(CellType::DOOR)) << header;
        ASSERT_TRUE(saveAs("back.lvl"));
        EXPECT_EQ(dir.read("data/back.lvl").substr(0, 56),
                  "DATAFILE= game.dat PAL= GAME_PAL\nNEXT_FILE= 102.lvl\nAREA")
            << header;
    }
}

TEST_F(AreaFileTest, NamesThatDoNotOpenLeaveTheGameAsItWas)
{
    ASSERT_TRUE(load("test_01.lvl"));
    fs::create_directory("data/folder.lvl");
    // Tried in turn: a missing file, an empty name, a directory, a name that climbs out of data/
    // and one in a subfolder.
    for (const char* name : {"missing.lvl", "", "folder.lvl", "../data/test_01.lvl", "sub/x.lvl"}) {
        game.nextArea = name;
        EXPECT_FALSE(game.loadArea()) << "'" << name << "'";
        EXPECT_EQ(game.currentArea, "test_01.lvl");
        // nextArea keeps the failed name, while currentArea and datafileName are unchanged.
        EXPECT_EQ(game.nextArea, name);
        EXPECT_EQ(game.datafileName, "game.dat");
    }
}

// The first save normalises the file, so saving its reload must give the same bytes.
TEST_F(AreaFileTest, WritingAndReadingBackGivesTheSameFile)
{
    ASSERT_TRUE(load("test_01.lvl"));
    ASSERT_TRUE(saveAs("first.lvl"));
    const std::string first = dir.read("data/first.lvl");
    ASSERT_TRUE(load("first.lvl"));
    ASSERT_TRUE(saveAs("second.lvl"));
    EXPECT_EQ(dir.read("data/second.lvl"), first);
    // rfind with position 0 tests that the file starts with this text.
    EXPECT_EQ(first.rfind("DATAFILE= game.dat PAL= GAME_PAL\nNEXT_FILE= test_02.lvl\nAREA_GRID= ", 0), 0u);
    // Sections in their order, the dialogue last.
    size_t grid = first.find("AREA_GRID="), flags = first.find("FLAGS="),
           sprites = first.find("SPRITECOUNT="), sound = first.find("SOUND_MIDI="),
           scene = first.find("RAIN_EFFECT="), dialogue = first.find("DIALOGUE=");
    EXPECT_LT(grid, flags);
    EXPECT_LT(flags, sprites);
    EXPECT_LT(sprites, sound);
    EXPECT_LT(sound, scene);
    EXPECT_LT(scene, dialogue);
}

TEST_F(AreaFileTest, CrLfFileReadsLikeLfDialogueIncluded)
{
    std::string crlf;
    // Puts a CR before every LF, including those in the dialogue.
    for (char c : area()) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    dir.write("data/crlf.lvl", crlf);
    ASSERT_TRUE(load("test_01.lvl"));
    ASSERT_TRUE(saveAs("lf_out.lvl"));
    ASSERT_TRUE(load("crlf.lvl"));
    ASSERT_EQ(DialoguePanel::instance()->pages.size(), 1u);
    // No dialogue line may keep a stray CR.
    for (const std::string& line : DialoguePanel::instance()->pages[0]->lines)
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    ASSERT_TRUE(saveAs("crlf_out.lvl"));
    EXPECT_EQ(dir.read("data/crlf_out.lvl"), dir.read("data/lf_out.lvl"));
}

TEST_F(AreaFileTest, FinishedAreaStartsWithItsDoorsOpen)
{
    const std::string text = area(); // flag 0 initially clear
    FlagManager* fm = FlagManager::instance();
    // Indices start at 0, so [2][4] marks world 3, area 5, the area that 305.lvl names.
    fm->completed[2][4] = true; // world 3, area 5

    struct Case {
        const char* name;
        bool opened;
    } cases[] = {{"305.lvl", true}, {"306.lvl", false}, {"abc.lvl", false}, {"712.lvl", false},
                 {"300.lvl", false}, {"3050.lvl", false}};
    for (const Case& c : cases) {
        dir.write(std::string("data/") + c.name, text);
        ASSERT_TRUE(load(c.name)) << c.name;
        // The test area leaves flag 0 clear, so a true value can only come from the finished area,
        // both in the initial flags and in the live ones.
        EXPECT_EQ(fm->initialFlags[0], c.opened) << c.name;
        EXPECT_EQ(fm->flags[0], c.opened) << c.name;
        ASSERT_TRUE(saveAs("write_back.lvl"));
        std::string back = dir.read("data/write_back.lvl");
        // The first T or F after "FLAGS=" is flag 0.
        size_t at = back.find_first_of("TF", back.find("FLAGS=") + 6);
        EXPECT_EQ(back[at], c.opened ? 'T' : 'F') << c.name;
    }
}

TEST_F(AreaFileTest, UnreadableHeaderWordsAreNeverWritten)
{
    ASSERT_TRUE(load("test_01.lvl"));
    ASSERT_TRUE(saveAs("kept.lvl"));
    const std::string kept = dir.read("data/kept.lvl");

    struct Case {
        const char* what;
        std::string datafile, palette, next;
    } cases[] = {
        {"empty datafile", "", "GAME_PAL", "a.lvl"},
        {"blank in the palette", "game.dat", "GAME PAL", "a.lvl"},
        {"empty next area", "game.dat", "GAME_PAL", ""},
        {"line end in the next area", "game.dat", "GAME_PAL", "a\nb"},
    };
    // Each case gives a header word that would not read back as one word: empty, split by a blank
    // or by a line end. The save is refused, and the file from the earlier save stays byte for
    // byte.
    for (const Case& c : cases) {
        game.datafileName = c.datafile;
        game.paletteName = c.palette;
        game.nextArea = c.next;
        EXPECT_FALSE(saveAs("kept.lvl")) << c.what;
        EXPECT_EQ(dir.read("data/kept.lvl"), kept) << c.what;
    }
}

TEST_F(AreaFileTest, FailedWriteLeavesTheOldFile)
{
    ASSERT_TRUE(load("test_01.lvl"));
    ASSERT_TRUE(saveAs("kept.lvl"));
    const std::string kept = dir.read("data/kept.lvl");

    // A section that cannot be written back readably fails the whole save.
    SoundManager::instance()->musicName = "two words";
    EXPECT_FALSE(saveAs("kept.lvl"));
    EXPECT_EQ(dir.read("data/kept.lvl"), kept);
    SoundManager::instance()->musicName = "";

    fs::create_directory("data/dir.lvl");
    // Empty, a directory, a path outside data/ and one in a subfolder must all fail.
    for (const char* name : {"", "dir.lvl", "../cfg/x.lvl", "a/b.lvl"})
        EXPECT_FALSE(saveAs(name)) << "'" << name << "'";
    EXPECT_FALSE(dir.exists("cfg/x.lvl"));

    // No file with ".tmp" in its name may be left in data/.
    for (const auto& e : fs::directory_iterator("data"))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

// The cases show the rule: 305 gives world 3, area 5, and 211 gives world 2, area 11. Trailing
// text such as "x" after the digits is ignored. 212, 100, 701, 99 and 10101 give numbers that fail
// the check.
TEST(AreaNumberTest, LeadingDigitsNameWorldAndArea)
{
    struct Case {
        const char* name;
        int number;
        bool valid;
        int world, area;
    } cases[] = {
        {"101.lvl", 101, true, 1, 1},   {"305.lvl", 305, true, 3, 5},
        {"211.lvl", 211, true, 2, 11},  {"611x", 611, true, 6, 11},
        {"212.lvl", 212, false, 0, 0},  {"100.lvl", 100, false, 0, 0},
        {"712.lvl", 712, false, 0, 0},  {"701.lvl", 701, false, 0, 0},
        {"test_01.lvl", 0, false, 0, 0}, {"", 0, false, 0, 0},
        {"-101.lvl", -101, false, 0, 0}, {"10101.lvl", 10101, false, 0, 0},
        {"99.lvl", 99, false, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(areaNumber(c.name), c.number) << c.name;
        int world = 0, area = 0;
        EXPECT_EQ(areaNumberValid(areaNumber(c.name), world, area), c.valid) << c.name;
        if (c.valid) {
            EXPECT_EQ(world, c.world) << c.name;
            EXPECT_EQ(area, c.area) << c.name;
        }
    }
}

} // namespace
