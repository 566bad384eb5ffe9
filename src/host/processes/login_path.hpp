#pragma once
// Taking up the PATH that the user's login shell sets up (profile files), which
// a desktop process started from a menu does not inherit.

#include "host/env/adopt.hpp"

namespace varnok::platform {
class Environment;
}

namespace varnok::host {

// Asks the login shell ($SHELL, run with -l -c) for its PATH, within 5 seconds,
// appends the directories that PATH has and ours lacks, then adopts as
// env::adopt does. A shell that gives no PATH is recorded as unanswered.
env::Adopted adopt_with_login_path(platform::Environment& environment);

}  // namespace varnok::host
