#pragma once
// The processes below a process, as /proc shows them now.

#include <sys/types.h>

#include <vector>

namespace varnok::testing {

// Every living descendant of `root` (zombies left out), at any depth.
std::vector<pid_t> descendants(pid_t root);

}  // namespace varnok::testing
