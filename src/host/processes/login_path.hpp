#pragma once
// Taking up the PATH that the user's login shell sets up (profile files), which
// a desktop process started from a menu does not inherit.

#include "host/env/adopt.hpp"

#include <chrono>

namespace varnok::platform {
class Environment;
}

namespace varnok::host {

// How long the login shell may take to answer; the prerequisite notice names it ("three seconds").
constexpr std::chrono::seconds login_shell_limit{3};

// Asks the login shell ($SHELL, run with -l -i -c) for its PATH, within
// login_shell_limit, appends the directories that PATH has and ours lacks, then
// adopts as env::adopt does. A shell that gives no PATH is recorded as unanswered.
env::Adopted adopt_with_login_path(platform::Environment& environment);

}  // namespace varnok::host
