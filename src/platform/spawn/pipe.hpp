#pragma once
// A pipe whose two ends close themselves; both are closed on exec.

#include "base/result.hpp"
#include "platform/spawn/unique_fd.hpp"

namespace varnok::platform {

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

// The error is the system's text ("msg (os error N)").
Result<Pipe> make_pipe();

}  // namespace varnok::platform
