#pragma once

// Areas many times the size of the shipped ones, made from the text of an
// area (101.lvl) by adding things of one kind: sprites of every class, level
// textures, the pieces of one more texture, or animated textures (inline
// records and references to torch.txa, as the shipped areas have them). The
// things are spread over the grid and the screen in a fixed pattern, so the
// same count always gives the same file.

#include <cstddef>
#include <sstream>
#include <string>

enum class LargeAreaKind { SPRITES, TEXTURES, PIECES, ANI_TEXTURES };

inline const char* largeAreaKindName(LargeAreaKind kind)
{
    switch (kind) {
    case LargeAreaKind::SPRITES: return "sprites";
    case LargeAreaKind::TEXTURES: return "textures";
    case LargeAreaKind::PIECES: return "pieces";
    case LargeAreaKind::ANI_TEXTURES: return "ani_textures";
    }
    return "?";
}

namespace large_area_detail {

// The sprite lines of every class, "%c %r" standing for the start cell; a
// spring is a pair of lines.
inline const char* const kSpriteLines[] = {
    "SLIDEBLOCK --> slide.ani %c %r ACTIVE ",
    "SWITCHTILE --> switchtile.ani %c %r ACTIVE [ 10 T -1 T FULL PERSIST SLIDE STOP ] ",
    "HOLE --> hole.ani %c %r ACTIVE ",
    "SMASHBLOCK --> smash.ani %c %r ACTIVE ",
    "TELEPORT --> teleport.ani %c %r ACTIVE [ 15 13 ] ",
    "REACTIONBLOCK --> reaction.ani %c %r ACTIVE ",
    "PROP --> prop.ani %c %r ACTIVE [ 10 T -1 T BLOCK ] ",
    "TILTBLOCK --> tiltblock.ani %c %r ACTIVE [ 2 2 ] ",
    "DEFORM --> deform_up.ani %c %r ACTIVE [ UP ] ",
    "SWITCHBLOCK --> switchblock.ani %c %r INACTIVE < 11 T | 12 T > [ 11 T -1 T PERSIST PERSIST ] ",
    "TILT --> tilt.ani %c %r ACTIVE [ 3 ] ",
    "DETONATOR --> detonator.ani %c %r ACTIVE ",
    "DYNAMITE --> dynamite.ani %c %r ACTIVE ",
    "ORBABLOCK --> orba.ani %c %r ACTIVE ",
    "ORBATILT --> orbatilt.ani %c %r ACTIVE [ 2 2 ] ",
    "SPRING --> spring.ani %c %r ACTIVE [ UP ] ",
};
constexpr std::size_t kSpriteKinds = sizeof kSpriteLines / sizeof kSpriteLines[0];

inline std::string atCell(const std::string& line, int col, int row)
{
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '%' && i + 1 < line.size() && (line[i + 1] == 'c' || line[i + 1] == 'r')) {
            out += std::to_string(line[i + 1] == 'c' ? col : row);
            ++i;
        } else {
            out += line[i];
        }
    }
    return out;
}

// Replaces the number after `keyword` by itself plus `extra`; false when the
// keyword is not there.
inline bool addToCount(std::string& text, const std::string& keyword, long extra, std::size_t& afterNumber)
{
    const std::size_t at = text.find(keyword);
    if (at == std::string::npos)
        return false;
    std::size_t from = at + keyword.size();
    while (from < text.size() && text[from] == ' ')
        ++from;
    std::size_t to = from;
    while (to < text.size() && text[to] >= '0' && text[to] <= '9')
        ++to;
    if (to == from)
        return false;
    const long count = std::stol(text.substr(from, to - from)) + extra;
    const std::string number = std::to_string(count);
    text.replace(from, to - from, number);
    afterNumber = from + number.size();
    return true;
}

// The position of the line that begins with `keyword`, at or after `from`.
inline std::size_t lineStarting(const std::string& text, const std::string& keyword, std::size_t from)
{
    std::size_t at = text.find("\n" + keyword, from);
    return at == std::string::npos ? std::string::npos : at + 1;
}

} // namespace large_area_detail

// The area `base` with `n` more things of the kind (for sprites, n lines: a
// spring pair counts two and only comes where two lines fit). `inlineRecord`
// is the text of an animated-texture file, copied in as every other added
// animated texture; the rest refer to torch.txa. An empty string when `base`
// lacks the sections the kind goes into.
inline std::string largeArea(std::string base, LargeAreaKind kind, int n, const std::string& inlineRecord = "")
{
    using namespace large_area_detail;
    std::ostringstream add;
    std::size_t after = 0;
    switch (kind) {
    case LargeAreaKind::SPRITES: {
        if (!addToCount(base, "SPRITECOUNT=", n, after))
            return "";
        int written = 0;
        for (int i = 0; written < n; ++i) {
            const std::size_t k = static_cast<std::size_t>(i) % kSpriteKinds;
            const bool spring = k == kSpriteKinds - 1;
            if (spring && n - written < 2)
                continue;
            // Every top-left cell of the grid in turn, a different one for each.
            const int cell = (i * 7) % (29 * 24);
            const int col = cell % 29, row = cell / 29;
            add << "    " << atCell(kSpriteLines[k], col, row) << "\n";
            ++written;
            if (spring) {
                add << "    " << atCell(kSpriteLines[k], (col + 2) % 29, row) << "\n";
                ++written;
            }
        }
        const std::size_t at = lineStarting(base, "SOUND_MIDI=", after);
        if (at == std::string::npos)
            return "";
        base.insert(at, add.str());
        return base;
    }
    case LargeAreaKind::TEXTURES:
    case LargeAreaKind::PIECES: {
        const bool pieces = kind == LargeAreaKind::PIECES;
        if (!addToCount(base, "TEXTURECOUNT=", pieces ? 1 : n, after))
            return "";
        if (pieces)
            add << "\n20 15 >>>>  0 0 3 N " << n << "\n    ";
        for (int i = 0; i < n; ++i) {
            const int x = (i * 37) % 620, y = (i * 53) % 460;
            const char* name = i % 3 == 0 ? "AREA_FLOOR_TEMPLE" : i % 3 == 1 ? "AREA_TORCH_1" : "AREA_DOOR_SHUT";
            const char* flip = i % 4 == 0 ? "N" : i % 4 == 1 ? "H" : i % 4 == 2 ? "V" : "VH";
            if (pieces)
                add << "[ " << name << " " << x << " " << y << " " << flip << " ]  ";
            else
                add << "\n"
                    << x << " " << y << " >>>>  0 0 " << (i % 6) << (i % 5 == 0 ? " P " : " N ") << "1\n"
                    << "    [ " << name << " 0 0 " << flip << " ]  ";
        }
        const std::size_t at = base.find("\n\nANI_COUNT=", after);
        if (at == std::string::npos)
            return "";
        base.insert(at, add.str());
        return base;
    }
    case LargeAreaKind::ANI_TEXTURES: {
        if (!addToCount(base, "ANI_COUNT=", n, after))
            return "";
        std::string record = inlineRecord;
        while (!record.empty() && (record.back() == '\n' || record.back() == ' '))
            record.pop_back();
        // The record's position, layer and start frame, given each copy its own.
        const std::size_t fifth = [&] {
            std::size_t p = 0;
            for (int w = 0; w < 5 && p != std::string::npos; ++w) {
                p = record.find_first_not_of(" \t\n", p);
                p = record.find_first_of(" \t\n", p);
            }
            return p;
        }();
        for (int i = 0; i < n; ++i) {
            const int x = (i * 37) % 620, y = (i * 53) % 460;
            if (i % 2 == 1 && !record.empty() && fifth != std::string::npos)
                add << "####  " << x << " " << y << " " << (i % 6) << " -1" << record.substr(fifth) << "\n";
            else
                add << "@@@@  " << x << " " << y << " " << (i % 6) << " -1 torch.txa \n";
        }
        const std::size_t at = lineStarting(base, "DIALOGUE=", after);
        if (at == std::string::npos)
            return "";
        // Before the blank line that ends the section.
        base.insert(at > 0 && base[at - 1] == '\n' && at > 1 && base[at - 2] == '\n' ? at - 1 : at, add.str());
        return base;
    }
    }
    return "";
}
