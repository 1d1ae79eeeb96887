/*
 * Tests the singleton sprite manager: how it assigns ids on add, the order in which its update,
 * activation, sync and reset passes visit the listed sprites and the hero, what removal does to
 * the grid and to spring partners, and how it reads and writes an area's sprite section.
 * PassSprite is a prop that snapshots the hero's state, column, activity and sound state in each
 * pass. It can also append the pass name to a shared log, so pass order shows up either in the log
 * or in what a snapshot saw. The fixture's load and save helpers wrap the manager's stream calls.
 */
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/input.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sprite_sound_set.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/hero.h"
#include "runtime/world/moving_blocks.h"
#include "runtime/world/sprite.h"
#include "runtime/world/sprite_factory.h"
#include "runtime/world/sprite_manager.h"
#include "runtime/world/struck_blocks.h"
#include "support/sprite_world.h"
#include "support/test_env.h"

namespace {

// Records every pass it takes part in, and the hero's state at that moment.
class PassSprite : public Sprite {
public:
    // The log may be null. The PROP type and category make this a sprite with no footprint of its
    // own, so the tests only observe when it is called.
    explicit PassSprite(std::vector<std::string>* log = nullptr) : log_(log)
    {
        type = SpriteType::PROP;
        category = CollisionCategory::PROP;
    }
    void onReset() override
    {
        // Taken before the manager resets the hero, so a later hero reset does not change what is
        // recorded here.
        heroStateAtReset = Hero::instance()->state;
        heroColAtReset = Hero::instance()->col;
        note("reset");
    }
    void update() override
    {
        heroStateSeen = Hero::instance()->state;
        note("update");
    }
    void updateActivation() override
    {
        heroActiveAtActivation = Hero::instance()->active;
        note("activation");
    }
    void syncAnimation() override
    {
        // -2 stands for a hero with no sound set. It stays apart from -1, which the sync test
        // expects a newly made sound set to report.
        const SpriteSoundSet* sounds = Hero::instance()->soundSet;
        heroSoundStateAtSync = sounds ? sounds->currentState : -2;
        note("sync");
    }
    // Empty option hooks: this sprite reads and writes no option block.
    void loadOptions(std::istream&, DATAFILE*) override {}
    void saveOptions(std::ostream&, int) override {}

    // Each default differs from what the tests expect after the pass in question, so a pass that
    // skipped this sprite fails the check.
    SpriteState heroStateSeen = SpriteState::UNKNOWN;
    SpriteState heroStateAtReset = SpriteState::UNKNOWN;
    int heroColAtReset = -1;
    bool heroActiveAtActivation = false;
    int heroSoundStateAtSync = -2;

private:
    // Does nothing without a log, so sprites built without one take part in passes silently.
    void note(const char* what)
    {
        if (log_)
            log_->push_back(what);
    }
    std::vector<std::string>* log_;
};

class SpriteManagerTest : public SpriteWorldTest {
protected:
    static SpriteManager& manager() { return *SpriteManager::instance(); }

    static void load(const std::string& text)
    {
        std::istringstream in(text);
        manager().load(in);
    }

    // Always saves at indent 0. EXPECT_TRUE records a failed save but still returns whatever text
    // was written.
    static std::string save()
    {
        std::ostringstream out;
        EXPECT_TRUE(manager().save(out, 0));
        return out.str();
    }

    ScratchDir scratch;
};

TEST_F(SpriteManagerTest, IdsAreTheSmallestFreeFromOne)
{
    // The smallest free positive id: with 1, 2 and 4 taken it is 3, and a sprite added without an
    // id receives it, while one added with id 7 keeps 7.
    EXPECT_EQ(manager().nextFreeId(), 1);
    for (int id : {1, 2, 4}) {
        PassSprite* s = new PassSprite();
        s->id = id;
        manager().add(s);
    }
    EXPECT_EQ(manager().nextFreeId(), 3);
    PassSprite* fresh = new PassSprite();
    manager().add(fresh);
    EXPECT_EQ(fresh->id, 3);
    PassSprite* seven = new PassSprite();
    seven->id = 7;
    manager().add(seven);
    EXPECT_EQ(seven->id, 7);
    EXPECT_EQ(manager().findById(7), seven);
    EXPECT_EQ(manager().findById(0), nullptr); // the hero is not listed

    // A duplicate id is still added. The map then holds keys 1, 2, 3, 4 and 7 for six sprites, and
    // key 7 points to the later one.
    PassSprite* twin = new PassSprite();
    twin->id = 7;
    manager().add(twin);
    auto map = manager().idMap();
    EXPECT_EQ(map.size(), 5u);
    EXPECT_EQ(map[7], twin); // the later of equal ids
    EXPECT_EQ(map.count(0), 0u);
}

TEST_F(SpriteManagerTest, PassesRunTheHeroLastAndActivationWithoutIt)
{
    std::vector<std::string> log;
    PassSprite* a = new PassSprite(&log);
    PassSprite* b = new PassSprite(&log);
    manager().add(a);
    manager().add(b);
    Hero* hero = Hero::instance();

    // A kick starts in the hero's update: the others, updated first, must
    // still see it idle.
    key[KEY_SPACE] = 1;
    Input::instance()->update();
    manager().updateAll();
    key[KEY_SPACE] = 0;
    EXPECT_EQ(a->heroStateSeen, SpriteState::IDLE);
    EXPECT_EQ(b->heroStateSeen, SpriteState::IDLE);
    EXPECT_EQ(hero->state, SpriteState::HERO_KICK);

    log.clear();
    // Only a and b write to the log, so each pass shows exactly two entries, and the passes appear
    // in the order they were called.
    manager().updateActivationAll();
    manager().syncAnimationAll();
    manager().resetAll();
    EXPECT_EQ(log, (std::vector<std::string>{"activation", "activation", "sync", "sync", "reset", "reset"}));
    EXPECT_EQ(hero->state, SpriteState::IDLE); // the hero was reset after them
}

TEST_F(SpriteManagerTest, TheHeroSyncsAndResetsAfterTheOthersAndTakesNoActivationPass)
{
    PassSprite* a = new PassSprite();
    PassSprite* b = new PassSprite();
    manager().add(a);
    manager().add(b);
    Hero* hero = Hero::instance();
    // Gives the hero a start cell of (3, 3) for the reset check further down.
    hero->startCol = 3;
    hero->startRow = 3;
    hero->reset();

    // Sync: the hero's sound set learns its state only in the hero's own
    // sync, which comes after every other sprite's.
    hero->soundSet = new SpriteSoundSet();
    hero->state = SpriteState::MOVING;
    manager().syncAnimationAll();
    EXPECT_EQ(a->heroSoundStateAtSync, -1);
    EXPECT_EQ(b->heroSoundStateAtSync, -1);
    EXPECT_EQ(hero->soundSet->currentState, static_cast<int>(SpriteState::MOVING));

    // Reset: the others still see the hero kicking, away from its start cell.
    hero->state = SpriteState::HERO_KICK;
    hero->col = 9;
    manager().resetAll();
    EXPECT_EQ(a->heroStateAtReset, SpriteState::HERO_KICK);
    EXPECT_EQ(b->heroColAtReset, 9);
    EXPECT_EQ(hero->state, SpriteState::IDLE);
    EXPECT_EQ(hero->col, 3);

    // Activation: a hero whose own line would switch it off is left alone.
    FlagManager::instance()->setFlag(12, true);
    hero->activationMode = ActivationMode::INACTIVE;
    hero->active = true;
    hero->deactivateFlag = 12;
    hero->deactivateValue = true;
    manager().updateActivationAll();
    EXPECT_TRUE(a->heroActiveAtActivation);
    EXPECT_TRUE(hero->active);
    hero->updateActivation(); // the same hero in a pass of its own would go
    EXPECT_FALSE(hero->active);
}

TEST_F(SpriteManagerTest, RemoveDeletesOnlyListedSpritesAndUnlistsThemFromTheGrid)
{
    AreaGrid* grid = AreaGrid::instance();
    // A stack object that was never added: remove must report false and must not delete it.
    PassSprite outsider;
    EXPECT_FALSE(manager().remove(&outsider));

    // One slide block at (4, 4). The loop below checks a 2x2 footprint, columns and rows 4 to 5.
    load("SPRITECOUNT= 1\n    SLIDEBLOCK --> none.ani 4 4 ACTIVE\n");
    ASSERT_EQ(manager().sprites.size(), 1u);
    Sprite* block = manager().sprites[0];
    EXPECT_FALSE(grid->live[AreaGrid::cellIndex(4, 4)].occupants.empty());
    EXPECT_TRUE(manager().remove(block));
    EXPECT_TRUE(manager().sprites.empty());
    for (int c = 4; c < 6; ++c)
        for (int r = 4; r < 6; ++r)
            EXPECT_TRUE(grid->live[AreaGrid::cellIndex(c, r)].occupants.empty());
}

TEST_F(SpriteManagerTest, SpringPairsAreLinkedAndUnlinkedOnRemoval)
{
    // The HERO entry counts toward SPRITECOUNT but sets up the singleton hero instead of being
    // listed, so three entries give two sprites. The trailing AFTER lies outside the section.
    load("SPRITECOUNT= 3\n"
         "    HERO --> none.ani 5 7 ACTIVE RIGHT \n"
         "    SPRING --> none.ani 1 1 ACTIVE [ UP ] \n"
         "    SPRING --> none.ani 10 10 ACTIVE [ DOWN ] \n"
         "AFTER");
    ASSERT_EQ(manager().sprites.size(), 2u);
    Spring* first = dynamic_cast<Spring*>(manager().sprites[0]);
    Spring* second = dynamic_cast<Spring*>(manager().sprites[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->partner, second);
    EXPECT_EQ(second->partner, first);
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(second->id, 2);
    EXPECT_EQ(second->startCol, 10);
    EXPECT_EQ(Hero::instance()->startCol, 5);
    EXPECT_EQ(Hero::instance()->direction, Direction::RIGHT);

    // Removing one spring clears the survivor's partner pointer, so it is never left pointing at a
    // deleted sprite.
    EXPECT_TRUE(manager().remove(first));
    EXPECT_EQ(second->partner, nullptr);
}

TEST_F(SpriteManagerTest, ALoneSpringKeepsTheEntryThatFollowsIt)
{
    // A spring with no second spring keeps a null partner, and the following slide block is still
    // read as the second counted entry.
    std::istringstream in("SPRITECOUNT= 2\n"
                          "    SPRING --> none.ani 1 1 ACTIVE [ UP ] \n"
                          "    SLIDEBLOCK --> none.ani 6 6 ACTIVE \n"
                          "NEXT_SECTION= 0\n");
    manager().load(in);
    ASSERT_EQ(manager().sprites.size(), 2u);
    Spring* spring = dynamic_cast<Spring*>(manager().sprites[0]);
    ASSERT_NE(spring, nullptr);
    EXPECT_EQ(spring->partner, nullptr);
    EXPECT_EQ(manager().sprites[1]->type, SpriteType::SLIDEBLOCK);
    EXPECT_EQ(manager().sprites[1]->startCol, 6);
    std::string word;
    in >> word;
    EXPECT_EQ(word, "NEXT_SECTION="); // the next section is untouched
}

TEST_F(SpriteManagerTest, CountsAndUnknownWords)
{
    struct Case {
        const char* text;
        size_t listed;
        const char* nextWord; // what the stream holds after the section
    };
    // Each case starts on a clean manager. nextWord shows where reading stopped: the count bounds
    // the entries read, not the lines.
    const Case cases[] = {
        {"SPRITECOUNT= 0 SLIDEBLOCK --> none.ani 1 1 ACTIVE", 0, "SLIDEBLOCK"},
        // An unknown keyword uses up one entry and the rest of its line is read
        // word by word, each word an entry.
        {"SPRITECOUNT= 3 BOULDER x y SLIDEBLOCK --> none.ani 1 1 ACTIVE", 0, "SLIDEBLOCK"},
        {"SPRITECOUNT= 4 UNKNOWN x y SLIDEBLOCK --> none.ani 1 1 ACTIVE END", 1, "END"},
        // Keywords compare as whole words: TILT is not TILTBLOCK.
        {"SPRITECOUNT= 2 ORBATILT --> none.ani 1 1 ACTIVE [ 2 2 ] "
         "ORBABLOCK --> none.ani 9 9 ACTIVE END",
         2, "END"},
        // A count beyond the stream stops at its end.
        {"SPRITECOUNT= 2000000000 SLIDEBLOCK --> none.ani 1 1 ACTIVE", 1, ""},
        {"SPRITECOUNT= many", 0, ""},
    };
    for (const Case& c : cases) {
        // The manager is a singleton, so sprites from the previous case must go first.
        manager().clear();
        std::istringstream in(c.text);
        manager().load(in);
        EXPECT_EQ(manager().sprites.size(), c.listed) << c.text;
        std::string word;
        // Clears any fail or eof state, so the word read below is really attempted. On an
        // exhausted stream it leaves the word empty, which the last two cases expect.
        in.clear();
        in >> word;
        EXPECT_EQ(word, c.nextWord) << c.text;
    }
}

TEST_F(SpriteManagerTest, OrbaLinesKeepTheirKeyword)
{
    // ORBATILT builds a TiltBlock and ORBABLOCK a SlideBlock, yet each keeps its own type and
    // saves back under its own keyword.
    load("SPRITECOUNT= 2 ORBATILT --> none.ani 1 1 ACTIVE [ 3 2 ] "
         "ORBABLOCK --> none.ani 9 9 ACTIVE");
    ASSERT_EQ(manager().sprites.size(), 2u);
    EXPECT_EQ(manager().sprites[0]->type, SpriteType::ORBATILT);
    EXPECT_NE(dynamic_cast<TiltBlock*>(manager().sprites[0]), nullptr);
    EXPECT_EQ(manager().sprites[1]->type, SpriteType::ORBABLOCK);
    EXPECT_NE(dynamic_cast<SlideBlock*>(manager().sprites[1]), nullptr);
    // Saving the section fails while the hero has no graphics name (see
    // AnUnwritableLineFailsTheSave).
    Hero::instance()->graphicsName = "hero.ani";
    const std::string text = save();
    EXPECT_NE(text.find("    ORBATILT --> none.ani 1 1 ACTIVE "), std::string::npos) << text;
    EXPECT_NE(text.find("    ORBABLOCK --> none.ani 9 9 ACTIVE "), std::string::npos) << text;
}

TEST_F(SpriteManagerTest, TheSectionWritesTheHeroFirstAndReadsBack)
{
    // At indent 0 each entry line is written with four spaces, the hero line first, and every
    // field is followed by one space. That is why the exact text must round-trip.
    const std::string section = "SPRITECOUNT= 4\n"
                                "    HERO --> none.ani 5 7 ACTIVE LEFT \n"
                                "    SLIDEBLOCK --> none.ani 3 4 INACTIVE < 12 T | -1 T > \n"
                                "    SPRING --> none.ani 1 1 RESPAWN < 4 T | 5 F > [ UP ] \n"
                                "    SPRING --> none.ani 20 1 ACTIVE [ DOWN ] \n";
    load(section);
    ASSERT_EQ(manager().sprites.size(), 3u);
    EXPECT_EQ(save(), section);

    // Read again into a fresh world: the same section, the same ids.
    manager().clear();
    AreaGrid::instance()->clear();
    load(section);
    EXPECT_EQ(save(), section);
    EXPECT_EQ(manager().sprites[2]->id, 3);
}

// An indent below -1 writes no indentation, as the grid's and the flags'
// writers do (it threw std::length_error).
TEST_F(SpriteManagerTest, AnIndentBelowMinusOneWritesNoIndentation)
{
    load("SPRITECOUNT= 2\n"
         "    HERO --> none.ani 5 7 ACTIVE LEFT \n"
         "    SLIDEBLOCK --> none.ani 3 4 ACTIVE \n");
    const std::string flat = "SPRITECOUNT= 2\n"
                             "HERO --> none.ani 5 7 ACTIVE LEFT \n"
                             "SLIDEBLOCK --> none.ani 3 4 ACTIVE \n";
    // INT_MIN is included to check that a very negative indent still produces no indentation.
    for (int indent : {-1, -2, -100, INT_MIN}) {
        SCOPED_TRACE(indent);
        std::ostringstream out;
        EXPECT_TRUE(manager().save(out, indent));
        EXPECT_EQ(out.str(), flat);
    }
}

TEST_F(SpriteManagerTest, AnUnwritableLineFailsTheSave)
{
    PassSprite* s = new PassSprite();
    s->graphicsName = "prop.ani";
    manager().add(s);
    // A hero that has read no line has no graphics name (the editor gives it
    // one when it starts editing); the section is refused, not written unreadable.
    std::ostringstream fresh;
    // Three saves: refused for the hero's missing name, refused for the prop's empty name, then
    // accepted once both have names.
    EXPECT_FALSE(manager().save(fresh, 0));
    Hero::instance()->graphicsName = "hero.ani";
    s->graphicsName = "";
    std::ostringstream out;
    EXPECT_FALSE(manager().save(out, 0)); // the prop has no graphics name
    s->graphicsName = "prop.ani";
    std::ostringstream good;
    EXPECT_TRUE(manager().save(good, 0));
}

TEST_F(SpriteManagerTest, EveryKeywordMakesASpriteOfItsOwnTypeAndWritesItBack)
{
    Hero::instance()->graphicsName = "hero.ani";
    for (const std::string& keyword : spriteKeywords()) {
        // HERO is skipped because its line sets up the singleton hero and never becomes a listed
        // sprite.
        if (keyword == "HERO")
            continue;
        manager().clear();
        AreaGrid::instance()->clear();
        // The line ends after the activation word: every option reads as missing.
        load("SPRITECOUNT= 1 " + keyword + " --> none.ani 3 3 ACTIVE");
        ASSERT_EQ(manager().sprites.size(), 1u) << keyword;
        Sprite* sprite = manager().sprites[0];
        EXPECT_EQ(sprite->type, spriteTypeFromName(keyword)) << keyword;
        std::ostringstream out;
        sprite->save(out, 1);
        // rfind at position 0 checks for a prefix only. At indent 1 the line starts with the
        // keyword, and the options each kind writes after it vary.
        EXPECT_EQ(out.str().rfind(keyword + " --> none.ani 3 3 ACTIVE ", 0), 0u) << out.str();
    }
}

TEST_F(SpriteManagerTest, KnownKeywordsAreRegisteredOnlyForThemselves)
{
    // Seventeen keywords are known. Registering a name outside that set is refused, matching is
    // case-sensitive, and an unknown keyword makes no sprite.
    EXPECT_EQ(spriteKeywords().size(), 17u);
    EXPECT_FALSE(registerSpriteKind("BOULDER", []() -> Sprite* { return nullptr; }));
    EXPECT_FALSE(isSpriteKeyword("tilt"));
    EXPECT_EQ(makeSprite("BOULDER"), nullptr);
}

} // namespace
