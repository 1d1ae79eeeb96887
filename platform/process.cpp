#include "platform/process.h"

#include <cerrno>
#include <spawn.h>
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
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn (not posix_spawnp): the path is used as given, relative to
    // the working directory. A program that cannot be executed is reported
    // here, not as a child that ends at once.
    int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0 || pid <= 0)
        return false;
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

} // namespace platform
