#include "platform/shared_memory.h"

#include <cerrno>
#include <fcntl.h>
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

SharedMemory::~SharedMemory() { close(); }

bool SharedMemory::createOrOpen(const std::string& name, std::size_t size)
{
    close();
    std::string path = sharedObjectPath(name);
    if (path.empty() || size == 0)
        return false;
    bool created = false;
    int fd = createOrOpenFd(path, created);
    if (fd < 0)
        return false;
    // The creator gives the object its size in one step (ftruncate fills it
    // with zero bytes): a size of `size` is the mark that it is ready.
    bool ready = created ? ftruncate(fd, static_cast<off_t>(size)) == 0 : waitForSize(fd, size);
    void* p = MAP_FAILED;
    if (ready)
        p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) {
        if (created)
            shm_unlink(path.c_str());
        return false;
    }
    data_ = p;
    size_ = size;
    created_ = created;
    return true;
}

void SharedMemory::close()
{
    if (data_)
        munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
    created_ = false;
}

bool SharedMemory::remove(const std::string& name)
{
    std::string path = sharedObjectPath(name);
    if (path.empty())
        return false;
    return shm_unlink(path.c_str()) == 0 || errno == ENOENT;
}

} // namespace platform
