#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace platform {

namespace {

constexpr std::size_t CHILD_STACK_SIZE = 32 * 1024;

// What the child of start() reads, and where it reports a failed exec (the
// child shares the starter's memory until it execs).
struct StartRequest {
    const char* path = nullptr;
    char** argv = nullptr;
    pid_t parent = 0;
    int error = 0;
};

// The kernel's layout of a signal action (x86-64 and the other 64-bit
// Linux ports with 64 signals).
struct KernelSigaction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    std::uint64_t mask;
};

#if defined(__SANITIZE_ADDRESS__)
#define PLATFORM_NO_ASAN __attribute__((no_sanitize_address))
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLATFORM_NO_ASAN __attribute__((no_sanitize_address))
#endif
#endif
#ifndef PLATFORM_NO_ASAN
#define PLATFORM_NO_ASAN
#endif

// The child's side of start(), between clone and exec. All signals are
// blocked here (the starter blocked them); handlers the program set are put
// back to their defaults before the mask opens, since one would run in the
// starter's memory.
PLATFORM_NO_ASAN int startChild(void* data)
{
    auto* request = static_cast<StartRequest*>(data);
    // The kernel ends the child when the starting thread ends, however it
    // ends. Set before exec, so there is no moment in which the child could
    // outlive a parent that has already gone.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        request->error = errno;
        _exit(127);
    }
    if (getppid() != request->parent) {
        request->error = ESRCH;
        _exit(127);
    }
    // The kernel's own calls, not the C library's wrappers (nor a
    // sanitizer's), which may keep state in the shared memory.
    for (int sig = 1; sig < NSIG; ++sig) {
        KernelSigaction action{};
        if (sig == SIGKILL || sig == SIGSTOP ||
            syscall(SYS_rt_sigaction, sig, nullptr, &action, sizeof(std::uint64_t)) != 0)
            continue;
        if (action.handler == SIG_DFL || action.handler == SIG_IGN)
            continue;
        KernelSigaction byDefault{};
        byDefault.handler = SIG_DFL;
        syscall(SYS_rt_sigaction, sig, &byDefault, nullptr, sizeof(std::uint64_t));
    }
    const std::uint64_t none = 0;
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof none);
    // The path is used as given (no search), relative to the working
    // directory; no shell.
    execve(request->path, request->argv, environ);
    request->error = errno != 0 ? errno : ENOEXEC;
    _exit(127);
}

} // namespace

ChildProcess::~ChildProcess()
{
    hasEnded();
    closeEndFd();
}

void ChildProcess::closeEndFd()
{
    if (pidfd_ >= 0)
        close(pidfd_);
    pidfd_ = -1;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), pidfd_(other.pidfd_), ended_(other.ended_), exitStatus_(other.exitStatus_)
{
    other.pid_ = -1;
    other.pidfd_ = -1;
    other.ended_ = true;
    other.exitStatus_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        hasEnded();
        closeEndFd();
        pid_ = other.pid_;
        pidfd_ = other.pidfd_;
        other.pidfd_ = -1;
        ended_ = other.ended_;
        exitStatus_ = other.exitStatus_;
        other.pid_ = -1;
        other.ended_ = true;
        other.exitStatus_ = -1;
    }
    return *this;
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments)
{
    if (!hasEnded() || program.empty())
        return false;
    // Everything the child needs is prepared here: it runs in this process's
    // memory until it execs and may only make plain system calls.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    StartRequest request;
    request.path = program.c_str();
    request.argv = argv.data();
    request.parent = getpid();

    // No signal may run one of this process's handlers in the child while it
    // shares this memory; the child sets its own mask before exec.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    // The child borrows this stack frame: this thread is stopped until the
    // child has exec'd or ended (CLONE_VFORK), so nothing else uses it.
    alignas(64) unsigned char childStack[CHILD_STACK_SIZE];
    pid_t pid = clone(startChild, childStack + sizeof childStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &request);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (pid < 0)
        return false;
    if (request.error != 0) {
        // A program that cannot be executed is reported here, not as a child
        // that ends at once.
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return false;
    }
    closeEndFd();
    pid_ = pid;
    ended_ = false;
    exitStatus_ = -1;
#ifdef SYS_pidfd_open
    // The child is not reaped before this: the pid is still its own.
    // (pidfd_open sets close-on-exec itself.)
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
    return true;
}

bool ChildProcess::hasEnded()
{
    if (ended_)
        return true;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    ended_ = true;
    closeEndFd();
    // r < 0 (ECHILD: someone else reaped it, or children are not kept) also
    // means that nothing is left to wait for.
    if (r == pid_ && WIFEXITED(status))
        exitStatus_ = WEXITSTATUS(status);
    return true;
}

void ChildProcess::kill()
{
    if (ended_)
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    ended_ = true;
    closeEndFd();
    if (r == pid_ && WIFEXITED(status))
        exitStatus_ = WEXITSTATUS(status);
}

void killAndReapNow(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace platform
