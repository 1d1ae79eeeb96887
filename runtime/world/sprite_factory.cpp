/*
 * Keeps a table from keyword to maker, which sprite classes fill during static initialisation and
 * the area reader queries. Only the fixed keyword list may be registered, and a later registration
 * of the same keyword replaces the earlier one.
 */
#include "runtime/world/sprite_factory.h"

#include <map>

namespace {

struct SpriteKind {
    SpriteMaker make = nullptr;
    SpritePairer pair = nullptr;
};

// Built on first use, so registrations from any file's static initialisation
// find it ready.
std::map<std::string, SpriteKind>& kinds()
{
    static std::map<std::string, SpriteKind> table;
    return table;
}

} // namespace

const std::vector<std::string>& spriteKeywords()
{
    static const std::vector<std::string> words = {
        "HERO",      "ORBABLOCK", "SLIDEBLOCK", "SMASHBLOCK", "REACTIONBLOCK", "SWITCHBLOCK",
        "DETONATOR", "DYNAMITE",  "TILTBLOCK",  "ORBATILT",   "TILT",          "SWITCHTILE",
        "HOLE",      "SPRING",    "TELEPORT",   "PROP",       "DEFORM",
    };
    return words;
}

bool isSpriteKeyword(const std::string& word)
{
    for (const std::string& k : spriteKeywords())
        if (k == word)
            return true;
    return false;
}

bool registerSpriteKind(const std::string& keyword, SpriteMaker make, SpritePairer pair)
{
    // Both checks refuse before the map is touched, so a bad call leaves any earlier registration
    // of the keyword in place.
    if (!make || !isSpriteKeyword(keyword))
        return false;
    kinds()[keyword] = SpriteKind{make, pair};
    return true;
}

Sprite* makeSprite(const std::string& keyword)
{
    auto it = kinds().find(keyword);
    if (it == kinds().end())
        return nullptr;
    // A found entry always has a non-null maker, since registerSpriteKind refuses null makers.
    return it->second.make();
}

SpritePairer spritePairer(const std::string& keyword)
{
    auto it = kinds().find(keyword);
    return it == kinds().end() ? nullptr : it->second.pair;
}
