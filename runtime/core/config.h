#pragma once

#include <map>
#include <string>

// The key=value table of "cfg/game.1", read once when the table is created.
class Config {
public:
    static Config* instance();
    static Config* create();
    static void destroy();

    // Reads "cfg/game.1" again from scratch; a missing file gives an empty table.
    void load();
    // The value of a key; false (out unchanged) when the key is not in the table.
    bool getString(const char* key, std::string& out) const;
    // The value of a key converted like atoi; false (out unchanged) when missing.
    bool getInt(const char* key, int& out) const;

    // Parses configuration text (line ends LF or CR LF) into the table,
    // replacing what it held. load() uses it on the file's content.
    void parse(const std::string& text);

    std::map<std::string, std::string> entries;

private:
    Config();
    static Config* instance_;
};
