#include "runtime/core/config.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "runtime/core/file_report.h"
#include "runtime/core/text_io.h"

namespace {

// The longest key or value kept; the rest of a longer one is dropped.
constexpr size_t CONFIG_FIELD_MAX = 255;

const char* const CONFIG_PATH = "cfg/game.1";

} // namespace

Config* Config::instance_ = nullptr;

Config* Config::instance() { return instance_; }

Config* Config::create()
{
    if (!instance_)
        instance_ = new Config();
    return instance_;
}

void Config::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

Config::Config() { load(); }

void Config::load()
{
    entries.clear();
    // Without the file every screen keeps its defaults; the player is told
    // why the game then looks bare.
    std::ifstream in;
    std::string why;
    if (!textio::openForRead(in, "cfg", "game.1", &why)) {
        filereport::say("cannot read the configuration", CONFIG_PATH, why);
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        filereport::say("cannot read the configuration", CONFIG_PATH, "read error");
        return;
    }
    parse(text.str());
}

void Config::parse(const std::string& raw)
{
    entries.clear();
    // Text mode: a CR before a LF is dropped.
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        text += raw[i];
    }

    size_t pos = 0;
    const size_t end = text.size();
    while (pos < end) {
        // The key runs up to the next "=", across line ends.
        size_t eq = text.find('=', pos);
        if (eq == std::string::npos)
            break; // the rest holds no "=": no further pair
        std::string k = text.substr(pos, std::min(eq - pos, CONFIG_FIELD_MAX));
        pos = eq + 1;
        // The value runs up to the end of the line; the line end is consumed.
        size_t nl = text.find('\n', pos);
        size_t valueEnd = nl == std::string::npos ? end : nl;
        std::string v = text.substr(pos, std::min(valueEnd - pos, CONFIG_FIELD_MAX));
        pos = nl == std::string::npos ? end : nl + 1;
        if (!k.empty() && !v.empty() && k[0] != '#')
            entries[k] = v;
    }
}

bool Config::getString(const char* key, std::string& out) const
{
    if (!key)
        return false;
    auto it = entries.find(key);
    if (it == entries.end())
        return false;
    out = it->second;
    return true;
}

bool Config::getInt(const char* key, int& out) const
{
    std::string value;
    if (!getString(key, value))
        return false;
    // Like atoi (leading blanks, a sign, the digits; none give 0), but a
    // number beyond the int range clamps instead of overflowing.
    long n = std::strtol(value.c_str(), nullptr, 10);
    if (n > INT_MAX)
        n = INT_MAX;
    else if (n < INT_MIN)
        n = INT_MIN;
    out = static_cast<int>(n);
    return true;
}
