#pragma once

// Starting a child program directly (exec from a child that shares this
// process's memory until then, as posix_spawn does; no shell), with the
// caller's environment and working directory, and noticing without waiting
// when it has ended. A child never outlives the process that started it: the
// kernel kills it when its parent ends, also when the parent is killed.

#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

class ChildProcess {
public:
    ChildProcess() = default;
    // Reaps the child if it has ended; never waits for it.
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` (a path, used as it is: no search, no shell) with
    // `arguments` after the program name. False when it cannot be started,
    // e.g. the file is missing or not executable. Only one child at a time.
    // The child gets SIGKILL as soon as the thread that started it ends.
    bool start(const std::string& program, const std::vector<std::string>& arguments);

    // Asks, without waiting (waitpid with WNOHANG), whether the child has
    // ended, and reaps it when it has. True also when nothing was started.
    bool hasEnded();

    // Kills a running child (SIGKILL) and reaps it. Nothing when it has ended.
    void kill();

    // A descriptor that polls readable once the child has ended (a pidfd),
    // for a wait that sleeps until then; -1 when there is none (not started,
    // already reaped, or a kernel without pidfds).
    int endFd() const { return pidfd_; }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Exit status once ended normally; -1 while running, when killed by a
    // signal, or when the status could not be collected.
    int exitStatus() const { return exitStatus_; }

private:
    void closeEndFd();

    pid_t pid_ = -1;
    int pidfd_ = -1;
    bool ended_ = true;
    int exitStatus_ = -1;
};

// Kills process `pid` (SIGKILL) and waits until it is reaped. Makes only
// async-signal-safe calls: it serves a process that is being ended, which
// holds the ids of its children where a signal handler can read them.
void killAndReapNow(pid_t pid);

} // namespace platform
