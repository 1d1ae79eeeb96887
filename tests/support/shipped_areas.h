#pragma once

// The area files (*.lvl) in a data folder, by name in order: the shipped
// areas when run inside the runnable tree.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> areaFilesIn(const std::filesystem::path& dataDir = "data")
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dataDir))
        if (e.path().extension() == ".lvl")
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
