#pragma once
// Starting outside programs. Every program the backend starts for an answer or
// as a piped child goes through here: posix_spawn with an argv and an envp built
// beforehand (so nothing unsafe runs between fork and exec in this threaded
// process), standard input from /dev/null unless piped, SIGPIPE back at its
// default and no signals blocked in the child, and every other descriptor of
// ours closed on exec (ours are all opened O_CLOEXEC).

#include "base/result.hpp"
#include "platform/spawn/unique_fd.hpp"

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {

struct SpawnOptions {
    std::string program;                   // a path (env::which finds one); a bare name fails with ENOENT
    std::vector<std::string> args;         // the arguments after the program's own name
    std::vector<std::string> environment;  // "NAME=value" entries: Environment::for_child()
    std::optional<std::string> cwd;        // the working directory; ours when absent
    bool pipe_stdin = false;               // else /dev/null
    bool capture_output = true;            // stdout and stderr piped; else /dev/null
    bool new_process_group = false;        // the child leads a process group of its own
    bool new_session = false;              // the child leads a session of its own, with no controlling terminal
    // run_to_end keeps at most this many bytes of standard output and ends the run once it
    // printed more (0: all of it), so a command's answer cannot outgrow the memory it is read into.
    size_t stdout_limit = 0;
};

// A started child. The pipe ends are absent when not asked for.
struct Child {
    pid_t pid = -1;
    UniqueFd stdin_pipe;
    UniqueFd stdout_pipe;
    UniqueFd stderr_pipe;
};

// Starts the program; the failure is the system's error text alone
// ("No such file or directory (os error 2)"), so callers put their own name before it.
Result<Child> spawn(const SpawnOptions& options);

// Waits for the child to end and answers its wait status; the failure is the
// system's error text.
Result<int> wait_for_exit(pid_t pid);

// Waits until the child has ended, leaving it to be reaped, or until `stop` is
// readable; answers whether the child ended.
bool ends_before_stop(pid_t pid, int stop);

// An exit code from a wait status: the code of a normal exit, else 128 plus
// the signal that ended the process, the way shells report it.
int exit_code_of(int wait_status);

// The normal exit code only; nothing for a death by signal.
std::optional<int> normal_exit_code(int wait_status);

struct Finished {
    int code = 0;              // exit_code_of() the wait status
    std::string stdout_text;   // decoded as UTF-8, invalid sequences replaced
    std::string stderr_text;
    bool timed_out = false;    // the deadline passed and the process was killed
    bool stdout_cut = false;   // it printed more than SpawnOptions::stdout_limit and was killed
};

using Deadline = std::chrono::steady_clock::time_point;

// Reads both outputs until both are closed (each is reset at its end), the
// deadline passes or, with an `out_limit`, more than that many bytes of the first
// were read; answers whether the deadline passed first.
bool drain_outputs(UniqueFd& out, UniqueFd& err, std::string& out_bytes, std::string& err_bytes,
                   std::optional<Deadline> deadline, size_t out_limit = 0);

// Runs the program to its end with both outputs captured and answers what it
// printed. The run ends when both outputs are closed, also by a background
// process that outlived the program. At the deadline, if any, or once standard
// output passes its limit, the program's process tree (and its process group, when
// it leads one) is killed and what was printed until then (up to the limit) is answered. The failure is spawn()'s or wait's error text.
Result<Finished> run_to_end(SpawnOptions options, std::optional<Deadline> deadline = std::nullopt);

}  // namespace varnok::platform
