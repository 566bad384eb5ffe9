#pragma once
// The agents' provider credential and routing variables, and whether they
// reach the agents: only when the user's setting says so (the `passLevers`
// key of active.json); otherwise every agent gets them cleared.

#include "base/result.hpp"
#include "platform/environment.hpp"

#include <string_view>
#include <vector>

namespace varnok::host {

// Claude Code's and Codex's, each in the order they are set and reported.
const std::vector<std::string_view>& claude_credentials();
const std::vector<std::string_view>& codex_credentials();

// True only when active.json under the state root says so; false when the
// file is missing or the key is not a boolean. Fails with "<path>: <error>"
// when the file cannot be read or parsed.
Result<bool> credentials_reach_agents();

// One pair per name of the table: its value from the application's
// environment when `pass` and set as text, else the empty string.
platform::EnvChanges pass_or_clear_credentials(const std::vector<std::string_view>& table, bool pass);

}  // namespace varnok::host
