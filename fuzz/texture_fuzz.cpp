// Texture files: read, drawn, measured and written back; the written file
// read again must write back exactly the same.

#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"

namespace {

// Reads data/<name> into a new texture, draws it and writes it to data/<out>;
// the written text, or "" when nothing was read or written.
std::string readDrawSave(const std::string& name, const std::string& out)
{
    Scene* scene = Scene::instance();
    Texture texture;
    if (!loadTextureFile(name, texture, scene->datafile()))
        return "";
    texture.bounds();
    texture.setPosition(100, 80);
    texture.draw(scene->backBuffer(), scene->datafile());
    if (!saveTextureFile(out, texture))
        return "";
    return fuzz::readFile("data/" + out);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startGame();
    fuzz::seedFromTree("data", ".txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::startGame();
    fuzz::writeFile("data/fuzz_in.txt", data, size);
    const std::string first = readDrawSave("fuzz_in.txt", "fuzz_a.txt");
    if (first.empty())
        return 0;
    const std::string second = readDrawSave("fuzz_a.txt", "fuzz_b.txt");
    if (second != first)
        fuzz::fail("the saved texture file does not save back the same:\n" + first + "\n-- then --\n" + second);
    return 0;
}
