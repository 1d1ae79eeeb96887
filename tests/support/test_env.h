#pragma once

#include <string>

// A scratch working directory with empty cfg/ and data/ folders, for tests that
// read and write files by the game's relative paths. The constructor changes
// into it; the destructor changes back and removes it.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes text to a file given relative to the scratch folder ("data/a.ani").
    void write(const std::string& relPath, const std::string& text) const;
    // The whole content of a file relative to the scratch folder; "" if missing.
    std::string read(const std::string& relPath) const;
    bool exists(const std::string& relPath) const;

private:
    std::string path_;
    std::string oldCwd_;
};

// The tests' own runnable tree (game, cfg/, data/ with the packed datafiles),
// <build>/test-tree: made afresh from the build for every CTest run, never
// the tree the game is played in.
std::string treeDir();

// Bytes this process has read from files so far (the kernel's count, -1
// when it cannot be read).
long long bytesRead();
