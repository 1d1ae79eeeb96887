#include "runtime/core/area_limits.h"

#include <array>
#include <ios>
#include <istream>

namespace arealimits {
namespace {

constexpr int THING_COUNT = static_cast<int>(Thing::ANIMATED_TEXTURES) + 1;

struct Limit {
    long max;
    const char* name;
};

// Each about twice what the large-area tests and benchmarks put in one area
// (50,000 of a kind over a shipped area), a hundred times and more what a
// real area holds. At these counts a file costs at most about 220 MB in
// sprites, 40 MB in textures, 65 MB in pieces and 80 MB in animated
// textures.
constexpr Limit LIMITS[THING_COUNT] = {
    {100000, "sprites"},  {100000, "triggers"},       {400000, "trigger conditions"}, {100000, "sound triggers"},
    {100000, "textures"}, {400000, "texture pieces"}, {100000, "animated textures"},
};

// The stream's own words: one count per thing, and the thing refused (its
// number + 1; 0 while none is).
int countWord(Thing thing)
{
    static const std::array<int, THING_COUNT> words = [] {
        std::array<int, THING_COUNT> w{};
        for (int& index : w)
            index = std::ios_base::xalloc();
        return w;
    }();
    return words[static_cast<std::size_t>(thing)];
}

int refusedWord()
{
    static const int index = std::ios_base::xalloc();
    return index;
}

} // namespace

long maxOf(Thing thing) { return LIMITS[static_cast<int>(thing)].max; }

const char* nameOf(Thing thing) { return LIMITS[static_cast<int>(thing)].name; }

bool countOne(std::istream& in, Thing thing)
{
    if (in.iword(refusedWord()) != 0) {
        in.setstate(std::ios::failbit);
        return false;
    }
    long& count = in.iword(countWord(thing));
    if (count >= maxOf(thing)) {
        in.iword(refusedWord()) = static_cast<long>(thing) + 1;
        in.setstate(std::ios::failbit);
        return false;
    }
    ++count;
    return true;
}

bool refusal(std::istream& in, std::string& why)
{
    const long refused = in.iword(refusedWord());
    if (refused < 1 || refused > THING_COUNT)
        return false;
    const Thing thing = static_cast<Thing>(refused - 1);
    why = "more than " + std::to_string(maxOf(thing)) + " " + nameOf(thing);
    return true;
}

} // namespace arealimits
