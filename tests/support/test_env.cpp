/*
 * Implements the scratch folder and the two environment queries. ScratchDir makes a fresh folder
 * under the system temp directory and moves the process into it, and on destruction moves back
 * before removing it.
 */
#include "test_env.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

ScratchDir::ScratchDir()
{
    oldCwd_ = fs::current_path().string();
    std::string tmpl = (fs::temp_directory_path() / "pellXXXXXX").string();
    // mkdtemp replaces the six X in the buffer itself, so the string becomes the new folder's
    // path; failure throws.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    fs::create_directories(fs::path(path_) / "cfg");
    fs::create_directories(fs::path(path_) / "data");
    fs::current_path(path_);
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    // The error_code overloads keep the destructor from throwing, and changing back first keeps
    // the process out of the folder it removes.
    fs::current_path(oldCwd_, ec);
    fs::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& relPath, const std::string& text) const
{
    fs::path p = fs::path(path_) / relPath;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::string ScratchDir::read(const std::string& relPath) const
{
    std::ifstream in(fs::path(path_) / relPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ScratchDir::exists(const std::string& relPath) const { return fs::exists(fs::path(path_) / relPath); }

std::string treeDir()
{
#ifdef TREE_DIR
    return TREE_DIR;
#else
    return "";
#endif
}

long long bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    // Reads key and number pairs until one fails to parse, returning the rchar count.
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}
