#include "platform/terminal/keeper_child.hpp"

#include "platform/terminal/keeper_protocol.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace varnok::platform {
namespace {

namespace kp = keeper_protocol;

// The process table as last read from /proc: pid and parent pid. Static, so
// the keeper needs no allocation; each keeper has its own copy after fork().
constexpr int table_capacity = 1 << 16;
pid_t table_pid[table_capacity];
pid_t table_parent[table_capacity];
bool table_below[table_capacity];

void report(int32_t kind, int32_t value) {
    const kp::Record record{kind, value};
    (void)!write(kp::report_fd, &record, sizeof record);
}

void close_from(int first) {
    if (syscall(SYS_close_range, first, ~0U, 0) == 0) return;
    const long limit = sysconf(_SC_OPEN_MAX);
    for (int fd = first; fd < limit; ++fd) close(fd);
}

void on_child(int) {}

bool parse_decimal(const char* text, pid_t& value) {
    if (*text == '\0') return false;
    value = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9') return false;
        value = value * 10 + (*text - '0');
    }
    return true;
}

// The parent pid from /proc/<pid>/stat: the number after the state that
// follows the last ')' (the command name may hold anything).
bool read_parent(pid_t pid, pid_t& parent) {
    char path[32] = "/proc/";
    char digits[16];
    int length = 0;
    for (pid_t rest = pid; rest > 0; rest /= 10) digits[length++] = static_cast<char>('0' + rest % 10);
    int at = 6;
    while (length > 0) path[at++] = digits[--length];
    const char tail[] = "/stat";
    for (char c : tail) path[at++] = c;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char stat[512];
    const ssize_t got = read(fd, stat, sizeof stat - 1);
    close(fd);
    if (got <= 0) return false;
    stat[got] = '\0';
    const char* close_paren = nullptr;
    for (const char* c = stat; *c; ++c) {
        if (*c == ')') close_paren = c;
    }
    if (!close_paren || close_paren[1] != ' ' || close_paren[2] == '\0' || close_paren[3] != ' ') return false;
    parent = 0;
    for (const char* c = close_paren + 4; *c >= '0' && *c <= '9'; ++c) parent = parent * 10 + (*c - '0');
    return true;
}

int read_process_table() {
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return 0;
    int count = 0;
    alignas(8) char entries[8192];
    for (;;) {
        const long got = syscall(SYS_getdents64, proc, entries, sizeof entries);
        if (got <= 0) break;
        for (long at = 0; at < got;) {
            auto* entry = reinterpret_cast<struct dirent64*>(entries + at);
            at += entry->d_reclen;
            pid_t pid, parent;
            if (count < table_capacity && parse_decimal(entry->d_name, pid) && read_parent(pid, parent)) {
                table_pid[count] = pid;
                table_parent[count] = parent;
                ++count;
            }
        }
    }
    close(proc);
    return count;
}

// Kills every process below the keeper, as far as /proc shows them now.
void kill_descendants() {
    const pid_t self = getpid();
    const int count = read_process_table();
    for (int i = 0; i < count; ++i) table_below[i] = table_parent[i] == self;
    for (bool grew = true; grew;) {
        grew = false;
        for (int i = 0; i < count; ++i) {
            if (table_below[i]) continue;
            for (int j = 0; j < count; ++j) {
                if (table_below[j] && table_pid[j] == table_parent[i]) {
                    table_below[i] = grew = true;
                    break;
                }
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        if (table_below[i]) kill(table_pid[i], SIGKILL);
    }
}

// Reaps every ended child; answers false once the keeper has no child left.
bool reap(pid_t shell, bool& shell_reported) {
    for (;;) {
        int status;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid == 0) return true;
        if (pid < 0) return errno != ECHILD;
        if (pid == shell && !shell_reported) {
            report(kp::shell_ended, status);
            shell_reported = true;
        }
    }
}

[[noreturn]] void end_tree(pid_t shell, bool shell_reported) {
    const timespec pause{0, 2'000'000};
    for (;;) {
        kill_descendants();
        if (!reap(shell, shell_reported)) _exit(0);
        nanosleep(&pause, nullptr);
    }
}

void reset_signals_for_exec() {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int number = 1; number < NSIG; ++number) {
        if (number != SIGKILL && number != SIGSTOP) sigaction(number, &standard, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void fail_exec(int error) {
    (void)!write(3, &error, sizeof error);
    _exit(127);
}

[[noreturn]] void run_shell(const PreparedExec& exec, int error_pipe) {
    reset_signals_for_exec();
    setsid();
    if (exec.terminal) ioctl(kp::shell_stdin_fd, TIOCSCTTY, 0);
    dup2(kp::shell_stdin_fd, 0);
    dup2(kp::shell_stdout_fd, 1);
    dup2(kp::shell_stderr_fd, 2);
    dup3(error_pipe, 3, O_CLOEXEC);
    close_from(4);
    // Otherwise the caller checked the directory, and one that vanished since
    // is left out like a missing one.
    if (exec.directory && chdir(exec.directory) != 0 && exec.directory_required) fail_exec(errno);
    execve(exec.program, exec.argv, exec.envp);
    fail_exec(errno);
}

// The keeper keeps no end of the shell's streams: an output pipe must close
// once the processes below are done with it.
void close_shell_streams() {
    close(kp::shell_stdin_fd);
    close(kp::shell_stdout_fd);
    close(kp::shell_stderr_fd);
}

// Starts the shell; answers its pid, or -1 after reporting why not.
pid_t start_shell(const PreparedExec& exec) {
    int error_pipe[2];
    if (pipe2(error_pipe, O_CLOEXEC) != 0) {
        report(kp::exec_failed, errno);
        return -1;
    }
    const pid_t shell = fork();
    if (shell < 0) {
        report(kp::exec_failed, errno);
        return -1;
    }
    if (shell == 0) {
        close(error_pipe[0]);
        run_shell(exec, error_pipe[1]);
    }
    close(error_pipe[1]);
    close_shell_streams();
    int exec_error = 0;
    ssize_t got;
    do got = read(error_pipe[0], &exec_error, sizeof exec_error);
    while (got < 0 && errno == EINTR);
    close(error_pipe[0]);
    if (got > 0) {
        report(kp::exec_failed, exec_error);
        return -1;
    }
    report(kp::started, 0);
    return shell;
}

// The keeper holds on to none of the desktop's standard streams: a pipe of
// whoever started the desktop must not stay open for as long as a pane lives.
void detach_standard_streams() {
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return;
    for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
    close(null);
}

}  // namespace

void run_keeper(const PreparedExec& exec) {
    close_from(kp::first_free_fd);
    detach_standard_streams();
    setsid();  // keys typed at the desktop's own terminal must not reach us
    prctl(PR_SET_CHILD_SUBREAPER, 1);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    const int ignored[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE};
    for (int number : ignored) sigaction(number, &ignore, nullptr);
    struct sigaction child {};
    child.sa_handler = on_child;
    sigemptyset(&child.sa_mask);
    sigaction(SIGCHLD, &child, nullptr);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGCHLD);
    sigprocmask(SIG_SETMASK, &blocked, nullptr);

    const pid_t shell = start_shell(exec);
    bool shell_reported = shell < 0;
    if (shell < 0) end_tree(shell, true);

    sigset_t waiting;
    sigemptyset(&waiting);
    pollfd lifeline{kp::lifeline_fd, POLLIN, 0};
    for (;;) {
        reap(shell, shell_reported);
        // SIGCHLD is let through only while waiting here, so none is missed.
        const int ready = ppoll(&lifeline, 1, nullptr, &waiting);
        if (ready <= 0) continue;
        char word = 0;
        if (read(kp::lifeline_fd, &word, 1) == 1 && word == kp::let_go) _exit(0);
        end_tree(shell, shell_reported);
    }
}

}  // namespace varnok::platform
