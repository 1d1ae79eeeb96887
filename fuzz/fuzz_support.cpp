/*
 * File helpers shared by the fuzz targets: they write and read whole files relative to the working
 * folder, write seeds into the folder that FUZZ_SEED_DIR names, turn matching files of the
 * runnable tree into seeds, and abort when a property fails. seedFromTree passes each file it
 * reads through writeSeed, so without FUZZ_SEED_DIR it reads files but writes nothing.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace fuzz {

void writeFile(const std::string& relPath, const uint8_t* data, size_t size)
{
    // With trunc, a shorter input fully replaces a longer file left by the previous input.
    std::ofstream out(relPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string readFile(const std::string& relPath)
{
    std::ifstream in(relPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeSeed(const std::string& name, const std::string& bytes)
{
    const char* dir = std::getenv("FUZZ_SEED_DIR");
    if (!dir || !*dir)
        return;
    // Seed files get a seed_ prefix; for example, hero.ani becomes seed_hero.ani.
    std::ofstream out(fs::path(dir) / ("seed_" + name), std::ios::binary | std::ios::trunc);
    out << bytes;
}

void seedFromTree(const std::string& folder, const std::string& suffix, size_t maxBytes)
{
    const fs::path from = fs::path(FUZZ_TREE_DIR) / folder;
    if (!fs::is_directory(from))
        return;
    for (const auto& e : fs::directory_iterator(from)) {
        const std::string name = e.path().filename().string();
        // Skips anything that is not a regular file, names that do not end in the suffix, and
        // files over maxBytes (1048576 by default).
        if (!e.is_regular_file() || name.size() < suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0 || e.file_size() > maxBytes)
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        writeSeed(name, s.str());
    }
}

void fail(const std::string& what)
{
    std::fprintf(stderr, "FUZZ PROPERTY FAILED: %s\n", what.c_str());
    std::fflush(stderr);
    // Uses abort instead of exit so that the fuzzer treats the input as a crash and keeps it.
    std::abort();
}

} // namespace fuzz
