#pragma once
// Asking after processes by id, and ending whole process trees.

#include <string_view>
#include <sys/types.h>

namespace varnok::platform {

// A process id taken from text: decimal digits only, above 1, in range.
bool parse_pid(std::string_view text, pid_t& pid);

// Whether a process with this id exists (including one of another user).
bool pid_alive(std::string_view pid_text);

// Whether the process runs the same program file as this one, so a reused id
// of some other program does not pass for an instance of ours.
bool runs_our_executable(pid_t pid);

// Stops the process and every descendant (so none can start more), then kills
// them all. A process already gone is no error.
void kill_tree(pid_t pid);

}  // namespace varnok::platform
