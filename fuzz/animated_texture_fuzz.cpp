// Animated textures (.txa and the area's inline records): read, played, drawn
// and written back; the written record read again must write back the same.

#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/scene/animated_texture.h"
#include "runtime/scene/scene.h"
#include "runtime/core/flag_manager.h"

namespace {

// Reads one record, plays and draws it; the record written back, or "".
std::string playAndSave(const std::string& text)
{
    Scene* scene = Scene::instance();
    std::istringstream in(text);
    AnimatedTexture a;
    a.load(in, scene->datafile());
    for (int t = 0; t < 30; ++t) {
        if (t == 10)
            if (FlagManager* flags = FlagManager::instance())
                for (int f = 0; f < 100; ++f)
                    flags->setFlag(f, true);
        a.update();
        a.applyPosition();
        scene->clearBackBuffer();
        scene->draw(ALL_LAYERS);
    }
    a.bounds();
    if (FlagManager* flags = FlagManager::instance())
        for (int f = 0; f < 100; ++f)
            flags->setFlag(f, false);
    std::ostringstream out;
    if (!a.save(out, 0))
        return "";
    a.detach();
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startGame();
    fuzz::seedFromTree("data", ".txa");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::startGame();
    // The record may name a file: the input is also there as data/fuzz.txa.
    fuzz::writeFile("data/fuzz.txa", data, size);
    const std::string first = playAndSave(std::string(reinterpret_cast<const char*>(data), size));
    if (first.empty())
        return 0;
    const std::string second = playAndSave(first);
    if (second != first)
        fuzz::fail("the written animated texture does not write back the same:\n" + first + "\n-- then --\n" + second);
    return 0;
}
