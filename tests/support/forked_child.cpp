#include "support/forked_child.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace varnok::testing {

ForkedChild::ForkedChild(const std::function<void()>& body) {
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ != 0) return;
    setpgid(0, 0);
    // The parent may have died before the request was made: then nobody is left to kill it.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(1);
    body();
    _exit(0);
}

ForkedChild::~ForkedChild() {
    if (pid_ > 0) kill();
}

std::optional<int> ForkedChild::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
        int status;
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            status_ = status;
            break;
        }
        if (ended < 0 || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

void ForkedChild::kill() {
    // Once reaped, its id may belong to another process.
    if (status_) return;
    // The group also holds what the child started.
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status;
    if (waitpid(pid_, &status, 0) == pid_) status_ = status;
}

}  // namespace varnok::testing
