#pragma once
// Asking the programs the app needs for their versions and sign-in states.

#include "base/json_fwd.hpp"
#include "host/env/adopt.hpp"

#include <optional>
#include <string>

namespace varnok::platform {
class Environment;
}

namespace varnok::host {

// The standard output of "<tool> --version" when it ends with 0; else nothing.
std::optional<std::string> tool_version(const std::string& tool, const platform::Environment& environment);

// The answer of `versions`: {tmux, tmuxPath, git, claude, codex, path,
// unanswered, os, installer, claudeLoggedIn, codexLoggedIn}. The probes run
// side by side.
Json prerequisites(const platform::Environment& environment, const env::Adopted& adopted, bool login);

}  // namespace varnok::host
