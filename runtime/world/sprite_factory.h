#pragma once

// The keyword factory: turns the keyword that begins a sprite line of an area
// file ("SLIDEBLOCK", "TILT", ...) into a new sprite of its class. Each class
// registers its keyword from its own source file with a SpriteRegistration
// object at namespace scope:
//
//     static SpriteRegistration slideReg("SLIDEBLOCK", [] () -> Sprite* { return new SlideBlock(); });
//
// A kind whose lines come in linked pairs (the spring) also gives a function
// that links two freshly made sprites of that kind; the reader then pairs each
// such line with the line that follows it when that line has the same keyword.
//
// A keyword that no class has registered (yet) makes nothing; the reader skips
// it as it skips any unknown word.

#include <string>
#include <vector>

class Sprite;

using SpriteMaker = Sprite* (*)();
using SpritePairer = void (*)(Sprite* first, Sprite* second);

// The 17 keywords of sprite lines, in the order the reader compares them.
const std::vector<std::string>& spriteKeywords();

// True for one of the 17 keywords (exact, case-sensitive).
bool isSpriteKeyword(const std::string& word);

// Registers (or replaces) the maker of a keyword; false, nothing registered,
// for a word that is not one of the 17 keywords or a null maker.
bool registerSpriteKind(const std::string& keyword, SpriteMaker make, SpritePairer pair = nullptr);

// A new sprite of the keyword's class, owned by the caller; null when the
// keyword is unknown or its class has not registered.
Sprite* makeSprite(const std::string& keyword);

// The pairing function of a keyword; null when its lines are not paired.
SpritePairer spritePairer(const std::string& keyword);

// Registers a kind during static initialisation.
struct SpriteRegistration {
    SpriteRegistration(const char* keyword, SpriteMaker make, SpritePairer pair = nullptr)
    {
        registerSpriteKind(keyword, make, pair);
    }
};
