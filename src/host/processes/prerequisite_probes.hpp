#pragma once
// Asking the programs the app needs for their versions and sign-in states.

#include "base/json_fwd.hpp"
#include "host/env/adopt.hpp"
#include "platform/environment.hpp"
#include "platform/spawn/spawn.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace varnok::host {

// How long a probe may run. The agents answer their version, their sign-in
// state and their model list in a second or two even on a busy machine; one
// that does not answer must not hold its caller (`versions` holds the PATH
// lock meanwhile, and a Codex card's start waits for the model list).
inline constexpr std::chrono::seconds probe_time_limit{20};

// Runs the program `which` finds for the tool with the arguments and the
// variables on top of the environment, within the limit. Nothing when it
// cannot be started or had to be ended at the limit.
std::optional<platform::Finished> run_probe(const std::string& tool, std::vector<std::string> args,
                                            const platform::Environment& environment,
                                            const platform::EnvChanges& changes = {});

// The standard output of "<tool> --version" when it ends with 0; else nothing.
std::optional<std::string> tool_version(const std::string& tool, const platform::Environment& environment);

// The answer of `versions`: {tmux, tmuxPath, git, claude, codex, path,
// unanswered, os, installer, claudeLoggedIn, codexLoggedIn}. The probes run
// side by side.
Json prerequisites(const platform::Environment& environment, const env::Adopted& adopted, bool login);

}  // namespace varnok::host
