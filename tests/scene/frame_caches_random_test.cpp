// The frame caches change no pixel, whatever happens: from a seed a scene is
// built on the shipped world (play, a screen, a panel or the editor) and
// random steps are played on it, each one's frame drawn with the caches off
// and on and compared pixel by pixel (see support/frame_fuzz.h). A seed that
// once found a difference stays in the table of regression seeds.
//
// FRAME_FUZZ_SEEDS=first:count and FRAME_FUZZ_STEPS=n run other seeds, and
// more steps each, than the few the test runs by default.

#include <gtest/gtest.h>

#include <allegro.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/editor_mode.h"
#include "runtime/game/game.h"
#include "runtime/game/mouse.h"
#include "runtime/scene/draw_slot.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "runtime/sound/sound_backend.h"
#include "support/bitmap_compare.h"
#include "support/compare_steps.h"
#include "support/editor_forms.h"
#include "support/fake_mouse.h"
#include "support/frame_fuzz.h"
#include "support/game_world.h"
#include "support/loop_cycle.h"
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
    return report;
}

std::string told(uint32_t seed, const FrameFuzzReport& r)
{
    return "seed " + std::to_string(seed) + ", step " + std::to_string(r.failedStep) +
           ": first difference at " + r.difference + " (plain vs cached)\n  the step did: " + r.did +
           "\n  the scene: " + r.scene + "\n  " + r.atPixel + "\n  the steps before:\n" + r.history;
}

int envInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

TEST(FrameCachesRandomTest, RandomStepsDrawTheSameFramesWithTheCaches)
{
    uint32_t first = 1, count = 6;
    if (const char* seeds = std::getenv("FRAME_FUZZ_SEEDS")) {
        first = static_cast<uint32_t>(std::strtoul(seeds, nullptr, 10));
        if (const char* colon = std::strchr(seeds, ':'))
            count = static_cast<uint32_t>(std::strtoul(colon + 1, nullptr, 10));
    }
    const int steps = envInt("FRAME_FUZZ_STEPS", 500);
    long long total = 0;
    int failed = 0;
    for (uint32_t seed = first; seed < first + count; ++seed) {
        const FrameFuzzReport r = runSeed(seed, steps);
        total += r.stepsRun;
        if (!r.same) {
            ++failed;
            ADD_FAILURE() << told(seed, r);
        }
    }
    std::printf("frame caches: %u seeds, %lld steps, %d with a difference\n", count, total, failed);
}

// Seeds that found a difference once, with the steps they took to find it.
struct RegressionSeed {
    uint32_t seed;
    int steps;
    const char* what;
};

const RegressionSeed kRegressionSeeds[] = {
    {0, 0, ""},
};

TEST(FrameCachesRandomTest, RegressionSeedsDrawTheSameFrames)
{
    for (const RegressionSeed& s : kRegressionSeeds) {
        if (s.steps == 0)
            continue;
        const FrameFuzzReport r = runSeed(s.seed, s.steps);
        EXPECT_TRUE(r.same) << s.what << "\n" << told(s.seed, r);
    }
}

} // namespace
