#pragma once
// Running markers: one empty file per running desktop instance, named by its
// process id, in the state root's "running" directory. Helper scripts read the
// directory to learn whether the application runs.

#include "base/result.hpp"

namespace varnok::core {

// Sweeps the markers of instances that are gone, then writes this process's
// own. The error is fatal for start-up.
Result<void> mark_running();

// Removes this process's marker; never fails.
void clear_running_marker();

}  // namespace varnok::core
