#include "runtime/core/text_io.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <istream>
#include <sstream>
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

bool readWord(std::istream& in, std::string& word, std::size_t maxLength)
{
    word.clear();
    if (maxLength == 0)
        return false;
    const std::streamsize oldWidth = in.width(static_cast<std::streamsize>(maxLength));
    const bool ok = static_cast<bool>(in >> word);
    in.width(oldWidth);
    if (!ok)
        word.clear();
    return ok;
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

bool readFlagNumber(std::istream& in, int& flag)
{
    int value = 0;
    const bool ok = readInt(in, value);
    flag = ok ? value : -1;
    return ok;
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

namespace {

// Says on standard error that the file is refused for its size.
void refuseTooLarge(const std::string& path, std::uintmax_t size)
{
    std::fprintf(stderr, "%s: refused: %ju bytes, larger than any such file can be (at most %ju)\n", path.c_str(),
                 size, MAX_READ_FILE_BYTES);
}

} // namespace

bool openBoundedForRead(std::ifstream& in, const std::string& folder, const std::string& name)
{
    if (!openForRead(in, folder, name))
        return false;
    // The size of what was opened, not of whatever the name points at now.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || static_cast<std::uintmax_t>(size) > MAX_READ_FILE_BYTES) {
        refuseTooLarge(folder + "/" + name, size < 0 ? 0 : static_cast<std::uintmax_t>(size));
        in.close();
        return false;
    }
    return in.good();
}

bool readBoundedText(const std::string& folder, const std::string& name, std::string& text)
{
    text.clear();
    if (!isBareName(name))
        return false;
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > MAX_READ_FILE_BYTES) {
        refuseTooLarge(path, static_cast<std::uintmax_t>(st.st_size));
        ::close(fd);
        return false;
    }
    // Read straight into the string; a file that grows meanwhile is read
    // only as far as the bound (one byte more tells that it grew past it).
    text.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == text.size()) {
            if (text.size() > MAX_READ_FILE_BYTES)
                break;
            text.resize(std::min<std::size_t>(text.size() * 2, MAX_READ_FILE_BYTES + 1));
        }
        const ssize_t n = ::read(fd, &text[got], text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > MAX_READ_FILE_BYTES) {
        refuseTooLarge(path, got);
        text.clear();
        text.shrink_to_fit();
        return false;
    }
    // Every CR before a LF dropped, in place.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < got; ++i) {
        if (text[i] == '\r' && i + 1 < got && text[i + 1] == '\n')
            continue;
        text[kept++] = text[i];
    }
    text.resize(kept);
    return true;
}

TextInput::Buffer::Buffer(const std::string& text)
{
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
}

std::streambuf::pos_type TextInput::Buffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                    std::ios_base::openmode which)
{
    if (!(which & std::ios_base::in))
        return pos_type(off_type(-1));
    off_type base = 0;
    if (dir == std::ios_base::cur)
        base = gptr() - eback();
    else if (dir == std::ios_base::end)
        base = egptr() - eback();
    const off_type to = base + off;
    if (to < 0 || to > egptr() - eback())
        return pos_type(off_type(-1));
    setg(eback(), eback() + to, egptr());
    return pos_type(to);
}

std::streambuf::pos_type TextInput::Buffer::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

TextInput::TextInput(const std::string& text) : std::istream(nullptr), buffer_(text) { rdbuf(&buffer_); }

namespace {

// The file a save lands in: `path` itself, or, through any chain of symbolic
// links, the file the last one points to (a relative link counts from the
// folder of the link). False for anything but a regular file or a name that
// does not exist yet, and for a chain that does not end.
bool resolveSaveTarget(const std::string& path, std::string& target, bool& exists, struct stat& st)
{
    target = path;
    for (int depth = 0; depth < 16; ++depth) {
        if (lstat(target.c_str(), &st) != 0) {
            exists = false;
            return errno == ENOENT;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return S_ISREG(st.st_mode);
        }
        char buf[PATH_MAX];
        const ssize_t n = readlink(target.c_str(), buf, sizeof buf - 1);
        if (n <= 0)
            return false;
        const std::string link(buf, static_cast<std::size_t>(n));
        const std::size_t slash = target.rfind('/');
        if (link[0] == '/' || slash == std::string::npos)
            target = link;
        else
            target = target.substr(0, slash + 1) + link;
    }
    return false;
}

// Whether the existing file may be replaced: it opens for writing, and some
// write permission is set (a user who passes every permission check still
// leaves a write-protected file alone).
bool writable(const std::string& target, const struct stat& st)
{
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool saveAtomically(const std::string& path, const std::function<bool(std::ostream&)>& write)
{
    std::string target;
    bool exists = false;
    struct stat st;
    if (!resolveSaveTarget(path, target, exists, st))
        return false;
    if (exists && !writable(target, st))
        return false;

    std::ostringstream buffer(std::ios::out | std::ios::binary);
    if (!write(buffer) || !buffer.good())
        return false;

    // A new file gets the mode an ordinary create would give it.
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // mkstemp creates the file exclusively (O_CREAT | O_EXCL) under a name of
    // its own: whatever lies at any other name, a link included, is untouched.
    std::string name = target + ".tmp-XXXXXX";
    const int fd = ::mkstemp(&name[0]);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, buffer.str());
    ok = ok && ::fchmod(fd, mode) == 0;
    // The bytes are on the disk before the rename.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(name.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(name.c_str());
    return ok;
}

} // namespace textio
