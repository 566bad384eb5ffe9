#pragma once
// A nested repository in a card's worktree (a gitlink in its index) is the agent's. git's `add`
// looks into every one its paths pass over by running git there, and that git reads the nested
// repository's own configuration: its filters run. Our `add` leaves them out of its paths.

#include "base/result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace varnok::env {

// The paths of the gitlinks in what `git ls-files --stage -z` printed.
std::vector<std::string> gitlink_paths(std::string_view staged);

// `args` (leading git options, then an `add` and its arguments) with those paths left out of what
// it adds; unchanged when it names nothing to add. Fails, saying why, when the paths cannot be
// left out: its paths are taken literally or come from a file.
Result<std::vector<std::string>> add_leaving_out(const std::vector<std::string>& args,
                                                 const std::vector<std::string>& gitlinks);

}  // namespace varnok::env
