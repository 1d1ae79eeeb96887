#include "platform/named_mutex.h"

#include "platform/shared_memory.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// The content of the shared object: the mutex and the creator's ready mark.
struct NamedMutex::Block {
    pthread_mutex_t mutex;
    std::atomic<std::uint32_t> ready;
};

namespace {

constexpr std::uint32_t READY_MARK = 0x4d545852; // "RXTM"
constexpr int OPEN_WAIT_MS = 200;

static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "the ready mark is shared between processes");

void sleepOneMs()
{
    timespec ts{0, 1000000};
    nanosleep(&ts, nullptr);
}

bool initialise(pthread_mutex_t* m)
{
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0)
        return false;
    bool ok = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
              pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
              pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK) == 0 && pthread_mutex_init(m, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}

} // namespace

NamedMutex::~NamedMutex() { close(); }

bool NamedMutex::createOrOpen(const std::string& name)
{
    close();
    std::string path = sharedObjectPath(name);
    if (path.empty())
        return false;

    bool created = false;
    int fd = openHeldSharedObject(path, created);
    if (fd < 0)
        return false;

    const std::size_t size = sizeof(Block);
    bool sized = false;
    if (created) {
        sized = ftruncate(fd, static_cast<off_t>(size)) == 0;
    } else {
        for (int waited = 0; !sized; ++waited) {
            struct stat st;
            if (fstat(fd, &st) != 0)
                break;
            sized = st.st_size >= static_cast<off_t>(size);
            if (!sized) {
                if (waited >= OPEN_WAIT_MS)
                    break;
                sleepOneMs();
            }
        }
    }
    void* p = sized ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (p == MAP_FAILED) {
        if (created)
            shm_unlink(path.c_str());
        ::close(fd);
        return false;
    }
    Block* block = static_cast<Block*>(p);

    if (created) {
        // The object's bytes start as zero: the ready mark is unset until the
        // mutex is initialised.
        if (!initialise(&block->mutex)) {
            munmap(p, size);
            shm_unlink(path.c_str());
            ::close(fd);
            return false;
        }
        block->ready.store(READY_MARK, std::memory_order_release);
    } else {
        bool ready = false;
        for (int waited = 0;; ++waited) {
            ready = block->ready.load(std::memory_order_acquire) == READY_MARK;
            if (ready || waited >= OPEN_WAIT_MS)
                break;
            sleepOneMs();
        }
        if (!ready) {
            munmap(p, size);
            ::close(fd);
            return false;
        }
    }
    // The descriptor stays open: it holds the lock that marks the object as
    // in use until close().
    block_ = block;
    created_ = created;
    fd_ = fd;
    return true;
}

void NamedMutex::close()
{
    if (block_)
        munmap(block_, sizeof(Block));
    block_ = nullptr;
    created_ = false;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool NamedMutex::remove(const std::string& name)
{
    std::string path = sharedObjectPath(name);
    if (path.empty())
        return false;
    return shm_unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool NamedMutex::removeIfUnused(const std::string& name) { return removeUnusedSharedObject(sharedObjectPath(name)); }

bool NamedMutex::sized() const
{
    struct stat st;
    return fd_ >= 0 && fstat(fd_, &st) == 0 && st.st_size >= static_cast<off_t>(sizeof(Block));
}

LockResult NamedMutex::lock(int timeoutMs)
{
    if (!block_)
        return LockResult::FAILED;
    // Another program of the user can cut the object or write over it; a
    // page that is gone would end this process on the first touch.
    if (!sized() || block_->ready.load(std::memory_order_acquire) != READY_MARK)
        return LockResult::DAMAGED;
    if (timeoutMs < 0)
        timeoutMs = 0;
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    int rc = pthread_mutex_timedlock(&block_->mutex, &deadline);
    switch (rc) {
    case 0: return LockResult::LOCKED;
    case EOWNERDEAD:
        // The holder died while it held the mutex: what it guarded may be half
        // written, so this copy fails; the mutex is usable again afterwards.
        pthread_mutex_consistent(&block_->mutex);
        pthread_mutex_unlock(&block_->mutex);
        return LockResult::ABANDONED;
    case ETIMEDOUT: return LockResult::TIMED_OUT;
    default: return LockResult::FAILED;
    }
}

void NamedMutex::unlock()
{
    if (block_ && sized())
        pthread_mutex_unlock(&block_->mutex);
}

} // namespace platform
