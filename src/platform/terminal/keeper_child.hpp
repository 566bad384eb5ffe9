#pragma once
// The keeper's side, run in the child right after fork(). The desktop process
// has many threads, so everything here is async-signal-safe: system calls on
// prepared data only, no allocation, no locks.

namespace varnok::platform {

struct PreparedExec {
    const char* program;
    char* const* argv;
    char* const* envp;
    const char* directory;    // null: stay where we are
    bool directory_required;  // a directory that cannot be entered fails the start
    bool terminal;            // the standard input is a terminal that becomes the shell's own
};

// Never returns. Expects the lifeline, report and the shell's three stream
// descriptors at the numbers of keeper_protocol.
[[noreturn]] void run_keeper(const PreparedExec& exec);

}  // namespace varnok::platform
