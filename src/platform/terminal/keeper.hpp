#pragma once
// A keeper owns the whole process tree of one pane. It is a small process of
// ours, forked from the desktop process, that marks itself a child subreaper
// and starts the pane's shell on the terminal's slave end. Whatever the shell
// starts stays below the keeper, even after setsid() or a double fork, because
// orphans are handed to the nearest subreaper. When the keeper's lifeline
// closes (released here, or the desktop process dying however it dies) the
// keeper kills every process below it and ends once none is left.

#include "base/result.hpp"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {

struct ShellCommand {
    std::string program = {};
    std::vector<std::string> arguments = {};    // after the program's own name
    std::vector<std::string> environment = {};  // "NAME=value" entries
    std::optional<std::string> directory = {};  // none: the desktop process's own
    // Whether a directory that cannot be entered fails the start; else the
    // shell starts where the keeper is.
    bool directory_required = false;
    // The name a failure to start is reported under; the program's path when empty.
    std::string name_in_errors = {};
};

// The shell's standard streams: a terminal's slave end for all three, which
// becomes the shell's controlling terminal, or three separate descriptors.
struct ShellStreams {
    int input;
    int output;
    int errors;
    bool terminal;
};

// How the shell ended: an exit code, or the number of the signal that ended it.
struct ShellEnd {
    std::optional<uint32_t> code;
    int signal = 0;
};

// The read end of the keeper's report of the shell's end; one reader.
class ShellWatch {
public:
    explicit ShellWatch(int fd) : fd_(fd) {}
    ~ShellWatch();
    ShellWatch(const ShellWatch&) = delete;
    ShellWatch& operator=(const ShellWatch&) = delete;

    // Blocks until the shell has ended. When the keeper vanished without a
    // report, the shell counts as exited with status 1.
    ShellEnd wait();
    // Whether the shell's end is known by the deadline; wait() then answers at once.
    bool ends_by(std::chrono::steady_clock::time_point deadline);
    // Waits until the shell's end is known (true) or `stop` turns readable (false).
    bool ends_before(int stop);

private:
    int fd_;
};

class Keeper {
public:
    Keeper(pid_t pid, int lifeline) : pid_(pid), lifeline_(lifeline) {}
    // Releases the tree and reaps the keeper in the background if needed.
    ~Keeper();
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;

    pid_t pid() const { return pid_; }

    // Closes the lifeline: the keeper kills its whole tree and ends. Any
    // thread may call it, also while another does.
    void release();
    // Ends the keeper without killing what still runs below it.
    void let_go();
    // Waits until the keeper, and so every process of its tree, is gone. Any
    // thread may call it, also while another does.
    bool wait_gone(std::chrono::milliseconds limit);

private:
    pid_t pid_;
    std::atomic<int> lifeline_;
    std::mutex reaping_;  // one waitpid at a time: a second could reap a later child of the same pid
    bool reaped_ = false;
};

struct StartedKeeper {
    std::unique_ptr<Keeper> keeper;
    std::unique_ptr<ShellWatch> watch;
};

// Forks a keeper that runs the command with those streams. Answers once the
// shell's program has been executed, or the error of that; a start that fails
// leaves nothing running.
Result<StartedKeeper> start_keeper(const ShellCommand& command, const ShellStreams& streams);

// The same on `slave` as the shell's controlling terminal.
Result<StartedKeeper> start_keeper(const ShellCommand& command, int slave);

}  // namespace varnok::platform
