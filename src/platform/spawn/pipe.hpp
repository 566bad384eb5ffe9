#pragma once
// A pipe whose two ends close themselves; both are closed on exec.

#include "base/result.hpp"
#include "platform/spawn/unique_fd.hpp"

#include <string>

namespace varnok::platform {

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

// The error is the system's text ("msg (os error N)").
Result<Pipe> make_pipe();
// The same, its error worded "<name>: <system error>" for the program it is made for.
Result<Pipe> make_pipe(const std::string& name);

}  // namespace varnok::platform
