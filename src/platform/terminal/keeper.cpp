#include "platform/terminal/keeper.hpp"

#include "base/os_error.hpp"
#include "platform/environment.hpp"
#include "platform/terminal/keeper_child.hpp"
#include "platform/terminal/keeper_protocol.hpp"
#include "platform/thread_group.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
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

void close_between(int first, int last) {
    if (first > last) return;
    if (syscall(SYS_close_range, first, last, 0) == 0) return;
    const long limit = sysconf(_SC_OPEN_MAX);
    for (long fd = first; fd <= last && fd < limit; ++fd) close(static_cast<int>(fd));
}

// Closes every descriptor above the standard streams but those in `keep`
// (sorted, ascending). Runs after fork(): system calls only.
void close_all_but(const int* keep, int count) {
    int from = 3;
    for (int i = 0; i < count; ++i) {
        if (keep[i] < from) continue;
        close_between(from, keep[i] - 1);
        from = keep[i] + 1;
    }
    close_between(from, INT_MAX);
}

void sort_ascending(int* values, int count) {
    for (int i = 1; i < count; ++i) {
        for (int j = i; j > 0 && values[j - 1] > values[j]; --j) {
            const int swapped = values[j];
            values[j] = values[j - 1];
            values[j - 1] = swapped;
        }
    }
}

// Puts the keeper's descriptors at their fixed numbers; false when it cannot.
// Runs after fork(): only close, dup and fcntl. Everything else is closed
// first, so a desktop process that ran out of descriptors still leaves room;
// the sources are then moved above the targets, so no dup2 overwrites a
// source still needed.
bool place_keeper_fds(int lifeline, int report, const ShellStreams& streams) {
    int sources[5] = {lifeline, report, streams.input, streams.output, streams.errors};
    const int targets[5] = {kp::lifeline_fd, kp::report_fd, kp::shell_stdin_fd, kp::shell_stdout_fd,
                            kp::shell_stderr_fd};
    int kept[5] = {lifeline, report, streams.input, streams.output, streams.errors};
    sort_ascending(kept, 5);
    close_all_but(kept, 5);
    for (int& source : sources) {
        source = fcntl(source, F_DUPFD, kp::first_free_fd);
        if (source < 0) return false;
    }
    for (int i = 0; i < 5; ++i) {
        if (dup2(sources[i], targets[i]) != targets[i]) return false;
    }
    return true;
}

// The keeper's lifeline and report are sockets, not pipes: a pipe's end can be
// opened once more through /proc/<pid>/fd by any process of the same user, so
// a process below the keeper could hold the lifeline open past its release,
// or write the let-go byte itself. A socket cannot be opened that way.
int open_channel(int ends[2]) { return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends); }

// Keepers let go of without a wait are reaped here; a keeper without its
// lifeline ends as soon as its tree has. Never destroyed: a pane's thread may
// let go of its keeper while the process exits.
ThreadGroup& reapers() {
    static ThreadGroup& group = *new ThreadGroup;
    return group;
}

void reap_in_background(pid_t pid) {
    reapers().start([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    });
}

}  // namespace

ShellWatch::~ShellWatch() { close(fd_); }

bool ShellWatch::ends_by(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd report{fd_, POLLIN, 0};
        const int ready = poll(&report, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000)));
        if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
        if (ready == 0 && left.count() <= 0) return false;
    }
}

bool ShellWatch::ends_before(int stop) {
    pollfd watched[2] = {{fd_, POLLIN, 0}, {stop, POLLIN, 0}};
    for (;;) {
        if (poll(watched, 2, -1) > 0) return watched[0].revents != 0;
        if (errno != EINTR) return true;  // wait() then tells
    }
}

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
    const int lifeline = lifeline_.exchange(-1);
    if (lifeline >= 0) close(lifeline);
}

void Keeper::let_go() {
    const int lifeline = lifeline_.exchange(-1);
    if (lifeline < 0) return;
    (void)!write(lifeline, &kp::let_go, 1);
    close(lifeline);
}

bool Keeper::wait_gone(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::lock_guard guard(reaping_);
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
    return start_keeper(command, ShellStreams{slave, slave, slave, true});
}

Result<StartedKeeper> start_keeper(const ShellCommand& command, const ShellStreams& streams) {
    std::vector<std::string> argv_strings{command.program};
    argv_strings.insert(argv_strings.end(), command.arguments.begin(), command.arguments.end());
    auto env_strings = command.environment;
    auto argv = c_string_array(argv_strings);
    auto envp = c_string_array(env_strings);
    const PreparedExec exec{command.program.c_str(), argv.data(), envp.data(),
                            command.directory ? command.directory->c_str() : nullptr, command.directory_required,
                            streams.terminal};
    const std::string& name = command.name_in_errors.empty() ? command.program : command.name_in_errors;

    int lifeline[2], report[2];
    if (open_channel(lifeline) != 0) return fail(os_failure("keeper pipe", errno));
    if (open_channel(report) != 0) {
        const int error = errno;
        close(lifeline[0]);
        close(lifeline[1]);
        return fail(os_failure("keeper pipe", error));
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (!place_keeper_fds(lifeline[0], report[1], streams)) _exit(127);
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
    if (first.kind == kp::exec_failed) return fail(os_failure(name, first.value));
    return started;
}

}  // namespace varnok::platform
