#include "platform/terminal/keeper.hpp"

#include "base/os_error.hpp"
#include "platform/environment.hpp"
#include "platform/terminal/keeper_child.hpp"
#include "platform/terminal/keeper_protocol.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace varnok::platform {
namespace {

namespace kp = keeper_protocol;

bool read_record(int fd, kp::Record& record) {
    auto* bytes = reinterpret_cast<char*>(&record);
    size_t have = 0;
    while (have < sizeof record) {
        const ssize_t got = read(fd, bytes + have, sizeof record - have);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        have += static_cast<size_t>(got);
    }
    return true;
}

// Puts the keeper's three descriptors at their fixed numbers. Runs after
// fork(): only dup and close. The sources are first moved above the targets
// so no dup2 overwrites a source still needed.
void place_keeper_fds(int lifeline, int report, int slave) {
    const int high_lifeline = fcntl(lifeline, F_DUPFD, 16);
    const int high_report = fcntl(report, F_DUPFD, 16);
    const int high_slave = fcntl(slave, F_DUPFD, 16);
    dup2(high_lifeline, kp::lifeline_fd);
    dup2(high_report, kp::report_fd);
    dup2(high_slave, kp::slave_fd);
}

void reap_in_background(pid_t pid) {
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

ShellWatch::~ShellWatch() { close(fd_); }

ShellEnd ShellWatch::wait() {
    kp::Record record;
    while (read_record(fd_, record)) {
        if (record.kind != kp::shell_ended) continue;
        const int status = record.value;
        if (WIFSIGNALED(status)) return ShellEnd{std::nullopt, WTERMSIG(status)};
        return ShellEnd{static_cast<uint32_t>(WEXITSTATUS(status)), 0};
    }
    return ShellEnd{1, 0};
}

Keeper::~Keeper() {
    release();
    if (!reaped_) reap_in_background(pid_);
}

void Keeper::release() {
    if (lifeline_ < 0) return;
    close(lifeline_);
    lifeline_ = -1;
}

bool Keeper::wait_gone(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!reaped_) {
        int status;
        const pid_t got = waitpid(pid_, &status, WNOHANG);
        if (got == pid_ || (got < 0 && errno == ECHILD)) {
            reaped_ = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

Result<StartedKeeper> start_keeper(const ShellCommand& command, int slave) {
    std::vector<std::string> argv_strings{command.program};
    argv_strings.insert(argv_strings.end(), command.arguments.begin(), command.arguments.end());
    auto env_strings = command.environment;
    auto argv = c_string_array(argv_strings);
    auto envp = c_string_array(env_strings);
    const PreparedExec exec{command.program.c_str(), argv.data(), envp.data(),
                            command.directory ? command.directory->c_str() : nullptr};

    int lifeline[2], report[2];
    if (pipe2(lifeline, O_CLOEXEC) != 0) return fail(os_failure("keeper pipe", errno));
    if (pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        close(lifeline[0]);
        close(lifeline[1]);
        return fail(os_failure("keeper pipe", error));
    }
    const pid_t pid = fork();
    if (pid == 0) {
        place_keeper_fds(lifeline[0], report[1], slave);
        run_keeper(exec);
    }
    const int fork_error = errno;
    close(lifeline[0]);
    close(report[1]);
    if (pid < 0) {
        close(lifeline[1]);
        close(report[0]);
        return fail(os_failure("keeper", fork_error));
    }
    StartedKeeper started{std::make_unique<Keeper>(pid, lifeline[1]), std::make_unique<ShellWatch>(report[0])};
    kp::Record first;
    if (!read_record(report[0], first)) return fail("keeper: ended before the shell started");
    if (first.kind == kp::exec_failed) return fail(os_failure(command.program, first.value));
    return started;
}

}  // namespace varnok::platform
