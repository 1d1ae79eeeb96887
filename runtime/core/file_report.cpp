/*
 * Builds messages about files the game could not use and writes them to standard error with a
 * "game: " prefix, holding back repeats. say and sayEachTime share one set of remembered texts.
 * The quiet switch stops only the writing, not the remembering.
 */
#include "runtime/core/file_report.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "platform/files.h"

namespace filereport {
namespace {

// The texts said so far, kept to a bounded number.
constexpr size_t MAX_REMEMBERED = 512;
bool quiet = false;

std::set<std::string>& said()
{
    static std::set<std::string> texts;
    return texts;
}

// True when the text has not been said before (and is now remembered).
bool firstTime(const std::string& text)
{
    std::set<std::string>& texts = said();
    if (texts.count(text))
        return false;
    // Once the set is full, new texts are no longer remembered, so each of them is written on
    // every call.
    if (texts.size() < MAX_REMEMBERED)
        texts.insert(text);
    return true;
}

std::string messageFor(const std::string& what, const std::string& path, const std::string& reason)
{
    return what + " " + path + " (looked for in " + workingFolder() + "): " + reason;
}

void write(const std::string& text)
{
    if (quiet)
        return;
    std::fprintf(stderr, "game: %s\n", text.c_str());
    std::fflush(stderr);
}

} // namespace

std::string workingFolder()
{
    const std::string folder = platform::workingFolder();
    return folder.empty() ? "the current folder" : folder;
}

std::string reasonOf(int error) { return platform::errorText(error); }

std::string say(const std::string& what, const std::string& path, const std::string& reason)
{
    const std::string text = messageFor(what, path, reason);
    // A text is remembered even while quiet, so a later say of it stays silent after quiet is
    // switched off.
    if (firstTime(text))
        write(text);
    return text;
}

std::string sayEachTime(const std::string& what, const std::string& path, const std::string& reason)
{
    const std::string text = messageFor(what, path, reason);
    // Remembered so that a later say of the same text does not write it again.
    firstTime(text);
    write(text);
    return text;
}

void forgetSaid() { said().clear(); }

void keepQuiet(bool on) { quiet = on; }

} // namespace filereport
