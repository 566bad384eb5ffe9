#pragma once
// A command run to its end under a keeper, its outputs captured: what
// run_to_end does, except that the deadline ends every process the command
// started, also those that left its session or process group.

#include "base/result.hpp"
#include "platform/spawn/spawn.hpp"
#include "platform/terminal/keeper.hpp"

namespace varnok::platform {

// Runs the command with no standard input until it has ended and both outputs
// are closed, or until the deadline, when its whole tree is killed and what it
// printed until then is answered. Processes that still run when the command
// has ended and closed its outputs are left running. Failures are worded
// "<name>: <system error>" under the command's name in errors.
Result<Finished> run_kept_to_end(const ShellCommand& command, Deadline deadline);

}  // namespace varnok::platform
