#include "platform/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string errorText(int error)
{
    char buf[256];
    // The GNU form returns the text, which need not be in buf.
    const char* text = ::strerror_r(error, buf, sizeof buf);
    return text ? text : "unknown error";
}

namespace {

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

bool pathExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool nameTaken(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

ReadWhole readWhole(const std::string& path, std::string& bytes, std::uintmax_t maxBytes, std::uintmax_t* size)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return ReadWhole::NOT_OPENED;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadWhole::NOT_OPENED;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        if (size)
            *size = static_cast<std::uintmax_t>(st.st_size);
        ::close(fd);
        return ReadWhole::TOO_LARGE;
    }
    // Read straight into the string; a file that grows meanwhile is read
    // only as far as the bound (one byte more tells that it grew past it).
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > maxBytes)
                break;
            bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(bytes.size() * 2, maxBytes + 1)));
        }
        const ssize_t n = ::read(fd, &bytes[got], bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > maxBytes) {
        if (size)
            *size = got;
        bytes.clear();
        bytes.shrink_to_fit();
        return ReadWhole::TOO_LARGE;
    }
    bytes.resize(got);
    return ReadWhole::READ;
}

bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries)
{
    entries.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    while (const struct dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            // A file system that does not say: ask it about the entry itself.
            struct stat st;
            const std::string path = folder + "/" + name;
            if (::lstat(path.c_str(), &st) != 0)
                continue; // gone meanwhile
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_FIFO;
        }
        EntryKind kind = EntryKind::OTHER;
        if (type == DT_REG)
            kind = EntryKind::REGULAR;
        else if (type == DT_DIR)
            kind = EntryKind::FOLDER;
        else if (type == DT_LNK)
            kind = EntryKind::LINK;
        entries.push_back({name, kind});
    }
    ::closedir(dir);
    return true;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::string workingFolder()
{
    char buf[4096];
    if (::getcwd(buf, sizeof buf))
        return buf;
    return "";
}

namespace {

// The file a write lands in: `path` itself, or, through any chain of
// symbolic links, the file the last one points to (a relative link counts
// from the folder of the link). False for anything but a regular file or a
// name that does not exist yet, and for a chain that does not end.
bool resolveWriteTarget(const std::string& path, std::string& target, bool& exists, struct stat& st, std::string* why)
{
    target = path;
    for (int depth = 0; depth < 16; ++depth) {
        if (::lstat(target.c_str(), &st) != 0) {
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
        const ssize_t n = ::readlink(target.c_str(), buf, sizeof buf - 1);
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

bool isTemporaryOf(const std::string& base, const std::string& name)
{
    const std::size_t markLength = sizeof kTemporaryMark - 1;
    if (name.size() != base.size() + markLength + kTemporaryLetters)
        return false;
    if (name.compare(0, base.size(), base) != 0)
        return false;
    if (name.compare(base.size(), markLength, kTemporaryMark) != 0)
        return false;
    for (std::size_t i = base.size() + markLength; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// removeLeftTemporaries for a resolved target.
int removeTemporariesOf(const std::string& target)
{
    const std::string folder = folderOf(target);
    const std::string base = baseNameOf(target);
    std::vector<FolderEntry> entries;
    if (!listFolder(folder, entries))
        return 0;
    int removed = 0;
    for (const FolderEntry& entry : entries) {
        // Only a file of ours: a link or anything else of that name stays.
        if (entry.kind == EntryKind::REGULAR && isTemporaryOf(base, entry.name) &&
            removeFile(folder + "/" + entry.name))
            ++removed;
    }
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

bool writeWhole(const std::string& path, const std::function<bool(std::string& bytes)>& content, std::string* why)
{
    std::string target;
    bool exists = false;
    struct stat st;
    if (!resolveWriteTarget(path, target, exists, st, why))
        return false;
    if (exists && !writable(target, st, why))
        return false;
    if (!folderWritable(folderOf(target), why))
        return false;

    std::string bytes;
    if (!content(bytes)) {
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

    // What an earlier write killed before its rename left.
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
    bool ok = writeAll(fd, bytes, why);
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

bool writeWhole(const std::string& path, const std::string& bytes, std::string* why)
{
    return writeWhole(
        path,
        [&bytes](std::string& out) {
            out = bytes;
            return true;
        },
        why);
}

int removeLeftTemporaries(const std::string& path)
{
    std::string target;
    bool exists = false;
    struct stat st;
    // The folder a write would go to, whether or not the file is there.
    if (!resolveWriteTarget(path, target, exists, st, nullptr) && !exists)
        return 0;
    return removeTemporariesOf(target);
}

} // namespace platform
