// The area file: read, a few play ticks, a frame, written back; the written
// file read and played the same way must write back exactly the same.

#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/game/game.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/screen_output.h"

namespace {

constexpr int TICKS = 5;

// Reads data/<name>, plays it and writes it to data/<out>; the written text,
// or "" when nothing was read or written.
std::string playAndSave(Game& game, const std::string& name, const std::string& out)
{
    game.resetWorld();
    std::srand(1);
    game.nextArea = name;
    if (!game.loadArea())
        return "";
    Scene* scene = Scene::instance();
    for (int t = 0; t < TICKS; ++t) {
        scene->clearBackBuffer();
        game.updateWorld();
    }
    game.draw();
    if (auto* screen = dynamic_cast<RecordingScreenOutput*>(scene->screenOutput()))
        screen->calls.clear();
    game.saveName = out;
    if (!game.saveArea())
        return "";
    return fuzz::readFile("data/" + out);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startGame();
    fuzz::seedFromTree("data", ".lvl");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Game& game = fuzz::startGame();
    fuzz::writeFile("data/fuzz_in.lvl", data, size);
    const std::string first = playAndSave(game, "fuzz_in.lvl", "fuzz_a.lvl");
    if (first.empty())
        return 0;
    const std::string second = playAndSave(game, "fuzz_a.lvl", "fuzz_b.lvl");
    if (second != first) {
        size_t at = 0;
        while (at < first.size() && at < second.size() && first[at] == second[at])
            ++at;
        fuzz::fail("the saved area does not save back the same (first difference at byte " + std::to_string(at) + ")");
    }
    return 0;
}
