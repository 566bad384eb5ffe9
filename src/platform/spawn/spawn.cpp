/*
 * Starts a program through posix_spawn, collects its output and turns its end into an exit code.
 * run_to_end ties the steps together: spawn hands over our ends of the pipes, drain_outputs reads
 * them until they close, the deadline passes or the limit is exceeded, kill_run ends a run stopped
 * early, and wait_for_exit reaps the child. The kill has to come before the reaping, since an
 * unreaped child keeps its process id from being given to another process.
 */
#include "platform/spawn/spawn.hpp"

#include "base/os_error.hpp"
#include "base/utf8.hpp"
#include "platform/environment.hpp"
#include "platform/spawn/pipe.hpp"
#include "platform/process_liveness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace varnok::platform {
namespace {

// posix_spawn's own objects, destroyed on every path.
class SpawnPlan {
public:
    SpawnPlan() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnPlan() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnPlan(const SpawnPlan&) = delete;
    SpawnPlan& operator=(const SpawnPlan&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

void set_attributes(SpawnPlan& plan, const SpawnOptions& options) {
    // Ignored signals and the signal mask both survive exec, so each has to be put back
    // explicitly.
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&plan.attributes, &all);  // SIGPIPE, ignored in here, above all
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&plan.attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    // A session leader may not call setpgid, so asking for both would make the start fail; the
    // session wins.
    if (options.new_session) {
        flags |= POSIX_SPAWN_SETSID;  // also leads its own process group
    } else if (options.new_process_group) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Zero makes the child's own id the group id, which is what lets kill_run signal the group
        // as -child.pid.
        posix_spawnattr_setpgroup(&plan.attributes, 0);
    }
    posix_spawnattr_setflags(&plan.attributes, flags);
}

}  // namespace

Result<Child> spawn(const SpawnOptions& options) {
    // A name that no PATH lookup found must not run a file of that name from
    // the working directory (a repository may hold one).
    if (options.program.find('/') == std::string::npos) return fail(os_error_text(ENOENT));
    SpawnPlan plan;
    set_attributes(plan, options);

    Child child;
    std::optional<Pipe> input, output, errors;
    if (options.pipe_stdin) {
        auto pipe = make_pipe();
        if (!pipe) return pipe.failure();
        input = std::move(*pipe);
        // The copy made by dup2 stays open across exec while both original ends close, so the
        // child does not hold the write end of its own input and can see end of file there.
        posix_spawn_file_actions_adddup2(&plan.actions, input->read_end.get(), STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&plan.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (options.capture_output) {
        auto out = make_pipe();
        if (!out) return out.failure();
        auto err = make_pipe();
        if (!err) return err.failure();
        output = std::move(*out);
        errors = std::move(*err);
        posix_spawn_file_actions_adddup2(&plan.actions, output->write_end.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&plan.actions, errors->write_end.get(), STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&plan.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&plan.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // File actions run before exec, so a relative program path with a slash in it is looked up
    // from this directory, not from ours.
    if (options.cwd) posix_spawn_file_actions_addchdir_np(&plan.actions, options.cwd->c_str());

    std::vector<std::string> argv_strings{options.program};
    argv_strings.insert(argv_strings.end(), options.args.begin(), options.args.end());
    auto argv = c_string_array(argv_strings);
    auto envp_strings = options.environment;
    auto envp = c_string_array(envp_strings);

    const int status = posix_spawn(&child.pid, options.program.c_str(), &plan.actions, &plan.attributes,
                                   argv.data(), envp.data());
    // posix_spawn returns its error number instead of setting errno.
    if (status != 0) return fail(os_error_text(status));

    // Only our ends move out; the child's ends close with the locals on return. Were a write end
    // kept here, drain_outputs would never see the end of that stream.
    if (input) child.stdin_pipe = std::move(input->write_end);
    if (output) child.stdout_pipe = std::move(output->read_end);
    if (errors) child.stderr_pipe = std::move(errors->read_end);
    return child;
}

Result<int> wait_for_exit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return fail(os_error_text(errno));
    }
    return status;
}

bool ends_before_stop(pid_t pid, int stop) {
    UniqueFd process(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    // A pidfd turns readable when its process ends, so one poll can watch both the child and the
    // stop descriptor. If both are ready at once, the child's end wins.
    if (process) {
        pollfd watched[2] = {{process.get(), POLLIN, 0}, {stop, POLLIN, 0}};
        for (;;) {
            if (poll(watched, 2, -1) > 0) return watched[0].revents != 0;
            if (errno != EINTR) break;
        }
    }
    // Without the process's descriptor only its end can be waited for.
    siginfo_t info;
    // WNOWAIT leaves the child as a zombie, so a later wait_for_exit still gets its status.
    while (waitid(P_PID, pid, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    return true;
}

int exit_code_of(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    // A child killed by SIGKILL, signal 9, gives 137.
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

std::optional<int> normal_exit_code(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    return std::nullopt;
}

bool drain_outputs(UniqueFd& out, UniqueFd& err, std::string& out_bytes, std::string& err_bytes,
                   std::optional<Deadline> deadline, size_t out_limit) {
    UniqueFd* pipes[2] = {&out, &err};
    std::string* sinks[2] = {&out_bytes, &err_bytes};
    char buffer[65536];
    // Polling both pipes together keeps a child from blocking on one full pipe while we wait on
    // the other. Output of exactly the limit is not over it: with a limit of 100, reading goes on
    // at 100 bytes and stops at 101 or more. The last read may overshoot by up to a buffer, which
    // run_to_end trims.
    while ((*pipes[0] || *pipes[1]) && (out_limit == 0 || out_bytes.size() <= out_limit)) {
        pollfd watched[2];
        nfds_t count = 0;
        int which[2];
        for (int i = 0; i < 2; ++i) {
            if (!*pipes[i]) continue;
            watched[count] = {pipes[i]->get(), POLLIN, 0};
            // Maps the poll slot back to its stream: once standard output is closed, slot 0 holds
            // stream 1, the errors.
            which[count++] = i;
        }
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return true;
            // The cast dropped the fraction, so one is added: 2.7 ms left becomes 2, then a wait
            // of 3, which avoids waking just before the deadline. The cap keeps the value within
            // an int; a longer wait simply goes round the loop again.
            timeout = static_cast<int>(std::min<long long>(left.count() + 1, 60'000));
        }
        const int ready = poll(watched, count, timeout);
        if (ready < 0 && errno != EINTR) return false;
        for (nfds_t k = 0; ready > 0 && k < count; ++k) {
            // Any event counts, not just POLLIN: a hang-up without data must reach read, whose 0
            // closes the pipe.
            if (!watched[k].revents) continue;
            const int i = which[k];
            const ssize_t n = read(pipes[i]->get(), buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                pipes[i]->reset();  // end of stream; a read error keeps what was read
            }
        }
    }
    return false;
}

namespace {

void kill_run(const Child& child, bool leads_group) {
    kill_tree(child.pid);
    // Descendants that left the tree (a background job whose shell ended) are
    // still in the group.
    if (leads_group) ::kill(-child.pid, SIGKILL);
}

}  // namespace

Result<Finished> run_to_end(SpawnOptions options, std::optional<Deadline> deadline) {
    options.capture_output = true;
    auto child = spawn(options);
    if (!child) return child.failure();

    std::string out, err;
    Finished finished;
    finished.timed_out = drain_outputs(child->stdout_pipe, child->stderr_pipe, out, err, deadline, options.stdout_limit);
    finished.stdout_cut = options.stdout_limit != 0 && out.size() > options.stdout_limit;
    // Cutting comes before decoding, so a character split at the limit is handled by utf8_lossy
    // like any other invalid sequence.
    if (finished.stdout_cut) out.resize(options.stdout_limit);
    if (finished.timed_out || finished.stdout_cut) kill_run(*child, options.new_process_group || options.new_session);
    // Closed before the wait, so a child still writing after an early end of the draining gets an
    // error or SIGPIPE instead of blocking on a full pipe for good.
    child->stdout_pipe.reset();
    child->stderr_pipe.reset();

    auto status = wait_for_exit(child->pid);
    if (!status) return status.failure();
    finished.code = exit_code_of(*status);
    finished.stdout_text = utf8_lossy(out);
    finished.stderr_text = utf8_lossy(err);
    return finished;
}

}  // namespace varnok::platform
