/*
 * Tests reading and writing area files through a headless game whose singletons load an area named
 * in nextArea and save one named in saveName, all inside a scratch folder. Each fixture test first
 * copies a sample area and the tree's datafiles in, and load and saveAs wrap the two calls. The
 * tests check header words, the order of sections, CR LF input, names that must be refused, the
 * doors of finished areas, refused writes that leave the old file, modes and links on replace, and
 * damaged files that must still load. The last test checks how areaNumber splits a name's leading
 * digits into world and area.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include <climits>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <sstream>
#include <vector>
#include <string>

#include "runtime/core/config.h"
#include "runtime/game/game.h"
#include "runtime/core/input.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/panels/panel_manager.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "runtime/sound/sound_manager.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/hero.h"
#include "runtime/world/sprite_manager.h"
#include "support/game_world.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

// The process-wide objects of the game around a headless Scene, in a scratch
// folder that holds the test area and the tree's animations and datafile.
class AreaFileTest : public testing::Test {
protected:
    // The sample area and the datafiles must be in place before the game starts, because a load
    // reads the datafile the area names; a failed start ends the test here.
    void SetUp() override
    {
        fs::copy_file(fs::path(SOURCE_DIR) / "assets/data/test_01.lvl", "data/test_01.lvl");
        copyDataFiles(fs::path(treeDir()) / "data", isAnimationOrAreaDatafile);
        ASSERT_TRUE(startHeadlessGame(game));
    }
    void TearDown() override { game.shutdown(); }

    // resetWorld runs first so that nothing of an earlier load survives into this one; the result
    // is loadArea's, which reads the name set in nextArea.
    bool load(const std::string& name)
    {
        game.resetWorld();
        game.nextArea = name;
        return game.loadArea();
    }
    // The file lands in the data folder, as the tests read it back from data/<name>.
    bool saveAs(const std::string& name)
    {
        game.saveName = name;
        return game.saveArea();
    }
    std::string area() const { return dir.read("data/test_01.lvl"); }

    // Members are built in order, so the scratch folder exists before the Game and outlives it.
    ScratchDir dir;
    Game game;
};

// One load fills every singleton: the grid (cell 10,5 a door), flags, triggers, sprites, hero and
// dialogue. Afterwards nextArea holds the file's NEXT_FILE value, not the name just loaded.
TEST_F(AreaFileTest, ReadsTheHeaderAndEverySection)
{
    ASSERT_TRUE(load("test_01.lvl"));
    EXPECT_EQ(game.currentArea, "test_01.lvl");
    EXPECT_EQ(game.nextArea, "test_02.lvl");
    EXPECT_EQ(game.datafileName, "game.dat");
    EXPECT_EQ(game.paletteName, "GAME_PAL");
    EXPECT_NE(Scene::instance()->datafile(), nullptr) << "the datafile is loaded before the sections";
    EXPECT_EQ(AreaGrid::instance()->cellType(10, 5), static_cast<int>(CellType::DOOR));
    EXPECT_FALSE(FlagManager::instance()->initialFlags[0]);
    EXPECT_EQ(FlagManager::instance()->triggers.size(), 1u);
    EXPECT_EQ(SpriteManager::instance()->sprites.size(), 1u);
    EXPECT_EQ(Hero::instance()->startCol, 5);
    EXPECT_FALSE(DialoguePanel::instance()->disabled);
    EXPECT_EQ(DialoguePanel::instance()->pages.size(), 1u);
}

// The header is read by position: in the second header the keywords are replaced by A, B and C and
// padded with blank lines and tabs, and the third uses CR LF. Each loads alike, and each is saved
// back in the single canonical form.
TEST_F(AreaFileTest, HeaderWordsCountOnlyByTheirOrder)
{
    // Everything from AREA_GRID= on is kept, so only the header differs between the cases.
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
        // 56 bytes: the 32 of the first header line, its LF, the 19 of the NEXT_FILE line with its
        // LF, then the 4 of AREA.
        EXPECT_EQ(dir.read("data/back.lvl").substr(0, 56), "DATAFILE= game.dat PAL= GAME_PAL\nNEXT_FILE= 102.lvl\nAREA")
            << header;
    }
}

// The name is set directly rather than through load, so the state left by the good load is what
// must survive each refused one.
TEST_F(AreaFileTest, NamesThatDoNotOpenLeaveTheGameAsItWas)
{
    ASSERT_TRUE(load("test_01.lvl"));
    // A folder with an area's name exists, yet cannot be read as a file.
    fs::create_directory("data/folder.lvl");
    for (const char* name : {"missing.lvl", "", "folder.lvl", "../data/test_01.lvl", "sub/x.lvl"}) {
        game.nextArea = name;
        EXPECT_FALSE(game.loadArea()) << "'" << name << "'";
        EXPECT_EQ(game.currentArea, "test_01.lvl");
        EXPECT_EQ(game.nextArea, name);
        EXPECT_EQ(game.datafileName, "game.dat");
    }
}

// A save of a loaded save must match it byte for byte, so the writer's output reads back to the
// same state.
TEST_F(AreaFileTest, WritingAndReadingBackGivesTheSameFile)
{
    ASSERT_TRUE(load("test_01.lvl"));
    ASSERT_TRUE(saveAs("first.lvl"));
    const std::string first = dir.read("data/first.lvl");
    ASSERT_TRUE(load("first.lvl"));
    ASSERT_TRUE(saveAs("second.lvl"));
    EXPECT_EQ(dir.read("data/second.lvl"), first);
    // rfind from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(first.rfind("DATAFILE= game.dat PAL= GAME_PAL\nNEXT_FILE= test_02.lvl\nAREA_GRID= ", 0), 0u);
    // Sections in their order, the dialogue last.
    size_t grid = first.find("AREA_GRID="), flags = first.find("FLAGS="), sprites = first.find("SPRITECOUNT="),
           sound = first.find("SOUND_MIDI="), scene = first.find("RAIN_EFFECT="), dialogue = first.find("DIALOGUE=");
    EXPECT_LT(grid, flags);
    EXPECT_LT(flags, sprites);
    EXPECT_LT(sprites, sound);
    EXPECT_LT(sound, scene);
    EXPECT_LT(scene, dialogue);
}

TEST_F(AreaFileTest, CrLfFileReadsLikeLfDialogueIncluded)
{
    std::string crlf;
    // Each LF gets a CR in front of it.
    for (char c : area()) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    dir.write("data/crlf.lvl", crlf);
    // The LF original is saved first as the reference for the CR LF save.
    ASSERT_TRUE(load("test_01.lvl"));
    ASSERT_TRUE(saveAs("lf_out.lvl"));
    ASSERT_TRUE(load("crlf.lvl"));
    // No CR may survive into the dialogue's lines.
    ASSERT_EQ(DialoguePanel::instance()->pages.size(), 1u);
    for (const std::string& line : DialoguePanel::instance()->pages[0]->lines)
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    ASSERT_TRUE(saveAs("crlf_out.lvl"));
    EXPECT_EQ(dir.read("data/crlf_out.lvl"), dir.read("data/lf_out.lvl"));
}

// Only 305.lvl names world 3, area 5: 306 is another area, abc has no number, 712 and 300 fall
// outside the valid range, and 3050 is one number too long. For that name alone flag 0 starts set,
// and the save writes it that way.
TEST_F(AreaFileTest, FinishedAreaStartsWithItsDoorsOpen)
{
    const std::string text = area(); // flag 0 initially clear
    FlagManager* fm = FlagManager::instance();
    // Indexes start at zero, so [2][4] is world 3, area 5.
    fm->completed[2][4] = true; // world 3, area 5

    struct Case {
        const char* name;
        bool opened;
    } cases[] = {{"305.lvl", true},  {"306.lvl", false}, {"abc.lvl", false},
                 {"712.lvl", false}, {"300.lvl", false}, {"3050.lvl", false}};
    for (const Case& c : cases) {
        dir.write(std::string("data/") + c.name, text);
        ASSERT_TRUE(load(c.name)) << c.name;
        EXPECT_EQ(fm->initialFlags[0], c.opened) << c.name;
        EXPECT_EQ(fm->flags[0], c.opened) << c.name;
        ASSERT_TRUE(saveAs("write_back.lvl"));
        std::string back = dir.read("data/write_back.lvl");
        // Six is the length of "FLAGS="; the test takes the first T or F past the keyword as flag
        // 0.
        size_t at = back.find_first_of("TF", back.find("FLAGS=") + 6);
        EXPECT_EQ(back[at], c.opened ? 'T' : 'F') << c.name;
    }
}

// An empty value or one holding a blank or a line end could not be read back as one word, so the
// save is refused and kept.lvl stays byte for byte as it was.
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
    // A music name with a blank fails the whole save, not only its section.
    EXPECT_FALSE(saveAs("kept.lvl"));
    EXPECT_EQ(dir.read("data/kept.lvl"), kept);
    SoundManager::instance()->musicName = "";

    // A folder with an area's name cannot be replaced by a file.
    fs::create_directory("data/dir.lvl");
    for (const char* name : {"", "dir.lvl", "../cfg/x.lvl", "a/b.lvl"})
        EXPECT_FALSE(saveAs(name)) << "'" << name << "'";
    // A name that climbs out of the data folder creates nothing where it points.
    EXPECT_FALSE(dir.exists("cfg/x.lvl"));

    // A refused save leaves no temporary file behind.
    for (const auto& e : fs::directory_iterator("data"))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

// The three savers (area, texture file, save slot) share one way of replacing
// a file: a write-protected file stays as it is, the old mode is kept, a link
// is written through and stays a link, and a link planted where a temporary
// file might go is never followed.
TEST_F(AreaFileTest, SavesRespectProtectionModesAndLinks)
{
    ASSERT_TRUE(load("test_01.lvl"));
    Texture texture;
    texture.setOffset(3, texture.offsetY);
    struct Writer {
        const char* what;
        std::string folder, name;
        std::function<bool()> save;
    };
    // Each case of the loop below runs for all three writers, each with the folder and name it
    // writes.
    const Writer writers[] = {
        {"area", "data", "w.lvl", [this] { return saveAs("w.lvl"); }},
        {"texture file", "data", "w.txt", [&texture] { return saveTextureFile("w.txt", texture); }},
        {"save slot", "cfg", "game_2.sav",
         [] {
             // Slot 2 makes writeProgress write cfg/game_2.sav, as the row names it.
             FlagManager::instance()->selectSlot(2);
             return FlagManager::instance()->writeProgress();
         }},
    };
    // lstat reports on the link itself, not its target; the mask keeps the permission and special
    // bits, and -1 means no such path.
    auto modeOf = [](const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    auto isLink = [](const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        const std::string path = w.folder + "/" + w.name;

        // Write-protected: not replaced, false.
        dir.write(path, "old");
        // 0444 makes the file read-only.
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        EXPECT_FALSE(w.save());
        EXPECT_EQ(dir.read(path), "old");
        EXPECT_EQ(modeOf(path), 0444);

        // Writable with a mode of its own: replaced, the mode kept.
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        EXPECT_TRUE(w.save());
        EXPECT_NE(dir.read(path), "old");
        EXPECT_EQ(modeOf(path), 0640);
        // The state is unchanged, so every later successful save must write these same bytes.
        const std::string saved = dir.read(path);

        // A symbolic link: its target is written, the link stays.
        ASSERT_EQ(std::remove(path.c_str()), 0);
        dir.write(w.folder + "/target", "old");
        ASSERT_EQ(chmod((w.folder + "/target").c_str(), 0600), 0);
        // The relative target is resolved in the link's own folder.
        ASSERT_EQ(symlink("target", path.c_str()), 0);
        EXPECT_TRUE(w.save());
        EXPECT_TRUE(isLink(path));
        EXPECT_EQ(dir.read(w.folder + "/target"), saved);
        // The target keeps its own mode of 0600 after being replaced.
        EXPECT_EQ(modeOf(w.folder + "/target"), 0600);
        // ... and a write-protected target is not replaced through it.
        ASSERT_EQ(chmod((w.folder + "/target").c_str(), 0444), 0);
        EXPECT_FALSE(w.save());
        EXPECT_TRUE(isLink(path));
        EXPECT_EQ(dir.read(w.folder + "/target"), saved);
        ASSERT_EQ(chmod((w.folder + "/target").c_str(), 0600), 0);
        ASSERT_EQ(std::remove(path.c_str()), 0);
        ASSERT_EQ(std::remove((w.folder + "/target").c_str()), 0);

        // A link planted at the name the temporary file once had is never
        // followed: the file it points to is untouched.
        dir.write("victim", "precious");
        const std::string planted = path + ".tmp";
        ASSERT_EQ(symlink("../victim", planted.c_str()), 0);
        EXPECT_TRUE(w.save());
        EXPECT_EQ(dir.read("victim"), "precious");
        // The save leaves an ordinary file at the name, while the planted link stays untouched.
        EXPECT_FALSE(isLink(path));
        EXPECT_EQ(dir.read(path), saved);
        EXPECT_TRUE(isLink(planted));
        std::remove(planted.c_str());
        std::remove("victim");

        // Nothing is left behind in the folder.
        for (const auto& e : fs::directory_iterator(w.folder))
            EXPECT_EQ(e.path().filename().string().find(w.name + "."), std::string::npos) << e.path();
        std::remove(path.c_str());
    }
}

// Every area of the data set, damaged in the ways a file can be: cut off at
// and inside each section, a count or number made huge or negative, a word
// replaced by one no reader expects. Each must load (and be written back)
// without a crash, a hang or a read out of bounds, and must leave nothing
// behind that a clean load of the same area would not hold.
TEST_F(AreaFileTest, DamagedAreasLoadWithoutCrashOrHang)
{
    // Every non-area file of the tree's data folder not already present is copied, so that each
    // area finds the files it names.
    for (const auto& e : fs::directory_iterator(fs::path(treeDir()) / "data"))
        if (e.path().extension() != ".lvl" && !fs::exists(fs::path("data") / e.path().filename()))
            fs::copy_file(e.path(), fs::path("data") / e.path().filename());

    const char* const keywords[] = {
        "NEXT_FILE=",           "AREA_GRID=",   "FLAGS=",        "TRIGGER_COUNT=", "SPRITECOUNT=", "SOUND_MIDI=",
        "SOUND_TRIGGER_COUNT=", "RAIN_EFFECT=", "TEXTURECOUNT=", "ANI_COUNT=",     "DIALOGUE="};
    // INT_MAX, INT_MIN, a number past the int range, -1, and three stray symbols.
    const char* const badWords[] = {"2147483647", "-2147483648", "99999999999", "-1", "?", "[", "]"};

    int damaged = 0;
    for (const auto& e : fs::directory_iterator(fs::path(SOURCE_DIR) / "assets/data")) {
        if (e.path().extension() != ".lvl")
            continue;
        const std::string name = e.path().filename().string();
        std::string whole;
        {
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream buf;
            buf << in.rdbuf();
            whole = buf.str();
        }
        ASSERT_FALSE(whole.empty()) << name;
        dir.write(std::string("data/") + name, whole);
        ASSERT_TRUE(load(name)) << name;
        // The clean save is the reference that the end of the loop compares against.
        ASSERT_TRUE(saveAs("clean_before.lvl")) << name;

        std::vector<std::string> variants;
        // Cut at each section, just after its keyword, inside its first word
        // and half way to the next section.
        std::vector<size_t> starts;
        for (const char* k : keywords) {
            size_t at = whole.find(k);
            if (at != std::string::npos)
                starts.push_back(at);
        }
        std::sort(starts.begin(), starts.end());
        for (size_t i = 0; i < starts.size(); ++i) {
            size_t at = starts[i];
            size_t next = i + 1 < starts.size() ? starts[i + 1] : whole.size();
            // Each keyword ends in '=', so this finds the keyword's own '='.
            size_t after = whole.find('=', at) + 1;
            // A section at 100 with its '=' at 109 and the next section at 200 is cut at 100, 110,
            // 112, 150 and 199.
            for (size_t cut : {at, after, after + 2, at + (next - at) / 2, next - 1})
                if (cut < whole.size())
                    variants.push_back(whole.substr(0, cut));
        }
        // A cut every 61 bytes from 0 also tries the empty file.
        for (size_t cut = 0; cut < whole.size(); cut += 61)
            variants.push_back(whole.substr(0, cut));
        // Every word outside the grid and flag tables in turn replaced by a
        // huge or negative number or a stray word.
        size_t pos = 0, wordIndex = 0;
        while (pos < whole.size()) {
            size_t begin = whole.find_first_not_of(" \t\r\n", pos);
            if (begin == std::string::npos)
                break;
            size_t end = whole.find_first_of(" \t\r\n", begin);
            if (end == std::string::npos)
                end = whole.size();
            const std::string word = whole.substr(begin, end - begin);
            // A one-character word from this set is taken as a grid or flag cell and left as it
            // is.
            const bool tableCell = word.size() == 1 && std::string("X_HBDTF").find(word) != std::string::npos;
            if (!tableCell) {
                // wordIndex advances only on replaced words, so seven replaced words in a row get
                // each bad word once.
                const char* bad = badWords[wordIndex++ % (sizeof badWords / sizeof *badWords)];
                variants.push_back(whole.substr(0, begin) + bad + whole.substr(end));
            }
            pos = end;
        }

        for (const std::string& v : variants) {
            dir.write("data/damaged.lvl", v);
            // A damaged area must still load, and under its own name; the save's result is not
            // checked, only that it returns.
            EXPECT_TRUE(load("damaged.lvl")) << name << ", " << v.size() << " bytes";
            EXPECT_EQ(game.currentArea, "damaged.lvl");
            saveAs("damaged_back.lvl");
            ++damaged;
        }

        // Nothing of the damaged files is left over: a clean load writes what
        // it wrote before them.
        ASSERT_TRUE(load(name)) << name;
        ASSERT_TRUE(saveAs("clean_after.lvl")) << name;
        EXPECT_EQ(dir.read("data/clean_after.lvl"), dir.read("data/clean_before.lvl")) << name;
    }
    // The total across all areas must pass 100, so the test cannot pass by finding no areas.
    EXPECT_GT(damaged, 100);
}

// areaNumber reads a name's leading digits, sign included: 0 where there are none, INT_MAX where
// they overflow, and trailing text such as "x" is ignored. The cases accept worlds 1 to 6 and
// areas 1 to 11 from number = world × 100 + area: 211 gives world 2, area 11, while 212, 100, 701
// and 1011 are refused.
TEST(AreaNumberTest, LeadingDigitsNameWorldAndArea)
{
    struct Case {
        const char* name;
        int number;
        bool valid;
        int world, area;
    } cases[] = {
        {"101.lvl", 101, true, 1, 1},
        {"305.lvl", 305, true, 3, 5},
        {"211.lvl", 211, true, 2, 11},
        {"611x", 611, true, 6, 11},
        {"212.lvl", 212, false, 0, 0},
        {"100.lvl", 100, false, 0, 0},
        {"712.lvl", 712, false, 0, 0},
        {"701.lvl", 701, false, 0, 0},
        {"test_01.lvl", 0, false, 0, 0},
        {"", 0, false, 0, 0},
        {"-101.lvl", -101, false, 0, 0},
        {"10101.lvl", 10101, false, 0, 0},
        {"99.lvl", 99, false, 0, 0},
        {"111.lvl", 111, true, 1, 11},
        {"611.lvl", 611, true, 6, 11},
        {"1011.lvl", 1011, false, 0, 0},
        {"99999999999.lvl", INT_MAX, false, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(areaNumber(c.name), c.number) << c.name;
        int world = 0, area = 0;
        EXPECT_EQ(areaNumberValid(areaNumber(c.name), world, area), c.valid) << c.name;
        // World and area are compared only for valid numbers, where the call has set them.
        if (c.valid) {
            EXPECT_EQ(world, c.world) << c.name;
            EXPECT_EQ(area, c.area) << c.name;
        }
    }
}

} // namespace
