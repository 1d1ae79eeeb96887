#include "runtime/core/text_io.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <istream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/core/file_report.h"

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

namespace {

std::string errorText(int error) { return filereport::reasonOf(error); }

void setWhy(std::string* why, const std::string& text)
{
    if (why)
        *why = text;
}

// What a path that is there but is no regular file is called in a message.
std::string kindOf(const struct stat& st)
{
    return S_ISDIR(st.st_mode) ? errorText(EISDIR) : std::string("not a regular file");
}

} // namespace

std::string notARegularFile(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return errorText(errno);
    if (!S_ISREG(st.st_mode))
        return kindOf(st);
    return "";
}

bool openForRead(std::ifstream& in, const std::string& folder, const std::string& name, std::string* why)
{
    if (!isBareName(name)) {
        setWhy(why, name.empty() ? "no file name given" : "not a plain file name");
        return false;
    }
    std::string path = folder + "/" + name;
    const std::string notRegular = notARegularFile(path);
    if (!notRegular.empty()) {
        setWhy(why, notRegular);
        return false;
    }
    errno = 0;
    in.open(path, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        setWhy(why, errno ? errorText(errno) : std::string("cannot be opened"));
        return false;
    }
    return true;
}

namespace {

std::string tooLargeReason(std::uintmax_t size)
{
    return "refused: " + std::to_string(size) + " bytes, larger than any such file can be (at most " +
           std::to_string(MAX_READ_FILE_BYTES) + ")";
}

// Says on standard error that the file is refused for its size.
void refuseTooLarge(const std::string& path, std::uintmax_t size)
{
    std::fprintf(stderr, "%s: %s\n", path.c_str(), tooLargeReason(size).c_str());
}

} // namespace

bool openBoundedForRead(std::ifstream& in, const std::string& folder, const std::string& name,
                        std::string* why)
{
    if (!openForRead(in, folder, name, why))
        return false;
    // The size of what was opened, not of whatever the name points at now.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || static_cast<std::uintmax_t>(size) > MAX_READ_FILE_BYTES) {
        const std::uintmax_t bytes = size < 0 ? 0 : static_cast<std::uintmax_t>(size);
        if (why)
            *why = tooLargeReason(bytes);
        else
            refuseTooLarge(folder + "/" + name, bytes);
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
bool resolveSaveTarget(const std::string& path, std::string& target, bool& exists, struct stat& st,
                       std::string* why)
{
    target = path;
    for (int depth = 0; depth < 16; ++depth) {
        if (lstat(target.c_str(), &st) != 0) {
            exists = false;
            if (errno == ENOENT)
                return true;
            setWhy(why, errorText(errno));
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            if (!S_ISREG(st.st_mode)) {
                setWhy(why, kindOf(st));
                return false;
            }
            return true;
        }
        char buf[PATH_MAX];
        const ssize_t n = readlink(target.c_str(), buf, sizeof buf - 1);
        if (n <= 0) {
            setWhy(why, errorText(n < 0 ? errno : EINVAL));
            return false;
        }
        const std::string link(buf, static_cast<std::size_t>(n));
        const std::size_t slash = target.rfind('/');
        if (link[0] == '/' || slash == std::string::npos)
            target = link;
        else
            target = target.substr(0, slash + 1) + link;
    }
    setWhy(why, errorText(ELOOP));
    return false;
}

std::string folderOf(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return target.substr(0, slash);
}

std::string baseNameOf(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? target : target.substr(slash + 1);
}

// The name mkstemp gives a temporary of `base`: base + ".tmp-" and six
// letters or digits.
constexpr char kTemporaryMark[] = ".tmp-";
constexpr std::size_t kTemporaryLetters = 6;

bool isTemporaryOf(const std::string& base, const char* name)
{
    const std::size_t markLength = sizeof kTemporaryMark - 1;
    const std::size_t n = std::strlen(name);
    if (n != base.size() + markLength + kTemporaryLetters)
        return false;
    if (base.compare(0, base.size(), name, base.size()) != 0)
        return false;
    if (std::strncmp(name + base.size(), kTemporaryMark, markLength) != 0)
        return false;
    for (std::size_t i = base.size() + markLength; i < n; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// removeLeftTemporaries for a resolved target.
int removeTemporariesOf(const std::string& target)
{
    const std::string folder = folderOf(target);
    const std::string base = baseNameOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const struct dirent* entry = ::readdir(dir)) {
        if (!isTemporaryOf(base, entry->d_name))
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat st;
        // Only a file of ours: a link or anything else of that name stays.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

// Whether the existing file may be replaced: it opens for writing, and some
// write permission is set (a user who passes every permission check still
// leaves a write-protected file alone).
bool writable(const std::string& target, const struct stat& st, std::string* why)
{
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        setWhy(why, errorText(EACCES));
        return false;
    }
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setWhy(why, errorText(errno));
        return false;
    }
    ::close(fd);
    return true;
}

// A folder with no write permission at all is left alone as a
// write-protected file is, also by a user the system would let through.
bool folderWritable(const std::string& folder, std::string* why)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) {
        setWhy(why, errorText(errno));
        return false;
    }
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        setWhy(why, errorText(EACCES));
        return false;
    }
    return true;
}

bool writeAll(int fd, const std::string& bytes, std::string* why)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing is a full disk as well.
            setWhy(why, errorText(n < 0 ? errno : ENOSPC));
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A step's result; on failure `why` gets the error it left in errno.
bool succeeded(bool stepOk, std::string* why)
{
    if (!stepOk)
        setWhy(why, errorText(errno));
    return stepOk;
}

} // namespace

bool saveAtomically(const std::string& path, const std::function<bool(std::ostream&)>& write,
                    std::string* why)
{
    std::string target;
    bool exists = false;
    struct stat st;
    if (!resolveSaveTarget(path, target, exists, st, why))
        return false;
    if (exists && !writable(target, st, why))
        return false;
    if (!folderWritable(folderOf(target), why))
        return false;

    std::ostringstream buffer(std::ios::out | std::ios::binary);
    if (!write(buffer) || !buffer.good()) {
        setWhy(why, "its content could not be made");
        return false;
    }

    // A new file gets the mode an ordinary create would give it.
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // What an earlier save killed before its rename left.
    removeTemporariesOf(target);

    // mkstemp creates the file exclusively (O_CREAT | O_EXCL) under a name of
    // its own: whatever lies at any other name, a link included, is untouched.
    std::string name = target + kTemporaryMark + std::string(kTemporaryLetters, 'X');
    const int fd = ::mkstemp(&name[0]);
    if (fd < 0) {
        setWhy(why, errorText(errno));
        return false;
    }
    // Each step only after the one before it succeeded; the descriptor is
    // closed in any case, and the rename comes last.
    bool ok = writeAll(fd, buffer.str(), why);
    ok = ok && succeeded(::fchmod(fd, mode) == 0, why);
    // The bytes are on the disk before the rename.
    ok = ok && succeeded(::fsync(fd) == 0, why);
    const bool closed = ::close(fd) == 0;
    ok = ok && succeeded(closed, why);
    ok = ok && succeeded(std::rename(name.c_str(), target.c_str()) == 0, why);
    if (!ok)
        ::unlink(name.c_str());
    return ok;
}

int removeLeftTemporaries(const std::string& path)
{
    std::string target;
    bool exists = false;
    struct stat st;
    // The folder a save would write in, whether or not the file is there.
    if (!resolveSaveTarget(path, target, exists, st, nullptr) && !exists)
        return 0;
    return removeTemporariesOf(target);
}

} // namespace textio
