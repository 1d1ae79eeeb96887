// The frame caches against the plain drawing: the fuzzer's bytes make every
// choice of a random scene on the shipped world and the steps played on it
// (see tests/support/frame_fuzz.h); a step whose cached frame differs from
// the plain one stops the process, so that the input is kept.

#include <allegro.h>

#include <cstdint>
#include <random>
#include <string>

#include "editor/game_editor.h"
#include "fuzz/fuzz_support.h"
#include "runtime/game/game.h"
#include "runtime/game/mouse.h"
#include "tests/support/editor_forms.h"
#include "tests/support/fake_mouse.h"
#include "tests/support/frame_fuzz.h"
#include "tests/support/game_world.h"

namespace {

// Steps an input plays at most (a step takes a few bytes).
constexpr int MAX_STEPS = 1500;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The game as the game program runs it: with the editor.
    connectLevelEditor();
    fuzz::setUp();
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        std::string bytes(1000 * seed, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random());
        fuzz::writeSeed("frame_steps_" + std::to_string(seed), bytes);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::setUp();
    // The editor's steps save areas and textures under the shipped names.
    fuzz::restoreTree();
    FakeMouse mouse;
    Mouse::setDevice(&mouse);
    AreaPrompt prompt;
    setEditorForms(&prompt);
    letGoOfAllKeys();
    // A game of its own for each input, so that the input alone repeats it.
    Game game;
    if (!startHeadlessGame(game))
        fuzz::fail("the game's objects did not start");
    FrameFuzzReport report;
    {
        ByteChoices choices(data, size);
        FrameFuzz driver(game, mouse, prompt, choices);
        report = driver.run(MAX_STEPS);
    }
    game.shutdown();
    setEditorForms(nullptr);
    Mouse::setDevice(nullptr);
    letGoOfAllKeys();
    if (!report.same)
        fuzz::fail("the cached frame differs from the plain one, " + describe(report));
    return 0;
}
