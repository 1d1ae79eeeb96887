#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace platform {

ChildProcess::~ChildProcess() { hasEnded(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), ended_(other.ended_), exitStatus_(other.exitStatus_)
{
    other.pid_ = -1;
    other.ended_ = true;
    other.exitStatus_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        hasEnded();
        pid_ = other.pid_;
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
    // Everything the child needs is prepared here: between fork and exec it
    // may only make async-signal-safe calls (the parent has other threads).
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The child reports a failed exec through this pipe; a successful exec
    // closes it (close-on-exec), which the parent reads as end of file.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t parent = getpid();
    sigset_t none;
    sigemptyset(&none);

    pid_t pid = fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (pid == 0) {
        // The kernel ends the child when this process ends, however it ends.
        // Set before exec, so there is no moment in which the child could
        // outlive a parent that has already gone.
        int error = 0;
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
            error = errno;
        else if (getppid() != parent)
            error = ESRCH;
        if (error == 0) {
            sigprocmask(SIG_SETMASK, &none, nullptr);
            // The path is used as given (no search), relative to the working
            // directory; no shell.
            execve(program.c_str(), argv.data(), environ);
            error = errno;
        }
        ssize_t n = write(report[1], &error, sizeof error);
        (void)n;
        _exit(127);
    }
    ::close(report[1]);
    int error = 0;
    ssize_t n;
    do {
        n = read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof error)) {
        // A program that cannot be executed is reported here, not as a child
        // that ends at once.
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return false;
    }
    pid_ = pid;
    ended_ = false;
    exitStatus_ = -1;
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
    if (r == pid_ && WIFEXITED(status))
        exitStatus_ = WEXITSTATUS(status);
}

} // namespace platform
