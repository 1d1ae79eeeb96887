#include "platform/shared_memory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {
namespace {

// How long an opener waits for a creator in another process to finish.
constexpr int OPEN_WAIT_MS = 200;

void sleepOneMs()
{
    timespec ts{0, 1000000};
    nanosleep(&ts, nullptr);
}

// Creates the object, or opens it when it exists. `fd` is -1 on failure.
int createOrOpenFd(const std::string& path, bool& created)
{
    // A creator that is removed between our two tries sends us round again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        int fd = shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            created = true;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
        fd = shm_open(path.c_str(), O_RDWR, 0600);
        if (fd >= 0) {
            created = false;
            return fd;
        }
        if (errno != ENOENT)
            return -1;
    }
    return -1;
}

// Takes a lock on `fd`, trying for at most OPEN_WAIT_MS (a remover holds
// its exclusive lock only for a moment).
bool lockWithin(int fd, int operation)
{
    for (int waited = 0;; ++waited) {
        if (flock(fd, operation | LOCK_NB) == 0)
            return true;
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= OPEN_WAIT_MS)
            return false;
        sleepOneMs();
    }
}

// Waits until the object holds at least `size` bytes.
bool waitForSize(int fd, std::size_t size)
{
    for (int waited = 0;; ++waited) {
        struct stat st;
        if (fstat(fd, &st) != 0)
            return false;
        if (st.st_size >= 0 && static_cast<std::size_t>(st.st_size) >= size)
            return true;
        if (waited >= OPEN_WAIT_MS)
            return false;
        sleepOneMs();
    }
}

} // namespace

std::string sharedObjectPath(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return std::string();
    return "/" + name;
}

int openHeldSharedObject(const std::string& path, bool& created)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        int fd = createOrOpenFd(path, created);
        if (fd < 0)
            return -1;
        struct stat st;
        if (lockWithin(fd, LOCK_SH) && fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        // Removed meanwhile by a process that found it unused: start again.
        ::close(fd);
    }
    return -1;
}

bool removeUnusedSharedObject(const std::string& path)
{
    if (path.empty())
        return false;
    int fd = shm_open(path.c_str(), O_RDWR, 0600);
    if (fd < 0)
        return errno == ENOENT;
    bool unused = flock(fd, LOCK_EX | LOCK_NB) == 0;
    bool gone = unused && (shm_unlink(path.c_str()) == 0 || errno == ENOENT);
    ::close(fd);
    return gone;
}

bool removeHeldObjectIfSoleNow(int heldFd, const char* path)
{
    return heldFd >= 0 && flock(heldFd, LOCK_EX | LOCK_NB) == 0 && shm_unlink(path) == 0;
}

SharedMemory::~SharedMemory() { close(); }

bool SharedMemory::createOrOpen(const std::string& name, std::size_t size)
{
    close();
    std::string path = sharedObjectPath(name);
    if (path.empty() || size == 0)
        return false;
    bool created = false;
    int fd = openHeldSharedObject(path, created);
    if (fd < 0)
        return false;
    // The creator gives the object its size in one step (ftruncate fills it
    // with zero bytes): a size of `size` is the mark that it is ready.
    bool ready = created ? ftruncate(fd, static_cast<off_t>(size)) == 0 : waitForSize(fd, size);
    void* p = MAP_FAILED;
    if (ready)
        p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        if (created)
            shm_unlink(path.c_str());
        ::close(fd);
        return false;
    }
    // The descriptor stays open: it holds the lock that marks the object as
    // in use until close().
    data_ = p;
    size_ = size;
    created_ = created;
    fd_ = fd;
    return true;
}

void SharedMemory::close()
{
    if (data_)
        munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
    created_ = false;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool SharedMemory::intact() const
{
    struct stat st;
    return fd_ >= 0 && fstat(fd_, &st) == 0 && st.st_size >= 0 && static_cast<std::size_t>(st.st_size) >= size_;
}

SharedMemory::Access SharedMemory::readStart(void* out, std::size_t length) const
{
    if (fd_ < 0 || length > size_)
        return Access::NOT_OPEN;
    if (!intact())
        return Access::DAMAGED;
    auto* bytes = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < length) {
        ssize_t n = pread(fd_, bytes + done, length - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // End of the object before `length`: cut short meanwhile.
        if (n <= 0)
            return Access::DAMAGED;
        done += static_cast<std::size_t>(n);
    }
    return Access::OK;
}

SharedMemory::Access SharedMemory::writeStart(const void* in, std::size_t length) const
{
    if (fd_ < 0 || length > size_)
        return Access::NOT_OPEN;
    if (!intact())
        return Access::DAMAGED;
    const auto* bytes = static_cast<const unsigned char*>(in);
    std::size_t done = 0;
    while (done < length) {
        ssize_t n = pwrite(fd_, bytes + done, length - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Access::DAMAGED;
        done += static_cast<std::size_t>(n);
    }
    // Cut while we wrote: what stands in it is not the packet.
    return intact() ? Access::OK : Access::DAMAGED;
}

ObjectChangeWatch::~ObjectChangeWatch() { close(); }

bool ObjectChangeWatch::watch(const std::string& name)
{
    close();
    const std::string path = sharedObjectPath(name);
    if (path.empty())
        return false;
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        return false;
    // glibc keeps the POSIX shared-memory objects in /dev/shm.
    if (inotify_add_watch(fd_, ("/dev/shm" + path).c_str(), IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF) <
        0) {
        close();
        return false;
    }
    return true;
}

void ObjectChangeWatch::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void ObjectChangeWatch::drain()
{
    if (fd_ < 0)
        return;
    alignas(inotify_event) char buffer[4096];
    while (read(fd_, buffer, sizeof buffer) > 0) {
    }
}

bool SharedMemory::remove(const std::string& name)
{
    std::string path = sharedObjectPath(name);
    if (path.empty())
        return false;
    return shm_unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool SharedMemory::removeIfUnused(const std::string& name) { return removeUnusedSharedObject(sharedObjectPath(name)); }

} // namespace platform
