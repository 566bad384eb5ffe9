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
constexpr int slave_fd = 5;
constexpr int first_free_fd = 6;

}  // namespace varnok::platform::keeper_protocol
