#include "runtime/core/config.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "runtime/core/file_report.h"
#include "runtime/core/text_io.h"

namespace {

// The longest key or value kept; the rest of a longer one is dropped.
constexpr size_t CONFIG_FIELD_MAX = 255;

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
    problem.clear();
    // Without the file every screen keeps its defaults; the player is told
    // why the game then looks bare.
    auto refuse = [this](const std::string& shortly, const std::string& why) {
        problem = shortly;
        filereport::say("cannot read the configuration", PATH, why);
    };
    std::ifstream in;
    std::string why;
    if (!textio::openForRead(in, "cfg", "game.1", &why)) {
        refuse(why, why);
        return;
    }
    // No more than the bound and a block is read, so a file that grows
    // meanwhile is refused too; the size opened names how large it is.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    std::string text;
    if (size >= 0 && static_cast<std::uintmax_t>(size) <= MAX_BYTES) {
        char block[4096];
        while (text.size() <= MAX_BYTES && (in.read(block, sizeof block) || in.gcount() > 0))
            text.append(block, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        refuse("read error", "read error");
        return;
    }
    const std::uintmax_t opened = size < 0 ? 0 : static_cast<std::uintmax_t>(size);
    if (size < 0 || opened > MAX_BYTES || text.size() > MAX_BYTES) {
        const std::uintmax_t bytes = std::max<std::uintmax_t>(opened, text.size());
        refuse("too large", "refused: " + std::to_string(bytes) +
                                " bytes, larger than any configuration can be (at most " + std::to_string(MAX_BYTES) +
                                ")");
        return;
    }
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos) {
        refuse("not a text file", "not a text file (a zero byte at offset " + std::to_string(zero) + ")");
        return;
    }
    parse(text);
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
