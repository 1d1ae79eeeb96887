#pragma once

#include <cstdint>
#include <map>
#include <string>

// The key=value table of "cfg/game.1", read once when the table is created.
class Config {
public:
    // The file the table is read from, as the game names it.
    static constexpr const char* PATH = "cfg/game.1";
    // The largest file read: far beyond any real one (the game's own is a
    // few hundred bytes); a larger one is refused unread.
    static constexpr std::uintmax_t MAX_BYTES = std::uintmax_t(1) << 20;

    static Config* instance();
    static Config* create();
    static void destroy();

    // Reads "cfg/game.1" again from scratch. A file that is missing, cannot
    // be read, is larger than MAX_BYTES or is not text (it holds a zero
    // byte) gives an empty table: it is named on standard error and why is
    // kept in `problem`.
    void load();
    // The value of a key; false (out unchanged) when the key is not in the table.
    bool getString(const char* key, std::string& out) const;
    // The value of a key converted like atoi; false (out unchanged) when missing.
    bool getInt(const char* key, int& out) const;

    // Parses configuration text (line ends LF or CR LF) into the table,
    // replacing what it held. load() uses it on the file's content.
    void parse(const std::string& text);

    std::map<std::string, std::string> entries;
    // Why the file gave no table, in a few words ("No such file or
    // directory", "not a text file"); "" when it was read.
    std::string problem;

private:
    Config();
    static Config* instance_;
};
