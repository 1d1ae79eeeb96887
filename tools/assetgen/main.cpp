// Generates every picture, palette, font, sample and tune of the game into a
// folder, with a manifest of the datafile objects to pack.

#include "assetgen.h"
#include "platform/allegro_system.h"

#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

namespace assetgen {
namespace {
std::vector<std::pair<const char*, Producer>>& producers()
{
    static std::vector<std::pair<const char*, Producer>> list;
    return list;
}
} // namespace

Registration::Registration(const char* name, Producer p) { producers().emplace_back(name, p); }

} // namespace assetgen

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: assetgen OUTDIR\n");
        return 2;
    }
    if (!platform::startHeadless()) {
        std::fprintf(stderr, "assetgen: cannot start Allegro\n");
        return 1;
    }
    try {
        assetgen::Sink sink(argv[1]);
        for (auto& [name, fn] : assetgen::producers())
            fn(sink);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
