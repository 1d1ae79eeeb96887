#pragma once

// A named mutex shared between processes: a robust, process-shared pthread
// mutex in a small POSIX shared-memory object of its own ("/" + name, 0600).

#include <string>

namespace platform {

enum class LockResult {
    LOCKED,    // the caller holds the mutex
    TIMED_OUT, // another holder kept it for the whole wait
    ABANDONED, // its holder died; the mutex was made consistent and released,
               // but this attempt fails (the next one can succeed)
    FAILED,    // not open, or not usable
    DAMAGED    // another program cut the object short or wrote over it: the
               // mutex is not touched (its memory may be gone)
};

class NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates the mutex, not owned, or opens it when it already exists. The
    // creator initialises it and then marks it ready; an opener waits
    // (briefly, bounded) for that mark and fails without it.
    bool createOrOpen(const std::string& name);

    // Unmaps; the object stays for the other processes (see remove). The
    // caller must not hold the mutex.
    void close();

    // Removes the named object. True when no object of that name is left.
    static bool remove(const std::string& name);

    // Removes the named object only when no process has it open (the shared
    // lock of shared_memory.h). True when no object of that name is left.
    static bool removeIfUnused(const std::string& name);

    bool isOpen() const { return block_ != nullptr; }
    bool created() const { return created_; }
    // The open descriptor (it carries the in-use lock); -1 when not open.
    int fd() const { return fd_; }

    // Waits at most timeoutMs milliseconds (pthread_mutex_timedlock). The
    // object's size and its ready mark are checked first: a damaged object is
    // never touched beyond what it still holds.
    LockResult lock(int timeoutMs);
    void unlock();

private:
    struct Block;
    // The object still holds the whole block.
    bool sized() const;

    Block* block_ = nullptr;
    bool created_ = false;
    int fd_ = -1;
};

// Holds a NamedMutex for the lifetime of the guard when the wait succeeded;
// releases it on every way out of the scope.
class NamedMutexLock {
public:
    NamedMutexLock(NamedMutex& mutex, int timeoutMs) : mutex_(mutex), result_(mutex.lock(timeoutMs)) {}
    ~NamedMutexLock()
    {
        if (result_ == LockResult::LOCKED)
            mutex_.unlock();
    }
    NamedMutexLock(const NamedMutexLock&) = delete;
    NamedMutexLock& operator=(const NamedMutexLock&) = delete;

    bool locked() const { return result_ == LockResult::LOCKED; }
    LockResult result() const { return result_; }

private:
    NamedMutex& mutex_;
    LockResult result_;
};

} // namespace platform
