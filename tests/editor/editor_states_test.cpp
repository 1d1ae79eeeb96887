// The editor's game states and area operations, tick by tick with a headless
// Scene, the recording sound card, the shipped areas and a stand-in for the
// forms of Propdesk.

#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <ostream>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor_mode.h"
#include "editor/level_editor.h"
#include "runtime/game/game.h"
#include "runtime/core/input.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sound_manager.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/hero.h"
#include "runtime/world/sprite_manager.h"
#include "support/editor_forms.h"
#include "support/shipped_world.h"

namespace fs = std::filesystem;

namespace {

// Answers the file prompts with the names queued, the area form with the
// record queued, the message box with OK; every form is recorded.
class FakeForms : public NoForms {
public:
    bool inputString(ipc::InputStringRecord& record) override
    {
        // The call is recorded before the queue is checked, so a prompt that finds no name still
        // shows up in calls.
        calls.push_back("-is");
        // An empty queue answers like a cancelled prompt: it returns false and leaves the record's
        // text as it was.
        if (names.empty())
            return false;
        ipc::writeText(record.text, names.front());
        names.pop_front();
        return true;
    }
    // Each box's text and style are kept in order of asking, and the answer is boxOk, so a test
    // sets boxOk to false to answer Cancel.
    bool showMessageBox(const std::string& text, const std::string&, std::int32_t style) override
    {
        calls.push_back("-mb");
        boxes.push_back(text);
        boxStyles.push_back(style);
        return boxOk;
    }
    // The record is copied into areaRequests before it is overwritten, so a test can read what the
    // editor offered, such as the datafile name.
    bool editAreaOptions(ipc::AreaOptionsRecord& record) override
    {
        calls.push_back("-op");
        areaRequests.push_back(record);
        if (areas.empty())
            return false;
        // The whole record is replaced, so every field of the answer comes from what areaOptions
        // built, including its fixed palette and font.
        record = areas.front();
        areas.pop_front();
        return true;
    }

    std::deque<std::string> names;
    std::deque<ipc::AreaOptionsRecord> areas;
    // It starts as OK, so confirmations pass unless a test turns this off.
    bool boxOk = true;
    std::vector<std::string> calls;
    std::vector<std::string> boxes;
    std::vector<std::int32_t> boxStyles;
    std::vector<ipc::AreaOptionsRecord> areaRequests;
};

// The record starts value-initialised, so every field not written here stays empty; palette and
// font are always GAME_PAL and GAME_FONT, which the settings check on paletteName relies on.
ipc::AreaOptionsRecord areaOptions(const std::string& file, const std::string& next, const std::string& datafile)
{
    ipc::AreaOptionsRecord r{};
    ipc::writeText(r.currentFile, file);
    ipc::writeText(r.nextFile, next);
    ipc::writeText(r.datafile, datafile);
    ipc::writeText(r.palette, "GAME_PAL");
    ipc::writeText(r.font, "GAME_FONT");
    return r;
}

class EditorStatesTest : public ShippedWorldTest {
protected:
    void SetUp() override
    {
        // If the world cannot be started, the test stops here, before any state is set.
        ASSERT_TRUE(startWorld(forms));
        // Every test begins on the credits, the state from which F5 enters the editor.
        game.setState(GameState::CREDITS);
    }

    // One tick of the main loop's update with these keys pressed on it.
    void tick(std::initializer_list<int> keys = {}) { tickGame(game, keys); }

    // From the credits into the editor's welcome screen (entry tick run).
    void toWelcome()
    {
        // The keys are pressed only on the following tick, after the credits have run their entry
        // tick.
        tick(); // the credits' entry tick
        tick({KEY_F5});
        ASSERT_EQ(game.state, GameState::EDITOR_START);
        // The welcome screen's own entry tick, so that the test's next tick acts on keys.
        tick();
    }

    // Loads `name` from the welcome screen and runs state 101's entry tick.
    void loadFromWelcome(const std::string& name)
    {
        toWelcome();
        // The name is queued before L, so the file prompt that L opens finds it.
        forms.names.push_back(name);
        tick({KEY_L});
        ASSERT_EQ(game.state, GameState::EDITOR);
        tick();
    }

    // This may be null before the editor has started, which is why the first test asserts on it
    // before use.
    LevelEditor* editor() { return LevelEditor::instance(); }

    FakeForms forms;
};

// ---------------------------------------------------------------- editor start

TEST_F(EditorStatesTest, CreditsF5ShowsTheWelcomeScreenAndEscEndsTheProgram)
{
    toWelcome();
    EXPECT_EQ(windowTitle(), "Orba Editor");
    ASSERT_NE(editor(), nullptr);
    EXPECT_TRUE(editor()->active);
    EXPECT_EQ(editor()->mode, EditorModeId::WELCOME);
    EXPECT_EQ(editor()->loadContext, &game);
    EXPECT_EQ(editor()->saveContext, &game);
    EXPECT_EQ(editor()->newAreaContext, &game);

    // Twenty idle ticks show that the welcome screen holds without input and does not end the
    // program by itself.
    for (int i = 0; i < 20; ++i)
        tick();
    EXPECT_EQ(game.state, GameState::EDITOR_START);
    EXPECT_FALSE(game.quit);

    tick({KEY_ESC});
    EXPECT_TRUE(game.quit);
    EXPECT_FALSE(editor()->active);
    // ESC on the welcome screen quits without a confirmation box, unlike ESC in the main editor
    // state.
    EXPECT_TRUE(forms.calls.empty()); // no question on the welcome screen
}

TEST_F(EditorStatesTest, FailedLoadEmptiesTheWorldAndStaysOnTheWelcomeScreen)
{
    toWelcome();
    // No shipped file has this name, so the load fails.
    forms.names.push_back("missing.lvl");
    tick({KEY_L});
    EXPECT_EQ(game.state, GameState::EDITOR_START);
    EXPECT_EQ(editor()->message, "ERROR: Could not load file.");
    // The failed load still leaves the sprite map empty and the title naming the file that was
    // asked for.
    EXPECT_TRUE(SpriteManager::instance()->idMap().empty());
    EXPECT_EQ(windowTitle(), "Orba Editor - missing.lvl");
}

// ---------------------------------------------------------------- open, save, new

TEST_F(EditorStatesTest, LoadedAreaEntersTheMainStateWithoutChangingTheSaveName)
{
    loadFromWelcome("101.lvl");
    EXPECT_EQ(game.currentArea, "101.lvl");
    // Loading sets currentArea but leaves saveName at its default of output.txt.
    EXPECT_EQ(game.saveName, "output.txt");
    EXPECT_EQ(windowTitle(), "Orba Editor - 101.lvl");
    EXPECT_EQ(editor()->mode, EditorModeId::SPRITES);
    EXPECT_FALSE(SpriteManager::instance()->idMap().empty());
    EXPECT_FALSE(fs::exists(dir.path() + "/data/output.txt")); // the editor writes nothing by itself
}

TEST_F(EditorStatesTest, SaveUnderANewNameKeepsTheSoundTriggersAfterTestPlay)
{
    loadFromWelcome("101.lvl");
    // The count is taken right after the load, to compare it with what the save writes after a
    // test play.
    const size_t triggers = SoundManager::instance()->triggers.size();
    ASSERT_GT(triggers, 0u);
    // F5 into test play, its entry tick, then F5 back and the main state's entry tick: one full
    // round trip.
    tick({KEY_F5});
    tick();
    tick({KEY_F5});
    tick();
    ASSERT_EQ(game.state, GameState::EDITOR);

    forms.names.push_back("mine.1");
    tick({KEY_F3});
    EXPECT_EQ(game.saveName, "mine.1");
    EXPECT_EQ(windowTitle(), "Orba Editor - mine.1");
    EXPECT_EQ(editor()->message, "");
    const std::string saved = dir.read("data/mine.1");
    // The saved file must state the same trigger count as the load gave, so the test play dropped
    // none.
    EXPECT_NE(saved.find("SOUND_TRIGGER_COUNT= " + std::to_string(triggers)), std::string::npos);

    // An unwritable name fails and says so.
    forms.names.push_back("../outside.1");
    tick({KEY_F3});
    EXPECT_EQ(editor()->message, "ERROR: Could not save file.");
}

// How much of each kind the world holds.
struct WorldCounts {
    // The sizes of the six registries that a load fills.
    size_t sprites, textures, aniTextures, triggers, soundTriggers, dialoguePages;
    bool operator==(const WorldCounts& o) const
    {
        return sprites == o.sprites && textures == o.textures && aniTextures == o.aniTextures &&
               triggers == o.triggers && soundTriggers == o.soundTriggers && dialoguePages == o.dialoguePages;
    }
};

// The sizes are read from the six singletons at the moment of the call, so two calls taken around
// a tick can be compared.
WorldCounts worldCounts()
{
    return {SpriteManager::instance()->idMap().size(),      Scene::instance()->textureMap().size(),
            Scene::instance()->animatedTextureMap().size(), FlagManager::instance()->triggers.size(),
            SoundManager::instance()->triggers.size(),      DialoguePanel::instance()->pages.size()};
}

// This lets gtest print both sides when two WorldCounts differ.
std::ostream& operator<<(std::ostream& out, const WorldCounts& c)
{
    return out << c.sprites << " sprites, " << c.textures << " textures, " << c.aniTextures << " animated, "
               << c.triggers << " triggers, " << c.soundTriggers << " sound triggers, " << c.dialoguePages << " pages";
}

TEST_F(EditorStatesTest, NewAreaKeepsTheWorldOnlyUnderTheCurrentName)
{
    // 201.lvl is used because it holds some of every kind, which the asserts below require.
    loadFromWelcome("201.lvl");
    const WorldCounts loaded = worldCounts();
    ASSERT_GT(loaded.sprites, 0u);
    ASSERT_GT(loaded.textures, 0u);
    ASSERT_GT(loaded.aniTextures, 0u);
    ASSERT_GT(loaded.triggers, 0u);
    ASSERT_GT(loaded.soundTriggers, 0u);
    ASSERT_GT(loaded.dialoguePages, 0u);
    // A copy of the initial flags, taken to show that F1 with the same name leaves them untouched.
    bool initialFlags[FLAG_COUNT];
    std::copy(std::begin(FlagManager::instance()->initialFlags), std::end(FlagManager::instance()->initialFlags),
              initialFlags);

    // The same name: only the settings change.
    forms.areas.push_back(areaOptions("201.lvl", "999.lvl", "game.dat"));
    tick({KEY_F1});
    EXPECT_EQ(worldCounts(), loaded);
    EXPECT_TRUE(std::equal(std::begin(initialFlags), std::end(initialFlags),
                           std::begin(FlagManager::instance()->initialFlags)));
    EXPECT_EQ(game.nextArea, "999.lvl");
    EXPECT_EQ(game.datafileName, "game.dat");
    EXPECT_EQ(game.paletteName, "GAME_PAL");
    EXPECT_EQ(game.saveName, "output.txt");

    // Another name, with a datafile that does not exist: an empty world, and
    // still a success.
    forms.areas.push_back(areaOptions("fresh.lvl", "102.lvl", "nothing.dat"));
    tick({KEY_F1});
    EXPECT_EQ(editor()->message, "");
    // A new name with a missing datafile empties all six registries and still clears the message.
    EXPECT_EQ(worldCounts(), (WorldCounts{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(game.currentArea, "fresh.lvl");
    EXPECT_EQ(game.nextArea, "102.lvl");
    EXPECT_EQ(game.saveName, "output.txt");
    EXPECT_EQ(windowTitle(), "Orba Editor - fresh.lvl");
    EXPECT_EQ(editor()->fileName, "fresh.lvl");
    EXPECT_EQ(editor()->mode, EditorModeId::SPRITES);
}

// How many different colours the Scene's colour table gives; 1 when every
// line, text and overlay would be drawn in one colour.
size_t distinctColours()
{
    // A linear search over the colours seen so far: REFERENCE_COLOUR_COUNT lookups, each checked
    // against the list.
    std::vector<int32_t> seen;
    for (int i = 0; i < REFERENCE_COLOUR_COUNT; ++i)
        if (std::find(seen.begin(), seen.end(), Scene::instance()->colour(i)) == seen.end())
            seen.push_back(Scene::instance()->colour(i));
    return seen.size();
}

TEST_F(EditorStatesTest, NewAreaWithTheOfferedDefaultsIsReadable)
{
    toWelcome();
    forms.areas.push_back(areaOptions("fresh.lvl", "101.lvl", "game.dat"));
    tick({KEY_N});
    ASSERT_EQ(forms.areaRequests.size(), 1u);
    // The offered datafile is read from the record as the fake captured it, before the queued
    // answer replaced it.
    const std::string offered = ipc::readText(forms.areaRequests[0].datafile);
    EXPECT_EQ(offered, "game.dat");
    EXPECT_TRUE(std::ifstream(dir.path() + "/data/" + offered).good());
    ASSERT_NE(Scene::instance()->datafile(), nullptr);
    // More than ten distinct colours shows a real palette was loaded, not the single colour
    // counted when all would be drawn alike.
    EXPECT_GT(distinctColours(), 10u);
    EXPECT_TRUE(forms.boxes.empty());

    // With an area being edited, its own datafile is offered: an area on
    // another datafile than the default.
    std::ifstream in(dir.path() + "/data/101.lvl");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "DATAFILE= game.dat" is 9 + 1 + 8 = 18 characters, the length replaced below.
    const size_t at = text.find("DATAFILE= game.dat");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 18, "DATAFILE= title.dat");
    std::ofstream(dir.path() + "/data/own.lvl") << text;
    // The main state was entered by N, so this is its entry tick.
    tick(); // the main state's entry tick
    forms.names.push_back("own.lvl");
    // F2 opens the file prompt, which takes own.lvl from the queue; the next tick is the entry
    // tick after the load.
    tick({KEY_F2});
    tick();
    ASSERT_EQ(Scene::instance()->datafileName(), "title.dat");
    // F1 now offers the datafile of the area being edited, not game.dat.
    tick({KEY_F1});
    ASSERT_EQ(forms.areaRequests.size(), 2u);
    EXPECT_EQ(ipc::readText(forms.areaRequests[1].datafile), "title.dat");
}

TEST_F(EditorStatesTest, ADatafileThatCannotBeLoadedKeepsTheEditorReadableAndIsReported)
{
    loadFromWelcome("101.lvl");
    // The colour count before the bad datafile, to show that a failed load keeps the colour table.
    const size_t before = distinctColours();
    ASSERT_GT(before, 10u);
    forms.areas.push_back(areaOptions("fresh.lvl", "101.lvl", "shooter.dat"));
    tick({KEY_F1});
    // No datafile is held, yet the colours stay as they were, so the editor remains readable.
    EXPECT_EQ(Scene::instance()->datafile(), nullptr);
    EXPECT_EQ(distinctColours(), before);
    EXPECT_EQ(forms.boxes, std::vector<std::string>{"The datafile shooter.dat was not found."});
    EXPECT_EQ(editor()->mode, EditorModeId::SPRITES);

    // Straight from the credits as well, and for an area file naming one.
    dir.write("data/lost.lvl", "DATAFILE= lost.dat PAL= GAME_PAL\nNEXT_FILE= 101.lvl\n");
    forms.boxes.clear();
    forms.names.push_back("lost.lvl");
    tick({KEY_F2});
    EXPECT_EQ(distinctColours(), before);
    EXPECT_EQ(forms.boxes, std::vector<std::string>{"The datafile lost.dat was not found."});
}

TEST_F(EditorStatesTest, AFailedSaveIsShownAtOnceAndKeepsTheTitle)
{
    loadFromWelcome("101.lvl");
    // An area whose next file is empty cannot be written.
    game.nextArea.clear();
    forms.names.push_back("mine.1");
    tick({KEY_F3});
    EXPECT_EQ(editor()->message, "ERROR: Could not save file.");
    // The failure is both set as the message and shown in a box at once.
    EXPECT_EQ(forms.boxes, std::vector<std::string>{"ERROR: Could not save file."});
    EXPECT_EQ(windowTitle(), "Orba Editor - 101.lvl");
    EXPECT_FALSE(dir.exists("data/mine.1"));

    // A name a form should have refused is refused again here, with the reason.
    forms.boxes.clear();
    // A name with a blank is refused here even though it came through the prompt.
    forms.names.push_back("my area.1");
    tick({KEY_F3});
    EXPECT_EQ(forms.boxes, std::vector<std::string>{"File: the name must not contain blanks."});
    // fileName still holds mine.1 from the failed save above, while the title keeps the loaded
    // area's name.
    EXPECT_EQ(editor()->fileName, "mine.1");
    EXPECT_EQ(windowTitle(), "Orba Editor - 101.lvl");
}

TEST_F(EditorStatesTest, NewAreaUnderAnotherNameStartsWithoutFlagsMusicOrRain)
{
    loadFromWelcome("202.lvl");
    // A flag is set by hand so that clearing it on a new area can be seen.
    FlagManager::instance()->initialFlags[7] = true;
    // 202.lvl has music and rain, so the reset of both can be checked.
    ASSERT_FALSE(SoundManager::instance()->musicName.empty());
    ASSERT_TRUE(Scene::instance()->rainOn());
    forms.areas.push_back(areaOptions("fresh.lvl", "101.lvl", "game.dat"));
    tick({KEY_F1});
    EXPECT_TRUE(std::none_of(std::begin(FlagManager::instance()->initialFlags),
                             std::end(FlagManager::instance()->initialFlags), [](bool b) { return b; }));
    EXPECT_TRUE(SoundManager::instance()->musicName.empty());
    EXPECT_FALSE(Scene::instance()->rainOn());

    forms.names.push_back("fresh.lvl");
    tick({KEY_F3});
    const std::string saved = dir.read("data/fresh.lvl");
    // With no music, the save writes SOUND_MIDI= NONE.
    EXPECT_NE(saved.find("SOUND_MIDI= NONE"), std::string::npos) << saved;
    EXPECT_EQ(saved.find(" T "), std::string::npos) << saved; // no flag set
}

TEST_F(EditorStatesTest, AnAreaThatStopsAtAnUnreadableWordIsReportedAndNotSavedOverUnasked)
{
    // Every shipped area reads to its end.
    for (const auto& entry : fs::directory_iterator(dir.path() + "/data")) {
        if (entry.path().extension() != ".lvl")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        // loadArea reads the name from nextArea, so setting it chooses the file.
        game.nextArea = entry.path().filename().string();
        ASSERT_TRUE(game.loadArea());
        EXPECT_TRUE(game.areaReadToEnd);
    }

    std::string text = dir.read("data/101.lvl");
    const size_t at = text.find("TEXTURECOUNT=");
    ASSERT_NE(at, std::string::npos);
    // This finds the first digit after the first newline that lies at least 20 characters past the
    // keyword. That digit becomes 'y' below, leaving a word the reader cannot parse.
    const size_t number = text.find_first_of("0123456789", text.find('\n', at + 20));
    text.replace(number, 1, "y");
    dir.write("data/hand.lvl", text);
    // The damaged bytes are kept to prove that a cancelled save leaves the file unchanged.
    const std::string damaged = dir.read("data/hand.lvl");

    loadFromWelcome("hand.lvl");
    EXPECT_FALSE(game.areaReadToEnd);
    // The editor remembers which file stopped early, and only a save over that name asks first.
    EXPECT_EQ(editor()->incompleteFile, "hand.lvl");
    ASSERT_EQ(forms.boxes.size(), 1u);
    EXPECT_EQ(forms.boxes[0], "hand.lvl did not read to its end: what follows an unreadable word is lost.");

    // Saving over it asks first; Cancel writes nothing.
    forms.boxes.clear();
    forms.boxOk = false;
    forms.names.push_back("hand.lvl");
    tick({KEY_F3});
    ASSERT_EQ(forms.boxes.size(), 1u);
    EXPECT_EQ(forms.boxes[0], "hand.lvl did not read to its end. Save over it anyway?");
    EXPECT_EQ(forms.boxStyles.back(), 1); // OK and Cancel
    EXPECT_EQ(dir.read("data/hand.lvl"), damaged);

    // Another name is not asked about; OK over the same file saves it.
    forms.boxes.clear();
    forms.names.push_back("copy.lvl");
    // A different name is written without a question.
    tick({KEY_F3});
    EXPECT_TRUE(forms.boxes.empty());
    EXPECT_TRUE(dir.exists("data/copy.lvl"));
    forms.boxOk = true;
    forms.names.push_back("hand.lvl");
    tick({KEY_F3});
    EXPECT_EQ(forms.boxes.size(), 1u);
    // OK rewrites the file and clears incompleteFile, so a later save over it will not ask again.
    EXPECT_NE(dir.read("data/hand.lvl"), damaged);
    EXPECT_EQ(editor()->incompleteFile, "");
}

// A message box holds 99 characters: with a long file name the question is
// still whole, the name shortened in its middle.
TEST_F(EditorStatesTest, WithALongFileNameTheQuestionStaysWhole)
{
    std::string text = dir.read("data/101.lvl");
    const size_t at = text.find("TEXTURECOUNT=");
    ASSERT_NE(at, std::string::npos);
    text.replace(text.find_first_of("0123456789", text.find('\n', at + 20)), 1, "y");
    // 80 + 12 = 92 characters of name, which together with the question is far more than a box
    // holds.
    const std::string name = std::string(80, 'a') + "_the_end.lvl";
    dir.write("data/" + name, text);

    loadFromWelcome(name);
    ASSERT_EQ(forms.boxes.size(), 1u);
    forms.boxes.clear();
    forms.boxOk = false;
    forms.names.push_back(name);
    tick({KEY_F3});
    ASSERT_EQ(forms.boxes.size(), 1u);
    const std::string asked = forms.boxes[0];
    // One byte of the record's text is left for the terminator.
    EXPECT_LE(asked.size(), sizeof(ipc::MessageBoxRecord::text) - 1);
    // rfind at position 0 checks that the question starts with the name's head.
    EXPECT_EQ(asked.rfind("aaa", 0), 0u) << asked;
    EXPECT_NE(asked.find("..."), std::string::npos) << asked;
    // The name's tail and the whole question survive; only the middle of the name is cut.
    EXPECT_NE(asked.find("a_the_end.lvl did not read to its end. Save over it anyway?"), std::string::npos) << asked;
}

// ---------------------------------------------------------------- test play

TEST_F(EditorStatesTest, TestPlayStartsWithMusicAndDialogueAndReturnsToTheStart)
{
    loadFromWelcome("101.lvl");
    Hero* hero = Hero::instance();
    // The start cell, to check that ending the test play puts the hero back there.
    const int startCol = hero->col, startRow = hero->row;
    EXPECT_FALSE(SoundManager::instance()->isMusicPlaying());

    tick({KEY_F5});
    ASSERT_EQ(game.state, GameState::EDITOR_TEST_PLAY);
    tick();
    EXPECT_TRUE(SoundManager::instance()->isMusicPlaying());
    DialoguePanel* dialogue = DialoguePanel::instance();
    ASSERT_FALSE(dialogue->isClosed());

    // While the dialogue is open nothing moves.
    const fix x = hero->x, y = hero->y;
    // These are written straight into Allegro's key array, so they stay held across the ticks that
    // follow.
    key[KEY_RIGHT] = key[KEY_DOWN] = key[KEY_LEFT] = key[KEY_UP] = 1;
    for (int i = 0; i < 60; ++i)
        tick();
    EXPECT_EQ(hero->x, x);
    EXPECT_EQ(hero->y, y);

    // Closed: the hero walks; F1, ESC and H change nothing.
    dialogue->close();
    // Closing may take more than one tick, so ticks run until the panel reports it is closed.
    while (!dialogue->isClosed())
        tick();
    // Only right stays held, for 150 ticks, long enough for the hero to move.
    key[KEY_DOWN] = key[KEY_LEFT] = key[KEY_UP] = 0;
    for (int i = 0; i < 150; ++i)
        tick();
    key[KEY_RIGHT] = 0;
    // Flag 77 is flipped away from its initial value, so the end of the test play must restore it.
    FlagManager::instance()->flags[77] = !FlagManager::instance()->initialFlags[77];
    // The area's exit is ignored: a hero on an open door stays there.
    AreaGrid::instance()->exitReached = true;
    tick();
    tick({KEY_F1});
    tick({KEY_ESC});
    tick({KEY_H});
    EXPECT_EQ(game.state, GameState::EDITOR_TEST_PLAY);
    EXPECT_FALSE(game.quit);
    EXPECT_TRUE(hero->x != x || hero->y != y);

    // F5 ends the test play and the music stops on that same tick; the following entry tick puts
    // the hero back at the start cell.
    tick({KEY_F5});
    EXPECT_EQ(game.state, GameState::EDITOR);
    EXPECT_FALSE(SoundManager::instance()->isMusicPlaying());
    tick();
    EXPECT_EQ(hero->col, startCol);
    EXPECT_EQ(hero->row, startRow);
    EXPECT_EQ(FlagManager::instance()->flags[77], FlagManager::instance()->initialFlags[77]);
}

TEST_F(EditorStatesTest, ConfirmedExitEndsTheProgram)
{
    loadFromWelcome("101.lvl");
    // The first ESC is answered Cancel, so the program keeps running.
    forms.boxOk = false;
    tick({KEY_ESC});
    EXPECT_FALSE(game.quit);
    forms.boxOk = true;
    tick({KEY_ESC});
    EXPECT_TRUE(game.quit);
    EXPECT_FALSE(editor()->active);
    EXPECT_EQ(editor()->mode, EditorModeId::INACTIVE);
}

TEST_F(EditorStatesTest, F12InTheEditorFramesWritesTheScreenshot)
{
    toWelcome();
    // F12 is held only for one poll and one editor frame, then released so that later ticks do not
    // see it.
    key[KEY_F12] = 1;
    game.pollKeyboard();
    game.drawEditor();
    key[KEY_F12] = 0;
    EXPECT_TRUE(fs::exists(dir.path() + "/cfg/screenshot.bmp"));
}

} // namespace
