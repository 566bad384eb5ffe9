#pragma once
// What a keeper reports to the desktop process on its report pipe: fixed-size
// records, each written with one write.

#include <cstdint>

namespace varnok::platform::keeper_protocol {

enum Kind : int32_t {
    started = 1,       // the shell's program runs
    exec_failed = 2,   // value: errno of execve (or chdir, fork in the keeper)
    shell_ended = 3,   // value: the shell's wait status
};

struct Record {
    int32_t kind;
    int32_t value;
};

// The descriptors as the keeper holds them after it has tidied its table.
constexpr int lifeline_fd = 3;
constexpr int report_fd = 4;
constexpr int shell_stdin_fd = 5;  // the shell's standard streams, handed on to it
constexpr int shell_stdout_fd = 6;
constexpr int shell_stderr_fd = 7;
constexpr int first_free_fd = 8;

// A byte on the lifeline lets the tree go on without the keeper; the
// lifeline's end kills it.
constexpr char let_go = 'g';

}  // namespace varnok::platform::keeper_protocol
