// What one area may hold: the benchmarks' large areas (50,000 things of a
// kind) load whole; one thing past a kind's bound and the area is refused,
// named on standard error with what it held too much of, and nothing of it
// is kept (a 60 MB area of sprite lines used to take 4 GB).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "runtime/core/area_limits.h"
#include "runtime/core/file_report.h"
#include "runtime/core/flag_manager.h"
#include "runtime/game/game.h"
#include "runtime/scene/animated_texture.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "runtime/sound/sound_manager.h"
#include "runtime/world/sprite_manager.h"
#include "support/game_world.h"
#include "support/large_area.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using arealimits::Thing;

namespace {

const Thing kThings[] = {Thing::SPRITES,  Thing::TRIGGERS,       Thing::TRIGGER_CONDITIONS, Thing::SOUND_TRIGGERS,
                         Thing::TEXTURES, Thing::TEXTURE_PIECES, Thing::ANIMATED_TEXTURES};

// Each bound holds exactly: its last thing counts, the next one fails the
// stream and is kept as the refusal, and every later count on the stream
// fails too, whatever its kind. Another stream counts afresh.
TEST(AreaLimits, EachKindTakesItsBoundAndRefusesTheNext)
{
    for (Thing thing : kThings) {
        SCOPED_TRACE(arealimits::nameOf(thing));
        std::istringstream in("more words");
        std::string why;
        for (long n = 0; n < arealimits::maxOf(thing); ++n)
            if (!arealimits::countOne(in, thing))
                FAIL() << "refused at " << n;
        EXPECT_TRUE(static_cast<bool>(in));
        EXPECT_FALSE(arealimits::refusal(in, why));
        EXPECT_FALSE(arealimits::countOne(in, thing));
        EXPECT_FALSE(static_cast<bool>(in));
        ASSERT_TRUE(arealimits::refusal(in, why));
        EXPECT_EQ(why, "more than " + std::to_string(arealimits::maxOf(thing)) + " " + arealimits::nameOf(thing));
        in.clear();
        EXPECT_FALSE(arealimits::countOne(in, thing == Thing::SPRITES ? Thing::TEXTURES : Thing::SPRITES))
            << "a refused stream stays refused";
        std::istringstream other("x");
        EXPECT_TRUE(arealimits::countOne(other, thing));
    }
    EXPECT_GE(arealimits::maxOf(Thing::SPRITES), 100000);
    EXPECT_GE(arealimits::maxOf(Thing::TEXTURE_PIECES), 400000);
}

class AreaBoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& e : fs::directory_iterator(fs::path(treeDir()) / "data"))
            if (e.is_regular_file())
                fs::copy_file(e.path(), fs::path("data") / e.path().filename());
        ASSERT_TRUE(startHeadlessGame(game));
    }
    void TearDown() override { game.shutdown(); }

    // 101.lvl with `n` more triggers, each with `conditions` conditions, or
    // `n` more sound triggers.
    std::string withTriggers(int n, int conditions) const
    {
        std::string text = dir.read("data/101.lvl");
        std::string add;
        for (int i = 0; i < n; ++i) {
            add += "\t[ 20 T ] <--- WEAK " + std::to_string(conditions);
            for (int c = 0; c < conditions; ++c)
                add += " [ 21 T ]";
            add += "\n";
        }
        return countedIn(text, "TRIGGER_COUNT= 1", "TRIGGER_COUNT= " + std::to_string(n + 1), add);
    }
    std::string withSoundTriggers(int n) const
    {
        std::string text = dir.read("data/101.lvl");
        std::string add;
        for (int i = 0; i < n; ++i)
            add += "\tFLAG  ---> [ 10 T NORMAL  ] SND_SWITCH 100 NOLOOP 0 0 \n";
        return countedIn(text, "SOUND_TRIGGER_COUNT= 1", "SOUND_TRIGGER_COUNT= " + std::to_string(n + 1), add);
    }
    // `text` with the line starting `count` given the new count, and `add`
    // after its first entry's line.
    static std::string countedIn(std::string text, const std::string& count, const std::string& newCount,
                                 const std::string& add)
    {
        const std::size_t at = text.find(count + "\n");
        if (at == std::string::npos)
            return "";
        const std::size_t entryEnd = text.find('\n', at + count.size() + 1);
        text.insert(entryEnd + 1, add);
        return text.replace(at, count.size(), newCount);
    }
    std::string large(LargeAreaKind kind, int n) const
    {
        return largeArea(dir.read("data/101.lvl"), kind, n, dir.read("data/torch.txa"));
    }
    // How many of the kind the world holds now.
    long held(Thing thing) const
    {
        long n = 0;
        Scene* scene = Scene::instance();
        switch (thing) {
        case Thing::SPRITES: return static_cast<long>(SpriteManager::instance()->sprites.size());
        case Thing::TRIGGERS: return static_cast<long>(FlagManager::instance()->triggers.size());
        case Thing::TRIGGER_CONDITIONS:
            for (const Trigger* t : FlagManager::instance()->triggers)
                n += static_cast<long>(t->conditions.size());
            return n;
        case Thing::SOUND_TRIGGERS: return static_cast<long>(SoundManager::instance()->triggers.size());
        case Thing::TEXTURES:
        case Thing::TEXTURE_PIECES:
            for (const DrawSlot* slot : scene->drawList())
                if (slot->texture && slot->texture->levelOwned)
                    n += thing == Thing::TEXTURES ? 1 : static_cast<long>(slot->texture->pieces.size());
            return n;
        case Thing::ANIMATED_TEXTURES: return static_cast<long>(scene->animatedTextures().size());
        }
        return -1;
    }

    ScratchDir dir;
    Game game;
};

// The area with `extra` more things of each kind. At the benchmarks' 50,000
// every thing is there; one past the bound (counting what the shipped area
// holds) the area is refused and the world left empty.
TEST_F(AreaBoundTest, AreasUpToTheBoundsLoadAndOnePastIsRefusedByName)
{
    game.resetWorld();
    game.nextArea = "101.lvl";
    ASSERT_TRUE(game.loadArea());
    long shipped[7];
    for (int k = 0; k < 7; ++k)
        shipped[k] = held(kThings[k]);
    struct Case {
        Thing thing;
        std::function<std::string(int)> make; // the area with n more of it
    };
    const Case cases[] = {
        {Thing::SPRITES, [this](int n) { return large(LargeAreaKind::SPRITES, n); }},
        {Thing::TRIGGERS, [this](int n) { return withTriggers(n, 0); }},
        {Thing::TRIGGER_CONDITIONS, [this](int n) { return withTriggers(n / 8, 8); }},
        {Thing::SOUND_TRIGGERS, [this](int n) { return withSoundTriggers(n); }},
        {Thing::TEXTURES, [this](int n) { return large(LargeAreaKind::TEXTURES, n); }},
        {Thing::TEXTURE_PIECES, [this](int n) { return large(LargeAreaKind::PIECES, n); }},
        {Thing::ANIMATED_TEXTURES, [this](int n) { return large(LargeAreaKind::ANI_TEXTURES, n); }},
    };
    for (const Case& c : cases) {
        const int k = static_cast<int>(c.thing);
        SCOPED_TRACE(arealimits::nameOf(c.thing));
        const long onePast = arealimits::maxOf(c.thing) - shipped[k] + 1;
        for (long extra : {50000L, onePast + (c.thing == Thing::TRIGGER_CONDITIONS ? 8 : 0)}) {
            SCOPED_TRACE(extra);
            const std::string text = c.make(static_cast<int>(extra));
            ASSERT_FALSE(text.empty());
            dir.write("data/big.lvl", text);
            game.resetWorld();
            game.currentArea = "101.lvl";
            game.nextArea = "big.lvl";
            filereport::forgetSaid();
            testing::internal::CaptureStderr();
            const bool loaded = game.loadArea();
            const std::string said = testing::internal::GetCapturedStderr();
            if (extra == 50000) {
                EXPECT_TRUE(loaded);
                EXPECT_EQ(held(c.thing), shipped[k] + extra);
                EXPECT_EQ(said, "");
                continue;
            }
            EXPECT_FALSE(loaded);
            EXPECT_EQ(said, "game: cannot load the area file data/big.lvl (looked for in " + dir.path() +
                                "): refused: it holds more than " + std::to_string(arealimits::maxOf(c.thing)) + " " +
                                arealimits::nameOf(c.thing) + "\n");
            EXPECT_EQ(game.nextArea, "big.lvl") << "the area asked for";
            EXPECT_EQ(game.currentArea, "101.lvl") << "as it was";
            for (Thing t : kThings)
                EXPECT_EQ(held(t), 0) << arealimits::nameOf(t) << ": nothing of the area is kept";
        }
    }
}

// The play states take a refused area as one that cannot be opened: the
// error screen names it.
TEST_F(AreaBoundTest, ARefusedAreaEndsOnTheErrorScreenNamingIt)
{
    dir.write("data/big.lvl", large(LargeAreaKind::TEXTURES, static_cast<int>(arealimits::maxOf(Thing::TEXTURES))));
    game.nextArea = "big.lvl";
    game.setState(GameState::LOAD_AREA);
    testing::internal::CaptureStderr();
    tickGame(game);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(game.state, GameState::ERROR_SCREEN);
    EXPECT_EQ(game.errorMessage.rfind("Error: Could not open area file big.lvl\n", 0), 0u) << game.errorMessage;
}

} // namespace
