#pragma once

// The rule for names typed into a form (file names, datafile object names):
// a name that enters from a form must read back as the one word it is and
// open only under data/. Both sides use it: Propdesk refuses such a name on
// the form, and the editor refuses an answer that still holds one.

#include <cstddef>
#include <string>

namespace ipc {

// The longest file name a form takes: what the shortest record field that
// carries it (the area names, 100 bytes) holds.
constexpr std::size_t MAX_FILE_NAME = 99;
// The longest picture or animation name: the 52-byte fields.
constexpr std::size_t MAX_PICTURE_NAME = 51;

// Why `name` cannot be used, or empty when it can: empty, blank inside, a
// '/' or '\', "..", or longer than `maxLength` characters.
inline std::string nameProblem(const std::string& name, std::size_t maxLength)
{
    if (name.empty())
        return "is empty";
    for (char c : name)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f')
            return "must not contain blanks";
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return "must not contain / or \\";
    if (name.find("..") != std::string::npos)
        return "must not contain \"..\"";
    if (name.size() > maxLength)
        return "is longer than " + std::to_string(maxLength) + " characters";
    return std::string();
}

// The message a form shows for a refused name: "<label>: the name <problem>.";
// empty when the name can be used.
inline std::string nameMessage(const std::string& label, const std::string& name, std::size_t maxLength)
{
    const std::string problem = nameProblem(name, maxLength);
    if (problem.empty())
        return problem;
    return label + ": the name " + problem + ".";
}

} // namespace ipc

namespace ipc {

// The animation the runnable tree ships for each sprite type (by the type's
// number, 1 HERO to 17 ORBATILT); empty for any other number.
inline const char* shippedAnimationOf(int type)
{
    static const char* const names[] = {
        "",           "hero.ani",       "slide.ani",       "smash.ani",     "reaction.ani",
        "spring.ani", "tiltblock.ani",  "switchblock.ani", "detonator.ani", "dynamite.ani",
        "tilt.ani",   "switchtile.ani", "hole.ani",        "teleport.ani",  "deform_up.ani",
        "prop.ani",   "orba.ani",       "orbatilt.ani",
    };
    return type >= 0 && type < static_cast<int>(sizeof names / sizeof names[0]) ? names[type] : "";
}

} // namespace ipc
