#include "runtime/core/text_io.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <istream>
#include <sys/stat.h>
#include <unistd.h>

namespace textio {

bool readWord(std::istream& in, std::string& word)
{
    word.clear();
    if (!(in >> word)) {
        word.clear();
        return false;
    }
    return true;
}

bool readInt(std::istream& in, int& value)
{
    value = 0;
    std::string w;
    if (!readWord(in, w))
        return false;
    std::size_t i = 0;
    bool negative = false;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) {
        negative = w[i] == '-';
        ++i;
    }
    if (i >= w.size() || !std::isdigit(static_cast<unsigned char>(w[i]))) {
        in.setstate(std::ios::failbit);
        return false;
    }
    long long v = 0;
    for (; i < w.size() && std::isdigit(static_cast<unsigned char>(w[i])); ++i) {
        v = v * 10 + (w[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    value = static_cast<int>(v);
    return true;
}

bool readBool(std::istream& in, bool& value)
{
    std::string w;
    bool ok = readWord(in, w);
    value = (w == "T");
    return ok;
}

bool readLine(std::istream& in, std::string& line)
{
    line.clear();
    if (!std::getline(in, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

bool isWritableWord(const std::string& word)
{
    if (word.empty())
        return false;
    for (unsigned char c : word)
        if (std::isspace(c))
            return false;
    return true;
}

bool isBareName(const std::string& name)
{
    if (name.empty())
        return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    if (name.find("..") != std::string::npos)
        return false;
    return true;
}

bool openForRead(std::ifstream& in, const std::string& folder, const std::string& name)
{
    if (!isBareName(name))
        return false;
    std::string path = folder + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    in.open(path, std::ios::in | std::ios::binary);
    return in.is_open();
}

bool saveAtomically(const std::string& path, const std::function<bool(std::ostream&)>& write)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    std::string tmp = path + ".tmp";
    bool ok;
    {
        std::ofstream out(tmp, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!out.is_open())
            return false;
        ok = write(out);
        out.flush();
        ok = ok && out.good();
        out.close();
        ok = ok && !out.fail();
    }
    if (ok) {
        // Make sure the bytes are on the disk before the rename.
        FILE* f = std::fopen(tmp.c_str(), "rb+");
        if (!f)
            ok = false;
        else {
            ok = fsync(fileno(f)) == 0;
            std::fclose(f);
        }
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok)
        std::remove(tmp.c_str());
    return ok;
}

} // namespace textio
