// The frame caches change no pixel, whatever happens: from a seed a scene is
// built on the shipped world (play, a screen, a panel or the editor) and
// random steps are played on it, each one's frame drawn with the caches off
// and on and compared pixel by pixel (see support/frame_fuzz.h). A seed that
// once found a difference stays in the table of regression seeds.
//
// FRAME_FUZZ_SEEDS=first:count and FRAME_FUZZ_STEPS=n run other seeds, and
// more steps each, than the few the test runs by default; FRAME_FUZZ_DUMP
// names a folder for both drawings of a frame that differs.

#include <gtest/gtest.h>

#include <allegro.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "runtime/core/file_report.h"
#include "runtime/game/game.h"
#include "runtime/game/mouse.h"
#include "runtime/scene/draw_slot.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "runtime/sound/sound_backend.h"
#include "support/bitmap_compare.h"
#include "support/editor_forms.h"
#include "support/fake_mouse.h"
#include "support/frame_fuzz.h"
#include "support/game_world.h"
#include "support/scene_datafile.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

// One seed's run on a world of its own: a scratch folder with the shipped
// world copied in, the game started afresh, so that the seed alone repeats it.
FrameFuzzReport runSeed(uint32_t seed, int steps)
{
    ScratchDir dir;
    copyDataFiles(fs::path(treeDir()) / "data", [](const fs::path&) { return true; });
    fs::copy_file(fs::path(treeDir()) / "cfg/game.1", fs::path(dir.path()) / "cfg/game.1",
                  fs::copy_options::overwrite_existing);
    letGoOfAllKeys();
    // The random keys ask the editor for files that are not there, and
    // such messages would bury a finding.
    filereport::keepQuiet(true);
    SoundBackend::use(&programSoundCard());
    FakeMouse mouse;
    Mouse::setDevice(&mouse);
    AreaPrompt prompt;
    setEditorForms(&prompt);
    FrameFuzzReport report;
    Game game;
    if (startHeadlessGame(game)) {
        SeededChoices choices(seed);
        FrameFuzz fuzz(game, mouse, prompt, choices);
        report = fuzz.run(steps);
    } else {
        report.same = false;
        report.difference = "the game did not start";
    }
    game.shutdown();
    setEditorForms(nullptr);
    Mouse::setDevice(nullptr);
    SoundBackend::use(nullptr);
    letGoOfAllKeys();
    filereport::keepQuiet(false);
    return report;
}

std::string told(uint32_t seed, const FrameFuzzReport& r)
{
    return "seed " + std::to_string(seed) + ", " + describe(r);
}

int envInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// Seeds that found a difference once, with the steps they took to find it.
struct RegressionSeed {
    uint32_t seed;
    int steps;
    const char* what;
};

// The still textures that end the draw list, kept as one drawing, were not
// drawn again when in one frame a slot emptied or filled while a moving
// sprite crossed a level texture on its layer (the slots' count ahead of the
// kept stretch stayed the same, so the stretch looked unchanged). These
// seeds run in the test of their own below. (A seed
// plays what the driver's choices make of it: a driver that chooses
// otherwise needs the seeds it finds itself in the table.)
const RegressionSeed kStaleEndOfListSeeds[] = {
    {7, 300, "104: a driver's sprite filled while crossing a texture of its layer"},
    {32, 60, "the restart state's frame on 204, sprites blinking over textures of layer 7"},
    {53, 185, "106 in the rain, five sprites of layer 1 moving and blinking"},
    {73, 140, "an area after the world map, a sprite moved to another layer as others blink"},
};

bool inTable(uint32_t seed)
{
    for (const RegressionSeed& s : kStaleEndOfListSeeds)
        if (s.seed == seed)
            return true;
    return false;
}

TEST(FrameCachesRandomTest, RandomStepsDrawTheSameFramesWithTheCaches)
{
    // By default six seeds of 500 steps each, those of the regression
    // tables left to their own tests.
    uint32_t first = 1, count = 6;
    bool given = false;
    if (const char* seeds = std::getenv("FRAME_FUZZ_SEEDS")) {
        given = true;
        first = static_cast<uint32_t>(std::strtoul(seeds, nullptr, 10));
        if (const char* colon = std::strchr(seeds, ':'))
            count = static_cast<uint32_t>(std::strtoul(colon + 1, nullptr, 10));
    }
    const int steps = envInt("FRAME_FUZZ_STEPS", 500);
    long long total = 0, kept = 0;
    int failed = 0;
    std::map<std::string, int> frames;
    uint32_t run = 0;
    for (uint32_t seed = first; run < count; ++seed) {
        if (!given && inTable(seed))
            continue;
        ++run;
        const FrameFuzzReport r = runSeed(seed, steps);
        total += r.stepsRun;
        kept += r.keptFrames;
        for (const auto& [kind, n] : r.frames)
            frames[kind] += n;
        if (!r.same) {
            ++failed;
            ADD_FAILURE() << told(seed, r);
        }
    }
    std::string seen;
    for (const auto& [kind, n] : frames)
        seen += " " + kind + " " + std::to_string(n) + ";";
    std::printf("frame caches: frames of%s\n", seen.c_str());
    std::printf("frame caches: %u seeds, %lld steps, %lld frames on a kept back buffer, %d with a difference\n", count,
                total, kept, failed);
    EXPECT_GE(total, static_cast<long long>(count) * steps / 2) << "the runs stopped early";
    // Most steps draw only what their drawers said changed.
    EXPECT_GE(kept, total / 4);
}

// See kStaleEndOfListSeeds.
TEST(FrameCachesRandomTest, SeedsOfTheStaleEndOfTheDrawListDrawTheSameFrames)
{
    for (const RegressionSeed& s : kStaleEndOfListSeeds) {
        const FrameFuzzReport r = runSeed(s.seed, s.steps);
        EXPECT_TRUE(r.same) << s.what << "\n" << told(s.seed, r);
    }
}

// Seeds that turned the rain on in the editor, whose kept frame did not
// follow it (the rain had no revision of its own).
TEST(FrameCachesRandomTest, SeedsOfTheRainInTheEditorDrawTheSameFrames)
{
    const RegressionSeed seeds[] = {
        {1018, 30, "204 in the editor, the rain turned on"},
        {1064, 90, "an area on the world map, then the editor, the rain turned on"},
    };
    for (const RegressionSeed& s : seeds) {
        const FrameFuzzReport r = runSeed(s.seed, s.steps);
        EXPECT_TRUE(r.same) << s.what << "\n" << told(s.seed, r);
    }
}

// The smallest case of those seeds, frame by frame: in one frame a slot
// empties while a moving sprite crosses a level texture on its layer.
TEST(FrameCachesRandomTest, StillTexturesEndingTheListAreDrawnAgainWhenASlotEmptiesAsASpriteCrosses)
{
    Scene* scene = startMenuWorld();
    {
        MemoryDatafile data;
        data.bitmap("LEVEL", 20, 20, 5);
        data.bitmap("SPRITE", 20, 20, 9);
        scene->attachDatafile(data.data(), "memory");
        auto texture = [](const char* picture, bool level, int layer, int x, int y) {
            auto* t = new Texture();
            textureWrites::setLevelOwned(*t, level);
            textureWrites::setLayer(*t, layer);
            textureWrites::place(*t, x, y);
            textureWrites::addPiece(*t, picture, 0, 0, FlipMode::N);
            return t;
        };
        Texture* blinker = texture("SPRITE", false, 0, 300, 300);
        Texture* sprite = texture("SPRITE", false, 5, 100, 95);
        DrawSlot blinking{blinker}, moving{sprite};
        scene->addTexture(&blinking);
        scene->addTexture(&moving);
        scene->addTexture(new DrawSlot{texture("LEVEL", true, 5, 100, 100)});
        scene->addTexture(new DrawSlot{texture("LEVEL", true, 9, 400, 400)});
        BITMAP* plain = create_bitmap_ex(8, scene->width(), scene->height());
        BITMAP* cached = create_bitmap_ex(8, scene->width(), scene->height());
        auto bothWays = [&] {
            clear_to_color(plain, 0);
            clear_to_color(cached, 0);
            scene->setFrameCaches(false);
            scene->drawOn(plain, ALL_LAYERS, false);
            scene->setFrameCaches(true);
            scene->drawOn(cached, ALL_LAYERS, false);
            return firstDifference(plain, cached);
        };
        EXPECT_EQ(bothWays(), "") << "before";
        // In one frame the sprite crosses the level texture on its layer and
        // the other slot empties.
        textureWrites::place(*sprite, 100, 105);
        textureWrites::setSlotTexture(blinking, nullptr);
        EXPECT_EQ(bothWays(), "") << "the sprite crossed as a slot emptied";
        EXPECT_EQ(plain->line[110][110], 9) << "the sprite is drawn over the level texture";
        destroy_bitmap(plain);
        destroy_bitmap(cached);
        scene->removeTexture(&blinking);
        scene->removeTexture(&moving);
        scene->clearAll();
        delete blinker;
        delete sprite;
    }
    endMenuWorld();
}

} // namespace
