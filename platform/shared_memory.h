#pragma once

// A named block of memory shared between processes: a POSIX shared-memory
// object "/" + name, mode 0600, mapped read and write.
//
// Like a kernel object that lives while a handle to it is open, every process
// that has an object open holds a shared lock (flock) on it until it closes
// it; removeIfUnused removes an object only when nobody holds it, so that a
// second program starting or ending never takes the objects away from a
// program that still uses them.

#include <cstddef>
#include <string>

namespace platform {

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates the object with `size` zero bytes, or opens it when it already
    // exists, and maps it. Opening waits (briefly, bounded) for a creator in
    // another process to give the object its size; an object smaller than
    // `size` does not open. False when the name is empty or holds '/', or the
    // object cannot be created, opened or mapped. Closes what was open first.
    bool createOrOpen(const std::string& name, std::size_t size);

    // Unmaps and lets go of the object. The object itself stays for the
    // other processes (see remove).
    void close();

    // Removes the named object; processes that have it mapped keep their
    // mapping. True when no object of that name is left.
    static bool remove(const std::string& name);

    // Removes the named object only when no process has it open. True when
    // no object of that name is left; false while someone still uses it.
    static bool removeIfUnused(const std::string& name);

    // Copies the object's first `length` bytes into `out` (pread on the
    // descriptor: a read never touches the mapping). DAMAGED when the object
    // is now shorter than the size it was opened with (another program cut
    // it): nothing that holds is read, and `out` may be half filled.
    enum class Access { OK, NOT_OPEN, DAMAGED };
    Access readStart(void* out, std::size_t length) const;
    // Writes `length` bytes at the object's start (pwrite), after the same
    // check of its size; a damaged object is not written (a write would only
    // give it a new, shorter size).
    Access writeStart(const void* in, std::size_t length) const;
    // True while the object still has the size it was opened with.
    bool intact() const;

    bool isOpen() const { return data_ != nullptr; }
    // True when the last createOrOpen created the object rather than opened it.
    bool created() const { return created_; }
    // The mapping. Code that must outlive a damaged object (one cut short by
    // another program, whose pages then fault) reads and writes through
    // readStart and writeStart instead.
    void* data() const { return data_; }
    std::size_t size() const { return size_; }
    // The open descriptor (it carries the in-use lock); -1 when not open.
    int fd() const { return fd_; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
    bool created_ = false;
    int fd_ = -1;
};

// Wakes a waiter when a named object is written, cut or removed by any
// process (inotify on the object's file in the shared-memory folder): the
// game sleeps on it while Propdesk's answer is due.
class ObjectChangeWatch {
public:
    ObjectChangeWatch() = default;
    ~ObjectChangeWatch();
    ObjectChangeWatch(const ObjectChangeWatch&) = delete;
    ObjectChangeWatch& operator=(const ObjectChangeWatch&) = delete;

    // Watches the object of bare name `name`; false when the watch cannot be
    // set up (the waiter then has to look for changes itself).
    bool watch(const std::string& name);
    void close();
    // A descriptor that polls readable after a change; -1 when not watching.
    int fd() const { return fd_; }
    // Takes the changes seen so far, so that the next poll waits for new ones.
    void drain();

private:
    int fd_ = -1;
};

// The POSIX object name of a bare name ("/" + name); empty when the bare name
// cannot name an object (empty, or holding '/').
std::string sharedObjectPath(const std::string& name);

// The open-and-hold step both kinds of named object share: creates the object
// at `path` (created = true) or opens it, and takes the shared lock that marks
// it as in use. An object removed between the open and the lock is not used:
// it is opened afresh. -1 on failure.
int openHeldSharedObject(const std::string& path, bool& created);

// Removes the object at `path` when no process holds it (see above).
bool removeUnusedSharedObject(const std::string& path);

// Removes the object at `path` when this process's own hold on it, the open
// descriptor `heldFd`, is the only one left (its shared lock then turns
// exclusive). True when it was removed. Makes only async-signal-safe calls
// and allocates nothing: it serves a process that is being ended.
bool removeHeldObjectIfSoleNow(int heldFd, const char* path);

} // namespace platform
