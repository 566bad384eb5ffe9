/*
 * Runs one command under a keeper, with /dev/null as its input and a pipe for each output, and
 * gathers what it printed. Both pipes are drained first and the shell's end is awaited next, under
 * the same deadline. That outcome decides whether the tree is killed or left alone, and only
 * afterwards is the exit status fetched.
 */
#include "platform/terminal/kept_run.hpp"

#include "base/os_error.hpp"
#include "base/utf8.hpp"
#include "platform/spawn/pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace varnok::platform {
namespace {

constexpr auto tree_end_limit = std::chrono::seconds(5);

// A shell ended by signal 9 gives 128 + 9 = 137, the number shells use too.
int exit_code_of_shell(const ShellEnd& end) { return end.code ? static_cast<int>(*end.code) : 128 + end.signal; }

}  // namespace

Result<Finished> run_kept_to_end(const ShellCommand& command, Deadline deadline) {
    const std::string& name = command.name_in_errors.empty() ? command.program : command.name_in_errors;
    UniqueFd input(open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!input) return fail(os_failure(name, errno));
    auto out = make_pipe(name);
    if (!out) return out.failure();
    auto err = make_pipe(name);
    if (!err) return err.failure();

    auto started =
        start_keeper(command, ShellStreams{input.get(), out->write_end.get(), err->write_end.get(), false});
    // Our own write ends would keep the pipes from reaching end of file.
    out->write_end.reset();
    err->write_end.reset();
    if (!started) return started.failure();

    std::string out_bytes, err_bytes;
    Finished finished;
    // A shell that closed its outputs may still run: the deadline holds for it too.
    finished.timed_out = drain_outputs(out->read_end, err->read_end, out_bytes, err_bytes, deadline) ||
                         !started->watch->ends_by(deadline);
    if (finished.timed_out) {
        started->keeper->release();
    } else {
        // The shell's end is already known here, so the keeper may leave without reporting more.
        started->keeper->let_go();
    }
    finished.code = exit_code_of_shell(started->watch->wait());
    started->keeper->wait_gone(tree_end_limit);
    finished.stdout_text = utf8_lossy(out_bytes);
    finished.stderr_text = utf8_lossy(err_bytes);
    return finished;
}

}  // namespace varnok::platform
